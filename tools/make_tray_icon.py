#!/usr/bin/env python3
"""Draws the tray icon (a black cat face with two ears and a small orange-yellow disc on a light
rounded square) as a 64 x 64 RGBA PNG.

Usage: tools/make_tray_icon.py OUT.png  (the committed icon is src/tray/app/icons/pawvella-tray.png)
"""
import math
import struct
import sys
import zlib

SIZE = 64
SAMPLES = 4


def in_rounded_square(x, y, inset, radius):
    lo, hi = inset, SIZE - inset
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return lo <= x <= hi and lo <= y <= hi and math.hypot(x - cx, y - cy) <= radius


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def shade(x, y):
    if not in_rounded_square(x, y, 2, 13):
        return None
    if math.hypot(x - 47, y - 16) <= 6.5:
        return (246, 176, 52, 255)  # the disc
    head = ((x - 30) / 17) ** 2 + ((y - 37) / 15) ** 2 <= 1
    ears = in_triangle(x, y, (15, 31), (17, 12), (28, 25)) or in_triangle(x, y, (32, 25), (43, 12), (45, 31))
    if head or ears:
        eyes = math.hypot(x - 24, y - 36) <= 2.6 or math.hypot(x - 36, y - 36) <= 2.6
        return (250, 236, 190, 255) if eyes else (24, 22, 28, 255)
    return (244, 240, 232, 255)


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = shade(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    if colour:
                        for i in range(3):
                            acc[i] += colour[i] * colour[3]
                        acc[3] += colour[3]
            alpha = acc[3] / (SAMPLES * SAMPLES)
            row += bytes(round(acc[i] / acc[3]) for i in range(3)) if acc[3] else b"\0\0\0"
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
