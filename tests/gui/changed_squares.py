#!/usr/bin/env python3
"""Names the board squares whose pixels differ between two screenshots.

Usage: changed_squares.py <layout.json> <before.png> <after.png>

The board's rectangle and its flip come from the layout file that the game window
writes. Prints the changed squares ("e2 e4"), in the order a1, b1, ..., h8, on one line.
"""
import json
import sys

from PIL import Image, ImageChops


def changed_squares(layout, before, after):
    x, y, w, _ = layout["board"]
    size = w // 8
    flipped = layout.get("flipped", False)
    difference = ImageChops.difference(before.convert("RGB"), after.convert("RGB"))
    names = []
    for rank in range(8):
        for file in range(8):
            column = 7 - file if flipped else file
            row = rank if flipped else 7 - rank
            left, top = x + column * size, y + row * size
            if difference.crop((left, top, left + size, top + size)).getbbox():
                names.append("abcdefgh"[file] + str(rank + 1))
    return names


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        layout = json.load(f)
    before, after = Image.open(sys.argv[2]), Image.open(sys.argv[3])
    print(" ".join(changed_squares(layout, before, after)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
