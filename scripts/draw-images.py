#!/usr/bin/env python3
"""Draws the program's images into resources/: the 41 button and tip pictures and AppIcon.ico.

    draw-images.py [folder]

writes into the given folder instead of resources/ (the tests compare such a run with the
committed files). Run it after changing a picture and commit what it writes; the build only
copies and embeds the files. The output depends on nothing but this script and zlib.

Pictures carry no text. Buttons stretch their image to the button less a small inset, so the
square pictures are drawn at 56 x 56 pixels (twice the 28-pixel face of a 40-unit button) and
the mode pictures and About.png at 216 x 56 (108:28, the face of a 120 x 40 button). Sliders
draw their icon at its own size, so the four slider icons are 24 x 24. Shapes are given in
units of the picture's face (28 across for a button, 24 for a slider icon, 256 for the
program's icon) and sampled on a grid of points per pixel for smooth edges.
"""
import bisect
import math
import os
import struct
import sys
import zlib

SAMPLES = 4

# Colours, (red, green, blue) or (red, green, blue, alpha) in 0-255.
INK = (52, 60, 70)
ACCENT = (38, 125, 200)
RED = (214, 48, 49)
GREEN = (46, 160, 90)
WHITE = (255, 255, 255)
YELLOW = (245, 190, 60)
AMBER = (222, 160, 40)
SUN = (240, 160, 20)
PINK = (232, 112, 124)
GREY = (120, 120, 120)
SHADOW = (0, 0, 0, 70)


# --- Shapes: an inside test over unit coordinates (y downwards) and a bounding box. ---------


class Shape:
    def __init__(self, inside, box, points=None):
        self.inside = inside
        self.box = box  # (left, top, right, bottom)
        self.points = points  # the corners of a polygon, which moves by moving them

    def __or__(self, other):
        a, b = self.inside, other.inside
        return Shape(lambda x, y: a(x, y) or b(x, y), union_box(self.box, other.box))

    def __sub__(self, other):
        a, b = self.inside, other.inside
        return Shape(lambda x, y: a(x, y) and not b(x, y), self.box)


def union_box(p, q):
    return (min(p[0], q[0]), min(p[1], q[1]), max(p[2], q[2]), max(p[3], q[3]))


def union(*shapes):
    result = shapes[0]
    for shape in shapes[1:]:
        result = result | shape
    return result


def circle(cx, cy, r):
    rr = r * r
    return Shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= rr, (cx - r, cy - r, cx + r, cy + r))


def ellipse(cx, cy, rx, ry):
    return Shape(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                 (cx - rx, cy - ry, cx + rx, cy + ry))


def ellipse_outline(cx, cy, rx, ry, width):
    h = width / 2
    return ellipse(cx, cy, rx + h, ry + h) - ellipse(cx, cy, rx - h, ry - h)


def ring(cx, cy, r, width):
    return circle(cx, cy, r + width / 2) - circle(cx, cy, r - width / 2)


def segment(x0, y0, x1, y1, width):
    """A stroke with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-12
    hh = (width / 2) ** 2

    def inside(x, y):
        t = ((x - x0) * dx + (y - y0) * dy) / length2
        t = 0.0 if t < 0 else 1.0 if t > 1 else t
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= hh

    h = width / 2
    return Shape(inside, (min(x0, x1) - h, min(y0, y1) - h, max(x0, x1) + h, max(y0, y1) + h))


def polyline(points, width):
    return union(*[segment(*a, *b, width) for a, b in zip(points, points[1:])])


def dashed(x0, y0, x1, y1, width, dash, gap):
    length = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / length, (y1 - y0) / length
    pieces = []
    at = 0.0
    while at < length:
        end = min(at + dash, length)
        pieces.append(segment(x0 + ux * at, y0 + uy * at, x0 + ux * end, y0 + uy * end, width))
        at += dash + gap
    return union(*pieces)


def polygon(points):
    """Filled by the even-odd rule. Crossings are kept per sample row: the painter walks a row
    of samples before moving down."""
    edges = list(zip(points, points[1:] + points[:1]))
    cache = {"y": None, "xs": []}

    def inside(x, y):
        if cache["y"] != y:
            xs = []
            for (ax, ay), (bx, by) in edges:
                if (ay > y) != (by > y):
                    xs.append(ax + (y - ay) * (bx - ax) / (by - ay))
            xs.sort()
            cache["y"], cache["xs"] = y, xs
        return bisect.bisect_right(cache["xs"], x) % 2 == 1

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return Shape(inside, (min(xs), min(ys), max(xs), max(ys)), points)


def outline(points, width):
    """A closed polygon's edges as strokes."""
    return polyline(points + points[:1], width)


def rect(x0, y0, x1, y1, r=0.0):
    def inside(x, y):
        dx = max(x0 + r - x, 0.0, x - (x1 - r))
        dy = max(y0 + r - y, 0.0, y - (y1 - r))
        if dx > 0 and dy > 0:
            return dx * dx + dy * dy <= r * r
        return x0 <= x <= x1 and y0 <= y <= y1

    return Shape(inside, (x0, y0, x1, y1))


def rect_outline(x0, y0, x1, y1, width, r=0.0):
    h = width / 2
    return rect(x0 - h, y0 - h, x1 + h, y1 + h, r + h) - rect(x0 + h, y0 + h, x1 - h, y1 - h, max(r - h, 0.0))


def arc(cx, cy, r, width, start, end):
    """A stroke along a circle from angle start to end (degrees, clockwise from +x, y down)."""
    band = ring(cx, cy, r, width)
    sweep = (end - start) % 360 or 360

    def inside(x, y):
        if not band.inside(x, y):
            return False
        angle = math.degrees(math.atan2(y - cy, x - cx))
        return (angle - start) % 360 <= sweep

    ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (start, start + sweep)]
    caps = [circle(px, py, width / 2) for px, py in ends]
    return Shape(inside, band.box) | caps[0] | caps[1]


def arrow_head(x, y, dx, dy, length, half_width):
    """A triangle whose tip lies length ahead of (x, y) along (dx, dy)."""
    norm = math.hypot(dx, dy)
    ux, uy = dx / norm, dy / norm
    return polygon([(x + ux * length, y + uy * length), (x - uy * half_width, y + ux * half_width),
                    (x + uy * half_width, y - ux * half_width)])


def arc_arrow(cx, cy, r, width, start, end, head):
    """An arc with a head at its end, pointing on along the circle."""
    a = math.radians(end)
    px, py = cx + r * math.cos(a), cy + r * math.sin(a)
    return arc(cx, cy, r, width, start, end) | arrow_head(px, py, -math.sin(a), math.cos(a), head, head * 0.9)


def transformed(shape, matrix, inverse):
    """The shape moved by an affine matrix (a, b, c, d, e, f): x' = a x + b y + c, y' = d x + e y + f."""
    a, b, c, d, e, f = matrix
    if shape.points is not None:
        return polygon([(a * x + b * y + c, d * x + e * y + f) for x, y in shape.points])
    ia, ib, ic, id_, ie, if_ = inverse
    inside = shape.inside
    left, top, right, bottom = shape.box
    corners = [(a * x + b * y + c, d * x + e * y + f) for x in (left, right) for y in (top, bottom)]
    return Shape(lambda x, y: inside(ia * x + ib * y + ic, id_ * x + ie * y + if_),
                 (min(p[0] for p in corners), min(p[1] for p in corners),
                  max(p[0] for p in corners), max(p[1] for p in corners)))


def rotated(shape, degrees, cx, cy):
    t = math.radians(degrees)
    cos, sin = math.cos(t), math.sin(t)
    forward = (cos, -sin, cx - cos * cx + sin * cy, sin, cos, cy - sin * cx - cos * cy)
    back = (cos, sin, cx - cos * cx - sin * cy, -sin, cos, cy + sin * cx - cos * cy)
    return transformed(shape, forward, back)


def mirrored(shape, axis_x):
    return transformed(shape, (-1, 0, 2 * axis_x, 0, 1, 0), (-1, 0, 2 * axis_x, 0, 1, 0))


def moved(shape, dx, dy):
    return transformed(shape, (1, 0, dx, 0, 1, dy), (1, 0, -dx, 0, 1, -dy))


# --- Painting ---------------------------------------------------------------------------------


class Picture:
    """Premultiplied colour in 0-1, painted shape by shape with "over"."""

    def __init__(self, width, height, scale, samples=SAMPLES):
        self.width, self.height, self.scale, self.samples = width, height, scale, samples
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def paint(self, shape, colour):
        """colour: a tuple, or a function of the unit position giving one."""
        k = self.scale
        left, top, right, bottom = shape.box
        x0, x1 = max(0, math.floor(left * k)), min(self.width, math.ceil(right * k))
        y0, y1 = max(0, math.floor(top * k)), min(self.height, math.ceil(bottom * k))
        steps = [(i + 0.5) / self.samples for i in range(self.samples)]
        total = self.samples * self.samples
        inside = shape.inside
        for py in range(y0, y1):
            # Sample rows outermost, so a polygon keeps its crossings for a whole pixel row.
            counts = [0] * (x1 - x0)
            for sy in steps:
                y = (py + sy) / k
                for px in range(x0, x1):
                    for sx in steps:
                        if inside((px + sx) / k, y):
                            counts[px - x0] += 1
            for px in range(x0, x1):
                count = counts[px - x0]
                if count:
                    c = colour((px + 0.5) / k, (py + 0.5) / k) if callable(colour) else colour
                    alpha = (c[3] if len(c) > 3 else 255) / 255 * count / total
                    pixel = self.pixels[py * self.width + px]
                    for i in range(3):
                        pixel[i] = c[i] / 255 * alpha + pixel[i] * (1 - alpha)
                    pixel[3] = alpha + pixel[3] * (1 - alpha)

    def rgba_rows(self):
        """Top-down rows of straight (not premultiplied) 8-bit RGBA."""
        rows = []
        for y in range(self.height):
            row = bytearray()
            for pixel in self.pixels[y * self.width:(y + 1) * self.width]:
                a = pixel[3]
                if a <= 0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes(min(255, round(pixel[i] / a * 255)) for i in range(3)) + bytes([min(255, round(a * 255))])
            rows.append(bytes(row))
        return rows


def png_bytes(picture):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + row for row in picture.rgba_rows())
    header = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def draw(width, height, scale, layers, samples=SAMPLES):
    picture = Picture(width, height, scale, samples)
    for shape, colour in layers:
        picture.paint(shape, colour)
    return picture


# --- Pencil, shared by the pencil button and the drawing-mode picture ------------------------


def pencil(tip_x, tip_y, length, width, degrees):
    """Layers of a pencil whose point is at (tip_x, tip_y), lying at the given angle (0: the
    body runs to the right of the point)."""
    h = width / 2
    cone = length * 0.22
    parts = [
        (polygon([(0, 0), (cone, -h), (cone, h)]), (238, 208, 160)),
        (polygon([(0, 0), (cone * 0.38, -h * 0.38), (cone * 0.38, h * 0.38)]), INK),
        (rect(cone, -h, length * 0.82, h), YELLOW),
        (rect(cone, -h * 0.2, length * 0.82, h * 0.2), AMBER),
        (rect(length * 0.82, -h, length, h, h * 0.5), PINK),
    ]
    return [(moved(rotated(shape, degrees, 0, 0), tip_x, tip_y), colour) for shape, colour in parts]


# --- The pictures -------------------------------------------------------------------------------


def square(layers):
    return draw(56, 56, 2, layers)


def wide(layers):
    return draw(216, 56, 2, layers)


def slider_icon(layers):
    return draw(24, 24, 1, layers)


def about():
    return wide([(ring(54, 14, 10, 2.2), ACCENT), (circle(54, 9, 1.6), ACCENT), (rect(52.9, 12, 55.1, 19.5, 0.8), ACCENT)])


def live_mode():
    return wide([
        (rect(38, 8, 62, 20, 2), INK),
        (polygon([(61, 12.5), (70, 8), (70, 20), (61, 15.5)]), INK),
        (circle(50, 14, 4), WHITE),
        (circle(50, 14, 2.4), ACCENT),
        (circle(34, 9, 2.4), RED),
    ])


def playback_mode():
    holes = [rect(40.5 + 4 * i, 7.3, 42.5 + 4 * i, 9.1, 0.3) | rect(40.5 + 4 * i, 18.9, 42.5 + 4 * i, 20.7, 0.3)
             for i in range(7)]
    return wide([
        (rect(38, 6, 68, 22, 1.5), INK),
        (union(*holes), WHITE),
        (polygon([(50, 10.8), (50, 17.2), (56.5, 14)]), WHITE),
    ])


def drawing_mode():
    wave = [(36 + i * 0.5, 19 + 3 * math.sin(i * 0.5 / 3.2)) for i in range(41)]
    return wide([(polyline(wave, 1.8), ACCENT)] + pencil(56, wave[-1][1], 19, 5, -40))


def arrow_button():
    return square([(segment(7, 21, 18.5, 9.5, 2.4), INK), (arrow_head(17, 11, 1, -1, 7.5, 5.2), INK)])


def autofocus():
    corners = [[(5, 10), (5, 5), (10, 5)], [(18, 5), (23, 5), (23, 10)], [(23, 18), (23, 23), (18, 23)],
               [(10, 23), (5, 23), (5, 18)]]
    return square([(union(*[polyline(c, 2.2) for c in corners]), INK), (ring(14, 14, 4, 2), ACCENT),
                   (circle(14, 14, 1.3), ACCENT)])


def create():
    return square([
        (rect_outline(5, 5, 17, 17, 2, 1.5), INK),
        (rect(11, 11, 23, 23, 1.5), ACCENT),
        (segment(17, 14, 17, 20, 2) | segment(14, 17, 20, 17, 2), WHITE),
    ])


def cut():
    return square([
        (segment(10.8, 17.2, 18.5, 4, 2.2) | segment(17.2, 17.2, 9.5, 4, 2.2), INK),
        (ring(9, 20.5, 3.2, 2) | ring(19, 20.5, 3.2, 2), INK),
        (circle(14, 11.2, 0.9), WHITE),
    ])


def ellipse_button():
    return square([(ellipse_outline(14, 14, 10, 7, 2.2), INK)])


def erase_all():
    stripes = union(*[segment(x, 12.5, x, 21.5, 1.2) for x in (11.5, 14, 16.5)])
    return square([
        (rect(6, 6.5, 22, 8.7, 0.6) | rect_outline(11.5, 4.3, 16.5, 6.5, 1.2, 0.5), INK),
        (polygon([(7.5, 10), (20.5, 10), (19.2, 24), (8.8, 24)]), INK),
        (stripes, WHITE),
    ])


def eraser():
    body = [(rect(5, 10, 12, 18, 1), PINK), (rect(12, 10, 23, 18, 1) | rect(11, 10, 14, 18), ACCENT)]
    return square([(rotated(shape, -35, 14, 13), colour) for shape, colour in body] +
                  [(rotated(rect_outline(5, 10, 23, 18, 1.2, 1), -35, 14, 13), INK),
                   (segment(5, 24, 23, 24, 1.5), GREY)])


def tray_arrow(up):
    tray = polyline([(5, 16), (5, 23), (23, 23), (23, 16)], 2.2)
    if up:
        arrow = segment(14, 18, 14, 8, 2.2) | polygon([(14, 3), (8.5, 9), (19.5, 9)])
    else:
        arrow = segment(14, 3, 14, 13, 2.2) | polygon([(14, 19), (8.5, 13), (19.5, 13)])
    return square([(tray, INK), (arrow, ACCENT)])


def flip(vertical):
    axis = dashed(14, 3, 14, 25, 1.2, 2, 1.6)
    solid = polygon([(12, 7), (12, 21), (4, 21)])
    hollow = outline([(16, 7), (16, 21), (24, 21)], 1.8)
    layers = [(axis, GREY), (solid, INK), (hollow, ACCENT)]
    if vertical:
        # A quarter turn about the centre, the axis then lying across.
        layers = [(transformed(s, (0, -1, 28, 1, 0, 0), (0, 1, 0, -1, 0, 28)), c) for s, c in layers]
    return square(layers)


def font():
    bars = rect(4, 5, 17, 10, 1) | rect(4, 13, 14, 16.5, 0.8) | rect(4, 19.5, 11, 21.8, 0.6)
    sizes = (segment(21.5, 8, 21.5, 20, 1.8) | arrow_head(21.5, 8, 0, -1, 4, 3.2) |
             arrow_head(21.5, 20, 0, 1, 4, 3.2))
    return square([(bars, INK), (sizes, ACCENT)])


def freeze():
    spokes = []
    for k in range(6):
        a = math.radians(k * 60 + 90)
        ux, uy = math.cos(a), math.sin(a)
        spokes.append(segment(14, 14, 14 + ux * 10.5, 14 + uy * 10.5, 1.9))
        bx, by = 14 + ux * 6.5, 14 + uy * 6.5
        for side in (-1, 1):
            b = a + side * math.radians(45)
            spokes.append(segment(bx, by, bx + math.cos(b) * 3.6, by + math.sin(b) * 3.6, 1.6))
    return square([(union(*spokes), ACCENT)])


def line():
    return square([(segment(6.5, 21.5, 21.5, 6.5, 2.4), INK), (circle(6.5, 21.5, 2.4) | circle(21.5, 6.5, 2.4), ACCENT)])


def open_file():
    return square([
        (polygon([(3.5, 7), (11, 7), (13, 9.5), (24.5, 9.5), (24.5, 22.5), (3.5, 22.5)]), AMBER),
        (polygon([(3.5, 22.5), (7, 12.5), (27.5, 12.5), (24.5, 22.5)]), YELLOW),
    ])


PAGE = [(7, 3.5), (17, 3.5), (22, 8.5), (22, 24.5), (7, 24.5)]
PAGE_FOLD = [(17, 3.5), (17, 8.5), (22, 8.5)]


def page(fill, edge, fold):
    return square([(polygon(PAGE), fill), (polygon(PAGE_FOLD), fold), (outline(PAGE, 1.3), edge),
                   (outline(PAGE_FOLD, 1.0), edge)])


def pencil_button():
    return square(pencil(5.5, 22.5, 24, 6.5, -45))


def play_start():
    return square([(polygon([(9, 6), (9, 22), (22.5, 14)]), GREEN)])


def play_stop():
    return square([(rect(8, 6, 12, 22, 1) | rect(16, 6, 20, 22, 1), INK)])


def record(stop):
    mark = rect(9, 9, 19, 19, 1.5) if stop else circle(14, 14, 6.5)
    return square([(ring(14, 14, 10, 1.6), INK), (mark, RED)])


def rectangle():
    return square([(rect_outline(5, 7, 23, 21, 2.2), INK)])


def redo_arrow():
    return arc_arrow(14, 16, 8, 2.4, 185, 345, 5)


def redo():
    return square([(redo_arrow(), INK)])


def undo():
    return square([(mirrored(redo_arrow(), 14), INK)])


def selection():
    edges = union(dashed(5, 7, 23, 7, 1.6, 2.4, 1.8), dashed(23, 7, 23, 21, 1.6, 2.4, 1.8),
                  dashed(23, 21, 5, 21, 1.6, 2.4, 1.8), dashed(5, 21, 5, 7, 1.6, 2.4, 1.8))
    handles = union(*[rect(x - 1.8, y - 1.8, x + 1.8, y + 1.8) for x in (5, 23) for y in (7, 21)])
    return square([(edges, INK), (handles, ACCENT)])


def self_timer():
    return square([
        (ring(14, 16, 8.5, 2.2) | rect(11.5, 2.8, 16.5, 5.2, 0.8) | segment(14, 5, 14, 7.5, 2) |
         segment(20.5, 9, 22.3, 7.2, 2), INK),
        (segment(14, 16, 14, 10.5, 2) | segment(14, 16, 18, 16, 2), ACCENT),
    ])


def gear():
    points = []
    teeth = 8
    for k in range(teeth):
        base = k * 360 / teeth
        for offset, r in ((-16, 8.4), (-9, 11.2), (9, 11.2), (16, 8.4)):
            a = math.radians(base + offset)
            points.append((14 + r * math.cos(a), 14 + r * math.sin(a)))
    return polygon(points) - circle(14, 14, 3.6)


def settings():
    return square([(gear(), INK)])


def snapshot():
    return square([
        (rect(3.5, 9, 24.5, 22.5, 2.5) | polygon([(9, 9.5), (11, 5.8), (17, 5.8), (19, 9.5)]), INK),
        (circle(14, 15.5, 5), WHITE),
        (circle(14, 15.5, 3.4), ACCENT),
        (circle(21, 11.8, 1.1), WHITE),
    ])


def text():
    lines = segment(7, 11, 16, 11, 1.7) | segment(7, 15, 17, 15, 1.7) | segment(7, 19, 13, 19, 1.7)
    beam = segment(21, 10, 21, 20, 1.5) | segment(19.3, 9.6, 22.7, 9.6, 1.3) | segment(19.3, 20.4, 22.7, 20.4, 1.3)
    return square([(rect_outline(4, 5.5, 25, 22.5, 1.4, 1.2), GREY), (lines, INK), (beam, ACCENT)])


def magnifier(plus):
    sign = segment(8.5, 12, 15.5, 12, 2)
    if plus:
        sign = sign | segment(12, 8.5, 12, 15.5, 2)
    return square([(ring(12, 12, 7, 2.4) | segment(17.3, 17.3, 23, 23, 3.6), INK), (sign, ACCENT)])


def aspect_ratio():
    return square([
        (rect_outline(4, 7.5, 24, 20.5, 1.8, 1), INK),
        (segment(9.5, 16.5, 18.5, 11.5, 1.6) | arrow_head(9.5, 16.5, -9, 5, 3.5, 2.8) |
         arrow_head(18.5, 11.5, 9, -5, 3.5, 2.8), ACCENT),
    ])


def brightness():
    rays = []
    for k in range(8):
        a = math.radians(k * 45)
        rays.append(segment(12 + 7.3 * math.cos(a), 12 + 7.3 * math.sin(a), 12 + 10.3 * math.cos(a),
                            12 + 10.3 * math.sin(a), 1.8))
    return slider_icon([(circle(12, 12, 4.6), SUN), (union(*rays), SUN)])


def rotate():
    return slider_icon([(arc_arrow(12, 12, 7.5, 2, 300, 200, 4.2), INK)])


def volume():
    return slider_icon([
        (polygon([(2.5, 9), (6.5, 9), (11.5, 4.5), (11.5, 19.5), (6.5, 15), (2.5, 15)]), INK),
        (arc(12, 12, 4.5, 1.6, -45, 45) | arc(12, 12, 8.3, 1.6, -50, 50), ACCENT),
    ])


def width():
    return slider_icon([(segment(4, 5.5, 20, 5.5, 1) | segment(4, 11, 20, 11, 2.2) | segment(4, 18, 20, 18, 3.8), INK)])


# File name -> how it is drawn. The comment is the id of its embedded copy, where it has one.
PICTURES = {
    "About.png": about,  # 238
    "button_arrow.png": arrow_button,  # 237
    "button_autofocus.png": autofocus,
    "button_create.png": create,  # 189
    "button_cut.png": cut,  # 190
    "button_drawingmode.png": drawing_mode,  # 191
    "button_ellipse.png": ellipse_button,  # 192
    "button_eraseall.png": erase_all,  # 193
    "button_eraser.png": eraser,  # 194
    "button_export.png": lambda: tray_arrow(True),  # 195
    "button_fliph.png": lambda: flip(False),  # 196
    "button_flipv.png": lambda: flip(True),  # 197
    "button_font.png": font,
    "button_freeze.png": freeze,  # 199
    "button_import.png": lambda: tray_arrow(False),  # 200
    "button_line.png": line,  # 201
    "button_livemode.png": live_mode,  # 202
    "button_openfile.png": open_file,  # 203
    "button_pageblack.png": lambda: page((24, 24, 24), GREY, (88, 88, 88)),
    "button_pagewhite.png": lambda: page(WHITE, INK, (214, 214, 214)),
    "button_pencil.png": pencil_button,  # 206
    "button_playbackmode.png": playback_mode,  # 207
    "button_playstart.png": play_start,
    "button_playstop.png": play_stop,
    "button_recordstart.png": lambda: record(False),  # 210
    "button_recordstop.png": lambda: record(True),  # 211
    "button_rectangle.png": rectangle,  # 213
    "button_redo.png": redo,  # 212
    "button_selection.png": selection,  # 214
    "button_selftimer.png": self_timer,  # 215
    "button_settings.png": settings,
    "button_snapshoot.png": snapshot,  # 217
    "button_text.png": text,  # 218
    "button_undo.png": undo,  # 219
    "button_zoom_in.png": lambda: magnifier(True),  # 239
    "button_zoom_out.png": lambda: magnifier(False),  # 240
    "tip_aspectratio.png": aspect_ratio,
    "tip_brightness.png": brightness,  # 229
    "tip_rotate.png": rotate,  # 233
    "tip_volume.png": volume,
    "tip_width.png": width,
}


# --- The program's icon ---------------------------------------------------------------------

ICON_SIZES = (256, 128, 64, 48, 32, 16)


def icon_layers():
    """A sheet of paper on a blue tile with a quill writing on it; 256 units across."""

    def tile_colour(x, y):
        t = min(max((y - 16) / 224, 0.0), 1.0)
        return (round(46 - 22 * t), round(120 - 50 * t), round(182 - 62 * t))

    sheet = polygon([(66, 52), (150, 52), (186, 88), (186, 212), (66, 212)])
    fold = polygon([(150, 52), (150, 88), (186, 88)])
    writing = union(*[segment(84, y, right, y, 7) for y, right in ((112, 150), (138, 166), (164, 140))])

    tip = (112, 196)
    end = (222, 34)
    length = math.hypot(end[0] - tip[0], end[1] - tip[1])
    ux, uy = (end[0] - tip[0]) / length, (end[1] - tip[1]) / length
    nx, ny = -uy, ux
    left, right = [], []
    for i in range(25):
        t = 0.2 + 0.8 * i / 24
        w = 26 * math.sin(math.pi * ((t - 0.2) / 0.8) ** 0.8)
        cx, cy = tip[0] + ux * length * t, tip[1] + uy * length * t
        left.append((cx + nx * w, cy + ny * w))
        right.append((cx - nx * w * 0.7, cy - ny * w * 0.7))
    vane = polygon(left + right[::-1])
    shaft = segment(tip[0] + ux * 30, tip[1] + uy * 30, end[0], end[1], 5)
    nib = polygon([tip, (tip[0] + ux * 34 + nx * 8, tip[1] + uy * 34 + ny * 8),
                   (tip[0] + ux * 34 - nx * 8, tip[1] + uy * 34 - ny * 8)])
    stroke = polyline([(60, 204), (76, 194), (92, 202), (108, 194), tip], 6)

    tilt = lambda shape: rotated(shape, -6, 126, 132)
    return [
        (rect(16, 16, 240, 240, 48), tile_colour),
        (tilt(moved(sheet, 6, 8)), SHADOW),
        (tilt(sheet), (250, 250, 246)),
        (tilt(fold), (214, 220, 226)),
        (tilt(writing), (150, 170, 192)),
        (stroke, (24, 36, 56)),
        (vane, (252, 206, 92)),
        (shaft, (150, 96, 30)),
        (nib, (36, 40, 48)),
    ]


def icon_picture(size):
    # At 256 pixels a 2 x 2 grid is smooth enough, and four times quicker.
    return draw(size, size, size / 256, icon_layers(), 2 if size >= 256 else SAMPLES)


def dib_bytes(picture):
    """A 32-bit icon image: the header with the doubled height, bottom-up BGRA rows, then the
    1-bit mask (set where the picture is clear), rows padded to 4 bytes."""
    rows = picture.rgba_rows()
    colour = b"".join(b"".join(bytes((r[i + 2], r[i + 1], r[i], r[i + 3])) for i in range(0, len(r), 4))
                      for r in reversed(rows))
    stride = (picture.width + 31) // 32 * 4
    mask = bytearray()
    for r in reversed(rows):
        bits = bytearray(stride)
        for x in range(picture.width):
            if r[x * 4 + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, picture.width, picture.height * 2, 1, 32, 0, len(colour) + len(mask),
                         0, 0, 0, 0)
    return header + colour + bytes(mask)


def icon_file():
    """The sizes in ICON_SIZES order: 256 as PNG, the others as 32-bit images."""
    images = [png_bytes(icon_picture(s)) if s == 256 else dib_bytes(icon_picture(s)) for s in ICON_SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in zip(ICON_SIZES, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    os.makedirs(folder, exist_ok=True)
    for name, make in PICTURES.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(png_bytes(make()))
    with open(os.path.join(folder, "AppIcon.ico"), "wb") as out:
        out.write(icon_file())


if __name__ == "__main__":
    main()
