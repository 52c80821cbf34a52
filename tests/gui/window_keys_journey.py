#!/usr/bin/env python3
"""The keys of the window in front, driven with xdotool on a virtual X screen.

Run by window_keys_journey.sh inside xvfb-run, with the program's environment set. F12
shows the database window (its buttons Open and Board read by tesseract) and F12 there
brings the game window back. Ctrl+Y opens the game window's full-game analysis dialog,
Escape cancels it; the database window behind makes its list again then. The pointer
rests on the game window and nothing hands the keys back: the next Ctrl+Y must open the
game window's dialog again, and the database window must stay behind. Each step waits
for what it expects within a deadline; the screens stay in the artifact folder.

Environment: that of drive_program.py.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (buttons_in_front, fail, focus, geometry, key, main, main_window, note, poll,  # noqa: E402
                           screen, window_named)

DIALOG = r"^Full-game analysis"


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


def journey(program):
    pid = program.pid
    frame = main_window(pid)
    if not frame:
        return
    fx, fy, fw, fh = geometry(frame)
    # The pointer rests on the board, where it gives no command.
    subprocess.run(["xdotool", "mousemove", str(fx + fw // 4), str(fy + fh // 3)], check=False)
    focus(frame)
    bar = (fx, fy + fh - 90, fw, 90)

    key("F12")
    poll("F12: the database window in front", lambda: buttons_in_front(bar), 60)
    key("F12")
    poll("F12 there: the game window in front again", lambda: not buttons_in_front(bar), 30)

    # The first dialog takes the keys and gives them up when it closes; no one hands
    # them back to the main window.
    if not analysis_dialog(pid, "first_analysis"):
        return
    time.sleep(1)
    if analysis_dialog(pid, "second_analysis"):
        note("Ctrl+Y opened the game window's analysis twice")
    if buttons_in_front(bar):
        fail("the database window came to the front")


if __name__ == "__main__":
    sys.exit(main(journey, bound=10))
