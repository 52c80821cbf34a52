#!/usr/bin/env python3
"""The keys of the window in front, driven with xdotool on a virtual X screen.

Run by window_keys_journey.sh inside xvfb-run, with the program's environment set. F12
shows the database window (its buttons Open and Board read by tesseract) and F12 there
brings the game window back. Ctrl+Y opens the game window's full-game analysis dialog,
Escape cancels it; the database window behind makes its list again then. The pointer
rests on the game window and nothing hands the keys back: the next Ctrl+Y must open the
game window's dialog again, and the database window must stay behind. Each step waits
for what it expects within a deadline; the screens stay in the artifact folder.

Environment: PROGRAM, XDG_CONFIG_HOME, ZH_LAYOUT_JSON, WORK, ARTIFACTS.
"""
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
JOURNEY = "window_keys_journey"
DIALOG = r"^Full-game analysis"

failures = []


def fail(text):
    print(f"{JOURNEY}: FAILED: {text}", flush=True)
    failures.append(text)


def note(text):
    print(f"{JOURNEY}: {text}", flush=True)


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout


def poll(what, condition, timeout):
    """The first true answer of `condition` within `timeout` seconds; None (a failure) after."""
    end = time.monotonic() + timeout
    while True:
        answer = condition()
        if answer:
            return answer
        if time.monotonic() > end:
            fail(f"{what}: not within {timeout} s")
            return None
        time.sleep(0.25)


def windows(pid):
    """The visible windows of the program: {id: name}."""
    found = {}
    for wid in run("xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "").split():
        found[wid] = run("xdotool", "getwindowname", wid).strip()
    return found


def window_named(pid, pattern):
    for wid, name in windows(pid).items():
        if re.search(pattern, name):
            return wid
    return None


def geometry(wid):
    out = run("xdotool", "getwindowgeometry", "--shell", wid)
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=False)


def screen(step):
    path = os.path.join(ARTIFACTS, f"{JOURNEY}_{step}.png")
    subprocess.run(["import", "-window", "root", path], check=False)
    return path


def ocr(step, box):
    """The text that tesseract reads in box = (x, y, w, h) of the screen."""
    shot = screen(step)
    part = os.path.join(WORK, "part.png")
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (box[2], box[3], box[0], box[1]), "+repage",
                    "-resize", "200%", "-colorspace", "Gray", "-threshold", "60%", part], check=False)
    return run("tesseract", part, "-", "--psm", "6")


def database_in_front(bar):
    text = ocr("bar", bar)
    return bool(re.search(r"\bOpen\b", text) and re.search(r"\bBoard\b", text))


def analysis_dialog(pid, step):
    """Ctrl+Y: the full-game analysis dialog comes; Escape cancels it."""
    key("ctrl+y")
    dialog = poll(f"{step}: Ctrl+Y opens the full-game analysis", lambda: window_named(pid, DIALOG), 30)
    if not dialog:
        return False
    screen(step)
    key("Escape")
    poll(f"{step}: Escape closes the dialog", lambda: not window_named(pid, DIALOG), 20)
    return True


def journey(pid):
    if not poll("the game window's layout", lambda: os.path.exists(LAYOUT) and os.path.getsize(LAYOUT) > 0, 180):
        return
    frame = poll("the main window", lambda: window_named(pid, r"^Zelko Home 2$"), 30)
    if not frame:
        return
    fx, fy, fw, fh = geometry(frame)
    # The pointer rests on the board, where it gives no command.
    subprocess.run(["xdotool", "mousemove", str(fx + fw // 4), str(fy + fh // 3)], check=False)
    subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)
    bar = (fx, fy + fh - 90, fw, 90)

    key("F12")
    poll("F12: the database window in front", lambda: database_in_front(bar), 60)
    key("F12")
    poll("F12 there: the game window in front again", lambda: not database_in_front(bar), 30)

    # The first dialog takes the keys and gives them up when it closes; no one hands
    # them back to the main window.
    if not analysis_dialog(pid, "first_analysis"):
        return
    time.sleep(1)
    if analysis_dialog(pid, "second_analysis"):
        note("Ctrl+Y opened the game window's analysis twice")
    if database_in_front(bar):
        fail("the database window came to the front")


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


if __name__ == "__main__":
    sys.exit(main())
