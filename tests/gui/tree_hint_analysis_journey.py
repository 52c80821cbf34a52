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

Environment: PROGRAM, XDG_CONFIG_HOME, ZH_LAYOUT_JSON, WORK, ARTIFACTS, PGN, HERE.
"""
import ctypes
import ctypes.util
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
LOG_TITLE = "Technical Messages"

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


def all_windows(pid):
    """The visible, named windows of the program: {id: name}. (xdotool's search also
    answers an unnamed window of the screen's own.)"""
    found = {}
    for wid in run("xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "").split():
        name = run("xdotool", "getwindowname", wid).strip()
        if name:
            found[wid] = name
    return found


def windows(pid):
    """The visible windows of the program but its message log: {id: name}."""
    return {w: name for w, name in all_windows(pid).items() if not name.startswith(LOG_TITLE)}


def window_named(pid, pattern):
    for wid, name in windows(pid).items():
        if re.search(pattern, name):
            return wid
    return None


class Screen:
    """The X display, read through libX11 for what xdotool does not tell: a window's
    states."""

    def __init__(self):
        x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        self.x = x
        self.display = x.XOpenDisplay(None)
        # A window that went away between the search and the question is no error.
        self.ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(ctypes.cast(self.ignore, ctypes.c_void_p))
        self.state = x.XInternAtom(self.display, b"_NET_WM_STATE", 0)
        self.modal = x.XInternAtom(self.display, b"_NET_WM_STATE_MODAL", 0)

    def states(self, wid):
        kind, size = ctypes.c_ulong(), ctypes.c_int()
        count, rest, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.display, int(wid), self.state, 0, 64, 0, 4, ctypes.byref(kind),
                                     ctypes.byref(size), ctypes.byref(count), ctypes.byref(rest),
                                     ctypes.byref(data)) != 0 or not data:
            return []
        atoms = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
        found = [atoms[i] for i in range(count.value)] if size.value == 32 else []
        self.x.XFree(data)
        return found


SCREEN = None


def modal(wid):
    global SCREEN
    if SCREEN is None:
        SCREEN = Screen()
    return SCREEN.modal in SCREEN.states(wid)


def new_dialog(pid, before, pattern=""):
    """A modal dialog or box of the program that was not up `before`, its name matching
    `pattern`."""
    for wid, name in windows(pid).items():
        if wid not in before and re.search(pattern, name) and modal(wid):
            return wid
    return None


def focused(wid, what):
    """Waits until the window `wid` has the keys."""
    return poll(f"{what} takes the keys", lambda: run("xdotool", "getwindowfocus").strip() == wid, 20)


def focus(wid):
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False)


def take_keys(frame):
    """The keys back to the frame after a dialog, as a click into it gives them."""
    focus(frame)
    focused(frame, "the main window")


def geometry(wid):
    out = run("xdotool", "getwindowgeometry", "--shell", wid)
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def close_message_log(pid, frame):
    """The message log's window, when it is up: it did not take the keys; its Close
    button closes it, as a user would, and the keys go back to the frame."""
    log = next((w for w, name in all_windows(pid).items() if name.startswith(LOG_TITLE)), None)
    if not log:
        return
    if run("xdotool", "getwindowfocus").strip() == log:
        fail("the message log's window took the keys when it came up")
    x, y, w, h = geometry(log)
    note(f"the message log's window came up at {w}x{h}+{x}+{y}; closed with its Close button")
    # The Close button sits in the middle of the window's bottom edge.
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h - 25), "click", "1"], check=False)
    poll("the message log's window closes", lambda: log not in all_windows(pid), 20)
    take_keys(frame)


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=False)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "5", text], check=False)


def layout():
    with open(LAYOUT, encoding="utf-8") as f:
        return json.load(f)


def has_parts(*names):
    try:
        parts = layout()
    except (OSError, ValueError):
        return False
    return all(name in parts for name in names)


def idle():
    """No long job runs: the main touch box stands in the layout (a job shows its titled
    box with the stop button instead)."""
    return has_parts("touchBox")


def editing():
    """Book editing is on: the tree's pane stands where the notation and the search
    display were."""
    try:
        parts = layout()
    except (OSError, ValueError):
        return False
    return "board" in parts and "notation" not in parts and "search" not in parts


def not_editing():
    return has_parts("notation")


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


def occupied(shot):
    """The board's squares that show a piece in the screenshot: a square whose inside
    holds more than one colour (an empty square is one colour, marked or not)."""
    return set(run(sys.executable, "-c", """
import json, sys
from PIL import Image
parts = json.load(open(sys.argv[1]))
x, y, w, _ = parts["board"]
size, flipped = w // 8, parts.get("flipped", False)
image = Image.open(sys.argv[2]).convert("RGB")
for rank in range(8):
    for file in range(8):
        column, row = (7 - file, rank) if flipped else (file, 7 - rank)
        left, top = x + column * size + 4, y + row * size + 4
        colours = image.crop((left, top, left + size - 8, top + size - 8)).getcolors(4)
        if colours is None or len(colours) > 1:
            print("abcdefgh"[file] + str(rank + 1))
""", LAYOUT, shot).split())


START_SQUARES = {f + r for f in "abcdefgh" for r in "1278"}


def read_window(wid):
    shot = os.path.join(WORK, "window.png")
    subprocess.run(["import", "-window", wid, shot], check=False, stderr=subprocess.DEVNULL)
    big = os.path.join(WORK, "window_big.png")
    subprocess.run(["convert", shot, "-resize", "300%", big], check=False, stderr=subprocess.DEVNULL)
    return " ".join(run("tesseract", big, "-", "--psm", "6").split())


def read_part(shot, part):
    """The text of a part of the game window in a screenshot, as tesseract reads it."""
    x, y, w, h = layout()[part][:4]
    big = os.path.join(WORK, "part_big.png")
    subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-resize", "300%", big], check=False)
    return run("tesseract", big, "-", "--psm", "6")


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
                    "mousemove", str(tx), str(ty), "mouseup", "1", "mousemove", "2", "2"], check=False)


def answer_file_dialog(pid, path, what, before):
    """The file dialog that the command opened: the path typed, Return. The dialog."""
    dialog = poll(f"{what}: the file dialog", lambda: new_dialog(pid, before, r"^(Open|Save)"), 30)
    if not dialog or not focused(dialog, f"{what}: the file dialog"):
        return None
    key("ctrl+a")
    type_text(path)
    # The first Return may only take the file name's completion, as it does for a user.
    for _ in range(3):
        key("Return")
        if poll(f"{what}: the file dialog closes", lambda: dialog not in windows(pid), 5, failing=False):
            return dialog
    fail(f"{what}: the file dialog stays open")
    return None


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


def make_tree(pid, frame):
    """Ctrl+Alt+Shift+F11: a new tree, the engines' book, with book editing on; then
    Ctrl+Shift+F11: the games of the PGN file added, 10 plies of each (the settings).
    True when the tree holds the games."""
    before = windows(pid)
    key("ctrl+alt+shift+F11")
    tree = os.path.join(WORK, "Journey.ctg")
    if not answer_file_dialog(pid, tree, "new tree", before):
        return False
    if not poll("the new tree's files", lambda: os.path.isfile(tree), 30):
        return False
    # Book editing comes on with the new tree; the keys go to the frame again.
    if not poll("book editing on with the new tree", editing, 30):
        return False
    take_keys(frame)

    before = windows(pid)
    key("ctrl+shift+F11")
    chooser = answer_file_dialog(pid, PGN, "add games", before)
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
    close_message_log(pid, frame)
    take_keys(frame)
    screen("tree_made")
    return True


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
    end_shot = screen("before_analysis")
    began = time.monotonic()
    if not analyse(pid, frame, 1):
        return
    # Five plies at a second a search (the candidates, the mistake test, the
    # alternatives, the threats, the lines), each stopped at its time.
    if not poll("analysis 1 ends", idle, 300):
        return
    note(f"analysis 1 took {time.monotonic() - began:.0f} s")
    after = screen("after_analysis_1")
    moved = changed_squares(end_shot, after)
    if moved:
        fail(f"after the analysis the board stands elsewhere than before it (squares {' '.join(moved)})")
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
    stepped = poll("analysis 2 steps back from the end",
                   lambda: changed_squares(end_shot, screen("analysis_2")) == ["a2", "a4"] or idle(), 120)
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
    take_keys(frame)
    shown = windows(pid)
    key("ctrl+n")
    if not poll("Ctrl+N: the new game on the board",
                lambda: not new_dialog(pid, shown) and occupied(screen("new_game")) == START_SQUARES, 30):
        return False
    key("F11")
    if not poll("F11: book editing on", editing, 30):
        return False
    start = screen("editing")
    drag("e2", "e4")
    if not poll("e2-e4 while editing", lambda: changed_squares(start, screen("edited")) == ["e2", "e4"], 20):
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
    answered = poll("the engine's answer after book editing",
                    lambda: len([s for s in changed_squares(start, screen("answer")) if s[1] in "5678"]) >= 2, 60)
    if answered:
        note(f"the engine answered {time.monotonic() - asked:.0f} s after book editing ended")
    return bool(answered)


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


def journey(pid):
    if not poll("the game window's layout", lambda: os.path.exists(LAYOUT) and os.path.getsize(LAYOUT) > 0, 180):
        return
    frame = poll("the main window", lambda: window_named(pid, r"^Zelko Home 2$"), 30)
    if not frame:
        return
    poll("the start-up's end", idle, 60)
    take_keys(frame)
    note("laid out")

    # ---- a tree made from the real games ----
    if make_tree(pid, frame):
        # F11: book editing off again, on the game reloaded at start: no move was
        # entered, so the engine plays nothing.
        before_off = screen("before_edit_off")
        key("F11")
        if poll("F11: book editing off", not_editing, 30):
            moved = poll("the board after book editing without a move",
                         lambda: changed_squares(before_off, screen("after_edit_off")), 2, failing=False)
            if moved:
                fail(f"ending book editing without a move made the engine move (squares {' '.join(moved)})")

    # ---- two full-game analyses of the reloaded game ----
    # (the message log's window, where its lines brought it up late, would hide the
    # notation that the steps read)
    close_message_log(pid, frame)
    analyses(pid, frame)

    # ---- book editing on and off with a move between, then a hint ----
    close_message_log(pid, frame)
    if book_editing(pid, frame):
        hint(pid, frame)


if __name__ == "__main__":
    sys.exit(main())
