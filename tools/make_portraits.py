#!/usr/bin/env python3
"""Draws the unlock panel's character pictures from the skins' own models.

    python3 tools/make_portraits.py

For every skin of tools/character_kit.py it reads assets/templates/<Skin>.json, places the drawn
primitives (boxes, spheres, capsules and cylinders, with the materials' colours) exactly as the
template's transforms put them, and ray-casts them in a three-quarter front view. It writes, in
assets/sprites/:

    portrait_<Skin>.png             the character in colour with a dark outline (the meter's fill
                                    and the unlocked panel's picture)
    portrait_<Skin>_silhouette.png  the same outline filled white, for the interface to tint (the
                                    picture behind the meter)

So a new skin, or a retuned rig, gets its pictures by running this after make_levels.py. Pure
Python and deterministic: the same templates give the same bytes.
"""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import character_kit  # noqa: E402
from make_sprites import write_png  # noqa: E402
from scene_kit import ASSETS  # noqa: E402

W, H = 240, 480          # the sprite's pixels (the panel draws it in a 1:2 box)
SS = 3                   # rays per pixel along each axis
OUTLINE = 4              # pixels of dark edge around the figure
YAW, PITCH = 28.0, -12.0  # degrees: the view turns to the figure's right and looks down a little
LIGHT = (-0.45, 0.8, 0.55)
INK = (0.13, 0.14, 0.2)


# --------------------------------------------------------------------------- small linear algebra

def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def quat_to_mat(q):
    x, y, z, w = q
    n = math.sqrt(x * x + y * y + z * z + w * w) or 1
    x, y, z, w = x / n, y / n, z / n, w / n
    return [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0],
            [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0],
            [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0],
            [0, 0, 0, 1]]


def axis_quat(axis, deg):
    h = math.radians(deg) / 2
    s = math.sin(h)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))


def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def euler_quat(e):
    # The engine's order: yaw, then pitch, then roll (q = qy * qx * qz).
    qx = axis_quat((1, 0, 0), e[0])
    qy = axis_quat((0, 1, 0), e[1])
    qz = axis_quat((0, 0, 1), e[2])
    return quat_mul(quat_mul(qy, qx), qz)


def local_matrix(t):
    p = t.get("position", [0, 0, 0])
    r = t.get("rotation", [0, 0, 0])
    s = t.get("scale", [1, 1, 1])
    m = quat_to_mat(euler_quat(r) if len(r) == 3 else r)
    for i in range(3):
        for j in range(3):
            m[i][j] *= s[j]
        m[i][3] = p[i]
    return m


def apply(m, v, w=1.0):
    return tuple(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] + m[i][3] * w for i in range(3))


def invert_rigid(m):
    """Inverse of rotation * scale + translation, the transforms the templates use."""
    cols = [(m[0][j], m[1][j], m[2][j]) for j in range(3)]
    sc = [math.sqrt(sum(c * c for c in col)) or 1 for col in cols]
    inv = [[0.0] * 4 for _ in range(4)]
    for i in range(3):
        for j in range(3):
            inv[i][j] = m[j][i] / (sc[i] * sc[i])
    t = (m[0][3], m[1][3], m[2][3])
    for i in range(3):
        inv[i][3] = -sum(inv[i][k] * t[k] for k in range(3))
    inv[3][3] = 1
    return inv


def norm(v):
    n = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) or 1
    return (v[0] / n, v[1] / n, v[2] / n)


# --------------------------------------------------------------------------- the model


def material_colour(ref, cache={}):
    path = os.path.join(ASSETS, ref["asset"])
    if path not in cache:
        with open(path) as f:
            cache[path] = json.load(f).get("color", [0.8, 0.8, 0.8, 1])[:3]
    return cache[path]


def primitives(o, parent, out):
    """(kind, size, world matrix, colour) of every drawn part of the active tree under `o`."""
    if o.get("active", True) is False:
        return
    m = mat_mul(parent, local_matrix(o.get("transform", {})))
    mf = next((c for c in o.get("components", []) if c["type"] == "MeshFilter"), None)
    mr = next((c for c in o.get("components", []) if c["type"] == "MeshRenderer"), None)
    if mf and mr and mr.get("materials") and mf.get("primitive") in ("box", "sphere", "capsule", "cylinder"):
        out.append((mf["primitive"], mf["size"], m, material_colour(mr["materials"][0])))
    for c in o.get("children", []):
        primitives(c, m, out)


def hit_local(kind, size, o, d):
    """Nearest hit t and local normal of the ray o + t d against a primitive at the origin."""
    if kind == "box":
        tmin, tmax, axis, sign = -1e9, 1e9, 0, 1
        for i in range(3):
            h = size[i] / 2
            if abs(d[i]) < 1e-12:
                if abs(o[i]) > h:
                    return None
                continue
            t1, t2 = (-h - o[i]) / d[i], (h - o[i]) / d[i]
            s = -1
            if t1 > t2:
                t1, t2, s = t2, t1, 1
            if t1 > tmin:
                tmin, axis, sign = t1, i, s
            tmax = min(tmax, t2)
            if tmin > tmax:
                return None
        n = [0.0, 0.0, 0.0]
        n[axis] = float(sign)
        return tmin, tuple(n)
    if kind == "sphere":
        return sphere_hit((0, 0, 0), size[0] / 2, o, d)
    r = size[0] / 2
    hh = size[1] / 2
    if kind == "capsule":
        hc = max(hh - r, 0.0)
        best = None
        side = cyl_side(r, hc, o, d)
        if side:
            best = side
        for cy in (hc, -hc):
            h = sphere_hit((0, cy, 0), r, o, d)
            if h and (best is None or h[0] < best[0]):
                best = h
        return best
    # cylinder
    best = cyl_side(r, hh, o, d)
    if abs(d[1]) > 1e-12:
        for cy, ny in ((hh, 1.0), (-hh, -1.0)):
            t = (cy - o[1]) / d[1]
            x, z = o[0] + t * d[0], o[2] + t * d[2]
            if t > 0 and x * x + z * z <= r * r and (best is None or t < best[0]):
                best = (t, (0.0, ny, 0.0))
    return best


def sphere_hit(c, r, o, d):
    oc = (o[0] - c[0], o[1] - c[1], o[2] - c[2])
    b = oc[0] * d[0] + oc[1] * d[1] + oc[2] * d[2]
    a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2]
    cc = oc[0] * oc[0] + oc[1] * oc[1] + oc[2] * oc[2] - r * r
    disc = b * b - a * cc
    if disc < 0:
        return None
    t = (-b - math.sqrt(disc)) / a
    p = (o[0] + t * d[0] - c[0], o[1] + t * d[1] - c[1], o[2] + t * d[2] - c[2])
    return t, (p[0] / r, p[1] / r, p[2] / r)


def cyl_side(r, hh, o, d):
    a = d[0] * d[0] + d[2] * d[2]
    if a < 1e-12:
        return None
    b = o[0] * d[0] + o[2] * d[2]
    c = o[0] * o[0] + o[2] * o[2] - r * r
    disc = b * b - a * c
    if disc < 0:
        return None
    t = (-b - math.sqrt(disc)) / a
    y = o[1] + t * d[1]
    if abs(y) > hh:
        return None
    x, z = o[0] + t * d[0], o[2] + t * d[2]
    return t, (x / r, 0.0, z / r)


def extent(kind, size):
    if kind == "box":
        return [s / 2 for s in size]
    if kind == "sphere":
        return [size[0] / 2] * 3
    return [size[0] / 2, size[1] / 2, size[0] / 2]


# --------------------------------------------------------------------------- drawing


def render(template_path):
    with open(template_path) as f:
        root = json.load(f)["objects"][0]
    ident = [[1.0 if i == j else 0.0 for j in range(4)] for i in range(4)]
    root = dict(root)
    root.pop("transform", None)  # the picture is of the figure, wherever the template stands
    prims = []
    primitives(root, ident, prims)

    # The view: camera space x right, y up, looking down -z; world -> view rotation.
    view = mat_mul(quat_to_mat(axis_quat((1, 0, 0), -PITCH)), quat_to_mat(axis_quat((0, 1, 0), -YAW)))
    placed = []
    lo = [1e9, 1e9]
    hi = [-1e9, -1e9]
    for kind, size, m, colour in prims:
        vm = mat_mul(view, m)
        e = extent(kind, size)
        xs, ys = [], []
        for sx in (-1, 1):
            for sy in (-1, 1):
                for sz in (-1, 1):
                    p = apply(vm, (sx * e[0], sy * e[1], sz * e[2]))
                    xs.append(p[0])
                    ys.append(p[1])
        box = (min(xs), max(xs), min(ys), max(ys))
        placed.append((kind, size, invert_rigid(vm), vm, colour, box))
        lo = [min(lo[0], box[0]), min(lo[1], box[2])]
        hi = [max(hi[0], box[1]), max(hi[1], box[3])]

    # Fit the figure into the picture with room for the outline, keeping its proportions.
    margin = (OUTLINE + 6) / W
    span = max((hi[0] - lo[0]) / (1 - 2 * margin), (hi[1] - lo[1]) * W / H / (1 - 2 * margin * W / H))
    cx, cy = (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2
    px = span / W  # metres per pixel
    light = norm(apply(view, LIGHT, 0.0))
    d = (0.0, 0.0, -1.0)

    cover = [[0.0] * W for _ in range(H)]
    rgb = [[(0.0, 0.0, 0.0)] * W for _ in range(H)]
    for yy in range(H):
        row_prims = []
        y_top = cy + (H / 2 - yy) * px
        y_bot = y_top - px
        for pr in placed:
            b = pr[5]
            if b[3] >= y_bot and b[2] <= y_top:
                row_prims.append(pr)
        if not row_prims:
            continue
        for xx in range(W):
            x_l = cx + (xx - W / 2) * px
            x_r = x_l + px
            cands = [pr for pr in row_prims if pr[5][1] >= x_l and pr[5][0] <= x_r]
            if not cands:
                continue
            acc = [0.0, 0.0, 0.0]
            hits = 0
            for sy in range(SS):
                vy = y_top - (sy + 0.5) * px / SS
                for sx in range(SS):
                    vx = x_l + (sx + 0.5) * px / SS
                    o = (vx, vy, 10.0)
                    best = None
                    for kind, size, inv, vm, colour, b in cands:
                        if not (b[0] <= vx <= b[1] and b[2] <= vy <= b[3]):
                            continue
                        lo_ = apply(inv, o)
                        ld = apply(inv, d, 0.0)
                        h = hit_local(kind, size, lo_, ld)
                        if h and h[0] > 0 and (best is None or h[0] < best[0]):
                            best = (h[0], h[1], vm, colour)
                    if best:
                        t, n, vm, colour = best
                        nv = norm(apply(vm, n, 0.0))
                        lam = max(0.0, nv[0] * light[0] + nv[1] * light[1] + nv[2] * light[2])
                        rim = max(0.0, 1 - abs(nv[2])) ** 3 * 0.12
                        k = 0.5 + 0.55 * lam
                        for i in range(3):
                            acc[i] += min(1.0, colour[i] * k + rim)
                        hits += 1
            if hits:
                cover[yy][xx] = hits / (SS * SS)
                rgb[yy][xx] = tuple(a / hits for a in acc)
    return cover, rgb


def outlined(cover, rgb):
    """The figure over a dark rim OUTLINE pixels wide (a disc dilation of its coverage)."""
    offsets = [(dx, dy) for dy in range(-OUTLINE, OUTLINE + 1) for dx in range(-OUTLINE, OUTLINE + 1)
               if dx * dx + dy * dy <= OUTLINE * OUTLINE]
    rows_c, rows_s = [], []
    for y in range(H):
        line_c, line_s = bytearray(), bytearray()
        for x in range(W):
            rim = 0.0
            for dx, dy in offsets:
                xx, yy = x + dx, y + dy
                if 0 <= xx < W and 0 <= yy < H and cover[yy][xx] > rim:
                    rim = cover[yy][xx]
                    if rim >= 1:
                        break
            a = cover[y][x]
            c = [a * rgb[y][x][i] + (1 - a) * INK[i] for i in range(3)]
            alpha = max(a, rim)
            line_c += bytes([round(255 * min(1, max(0, v))) for v in c] + [round(255 * alpha)])
            line_s += bytes([255, 255, 255, round(255 * alpha)])
        rows_c.append(bytes(line_c))
        rows_s.append(bytes(line_s))
    return rows_c, rows_s


def main():
    out_dir = os.path.join(ASSETS, "sprites")
    for look in character_kit.SKINS:
        name = look["name"]
        path = os.path.join(ASSETS, "templates", f"{name}.json")
        if not os.path.exists(path):
            sys.exit(f"make_portraits: {path} is missing: run tools/make_levels.py first")
        cover, rgb = render(path)
        colour, silhouette = outlined(cover, rgb)
        write_png(os.path.join(out_dir, f"portrait_{name}.png"), W, H, colour)
        write_png(os.path.join(out_dir, f"portrait_{name}_silhouette.png"), W, H, silhouette)
        print("wrote", f"sprites/portrait_{name}.png", "and its silhouette")


if __name__ == "__main__":
    main()
