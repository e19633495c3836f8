#!/usr/bin/python3
"""Tells whether a screenshot shows the stand-in camera's live picture.

    shows-live-picture.py screenshot.png

Exits 0 when one row of the picture crosses the stand-in's yellow, cyan, green and magenta bars,
each at least 12 pixels wide, and 1 otherwise. The program's own pictures are small and never
carry all four. Debian's Python, which has Pillow from python3-pil.
"""
import sys

from PIL import Image

BARS = {(1, 1, 0), (0, 1, 1), (0, 1, 0), (1, 0, 1)}
RUN = 12


def level(value):
    return 1 if value > 200 else 0 if value < 55 else None


def main(path):
    picture = Image.open(path).convert("RGB")
    width, height = picture.size
    pixels = picture.load()
    for y in range(0, height, 4):
        seen = set()
        colour, run = None, 0
        for x in range(width):
            now = tuple(level(c) for c in pixels[x, y])
            run = run + 1 if now == colour else 1
            colour = now
            if run >= RUN and now in BARS:
                seen.add(now)
        if seen == BARS:
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
