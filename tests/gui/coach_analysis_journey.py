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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_program as th  # noqa: E402
from game_clocks import legal_moves, stockfish  # noqa: E402

STOCKFISH = os.environ.get("STOCKFISH", "/usr/games/stockfish")

SWING = ("changes a lot", "was a surprise", "opinion has changed", "position differently")


def queen_blunder(line):
    """The queen's move from d3 after the moves `line` that loses most, as stockfish
    judges the answer (its score for Black at depth 8): the queen left where a cheaper
    piece takes it."""
    worst, lost = None, None
    for move in legal_moves(STOCKFISH, line):
        if not move.startswith("d3"):
            continue
        scores = [int(m.group(1)) for m in (re.search(r" score cp (-?\d+)", text)
                                            for text in stockfish(STOCKFISH, line + [move], "go depth 8")) if m]
        if scores and (lost is None or scores[-1] > lost):
            worst, lost = move, scores[-1]
    return worst, lost


def play(line, move):
    """The user's move after `line`, answered by the engine, as the program records
    them; the screen after the answer and the line, or (None, None)."""
    played = th.play_answered(line, move[:2], move[2:])
    if not played:
        return None, None
    th.note(f"the game: {' '.join(played)}")
    return th.screen(f"after_{len(played)}"), played


def coach_line(shot):
    return " ".join(th.read_part(shot, "messageLine").split())


def autosaved():
    # A copy: the program may hold the set while the journey reads it. Before the first
    # game is kept there is no set: no games.
    if not os.path.exists(os.environ["AUTOSAVE"] + ".tqh"):
        return []
    listed = th.list_set(os.environ["LIST_GAMES"], os.environ["AUTOSAVE"])
    if listed.returncode != 0:
        th.fail(f"the autosave database: {listed.stderr.strip()}")
    out = listed.stdout
    return [g for g in re.split(r"(?=\[Event )", out) if g.strip()]


def journey(program):
    pid = program.pid
    frame = th.ready_frame(pid)
    if not frame:
        return
    # 1.d4 and 2.Qd3, then the queen's move to where the engine takes it (3.Qa6 when
    # the engine's answers leave it): the engine's score swings by the queen.
    line, shot = [], None
    for move in ("d2d4", "d1d3", None):
        if move is None:
            move, lost = queen_blunder(line)
            if not move or lost < 500:
                th.fail(f"after {' '.join(line)} no queen's move loses the queen ({move}: {lost})")
                return
        shot, line = play(line, move)
        if not line:
            th.fail("the game against the engine did not get to the queen's loss")
            return
    # The remark comes with the engine's answer, or just after it.
    said = th.poll("the coach's swing remark",
                   lambda: (lambda text: text if any(words in text for words in SWING) else None)(
                       coach_line(th.screen("coach"))), 20, failing=False)
    said = said or coach_line(shot)
    th.note(f"the coach after the engine's answer to {move}: {said!r}")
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
