#!/usr/bin/env python3
"""F1 in two dialogs and writes on a full disk, driven with xdotool on a virtual X
screen.

Run by help_full_disk_journey.sh inside xvfb-run, with the program's environment set and
a small file system of its own mounted at FULL. In the game window Shift+Alt+F brings
the friend level's number box and F1 there its help page; Alt+Shift+C brings the
comparative analysis and F1 there the page it shares with the blunder check: the help
window's title and the page's heading are read by tesseract. In the database window a
new set is made on FULL, which is then filled up; F5 of a game of a PGN file into the
set and Ctrl+K for the set's openings key must each bring a box that says that no space
is left on the disk and names the file, read by tesseract. The set's files stay as they
were. Each step waits for what it expects within a deadline; the screens stay in the
artifact folder.

Environment: that of drive_program.py, and FULL (the small file system's folder) and PGN.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (answer_box, fail, file_dialog, focus, focused, geometry, key, main,  # noqa: E402
                           main_window, note, ocr_line, poll, set_files, window_named, windows)

FULL = os.environ["FULL"]
PGN = os.environ["PGN"]


def help_page(pid, frame, open_keys, dialog_name, title, step):
    """`open_keys` bring the dialog named `dialog_name`; F1 there brings the help window,
    whose title and heading must read `title`. Escape closes both."""
    key(*open_keys)
    dialog = poll(f"{step}: the dialog {dialog_name}", lambda: window_named(pid, dialog_name), 60)
    if not dialog or not focused(dialog, dialog_name):
        return
    key("F1")
    helper = poll(f"{step}: F1 brings the help window", lambda: window_named(pid, r"^Zelko Home Help - "), 30)
    if helper:
        name = windows(pid).get(helper, "")
        if f"Help - {title}" not in name:
            fail(f"{step}: the help window is named {name!r}, not after {title!r}")
        x, y, w, h = geometry(helper)
        heading = poll(f"{step}: the heading {title!r} on the screen",
                       lambda: (lambda t: title in t and t)(ocr_line(step, (x, y + 40, w, 120))), 30)
        note(f"{step}: help window {name!r}, heading read: {heading or ''!r}")
        focus(helper)
        key("Escape")
        poll(f"{step}: Escape closes the help window", lambda: not window_named(pid, r"^Zelko Home Help - "), 20)
    focus(dialog)
    key("Escape")
    poll(f"{step}: Escape closes the dialog", lambda: not window_named(pid, dialog_name), 20)
    focus(frame)


def fill_up(folder):
    """Writes a file into `folder` until its file system has no space left."""
    with open(os.path.join(folder, "filler"), "wb") as f:
        try:
            while True:
                f.write(b"\0" * 65536)
                f.flush()
        except OSError:
            pass
    note(f"{folder} filled: {os.statvfs(folder).f_bavail} blocks left")


def journey(program):
    pid = program.pid
    frame = main_window(pid)
    if not frame:
        return
    fx, fy, fw, fh = geometry(frame)
    subprocess.run(["xdotool", "mousemove", str(fx + fw // 4), str(fy + fh // 3)], check=False)

    help_page(pid, frame, ("shift+alt+f",), r"^Strength of the friend level", "Friend level", "friend_level")
    help_page(pid, frame, ("alt+shift+c",), r"^Comparative analysis", "Blunder check and comparative analysis",
              "comparative")

    # The database window; a new set on the small file system, which is then filled.
    key("F12")
    target = os.path.join(FULL, "target.tqh")
    key("ctrl+x")
    file_dialog(pid, r"^New database", target, "new_set")
    if not poll("the new set's files", lambda: os.path.isfile(target), 30):
        return
    focus(frame)
    fill_up(FULL)
    # The set's journal lives only while the set is open.
    before = set_files("target", FULL, leave=(".tqj",))

    # The PGN file opened, its first game copied with F5 into the set.
    key("ctrl+o")
    file_dialog(pid, r"^Open", PGN, "open_pgn")
    focus(frame)
    known = set(windows(pid))
    key("F5")
    file_dialog(pid, r"^Open", target, "f5_target")
    text = answer_box(pid, known, frame, r"No space left on the disk", "f5_box")
    note(f"F5 on a full disk: {text!r}")
    if text and not ("Save game error" in text and "target.tq" in text):
        fail(f"F5: the box does not keep its heading or name the file: {text!r}")
    # The count of the copy comes after the box.
    answer_box(pid, known, frame, r"copied", "f5_count", timeout=20)

    # The set opened, Ctrl+K for its openings key.
    focus(frame)
    key("ctrl+o")
    file_dialog(pid, r"^Open", target, "open_set")
    focus(frame)
    known = set(windows(pid))
    key("ctrl+k")
    text = answer_box(pid, known, frame, r"No space left on the disk", "key_box")
    note(f"Ctrl+K on a full disk: {text!r}")
    if text and not ("Cannot create openings key" in text and re.search(r"target\.cko\b(?!\.)", text)):
        fail(f"Ctrl+K: the box does not keep its heading or name the key file: {text!r}")
    # The key that could not be made is named once more as not loaded.
    answer_box(pid, known, frame, r"key", "key_not_loaded", timeout=20)
    after = set_files("target", FULL, leave=(".tqj",))
    if after != before:
        fail(f"the set's files changed: {sorted(before)} -> {sorted(after)}")
    else:
        note(f"the set's files stayed as they were: {', '.join(sorted(after))}")


if __name__ == "__main__":
    sys.exit(main(journey))
