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
import hashlib
import json
import os
import re
import signal
import subprocess
import sys
import time
import unicodedata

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

def start_program(log_name="program.log"):
    """The program started with the journey's environment, its output in WORK/`log_name`
    (program.log, which the journey's script shows when it fails)."""
    log = open(os.path.join(WORK, log_name), "w")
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


def ready_frame(pid):
    """The main window once the start-up has ended (no job's box), the message log's
    window closed where it came up alone, with the keys; None (a failure) when the
    window does not come."""
    frame = main_window(pid)
    if not frame:
        return None
    poll("the start-up's end", idle, 60)
    close_message_log(pid, frame)
    take_keys(frame)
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


def main(journey, ending="sigterm", bound=60):
    """Starts the program, runs `journey(program)` and ends the program by SIGTERM
    within `bound` seconds: "sigterm" always (a program that ended by itself fails),
    "running" when it still runs (the journey may have ended it); "journey" leaves the
    end to the journey and only kills a program that still runs. The exit status."""
    program = start_program()
    try:
        journey(program)
    finally:
        if ending == "sigterm" or (ending == "running" and program.poll() is None):
            end_program(program, bound)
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
    """The window's place: (x, y, width, height); all 0 for a window that has gone since
    it was found."""
    out = run("xdotool", "getwindowgeometry", "--shell", wid)
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return tuple(int(values.get(k, 0)) for k in ("X", "Y", "WIDTH", "HEIGHT"))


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

    # A box that the same step of the program brings up a moment later comes over the
    # log and takes the click: the log stays up until that box is answered.
    def closed_or_covered():
        if log not in windows(pid):
            return "closed"
        if alone and any(w not in (log, back_to) for w in windows(pid, named=True)):
            return "covered"
        return None

    if poll("the message log's window closes", closed_or_covered, 20) == "covered":
        note("a box came up over the message log: it is closed once the box is answered")
        return False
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


def box_text(wid, what):
    """A window's text as tesseract reads it, on one line; its screen kept as `what`."""
    return ocr_line(what, geometry(wid))


OK_WORD = r"[O0]K$"  # tesseract reads "OK" after the button's picture: "@OK", "OOK", "0K"


def click_word(where, pattern, what):
    """Clicks the first word that matches `pattern` as tesseract reads the window `where`,
    or the screen's region `where` = (x, y, w, h) (a button's picture may stand before its
    word); False when there is none."""
    from PIL import Image
    x, y, w, h = geometry(where) if isinstance(where, str) else where
    shot = Image.open(screen(what)).convert("L").crop((x, y, x + w, y + h))
    shot = shot.resize((w * 2, h * 2)).point(lambda v: 255 if v > 150 else 0)
    part = os.path.join(WORK, "box.png")
    shot.save(part)
    for line in run("tesseract", part, "-", "--psm", "11", "tsv").splitlines()[1:]:
        cells = line.split("\t")
        if len(cells) == 12 and re.search(pattern, cells[11].strip()):
            left, top, width, height = (int(v) for v in cells[6:10])
            click(x + (left + width // 2) // 2, y + (top + height // 2) // 2)
            return True
    return False


# ---- boxes and file dialogs ----

def boxes(pid, known):
    """The program's named windows that were not up before (`known`), the message log's
    window apart."""
    return [w for w in windows(pid, named=True, log=False) if w not in known]


def click_button(place, word, step):
    """Clicks the database window's button that shows `word`, as tesseract reads the bar;
    the pointer then rests. False, a failure, when there is none."""
    if click_word(place.bar(), rf"^{word}$", step):
        rest()
        return True
    fail(f"{step}: no button {word} in the bar")
    return False


def answer_box(pid, known, frame, pattern, step, keys=("Return",), timeout=60, close_log=True):
    """A new box of the program whose text matches `pattern`, read, answered with `keys`
    and awaited until it closes: its text, or None. The message log's window, when it
    comes up meanwhile, is closed where `close_log` says so (not while a job may still
    bring up a box over it)."""
    def shown():
        if close_log:
            close_message_log(pid, frame)
        for wid in boxes(pid, known):
            text = ocr_line(step, geometry(wid))
            if re.search(pattern, text):
                return wid, text
        return None

    found = poll(f"{step}: a box that reads {pattern}", shown, timeout)
    if not found:
        return None
    wid, text = found
    note(f"{step}: the box reads: {text}")
    focus(wid)
    key(*keys)
    poll(f"{step}: the box closes", lambda: wid not in windows(pid), 20)
    return text


def file_dialog(pid, title, path, step, known=None):
    """A file dialog: the first window titled `title` (a pattern), or with `known` (the
    windows up before the command) the first modal one that was not up before, titled
    `title` unless that is None. `path` typed and taken with Return, again while the
    dialog stays (the first Return may only take the file name's completion, as it does
    for a user). The dialog, or None (a failure)."""
    def opened():
        if known is None:
            return window_named(pid, title)
        return next(iter(boxes(pid, known)), None) if title is None else new_dialog(pid, known, title)

    dialog = poll(f"{step}: the file dialog", opened, 30)
    if not dialog:
        return None
    focus(dialog)
    key("ctrl+a")
    type_text(path)
    for _ in range(3):
        key("Return")
        if poll(f"{step}: the file dialog closes", lambda: dialog not in windows(pid), 7, failing=False):
            return dialog
    fail(f"{step}: the file dialog stays open")
    return None


# ---- the database window's steps ----

def click_row(place, row):
    """Row `row` (1 = the first) of the database window's list, its main window's
    Places `place`; the pointer then rests."""
    click(*place.at(700, 87 + 19 * row), then=REST)


def new_database(pid, path):
    """Ctrl+X: a new database under `path`, typed into the file dialog. True when its
    files are made."""
    key("ctrl+x")
    return bool(file_dialog(pid, r"^New database", path, "Ctrl+X: the new database") and
                poll("the new database's files", lambda: os.path.isfile(path), 30))


def show_database(pid, frame, path, step):
    """Ctrl+O: the database `path` shown in the database window. The message log's
    window, which odd games bring up, is closed first."""
    if close_message_log(pid, frame):
        focus(frame)
    key("ctrl+o")
    shown = file_dialog(pid, r"^Open", path, step)
    focus(frame)
    return shown


def copy_from(pid, frame, fx, fy, fw, fh, path, target):
    """The games of the file `path` copied into the database `target`: the file shown
    with Ctrl+O, then the list menu's first item, "Copy all games...", whose dialog asks
    for the target. The copy then runs; the target's dialog is returned."""
    show_database(pid, frame, path, "the copy's source")
    poll("the source's games in the list", idle, 120)
    if close_message_log(pid, frame):
        focus(frame)
    before = windows(pid)
    click(fx + fw // 2, fy + fh // 2, 3)
    if poll("the list's menu", lambda: len(windows(pid)) > len(before), 20):
        key("Down", "Return")
    dialog = poll("the copy's file dialog", lambda: window_named(pid, r"^Copy all games into"), 30)
    if dialog and focused(dialog, "the copy's file dialog"):
        key("ctrl+a")
        type_text(target)
        key("Return")
    return dialog


def close_last_word(pid, frame):
    """The box with a copy's last word ("N games copied to ..."): a small window of the
    program's name beside the main window; Return takes its OK. True when it was closed."""
    for wid, name in windows(pid).items():
        if wid == frame or name != "Zelko Home 2" or not 0 < geometry(wid)[2] <= 900:
            continue
        text = ocr_line("last_word", geometry(wid))
        if "copied" not in text:
            continue
        note(f"the copy's last word: {text}")
        focus(wid)
        key("Return")
        poll("the copy's last word closes", lambda: wid not in windows(pid), 20)
        return True
    return False


# ---- what the program stored ----

def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def set_files(stem, folder=WORK, leave=()):
    """The files of `folder` whose name is `stem` with any extension but those of
    `leave`: {name: sha256}."""
    return {name: sha256(os.path.join(folder, name)) for name in sorted(os.listdir(folder))
            if os.path.splitext(name)[0] == stem and os.path.splitext(name)[1] not in leave}


def show_hashes(what, hashes, folder=WORK):
    """Notes each file of `hashes` ({name in `folder`: sha256}) with its size."""
    for name, digest in hashes.items():
        note(f"{what}: {name} {os.path.getsize(os.path.join(folder, name))} bytes sha256 {digest}")


def extracted_games(path):
    """The games of a PGN file as pgn-extract (PGN_EXTRACT) reads them: their count, and
    (White, Black) of each in the file's order."""
    text = subprocess.run([os.environ.get("PGN_EXTRACT", "pgn-extract"), "-s", "-7", "--nomovenumbers",
                           "--nocomments", path], capture_output=True).stdout.decode("utf-8", "replace")
    pairs = re.findall(r'\[White "([^"]*)"\]\n\[Black "([^"]*)"\]', text)
    return len(re.findall(r"^\[Event ", text, re.M)), pairs


def uci_games(text):
    """The games of a PGN text as pgn-extract (PGN_EXTRACT) reads them, each as (White,
    Black, Result, moves in UCI); the players' names with their accents folded to ASCII,
    as the program's PGN export spells them."""
    source = os.path.join(WORK, "uci_games.pgn")
    with open(source, "w", encoding="utf-8", errors="replace") as out:
        out.write(text)
    read = subprocess.run([os.environ.get("PGN_EXTRACT", "pgn-extract"), "-s", "-Wuci", source],
                          capture_output=True).stdout.decode("utf-8", "replace")
    games = []
    for game in re.split(r"(?m)^(?=\[Event )", read):
        if not game.startswith("[Event "):
            continue
        tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M))
        ascii_only = {k: re.sub(r"[^\x20-\x7e]", "", unicodedata.normalize("NFKD", v)) for k, v in tags.items()}
        moves = re.sub(r"(?m)^\[.*\]$", " ", game).split()[:-1]
        games.append((ascii_only.get("White", ""), ascii_only.get("Black", ""), tags.get("Result", ""), moves))
    return games


def pgn_games(text):
    """The games of a PGN text: a list of (tags, moves), the tags a {name: value} and the
    moves a list of the main line's moves, without numbers, comments, variations, NAGs,
    check signs and the result."""
    games = []
    for game in re.split(r"(?m)^(?=\[Event )", text):
        if not game.startswith("[Event "):
            continue
        tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M))
        body = re.sub(r"^\[[^\]]*\]\s*$", " ", game, flags=re.M)
        body = re.sub(r"\{[^}]*\}", " ", body)
        while re.search(r"\([^()]*\)", body):
            body = re.sub(r"\([^()]*\)", " ", body)
        moves = re.sub(r"\d+\.+|\*|1-0|0-1|1/2-1/2|\$\d+", " ", body).split()
        games.append((tags, [move.rstrip("+#!?") for move in moves]))
    return games


def list_set(list_tool, base, *args, text=True):
    """zh_list_games over a copy of the set at `base` (its path without extension: every
    file base.* is copied), so that a set the program holds open is read as its files
    stand, not refused: the finished run (its output as text). With `args` ("--key",
    game) the tool reads the copy's openings key; without `text` the output stays bytes."""
    import shutil
    import tempfile
    folder = tempfile.mkdtemp(dir=WORK, prefix="set-")
    stem = os.path.basename(base)
    parent = os.path.dirname(base) or "."
    for name in os.listdir(parent) if os.path.isdir(parent) else []:
        path = os.path.join(parent, name)
        if name.startswith(stem + ".") and "." not in name[len(stem) + 1:] and os.path.isfile(path):
            shutil.copyfile(path, os.path.join(folder, name))
    try:
        command = [list_tool, *args[:1], os.path.join(folder, stem), *args[1:]]
        listed = (subprocess.run(command, capture_output=True, text=True, errors="replace") if text else
                  subprocess.run(command, capture_output=True))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return listed


def listed_count(list_tool, stem):
    """The games of the set WORK/`stem` as zh_list_games writes them from a copy, counted
    by pgn-extract (extracted_games' answer); a tool that cannot read the set is a
    failure."""
    listed = list_set(list_tool, os.path.join(WORK, stem))
    if listed.returncode != 0:
        fail(f"{stem}: {listed.stderr.strip()}")
    out = os.path.join(WORK, f"{stem}_listed.pgn")
    with open(out, "w") as f:
        f.write(listed.stdout)
    return extracted_games(out)


def stored_games(list_tool, base):
    """The games of the database at `base` (its path without extension) as the list tool
    zh_list_games prints them from a copy of the set, in pgn_games' form; None, a
    failure, when it cannot read every one of them."""
    listed = list_set(list_tool, base)
    if listed.returncode != 0:
        fail(f"{base}: {listed.stderr.strip()}")
        return None
    return pgn_games(listed.stdout)


def main_line(pgn):
    """The main line's moves of a game's PGN text and, by the index of the move before
    it, each of its comments: (moves, {index: [comment, ...]})."""
    text = pgn[pgn.rfind("]") + 1:]
    moves, comments, depth, i = [], {}, 0, 0
    while i < len(text):
        c = text[i]
        if c == "{":
            end = text.find("}", i)
            if depth == 0:
                comments.setdefault(len(moves) - 1, []).append(text[i + 1:end])
            i = end + 1
            continue
        if c in "()":
            depth += 1 if c == "(" else -1
            i += 1
            continue
        token = re.match(r"[^\s(){}]+", text[i:])
        if token:
            word = token.group(0)
            if depth == 0 and not re.match(r"^(\d+\.+|\$\d+|1-0|0-1|1/2-1/2|\*)$", word):
                moves.append(re.sub(r"^\d+\.+", "", word))
            i += len(word)
        else:
            i += 1
    return moves, comments


class Places:
    """The main window's places, given as on a window of 1600x1000 and scaled to the
    window `frame`."""

    def __init__(self, frame):
        self.fx, self.fy, self.fw, self.fh = geometry(frame)

    def at(self, x, y):
        return self.fx + self.fw * x // 1600, self.fy + self.fh * y // 1000

    def square(self, name):
        """The middle of a square of the board, White at the bottom."""
        column, row = ord(name[0]) - ord("a"), ord(name[1]) - ord("1")
        return self.at(25 + 64 * column + 32, 25 + 64 * (7 - row) + 32)

    def rows(self):  # the database window's list with its titles
        return self.fx + 20, self.fy + 76, self.fw - 60, 200

    def bar(self):  # the database window's buttons
        return self.fx, self.fy + self.fh - 90, self.fw, 90


def database_window_first(pid, shown=None):
    """The main window, the pointer at rest and F12: the database window in front, waited
    for by its buttons (or by `shown(place)`). (frame, Places) or None (a failure)."""
    frame = main_window(pid)
    if not frame:
        return None
    rest()
    place = Places(frame)
    key("F12")
    if not poll("F12: the database window's buttons",
                lambda: (shown or (lambda p: buttons_in_front(p.bar())))(place), 60):
        return None
    return frame, place


# ---- dialogs told by their modal state ----

class _Display:
    """The X display, read through libX11 for what xdotool does not tell: a window's
    states."""

    def __init__(self):
        import ctypes
        import ctypes.util
        self.ctypes = ctypes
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
        c = self.ctypes
        kind, size = c.c_ulong(), c.c_int()
        count, rest, data = c.c_ulong(), c.c_ulong(), c.c_void_p()
        if self.x.XGetWindowProperty(self.display, int(wid), self.state, 0, 64, 0, 4, c.byref(kind), c.byref(size),
                                     c.byref(count), c.byref(rest), c.byref(data)) != 0 or not data:
            return []
        atoms = c.cast(data, c.POINTER(c.c_ulong))
        found = [atoms[i] for i in range(count.value)] if size.value == 32 else []
        self.x.XFree(data)
        return found


_display = None


def modal(wid):
    """The window carries the modal state: a dialog or a box of the program."""
    global _display
    if _display is None:
        _display = _Display()
    return _display.modal in _display.states(wid)


def new_dialog(pid, before, pattern=""):
    """A modal dialog or box of the program that was not up `before`, its name matching
    `pattern`; or None."""
    for wid, name in windows(pid, named=True, log=False).items():
        if wid not in before and re.search(pattern, name) and modal(wid):
            return wid
    return None


def take_keys(frame):
    """The keys back to the frame after a dialog, as a click into it gives them."""
    focus(frame)
    focused(frame, "the main window")


def run_job(pid, frame, keys, what, timeout, choices=()):
    """The job's key, its dialog given the keys `choices` and confirmed with Return, its
    start and its end within `timeout` seconds; the screen then kept. True when the job
    ended."""
    take_keys(frame)
    shown = windows(pid)
    key(keys)
    dialog = poll(f"{what}: the dialog", lambda: new_dialog(pid, shown), 30)
    if not dialog or not focused(dialog, f"the dialog of {what}"):
        return False
    for choice in choices:
        key(choice)
    if choices:
        screen(what.replace(" ", "_") + "_chosen")
    began = time.monotonic()
    key("Return")
    poll(f"{what}: the dialog closes", lambda: dialog not in windows(pid), 20)
    # The layout file names the job's box once the window is laid out for it: on a busy
    # machine that may come after the dialog has gone.
    if not poll(f"{what} starts", lambda: not idle(), 30, failing=False):
        note(f"{what}: no job's box was seen")
    if not poll(f"{what} ends", idle, timeout):
        return False
    note(f"{what} took {time.monotonic() - began:.0f} s")
    screen(what.replace(" ", "_"))
    return True


# ---- the game window's parts ----

def has_parts(*names):
    """The layout file names every part of `names`."""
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


def read_part(shot, part):
    """The text of a part of the game window in a screenshot, as tesseract reads it."""
    x, y, w, h = layout()[part][:4]
    big = os.path.join(WORK, "part_big.png")
    subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-resize", "300%", big], check=False)
    return run("tesseract", big, "-", "--psm", "6")


def same_part(part, before, after):
    """The part's pixels are the same in both screenshots."""
    from PIL import Image, ImageChops
    x, y, w, h = layout()[part][:4]
    a, b = (Image.open(p).convert("RGB").crop((x, y, x + w, y + h)) for p in (before, after))
    return ImageChops.difference(a, b).getbbox() is None


def game_line():
    """The game's whole line as the layout file records it (UCI), and the shown ply:
    ([], 0) before the file is written."""
    try:
        game = layout()
    except (OSError, ValueError):
        return [], 0
    return game.get("moves", []), game.get("ply", 0)


def shown_line():
    """The game's moves up to the shown position as the layout file records them (UCI,
    "e2e4")."""
    moves, ply = game_line()
    return moves[:ply]


def drag_recorded(line, move, tries=3):
    """`move` (UCI) dragged after the moves `line`, dragged again while the layout file
    does not record the line with it (a board that still slides the last move takes no
    input); True when it is recorded, else a failure."""
    for _ in range(tries):
        drag_squares(move[:2], move[2:4])
        if poll(f"{move} recorded", lambda: shown_line() == line + [move], 5, failing=False):
            return True
    fail(f"{move} after {' '.join(line) or 'the start'} is not recorded: {' '.join(shown_line())}")
    return False


def play_answered(line, frm, to, timeout=90):
    """The user's move `frm`-`to` dragged on the board after the moves `line`, dragged
    again while the program does not record it (a board that still slides the last
    answer takes no input), then the engine's answer as the program records it. The
    game's line with both, or None (a failure)."""
    move = frm + to
    for _ in range(3):
        drag_squares(frm, to)
        if poll(f"{move} recorded", lambda: shown_line()[:len(line) + 1] == line + [move], 5, failing=False):
            break
    else:
        fail(f"{move} after {' '.join(line) or 'the start'} is not recorded: {' '.join(shown_line())}")
        return None
    return answered(line + [move], f"the engine's answer to {move}", timeout)


def answered(line, what, timeout=90):
    """The engine's answer after the moves `line` as the program records it: the game's
    line with it, or None (a failure)."""
    def answer():
        now = shown_line()
        return now[:len(line) + 1] if len(now) > len(line) and now[:len(line)] == line else None

    return poll(what, answer, timeout)


def line_stands(what, seconds):
    """The game's line and shown ply as the layout file records them stay the same for
    `seconds`: True, else a failure that names the line it changed to."""
    before = game_line()
    changed = poll(what, lambda: game_line() != before and game_line(), seconds, failing=False)
    if changed:
        moves, ply = changed
        fail(f"{what}: the line changed from {' '.join(before[0][:before[1]])} to {' '.join(moves[:ply])}")
    return not changed


def changed_squares(before, after):
    """The board's squares whose pixels differ between two screenshots, by name."""
    return run(sys.executable, os.path.join(HERE, "changed_squares.py"), LAYOUT, before, after).split()


START_SQUARES = {f + r for f in "abcdefgh" for r in "1278"}


def occupied(shot):
    """The board's squares that show a piece in the screenshot: a square whose inside
    holds more than one colour (an empty square is one colour, marked or not)."""
    from PIL import Image
    parts = layout()
    x, y, w, _ = parts["board"]
    size, flipped = w // 8, parts.get("flipped", False)
    image = Image.open(shot).convert("RGB")
    found = set()
    for rank in range(8):
        for file in range(8):
            column, row = (7 - file, rank) if flipped else (file, 7 - rank)
            left, top = x + column * size + 4, y + row * size + 4
            colours = image.crop((left, top, left + size - 8, top + size - 8)).getcolors(4)
            if colours is None or len(colours) > 1:
                found.add("abcdefgh"[file] + str(rank + 1))
    return found


def new_game(pid, frame):
    """Ctrl+N with the keys in the frame: the start position on the board and no dialog
    up. True when it stands."""
    take_keys(frame)
    shown = windows(pid)
    key("ctrl+n")
    return bool(poll("Ctrl+N: the new game on the board",
                     lambda: not new_dialog(pid, shown) and occupied(screen("new_game")) == START_SQUARES, 30))


def editing_after_e4(pid, frame):
    """Ctrl+N, F11 and e2-e4 dragged: book editing on with 1.e4 recorded. True when it
    stands."""
    if not new_game(pid, frame):
        return False
    key("F11")
    if not poll("F11: book editing on", editing, 30):
        return False
    return drag_recorded([], "e2e4")


def drag_squares(frm, to):
    """A move dragged with the mouse from square `frm` to square `to`, the board's
    squares from the layout file; the pointer then goes to the screen's corner."""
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
