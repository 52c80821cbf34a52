#!/usr/bin/env python3
"""A newcomer's game entered with the engine analysing, checked for blunders by time and
then given a correspondence analysis that the user stops, driven with xdotool on a
virtual X screen.

Run by judged_moves_journey.sh inside xvfb-run, with the program's environment set. The
steps (the program's windows and dialogs, the keys, the layout file, the screenshots,
a job's run and the PGN's main line) are those of drive_program.py. Each step waits
for what it expects with a deadline; a step that does not come fails the journey. The
screens and the game kept at the end stay in the artifact folder.

Environment: that of drive_program.py, and GAMES (zh_list_games), AUTOSAVE and
PGN_EXTRACT.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (ARTIFACTS, JOURNEY, WORK, close_message_log, drag_recorded, end_program,  # noqa: E402
                           fail, focused, game_line, idle, key, layout, list_set, main, main_line, main_window,
                           new_dialog, new_game, note, poll, run, run_job, screen, take_keys, windows)

GAMES = os.environ["GAMES"]
AUTOSAVE = os.environ["AUTOSAVE"]
PGN_EXTRACT = os.environ["PGN_EXTRACT"]
# White gives a pawn with 4.Nc3, a knight with 6.Nd5 and the exchange with 9.Rxe7+.
MOVES = "e2e4 c7c5 g1f3 e7e6 f1c4 d7d5 b1c3 d5c4 e1g1 b8c6 c3d5 e6d5 e4d5 d8d5 f1e1 g8e7 e1e7 f8e7".split()
SAN = "e4 c5 Nf3 e6 Bc4 d5 Nc3 dxc4 O-O Nc6 Nd5 exd5 exd5 Qxd5 Re1+ Nge7 Rxe7+ Bxe7".split()


def enter_game(pid, frame):
    """Ctrl+N, Alt+F2 (the engine analyses and plays no side), the game's moves dragged up
    to 9.Rxe7+; Alt+F2 again and Space: the engine plays black's last move (a game with a
    move of the engine's is kept at exit)."""
    if not new_game(pid, frame):
        return False
    key("alt+F2")
    time.sleep(2)
    for i, move in enumerate(MOVES[:-1]):
        if not drag_recorded(MOVES[:i], move):
            return False
    take_keys(frame)
    key("alt+F2")
    time.sleep(1)
    key("space")
    # The engine's move as the program records it.
    return poll("Alt+F2: the engine plays black's ninth move",
                lambda: len(game_line()[0]) == len(MOVES) and game_line()[0][:-1] == MOVES[:-1], 120)


def message_line(step):
    """The words that tesseract reads in the pane below the board (left of the panel)."""
    parts = layout()
    x, y, w, h = parts["board"]
    shot = screen(step)
    part = os.path.join(WORK, "below.png")
    subprocess.run(["convert", shot, "-crop", f"{w + 2 * x}x{1000 - y - h}+0+{y + h}", "+repage", "-resize", "200%",
                    part], check=False)
    return " ".join(run("tesseract", part, "-", "--psm", "6").split())


def stopped_corr_analysis(pid, frame):
    """Fourteen plies on from the start (where the check left the cursor), Ctrl+Shift+T,
    Return; Escape after 6 s: the job ends and says that it stopped."""
    take_keys(frame)
    start = game_line()[1]
    for _ in range(14):
        key("Right")
    if not poll("Right 14 times: the cursor 14 plies on", lambda: game_line()[1] == start + 14, 20):
        return False
    shown = windows(pid)
    key("ctrl+shift+t")
    dialog = poll("the correspondence analysis: the dialog", lambda: new_dialog(pid, shown), 30)
    if not dialog or not focused(dialog, "the correspondence analysis's dialog"):
        return False
    key("Return")
    poll("the dialog closes", lambda: dialog not in windows(pid), 20)
    time.sleep(6)
    if idle():
        fail("the correspondence analysis ended within 6 s: nothing to stop")
    take_keys(frame)
    key("Escape")
    if not poll("Escape ends the correspondence analysis", idle, 60):
        return False
    words = poll("\"Analysis stopped\" below the board after the stop",
                 lambda: (lambda text: "Analysis stopped" in text and text)(message_line("stopped")), 20)
    note(f"below the board after the stop: {words or message_line('stopped')}")
    return True


def check_kept_game():
    """The game kept at exit, read by pgn-extract: the moves as played are its main line,
    and white's lost pieces carry the blunder check's lines."""
    listed = list_set(GAMES, AUTOSAVE)
    if listed.returncode != 0:
        fail(f"the autosave database: {listed.stderr.strip()}")
    pgn = listed.stdout
    path = os.path.join(ARTIFACTS, f"{JOURNEY}.pgn")
    with open(path, "w", encoding="utf-8") as f:
        f.write(pgn)
    log = os.path.join(WORK, "pgn-extract.log")
    read = subprocess.run([PGN_EXTRACT, "-s", "-l", log, path], capture_output=True, text=True).stdout
    errors = open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else ""
    if errors.strip():
        fail(f"pgn-extract reports: {errors.strip()[:300]}")
    games = [g for g in re.split(r"\n(?=\[Event )", read) if g.strip()]
    if not games:
        fail("the autosave database holds no game pgn-extract reads")
        return
    game = games[-1]
    moves, _ = main_line(game)
    note(f"the kept game's main line: {' '.join(moves)}")
    if moves[:-1] != SAN[:-1] or len(moves) != len(SAN):
        fail(f"the main line is not the game as played: {' '.join(moves)}")
    flat = " ".join(game.split())
    marked = [san for san in ("Nc3", "Nd5", "Rxe7+") if re.search(r"\d+\. " + re.escape(san) + r"( \$\d+)* \(", flat)]
    note(f"white's moves with a line of the check: {marked}")
    if len(marked) < 2:
        fail(f"the check by time marked {marked} of 4.Nc3, 6.Nd5 and 9.Rxe7+")
    # (How many lines the stopped analysis entered depends on the engine's speed.)
    note(f"the kept game holds {flat.count('(')} lines, the check's and the stopped analysis's")
    black = [san for san in ("dxc4", "exd5", "Bxe7") if re.search(r"\d+\.\.\. " + re.escape(san) + r"( \$\d+)* \(", flat)]
    if black:
        fail(f"black's moves carry lines of a check of white's moves: {black}")


def journey(program):
    pid = program.pid
    frame = main_window(pid)
    if not frame:
        return
    poll("the start-up's end", idle, 60)
    close_message_log(pid, frame)
    note("laid out")
    if not enter_game(pid, frame):
        return
    # The settings check white's moves at a second a move.
    if not run_job(pid, frame, "ctrl+shift+b", "the blunder check", 300):
        return
    words = message_line("checked")
    note(f"below the board after the check: {words}")
    if "could not be judged" in words:
        fail(f"the check by time left moves unjudged: {words}")
    stopped_corr_analysis(pid, frame)
    end_program(program)
    check_kept_game()


if __name__ == "__main__":
    sys.exit(main(journey, ending="running"))
