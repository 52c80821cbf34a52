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
from drive_program import (FOLDER, LAYOUT, MAIN_TITLE, WORK, crop, fail, focus, game_line, geometry,  # noqa: E402
                           key, buttons_in_front, list_set, main, main_window, note, ocr, poll, ready_frame, screen,
                           start_program, stored_games, window_named, windows)

GAMES = os.environ["GAMES"]
QUESTION = r"Which result.*Cancel"  # the question for an unfinished game's result
END_BOUND = 60  # seconds for the program to end after the question's OK
# A game of up to this many plies ends without the question for its result; the long
# game is played past it.
SHORT_PLIES = 16
LONG_PLIES = 18
SPACE_BOUND = 120  # seconds for Space to bring a game's plies
SHORT_GAME = 8  # the plies of the game closed without the question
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
    listed = list_set(GAMES, SET, "--key", str(game))
    if listed.returncode != 0:
        fail(f"the set's openings key: {listed.stderr.strip()}")
        return None
    return listed.stdout.splitlines()


def plies():
    return len(game_line()[0])


def play_on_space(count, step):
    """Space, each press waited for until the program records a move, until the game
    holds `count` plies: its moves, or None (a failure) when they do not come within
    SPACE_BOUND seconds."""
    end = time.monotonic() + SPACE_BOUND
    while plies() < count:
        if time.monotonic() > end:
            fail(f"{step}: Space brings {count} plies: {plies()} within {SPACE_BOUND} s")
            return None
        before = plies()
        key("space")
        poll(f"{step}: a move on Space", lambda: plies() > before, 5, failing=False)
    note(f"{step}: {plies()} plies played on Space")
    return game_line()[0]


def ask_close(program, step):
    """Alt+F4 on the game window: the question for the game's result comes. A box that
    comes instead (the engine still searching cannot close) is read, answered with Return
    and the close tried again. A program that ends instead is a failure that says so. The
    question's window."""
    pid = program.pid
    for attempt in range(3):
        before = set(windows(pid))
        key("alt+F4")
        came = poll(f"{step}: Alt+F4 brings a window or ends the program",
                    lambda: "ended" if program.poll() is not None else
                    next((w for w in windows(pid) if w not in before), None), 30)
        if came == "ended":
            fail(f"{step}: the program ended on Alt+F4 without the question ({plies()} plies, "
                 f"status {program.returncode})")
            return None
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


def short_game_close():
    """The program started again, a new game of eight plies on Space: Alt+F4 ends the
    program at once with status 0 and no question, and the autosave keeps the moves
    with "*"."""
    # The layout file of the run before goes: the new program's own is waited for.
    os.remove(LAYOUT)
    program = start_program("program_short.log")
    try:
        frame = ready_frame(program.pid)
        if not frame:
            return
        for _ in range(3):
            key("ctrl+n")
            if poll("short game: Ctrl+N, a game without moves", lambda: plies() == 0, 10, failing=False):
                break
        else:
            fail(f"short game: Ctrl+N leaves {plies()} plies")
            return
        # (A game of more than four engine moves is worth keeping.)
        moves = play_on_space(SHORT_GAME, "short game")
        if moves is None or len(moves) > SHORT_PLIES:
            return
        key("alt+F4")
        try:
            code = program.wait(timeout=END_BOUND)
        except subprocess.TimeoutExpired:
            fail(f"short game: the program still ran {END_BOUND} s after Alt+F4 ({len(moves)} plies)")
            return
        note(f"short game: Alt+F4 ended the program with status {code} after {len(moves)} plies")
        if code != 0:
            fail(f"short game: the program ended with status {code}")
        saved = last_autosaved()
        note(f"short game: the autosave's last game (plies, result): {saved}")
        if saved != (len(moves), "*"):
            fail(f"short game: the autosave's last game is {saved}, not the {len(moves)} plies with *")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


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

    # Space: the engine takes the side to move and plays for it at once: a game longer
    # than the ones that end without the question for their result.
    if not poll("Ctrl+N: a game without moves", lambda: plies() == 0, 30):
        return
    moves = play_on_space(LONG_PLIES, "game")
    if moves is None:
        return
    crop("played", board)

    # "*": the game replayed from its start; Escape stops it, and the user stays where he
    # was: the game window in front, the shown move no longer moving.
    key("asterisk")
    poll("*: the replay goes back to the game's start", lambda: game_line()[1] < len(moves), 10)
    time.sleep(1.5)
    key("Escape")
    time.sleep(1)
    stopped = game_line()[1]
    crop("replay_stopped", board)
    time.sleep(2)
    later = game_line()[1]
    note(f"replay: Escape after 1.5 s at ply {stopped} of {len(moves)}; 2 s later at ply {later}")
    if later != stopped:
        fail(f"the replay went on after Escape: ply {stopped}, then {later}")
    if buttons_in_front(bar):
        fail("Escape during the replay brought the database window to the front")
    if stopped >= len(moves):
        fail("the replay did not move the game back")

    # Alt+F4: the question; Cancel returns to the game, the program goes on.
    question = ask_close(program, "close_cancelled")
    if question:
        key("Escape")
        poll("Cancel closes the question", lambda: question not in windows(pid), 20)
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
        if poll("the last button: the game's end shown", lambda: game_line()[1] == len(game_line()[0]), 10):
            before = plies()
            key("space")
            if poll("Space after Cancel: the engine's move", lambda: plies() > before, 30):
                note(f"close: the engine played on Space after Cancel ({plies()} plies)")

    # Alt+F4 again, and OK: the program ends and the autosave keeps the game with a result.
    question = ask_close(program, "close_confirmed")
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
        if not saved or saved[0] != plies() or saved[1] in ("*", "-"):
            fail(f"the autosave's last game is not the game of {plies()} plies with a result: {saved}")
        # The key file files the game saved into the set (its second) once, under its
        # opening's code.
        saved_in = key_entries(2)
        note(f"the openings key files game 2 in {saved_in}")
        if saved_in is not None and (len(saved_in) != 1 or not saved_in[0].startswith("D11 /")):
            fail(f"the openings key files the saved game in {saved_in}, not once under D11")

    # A short game closes without the question.
    short_game_close()


if __name__ == "__main__":
    sys.exit(main(journey, ending="journey"))
