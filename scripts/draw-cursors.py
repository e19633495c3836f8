#!/usr/bin/env python3
"""Draws the canvas's cursors into resources/cursors/*.cur.

Run it after changing a picture and commit the files it writes; the build only embeds them.
Every cursor is 32 x 32 pixels of 32-bit colour with alpha: black strokes with a white rim, so
they show over any picture, and a hot spot where the pointer acts.
"""
import math
import os
import struct

SIZE = 32
CLEAR, BLACK, WHITE, YELLOW, GREY = range(5)
COLOURS = {
    BLACK: (0, 0, 0, 255),
    WHITE: (255, 255, 255, 255),
    YELLOW: (40, 200, 250, 255),  # B, G, R, A
    GREY: (120, 120, 120, 255),
}


class Picture:
    def __init__(self):
        self.pixels = [[CLEAR] * SIZE for _ in range(SIZE)]

    def put(self, x, y, colour=BLACK):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.pixels[y][x] = colour

    def line(self, x0, y0, x1, y1, colour=BLACK):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def rectangle(self, left, top, right, bottom, dashed=False):
        edge = [(x, top) for x in range(left, right + 1)] + [(right, y) for y in range(top + 1, bottom + 1)]
        edge += [(x, bottom) for x in range(right - 1, left - 1, -1)]
        edge += [(left, y) for y in range(bottom - 1, top, -1)]
        for i, (x, y) in enumerate(edge):
            if not dashed or (i // 2) % 2 == 0:
                self.put(x, y)

    def ellipse(self, cx, cy, rx, ry):
        for i in range(720):
            angle = math.radians(i / 2)
            self.put(round(cx + rx * math.cos(angle)), round(cy + ry * math.sin(angle)))

    def polygon(self, points, colour):
        # Pixel centres inside by the even-odd rule.
        for y in range(SIZE):
            for x in range(SIZE):
                px, py = x + 0.5, y + 0.5
                inside = False
                for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                    if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                        inside = not inside
                if inside:
                    self.put(x, y, colour)

    def outline(self, points):
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            self.line(ax, ay, bx, by)

    def rim(self):
        """Every clear pixel touching a drawn one becomes white."""
        drawn = [[c != CLEAR for c in row] for row in self.pixels]
        for y in range(SIZE):
            for x in range(SIZE):
                if drawn[y][x]:
                    continue
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        if 0 <= x + dx < SIZE and 0 <= y + dy < SIZE and drawn[y + dy][x + dx]:
                            self.pixels[y][x] = WHITE


def crosshair(picture, cx, cy, reach):
    picture.line(cx - reach, cy, cx - 2, cy)
    picture.line(cx + 2, cy, cx + reach, cy)
    picture.line(cx, cy - reach, cx, cy - 2)
    picture.line(cx, cy + 2, cx, cy + reach)


def tool(draw_glyph):
    """A small crosshair with its hot spot at (8, 8) and the tool's sign below right of it."""
    picture = Picture()
    crosshair(picture, 8, 8, 6)
    draw_glyph(picture)
    return picture, (8, 8)


def arrow_glyph(p):
    p.line(17, 29, 29, 17)
    p.line(29, 17, 23, 17)
    p.line(29, 17, 29, 23)


def ellipse_glyph(p):
    p.ellipse(23, 23, 7, 5)


def line_glyph(p):
    p.line(17, 29, 29, 17)
    p.line(18, 29, 29, 18)


def rectangle_glyph(p):
    p.rectangle(17, 18, 29, 28)


def selection_glyph(p):
    p.rectangle(17, 18, 29, 28, dashed=True)


def text_glyph(p):
    p.line(18, 17, 28, 17)
    p.line(18, 18, 28, 18)
    p.line(23, 19, 23, 29)
    p.line(24, 19, 24, 29)
    p.line(21, 29, 26, 29)


def pencil():
    picture = Picture()
    body = [(5, 22), (22, 5), (27, 10), (10, 27)]
    picture.polygon(body, YELLOW)
    picture.polygon([(1, 30), (5, 22), (10, 27)], GREY)
    picture.outline(body)
    picture.outline([(1, 30), (5, 22), (10, 27)])
    picture.line(22, 5, 27, 10)
    picture.line(20, 7, 25, 12)
    return picture, (1, 30)


def eraser():
    picture = Picture()
    picture.rectangle(8, 8, 22, 22)
    picture.rectangle(9, 9, 21, 21)
    return picture, (15, 15)


def move(grabbed):
    """Four arrows about the hot spot; a grabbed body also shows a solid centre."""
    picture = Picture()
    c = 15
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        tip = (c + 13 * dx, c + 13 * dy)
        picture.line(c + 2 * dx, c + 2 * dy, *tip)
        # The head: two short strokes back from the tip at right angles to each other.
        for side in (1, -1):
            picture.line(tip[0], tip[1], tip[0] - 4 * dx + 4 * side * dy, tip[1] - 4 * dy + 4 * side * dx)
    if grabbed:
        picture.polygon([(c - 3, c - 3), (c + 4, c - 3), (c + 4, c + 4), (c - 3, c + 4)], BLACK)
    return picture, (c, c)


def precise():
    picture = Picture()
    crosshair(picture, 15, 15, 13)
    picture.put(15, 15)
    return picture, (15, 15)


def cursor_file(picture, hotspot):
    picture.rim()
    colour_rows = []
    mask_rows = []
    for row in reversed(picture.pixels):  # bottom-up, as bitmaps are stored
        colour_rows.append(b"".join(bytes(COLOURS.get(c, (0, 0, 0, 0))) for c in row))
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c == CLEAR else 0)
        mask_rows.append(bits.to_bytes(SIZE // 8, "big"))
    pixels = b"".join(colour_rows) + b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(pixels), 0, 0, 0, 0)
    image = header + pixels
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return directory + entry + image


CURSORS = {
    "arrow_tool.cur": lambda: tool(arrow_glyph),  # 251
    "ellipse.cur": lambda: tool(ellipse_glyph),  # 252
    "eraser.cur": eraser,  # 253
    "line.cur": lambda: tool(line_glyph),  # 254
    "pencil.cur": pencil,  # 255
    "selection.cur": lambda: tool(selection_glyph),  # 256
    "rectangle.cur": lambda: tool(rectangle_glyph),  # 257
    "text.cur": lambda: tool(text_glyph),  # 258
    "grab.cur": lambda: move(True),  # 261
    "move.cur": lambda: move(False),  # 262
    "precise.cur": precise,  # 263
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "cursors")
    os.makedirs(folder, exist_ok=True)
    for name, make in CURSORS.items():
        picture, hotspot = make()
        with open(os.path.join(folder, name), "wb") as out:
            out.write(cursor_file(picture, hotspot))


if __name__ == "__main__":
    main()
