#!/usr/bin/env python3
"""Draws the cursor sprite sheets, one per style and species, from the shape lists in
tools/cursor_art/shapes.py: meme sheets are 1024 x 128 (8 cells), liquid sheets 1152 x 128 (9 cells).
Shapes are supersampled; the PNGs carry no time chunk, so each run writes the same bytes.

Usage: tools/make_cursor_sprites.py [OUT_DIR]  (default frontend-dist/src/assets/cursors)
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "cursor_art"))
import shapes  # noqa: E402

CELL = 128
SAMPLES = 3  # per axis


def colour(text):
    r, g, b = (int(text[i:i + 2], 16) for i in (1, 3, 5))
    a = int(text[7:9], 16) if len(text) >= 9 else 255
    return r, g, b, a


def bbox(shape):
    kind = shape[0]
    if kind == "ellipse":
        _, cx, cy, rx, ry, _, _ = shape
        r = max(rx, ry)
        return cx - r, cy - r, cx + r, cy + r
    if kind == "poly":
        xs = [x for x, _ in shape[1]]
        ys = [y for _, y in shape[1]]
        return min(xs), min(ys), max(xs), max(ys)
    _, x0, y0, x1, y1, w, _ = shape
    return min(x0, x1) - w, min(y0, y1) - w, max(x0, x1) + w, max(y0, y1) + w


def tester(shape):
    kind = shape[0]
    if kind == "ellipse":
        _, cx, cy, rx, ry, angle, _ = shape
        c, s = math.cos(angle), math.sin(angle)
        irx, iry = 1 / max(rx, 1e-6), 1 / max(ry, 1e-6)

        def inside(x, y):
            dx, dy = x - cx, y - cy
            u, v = (dx * c + dy * s) * irx, (-dx * s + dy * c) * iry
            return u * u + v * v <= 1
        return inside
    if kind == "poly":
        pts = shape[1]

        def inside(x, y):
            hit = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        return inside
    _, x0, y0, x1, y1, w, _ = shape
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-9
    r2 = (w / 2) ** 2

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= r2
    return inside


def draw_cell(pixels, width, ox, cell_shapes):
    """Composites the shapes over the cell at x offset ox of a float RGBA buffer."""
    step = 1 / SAMPLES
    offsets = [(i + 0.5) * step for i in range(SAMPLES)]
    total = SAMPLES * SAMPLES
    for shape in cell_shapes:
        inside = tester(shape)
        r, g, b, a = colour(shape[-1])
        x0, y0, x1, y1 = bbox(shape)
        for py in range(max(0, int(y0) - 1), min(CELL, int(y1) + 2)):
            for px in range(max(0, int(x0) - 1), min(CELL, int(x1) + 2)):
                hits = sum(1 for sy in offsets for sx in offsets if inside(px + sx, py + sy))
                if not hits:
                    continue
                cover = hits / total * a / 255
                at = (py * width + ox + px) * 4
                da = pixels[at + 3]
                out_a = cover + da * (1 - cover)
                if out_a <= 0:
                    continue
                for k, value in enumerate((r, g, b)):
                    pixels[at + k] = (value * cover + pixels[at + k] * da * (1 - cover)) / out_a
                pixels[at + 3] = out_a


def png(width, height, pixels):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            at = (y * width + x) * 4
            a = pixels[at + 3]
            rows += bytes((round(pixels[at]) if a else 0, round(pixels[at + 1]) if a else 0,
                           round(pixels[at + 2]) if a else 0, round(a * 255)))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def sheet(cells):
    width = CELL * len(cells)
    pixels = [0.0] * (width * CELL * 4)
    for i, cell_shapes in enumerate(cells):
        draw_cell(pixels, width, i * CELL, cell_shapes)
    return png(width, CELL, pixels)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "frontend-dist", "src", "assets", "cursors")
    for style, make in (("meme", shapes.meme_cells), ("liquid", shapes.liquid_cells)):
        folder = os.path.join(out, style)
        os.makedirs(folder, exist_ok=True)
        for species in shapes.SPECIES:
            with open(os.path.join(folder, species + ".png"), "wb") as f:
                f.write(sheet(make(species)))


if __name__ == "__main__":
    main()
