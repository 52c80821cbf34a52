#!/usr/bin/env python3
"""A set whose annotation file lost its header, met in one run of the program and driven
with xdotool on a virtual X screen: the open's word, and a save of a commented game that
goes after the file's last byte. Prints the sha256 of the annotation bytes of the games
before (the file behind its ten-byte header) before and after the save.

Run by wrong_ends_journey.sh inside xvfb-run, with the program's environment set and the
files prepared in WORK. Each step waits for what it expects with a deadline; a step that
does not come fails the journey. The screens stay in the artifact folder.

Environment: that of drive_program.py.
"""
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (REST, WORK, answer_box, boxes, click, click_row, database_window_first,  # noqa: E402
                           fail, file_dialog, focus, geometry, key, main, note, ocr, ocr_line, poll, windows)

TQA = os.path.join(WORK, "notes.tqa")


def notes_behind_header(size):
    """sha256 of the annotation file's bytes 10 to `size`: the blocks of the games."""
    with open(TQA, "rb") as f:
        return hashlib.sha256(f.read()[10:size]).hexdigest()


def journey(program):
    pid = program.pid
    first = database_window_first(pid)
    if not first:
        return
    frame, place = first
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
    click(*place.at(517, 976), then=REST)  # Load
    poll("game 2 loaded: the notation shows its comment", lambda: "note 2" in ocr("loaded"), 30)
    focus(frame)
    known = set(windows(pid))
    key("ctrl+s")

    def saved():
        """The save's dialogs taken with Return, until the file has grown."""
        for wid in boxes(pid, known):
            note(f"save: a window reads: {ocr_line('save_box', geometry(wid))[:200]}")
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


if __name__ == "__main__":
    sys.exit(main(journey))
