#!/usr/bin/env python3
"""The talking coach on the engine's answer to a blunder, and a game changed by the
full-game analysis kept when a new game replaces it, driven with xdotool on a virtual X
screen.

Run by coach_analysis_journey.sh inside xvfb-run, with the shared steps of
drive_program.py; each step waits for what it expects with a deadline.

Environment: PROGRAM, XDG_CONFIG_HOME, ZH_LAYOUT_JSON, WORK, ARTIFACTS, HERE, LIST_GAMES
(zh_list_games), PGN_EXTRACT, AUTOSAVE (the autosave database's base path).
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_program as th  # noqa: E402

SWING = ("changes a lot", "was a surprise", "opinion has changed", "position differently")


def board_moved(before, shot):
    return th.changed_squares(before, shot)


def play(pid, moves):
    """The user's moves, each answered by the engine: the board changes beyond the
    move's own squares and then stands still. The screen after the last answer."""
    shot = th.screen("start")
    for n, (frm, to) in enumerate(moves):
        before = th.screen(f"before_{n}")
        th.drag(frm, to)

        def answered():
            first = th.screen(f"after_{n}")
            if not [s for s in board_moved(before, first) if s not in (frm, to)]:
                return False
            time.sleep(1.5)
            return th.same_part("board", first, th.screen(f"after_{n}"))

        if not th.poll(f"{frm}-{to}: the engine answers", answered, 90):
            return None
        shot = th.screen(f"after_{n}")
    return shot


def coach_line(shot):
    return " ".join(th.read_part(shot, "messageLine").split())


def autosaved():
    out = subprocess.run([os.environ["LIST_GAMES"], os.environ["AUTOSAVE"]], capture_output=True, text=True).stdout
    return [g for g in re.split(r"(?=\[Event )", out) if g.strip()]


def journey(program):
    pid = program.pid
    frame = th.main_window(pid)
    if not frame:
        return
    th.poll("the start-up's end", th.idle, 60)
    th.close_message_log(pid, frame)
    th.take_keys(frame)
    # 1.d4, 2.Qd3, 3.Qa6: the queen stands where the b-pawn, the knight or the bishop
    # takes it, and the engine's score swings by the queen.
    last = play(pid, [("d2", "d4"), ("d1", "d3"), ("d3", "a6")])
    if not last:
        th.fail("the game against the engine did not get to the queen's loss")
        return
    said = coach_line(last)
    th.note(f"the coach after the engine's answer to 3.Qa6: {said!r}")
    if not any(words in said for words in SWING):
        th.fail(f"the coach made no swing remark on the engine's answer: {said!r}")

    # Ctrl+Y, OK: the full-game analysis at its settings (a second a position).
    th.close_message_log(pid, frame)
    if not th.run_job(pid, frame, "ctrl+y", "the full analysis", 300):
        return
    games_before = len(autosaved())
    # Ctrl+N: a new game replaces the analysed one, which the autosave keeps.
    th.take_keys(frame)
    th.key("ctrl+n")
    kept = th.poll("the analysed game in the autosave", lambda: len(autosaved()) > games_before and autosaved(), 30)
    if not kept:
        th.fail("the analysed game was not kept when the new game replaced it")
        return
    game = kept[-1]
    path = os.path.join(th.WORK, "kept.pgn")
    with open(path, "w", encoding="latin-1") as out:
        out.write(game)
    th.note("kept: " + " ".join(game.split()))
    if "[Annotator " not in game:
        th.fail("the kept game has no annotator: it is not the analysed one")
    log = os.path.join(th.WORK, "kept.log")
    subprocess.run([os.environ["PGN_EXTRACT"], "-s", "-l", log, path], capture_output=True, check=False)
    errors = open(log, encoding="latin-1").read() if os.path.exists(log) else ""
    if errors.strip():
        th.fail(f"pgn-extract does not read the kept game: {errors.strip()}")
    if re.search(r"(?<![-\w])--(?![-\w])", re.sub(r"\{[^}]*\}", " ", game)):
        th.fail("the kept game holds a null move")


if __name__ == "__main__":
    sys.exit(th.main(journey))
