#!/usr/bin/env python3
"""A long copy stopped with the database window's red Stop button, then a copy into a full
disk whose error box takes the user's click, driven with xdotool on a virtual X screen.

Run by copy_stop_journey.sh inside xvfb-run. The steps and their helpers are those of
database_journey.py: each waits for what it expects with a deadline, never for a fixed
time. The program is ended by the close of its main window.

Environment: that of database_journey.py, and BIG (a PGN file of 50,000 games), SMALL (an
empty folder on a filesystem of 2 MB; empty when none could be mounted), LIST_GAMES
(zh_list_games).
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import database_journey as dj  # noqa: E402
from PIL import Image, ImageGrab  # noqa: E402

BIG = os.environ["BIG"]
SMALL = os.environ.get("SMALL", "")
LIST_GAMES = os.environ["LIST_GAMES"]
BIG_GAMES = 50000
STOP_BOUND = 1.0  # seconds from the click on Stop to the copy's end
HERE = os.path.dirname(os.path.abspath(__file__))
OK_WORD = r"[O0]K$"  # tesseract reads "OK" after the button's picture: "@OK", "OOK", "0K"


def red_button(box):
    """The centre of the red Stop button within box = (x, y, w, h) of the screen, or None."""
    shot = ImageGrab.grab(bbox=(box[0], box[1], box[0] + box[2], box[1] + box[3]), xdisplay=os.environ["DISPLAY"])
    shot = shot.convert("RGB")
    xs, ys = [], []
    pixels = shot.load()
    for y in range(0, shot.height, 2):
        for x in range(0, shot.width, 2):
            r, g, b = pixels[x, y]
            if r > 170 and g < 90 and b < 90:
                xs.append(x)
                ys.append(y)
    if len(xs) < 20:
        return None
    return box[0] + sum(xs) // len(xs), box[1] + sum(ys) // len(ys)


def click_word(wid, pattern, what):
    """Clicks the first word that matches `pattern` as tesseract reads the window `wid`
    (a button's picture may stand before its word); False when there is none."""
    x, y, w, h = dj.geometry(wid)
    shot = Image.open(dj.screen(what)).convert("L").crop((x, y, x + w, y + h))
    shot = shot.resize((w * 2, h * 2)).point(lambda v: 255 if v > 150 else 0)
    part = os.path.join(dj.WORK, "box.png")
    shot.save(part)
    for line in dj.run("tesseract", part, "-", "--psm", "11", "tsv").splitlines()[1:]:
        cells = line.split("\t")
        if len(cells) == 12 and re.search(pattern, cells[11].strip()):
            left, top, width, height = (int(v) for v in cells[6:10])
            dj.click(x + (left + width // 2) // 2, y + (top + height // 2) // 2)
            return True
    return False


def box_text(wid, what):
    return " ".join(dj.ocr(what, dj.geometry(wid)).split())


def other_window(pid, known):
    """A named window of the program that is new beside `known`, the message log's left
    aside (a menu that closes has no name)."""
    return next((w for w, name in dj.windows(pid).items()
                 if w not in known and name and not name.startswith(dj.LOG_TITLE)), None)


def copy_from(pid, frame, fx, fy, fw, fh, path):
    """The list menu's first item copies games from a file into the shown database. The
    message log's window, which the odd games of the files bring up, is closed first."""
    if dj.close_message_log(pid, frame):
        subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)
    before = dj.windows(pid)
    dj.click(fx + fw // 2, fy + fh // 2, 3)
    if dj.poll("the list's menu", lambda: len(dj.windows(pid)) > len(before), 20):
        dj.key("Down", "Return")
    dialog = dj.poll("the copy's file dialog", lambda: dj.window_named(pid, r"^Open"), 30)
    if dialog and dj.focused(pid, dialog, "the copy's file dialog"):
        dj.key("ctrl+a")
        dj.type_text(path)
        dj.key("Return")
    return dialog


def new_database(pid, path):
    dj.key("ctrl+x")
    dialog = dj.poll("Ctrl+X: the new-database dialog", lambda: dj.window_named(pid, r"^New database"), 30)
    if dialog and dj.focused(pid, dialog, "the new-database dialog"):
        dj.key("ctrl+a")
        dj.type_text(path)
        dj.key("Return")
        dj.poll("the new database's files", lambda: os.path.isfile(path) and not dj.window_named(pid, r"^New database"),
                30)


def stop_long_copy(pid, frame, fx, fy, fw, fh, bar):
    """The 50,000 games copied into a new set, stopped with the red Stop button once a
    few thousand are in; the copy ends within STOP_BOUND."""
    big = os.path.join(dj.WORK, "big.tqh")
    new_database(pid, big)
    copy_from(pid, frame, fx, fy, fw, fh, BIG)
    games = os.path.splitext(big)[0] + ".tqg"
    button = dj.poll("the red Stop button of the copy", lambda: red_button(bar), 240)
    if not button:
        return
    # Some 10,000 games in (the games file takes some 36 bytes a game of these).
    dj.poll("the copy under way", lambda: os.path.isfile(games) and os.path.getsize(games) > 360_000, 240)
    dj.screen("copying")
    clicked = time.monotonic()
    dj.click(*button)
    # Looked at without a pause: the time is that of the copy's end, not of the polling.
    while red_button(bar) and time.monotonic() - clicked < 30:
        pass
    took = time.monotonic() - clicked
    dj.note(f"Stop: the copy ended {took:.2f} s after the click")
    if took > STOP_BOUND:
        dj.fail(f"the copy ended {took:.2f} s after Stop, not within {STOP_BOUND} s")
    dj.poll("the stopped copy's last word", lambda: dj.close_last_word(pid, frame), 60)


def full_disk_copy(pid, frame, fx, fy, fw, fh, bar):
    """The real games copied into a set on a nearly full disk: the question of the space
    and the error box of the game that could not be stored, each answered by a click."""
    full = os.path.join(SMALL, "full.tqh")
    new_database(pid, full)
    free = os.statvfs(SMALL).f_bavail * os.statvfs(SMALL).f_frsize
    with open(os.path.join(SMALL, "filler"), "wb") as filler:
        filler.write(b"x" * max(0, free - 96 * 1024))
    known = set(dj.windows(pid))
    known.add(copy_from(pid, frame, fx, fy, fw, fh, dj.PGN))
    question = dj.poll("the question of the space", lambda: other_window(pid, known), 60)
    if not question:
        return
    dj.note(f"question: {box_text(question, 'space_question')}")
    if not click_word(question, OK_WORD, "space_question_button"):
        dj.fail("no OK button in the question of the space")
    dj.poll("the question closes", lambda: question not in dj.windows(pid), 20)
    error = dj.poll("the error box of the full disk", lambda: other_window(pid, known), 120)
    if not error:
        return
    text = box_text(error, "save_error")
    dj.note(f"error box: {text}")
    if "Save game error" not in text:
        dj.fail(f"the box says {text!r}, not the save error")
    if not click_word(error, OK_WORD, "save_error_button"):
        dj.fail("no OK button in the error box")
    dj.poll("the error box takes the click and closes", lambda: error not in dj.windows(pid), 20)
    dj.poll("the copy's end", lambda: not red_button(bar), 30)
    dj.poll("the copy's last word", lambda: dj.close_last_word(pid, frame), 60)
    os.remove(os.path.join(SMALL, "filler"))
    return re.search(r"game no (\d+)", text)


def stored_games(path):
    """The games of the set as zh_list_games reads them (every one must read); -1 when it
    cannot read them all."""
    listed = subprocess.run([LIST_GAMES, os.path.splitext(path)[0]], capture_output=True, text=True,
                            errors="replace")
    if listed.returncode != 0:
        dj.fail(f"{path}: {listed.stderr.strip()}")
        return -1
    return listed.stdout.count("[Event ")


def close_program(program, frame):
    """The user's close of the main window: the windows go and the program ends with 0."""
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "close_window.py"), frame], check=False)
    try:
        code = program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        dj.fail("still running 60 s after the close")
        program.kill()
        program.wait()
        return
    if code != 0:
        dj.fail(f"ended with status {code} after the close")


def main():
    log = open(os.path.join(dj.WORK, "program.log"), "w")
    program = subprocess.Popen([dj.PROGRAM], stdout=log, stderr=subprocess.STDOUT)
    pid = program.pid
    try:
        if not dj.poll("the game window's layout", lambda: os.path.exists(dj.LAYOUT) and os.path.getsize(dj.LAYOUT), 180):
            return 1
        frame = dj.poll("the main window", lambda: dj.window_named(pid, r"^Zelko Home 2$"), 30)
        if not frame:
            return 1
        subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)
        fx, fy, fw, fh = dj.geometry(frame)
        bar = (fx, fy + fh - 90, fw, 90)
        dj.key("F12")
        dj.poll("F12: the database window's buttons", lambda: re.search(r"\bOpen\b", dj.ocr("f12", bar)), 60)
        stop_long_copy(pid, frame, fx, fy, fw, fh, bar)
        failed_at = None
        if SMALL:
            failed_at = full_disk_copy(pid, frame, fx, fy, fw, fh, bar)
        else:
            dj.note("no small filesystem could be mounted: the copy into a full disk is left out")
        close_program(program, frame)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    kept = stored_games(os.path.join(dj.WORK, "big.tqh"))
    dj.note(f"the stopped copy kept {kept} of {BIG_GAMES} games")
    if not 0 < kept < BIG_GAMES:
        dj.fail(f"the stopped copy holds {kept} games")
    if failed_at:
        # Every game it holds reads, none from the one that failed on: a change that could
        # not be committed goes back with its batch.
        stored = stored_games(os.path.join(SMALL, "full.tqh"))
        dj.note(f"the full disk's set holds {stored} games; game {failed_at.group(1)} could not be stored")
        if not 0 <= stored < int(failed_at.group(1)):
            dj.fail(f"the full disk's set holds {stored} games")
    if dj.failures:
        dj.note(f"{len(dj.failures)} step(s) failed; the screens are in {dj.ARTIFACTS}")
        return 1
    dj.note(f"every step passed; the screens are in {dj.ARTIFACTS}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
