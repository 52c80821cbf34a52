#!/usr/bin/env python3
"""Book editing with a move marked green in the tree, then a full-game analysis and a
blunder check of the game played, driven with xdotool on a virtual X screen.

Run by book_edit_blunder_journey.sh inside xvfb-run, with the program's environment
set. The steps (the program's windows and dialogs, the keys, the layout file, the
screenshots) are those of drive_program.py. Each step waits for what it
expects with a deadline; a step that does not come fails the journey. The screens and
the game kept at the end stay in the artifact folder.

Environment: that of drive_program.py, and GAMES (zh_list_games) and AUTOSAVE.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (ARTIFACTS, JOURNEY, WORK, answered, close_message_log,  # noqa: E402
                           editing_after_e4, line_stands, play_answered, end_program, fail, idle, key, layout, list_set, main, main_line, main_window,
                           not_editing, note, poll, run, run_job, screen, take_keys, windows)

GAMES = os.environ["GAMES"]
AUTOSAVE = os.environ["AUTOSAVE"]
BLUNDER_DEPTH = 3


def word_at(shot, pattern):
    """The screen point of the first word right of the board that tesseract reads as
    matching `pattern`, or None."""
    parts = layout()
    x0 = parts["board"][0] + parts["board"][2]
    big = os.path.join(WORK, "right_big.png")
    subprocess.run(["convert", shot, "-crop", f"{1600 - x0}x1000+{x0}+0", "+repage", "-resize", "300%", big],
                   check=False)
    for row in run("tesseract", big, "-", "--psm", "6", "tsv").splitlines()[1:]:
        f = row.split("\t")
        if len(f) == 12 and re.search(pattern, f[11].strip()):
            left, top, width, height = (int(v) for v in f[6:10])
            return x0 + (left + width // 2) // 3, (top + height // 2) // 3
    return None


def editing_with_green_move(pid, frame):
    """Ctrl+N, F11, e2-e4, 1...c5 marked green in the tree, F11: the engine plays c5 and
    nothing more; the user's 2.h4, 3.a4, 4.Rh3 and 5.Ra3 are answered (five moves of the
    engine's: the game is kept at exit). True when the game stands."""
    if not editing_after_e4(pid, frame):
        return False
    screen("edited")
    row = poll("the tree's row of 1...c5", lambda: word_at(screen("tree"), r"^(1\.\.\.)?c[5S]$"), 20)
    if not row:
        return False
    before = set(windows(pid))
    subprocess.run(["xdotool", "mousemove", str(row[0]), str(row[1]), "click", "3"], check=False)
    menu = poll("the tree row's menu", lambda: set(windows(pid)) - before, 20)
    if not menu:
        return False
    # Its items: the move symbols, the position symbols, the green mark.
    key("Down", "Down", "Down", "Return")
    poll("the menu closes", lambda: not (set(windows(pid)) - before), 20)
    screen("green")
    take_keys(frame)
    key("F11")
    if not poll("F11: book editing off", not_editing, 30):
        return False
    line = answered(["e2e4"], "the engine's answer after book editing", 60)
    if not line:
        return False
    screen("answered")
    if line != ["e2e4", "c7c5"]:
        fail(f"the engine answered {line[-1]}, not the tree's green c7c5")
        return False
    # White's move is the user's: for a while the engine plays nothing more.
    if not line_stands("the engine's tree move: no further move", 5):
        return False
    for frm, to in (("h2", "h4"), ("a2", "a4"), ("h1", "h3"), ("a1", "a3")):
        line = play_answered(line, frm, to, 180)
        if not line:
            return False
        screen(f"reply_{to}")
    return True


def check_kept_game():
    """The game of the autosave database as PGN: the moves as played, the tree's mark,
    the final position's line (the winner's moves after the loser's pass, written as the
    last move's comment) and the check's evaluations."""
    listed = list_set(GAMES, AUTOSAVE)
    if listed.returncode != 0:
        fail(f"the autosave database: {listed.stderr.strip()}")
    pgn = listed.stdout
    with open(os.path.join(ARTIFACTS, f"{JOURNEY}.pgn"), "w", encoding="utf-8") as f:
        f.write(pgn)
    games = [g for g in re.split(r"\n(?=\[Event )", pgn) if g.strip()]
    if not games:
        fail("the autosave database holds no game")
        return
    game = games[-1]
    moves, comments = main_line(game)
    note(f"the kept game: {' '.join(moves)}")
    # (5.Ra3 is written "Raa3" when the other rook stands on the third rank.)
    if len(moves) != 10 or moves[:3] != ["e4", "c5", "h4"] or moves[4:7:2] != ["a4", "Rh3"] or \
            moves[8] not in ("Ra3", "Raa3", "R1a3"):
        fail(f"the game is not 1.e4 c5 2.h4 .. 3.a4 .. 4.Rh3 .. 5.Ra3 ..: {' '.join(moves)}")
    if not re.search(r"\{If\s+(White|Black)\s+passes:\s[^}]*\d", game):
        fail("the analysis wrote no line of the final position with the pass in its comment")
    if re.search(r"(?<![-\w])--(?![-\w])", re.sub(r"\{[^}]*\}", " ", game)):
        fail("the kept game holds a null move, which other readers do not read")
    book = [ply for ply, texts in comments.items() if any(re.search(r"\bBook\b", t) for t in texts)]
    if len(book) != 1:
        fail(f"the tree's mark stands {len(book)} times in the main line")
        return
    depths = [int(d) for d in re.findall(r"(?<![\w.#-])-?#?\d+(?:\.\d\d)?/(\d+)(?=[\s)}])", game)]
    after_book = len(moves) - book[0] - 1
    note(f"the check's evaluations: depths {depths}; {after_book} moves after the tree's last position")
    if len(depths) < after_book:
        fail(f"the check wrote {len(depths)} evaluations for the {after_book} moves after the tree")
    if any(d != BLUNDER_DEPTH for d in depths):
        fail(f"evaluations without the depth of their search ({BLUNDER_DEPTH}): {depths}")


def journey(program):
    pid = program.pid
    frame = main_window(pid)
    if not frame:
        return
    poll("the start-up's end", idle, 60)
    close_message_log(pid, frame, alone=False)
    take_keys(frame)
    note("laid out")
    if not editing_with_green_move(pid, frame):
        return
    if not run_job(pid, frame, "ctrl+y", "the analysis", 300):
        return
    if not run_job(pid, frame, "ctrl+shift+b", "the blunder check", 300):
        return
    end_program(program, 10)
    check_kept_game()


if __name__ == "__main__":
    sys.exit(main(journey, ending="running", bound=10))
