#!/usr/bin/env python3
"""Draws the game's interface sprites into assets/sprites/ and writes their 9-slice borders
into assets/sprites/sprites.json.

Pure Python (standard library only): every shape is a signed distance function, so edges are
anti-aliased analytically without supersampling, and the same description gives a crisp
outline, a soft drop shadow or a glossy highlight by changing only the softness and offset.

    python3 tools/make_sprites.py            # all sprites
    python3 tools/make_sprites.py coin star  # only those whose name contains a word given
"""

import json
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_kit import ASSETS  # noqa: E402

OUT = os.path.join(ASSETS, "sprites")

# ----------------------------------------------------------------------------- PNG and canvas


def write_png(path, w, h, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(tag, data):
        c = tag + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def hexc(s, a=1.0):
    s = s.lstrip("#")
    return (int(s[0:2], 16) / 255, int(s[2:4], 16) / 255, int(s[4:6], 16) / 255, a)


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


class Canvas:
    """Premultiplied RGBA floats; shapes are composited over what is already there."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def fill(self, sdf, paint, soft=1.0, offset=(0, 0), box=None, opacity=1.0):
        """sdf(x, y) < 0 inside; paint is a colour tuple or a function (x, y) -> colour.
        soft is the width of the edge ramp in pixels (1 = crisp anti-aliasing)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        ox, oy = offset
        const = None if callable(paint) else paint
        for y in range(y0, y1):
            py = y + 0.5 - oy
            row = y * self.w
            for x in range(x0, x1):
                px = x + 0.5 - ox
                d = sdf(px, py)
                cov = 0.5 - d / soft
                if cov <= 0.0:
                    continue
                if cov > 1.0:
                    cov = 1.0
                r, g, b, a = const if const else paint(px, py)
                a *= cov * opacity
                if a <= 0.0:
                    continue
                p = self.px[row + x]
                k = 1.0 - a
                p[0] = r * a + p[0] * k
                p[1] = g * a + p[1] * k
                p[2] = b * a + p[2] * k
                p[3] = a + p[3] * k

    def save(self, name):
        rows = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                if a > 1e-6:
                    r, g, b = r / a, g / a, b / a
                else:
                    r = g = b = 0.0
                row += [int(max(0.0, min(1.0, c)) * 255 + 0.5) for c in (r, g, b, a)]
            rows.append(row)
        write_png(os.path.join(OUT, name), self.w, self.h, rows)


# ----------------------------------------------------------------------------- distance functions


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    # Not an exact distance, but close enough for the soft edges it is used with.
    k = min(rx, ry)
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * k


def rbox(cx, cy, hw, hh, r):
    def d(x, y):
        qx = abs(x - cx) - hw + r
        qy = abs(y - cy) - hh + r
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return d


def capsule(ax, ay, bx, by, r):
    ex, ey = bx - ax, by - ay
    ee = ex * ex + ey * ey or 1.0

    def d(x, y):
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / ee))
        return math.hypot(wx - ex * t, wy - ey * t) - r
    return d


def polygon(pts):
    n = len(pts)

    def d(x, y):
        best = (x - pts[0][0]) ** 2 + (y - pts[0][1]) ** 2
        sign = 1.0
        j = n - 1
        for i in range(n):
            vix, viy = pts[i]
            vjx, vjy = pts[j]
            ex, ey = vjx - vix, vjy - viy
            wx, wy = x - vix, y - viy
            ee = ex * ex + ey * ey
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / ee)) if ee else 0.0
            bx, by = wx - ex * t, wy - ey * t
            best = min(best, bx * bx + by * by)
            c1, c2, c3 = y >= viy, y < vjy, ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
            j = i
        return sign * math.sqrt(best)
    return d


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def inter(*fs):
    return lambda x, y: max(f(x, y) for f in fs)


def minus(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def grow(f, r):
    return lambda x, y: f(x, y) - r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2


def stroke(f, w):
    return lambda x, y: abs(f(x, y)) - w / 2


def halfplane(nx, ny, c):
    """Inside where nx*x + ny*y < c."""
    l = math.hypot(nx, ny)
    return lambda x, y: (nx * x + ny * y - c) / l


def wedge(cx, cy, a0, a1):
    """Inside the sector from angle a0 to a1 (degrees, counter-clockwise from +x with y up;
    at most 180 degrees wide)."""
    d0 = (math.cos(math.radians(a0)), math.sin(math.radians(a0)))
    d1 = (math.cos(math.radians(a1)), math.sin(math.radians(a1)))

    def d(x, y):
        px, py = x - cx, cy - y
        return max(-(d0[0] * py - d0[1] * px), -(px * d1[1] - py * d1[0]))
    return d


def star_points(cx, cy, outer, inner, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def vgrad(top, bottom, y0, y1):
    return lambda x, y: lerp(top, bottom, max(0.0, min(1.0, (y - y0) / (y1 - y0))))


SHADOW = (0.0, 0.0, 0.0, 0.28)
INK = hexc("#2D3440")

# ----------------------------------------------------------------------------- sprites

BORDERS = {}


def button(name, top, bottom, lip):
    c = Canvas(128, 128)
    face = rbox(64, 58, 60, 54, 30)
    base = rbox(64, 66, 60, 54, 30)
    c.fill(rbox(64, 70, 58, 52, 30), SHADOW, soft=8, opacity=0.7)
    c.fill(base, hexc(lip))
    c.fill(face, vgrad(hexc(top), hexc(bottom), 4, 112))
    c.fill(rbox(64, 30, 48, 20, 18), (1, 1, 1, 0.22))  # gloss on the upper half
    c.fill(stroke(face, 2), (1, 1, 1, 0.25))
    c.save(name)
    BORDERS[name] = [42, 40, 42, 48]


def panel(name, colour, edge, shadow=True):
    c = Canvas(128, 128)
    body = rbox(64, 62, 56, 54, 28)
    if shadow:
        c.fill(rbox(64, 68, 56, 54, 28), SHADOW, soft=10, opacity=0.6)
    c.fill(body, colour)
    c.fill(stroke(body, 3), edge)
    c.save(name)
    BORDERS[name] = [40, 40, 40, 44]


def progress():
    c = Canvas(128, 48)
    pill = rbox(64, 24, 62, 20, 20)
    c.fill(pill, (0.08, 0.1, 0.16, 0.45))
    c.fill(rbox(64, 20, 60, 14, 14), (0, 0, 0, 0.18), soft=4)  # inner shade at the top
    c.fill(stroke(pill, 2), (1, 1, 1, 0.35))
    c.save("progress_back.png")
    BORDERS["progress_back.png"] = [24, 22, 24, 22]

    c = Canvas(128, 48)
    pill = rbox(64, 24, 60, 18, 18)
    c.fill(pill, vgrad(hexc("#FFE45C"), hexc("#FFA41B"), 6, 42))
    c.fill(rbox(64, 15, 52, 6, 6), (1, 1, 1, 0.4), soft=2)
    c.save("progress_fill.png")
    BORDERS["progress_fill.png"] = [24, 20, 24, 20]


def coin():
    c = Canvas(128, 128)
    c.fill(circle(64, 68, 58), SHADOW, soft=6, opacity=0.6)
    c.fill(circle(64, 64, 58), hexc("#D98E04"))
    c.fill(circle(64, 60, 54), vgrad(hexc("#FFE680"), hexc("#FFBB1C"), 8, 112))
    c.fill(ring(64, 62, 42, 4), hexc("#E39A0B", 0.8))
    st = grow(polygon(star_points(64, 64, 28, 13)), 2)
    c.fill(st, hexc("#E39A0B"), offset=(0, 2))
    c.fill(st, vgrad(hexc("#FFF3B0"), hexc("#FFD23A"), 36, 92))
    # Shine: a bright crescent on the upper left.
    c.fill(minus(circle(64, 60, 48), circle(72, 70, 48)), (1, 1, 1, 0.45))
    c.save("coin.png")


def stars():
    body = grow(polygon(star_points(64, 68, 50, 22)), 5)
    c = Canvas(128, 128)
    c.fill(body, SHADOW, soft=6, offset=(0, 4), opacity=0.7)
    c.fill(body, hexc("#E07B00"))
    inner = grow(polygon(star_points(64, 67, 42, 18)), 4)
    c.fill(inner, vgrad(hexc("#FFEF7A"), hexc("#FFB000"), 14, 112))
    c.fill(inter(inner, ellipse(48, 42, 22, 14)), (1, 1, 1, 0.45))
    c.save("star_filled.png")

    c = Canvas(128, 128)
    c.fill(body, hexc("#9AA3B2"))
    c.fill(inner, vgrad(hexc("#DDE2EA"), hexc("#C3CAD6"), 14, 112))
    c.fill(inter(inner, ellipse(48, 42, 22, 14)), (1, 1, 1, 0.3))
    c.save("star_empty.png")


def hand():
    c = Canvas(128, 160)
    finger = rbox(46, 46, 13, 42, 13)
    palm = rbox(68, 108, 34, 32, 18)
    knuckles = union(rbox(72, 80, 12, 15, 12), rbox(95, 86, 11, 14, 11), rbox(112, 96, 9, 13, 9))
    thumb = capsule(38, 112, 16, 88, 11)
    shape = union(finger, palm, knuckles, thumb)
    c.fill(grow(shape, 5), SHADOW, soft=8, offset=(4, 6), opacity=0.7)
    c.fill(grow(shape, 5), INK)
    c.fill(shape, vgrad(hexc("#FFFFFF"), hexc("#E6EAF0"), 4, 140))
    c.fill(inter(shape, halfplane(-1, 0, -84)), (0.75, 0.79, 0.86, 0.35))  # shade on the right
    for k in (rbox(72, 80, 12, 15, 12), rbox(95, 86, 11, 14, 11)):
        c.fill(stroke(k, 2.5), INK, box=(50, 60, 128, 110))
    c.fill(grow(rbox(70, 148, 32, 10, 4), 4), INK)
    c.fill(rbox(70, 148, 32, 10, 4), vgrad(hexc("#5AB0FF"), hexc("#2A7BE0"), 138, 158))
    c.fill(rbox(42, 18, 5, 7, 5), (1, 1, 1, 0.8))  # nail shine
    c.save("hand.png")


def joystick():
    c = Canvas(256, 256)
    c.fill(circle(128, 128, 120), (1, 1, 1, 0.16))
    c.fill(circle(128, 128, 74), (0, 0, 0, 0.10))
    c.fill(ring(128, 128, 118, 6), (1, 1, 1, 0.55))
    c.fill(grow(polygon([(22, 128), (44, 108), (44, 148)]), 3), (1, 1, 1, 0.7))
    c.fill(grow(polygon([(234, 128), (212, 108), (212, 148)]), 3), (1, 1, 1, 0.7))
    c.save("joystick_base.png")

    c = Canvas(128, 128)
    c.fill(circle(64, 70, 52), SHADOW, soft=10)
    c.fill(circle(64, 64, 52), vgrad(hexc("#FFFFFF"), hexc("#D5DCE6"), 12, 116))
    c.fill(ring(64, 64, 51, 3), hexc("#AEB8C6"))
    c.fill(ellipse(56, 44, 26, 14), (1, 1, 1, 0.7), soft=6)
    c.save("joystick_knob.png")


def badge(name, pattern, completes=True):
    """A country's badge, and beside it its completed form (name_done.png): a gold rim and a green
    tick, so that the map tells a finished country from the one being played at a glance."""
    for done in (False, True)[:2 if completes else 1]:
        c = Canvas(128, 128)
        disc = circle(64, 64, 54)
        c.fill(circle(64, 68, 58), SHADOW, soft=8, opacity=0.7)
        for sdf, colour in pattern:
            c.fill(inter(disc, sdf), colour)
        c.fill(inter(disc, ellipse(64, 28, 46, 22)), (1, 1, 1, 0.18))
        c.fill(ring(64, 64, 56, 8), hexc("#FFC93C") if done else hexc("#FFFFFF"))
        if done:
            c.fill(circle(98, 98, 25), hexc("#FFFFFF"))
            c.fill(circle(98, 98, 21), hexc("#2EAF5B"))
            tick = union(capsule(87, 98, 95, 107, 4), capsule(95, 107, 110, 89, 4))
            c.fill(tick, hexc("#FFFFFF"))
        c.save(name.replace(".png", "_done.png") if done else name)


def countries():
    everywhere = lambda x, y: -1.0
    badge("country_1.png", [(everywhere, hexc("#FFFFFF")),
                            (halfplane(0, 1, 48), hexc("#1FB5A8")),
                            (halfplane(0, -1, -80), hexc("#FF6F59"))])
    badge("country_2.png", [(everywhere, hexc("#FFFFFF")),
                            (halfplane(1, 0, 48), hexc("#7B4FD6")),
                            (halfplane(-1, 0, -80), hexc("#F5B700"))])
    sun = union(circle(64, 64, 18),
                *[capsule(64 + 24 * math.cos(a), 64 + 24 * math.sin(a),
                          64 + 36 * math.cos(a), 64 + 36 * math.sin(a), 3.5)
                  for a in [i * math.pi / 4 for i in range(8)]])
    badge("country_3.png", [(everywhere, hexc("#3FA9F5")), (sun, hexc("#FFD23F"))])
    cross = union(rbox(50, 64, 9, 80, 0), rbox(64, 64, 80, 9, 0))
    badge("country_4.png", [(everywhere, hexc("#E23D3D")), (cross, hexc("#FFFFFF"))])
    badge("country_5.png", [(everywhere, hexc("#1D3557")),
                            (halfplane(1, 1, 118), hexc("#FF8C42")),
                            (stroke(halfplane(1, 1, 128), 10), hexc("#FFFFFF"))])
    badge("country_6.png", [(everywhere, hexc("#2EAF5B")),
                            (grow(polygon(star_points(64, 66, 30, 13)), 2), hexc("#FFFFFF"))])
    lock_shape = lock_sdf(64, 68, 0.8)
    badge("country_locked.png", [(everywhere, hexc("#9AA3B2")), (lock_shape, hexc("#FFFFFF"))], completes=False)


def lock_sdf(cx, cy, s):
    shackle = inter(ring(cx, cy - 14 * s, 18 * s, 8 * s), halfplane(0, 1, cy - 6 * s))
    shackle = union(shackle, capsule(cx - 18 * s, cy - 16 * s, cx - 18 * s, cy - 2 * s, 4 * s),
                    capsule(cx + 18 * s, cy - 16 * s, cx + 18 * s, cy - 2 * s, 4 * s))
    body = rbox(cx, cy + 14 * s, 28 * s, 22 * s, 7 * s)
    hole = union(circle(cx, cy + 10 * s, 6 * s), capsule(cx, cy + 10 * s, cx, cy + 22 * s, 3 * s))
    return union(shackle, minus(body, hole))


def icon(name, shape, colour=(1, 1, 1, 1)):
    c = Canvas(128, 128)
    c.fill(shape, SHADOW, soft=5, offset=(0, 4))
    c.fill(shape, colour)
    c.save(name)


def icons():
    speaker = grow(polygon([(22, 50), (42, 50), (66, 28), (66, 100), (42, 78), (22, 78)]), 3)
    wave1 = inter(ring(58, 64, 22, 8), wedge(58, 64, -50, 50))
    wave2 = inter(ring(58, 64, 40, 8), wedge(58, 64, -50, 50))
    icon("icon_sound_on.png", union(speaker, wave1, wave2))
    cross = union(capsule(80, 48, 108, 80, 5), capsule(108, 48, 80, 80, 5))
    icon("icon_sound_off.png", union(speaker, cross))

    teeth = []
    for i in range(8):
        a = i * math.pi / 4
        ca, sa = math.cos(a), math.sin(a)
        def tooth(x, y, ca=ca, sa=sa):
            dx, dy = x - 64, y - 64
            return rbox(0, 0, 11, 12, 4)(dx * sa - dy * ca, dx * ca + dy * sa - 42)
        teeth.append(tooth)
    gear = minus(union(circle(64, 64, 40), *teeth), circle(64, 64, 16))
    icon("icon_settings.png", gear)

    screen = rbox(64, 64, 50, 38, 14)
    play = grow(polygon([(52, 44), (52, 84), (84, 64)]), 3)
    icon("icon_video.png", minus(screen, play))

    bolt = grow(polygon([(72, 10), (30, 72), (60, 72), (50, 118), (98, 52), (66, 52), (80, 10)]), 2)
    icon("icon_lightning.png", bolt)

    clock = union(ring(64, 64, 44, 10), capsule(64, 64, 64, 36, 5), capsule(64, 64, 84, 74, 5))
    icon("icon_clock.png", clock)

    drone = union(rbox(64, 70, 22, 12, 8), capsule(30, 56, 98, 56, 5),
                  ellipse(30, 46, 22, 6), ellipse(98, 46, 22, 6),
                  capsule(30, 56, 30, 46, 3), capsule(98, 56, 98, 46, 3),
                  capsule(52, 84, 44, 96, 3), capsule(76, 84, 84, 96, 3))
    icon("icon_drone.png", drone)

    arc = minus(ring(64, 66, 36, 12), wedge(64, 66, 20, 80))
    head = grow(polygon([(92, 22), (108, 54), (74, 52)]), 2)
    icon("icon_retry.png", union(arc, head))

    arrow = grow(polygon([(22, 54), (66, 54), (66, 30), (106, 64), (66, 98), (66, 74), (22, 74)]), 4)
    icon("icon_arrow_right.png", arrow)

    check = union(capsule(30, 66, 54, 90, 9), capsule(54, 90, 100, 38, 9))
    icon("icon_check.png", check)

    icon("icon_lock.png", lock_sdf(64, 64, 1.2))

    pin = minus(union(circle(64, 50, 32), grow(polygon([(38, 64), (90, 64), (64, 116)]), 2)), circle(64, 50, 13))
    icon("icon_pin.png", pin)


def basics():
    c = Canvas(64, 64)
    c.fill(circle(32, 32, 30), lambda x, y: (1, 1, 1, max(0.0, 1 - math.hypot(x - 32, y - 32) / 30) ** 1.5), soft=2)
    c.save("circle_soft.png")

    c = Canvas(128, 128)
    c.fill(ring(64, 64, 54, 16), (1, 1, 1, 1))
    c.save("ring.png")

    c = Canvas(64, 64)
    c.fill(circle(32, 32, 31), (1, 1, 1, 1))
    c.save("circle.png")

    c = Canvas(4, 4)
    c.fill(lambda x, y: -1.0, (1, 1, 1, 1))
    c.save("white.png")

    c = Canvas(64, 64)
    c.fill(rbox(32, 32, 30, 30, 14), (1, 1, 1, 1))
    c.save("rounded_white.png")
    BORDERS["rounded_white.png"] = [20, 20, 20, 20]


def main():
    os.makedirs(OUT, exist_ok=True)
    jobs = {
        "buttons": lambda: [button("button_%s.png" % n, *cols) for n, cols in [
            ("green", ("#5EE27A", "#2DBA4E", "#1D8C37")),
            ("orange", ("#FFC04D", "#FF8F1F", "#CF6508")),
            ("blue", ("#5CC0FF", "#2C86F2", "#1B5CB8")),
            ("red", ("#FF7A7A", "#EE3F48", "#B5232C")),
            ("purple", ("#BC8CFF", "#8A52F2", "#6131BD")),
            ("grey", ("#D3D8E0", "#A9B1BE", "#7F8898")),
            ("white", ("#FFFFFF", "#E6EBF2", "#B5BFCC")),
        ]],
        "panels": lambda: (panel("panel.png", hexc("#FFFFFF"), hexc("#DCE2EA")),
                           panel("panel_dark.png", (0.07, 0.09, 0.14, 0.72), (1, 1, 1, 0.12), shadow=False)),
        "progress": progress,
        "coin": coin,
        "star": stars,
        "hand": hand,
        "joystick": joystick,
        "country": countries,
        "icons": icons,
        "basics": basics,
    }
    wanted = sys.argv[1:]
    for name, job in jobs.items():
        if wanted and not any(w in name for w in wanted):
            continue
        print("drawing", name)
        job()
    manifest = os.path.join(OUT, "sprites.json")
    data = {}
    if os.path.exists(manifest):
        with open(manifest) as f:
            data = json.load(f)
    for k, v in BORDERS.items():
        data[k] = {"border": v}
    # One sprite per line keeps the diff of a re-run small.
    lines = ['  "%s": {"border": [%s]}' % (k, ", ".join(str(b) for b in data[k]["border"]))
             for k in sorted(data)]
    with open(manifest, "w") as f:
        f.write("{\n" + ",\n".join(lines) + "\n}\n")


if __name__ == "__main__":
    main()
