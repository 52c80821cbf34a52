#!/usr/bin/env python3
"""Mate puzzles made in the database window from a set of games that end in a mate,
the set of puzzles opened, and two puzzles solved on the board by dragging the mating
piece: at once (the full points, 100 %) and after one help (less), driven with xdotool
on a virtual X screen.

Run by mate_training_journey.sh inside xvfb-run, with the program's environment set.
Each step waits for what the screen shows with a deadline, never for a fixed time; a
step that does not come fails the journey, which goes on with the next step where it
can. The screens stay in the artifact folder.

Once the program has ended, the list tool reads the set of puzzles back.

Environment: that of drive_program.py, and GAMES (zh_list_games).
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (FOLDER, REST, Places, buttons_in_front, click, click_row, drag, fail, focus,  # noqa: E402
                           end_program, geometry, key, main, main_window, note, ocr_line, poll, rest, stored_games,
                           type_text, window_named, windows)

PUZZLES = os.path.join(FOLDER, "mate0.tqh")  # where the mate training stores its puzzles
GAMES = os.environ["GAMES"]


def make_puzzles(pid, place):
    """Shift+Alt+T from the first game: the internal messages name a mate in one for each
    game, the job ends by itself and the database window has its buttons back."""
    key("shift+alt+t")
    ask = poll("Shift+Alt+T: the question for the first game", lambda: window_named(pid, r"^Start with game"), 30)
    if not ask:
        return False
    focus(ask)
    key("Return")

    def mates():
        dump = window_named(pid, r"^Internal messages")
        # (the last line is the chosen one, light on blue)
        text = ocr_line("made", geometry(dump), threshold=False) if dump else ""
        found = re.findall(r"MATE in (\d+) ([KQRBN]?[a-h][1-8]-[a-h][1-8])", text)
        return len(found) == 3 and buttons_in_front(place.bar()) and (found, text)

    made = poll("the internal messages name three mates and the job ends", mates, 120)
    if not made:
        return False
    note(f"made: {made[1]}")
    if any(n != "1" for n, _ in made[0]):
        fail(f"not three mates in one: {made[0]}")
    if not os.path.isfile(PUZZLES):
        fail(f"no set of puzzles at {PUZZLES}")
        return False
    return True


def open_puzzles(pid, place):
    """Ctrl+O, the puzzles' set named in the file dialog: the list shows the puzzles."""
    key("ctrl+o")
    dialog = poll("Ctrl+O: the file dialog", lambda: window_named(pid, r"^Open"), 30)
    if not dialog:
        return False
    focus(dialog)
    key("ctrl+a")
    type_text(PUZZLES)
    key("Return")
    listed = poll("the puzzles in the list",
                  lambda: (lambda t: "M1.Q.h4" in t and "M1.R.h2" in t and t)(ocr_line("puzzles", place.rows())), 60)
    if listed:
        note(f"puzzles: {listed}")
    return bool(listed)


def load_puzzle(pid, place, row, step):
    """Row `row` of the list chosen and loaded; the query read and answered with OK. The
    question's window."""
    click_row(place, row)
    click(*place.at(517, 976), then=REST)  # Load
    query = poll(f"{step}: the query", lambda: window_named(pid, r"^Training questions [^:]"), 30)
    if not query:
        return None
    asked = poll(f"{step}: the query's text", lambda: (lambda t: "question" in t and t)(
        ocr_line(f"{step}_query", geometry(query))), 20)
    note(f"{step}: query: {asked}")
    if asked and not re.search(r"holds 1 training question\. You can score 240 points", asked):
        fail(f"{step}: the query does not offer one question of 240 points: {asked}")
    focus(query)
    key("Return")
    return poll(f"{step}: the question beside the board", lambda: window_named(pid, r"^Training questions: "), 30)


def read_box(step, question, pattern):
    """The question's box once it shows `pattern`: (its text, the match)."""
    def shown():
        text = ocr_line(step, geometry(question))
        found = re.search(pattern, text)
        return found and (text, found)

    return poll(f"{step}: the box shows {pattern}", shown, 30)


def solve(pid, place, row, start, end, helps, step):
    """Puzzle `row` loaded, `helps` helps asked for with the box's button, the mate
    dragged from `start` to `end`: (points scored, points to win, total percentage), or
    None. The box closed with Continue."""
    question = load_puzzle(pid, place, row, step)
    if not question:
        return None
    qx, qy, _, _ = geometry(question)
    asked = read_box(f"{step}_asked", question, r"Points to win (\d+)")
    if not asked:
        return None
    to_win = int(asked[1].group(1))
    note(f"{step}: asked: {asked[0]}")
    for h in range(helps):
        click(qx + 85, qy + 566, then=REST)  # Help
        helped = read_box(f"{step}_help{h + 1}", question, r"Check all .*Points to win (\d+)")
        if not helped:
            return None
        to_win = int(helped[1].group(1))
        note(f"{step}: after help {h + 1}: {helped[0]}")
    drag(place.square(start), place.square(end))
    answered = read_box(f"{step}_answered", question,
                        r"This is mate in 1.*Points scored (\d+) ?/ ?(\d+) .*Total (\d+) ?/ ?(\d+) ?= ?(\d+) ?%")
    if not answered:
        return None
    note(f"{step}: answered: {answered[0]}")
    scored, out_of, total, total_of, percent = (int(answered[1].group(i)) for i in range(1, 6))
    if out_of != 240 or total != scored or total_of != 240:
        fail(f"{step}: the box reads {answered[0]}")
    click(qx + 85, qy + 566, then=REST)  # Continue
    poll(f"{step}: Continue closes the box", lambda: question not in windows(pid), 20)
    return scored, to_win, percent


def steps(pid):
    frame = main_window(pid)
    if not frame:
        return
    focus(frame)
    rest()
    place = Places(frame)
    key("F12")
    if not poll("F12: the set's games in the database window", lambda: "Cabrera" in ocr_line("set", place.rows()), 60):
        return
    if not make_puzzles(pid, place):
        return
    focus(frame)
    if not open_puzzles(pid, place):
        return

    # The first puzzle (Qe7-h4) at once and without help: the full points.
    first = solve(pid, place, 1, "e7", "h4", 0, "first")
    if first:
        scored, to_win, percent = first
        note(f"first: at once: {scored} of {to_win} points to win, {percent} %")
        if scored != to_win or to_win != 240 or percent != 100:
            fail(f"a mate played at once scores {scored} of {to_win}, {percent} %")

    # The second (Rh1-h2) after one help: less than its full points, and what the box
    # said is left to win.
    focus(frame)
    key("F12")
    poll("F12: the puzzles again", lambda: "M1.R.h2" in ocr_line("puzzles_again", place.rows()), 30)
    second = solve(pid, place, 2, "h1", "h2", 1, "second")
    if second:
        scored, to_win, percent = second
        note(f"second: after one help: {scored} of 240 ({to_win} to win after the help), {percent} %")
        if not 0 < scored < 240 or scored != to_win or abs(percent - scored * 100 / 240) > 1:
            fail(f"a mate played after one help scores {scored} of 240 ({to_win} to win), {percent} %")


def journey(program):
    """The steps, SIGTERM, and the set of puzzles read back: the three positions, each
    with its game's mating move."""
    steps(program.pid)
    end_program(program)
    if not os.path.isfile(PUZZLES):
        return
    puzzles = stored_games(GAMES, os.path.splitext(PUZZLES)[0])
    if puzzles is not None:
        note("the set of puzzles: " + " | ".join(f"{tags.get('FEN', 'start')} {' '.join(moves)}"
                                                   for tags, moves in puzzles))
        if [moves for _, moves in puzzles] != [["Qh4"], ["Rh2"], ["Qd4"]]:
            fail(f"the set of puzzles holds {len(puzzles)} positions, not the three mates Qh4, Rh2 and Qd4")


if __name__ == "__main__":
    sys.exit(main(journey, ending="journey"))
