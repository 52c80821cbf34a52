#!/usr/bin/env python3
"""A newcomer's game checked for blunders with training questions, one question
answered after its first 15 seconds, then played on against the engine with the tutor
on: a move taken back while the engine thinks and the engine's best move played again,
driven with xdotool on a virtual X screen.

Run by question_takeback_journey.sh inside xvfb-run, with the program's environment
set. The steps (the program's windows and dialogs, the keys, the layout file's moves
and ply, tesseract reads of the question's box) are those of drive_program.py. Each
step waits for what it expects with a deadline; a step that does not come fails the
journey. The countdown and the score are read from the question's box, the only place
that shows them; the moves and the cursor from the layout file.

Environment: that of drive_program.py, and STOCKFISH (the reference engine that names
the best move), PGN_EXTRACT, GAMES (zh_list_games) and AUTOSAVE (the autosave
database's base path).
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (REST, click, close_message_log, drag_recorded, drag_squares, end_program, fail,  # noqa: E402
                           focus, geometry, idle, key, layout, list_set, main, main_window, new_dialog, new_game, note,
                           ocr_line, poll, rest, run_job, screen, shown_line, take_keys, uci_games, windows)

STOCKFISH = os.environ["STOCKFISH"]
GAMES = os.environ["GAMES"]
AUTOSAVE = os.environ["AUTOSAVE"]
# 4.Nc3 leaves the bishop on c4 to 4...dxc4, Black's one good answer. The game goes on
# past it: the check asks no question at the game's last move.
MOVES = "e2e4 c7c5 g1f3 e7e6 f1c4 d7d5 b1c3 d5c4 e1g1 b8c6".split()
BLUNDER_PLY = 7  # the cursor after 4.Nc3
# The engine's thinking past which the tutor judges the user's move.
TUTOR_THINKS = 7


def layout_ply():
    try:
        return layout().get("ply", -1)
    except (OSError, ValueError):
        return -1


def enter_game(pid, frame):
    """Ctrl+N, Alt+F2 (the engine analyses and plays no side) and the game's moves
    dragged, each waited for in the layout file."""
    if not new_game(pid, frame):
        return False
    key("alt+F2")
    time.sleep(2)
    for i, move in enumerate(MOVES):
        if not drag_recorded(MOVES[:i], move):
            screen("not_recorded")
            return False
    return True


def countdown(step, box):
    """The seconds left that the question's box shows (h:mm:ss), or None; read in black
    and white and, where the light digits on their dark ground are lost there, in grey."""
    for threshold in (True, False):
        found = re.search(r"(\d):(\d\d):(\d\d)", ocr_line(step, box, threshold=threshold))
        if found:
            return int(found.group(1)) * 3600 + int(found.group(2)) * 60 + int(found.group(3))
    return None


def question_after_15s(pid, frame):
    """Stepped to 4.Nc3 (its main line chosen where Right offers the check's line) and once more: the question for Black's answer, its countdown from
    0:05:00; 4...dxc4 dragged once the countdown has passed 0:04:45 scores 10 of 10."""
    take_keys(frame)
    key("Home")
    for _ in range(BLUNDER_PLY - 1):
        key("Right")
        time.sleep(0.2)
    if not poll("the cursor at 3...d5", lambda: layout_ply() == BLUNDER_PLY - 1, 20):
        return False
    # 4.Nc3 carries the check's line: Right offers the choice, its main line chosen.
    key("Right")
    if not poll("Right: the choice of 4.Nc3 and the check's line", lambda: layout_ply() == BLUNDER_PLY, 3,
                failing=False):
        screen("choice")
        key("Return")
    if not poll("the cursor at 4.Nc3", lambda: layout_ply() == BLUNDER_PLY, 20):
        note(f"the layout file's ply: {layout_ply()}")
        screen("not_at_blunder")
        return False
    shown = windows(pid)
    key("Right")

    def box_named():
        return next(((w, name) for w, name in windows(pid, named=True, log=False).items()
                     if w not in shown and name.startswith("Training questions")), None)

    found = poll("Right at 4.Nc3: the training's box", box_named, 30)
    if found and ":" not in found[1]:
        # A query that names the game's questions comes first: Return takes it.
        note(f"the query: {ocr_line('query', geometry(found[0]))}")
        focus(found[0])
        key("Return")
        shown[found[0]] = found[1]
        found = poll("the question's box after the query", box_named, 30)
    if not found:
        note(f"the program's windows: {windows(pid, named=True)}; the layout file's ply: {layout_ply()}")
        screen("no_question")
        return False
    question = found[0]
    note(f"the question's box: {found[1]}")
    asked = time.monotonic()
    box = geometry(question)
    first = poll("the question's countdown", lambda: countdown("asked", box), 20)
    note(f"the countdown first read {first} s left, {time.monotonic() - asked:.0f} s after the box came")
    if first is None or not 290 <= first <= 300:
        fail(f"the question's countdown does not start at 0:05:00: {first} s")
        return False
    # The program's own countdown says when 15 s have gone.
    if not poll("the countdown passes 0:04:45", lambda: (countdown("waiting", box) or 999) <= 285, 60):
        return False
    note(f"4...dxc4 {time.monotonic() - asked:.0f} s after the question came")
    # The question turns the board to Black's side; the layout file may not say so yet.
    if layout().get("flipped", False):
        drag_squares("d5", "c4")
    else:
        drag_squares("e4", "f5")  # where d5 and c4 stand on the turned board
    rest()

    def scored():
        text = ocr_line("answered", box)
        found = re.search(r"Points scored (\d+) ?/ ?(\d+)", text)
        return found and (text, int(found.group(1)), int(found.group(2)))

    answered = poll("the question's score", scored, 30)
    if not answered:
        return False
    note(f"answered: {answered[0]}")
    if answered[1:] != (10, 10):
        fail(f"the right answer after 15 s scores {answered[1]}/{answered[2]}, not 10/10")
    x, y, _, _ = box
    click(x + 85, y + 566, then=REST)  # Continue
    poll("Continue closes the question's box", lambda: question not in windows(pid), 20)
    return True


def best_move(line):
    """Stockfish's first choice after the moves `line`, at a fixed depth on one thread."""
    commands = f"setoption name Threads value 1\nposition startpos moves {' '.join(line)}\ngo depth 16\n"
    proc = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    proc.stdin.write(commands)
    proc.stdin.flush()
    move = None
    for out in proc.stdout:
        if out.startswith("bestmove"):
            move = out.split()[1]
            break
    proc.stdin.write("quit\n")
    proc.stdin.close()
    proc.wait()
    return move


def answered_without_warning(pid, line, move, step):
    """`move` recorded after `line`, then the engine's answer with no box of the tutor
    before it: the line with both and the engine's thinking time, or None."""
    shown = windows(pid)
    began = time.monotonic()
    warned = []

    def answer():
        box = new_dialog(pid, shown)
        if box and not warned:
            warned.append(ocr_line(f"{step}_warning", geometry(box)))
            fail(f"{step}: the tutor warns of {move}, stockfish's first choice: {warned[0]}")
            key("Escape")
        now = shown_line()
        return now if len(now) == len(line) + 2 and now[:len(line) + 1] == line + [move] else None

    got = poll(f"{step}: the engine's answer to {move}", answer, 120)
    return got and (got, time.monotonic() - began)


def take_back_then_best(pid, frame):
    """From the game's end, out of the engine's analysis, the engine playing Black at 20 s a move and the tutor on:
    stockfish's first choice answered with no warning; the next first choice taken back
    with Ctrl+Left while the engine thinks and played again: the engine answers after
    thinking past the tutor's 7 s, and the tutor warns of nothing. The line played, or
    None."""
    take_keys(frame)
    for _ in range(4):
        key("End")
        key("Right")
        if poll("End: the cursor at the game's end", lambda: layout_ply() == len(MOVES), 3, failing=False):
            break
    else:
        fail(f"End leaves the cursor at ply {layout_ply()}, not at the game's end")
        screen("not_at_end")
        return
    line = list(MOVES)
    move = best_move(line)
    note(f"stockfish's first choice after 5...Nc6: {move}")
    if not move or not drag_recorded(line, move):
        return
    got = answered_without_warning(pid, line, move, "first")
    if not got:
        return
    line = got[0]
    note(f"the engine answered {line[-1]} after {got[1]:.0f} s")

    move = best_move(line)
    note(f"stockfish's first choice next: {move}")
    if not move or not drag_recorded(line, move):
        return
    time.sleep(1)
    if shown_line() != line + [move]:
        fail(f"the engine answered {move} within a second: no thinking to interrupt")
        return
    take_keys(frame)
    key("ctrl+Left")
    if not poll("Ctrl+Left takes the move back", lambda: layout_ply() == len(line), 20):
        return
    note(f"taken back to ply {layout_ply()}: {' '.join(shown_line()[-2:])}")
    screen("taken_back")
    if not drag_recorded(line, move):
        return
    got = answered_without_warning(pid, line, move, "again")
    if not got:
        return
    note(f"after the take-back the engine answered {got[0][-1]} after {got[1]:.0f} s")
    if got[1] < TUTOR_THINKS:
        fail(f"the engine answered within {got[1]:.0f} s: the tutor had nothing to judge")
    screen("played_again")
    return got[0]


def check_stored(line):
    """The game kept at exit, the autosave's last game: its main line is the line played,
    the move taken back and played again in it once."""
    listed = list_set(GAMES, AUTOSAVE)
    if listed.returncode != 0:
        fail(f"the autosave database: {listed.stderr.strip()}")
        return
    games = uci_games(listed.stdout)
    if not games:
        fail("the autosave database holds no game")
        return
    stored = games[-1][3]
    note(f"stored: {' '.join(stored)}")
    if stored != line:
        fail(f"the stored game's line is {' '.join(stored)}, not the line played {' '.join(line)}")


def journey(program):
    pid = program.pid
    frame = main_window(pid)
    if not frame:
        return
    poll("the start-up's end", idle, 60)
    close_message_log(pid, frame)
    if not enter_game(pid, frame):
        return
    # The settings check White's moves at 5 s a move; the user ticks "Training questions" (its
    # letter is also that of "Time" and "Check the variations": the third Alt+T reaches it,
    # Space ticks it).
    if not run_job(pid, frame, "ctrl+shift+b", "the blunder check", 300, ("alt+t",) * 3 + ("space",)):
        return
    # Alt+F2 again: the engine no longer analyses; the game's questions are asked.
    take_keys(frame)
    key("alt+F2")
    time.sleep(2)
    question_after_15s(pid, frame)
    line = take_back_then_best(pid, frame)
    end_program(program)
    if line:
        check_stored(line)


if __name__ == "__main__":
    sys.exit(main(journey, ending="running"))
