#!/usr/bin/env python3
"""The clock steps of drive_program.sh: the clocks read from a screenshot, and the user's
moves of a game played on the board by mouse.

  game_clocks.py clocks <layout.json> <screen.png>
      The two clock faces as tesseract reads them: "white black" ("0:01:00 0:00:57").
  game_clocks.py square <layout.json> <square>
      The screen point of the middle of a square ("x y").
  game_clocks.py user <stockfish> <moves...>
      A legal move for the side to move after the moves from the start position,
      stockfish's choice at depth 8 (UCI, "e2e4").
"""
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image



def faces(screen, rect):
    """The clock's two faces: the black boxes with their digits, left then right (the
    small marks beside them, which say whose clock runs, are no face)."""
    x, y, w, h = rect
    panel = screen.convert("RGB").crop((x, y, x + w, y + h))

    def dark(px, py):
        r, g, b = panel.getpixel((px, py))
        return r < 40 and (g < 40 or g > 150) and (b < 40 or b > 150)

    boxes = []
    for half in (0, 1):
        columns = [px for px in range(half * w // 2, (half + 1) * w // 2)
                   if sum(dark(px, py) for py in range(h)) > h // 2]
        if not columns:
            boxes.append(None)
            continue
        rows = [py for py in range(h) if dark((columns[0] + columns[-1]) // 2, py) or
                dark(columns[0] + 2, py)]
        boxes.append(panel.crop((columns[0] + 3, min(rows) + 3, columns[-1] - 2, max(rows) - 2)))
    return boxes


def read_face(face):
    if face is None:
        return "?"
    # Lit segments (cyan, or any colour brighter than the black face) become black on white.
    gray = face.convert("RGB").point(lambda v: 255 - v).convert("L").point(lambda v: 0 if v < 160 else 255)
    gray = gray.resize((gray.width * 3, gray.height * 3))
    framed = Image.new("L", (gray.width + 60, gray.height + 60), 255)
    framed.paste(gray, (30, 30))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "face.png")
        framed.save(path)
        out = subprocess.run(["tesseract", path, "-", "--psm", "7", "-c", "tessedit_char_whitelist=0123456789:-"],
                             capture_output=True, text=True).stdout
    return out.strip().replace(" ", "") or "?"


def stockfish(path, moves, command):
    """Stockfish's lines for `command` (a search or a count of the legal moves) in the
    position after `moves`, up to its answer's last line."""
    engine = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    position = "position startpos" + (" moves " + " ".join(moves) if moves else "")
    engine.stdin.write("uci\n" + position + "\n" + command + "\n")
    engine.stdin.flush()
    lines = []
    end = "Nodes searched" if "perft" in command else "bestmove"
    for line in engine.stdout:
        lines.append(line.strip())
        if line.startswith(end):
            break
    engine.stdin.write("quit\n")
    engine.stdin.flush()
    engine.wait(timeout=30)
    return lines


def legal_moves(path, moves):
    """The legal moves (UCI) of the side to move after `moves`."""
    return [line.split(":")[0] for line in stockfish(path, moves, "go perft 1")
            if ":" in line and len(line.split(":")[0]) in (4, 5) and not line.startswith("Nodes")]


def main():
    what = sys.argv[1]
    if what == "clocks":
        layout = json.load(open(sys.argv[2], encoding="utf-8"))
        screen = Image.open(sys.argv[3])
        print(" ".join(read_face(f) for f in faces(screen, layout["clock"])))
    elif what == "square":
        layout = json.load(open(sys.argv[2], encoding="utf-8"))
        x, y, w, _ = layout["board"]
        size = w // 8
        file, rank = "abcdefgh".index(sys.argv[3][0]), int(sys.argv[3][1]) - 1
        column, row = (7 - file, rank) if layout.get("flipped") else (file, 7 - rank)
        print(x + column * size + size // 2, y + row * size + size // 2)
    elif what == "user":
        for line in stockfish(sys.argv[2], sys.argv[3:], "go depth 8"):
            if line.startswith("bestmove"):
                print(line.split()[1])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
