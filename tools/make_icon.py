#!/usr/bin/env python3
"""Draws the app icon (a dark paw print on a warm round badge) as a 256 x 256 RGBA PNG.

Usage: tools/make_icon.py OUT.png  (the committed icon is src/app/icons/pawvella-256.png)
"""
import math
import struct
import sys
import zlib

SIZE = 256
SAMPLES = 4  # per axis, for smooth edges


def inside_ellipse(x, y, cx, cy, rx, ry, angle=0.0):
    c, s = math.cos(angle), math.sin(angle)
    dx, dy = x - cx, y - cy
    u, v = dx * c + dy * s, -dx * s + dy * c
    return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0


def shade(x, y):
    """Colour of one sample point, or None outside the badge."""
    if not inside_ellipse(x, y, 128, 128, 120, 120):
        return None
    pad = inside_ellipse(x, y, 128, 160, 50, 42)
    toes = [(74, 100, 20, 26, -0.35), (106, 74, 21, 28, -0.12), (150, 74, 21, 28, 0.12), (182, 100, 20, 26, 0.35)]
    toe = any(inside_ellipse(x, y, cx, cy, rx, ry, a) for cx, cy, rx, ry, a in toes)
    if pad or toe:
        return (38, 34, 46, 255)
    edge = math.hypot(x - 128, y - 128) > 112
    return (214, 128, 74, 255) if edge else (245, 178, 110, 255)


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter: none
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = shade(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    if colour:
                        for i in range(3):
                            acc[i] += colour[i] * colour[3]
                        acc[3] += colour[3]
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if acc[3]:
                row += bytes(round(acc[i] / acc[3]) for i in range(3))
            else:
                row += b"\0\0\0"
            row.append(round(alpha))
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(render(), 9)) + chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
