#!/usr/bin/env python3
"""A long copy stopped with the database window's red Stop button, then a copy into a full
disk whose error box takes the user's click, driven with xdotool on a virtual X screen.

Run by copy_stop_journey.sh inside xvfb-run. The steps are those of drive_program.py:
each waits for what it expects with a deadline, never for a fixed time. The program is
ended by the close of its main window.

Environment: that of drive_program.py, and PGN (the PGN file of real games), BIG (a PGN file of 50,000 games), SMALL (an
empty folder on a filesystem of 2 MB; empty when none could be mounted), LIST_GAMES
(zh_list_games).
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_program as drive  # noqa: E402
from PIL import ImageGrab  # noqa: E402

PGN = os.environ["PGN"]
BIG = os.environ["BIG"]
SMALL = os.environ.get("SMALL", "")
LIST_GAMES = os.environ["LIST_GAMES"]
BIG_GAMES = 50000
STOP_BOUND = 1.0  # seconds from the click on Stop to the copy's end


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


def stop_long_copy(pid, frame, fx, fy, fw, fh, bar):
    """The 50,000 games copied into a new set, stopped with the red Stop button once a
    few thousand are in; the copy ends within STOP_BOUND."""
    big = os.path.join(drive.WORK, "big.tqh")
    drive.new_database(pid, big)
    drive.copy_from(pid, frame, fx, fy, fw, fh, BIG, big)
    games = os.path.splitext(big)[0] + ".tqg"
    button = drive.poll("the red Stop button of the copy", lambda: red_button(bar), 240)
    if not button:
        return
    # Some 10,000 games in (the games file takes some 36 bytes a game of these).
    drive.poll("the copy under way", lambda: os.path.isfile(games) and os.path.getsize(games) > 360_000, 240)
    drive.screen("copying")
    clicked = time.monotonic()
    drive.click(*button)
    # Looked at without a pause: the time is that of the copy's end, not of the polling.
    while red_button(bar) and time.monotonic() - clicked < 30:
        pass
    took = time.monotonic() - clicked
    drive.note(f"Stop: the copy ended {took:.2f} s after the click")
    if took > STOP_BOUND:
        drive.fail(f"the copy ended {took:.2f} s after Stop, not within {STOP_BOUND} s")
    drive.poll("the stopped copy's last word", lambda: drive.close_last_word(pid, frame), 60)


def full_disk_copy(pid, frame, fx, fy, fw, fh, bar):
    """The real games copied into a set on a nearly full disk: the question of the space
    and the error box of the game that could not be stored, each answered by a click."""
    full = os.path.join(SMALL, "full.tqh")
    drive.new_database(pid, full)
    free = os.statvfs(SMALL).f_bavail * os.statvfs(SMALL).f_frsize
    with open(os.path.join(SMALL, "filler"), "wb") as filler:
        filler.write(b"x" * max(0, free - 96 * 1024))
    known = set(drive.windows(pid))
    dialog = drive.copy_from(pid, frame, fx, fy, fw, fh, PGN, full)
    known.add(dialog)
    # The file name's completion list (full.tqh exists) is a window of its own while the
    # name is typed: the question is looked for once the file dialog has gone.
    drive.poll("the copy's file dialog closes", lambda: dialog not in drive.windows(pid), 30)
    question = drive.poll("the question of the space", lambda: drive.new_window(pid, known), 60)
    if not question:
        return
    drive.note(f"question: {drive.box_text(question, 'space_question')}")
    if not drive.click_word(question, drive.OK_WORD, "space_question_button"):
        drive.fail("no OK button in the question of the space")
    drive.poll("the question closes", lambda: question not in drive.windows(pid), 20)
    error = drive.poll("the error box of the full disk", lambda: drive.new_window(pid, known), 120)
    if not error:
        return
    text = drive.box_text(error, "save_error")
    drive.note(f"error box: {text}")
    if "Save game error" not in text:
        drive.fail(f"the box says {text!r}, not the save error")
    if not drive.click_word(error, drive.OK_WORD, "save_error_button"):
        drive.fail("no OK button in the error box")
    drive.poll("the error box takes the click and closes", lambda: error not in drive.windows(pid), 20)
    drive.poll("the copy's end", lambda: not red_button(bar), 30)
    drive.poll("the copy's last word", lambda: drive.close_last_word(pid, frame), 60)
    os.remove(os.path.join(SMALL, "filler"))
    return re.search(r"game no (\d+)", text)


def stored_games(path):
    """The number of games of the set as zh_list_games reads them (every one must read);
    -1 when it cannot read them all."""
    games = drive.stored_games(LIST_GAMES, os.path.splitext(path)[0])
    return -1 if games is None else len(games)


def journey(program):
    pid = program.pid
    frame = drive.main_window(pid)
    if not frame:
        return
    fx, fy, fw, fh = drive.geometry(frame)
    bar = (fx, fy + fh - 90, fw, 90)
    drive.key("F12")
    drive.poll("F12: the database window's buttons", lambda: re.search(r"\bOpen\b", drive.ocr("f12", bar)), 60)
    stop_long_copy(pid, frame, fx, fy, fw, fh, bar)
    failed_at = None
    if SMALL:
        failed_at = full_disk_copy(pid, frame, fx, fy, fw, fh, bar)
    else:
        drive.note("no small filesystem could be mounted: the copy into a full disk is left out")
    drive.close_main_window(program, frame)
    kept = stored_games(os.path.join(drive.WORK, "big.tqh"))
    drive.note(f"the stopped copy kept {kept} of {BIG_GAMES} games")
    if not 0 < kept < BIG_GAMES:
        drive.fail(f"the stopped copy holds {kept} games")
    if failed_at:
        # Every game it holds reads, none from the one that failed on: a change that could
        # not be committed goes back with its batch.
        stored = stored_games(os.path.join(SMALL, "full.tqh"))
        drive.note(f"the full disk's set holds {stored} games; game {failed_at.group(1)} could not be stored")
        if not 0 <= stored < int(failed_at.group(1)):
            drive.fail(f"the full disk's set holds {stored} games")


if __name__ == "__main__":
    sys.exit(drive.main(journey, ending="journey"))
