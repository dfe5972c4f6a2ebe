#!/usr/bin/env python3
"""Draws the program's icon (velqor.ico) and the information window's
background (background.jpg). Run from anywhere; writes beside this script.

The icon is written directly as a 32 x 32, 256-colour icon file. The
background is drawn as a PPM and turned into a progressive JPEG by
ImageMagick's convert."""
import math
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# --- icon -------------------------------------------------------------------

def inside_v(x, y):
    """The letter V on a 32 x 32 grid: two slanted strokes meeting at the bottom."""
    top, bottom = 7.0, 25.5
    if y < top or y > bottom:
        return False
    t = (y - top) / (bottom - top)
    centre = 16.0
    half = 9.5 * (1 - t) + 0.8   # outer half-width shrinks towards the point
    inner = half - 4.2            # inner edge of the strokes
    d = abs(x - centre)
    return inner <= d <= half or (t > 0.78 and d <= half)


def icon_pixel(x, y):
    """Colour and coverage of one sub-sample of the icon."""
    cx, cy = 16.0, 16.0
    r = math.hypot(x - cx, y - cy)
    if r > 15.5:
        return None
    rim = r > 14.0
    base = mix((40, 90, 200), (10, 20, 70), min(1.0, math.hypot(x - 11, y - 9) / 22))
    if rim:
        base = (200, 170, 60)
    if inside_v(x, y):
        base = mix((255, 240, 170), (230, 150, 30), (y - 7) / 19)
    return base


def draw_icon():
    size, sub = 32, 4
    pixels, alpha = [], []
    for py in range(size):
        for px in range(size):
            acc, n = [0.0, 0.0, 0.0], 0
            for sy in range(sub):
                for sx in range(sub):
                    c = icon_pixel(px + (sx + 0.5) / sub, py + (sy + 0.5) / sub)
                    if c is not None:
                        n += 1
                        for i in range(3):
                            acc[i] += c[i]
            if n * 2 < sub * sub:
                pixels.append((0, 0, 0))
                alpha.append(False)
            else:
                pixels.append(tuple(int(round(v / n)) for v in acc))
                alpha.append(True)
    return pixels, alpha


def palette_of(pixels):
    """At most 256 colours: round the channels more coarsely until they fit."""
    for bits in range(8, 0, -1):
        shift = 8 - bits
        groups = {}
        for p in pixels:
            key = tuple(v >> shift for v in p)
            groups.setdefault(key, []).append(p)
        if len(groups) <= 256:
            palette = [tuple(sum(c[i] for c in g) // len(g) for i in range(3)) for g in groups.values()]
            index = {key: n for n, key in enumerate(groups)}
            return palette, [index[tuple(v >> shift for v in p)] for p in pixels]
    raise SystemExit("no palette")


def write_icon(path):
    pixels, opaque = draw_icon()
    palette, indexes = palette_of(pixels)
    palette += [(0, 0, 0)] * (256 - len(palette))
    size = 32
    header = struct.pack("<HHH", 0, 1, 1)
    image = bytearray()
    image += struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, size * size + size * 4, 0, 0, 0, 0)
    for r, g, b in palette:
        image += bytes((b, g, r, 0))
    for y in range(size - 1, -1, -1):  # bottom-up rows
        image += bytes(indexes[y * size:(y + 1) * size])
    for y in range(size - 1, -1, -1):  # AND mask: 1 where transparent
        bits = 0
        for x in range(size):
            if not opaque[y * size + x]:
                bits |= 1 << (31 - x)
        image += struct.pack(">I", bits)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8, len(image), 6 + 16)
    data = header + entry + bytes(image)
    assert len(data) == 2238, len(data)
    with open(path, "wb") as f:
        f.write(data)


# --- background -------------------------------------------------------------

def background_pixel(x, y, w, h):
    # Deep night blue, lighter towards the bottom left where the blue web
    # address stands; the grey description above and the version at the
    # bottom right stay on dark.
    c = mix((14, 22, 58), (40, 18, 70), x / w)
    c = mix(c, (6, 10, 30), max(0.0, (y - 150) / h) * 0.6)
    glow = math.exp(-(((x - 70) / 130.0) ** 2 + ((y - 268) / 34.0) ** 2))
    c = mix(c, (226, 232, 246), min(1.0, glow * 1.25))
    # Soft diagonal streaks for a little texture.
    streak = 0.5 + 0.5 * math.sin((x * 0.8 + y * 1.3) / 9.0)
    c = mix(c, (70, 90, 160), 0.12 * streak * (1 - glow))
    return tuple(max(0, min(255, int(round(v)))) for v in c)


def write_background(path):
    w, h = 317, 311
    data = bytearray()
    for y in range(h):
        for x in range(w):
            data += bytes(background_pixel(x, y, w, h))
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "background.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h) + bytes(data))
        subprocess.run(["convert", ppm, "-strip", "-interlace", "JPEG", "-sampling-factor", "2x2",
                        "-quality", os.environ.get("QUALITY", "94"), path], check=True)


if __name__ == "__main__":
    write_icon(os.path.join(HERE, "velqor.ico"))
    write_background(os.path.join(HERE, "background.jpg"))
