#!/usr/bin/env python3
"""Long jobs stopped and ended as a new user meets them, driven with xdotool on a virtual
X screen: sound switched on in the options on a machine without a sound device, a device
match with a device that has no port, an openings key stopped at its progress dialog,
Classify on the set after it, and the comparative analysis of the game it shows.

Run by stopped_jobs_journey.sh inside xvfb-run. The steps are those of drive_program.py:
each waits for what it expects with a deadline, and the key is stopped once its progress
dialog shows games gone through, never after a fixed time. Once the program has ended,
the set's games are read back with the list tool: all of them, each copy of a source
game with that game's moves.

Environment: that of drive_program.py, and BIG (a PGN file of BIG_GAMES games: the
SOURCE_GAMES games of the ECO file over and over, the first one "1. b4") and LIST_GAMES
(zh_list_games).
"""
import json
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_program as drive  # noqa: E402
from PIL import Image, ImageGrab  # noqa: E402

BIG = os.environ["BIG"]
LIST_GAMES = os.environ["LIST_GAMES"]
BIG_GAMES = int(os.environ["BIG_GAMES"])
SOURCE_GAMES = int(os.environ["SOURCE_GAMES"])


def click_button(wid, word, what, last=False):
    """Clicks the button that shows `word` alone in the window `wid`, as tesseract reads it;
    with `last`, the lowest of several (the database window's Key lies below Key kind).
    False when there is none."""
    x, y, w, h = drive.geometry(wid)
    shot = Image.open(drive.screen(what)).convert("L").crop((x, y, x + w, y + h))
    shot = shot.resize((w * 2, h * 2)).point(lambda v: 255 if v > 150 else 0)
    part = os.path.join(drive.WORK, "buttons.png")
    shot.save(part)
    found = []
    lines = [line.split("\t") for line in drive.run("tesseract", part, "-", "--psm", "11", "tsv").splitlines()[1:]]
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
    drive.click(x + (left + width // 2) // 2, y + (top + height // 2) // 2)
    return True


def new_box(pid, known, what, timeout):
    """A named window of the program that was not among `known`, with its text."""
    box = drive.poll(what, lambda: drive.new_window(pid, known), timeout)
    return box, (drive.box_text(box, what.replace(" ", "_")[:40]) if box else "")


def answer_box(pid, box, what):
    """The box's OK, by Return once it has the keys."""
    drive.focus(box)
    drive.key("Return")
    drive.poll(f"{what} closes", lambda: box not in drive.windows(pid), 20)


def entry_rows(rows):
    """The key list at the first game's entry, as tesseract reads it: its title line and
    the numbers of its games; None before it shows."""
    text = drive.ocr("key_list", rows)
    if not re.search(r"A[0O]{2} +1\.? ?b4", text):
        return None
    return [int(n) for n in re.findall(r"(?m)^(\d+) +A[0O]{2}\b", text)]


def stopped_key(pid, frame, fx, fy, fw, fh, bar, rows):
    """The games copied into a new set; Key, clicked, stopped at its progress dialog once it
    counts games; the user is told that the key is not kept. Classify then makes the whole
    key and shows it."""
    made = os.path.join(drive.WORK, "keyed.tqh")
    drive.new_database(pid, made)
    known = set(drive.windows(pid))
    drive.copy_from(pid, frame, fx, fy, fw, fh, BIG, made)
    drive.poll("the copy's last word", lambda: drive.close_last_word(pid, frame), 600)
    drive.show_database(pid, frame, made, "the copied set shown")

    known = set(drive.windows(pid))
    if not click_button(frame, "Key", "key_button", last=True):
        drive.fail("no Key button in the database window")
        return
    progress = drive.poll("Key: the key's progress dialog", lambda: drive.new_window(pid, known), 60)
    if not progress:
        return
    box = drive.geometry(progress)

    def counting():
        found = re.search(r"n\s*=\s*(\d+)", drive.ocr("key_progress", box))
        return found and int(found.group(1)) > 0 and found.group(0)

    shown = drive.poll("the key's progress counts games", counting, 120)
    if progress not in drive.windows(pid):
        drive.fail(f"the key was made whole before it could be stopped (last read {shown}): more games are needed")
        return
    drive.note(f"Key: the progress dialog reads {shown}; Stop")
    if not drive.click_word(progress, r"^Stop", "key_stop_button"):
        drive.focus(progress)
        drive.key("space")
    known.add(progress)
    told, text = new_box(pid, known, "the stopped key's word", 60)
    drive.note(f"Key stopped: {text}")
    if told:
        if "not kept" not in text:
            drive.fail(f"the stopped key says {text!r}")
        answer_box(pid, told, "the stopped key's word")
    drive.focus(frame)

    # Classify shows the game window's game in the key: the list's first game is loaded
    # with Load, and F12 brings the database window back.
    key_file = os.path.splitext(made)[0] + ".cko"
    if os.path.exists(key_file):
        drive.fail(f"the stopped key left {key_file}")
    if not click_button(frame, "Load", "load_button"):
        drive.fail("no Load button in the database window")
        return
    drive.poll("Load: the game window", lambda: not re.search(r"\bClassify\b", drive.ocr("loaded", bar)), 60)
    drive.key("F12")
    drive.poll("F12: the database window again", lambda: re.search(r"\bClassify\b", drive.ocr("f12_again", bar)), 60)

    # Classify: the key is missing again, and Classify makes it whole, as Key does, and
    # shows the game's entry.
    known = set(drive.windows(pid))
    if not click_button(frame, "Classify", "classify_button"):
        drive.fail("no Classify button in the database window")
        return
    games = drive.poll("Classify: the key at the game's entry", lambda: entry_rows(rows), 300)
    # Every copy of the first game is filed there: the key is whole.
    # (The current row, drawn inverted, may escape the reading.)
    copies = list(range(1, BIG_GAMES + 1, SOURCE_GAMES))
    drive.note(f"Classify: the key list at A00 1.b4 shows games {games}")
    if games is not None and games not in (copies, copies[1:]):
        drive.fail(f"the entry holds games {games}, not every copy of the first game {copies}")
    if not os.path.exists(key_file):
        drive.fail("Classify made no openings key")
    stray = drive.new_window(pid, known)
    if stray:
        drive.fail(f"a box after Classify: {drive.box_text(stray, 'classify_box')}")


def clock_picture(box):
    shot = ImageGrab.grab(bbox=(box[0], box[1], box[0] + box[2], box[1] + box[3]), xdisplay=os.environ["DISPLAY"])
    return shot.convert("RGB").tobytes()


def device_without_port(pid, frame):
    """Alt+Shift+J, the devices: the Simulator on "No port" added with Add, OK; Ctrl+Alt+J,
    the device match, OK. The engine plays its first move; the device cannot answer: the
    user is told, the match ends and neither clock runs on."""
    drive.focus(frame)
    known = set(drive.windows(pid))
    drive.key("alt+shift+j")
    dialog = drive.poll("Alt+Shift+J: the devices", lambda: drive.window_named(pid, r"^Devices"), 30)
    if not dialog:
        return
    # The Simulator, the one driver, stands chosen already (drawn inverted, it may escape
    # the reading).
    drive.click_word(dialog, r"^Simulator$", "device_simulator")
    for word, what in ((r"^No$", "device_no_port"), (r"Add$", "device_add")):
        if not drive.click_word(dialog, word, what):
            drive.fail(f"the devices dialog shows no {word}")
            return
    drive.note(f"devices: {drive.box_text(dialog, 'devices')[:200]}")
    drive.focus(dialog)
    drive.key("Return")
    drive.poll("the devices close", lambda: dialog not in drive.windows(pid), 20)
    drive.focus(frame)

    # The keys may still go to the closing dialog: Ctrl+Alt+J once more while nothing came.
    sent = [0.0]

    def match_dialog():
        found = drive.new_window(pid, known | {dialog})
        if not found and time.monotonic() - sent[0] > 5:
            drive.focus(frame)
            drive.key("ctrl+alt+j")
            sent[0] = time.monotonic()
        return found

    match = drive.poll("Ctrl+Alt+J: the device match", match_dialog, 30)
    if not match:
        drive.screen("device_match_missing")
        return
    drive.note(f"Ctrl+Alt+J: {drive.windows(pid).get(match)}: {drive.box_text(match, 'device_match')[:200]}")
    drive.focus(match)
    drive.key("Return")
    known.update({dialog, match})
    told, text = new_box(pid, known, "the device's word", 180)
    drive.note(f"device match: {text}")
    if not told:
        return
    if "does not answer" not in text:
        drive.fail(f"the device match ends with {text!r}")
    answer_box(pid, told, "the device's word")
    # Both clocks stand: the clock pane's picture stays the same over three seconds.
    parts = json.load(open(drive.LAYOUT))
    clock = parts.get("clock")
    if not clock:
        drive.fail("the layout names no clock")
        return
    before = clock_picture(clock)
    drive.screen("clocks_after_match")
    time.sleep(3)
    if clock_picture(clock) != before:
        drive.fail("a clock runs on after the device match ended")
    else:
        drive.note("both clocks stand after the device match")
    # The match's lines come up in the message log's window: closed, the keys go back.
    drive.close_message_log(pid, frame)
    drive.focus(frame)


def comparative_analysis(pid, frame, fx, fy, fw, fh):
    """The Board button brings the game window with the loaded game; Alt+Shift+C, the
    comparative analysis, with the engine that Add... offers first, OK: the last word says
    that the analysis is done and how many engines ran, not that a game was replaced."""
    if not click_button(frame, "Board", "board_button", last=True):
        drive.fail("no Board button in the database window")
        return
    bar = (fx, fy + fh - 90, fw, 90)
    drive.poll("Board: the game window", lambda: not re.search(r"\bClassify\b", drive.ocr("board_again", bar)), 60)
    drive.focus(frame)
    known = set(drive.windows(pid))
    drive.key("alt+shift+c")
    dialog = drive.poll("Alt+Shift+C: the comparative analysis", lambda: drive.window_named(pid, r"^Comparative"), 30)
    if not dialog:
        return
    if not drive.click_word(dialog, r"^Add", "comparative_add"):
        drive.fail("no Add... in the comparative analysis")
        return
    known.add(dialog)
    chooser = drive.poll("Add...: the engine's choice", lambda: drive.new_window(pid, known), 30)
    if chooser:
        # The program's own engine, then the choice's OK by Return.
        if not drive.click_word(chooser, r"^Zelko$", "comparative_engine"):
            drive.fail("the engine's choice offers no Zelko Home 2")
        drive.focus(chooser)
        drive.key("Return")
        drive.poll("the engine's choice closes", lambda: chooser not in drive.windows(pid), 20)
    drive.note(f"comparative analysis: {drive.box_text(dialog, 'comparative')[:200]}")
    # Its OK by mouse: Return would press Add... again, which has the keys.
    if not drive.click_word(dialog, drive.OK_WORD, "comparative_ok"):
        drive.fail("no OK in the comparative analysis")
        return
    said = drive.poll("the comparative analysis's last word",
                   lambda: (lambda t: re.search(r"Comparative analysis (done|stopped),?\s+engines\s+run:?\s*\d+", t))(
                       drive.ocr("comparative_end", (fx, fy, fw, fh))), 240)
    if said:
        drive.note(f"comparative analysis: the last word reads {' '.join(said.group(0).split())!r}")
    if re.search(r"Game replaced", drive.ocr("comparative_after", (fx, fy, fw, fh))):
        drive.fail("the comparative analysis from the game window says a game was replaced")


def sound_without_device(pid, frame):
    """Ctrl+O, the options: Sound switched on; the user is told once that no sound device
    was found; switched off and on again, nothing more is said."""
    drive.focus(frame)
    for turn in (1, 2):
        known = set(drive.windows(pid))
        drive.key("ctrl+o")
        dialog = drive.poll("Ctrl+O: the options", lambda: drive.new_window(pid, known), 30)
        if not dialog:
            return
        if not drive.click_word(dialog, r"^Sound$", f"options_sound_{turn}"):
            drive.fail("no Sound box in the options")
            return
        drive.screen(f"options_{turn}")
        drive.focus(dialog)
        drive.key("Return")
        drive.poll("the options close", lambda: dialog not in drive.windows(pid), 20)
        known.add(dialog)
        if turn == 1:
            told, text = new_box(pid, known, "the sound's word", 20)
            drive.note(f"Sound on: {text}")
            if told:
                if "No sound device" not in text:
                    drive.fail(f"switching sound on says {text!r}")
                answer_box(pid, told, "the sound's word")
        else:
            # Once is enough: the second switch (off) brings no box.
            extra = drive.new_window(pid, known)
            if extra:
                drive.fail(f"a second box after the options: {drive.box_text(extra, 'sound_again')}")
        drive.focus(frame)


def copied_games():
    """The set's games read back once the program has ended: BIG_GAMES of them, and the
    first, the second, copies of later source games and the last one each with the moves
    of its game in BIG."""
    stored = drive.stored_games(LIST_GAMES, os.path.join(drive.WORK, "keyed"))
    if stored is None:
        return
    drive.note(f"the set holds {len(stored)} games")
    if len(stored) != BIG_GAMES:
        drive.fail(f"the set holds {len(stored)} games, not the {BIG_GAMES} copied")
        return
    with open(BIG, encoding="latin-1") as f:
        # The source's games carry no Event tag: each is given one to be split at.
        source = drive.pgn_games(re.sub(r"(?m)^(?=\[ECO )", '[Event "?"]\n', f.read()))
    for n in sorted(n for n in {1, 2, SOURCE_GAMES + 1, 2 * SOURCE_GAMES + 777, BIG_GAMES} if n <= BIG_GAMES):
        if stored[n - 1][1] != source[n - 1][1]:
            drive.fail(f"game {n} holds {' '.join(stored[n - 1][1])}, not {' '.join(source[n - 1][1])}")
        else:
            drive.note(f"game {n}: {' '.join(stored[n - 1][1])}")


def journey(program):
    pid = program.pid
    frame = drive.main_window(pid)
    if not frame:
        return
    fx, fy, fw, fh = drive.geometry(frame)
    bar = (fx, fy + fh - 90, fw, 90)
    # The list with its title line.
    rows = (fx + 20, fy + 76, fw - 60, fh - 176)
    sound_without_device(pid, frame)
    device_without_port(pid, frame)
    drive.key("F12")
    drive.poll("F12: the database window's buttons", lambda: re.search(r"\bOpen\b", drive.ocr("f12", bar)), 60)
    stopped_key(pid, frame, fx, fy, fw, fh, bar, rows)
    comparative_analysis(pid, frame, fx, fy, fw, fh)
    drive.close_main_window(program, frame)
    copied_games()


if __name__ == "__main__":
    sys.exit(drive.main(journey, ending="journey"))
