"""Shape lists of the cursor sprite poses: each pose is a list of shapes in a 128 x 128 cell, built
for one species from its official colours.

Shapes: ("ellipse", cx, cy, rx, ry, angle, colour), ("poly", [(x, y), ...], colour) and
("line", x0, y0, x1, y1, width, colour). Colours are "#rrggbb" or "#rrggbbaa".
"""
import math

# The official looks: fur, patch, accent (the hit colour).
LOOKS = {
    "cat": ("#141416", "#fffdf8", "#f5b841"),
    "spider": ("#141416", "#fffdf8", "#ffd166"),
    "frog": ("#82b565", "#f7f1df", "#f5b841"),
    "capybara": ("#b88b63", "#7e593d", "#f69229"),
    "corgi": ("#eda342", "#fbf2df", "#f5a638"),
    "hamster": ("#eba84e", "#fbefd8", "#f5a638"),
    "chinchilla": ("#a6a3a8", "#f7f2ea", "#d89b5a"),
    "sheep": ("#fffcf6", "#8ec7f5", "#8ec7f5"),
}
SPECIES = list(LOOKS)


def _rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def luminance(hex_colour):
    def lin(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = _rgb(hex_colour)
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def mix(a, b, t):
    ca, cb = _rgb(a), _rgb(b)
    return "#" + "".join(f"{round(x + (y - x) * t):02x}" for x, y in zip(ca, cb))


class Palette:
    def __init__(self, species):
        self.fur, self.patch, self.accent = LOOKS[species]
        dark = luminance(self.fur) < 0.25
        self.line = "#f5efe4" if dark else "#2c2520"
        self.eye = "#fffdf8" if dark else "#231f1d"
        self.inner_ear = "#423a38" if luminance(self.fur) < 0.2 else "#f2b8b5"
        self.shade = mix(self.fur, "#000000", 0.24 if not dark else 0.0)
        self.light = mix(self.fur, "#ffffff", 0.22 if dark else 0.32)
        self.outline = "#3a3431" if not dark else "#2a2a2e"


def _eyes(p, cx, cy, r, closed=False, spread=0.42):
    out = []
    for side in (-1, 1):
        ex, ey = cx + side * spread * r, cy - 0.05 * r
        if closed:
            out.append(("line", ex - 0.16 * r, ey, ex + 0.16 * r, ey + 0.04 * r, max(1.6, 0.07 * r), p.eye))
        else:
            out.append(("ellipse", ex, ey, 0.13 * r, 0.16 * r, 0, p.eye))
            out.append(("ellipse", ex + 0.04 * r, ey - 0.06 * r, 0.045 * r, 0.05 * r, 0, "#ffffffcc"))
    return out


def _ears(species, p, cx, cy, r, tilt=0.0):
    out = []
    for side in (-1, 1):
        a = tilt + side * 0.62
        ex, ey = cx + math.sin(a) * r * 0.82, cy - math.cos(a) * r * 0.82
        if species in ("cat", "corgi"):
            h = 0.62 if species == "cat" else 0.82
            w = 0.36 if species == "cat" else 0.42
            tip = (ex + math.sin(a) * r * h, ey - math.cos(a) * r * h)
            base1 = (ex + math.cos(a) * r * w, ey + math.sin(a) * r * w)
            base2 = (ex - math.cos(a) * r * w, ey - math.sin(a) * r * w)
            out.append(("poly", [tip, base1, base2], p.fur))
            inner = [(tip[0] * 0.7 + ex * 0.3, tip[1] * 0.7 + ey * 0.3),
                     (base1[0] * 0.55 + ex * 0.45, base1[1] * 0.55 + ey * 0.45),
                     (base2[0] * 0.55 + ex * 0.45, base2[1] * 0.55 + ey * 0.45)]
            out.append(("poly", inner, p.inner_ear))
        elif species in ("chinchilla", "hamster", "capybara"):
            size = {"chinchilla": 0.42, "hamster": 0.26, "capybara": 0.16}[species]
            out.append(("ellipse", ex, ey, r * size, r * size * 1.08, a, p.fur))
            out.append(("ellipse", ex, ey, r * size * 0.6, r * size * 0.66, a, p.inner_ear))
        elif species == "sheep":
            out.append(("ellipse", cx + side * r * 1.0, cy + r * 0.05, r * 0.34, r * 0.16, side * 0.5, mix(p.patch, "#000000", 0.1)))
        elif species == "frog":
            bx, by = cx + side * r * 0.48, cy - r * 0.74
            out.append(("ellipse", bx, by, r * 0.34, r * 0.32, 0, p.fur))
            out.append(("ellipse", bx, by, r * 0.2, r * 0.2, 0, "#fffdf8"))
            out.append(("ellipse", bx, by + r * 0.02, r * 0.11, r * 0.13, 0, "#231f1d"))
    return out


def head(species, p, cx, cy, r, closed=False, tilt=0.0):
    out = []
    if species == "sheep":
        for k in range(7):
            a = -math.pi * 0.92 + k * math.pi * 0.31
            out.append(("ellipse", cx + math.cos(a) * r * 0.72, cy + math.sin(a) * r * 0.62 - r * 0.12,
                        r * 0.36, r * 0.34, 0, p.fur))
    out += _ears(species, p, cx, cy, r, tilt)
    if species == "sheep":
        out.append(("ellipse", cx, cy + r * 0.08, r * 0.78, r * 0.74, 0, p.patch))
        out.append(("ellipse", cx, cy + r * 0.08, r * 0.66, r * 0.62, 0, "#fbe8dc"))
    else:
        out.append(("ellipse", cx, cy, r, r * 0.9, tilt, p.fur))
    if species in ("corgi", "hamster", "chinchilla"):
        out.append(("ellipse", cx, cy + r * 0.36, r * 0.52, r * 0.4, 0, p.patch))
    if species == "capybara":
        out.append(("ellipse", cx, cy + r * 0.3, r * 0.6, r * 0.42, 0, p.patch))
    if species != "frog":
        out += _eyes(p, cx, cy, r, closed)
    else:
        out.append(("line", cx - r * 0.34, cy + r * 0.3, cx + r * 0.34, cy + r * 0.3, max(1.6, 0.07 * r), p.line))
    if species in ("cat", "corgi", "hamster", "chinchilla", "capybara"):
        out.append(("ellipse", cx, cy + r * 0.2, r * 0.08, r * 0.06, 0, "#e58a8a" if species != "capybara" else "#3d2b1e"))
    if species == "spider":
        for side in (-1, 1):
            out.append(("ellipse", cx + side * r * 0.2, cy - r * 0.42, r * 0.07, r * 0.08, 0, p.eye))
    return out


def _legs(p, cx, cy, r):
    out = []
    for side in (-1, 1):
        for k in range(4):
            a = (-0.7 + k * 0.42)
            x1, y1 = cx + side * r * 0.8, cy + a * r * 0.5
            x2, y2 = cx + side * r * 1.55, cy + a * r * 1.0 - r * 0.3
            x3, y3 = cx + side * r * 1.85, cy + a * r * 1.2 + r * 0.35
            out.append(("line", x1, y1, x2, y2, max(2.4, r * 0.12), p.fur))
            out.append(("line", x2, y2, x3, y3, max(2.2, r * 0.1), p.fur))
    return out


def body(species, p, cx, cy, rx, ry, angle=0.0):
    out = []
    if species == "spider":
        out += _legs(p, cx, cy, rx)
    if species == "sheep":
        for k in range(8):
            a = k * math.pi / 4
            out.append(("ellipse", cx + math.cos(a) * rx * 0.7, cy + math.sin(a) * ry * 0.7, rx * 0.42, ry * 0.42, 0, p.fur))
        out.append(("ellipse", cx, cy, rx * 0.86, ry * 0.86, angle, mix(p.fur, "#e8ded0", 0.5)))
    out.append(("ellipse", cx, cy, rx, ry, angle, p.fur if species != "sheep" else mix(p.fur, "#f1e8dc", 0.4)))
    if species in ("cat", "corgi", "hamster", "chinchilla", "frog"):
        out.append(("ellipse", cx, cy + ry * 0.22, rx * 0.56, ry * 0.62, angle, p.patch))
    return out


def tail(species, p, x0, y0, x1, y1):
    if species in ("cat", "chinchilla"):
        w = 7 if species == "cat" else 11
        return [("line", x0, y0, x1, y1, w, p.fur)]
    if species == "corgi":
        return [("ellipse", x0, y0, 7, 6, 0, p.fur)]
    return []


def paw_print(p, cx, cy, s):
    out = [("ellipse", cx, cy + 0.18 * s, 0.36 * s, 0.3 * s, 0, p.fur)]
    for dx, dy, a in ((-0.38, -0.2, -0.35), (-0.14, -0.42, -0.12), (0.14, -0.42, 0.12), (0.38, -0.2, 0.35)):
        out.append(("ellipse", cx + dx * s, cy + dy * s, 0.13 * s, 0.16 * s, a, p.fur))
    out.append(("ellipse", cx, cy + 0.2 * s, 0.2 * s, 0.15 * s, 0, p.patch))
    return out


def meme_cells(species):
    """Eight poses: sit, reach, lie, sleep, curious, stop, face, paw."""
    p = Palette(species)
    h = head
    cells = []
    cells.append(tail(species, p, 88, 98, 104, 66) + body(species, p, 64, 88, 28, 26) + h(species, p, 64, 50, 24))
    reach = body(species, p, 60, 90, 26, 25, -0.15) + h(species, p, 58, 54, 23, tilt=-0.15)
    reach.append(("line", 76, 74, 100, 34, 10, p.fur))
    reach.append(("ellipse", 101, 32, 8, 7, 0, p.patch))
    cells.append(reach)
    cells.append(tail(species, p, 100, 94, 120, 86) + body(species, p, 72, 92, 40, 17) + h(species, p, 36, 78, 22))
    sleep = tail(species, p, 92, 100, 58, 110) + body(species, p, 66, 90, 36, 24) + h(species, p, 44, 86, 21, closed=True)
    cells.append(sleep)
    cells.append(body(species, p, 64, 92, 26, 24) + h(species, p, 62, 52, 27, tilt=0.22))
    stop = body(species, p, 64, 90, 28, 26) + h(species, p, 64, 50, 23)
    for side in (-1, 1):
        stop.append(("line", 64 + side * 18, 84, 64 + side * 36, 58, 10, p.fur))
        stop.append(("ellipse", 64 + side * 37, 55, 8, 8, 0, p.patch))
    cells.append(stop)
    cells.append(h(species, p, 64, 68, 38))
    cells.append(paw_print(p, 64, 64, 80))
    return cells


def liquid_cells(species):
    """Nine poses of the melted look: blob, stretch up, tall, wide, high, puddle asleep, no, ball, pen."""
    p = Palette(species)

    def blob(cx, cy, rx, ry, head_r, closed=False, head_dy=None):
        shapes = [("ellipse", cx, cy + ry * 0.55, rx * 1.12, ry * 0.42, 0, p.fur)]
        shapes += body(species, p, cx, cy, rx, ry)
        hy = cy - ry * 0.55 if head_dy is None else cy + head_dy
        shapes += head(species, p, cx, hy, head_r, closed)
        return shapes

    cells = [
        blob(64, 78, 34, 30, 26),
        blob(64, 72, 26, 40, 24),
        blob(64, 70, 20, 46, 22),
        blob(64, 78, 52, 20, 22, head_dy=-22),
        blob(64, 70, 22, 50, 21),
        [("ellipse", 64, 96, 52, 18, 0, p.fur)] + head(species, p, 40, 88, 20, closed=True),
        blob(64, 78, 34, 30, 25) + [("line", 42, 66, 86, 96, 8, p.accent), ("line", 86, 66, 42, 96, 8, p.accent)],
        blob(64, 70, 36, 34, 24, head_dy=-14),
    ]
    pen = [("line", 18, 110, 62, 66, 10, p.accent), ("line", 18, 110, 26, 102, 6, "#fae7c8")]
    pen += blob(86, 58, 26, 22, 20)
    cells.append(pen)
    return cells
