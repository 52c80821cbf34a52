#!/usr/bin/env python3
"""Probes a screenshot of the program at the rectangles that its game window wrote.

Usage: check_screenshot.py [--notation-row FRACTION] [--changed EARLIER.png PART]
                           [--touch START.png FOLDER] <screen.png> <layout.json>

The board: the corner pixel of each of the 64 squares shows the colour of its square
(light or dark by the square's parity, the written colours when the board is not
textured); a few squares may carry the last move's marks. The parts of INKED_PARTS
must show more than one colour inside their rectangles; those of PENDING_PARTS are
reported without failing, until the program fills them after the start (the clock,
the search display after Alt+F2, the message line). A part that the layout leaves out
is skipped and said so. With --notation-row, the ink of some pixel row of the
notation pane must span at least FRACTION of the pane's width: a row of many moves,
where a new game shows only short header lines and its first moves. With --changed,
the rectangle of PART must differ between an earlier screenshot and this one: a
search display whose rows change while the engine searches. With --touch, in the
screenshot taken at start each cell of the touch box must show the plain look of its
button from FOLDER, and tesseract must read no button's name in the touch box,
enlarged four times. Exits 1 when a probed part fails.
"""
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image

# Squares whose corner may differ: the marks of the last move cover two at most.
MARKED_SQUARES = 4
# Parts probed for ink when present, in the order they are reported.
INKED_PARTS = ["notation", "clock", "search"]
PENDING_PARTS = ["messageLine"]


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def check_board(image, layout):
    x, y, w, h = layout["board"]
    size = w // 8
    if size < 4 or h // 8 != size:
        return f"board rectangle {layout['board']} is not 8 x 8 squares"
    flipped = layout.get("flipped", False)
    groups = {0: [], 1: []}
    for file in range(8):
        for rank in range(8):
            column = 7 - file if flipped else file
            row = rank if flipped else 7 - rank
            pixel = image.getpixel((x + column * size + 2, y + row * size + 2))[:3]
            groups[(file + rank) % 2].append(pixel)
    # Parity 0 (a1) is a dark square.
    wanted = {}
    if "darkSquares" in layout and "lightSquares" in layout:
        wanted = {0: hex_colour(layout["darkSquares"]), 1: hex_colour(layout["lightSquares"])}
    else:
        for parity, pixels in groups.items():
            wanted[parity] = max(set(pixels), key=pixels.count)
    if wanted[0] == wanted[1]:
        return f"light and dark squares show one colour {wanted[0]}"
    wrong = sum(p != wanted[parity] for parity, pixels in groups.items() for p in pixels)
    if wrong > MARKED_SQUARES:
        return f"{wrong} squares do not show their colour (dark {wanted[0]}, light {wanted[1]})"
    print(f"board: dark {wanted[0]}, light {wanted[1]}, {64 - wrong} of 64 squares")
    return None


def check_ink(image, name, rect):
    x, y, w, h = rect
    if w <= 0 or h <= 0:
        return f"{name}: empty rectangle {rect}"
    colours = image.crop((x, y, x + w, y + h)).getcolors(maxcolors=1 << 20)
    if colours is not None and len(colours) < 2:
        return f"{name}: one colour in {rect}"
    print(f"{name}: {'many' if colours is None else len(colours)} colours")
    return None


# Left out of the notation row probe: the frame at the pane's edges and the scroll
# bar at its right.
NOTATION_INSET = 4
NOTATION_SCROLL_BAR = 24


def check_notation_row(image, rect, fraction):
    x, y, w, h = rect
    left, right = x + NOTATION_INSET, x + w - NOTATION_SCROLL_BAR
    top, bottom = y + NOTATION_INSET, y + h - NOTATION_INSET
    if right <= left or bottom <= top:
        return f"notation row: rectangle {rect} too small"
    pane = image.crop((left, top, right, bottom))
    counts = pane.getcolors(maxcolors=1 << 20) or []
    background = max(counts)[1] if counts else None
    widest = 0
    for row in range(pane.height):
        inked = [col for col in range(pane.width) if pane.getpixel((col, row)) != background]
        if inked:
            widest = max(widest, inked[-1] + 1 - inked[0])
    if widest < fraction * w:
        return f"notation row: ink spans {widest} of {w} pixels, wanted {fraction:.0%}"
    print(f"notation row: ink spans {widest} of {w} pixels")
    return None


def check_changed(image, earlier_path, name, rect):
    x, y, w, h = rect
    box = (x, y, x + w, y + h)
    earlier = Image.open(earlier_path).convert("RGB")
    if earlier.crop(box).tobytes() == image.crop(box).tobytes():
        return f"{name}: no change since {earlier_path}"
    print(f"{name}: changed since the earlier screenshot")
    return None


# A cell may differ from its picture by this much on average per colour channel (the
# highlight of a button under the pointer).
CELL_TOLERANCE = 6


def check_touch_cells(image, layout, folder):
    cells = layout.get("touchCells", [])
    if not cells:
        return "touch box: no cells in the layout"
    for cell in cells:
        x, y, w, h = cell["rect"]
        picture = Image.open(os.path.join(folder, cell["picture"])).convert("RGB")
        shown = image.crop((x, y, x + w, y + h))
        if shown.size != picture.size:
            return f"touch cell {cell['picture']}: {shown.size} on the screen, {picture.size} in the file"
        a, b = shown.tobytes(), picture.tobytes()
        mean = sum(abs(p - q) for p, q in zip(a, b)) / len(a)
        if mean > CELL_TOLERANCE:
            return f"touch cell {cell['picture']}: differs from its picture by {mean:.1f} per channel"
    print(f"touch box: {len(cells)} cells show their pictures")
    return None


def check_touch_text(image, layout):
    x, y, w, h = layout["touchBox"]
    box = image.crop((x, y, x + w, y + h)).resize((w * 4, h * 4), Image.NEAREST)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "touch.png")
        box.save(path)
        text = subprocess.run(["tesseract", path, "-", "--psm", "6"], capture_output=True, text=True,
                              check=False).stdout
    read = text.upper().replace(" ", "")
    names = [c["picture"][:-len("F.BMP")] for c in layout.get("touchCells", [])]
    found = [n for n in names if n in read]
    if found:
        return f"touch box: tesseract reads the names {found}"
    print(f"touch box: tesseract reads no button's name ({len(read.strip())} characters)")
    return None


def main():
    args = sys.argv[1:]
    row_fraction = None
    changed = None
    touch = None
    while args and args[0].startswith("--"):
        if args[0] == "--notation-row" and len(args) >= 2:
            row_fraction = float(args[1])
            args = args[2:]
        elif args[0] == "--changed" and len(args) >= 3:
            changed = (args[1], args[2])
            args = args[3:]
        elif args[0] == "--touch" and len(args) >= 3:
            touch = (args[1], args[2])
            args = args[3:]
        else:
            break
    if len(args) != 2:
        print("\n".join(__doc__.strip().splitlines()[2:5]), file=sys.stderr)
        return 2
    image = Image.open(args[0]).convert("RGB")
    with open(args[1], encoding="utf-8") as f:
        layout = json.load(f)
    failures = []
    if "board" in layout:
        failures.append(check_board(image, layout))
    else:
        failures.append("no 2D board in the layout")
    for name in INKED_PARTS + PENDING_PARTS:
        if name not in layout:
            print(f"{name}: not in the layout, skipped")
            continue
        failure = check_ink(image, name, layout[name])
        if failure and name in PENDING_PARTS:
            print(f"{failure} (not yet probed)")
        else:
            failures.append(failure)
    if row_fraction is not None:
        if "notation" in layout:
            failures.append(check_notation_row(image, layout["notation"], row_fraction))
        else:
            failures.append("notation row: no notation pane in the layout")
    if changed is not None:
        earlier, name = changed
        if name in layout:
            failures.append(check_changed(image, earlier, name, layout[name]))
        else:
            failures.append(f"{name}: not in the layout, no change to probe")
    if touch is not None:
        if "touchBox" in layout:
            start = Image.open(touch[0]).convert("RGB")
            failures.append(check_touch_cells(start, layout, touch[1]))
            failures.append(check_touch_text(start, layout))
        else:
            failures.append("touch box: not in the layout")
    failures = [f for f in failures if f]
    for failure in failures:
        print("FAILED " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
