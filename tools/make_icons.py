#!/usr/bin/env python3
"""Draws the game's icon from its own art and writes it at the sizes desktops ask for.

    python3 tools/make_icons.py [--out DIR]

Reads the first character's portrait (assets/sprites/portrait_Skin_Classic.png, drawn from its
model by make_portraits.py) and the road and crosswalk colours of assets/materials/, and writes
assets/icons/jaywalk_{16,24,32,48,64,128,256,512}.png and assets/icons/jaywalk.svg: the
character on a crosswalk, on a rounded square of road. The SVG draws the square and the bars as
shapes and carries the portrait itself, so it stays sharp at any size but the figure's own.
Run it again after make_portraits.py whenever the portrait changes: a test draws the icons into a
temporary folder and fails while the committed ones differ. The window uses the 64 px one;
`cmake --install` puts every size into share/icons/hicolor. Nothing random: the same inputs give
the same bytes.
"""

import argparse
import base64
import json
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_kit import ASSETS  # noqa: E402

SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
BIG = 1024  # drawn at about twice the largest size, then averaged down


def canvas_for(size):
    """The smallest whole multiple of `size` at or above BIG, so every output pixel averages a
    whole square of drawn ones (1024 for the powers of two, 1032 for 24 px, 1056 for 48 px)."""
    return size * -(-BIG // size)


def read_png(path):
    """8-bit RGBA or RGB, non-interlaced (what make_sprites.py writes): rows of (r, g, b, a) floats."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if tag == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise SystemExit(f"{path}: only 8-bit RGB(A) non-interlaced PNGs are read")
            bpp = 4 if ctype == 6 else 3
        elif tag == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        ft = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ft == 1:
                line[i] = (line[i] + a) & 255
            elif ft == 2:
                line[i] = (line[i] + b) & 255
            elif ft == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ft == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        rows.append([tuple(line[x * bpp + k] / 255 for k in range(bpp)) + ((1.0,) if bpp == 3 else ())
                     for x in range(w)])
    return w, h, rows


def write_png(path, size, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(tag, body):
        c = tag + body
        return struct.pack(">I", len(body)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def colour(material):
    with open(os.path.join(ASSETS, "materials", f"{material}.json")) as f:
        return tuple(json.load(f)["color"][:3])


def over(dst, src, a):
    """`src` colour with coverage `a` over the premultiplied pixel `dst` (r, g, b, a)."""
    return (src[0] * a + dst[0] * (1 - a), src[1] * a + dst[1] * (1 - a), src[2] * a + dst[2] * (1 - a),
            a + dst[3] * (1 - a))


PORTRAIT = ("sprites", "portrait_Skin_Classic.png")
SHADOW = ((0.08, 0.09, 0.12), 0.55)  # colour and opacity of the figure's drop shadow


def layout(n, sw, sh):
    """Where everything sits on an n × n canvas, shared by the pixels and the SVG."""
    fig_h = n * 0.76  # the figure stands in the middle of the crossing, most of the height
    fig_w = fig_h * sw / sh
    return {"margin": n * 0.06, "radius": n * 0.2, "fig_x": n * 0.5 - fig_w * 0.5, "fig_y": n * 0.11,
            "fig_w": fig_w, "fig_h": fig_h, "shadow": n * 0.018, "bars_y": n * 0.42, "bar_w": n * 0.11}


def draw(n, portrait):
    road, stripe = colour("road"), colour("crosswalk")
    sw, sh, figure = portrait
    # Premultiplied, so that bilinear sampling does not bleed the transparent pixels' colour.
    figure = [[(p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]) for p in row] for row in figure]
    g = layout(n, sw, sh)
    margin, radius = g["margin"], g["radius"]
    fig_h, fig_w, fig_x, fig_y, shadow = g["fig_h"], g["fig_w"], g["fig_x"], g["fig_y"], g["shadow"]

    def figure_at(x, y):
        """The portrait's premultiplied colour at icon point (x, y), bilinear."""
        u, v = (x - fig_x) / fig_w * sw - 0.5, (y - fig_y) / fig_h * sh - 0.5
        if u < 0 or v < 0 or u >= sw - 1 or v >= sh - 1:
            return (0.0, 0.0, 0.0, 0.0)
        iu, iv = int(u), int(v)
        fu, fv = u - iu, v - iv
        r0, r1 = figure[iv], figure[iv + 1]
        return tuple((r0[iu][k] * (1 - fu) + r0[iu + 1][k] * fu) * (1 - fv) +
                     (r1[iu][k] * (1 - fu) + r1[iu + 1][k] * fu) * fv for k in range(4))

    img = []
    for y in range(n):
        row = []
        cy = y + 0.5
        for x in range(n):
            cx = x + 0.5
            # Rounded square: distance outside the inner rectangle against the corner radius.
            dx = max(margin + radius - cx, 0, cx - (n - margin - radius))
            dy = max(margin + radius - cy, 0, cy - (n - margin - radius))
            inside = radius - (dx * dx + dy * dy) ** 0.5
            a = max(0.0, min(1.0, inside + 0.5))
            if a <= 0:
                row.append((0, 0, 0, 0))
                continue
            p = (0, 0, 0, 0)
            p = over(p, road, a)
            # Crosswalk: bars across the lower two thirds, running the way the figure walks.
            if cy > g["bars_y"] and int((cx - margin) / g["bar_w"]) % 2 == 0:
                p = over(p, stripe, a * 0.9)
            s = figure_at(cx - shadow, cy - shadow)[3]
            if s > 0:
                p = over(p, SHADOW[0], s * SHADOW[1] * a)
            f = figure_at(cx, cy)
            if f[3] > 0:
                # Premultiplied figure over the pixel, cut by the rounded square's edge.
                k = a
                p = (f[0] * k + p[0] * (1 - f[3] * k), f[1] * k + p[1] * (1 - f[3] * k),
                     f[2] * k + p[2] * (1 - f[3] * k), f[3] * k + p[3] * (1 - f[3] * k))
            row.append(p)
        img.append(row)
    return img


def downsample(img, size):
    k = len(img) // size
    out = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for yy in range(y * k, y * k + k):
                r = img[yy]
                for xx in range(x * k, x * k + k):
                    p = r[xx]
                    acc[0] += p[0]
                    acc[1] += p[1]
                    acc[2] += p[2]
                    acc[3] += p[3]
            a = acc[3] / (k * k)
            # Back from premultiplied to straight alpha for the file.
            rgb = [c / acc[3] if acc[3] > 0 else 0 for c in acc[:3]]
            row += bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in (*rgb, a))
        out.append(row)
    return out


def svg(portrait_path, portrait):
    """The scalable icon: the same layout as the pixels on a 1024 canvas, the portrait embedded."""
    n = BIG
    sw, sh, _ = portrait
    g = layout(n, sw, sh)
    m, r = g["margin"], g["radius"]

    def rgb(c):
        return "#" + "".join(f"{int(round(max(0.0, min(1.0, v)) * 255)):02x}" for v in c)

    def num(v):
        return f"{v:.3f}".rstrip("0").rstrip(".")

    with open(portrait_path, "rb") as f:
        png = base64.b64encode(f.read()).decode("ascii")
    bars = []
    x = m
    while x < n - m:
        bars.append(f'    <rect x="{num(x)}" y="{num(g["bars_y"])}" width="{num(g["bar_w"])}" '
                    f'height="{num(n - g["bars_y"])}" fill="{rgb(colour("crosswalk"))}" fill-opacity="0.9"/>')
        x += 2 * g["bar_w"]
    (sr, sg, sb), so = SHADOW

    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
        f'width="{n // 2}" height="{n // 2}" viewBox="0 0 {n} {n}">',
        "  <defs>",
        f'    <clipPath id="tile"><rect x="{num(m)}" y="{num(m)}" width="{num(n - 2 * m)}" '
        f'height="{num(n - 2 * m)}" rx="{num(r)}"/></clipPath>',
        '    <filter id="shadow" color-interpolation-filters="sRGB"><feColorMatrix type="matrix" '
        f'values="0 0 0 0 {num(sr)} 0 0 0 0 {num(sg)} 0 0 0 0 {num(sb)} 0 0 0 {num(so)} 0"/></filter>',
        f'    <image id="figure" width="{num(g["fig_w"])}" height="{num(g["fig_h"])}" preserveAspectRatio="none" '
        f'xlink:href="data:image/png;base64,{png}"/>',
        "  </defs>",
        '  <g clip-path="url(#tile)">',
        f'    <rect x="0" y="0" width="{n}" height="{n}" fill="{rgb(colour("road"))}"/>',
        *bars,
        f'    <use xlink:href="#figure" x="{num(g["fig_x"] + g["shadow"])}" y="{num(g["fig_y"] + g["shadow"])}" '
        'filter="url(#shadow)"/>',
        f'    <use xlink:href="#figure" x="{num(g["fig_x"])}" y="{num(g["fig_y"])}"/>',
        "  </g>",
        "</svg>",
        "",
    ])


def main():
    ap = argparse.ArgumentParser(description="Draw the game's icons.")
    ap.add_argument("--out", default=os.path.join(ASSETS, "icons"), help="folder to write (default: assets/icons)")
    out = ap.parse_args().out
    portrait_path = os.path.join(ASSETS, *PORTRAIT)
    portrait = read_png(portrait_path)
    drawn = {}
    for size in SIZES:
        n = canvas_for(size)
        if n not in drawn:
            drawn[n] = draw(n, portrait)
        path = os.path.join(out, f"jaywalk_{size}.png")
        write_png(path, size, downsample(drawn[n], size))
        print("wrote", path)
    path = os.path.join(out, "jaywalk.svg")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(svg(portrait_path, portrait))
    print("wrote", path)


if __name__ == "__main__":
    main()
