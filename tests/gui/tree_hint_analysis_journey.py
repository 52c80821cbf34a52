#!/usr/bin/env python3
"""A tree, book editing, a hint and two full-game analyses, driven with xdotool on a
virtual X screen.

Run by tree_hint_analysis_journey.sh inside xvfb-run, with the program's environment set.
Each step waits for what it expects with a deadline, polling the program's windows, the
layout file and the screen; a step that does not come fails the journey, which goes on
with the next step where it can. The screens stay in the artifact folder.

The program's dialogs and boxes are told from its other windows (the frame, the message
log, the box that waits for a search) by the modal state that they carry; a dialog gets
the keys once the screen says that it has them. The screen runs no window manager: when
a dialog closes, the keys go to the frame again as the user's click would give them.

Environment: that of drive_program.py, and PGN (the PGN file of real games).
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (WORK, answered, file_dialog, close_message_log,  # noqa: E402
                           editing, editing_after_e4, end_program, fail, game_line, line_stands, focused, idle, key, main, main_window, new_dialog,
                           not_editing, note, poll, read_part, read_window, same_part, screen, take_keys,
                           window_named, windows)

PGN = os.environ["PGN"]


def make_tree(pid, frame):
    """Ctrl+Alt+Shift+F11: a new tree, the engines' book, with book editing on; then
    Ctrl+Shift+F11: the games of the PGN file added, 10 plies of each (the settings).
    True when the tree holds the games."""
    before = windows(pid)
    key("ctrl+alt+shift+F11")
    tree = os.path.join(WORK, "Journey.ctg")
    if not file_dialog(pid, r"^(Open|Save)", tree, "new tree", before):
        return False
    if not poll("the new tree's files", lambda: os.path.isfile(tree), 30):
        return False
    # Book editing comes on with the new tree; the keys go to the frame again.
    if not poll("book editing on with the new tree", editing, 30):
        return False
    take_keys(frame)

    before = windows(pid)
    key("ctrl+shift+F11")
    chooser = file_dialog(pid, r"^(Open|Save)", PGN, "add games", before)
    if not chooser:
        return False
    before[chooser] = ""
    dialog = poll("the import dialog", lambda: new_dialog(pid, before), 30)
    if not dialog or not focused(dialog, "the import dialog"):
        return False
    note(f"the import dialog: {windows(pid).get(dialog)}")
    before[dialog] = ""
    key("Return")
    box = poll("the box that counts the new positions", lambda: new_dialog(pid, before), 300)
    if not box:
        return False
    counted = poll("the box's words", lambda: (lambda t: "positions" in t and t)(read_window(box)), 20)
    note(f"add games: {counted}")
    found = re.search(r"(\d+) new positions", counted or "")
    if not found or int(found.group(1)) < 1000:
        fail(f"the real games made no tree: \"{counted}\"")
    if focused(box, "the box of the new positions"):
        key("Return")
    poll("the box closes", lambda: box not in windows(pid), 20)
    # The remarks on the file's odd games brought up the message log's window.
    close_message_log(pid, frame, alone=False)
    take_keys(frame)
    screen("tree_made")
    return True


def stored_counts(tree):
    """The tree's files read back once the program has ended: its start position counts the PGN file's games that
    are played from there (no FEN tag, a move at least), with their results, as
    pgn-extract reads them."""
    text = subprocess.run([os.environ["PGN_EXTRACT"], "-s", "-Wuci", PGN], capture_output=True, text=True,
                          errors="replace").stdout
    results = []
    for game in re.split(r"(?m)^(?=\[Event )", text):
        moves = re.sub(r"(?m)^\[.*\]$", " ", game).split()[:-1]
        if game.startswith("[Event ") and "[FEN " not in game and moves:
            found = re.search(r'^\[Result "([^"]*)"\]', game, re.M)
            results.append(found.group(1) if found else "*")
    wanted = f"{len(results)} {results.count('1-0')} {results.count('1/2-1/2')} {results.count('0-1')}"
    counts = subprocess.run([os.environ["TREE_COUNTS"], tree], capture_output=True, text=True).stdout.split()
    note(f"the tree's start position: {' '.join(counts)} (games, White's wins, draws, Black's wins, moves)")
    if " ".join(counts[:4]) != wanted:
        fail(f"the tree's start position counts {' '.join(counts[:4])}, not the file's {wanted}")


def analyse(pid, frame, number):
    """Ctrl+Y, the analysis dialog confirmed: True when the job runs."""
    take_keys(frame)
    shown = windows(pid)
    key("ctrl+y")
    dialog = poll(f"Ctrl+Y {number}: the analysis dialog", lambda: new_dialog(pid, shown), 30)
    if not dialog or not focused(dialog, f"the analysis dialog {number}"):
        return False
    key("Return")
    return poll(f"analysis {number} starts", lambda: not idle(), 30) is not None


def analyses(pid, frame):
    """Two full-game analyses of the reloaded game at a second a position. The first walks
    back from the game's end (after 8.a4) to the tree and leaves the board where it was;
    the second walks the same way and is stopped with Ctrl+Alt+H, answered Yes."""
    end_line = game_line()
    screen("before_analysis")
    began = time.monotonic()
    if not analyse(pid, frame, 1):
        return
    # Five plies at a second a search (the candidates, the mistake test, the
    # alternatives, the threats, the lines), each stopped at its time.
    if not poll("analysis 1 ends", idle, 300):
        return
    note(f"analysis 1 took {time.monotonic() - began:.0f} s")
    after = screen("after_analysis_1")
    if poll("the board where it stood before the analysis", lambda: game_line() == end_line, 10) is None:
        fail(f"after the analysis the board shows ply {game_line()[1]}, not {end_line[1]}")
    # The walk ended where the tree knows the position: its mark stands in the notation.
    notation = " ".join(read_part(after, "notation").split())
    note(f"analysis 1: {notation}")
    if not re.search(r"\bBook\b", notation):
        fail("the analysis did not walk back to the tree's positions: no \"Book\" in the notation")

    began = time.monotonic()
    if not analyse(pid, frame, 2):
        return

    # The walk's first step from the game's end: the board shows the end with 8.a4
    # taken back. A run that starts where the last one ended never shows it.
    moves, end = end_line
    if moves[end - 1:end] != ["a2a4"]:
        fail(f"the reloaded game does not end with a2a4: {' '.join(moves[:end])}")
    stepped = poll("analysis 2 steps back from the end",
                   lambda: game_line() == (moves, end - 1) or idle(), 120)
    screen("analysis_2")
    if idle():
        fail(f"analysis 2 ended by itself after {time.monotonic() - began:.0f} s")
        return
    if not stepped:
        return
    note(f"analysis 2 stepped back after {time.monotonic() - began:.0f} s")
    shown = windows(pid)
    key("ctrl+alt+h")
    box = poll("the stop key's question", lambda: new_dialog(pid, shown), 30)
    if not box:
        return
    note(f"stop key: {read_window(box)}")
    if not focused(box, "the stop key's question"):
        return
    asked = time.monotonic()
    key("Return")
    if poll("analysis 2 stops", idle, 10):
        note(f"analysis 2 stopped {time.monotonic() - asked:.1f} s after the answer")
    screen("after_analysis_2")


def book_editing(pid, frame):
    """Ctrl+N, F11, e2-e4 dragged, F11: no clock runs while editing, and the engine
    answers at once when editing ends. True when it answered."""
    if not editing_after_e4(pid, frame):
        return False
    # No clock runs while editing: the clock's face stands for two seconds.
    clock_a = screen("clock_a")
    time.sleep(2)
    if not same_part("clock", clock_a, screen("clock_b")):
        fail("a clock runs while book editing is on")
    key("F11")
    asked = time.monotonic()
    if not poll("F11: book editing off", not_editing, 30):
        return False
    line = answered(["e2e4"], "the engine's answer after book editing", 60)
    if line:
        screen("answer")
        note(f"the engine answered {line[-1]} {time.monotonic() - asked:.0f} s after book editing ended")
    return bool(line)


def hint(pid, frame):
    """F2 shows the hint dialog, its lines numbered from White's 2nd move; Escape closes
    it."""
    take_keys(frame)
    key("F2")
    # A box waits for the hint's search before the dialog comes.
    dialog = poll("F2: the hint dialog", lambda: window_named(pid, r"^Hint\b"), 120)
    if not dialog:
        return
    words = poll("the hint dialog's words", lambda: read_window(dialog), 20)
    note(f"hint: {words}")
    shot = screen("hint")
    # The search display shows the hint's own lines, numbered as the game goes on.
    lines = read_part(shot, "search")
    numbers = [int(n) for n in re.findall(r"(?<![\d.])(\d+)\.(?=[KQRBNOa-h])", lines)]
    note(f"hint lines: {' | '.join(line for line in lines.splitlines() if line.strip())}")
    if not numbers or min(numbers) != 2:
        fail(f"the hint's lines do not begin at White's 2nd move (White's move numbers read: {numbers})")
    # Escape goes to the dialog once it has the keys, as a new window gets them.
    if focused(dialog, "the hint dialog"):
        key("Escape")
        poll("Escape closes the hint dialog", lambda: not window_named(pid, r"^Hint\b"), 20)


def journey(program):
    pid = program.pid
    frame = main_window(pid)
    if not frame:
        return
    poll("the start-up's end", idle, 60)
    take_keys(frame)
    note("laid out")

    # ---- a tree made from the real games ----
    made = make_tree(pid, frame)
    if made:
        # F11: book editing off again, on the game reloaded at start: no move was
        # entered, so the engine plays nothing.
        key("F11")
        if poll("F11: book editing off", not_editing, 30):
            line_stands("ending book editing without a move: the engine plays nothing", 2)

    # ---- two full-game analyses of the reloaded game ----
    # (the message log's window, where its lines brought it up late, would hide the
    # notation that the steps read)
    if close_message_log(pid, frame, alone=False):
        take_keys(frame)
    analyses(pid, frame)

    # ---- book editing on and off with a move between, then a hint ----
    if close_message_log(pid, frame, alone=False):
        take_keys(frame)
    if book_editing(pid, frame):
        hint(pid, frame)

    # ---- the tree as its files hold it ----
    end_program(program, 10)
    if made:
        stored_counts(os.path.join(WORK, "Journey.ctg"))


if __name__ == "__main__":
    sys.exit(main(journey, ending="running", bound=10))
