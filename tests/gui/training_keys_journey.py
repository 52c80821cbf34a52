#!/usr/bin/env python3
"""A game that the engine plays on Space, its replay stopped by Escape, and the program's
close with the question for the unfinished game's result, driven with xdotool on a
virtual X screen.

Run by training_keys_journey.sh inside xvfb-run, with the program's environment set. Each
step waits for what it expects with a deadline; a step that does not come fails the
journey, which goes on with the next step where it can. The screens stay in the artifact
folder.

Environment: PROGRAM, XDG_CONFIG_HOME, ZH_LAYOUT_JSON, WORK, ARTIFACTS, GAMES, HERE,
JOURNEY.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (FOLDER, MAIN_TITLE, WORK, crop, differing, fail, focus, geometry, key,  # noqa: E402
                           buttons_in_front, main, main_window, note, ocr, poll, screen, stored_games, window_named,
                           windows)

GAMES = os.environ["GAMES"]
QUESTION = r"Which result.*Cancel"  # the question for an unfinished game's result
END_BOUND = 60  # seconds for the program to end after the question's OK
SET = os.path.join(WORK, "keyed")  # the set with an openings key, the current database


def click(x, y):
    """A click, the pointer then aside on the same line."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1", "mousemove", str(x + 600), str(y)],
                   check=False)


def last_autosaved():
    """(plies, result tag) of the autosave database's last game, or None."""
    games = stored_games(GAMES, os.path.join(FOLDER, "CompBase", "AutoSave"))
    return (len(games[-1][1]), games[-1][0].get("Result", "-")) if games else None


def key_entries(game):
    """The entries of the set's openings key that list `game`, as the list tool reads
    the key file; None, a failure, when it cannot read it."""
    listed = subprocess.run([GAMES, "--key", SET, str(game)], capture_output=True, text=True, errors="replace")
    if listed.returncode != 0:
        fail(f"the set's openings key: {listed.stderr.strip()}")
        return None
    return listed.stdout.splitlines()


def ask_close(pid, step):
    """Alt+F4 on the game window: the question for the game's result comes. A box that
    comes instead (the engine still searching cannot close) is read, answered with Return
    and the close tried again. The question's window."""
    for attempt in range(3):
        before = set(windows(pid))
        key("alt+F4")
        came = poll(f"{step}: Alt+F4 brings a window", lambda: next((w for w in windows(pid) if w not in before),
                                                                   None), 30)
        if not came:
            return None
        time.sleep(0.5)
        text = " ".join(ocr(step, geometry(came)).split())
        if re.search(QUESTION, text):
            note(f"{step}: the question \"{windows(pid).get(came)}\" reads: {text}")
            return came
        note(f"{step}: a box came instead of the question: {text}; Return, and Alt+F4 again")
        key("Return")
        poll(f"{step}: the box closes", lambda: came not in windows(pid), 20)
        time.sleep(2)
    fail(f"{step}: Alt+F4 brings the question for the game's result")
    return None


def keys_of_the_set(pid, frame):
    """The current database has an openings key that this session has not opened: its
    game loaded, saved again with the database window's Save button and OK, and then
    Classify: the key's folder of the game's code lists both games, and its title line
    shows the code and the moves up to the key's position."""
    fx, fy, fw, fh = geometry(frame)

    def button(x):  # the lower row of the database window's buttons, by x at 1600 wide
        click(fx + fw * x // 1600, fy + fh * 976 // 1000)

    rows = (fx + 20, fy + 76, fw - 60, 200)
    key("F12")
    if not poll("F12: the set's game in the database window", lambda: "Ushenina" in ocr("set", rows), 60):
        return
    button(517)  # Load
    time.sleep(2)
    key("F12")
    poll("F12: the database window again", lambda: "Ushenina" in ocr("set_again", rows), 30)
    before = set(windows(pid))
    button(612)  # Save
    dialog = poll("Save: the game's attributes", lambda: next((w for w in windows(pid) if w not in before), None), 30)
    if not dialog:
        return
    screen("save_attributes")
    key("Return")
    poll("the attributes close", lambda: dialog not in windows(pid), 20)
    time.sleep(1)
    button(893)  # Classify

    def folder():
        text = ocr("classified", rows)
        lines = [" ".join(line.split()) for line in text.splitlines() if line.strip()]
        # The game saved now is the set's second.
        saved = [line for line in lines if re.match(r"2 .*Ushenina", line)]
        return saved and lines

    lines = poll("Classify: the key's folder lists the game saved now", folder, 60)
    if lines:
        note("classify: " + " | ".join(lines[:4]))
        # (tesseract may read the code's ones as the letter l)
        if not re.search(r"D[1l][1l] +1\. ?d4 +d5 +2\. ?c4", lines[0]):
            fail(f"the key's title line shows no moves: {lines[0]}")
    key("F12")
    time.sleep(1)


def journey(program):
    pid = program.pid
    frame = main_window(pid)
    if not frame:
        return
    fx, fy, fw, fh = geometry(frame)
    # The pointer rests beside the board, where it gives no command.
    subprocess.run(["xdotool", "mousemove", str(fx + fw - 40), str(fy + fh // 2)], check=False)
    focus(frame)
    bar = (fx, fy + fh - 90, fw, 90)
    # The board alone, without the clocks beside it.
    board = (fx, fy, fw * 33 // 100, fh * 53 // 100)

    keys_of_the_set(pid, frame)
    focus(frame)
    key("ctrl+n")
    time.sleep(1)

    # Space: the engine takes the side to move and plays for it, or plays at once what it
    # found so far: a game of more than twenty plies.
    for _ in range(40):
        key("space")
        time.sleep(0.35)
    time.sleep(2)
    played = crop("played", board)

    # "*": the game replayed from its start; Escape stops it, and the user stays where he
    # was: the game window in front, the board no longer moving.
    key("asterisk")
    time.sleep(1.5)
    key("Escape")
    time.sleep(1)
    stopped = crop("replay_stopped", board)
    time.sleep(2)
    later = crop("replay_later", board)
    moved = differing(stopped, later)
    note(f"replay: Escape after 1.5 s; pixels the board changed in the 2 s after: {moved}")
    if moved != 0:
        fail("the replay went on after Escape")
    if buttons_in_front(bar):
        fail("Escape during the replay brought the database window to the front")
    if differing(stopped, played) == 0:
        fail("the replay did not move the board back")

    # Alt+F4: the question; Cancel returns to the game, the program goes on.
    question = ask_close(pid, "close_cancelled")
    if question:
        key("Escape")
        poll("Cancel closes the question", lambda: question not in windows(pid), 20)
        time.sleep(2)
        if program.poll() is not None:
            fail(f"the program ended after Cancel (status {program.returncode})")
            return
        if not window_named(pid, MAIN_TITLE):
            fail("the main window went away after Cancel")
        note("close: Cancel returned to the game; the program runs on")
        focus(frame)
        # The game goes on at its end (the last button under the board, where the replay
        # left it before): the engine still answers Space.
        click(fx + 351, fy + 581)
        time.sleep(1)
        before = crop("after_cancel", board)
        # Space, and Space again: the engine plays at once what it found so far.
        key("space")
        time.sleep(1)
        key("space")
        time.sleep(1)
        after = crop("engine_after_cancel", board)
        if differing(before, after) <= 0:
            fail("the engine made no move on Space after Cancel")
        else:
            note("close: the engine played on Space after Cancel")

    # Alt+F4 again, and OK: the program ends and the autosave keeps the game with a result.
    question = ask_close(pid, "close_confirmed")
    if question:
        key("Return")
        try:
            code = program.wait(timeout=END_BOUND)
            note(f"close: the program ended after OK with status {code}")
            if code != 0:
                fail(f"the program ended with status {code}")
        except subprocess.TimeoutExpired:
            fail(f"the program still ran {END_BOUND} s after OK")
            return
        saved = last_autosaved()
        note(f"autosave: last game (plies, result): {saved}")
        # The game played by Space (how many plies the engine made depends on the machine).
        if not saved or saved[0] < 4 or saved[1] in ("*", "-"):
            fail(f"the autosave's last game is not the game with a result: {saved}")
        # The key file files the game saved into the set (its second) once, under its
        # opening's code.
        saved_in = key_entries(2)
        note(f"the openings key files game 2 in {saved_in}")
        if saved_in is not None and (len(saved_in) != 1 or not saved_in[0].startswith("D11 /")):
            fail(f"the openings key files the saved game in {saved_in}, not once under D11")


if __name__ == "__main__":
    sys.exit(main(journey, ending="journey"))
