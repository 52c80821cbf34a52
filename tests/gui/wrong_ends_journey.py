#!/usr/bin/env python3
"""A set whose annotation file lost its header, met in one run of the program and driven
with xdotool on a virtual X screen: the open's word, and a save of a commented game that
goes after the file's last byte. Prints the sha256 of the annotation bytes of the games
before (the file behind its ten-byte header) before and after the save.

Run by wrong_ends_journey.sh inside xvfb-run, with the program's environment set and the
files prepared in WORK. Each step waits for what it expects with a deadline; a step that
does not come fails the journey. The screens stay in the artifact folder.

Environment: PROGRAM, XDG_CONFIG_HOME, ZH_LAYOUT_JSON, WORK, ARTIFACTS, JOURNEY.
"""
import hashlib
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from damaged_files_journey import answer_box, boxes, click_row, file_dialog  # noqa: E402
from database_journey import fail, failures, geometry, key, note, poll, window_named, windows  # noqa: E402
from mate_training_journey import Screen, end, focus, ocr, rest  # noqa: E402

PROGRAM = os.environ["PROGRAM"]
WORK = os.environ["WORK"]
ARTIFACTS = os.environ["ARTIFACTS"]
LAYOUT = os.environ["ZH_LAYOUT_JSON"]
TQA = os.path.join(WORK, "notes.tqa")


def notes_behind_header(size):
    """sha256 of the annotation file's bytes 10 to `size`: the blocks of the games."""
    with open(TQA, "rb") as f:
        return hashlib.sha256(f.read()[10:size]).hexdigest()


def journey(pid):
    if not poll("the game window's layout", lambda: os.path.exists(LAYOUT) and os.path.getsize(LAYOUT) > 0, 180):
        return
    frame = poll("the main window", lambda: window_named(pid, r"^Zelko Home 2$"), 30)
    if not frame:
        return
    focus(frame)
    rest()
    place = Screen(frame)
    key("F12")
    if not poll("F12: the database window's buttons", lambda: "Board" in ocr("f12", place.bar()), 60):
        return
    size = os.path.getsize(TQA)
    before = notes_behind_header(size)
    note(f"before: notes.tqa {size} bytes, the games' annotation bytes sha256 {before}")
    known = set(windows(pid))
    key("ctrl+o")
    if not file_dialog(pid, r"^Open", os.path.join(WORK, "notes.tqh"), "open"):
        return
    word = answer_box(pid, known, frame, r"damaged", "open_word")
    if not word:
        return
    if "notes.tqa" not in word.replace(" ", ""):
        fail(f"the open's word does not name notes.tqa: {word}")
    focus(frame)
    if not poll("the set's games in the list", lambda: "White2" in ocr("list", place.rows()), 30):
        return
    click_row(place, 2)
    subprocess.run(["xdotool", "mousemove", *map(str, place.at(517, 976)), "click", "1"], check=False)  # Load
    rest()
    poll("game 2 loaded: the notation shows its comment", lambda: "note 2" in ocr("loaded"), 30)
    focus(frame)
    known = set(windows(pid))
    key("ctrl+s")

    def saved():
        """The save's dialogs taken with Return, until the file has grown."""
        for wid in boxes(pid, known):
            note(f"save: a window reads: {' '.join(ocr('save_box', geometry(wid)).split())[:200]}")
            focus(wid)
            key("Return")
            poll("the window closes", lambda: wid not in windows(pid), 20)
        return os.path.getsize(TQA) > size

    if not poll("the saved game's annotations written", saved, 60):
        return
    after_size = os.path.getsize(TQA)
    after = notes_behind_header(size)
    note(f"after: notes.tqa {after_size} bytes, the games' annotation bytes sha256 {after}")
    if after != before:
        fail("the save wrote over other games' annotations")
    else:
        note(f"the {size - 10} bytes of the six games' annotations are kept; the new block takes "
             f"{after_size - size} bytes after them")
    focus(frame)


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
