"""The steps with which the journeys drive the program on a virtual X screen: starting
and ending it, finding its windows by name, typing, clicking and dragging, reading a
region of the screen with tesseract, and waiting for what a step expects with a
deadline.

A journey imports it inside xvfb-run, with the program's environment set: PROGRAM,
WORK (scratch files), ARTIFACTS (the screens), ZH_LAYOUT_JSON (the game window's layout
file), XDG_CONFIG_HOME and JOURNEY (the name of its lines and screens; by default the
name of the script that runs). A failed step is noted in `failures`; the journey goes on
with the next step where it can, and `summary` gives its exit status.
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
FOLDER = os.path.join(os.environ["XDG_CONFIG_HOME"], "zelkohome")
JOURNEY = os.environ.get("JOURNEY") or os.path.splitext(os.path.basename(sys.argv[0]))[0]
HERE = os.path.dirname(os.path.abspath(__file__))
MAIN_TITLE = r"^Zelko Home 2$"  # the game window, the frame of the program
LOG_TITLE = "Technical Messages"  # the message log's window
REST = (1590, 990)  # beside the windows, where the pointer gives no command

failures = []
_begun = time.monotonic()


# ---- lines and waiting ----

def fail(text):
    print(f"{JOURNEY}: FAILED: {text}", flush=True)
    failures.append(text)


def note(text):
    print(f"{JOURNEY}: {time.monotonic() - _begun:.0f} s: {text}", flush=True)


def run(*args):
    """The standard output of a command."""
    return subprocess.run(args, capture_output=True, text=True, errors="replace").stdout


def poll(what, condition, timeout, failing=True):
    """The first true answer of `condition` within `timeout` seconds; None after, a
    failure unless `failing` is off."""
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


# ---- starting and ending the program ----

def start_program():
    """The program started with the journey's environment, its output in WORK/program.log."""
    log = open(os.path.join(WORK, "program.log"), "w")
    return subprocess.Popen([PROGRAM], stdout=log, stderr=subprocess.STDOUT)


def laid_out():
    return os.path.exists(LAYOUT) and os.path.getsize(LAYOUT) > 0


def main_window(pid):
    """Waits for the game window's layout file and for the main window by its name: the
    window's id, focused; None (a failure) when either does not come."""
    if not poll("the game window's layout", laid_out, 180):
        return None
    frame = poll("the main window", lambda: window_named(pid, MAIN_TITLE), 30)
    if frame:
        focus(frame)
    return frame


def end_program(program, bound=60):
    """SIGTERM, as the session sends it: the program ends with status 0 within `bound`
    seconds. The bound only finds a program that hangs: the program gives its engines up
    to 10 s to end, and on a busy machine they take that long; the time taken is noted."""
    if program.poll() is not None:
        fail(f"the program ended by itself with status {program.returncode}")
        return
    sent = time.monotonic()
    program.send_signal(signal.SIGTERM)
    try:
        code = program.wait(timeout=bound)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
        fail(f"still running {bound} s after SIGTERM")
        return
    note(f"ended {time.monotonic() - sent:.1f} s after SIGTERM")
    if code != 0:
        fail(f"ended with status {code} after SIGTERM")


def close_main_window(program, frame, bound=60):
    """The user's close of the main window (its close box): the program ends with 0."""
    subprocess.run([sys.executable, os.path.join(HERE, "close_window.py"), frame], check=False)
    try:
        code = program.wait(timeout=bound)
    except subprocess.TimeoutExpired:
        fail(f"still running {bound} s after the close")
        program.kill()
        program.wait()
        return
    if code != 0:
        fail(f"ended with status {code} after the close")


def summary():
    """The journey's exit status, with its last line."""
    if failures:
        note(f"{len(failures)} step(s) failed; the screens are in {ARTIFACTS}")
        return 1
    note(f"every step passed; the screens are in {ARTIFACTS}")
    return 0


def main(journey, ending="sigterm"):
    """Starts the program, runs `journey(program)` and ends the program: by SIGTERM
    ("sigterm"), or, where the journey ends it itself ("journey"), only a program that
    still runs is killed. The exit status."""
    program = start_program()
    try:
        journey(program)
    finally:
        if ending == "sigterm":
            end_program(program)
        elif program.poll() is None:
            program.kill()
            program.wait()
    return summary()


# ---- the program's windows ----

def windows(pid, named=False, log=True):
    """The visible windows of the program: {id: name}; with `named`, only those with a
    name (a menu has none); without the message log's window unless `log`. Each name is
    read back: xdotool's search by name also answers an unnamed window of the screen's
    own, and with more than one condition any window that meets one of them."""
    found = {}
    for wid in run("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split():
        name = run("xdotool", "getwindowname", wid).strip()
        if (name or not named) and (log or not name.startswith(LOG_TITLE)):
            found[wid] = name
    return found


def window_named(pid, pattern):
    """The first visible window of the program whose name matches `pattern`, or None."""
    for wid, name in windows(pid, named=True).items():
        if re.search(pattern, name):
            return wid
    return None


def new_window(pid, known, pattern=""):
    """A named window of the program that is not among `known`, its name matching
    `pattern`, the message log's left aside; or None."""
    return next((w for w, name in windows(pid, named=True, log=False).items()
                 if w not in known and re.search(pattern, name)), None)


def geometry(wid):
    """The window's place: (x, y, width, height)."""
    out = run("xdotool", "getwindowgeometry", "--shell", wid)
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def focus(wid):
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False)


def focused(wid, what):
    """Waits until the window `wid` has the keys."""
    return poll(f"{what} takes the keys", lambda: run("xdotool", "getwindowfocus").strip() == wid, 20)


def close_message_log(pid, back_to, alone=True):
    """The message log's window, when it is up (with `alone`, only when nothing but
    `back_to` is beside it): it did not take the keys; its Close button closes it, as a
    user would, and the keys go back to `back_to`. True when it was closed."""
    found = windows(pid, named=True)
    log = next((w for w, name in found.items() if name.startswith(LOG_TITLE)), None)
    if not log or (alone and any(w not in (log, back_to) for w in found)):
        return False
    if run("xdotool", "getwindowfocus").strip() == log:
        fail("the message log's window took the keys when it came up")
    lx, ly, lw, lh = geometry(log)
    screen("message_log")
    note(f"the message log's window came up at {lw}x{lh}+{lx}+{ly}; closed with its Close button")
    # The Close button sits in the middle of the window's bottom edge.
    click(lx + lw // 2, ly + lh - 25)
    poll("the message log's window closes", lambda: log not in windows(pid), 20)
    focus(back_to)
    return True


# ---- typing, clicking and dragging ----

def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=False)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "5", text], check=False)


def rest():
    """The pointer beside the windows, where it gives no command."""
    subprocess.run(["xdotool", "mousemove", str(REST[0]), str(REST[1])], check=False)


def click(x, y, button=1, then=None):
    """A click at (x, y); the pointer then goes to `then`, or stays."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)], check=False)
    if then:
        subprocess.run(["xdotool", "mousemove", str(then[0]), str(then[1])], check=False)


def drag(start, end, steps=3):
    """The left button pressed on `start`, moved in `steps` steps to `end` and released
    there; the pointer then rests."""
    (x0, y0), (x1, y1) = start, end
    subprocess.run(["xdotool", "mousemove", str(x0), str(y0), "mousedown", "1"], check=False)
    for step in range(1, steps + 1):
        subprocess.run(["xdotool", "mousemove", str(x0 + (x1 - x0) * step // steps),
                        str(y0 + (y1 - y0) * step // steps)], check=False)
        time.sleep(0.1)
    subprocess.run(["xdotool", "mouseup", "1"], check=False)
    rest()


# ---- the layout file and the screen ----

def layout():
    """The game window's parts as its layout file names them."""
    with open(LAYOUT, encoding="utf-8") as f:
        return json.load(f)


def screen(step):
    """The whole screen in the artifact folder as JOURNEY_step.png: its path."""
    path = os.path.join(ARTIFACTS, f"{JOURNEY}_{step}.png")
    subprocess.run(["import", "-window", "root", path], check=False)
    return path


def crop(step, box):
    """The screen's region box = (x, y, w, h) as a picture of the artifact folder."""
    path = os.path.join(ARTIFACTS, f"{JOURNEY}_{step}.png")
    shot = screen(step + "_whole")
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (box[2], box[3], box[0], box[1]), "+repage", path],
                   check=False)
    return path


def ocr(step, box=None, scale=200, threshold=True):
    """The text that tesseract reads on the screen, or in its region box = (x, y, w, h);
    in grey without the threshold where light text stands on a dark line."""
    shot = screen(step)
    part = os.path.join(WORK, "part.png")
    cut = ["-crop", "%dx%d+%d+%d" % (box[2], box[3], box[0], box[1]), "+repage"] if box else []
    black = ["-threshold", "60%"] if threshold else []
    subprocess.run(["convert", shot, *cut, "-resize", f"{scale}%", "-colorspace", "Gray", *black, part], check=False)
    return run("tesseract", part, "-", "--psm", "6")


def ocr_line(step, box=None, scale=200, threshold=True):
    """ocr's text on one line, its spaces single."""
    return " ".join(ocr(step, box, scale, threshold).split())


def read_window(wid):
    """A window as tesseract reads it, on one line."""
    shot = os.path.join(WORK, "window.png")
    subprocess.run(["import", "-window", wid, shot], check=False, stderr=subprocess.DEVNULL)
    big = os.path.join(WORK, "window_big.png")
    subprocess.run(["convert", shot, "-resize", "300%", big], check=False, stderr=subprocess.DEVNULL)
    return " ".join(run("tesseract", big, "-", "--psm", "6").split())


def differing(a, b):
    """The count of pixels in which two pictures of one size differ; -1 when they cannot
    be compared."""
    out = subprocess.run(["compare", "-metric", "AE", a, b, os.path.join(WORK, "diff.png")], capture_output=True,
                         text=True)
    try:
        return int(float(out.stderr.split()[0]))
    except (ValueError, IndexError):
        return -1


def buttons_in_front(bar):
    """The database window is in front: its button bar (a region of the screen) shows its
    first button, Open, and its last, Board."""
    text = ocr("bar", bar)
    return bool(re.search(r"\bOpen\b", text) and re.search(r"\bBoard\b", text))
