#!/usr/bin/env python3
"""A tree, book editing, a hint and two full-game analyses, driven with xdotool on a
virtual X screen.

Run by tree_hint_analysis_journey.sh inside xvfb-run, with the program's environment set.
Each step waits for what it expects with a deadline, polling the program's windows, the
layout file and the screen; a step that does not come fails the journey, which goes on
with the next step where it can. The screens stay in the artifact folder.

Environment: PROGRAM, XDG_CONFIG_HOME, ZH_LAYOUT_JSON, WORK, ARTIFACTS, PGN, HERE.
"""
import json
import os
import re
import signal
import subprocess
import sys
import time

PROGRAM = os.environ["PROGRAM"]
WORK = os.environ["WORK"]
ARTIFACTS = os.environ["ARTIFACTS"]
LAYOUT = os.environ["ZH_LAYOUT_JSON"]
PGN = os.environ["PGN"]
HERE = os.environ["HERE"]
NAME = "tree_hint_analysis_journey"

failures = []
started = time.monotonic()


def fail(text):
    print(f"{NAME}: FAILED: {text}", flush=True)
    failures.append(text)


def note(text):
    print(f"{NAME}: {time.monotonic() - started:.0f} s: {text}", flush=True)


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout


def poll(what, condition, timeout, failing=True):
    """The first true answer of `condition` within `timeout` seconds; None after (a
    failure unless `failing` is off)."""
    end = time.monotonic() + timeout
    while True:
        answer = condition()
        if answer:
            return answer
        if time.monotonic() > end:
            if failing:
                fail(f"{what}: not within {timeout} s")
            return None
        time.sleep(0.25)


def windows(pid):
    """The visible windows of the program but its technical log: {id: name}."""
    found = {}
    for wid in run("xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "").split():
        name = run("xdotool", "getwindowname", wid).strip()
        if "Technical" not in name:
            found[wid] = name
    return found


def window_named(pid, pattern):
    for wid, name in windows(pid).items():
        if re.search(pattern, name):
            return wid
    return None


def other_window(pid, frame, before=()):
    """A box or a dialog of the program: a visible window beside its frame that was not
    there `before`."""
    for wid in windows(pid):
        if wid != frame and wid not in before:
            return wid
    return None


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=False)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "5", text], check=False)


def focus(wid):
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False)


def layout():
    with open(LAYOUT, encoding="utf-8") as f:
        return json.load(f)


def idle():
    """No long job runs: the main touch box stands in the layout (a job shows its titled
    box with the stop button instead)."""
    try:
        return "touchBox" in layout()
    except (OSError, ValueError):
        return False


def screen(step):
    path = os.path.join(ARTIFACTS, f"{NAME}_{step}.png")
    subprocess.run(["import", "-window", "root", path], check=False)
    return path


def changed_squares(before, after):
    return run(sys.executable, os.path.join(HERE, "changed_squares.py"), LAYOUT, before, after).split()


def same_part(part, before, after):
    """The part's pixels are the same in both screenshots."""
    code = subprocess.run([sys.executable, "-c", """
import json, sys
from PIL import Image, ImageChops
x, y, w, h = json.load(open(sys.argv[1]))[sys.argv[2]][:4]
a, b = (Image.open(p).convert("RGB").crop((x, y, x + w, y + h)) for p in sys.argv[3:5])
sys.exit(ImageChops.difference(a, b).getbbox() is not None)
""", LAYOUT, part, before, after]).returncode
    return code == 0


def read_window(wid):
    shot = os.path.join(WORK, "window.png")
    subprocess.run(["import", "-window", wid, shot], check=False)
    big = os.path.join(WORK, "window_big.png")
    subprocess.run(["convert", shot, "-resize", "300%", big], check=False)
    return " ".join(run("tesseract", big, "-", "--psm", "6").split())


def drag(frm, to):
    """A move dragged with the mouse, the board's squares from the layout file."""
    parts = layout()
    x, y, w, _ = parts["board"]
    size = w // 8
    flipped = parts.get("flipped", False)

    def centre(square):
        column, row = "abcdefgh".index(square[0]), 8 - int(square[1])
        if flipped:
            column, row = 7 - column, 7 - row
        return x + column * size + size // 2, y + row * size + size // 2

    (fx, fy), (tx, ty) = centre(frm), centre(to)
    subprocess.run(["xdotool", "mousemove", str(fx), str(fy), "mousedown", "1", "mousemove", str(fx), str(fy - 5),
                    "mousemove", str(tx), str(ty), "mouseup", "1"], check=False)


def answer_file_dialog(pid, frame, path, what, before):
    """The file dialog that the command opened: the path typed, Return."""
    dialog = poll(f"{what}: the file dialog", lambda: other_window(pid, frame, before), 30)
    if not dialog:
        return False
    focus(dialog)
    key("ctrl+a")
    type_text(path)
    # The first Return may only take the file name's completion, as it does for a user.
    for _ in range(3):
        key("Return")
        if poll(f"{what}: the file dialog closes", lambda: dialog not in windows(pid), 5, failing=False):
            return True
    fail(f"{what}: the file dialog stays open")
    return False


def main():
    log = open(os.path.join(WORK, "program.log"), "w")
    program = subprocess.Popen([PROGRAM], stdout=log, stderr=subprocess.STDOUT)
    try:
        journey(program.pid)
    finally:
        end(program)
    if failures:
        note(f"{len(failures)} step(s) failed; the screens are in {ARTIFACTS}")
        return 1
    note(f"every step passed; the screens are in {ARTIFACTS}")
    return 0


def end(program):
    """SIGTERM, as the session sends it: the program ends within 10 s with status 0."""
    program.send_signal(signal.SIGTERM)
    try:
        code = program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
        fail("still running 10 s after SIGTERM")
        return
    if code != 0:
        fail(f"ended with status {code} after SIGTERM")


def journey(pid):
    if not poll("the game window's layout", lambda: os.path.exists(LAYOUT) and os.path.getsize(LAYOUT) > 0, 180):
        return
    frame = poll("the main window", lambda: window_named(pid, r"^Zelko Home 2$"), 30)
    if not frame:
        return
    poll("the start-up's end", idle, 60)
    focus(frame)
    note("laid out")

    # ---- a tree made from the real games ----
    # Ctrl+Alt+Shift+F11: a new tree, the engines' book, with book editing on.
    before = windows(pid)
    key("ctrl+alt+shift+F11")
    tree = os.path.join(WORK, "Journey.ctg")
    if answer_file_dialog(pid, frame, tree, "new tree", before):
        poll("the new tree's files", lambda: os.path.isfile(tree), 30)
    focus(frame)
    # Ctrl+Shift+F11: the games of the PGN file added, 10 plies of each (the settings).
    before = windows(pid)
    key("ctrl+shift+F11")
    if answer_file_dialog(pid, frame, PGN, "add games", before):
        dialog = poll("the import dialog", lambda: other_window(pid, frame, before), 30)
        if dialog:
            focus(dialog)
            key("Return")
        box = poll("the box that counts the new positions",
                   lambda: (lambda w: w and "positions" in read_window(w) and w)(other_window(pid, frame, before)), 300)
        if box:
            note(f"add games: {read_window(box)}")
            focus(box)
            key("Return")
            poll("the box closes", lambda: box not in windows(pid), 20)
    focus(frame)
    # F11: book editing off again, on the game reloaded at start: no move was entered,
    # so the engine plays nothing.
    screen("tree_made")
    before_off = screen("before_edit_off")
    key("F11")
    time.sleep(1)
    after_off = screen("after_edit_off")
    if changed_squares(before_off, after_off):
        fail("ending book editing without a move made the engine move in the reloaded game")

    # ---- two full-game analyses of the reloaded game ----
    def analyse(run_number):
        shown = windows(pid)
        key("ctrl+y")
        dialog = poll(f"Ctrl+Y {run_number}: the analysis dialog", lambda: other_window(pid, frame, shown), 30)
        if not dialog:
            return False
        focus(dialog)
        key("Return")
        return poll(f"analysis {run_number} starts", lambda: not idle(), 30) is not None

    board_before = screen("before_analysis")
    began = time.monotonic()
    if analyse(1):
        # The walk goes back from the game's end to the tree's last position: six plies
        # at a second a search (the candidates, the mistake test, the alternatives, the
        # threats, the lines), each stopped at its time.
        if poll("analysis 1 ends", idle, 300):
            first = time.monotonic() - began
            note(f"analysis 1 took {first:.0f} s")
            after = screen("after_analysis_1")
            moved = changed_squares(board_before, after)
            if moved:
                fail(f"after the analysis the board stands elsewhere than before it (squares {' '.join(moved)})")
            # The second run walks the game as the first: it steps back from the end
            # (the board leaves the end's position) and is still at work until stopped.
            focus(frame)
            began = time.monotonic()
            if analyse(2):
                stepped = poll("analysis 2 steps back from the end",
                               lambda: changed_squares(board_before, screen("analysis_2")) or idle(), 120)
                if idle():
                    fail(f"analysis 2 ended by itself after {time.monotonic() - began:.0f} s")
                elif stepped:
                    # Ctrl+Alt+H asks whether to stop the job; Return answers Yes.
                    shown = windows(pid)
                    key("ctrl+alt+h")
                    box = poll("the stop key's question", lambda: other_window(pid, frame, shown), 30)
                    if box:
                        note(f"stop key: {read_window(box)}")
                        asked = time.monotonic()
                        focus(box)
                        key("Return")
                        if poll("analysis 2 stops", idle, 30):
                            note(f"analysis 2 stopped {time.monotonic() - asked:.0f} s after the answer")
                screen("after_analysis_2")
    focus(frame)

    # ---- book editing on and off with a move between ----
    shown = windows(pid)
    key("ctrl+n")
    poll("Ctrl+N: a new game", lambda: not other_window(pid, frame, shown), 20)
    time.sleep(0.5)
    key("F11")
    time.sleep(0.5)
    start = screen("editing")
    drag("e2", "e4")
    if not poll("e2-e4 while editing", lambda: changed_squares(start, screen("edited")) == ["e2", "e4"], 20):
        return
    # No clock runs while editing: the clock's face stands for two seconds.
    clock_a = screen("clock_a")
    time.sleep(2)
    clock_b = screen("clock_b")
    if not same_part("clock", clock_a, clock_b):
        fail("a clock runs while book editing is on")
    key("F11")
    asked = time.monotonic()
    answered = poll("the engine's answer after book editing",
                    lambda: len([s for s in changed_squares(start, screen("answer")) if s[1] in "5678"]) >= 2, 60)
    if answered:
        note(f"the engine answered {time.monotonic() - asked:.0f} s after book editing ended")

    # ---- a hint ----
    shown = windows(pid)
    key("F2")
    hint = poll("F2: the hint dialog", lambda: other_window(pid, frame, shown), 120)
    if hint:
        poll("the hint dialog's words", lambda: read_window(hint), 20)
        note(f"hint: {read_window(hint)}")
        screen("hint")
        # Escape goes to the dialog once it has the keyboard, as a new window gets it.
        poll("the hint dialog takes the keyboard", lambda: run("xdotool", "getwindowfocus").strip() == hint, 20)
        key("Escape")
        poll("Escape closes the hint dialog", lambda: hint not in windows(pid), 20)


if __name__ == "__main__":
    sys.exit(main())
