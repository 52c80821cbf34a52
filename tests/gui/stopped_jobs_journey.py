#!/usr/bin/env python3
"""Long jobs stopped and ended as a new user meets them, driven with xdotool on a virtual
X screen: sound switched on in the options on a machine without a sound device, a device
match with a device that has no port, an openings key stopped at its progress dialog,
Classify on the set after it, and the comparative analysis of the game it shows.

Run by stopped_jobs_journey.sh inside xvfb-run. The steps and their helpers are those of
database_journey.py: each waits for what it expects with a deadline, and the key is
stopped once its progress dialog shows games gone through, never after a fixed time.

Environment: that of database_journey.py, and BIG (a PGN file of BIG_GAMES games: the
SOURCE_GAMES games of the ECO file over and over, the first one "1. b4").
"""
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import database_journey as dj  # noqa: E402
import copy_stop_journey as cj  # noqa: E402
from PIL import Image, ImageGrab  # noqa: E402

BIG = os.environ["BIG"]
BIG_GAMES = int(os.environ["BIG_GAMES"])
SOURCE_GAMES = int(os.environ["SOURCE_GAMES"])


def click_button(wid, word, what, last=False):
    """Clicks the button that shows `word` alone in the window `wid`, as tesseract reads it;
    with `last`, the lowest of several (the database window's Key lies below Key kind).
    False when there is none."""
    x, y, w, h = dj.geometry(wid)
    shot = Image.open(dj.screen(what)).convert("L").crop((x, y, x + w, y + h))
    shot = shot.resize((w * 2, h * 2)).point(lambda v: 255 if v > 150 else 0)
    part = os.path.join(dj.WORK, "buttons.png")
    shot.save(part)
    found = []
    lines = [line.split("\t") for line in dj.run("tesseract", part, "-", "--psm", "11", "tsv").splitlines()[1:]]
    for i, cells in enumerate(lines):
        if len(cells) != 12 or cells[11].strip() != word:
            continue
        following = lines[i + 1] if i + 1 < len(lines) and len(lines[i + 1]) == 12 else None
        if following and following[11].strip() and abs(int(following[7]) - int(cells[7])) < 10 and \
                int(following[6]) - (int(cells[6]) + int(cells[8])) < 30:
            continue  # a word of a longer label
        found.append(tuple(int(v) for v in cells[6:10]))
    if not found:
        return False
    left, top, width, height = max(found, key=lambda c: c[1]) if last else found[0]
    dj.click(x + (left + width // 2) // 2, y + (top + height // 2) // 2)
    return True


def new_box(pid, known, what, timeout):
    """A named window of the program that was not among `known`, with its text."""
    box = dj.poll(what, lambda: cj.other_window(pid, known), timeout)
    return box, (cj.box_text(box, what.replace(" ", "_")[:40]) if box else "")


def answer_box(pid, box, what):
    """The box's OK, by Return once it has the keys."""
    subprocess.run(["xdotool", "windowfocus", "--sync", box], check=False)
    dj.key("Return")
    dj.poll(f"{what} closes", lambda: box not in dj.windows(pid), 20)


def entry_rows(rows):
    """The key list at the first game's entry, as tesseract reads it: its title line and
    the numbers of its games; None before it shows."""
    text = dj.ocr("key_list", rows)
    if not re.search(r"A[0O]{2} +1\.? ?b4", text):
        return None
    return [int(n) for n in re.findall(r"(?m)^(\d+) +A[0O]{2}\b", text)]


def stopped_key(pid, frame, fx, fy, fw, fh, bar, rows):
    """The games copied into a new set; Key, clicked, stopped at its progress dialog once it
    counts games; the user is told that the key is not kept. Classify then makes the whole
    key and shows it."""
    made = os.path.join(dj.WORK, "keyed.tqh")
    cj.new_database(pid, made)
    known = set(dj.windows(pid))
    cj.copy_from(pid, frame, fx, fy, fw, fh, BIG)
    dj.poll("the copy's last word", lambda: dj.close_last_word(pid, frame), 600)
    dj.close_message_log(pid, frame)
    subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)

    known = set(dj.windows(pid))
    if not click_button(frame, "Key", "key_button", last=True):
        dj.fail("no Key button in the database window")
        return
    progress = dj.poll("Key: the key's progress dialog", lambda: cj.other_window(pid, known), 60)
    if not progress:
        return
    box = dj.geometry(progress)

    def counting():
        found = re.search(r"n\s*=\s*(\d+)", dj.ocr("key_progress", box))
        return found and int(found.group(1)) > 0 and found.group(0)

    shown = dj.poll("the key's progress counts games", counting, 120)
    if progress not in dj.windows(pid):
        dj.fail(f"the key was made whole before it could be stopped (last read {shown}): more games are needed")
        return
    dj.note(f"Key: the progress dialog reads {shown}; Stop")
    if not cj.click_word(progress, r"^Stop", "key_stop_button"):
        subprocess.run(["xdotool", "windowfocus", "--sync", progress], check=False)
        dj.key("space")
    known.add(progress)
    told, text = new_box(pid, known, "the stopped key's word", 60)
    dj.note(f"Key stopped: {text}")
    if told:
        if "not kept" not in text:
            dj.fail(f"the stopped key says {text!r}")
        answer_box(pid, told, "the stopped key's word")
    subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)

    # Classify shows the game window's game in the key: the list's first game is loaded
    # with Load, and F12 brings the database window back.
    key_file = os.path.splitext(made)[0] + ".cko"
    if os.path.exists(key_file):
        dj.fail(f"the stopped key left {key_file}")
    if not click_button(frame, "Load", "load_button"):
        dj.fail("no Load button in the database window")
        return
    dj.poll("Load: the game window", lambda: not re.search(r"\bClassify\b", dj.ocr("loaded", bar)), 60)
    dj.key("F12")
    dj.poll("F12: the database window again", lambda: re.search(r"\bClassify\b", dj.ocr("f12_again", bar)), 60)

    # Classify: the key is missing again, and Classify makes it whole, as Key does, and
    # shows the game's entry.
    known = set(dj.windows(pid))
    if not click_button(frame, "Classify", "classify_button"):
        dj.fail("no Classify button in the database window")
        return
    games = dj.poll("Classify: the key at the game's entry", lambda: entry_rows(rows), 300)
    # Every copy of the first game is filed there: the key is whole.
    # (The current row, drawn inverted, may escape the reading.)
    copies = list(range(1, BIG_GAMES + 1, SOURCE_GAMES))
    dj.note(f"Classify: the key list at A00 1.b4 shows games {games}")
    if games is not None and games not in (copies, copies[1:]):
        dj.fail(f"the entry holds games {games}, not every copy of the first game {copies}")
    if not os.path.exists(key_file):
        dj.fail("Classify made no openings key")
    stray = cj.other_window(pid, known)
    if stray:
        dj.fail(f"a box after Classify: {cj.box_text(stray, 'classify_box')}")


def clock_picture(box):
    shot = ImageGrab.grab(bbox=(box[0], box[1], box[0] + box[2], box[1] + box[3]), xdisplay=os.environ["DISPLAY"])
    return shot.convert("RGB").tobytes()


def device_without_port(pid, frame):
    """Alt+Shift+J, the devices: the Simulator on "No port" added with Add, OK; Ctrl+Alt+J,
    the device match, OK. The engine plays its first move; the device cannot answer: the
    user is told, the match ends and neither clock runs on."""
    subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)
    known = set(dj.windows(pid))
    dj.key("alt+shift+j")
    dialog = dj.poll("Alt+Shift+J: the devices", lambda: dj.window_named(pid, r"^Devices"), 30)
    if not dialog:
        return
    # The Simulator, the one driver, stands chosen already (drawn inverted, it may escape
    # the reading).
    cj.click_word(dialog, r"^Simulator$", "device_simulator")
    for word, what in ((r"^No$", "device_no_port"), (r"Add$", "device_add")):
        if not cj.click_word(dialog, word, what):
            dj.fail(f"the devices dialog shows no {word}")
            return
    dj.note(f"devices: {cj.box_text(dialog, 'devices')[:200]}")
    subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=False)
    dj.key("Return")
    dj.poll("the devices close", lambda: dialog not in dj.windows(pid), 20)
    subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)

    # The keys may still go to the closing dialog: Ctrl+Alt+J once more while nothing came.
    sent = [0.0]

    def match_dialog():
        found = cj.other_window(pid, known | {dialog})
        if not found and time.monotonic() - sent[0] > 5:
            subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)
            dj.key("ctrl+alt+j")
            sent[0] = time.monotonic()
        return found

    match = dj.poll("Ctrl+Alt+J: the device match", match_dialog, 30)
    if not match:
        dj.screen("device_match_missing")
        return
    dj.note(f"Ctrl+Alt+J: {dj.windows(pid).get(match)}: {cj.box_text(match, 'device_match')[:200]}")
    subprocess.run(["xdotool", "windowfocus", "--sync", match], check=False)
    dj.key("Return")
    known.update({dialog, match})
    told, text = new_box(pid, known, "the device's word", 180)
    dj.note(f"device match: {text}")
    if not told:
        return
    if "does not answer" not in text:
        dj.fail(f"the device match ends with {text!r}")
    answer_box(pid, told, "the device's word")
    # Both clocks stand: the clock pane's picture stays the same over three seconds.
    parts = json.load(open(dj.LAYOUT))
    clock = parts.get("clock")
    if not clock:
        dj.fail("the layout names no clock")
        return
    before = clock_picture(clock)
    dj.screen("clocks_after_match")
    time.sleep(3)
    if clock_picture(clock) != before:
        dj.fail("a clock runs on after the device match ended")
    else:
        dj.note("both clocks stand after the device match")
    # The match's lines come up in the message log's window: closed, the keys go back.
    dj.close_message_log(pid, frame)
    subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)


def comparative_analysis(pid, frame, fx, fy, fw, fh):
    """The Board button brings the game window with the loaded game; Alt+Shift+C, the
    comparative analysis, with the engine that Add... offers first, OK: the last word says
    that the analysis is done and how many engines ran, not that a game was replaced."""
    if not click_button(frame, "Board", "board_button", last=True):
        dj.fail("no Board button in the database window")
        return
    bar = (fx, fy + fh - 90, fw, 90)
    dj.poll("Board: the game window", lambda: not re.search(r"\bClassify\b", dj.ocr("board_again", bar)), 60)
    subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)
    known = set(dj.windows(pid))
    dj.key("alt+shift+c")
    dialog = dj.poll("Alt+Shift+C: the comparative analysis", lambda: dj.window_named(pid, r"^Comparative"), 30)
    if not dialog:
        return
    if not cj.click_word(dialog, r"^Add", "comparative_add"):
        dj.fail("no Add... in the comparative analysis")
        return
    known.add(dialog)
    chooser = dj.poll("Add...: the engine's choice", lambda: cj.other_window(pid, known), 30)
    if chooser:
        # The program's own engine, then the choice's OK by Return.
        if not cj.click_word(chooser, r"^Zelko$", "comparative_engine"):
            dj.fail("the engine's choice offers no Zelko Home 2")
        subprocess.run(["xdotool", "windowfocus", "--sync", chooser], check=False)
        dj.key("Return")
        dj.poll("the engine's choice closes", lambda: chooser not in dj.windows(pid), 20)
    dj.note(f"comparative analysis: {cj.box_text(dialog, 'comparative')[:200]}")
    # Its OK by mouse: Return would press Add... again, which has the keys.
    if not cj.click_word(dialog, cj.OK_WORD, "comparative_ok"):
        dj.fail("no OK in the comparative analysis")
        return
    said = dj.poll("the comparative analysis's last word",
                   lambda: (lambda t: re.search(r"Comparative analysis (done|stopped),?\s+engines\s+run:?\s*\d+", t))(
                       dj.ocr("comparative_end", (fx, fy, fw, fh))), 240)
    if said:
        dj.note(f"comparative analysis: the last word reads {' '.join(said.group(0).split())!r}")
    if re.search(r"Game replaced", dj.ocr("comparative_after", (fx, fy, fw, fh))):
        dj.fail("the comparative analysis from the game window says a game was replaced")


def sound_without_device(pid, frame):
    """Ctrl+O, the options: Sound switched on; the user is told once that no sound device
    was found; switched off and on again, nothing more is said."""
    subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)
    for turn in (1, 2):
        known = set(dj.windows(pid))
        dj.key("ctrl+o")
        dialog = dj.poll("Ctrl+O: the options", lambda: cj.other_window(pid, known), 30)
        if not dialog:
            return
        if not cj.click_word(dialog, r"^Sound$", f"options_sound_{turn}"):
            dj.fail("no Sound box in the options")
            return
        dj.screen(f"options_{turn}")
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=False)
        dj.key("Return")
        dj.poll("the options close", lambda: dialog not in dj.windows(pid), 20)
        known.add(dialog)
        if turn == 1:
            told, text = new_box(pid, known, "the sound's word", 20)
            dj.note(f"Sound on: {text}")
            if told:
                if "No sound device" not in text:
                    dj.fail(f"switching sound on says {text!r}")
                answer_box(pid, told, "the sound's word")
        else:
            # Once is enough: the second switch (off) brings no box.
            extra = cj.other_window(pid, known)
            if extra:
                dj.fail(f"a second box after the options: {cj.box_text(extra, 'sound_again')}")
        subprocess.run(["xdotool", "windowfocus", "--sync", frame], check=False)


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
        # The list with its title line.
        rows = (fx + 20, fy + 76, fw - 60, fh - 176)
        sound_without_device(pid, frame)
        device_without_port(pid, frame)
        dj.key("F12")
        dj.poll("F12: the database window's buttons", lambda: re.search(r"\bOpen\b", dj.ocr("f12", bar)), 60)
        stopped_key(pid, frame, fx, fy, fw, fh, bar, rows)
        comparative_analysis(pid, frame, fx, fy, fw, fh)
        cj.close_program(program, frame)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    if dj.failures:
        dj.note(f"{len(dj.failures)} step(s) failed; the screens are in {dj.ARTIFACTS}")
        return 1
    dj.note(f"every step passed; the screens are in {dj.ARTIFACTS}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
