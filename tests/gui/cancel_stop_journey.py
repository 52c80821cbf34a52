#!/usr/bin/env python3
"""The friend level's Cancel, the serious game's Cancel, a stopped engine match and F10
after a cancelled analysis, driven with xdotool on a virtual X screen: each leaves the
clocks, the rating file and the list's place as they were.

Run by cancel_stop_journey.sh inside xvfb-run, with the shared steps of
drive_program.py; each step waits for what it expects with a deadline, and the clocks
are read twice a few seconds apart.

Environment: PROGRAM, XDG_CONFIG_HOME, ZH_LAYOUT_JSON, WORK, ARTIFACTS, HERE, PGN (a copy
of tests/data/pychess_games.pgn).
"""
import os
import re
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drive_program as th  # noqa: E402
from game_clocks import faces, read_face  # noqa: E402
from PIL import Image  # noqa: E402

RATING = os.path.join(th.FOLDER, "rating32.dat")
RECORD_BYTES = 20064  # name[52], games, performance, balance, 4999 entries of 4 bytes, 4 spare
# Game 344 of the file: queen and rook against the king, from its FEN, without moves.
GAME_344 = {"d6", "e3", "a1", "h1"}


# ---- the rating file ----

def rating_records():
    """The rating file's players: [(name, games, balance, [(rating, colour, result)])]
    (colour 0 white; result 2 won, 1 draw, 0 lost); [] without a file."""
    if not os.path.exists(RATING):
        return []
    data = open(RATING, "rb").read()
    if len(data) < 2 or (data[0] << 8 | data[1]) != 11:
        th.fail(f"the rating file is not of version 11: {data[:2].hex()}")
        return []
    records = []
    for at in range(2, len(data) - RECORD_BYTES + 1, RECORD_BYTES):
        name = data[at:at + 52].split(b"\0")[0].decode("cp1252")
        games, _, balance = struct.unpack_from("<iii", data, at + 52)
        entries = [struct.unpack_from("<hBB", data, at + 64 + 4 * i) for i in range(max(0, min(games, 4999)))]
        records.append((name, games, balance, entries))
    return records


def described(records):
    return "; ".join(f"{name!r}: {games} game(s), balance {balance}, " +
                     ", ".join(f"({rating}, {'black' if colour else 'white'}, {('lost', 'draw', 'won')[result] if result < 3 else result})"
                               for rating, colour, result in entries)
                     for name, games, balance, entries in records) or "no rating file"


def rating_note(what):
    records = rating_records()
    th.note(f"rating file {what}: {described(records)}")
    return records


def games_and_balance(records):
    """The one player's game count and balance; (0, 100) without a player."""
    return (records[0][1], records[0][2]) if records else (0, 100)


def standing(records):
    """What a rated game changes: the one player's games, balance and entries (a player
    without games is as good as none)."""
    return (records[0][1], records[0][2], records[0][3]) if records else (0, 100, [])


# ---- the clocks ----

def clock_faces(step):
    """The clocks as tesseract reads them, and the clock's pixels."""
    shot = th.screen(step)
    box = th.layout()["clock"]
    image = Image.open(shot)
    return [read_face(f) for f in faces(image, box)], image.convert("RGB").crop(
        (box[0], box[1], box[0] + box[2], box[1] + box[3])).tobytes()


def clocks_stand(step):
    """Two readings of the clocks 4 s apart: True when both faces read the same and the
    clock's pixels did not change."""
    first, before = clock_faces(f"{step}_clocks_1")
    time.sleep(4)
    second, after = clock_faces(f"{step}_clocks_2")
    th.note(f"{step}: clocks {' '.join(first)}, 4 s later {' '.join(second)}")
    if "?" in first + second:
        th.fail(f"{step}: the clocks cannot be read")
    if first != second or before != after:
        th.fail(f"{step}: a clock runs ({' '.join(first)} -> {' '.join(second)})")
        return False
    return True


# ---- the steps ----

def close_box(pid, box, keys, what):
    """The box or dialog `box` given the keys and awaited until it closes."""
    th.focus(box)
    th.key(*keys)
    th.poll(f"{what} closes", lambda: box not in th.windows(pid), 20)


def friend_cancel(pid, frame):
    """Ctrl+N, Shift+Alt+F, Escape: the clocks stand before and after the box."""
    if not th.new_game(pid, frame):
        return
    clocks_stand("new_game")
    before, _ = clock_faces("friend_before")
    known = set(th.windows(pid))
    th.key("shift+alt+f")
    box = th.poll("Shift+Alt+F: the friend level's box", lambda: th.new_dialog(pid, known), 30)
    if not box:
        return
    th.note(f"Shift+Alt+F: {th.box_text(box, 'friend_box')}")
    close_box(pid, box, ("Escape",), "the friend level's box")
    th.take_keys(frame)
    if clocks_stand("friend_cancelled"):
        now, _ = clock_faces("friend_after")
        if now != before:
            th.fail(f"the friend level's Cancel changed the clocks: {' '.join(before)} -> {' '.join(now)}")
        else:
            th.note("the friend level's Cancel left both clocks standing where they stood")


def serious():
    """Serious mode: the serious bar stands where the main touch box stood."""
    return th.has_parts("board") and not th.has_parts("touchBox")


def start_rated(pid, frame):
    """Ctrl+Shift+R, each dialog it brings (the blitz clock, the rated game) taken with
    Return: True once serious mode shows."""
    th.take_keys(frame)
    known = set(th.windows(pid))
    th.key("ctrl+shift+r")
    answered = 0

    def next_dialog():
        nonlocal answered
        if serious() and not th.new_dialog(pid, known):
            return True
        dialog = th.new_dialog(pid, known)
        if dialog:
            th.note(f"Ctrl+Shift+R: {th.windows(pid).get(dialog)}: {th.box_text(dialog, f'rated_dialog_{answered}')[:160]}")
            close_box(pid, dialog, ("Return",), "the dialog")
            answered += 1
        return False

    return bool(th.poll("Ctrl+Shift+R: serious mode", next_dialog, 60))


def click_cancel(bar, step):
    """The serious bar's Cancel clicked (its text read by tesseract in the bar's region)."""
    if not th.click_word(bar, r"^Cancel$", step):
        th.fail(f"{step}: no Cancel in the serious bar")
        return False
    th.rest()
    return True


def rated_cancel(pid, frame, bar):
    """The rated game's Cancel before the first move and after 1.e4 and the answer."""
    x, y, w, h = bar
    bar = (x, y - 10, w, h + 20)
    start = rating_note("before the rated game")
    for step, moves in (("before_moves", []), ("after_moves", [("e2", "e4")])):
        if not start_rated(pid, frame):
            return
        th.screen(f"serious_{step}")
        games, balance = games_and_balance(start)
        provisional = th.poll(f"{step}: the provisional loss in the rating file",
                              lambda: games_and_balance(rating_records()) == (games + 1, balance - 1), 20)
        records = rating_note(f"{step}: serious mode")
        if provisional and records[0][3][-1][2] != 0:
            th.fail(f"{step}: the provisional entry is no loss")
        line = []
        for frm, to in moves:
            line = th.play_answered(line, frm, to)
            if not line:
                return
        th.note(f"{step}: the game: {' '.join(line)}")
        if not click_cancel(bar, f"cancel_{step}"):
            return
        if not th.poll(f"{step}: Cancel ends serious mode", lambda: th.has_parts("touchBox"), 20):
            return
        th.screen(f"cancelled_{step}")
        if not th.poll(f"{step}: Cancel takes the game out of the rating file",
                       lambda: standing(rating_records()) == standing(start), 20):
            rating_note(f"{step}: after Cancel")
            return
        rating_note(f"{step}: after Cancel")
        if th.shown_line() != line:
            th.fail(f"{step}: Cancel changed the game on the board: {' '.join(th.shown_line())}")
    # The game goes on unrated: a further move records nothing.
    line = th.play_answered(th.shown_line(), "d2", "d4")
    if line:
        th.note(f"unrated: the game: {' '.join(line)}")
        if standing(rating_records()) != standing(start):
            th.fail(f"a move of the cancelled game changed the rating file: {described(rating_records())}")
        else:
            rating_note("after a move of the cancelled game")


def stopped_match(pid, frame, bar):
    """Ctrl+N, Alt+C, the blitz clock at one minute and a single game, OK; the stop
    button once two plies stand: afterwards no clock runs and no flag falls."""
    if not th.new_game(pid, frame):
        return
    known = set(th.windows(pid))
    th.key("alt+c")
    match = th.poll("Alt+C: the match dialog", lambda: th.new_dialog(pid, known), 30)
    if not match:
        return
    # The dialog's words by mouse: its Alt keys are taken twice (Black and Blitz).
    if th.click_word(match, r"^Blitz$", "match_blitz_button"):
        blitz = th.poll("Blitz clock...: its dialog", lambda: th.new_dialog(pid, known | {match}), 20)
        if blitz:
            th.note(f"the match's blitz clock: {th.box_text(blitz, 'match_blitz')[:160]}")
            th.focus(blitz)
            th.key("ctrl+a")
            th.type_text("1")
            close_box(pid, blitz, ("Return",), "the blitz clock")
    else:
        th.fail("the match dialog shows no Blitz clock...")
    if not th.click_word(match, r"^Single$", "match_single"):
        th.fail("the match dialog shows no Single game")
    th.note(f"the match dialog: {th.box_text(match, 'match_dialog')[:300]}")
    if not run_and_stop(pid, frame, bar, known, match, "match"):
        return
    th.take_keys(frame)
    clocks_stand("match_stopped")
    notation = " ".join(th.read_part(th.screen("match_notation"), "notation").split())
    th.note(f"the stopped game's notation: {notation[:200]!r}")
    if re.search(r"Time over|1-0|0-1", notation):
        th.fail("the stopped game carries a result")
    # No flag falls: no box comes while the clocks would run out.
    late = th.poll("a box after the stop", lambda: th.boxes(pid, known), 8, failing=False)
    if late:
        th.fail(f"a box came after the stop: {th.box_text(late[0], 'match_late_box')}")


def run_and_stop(pid, frame, bar, known, match, step):
    """The match dialog `match` taken with Return, the match's stop button clicked once
    two plies stand (as the layout file records them), the match's last word, where a
    box brings one, taken with Return. True when the match ran and ended."""
    th.focus(match)
    th.key("Return")
    if not th.poll("the match dialog closes", lambda: match not in th.windows(pid), 20):
        return False
    if not th.poll("the match runs", lambda: not th.idle(), 30):
        return False
    th.poll("the match's first two plies", lambda: len(th.shown_line()) >= 2, 30, failing=False)
    th.screen(f"{step}_running")
    if not click_stop(bar):
        th.fail("the job's bar shows no stop button")
        return False
    th.rest()
    stopped_at = th.shown_line()
    th.note(f"stopped after {' '.join(stopped_at)}")
    # A box with the match's last word, where one comes, is taken with Return.
    told = th.poll("the match's last word", lambda: th.boxes(pid, known), 10, failing=False)
    if told:
        th.note(f"the match's last word: {th.box_text(told[0], f'{step}_end')}")
        close_box(pid, told[0], ("Return",), "the last word")
    th.poll("the match ends", th.idle, 30)
    return True


def click_stop(bar):
    """Clicks the job's stop button: the red one at the left of the bar's row."""
    x, y, _, h = bar
    image = Image.open(th.screen("stop_button")).convert("RGB")
    red = [(px, py) for px in range(0, 400, 2) for py in range(y, y + h, 2)
           if (lambda r, g, b: r > 200 and g < 60 and b < 60)(*image.getpixel((px, py)))]
    if not red:
        return False
    th.click(sum(p[0] for p in red) // len(red), sum(p[1] for p in red) // len(red))
    return True


def loaded(pid, known, condition, what, timeout=60):
    """Waits for a game to load until `condition` holds. The game it replaces may not have
    ended (a stopped match's game long enough to be kept): the box that asks for its
    result is taken with Return, as it offers."""
    def check():
        for box in th.boxes(pid, known):
            text = th.box_text(box, "result_question")
            if re.search(r"has not ended", text):
                th.note(f"{what}: the replaced game's box: {text}; Return")
                close_box(pid, box, ("Return",), "the result's box")
        return condition()

    return th.poll(what, check, timeout)


def next_game(pid, frame, bar):
    """Game 343 loaded from the database window, Ctrl+Y cancelled, F10 and Ctrl+F10; then
    an engine match stopped and F10."""
    place = th.Places(frame)
    th.take_keys(frame)
    th.key("F12")
    if not th.poll("F12: the database window's buttons", lambda: th.buttons_in_front(place.bar()), 60):
        return
    th.key("ctrl+o")
    if not th.file_dialog(pid, r"^Open", os.environ["PGN"], "open_pgn"):
        return
    th.poll("the PGN file's games in the list", lambda: (th.close_message_log(pid, frame),
                                                         "Game puzzles" in th.ocr_line("pgn_list", place.rows()))[1],
            60)
    th.focus(frame)
    known = set(th.windows(pid))
    th.key("ctrl+g")
    ask = th.poll("Ctrl+G: the game number's box", lambda: next(iter(th.boxes(pid, known)), None), 30)
    if not ask:
        return
    th.focus(ask)
    th.type_text("343")
    close_box(pid, ask, ("Return",), "the game number's box")
    th.focus(frame)
    known = set(th.windows(pid))
    th.click(*place.at(517, 976), then=th.REST)  # Load
    if not loaded(pid, known, lambda: not th.buttons_in_front(place.bar()) and "Carlsen" in th.ocr_line("loaded_343"),
                  "game 343 loaded: the game window shows Carlsen"):
        return
    th.take_keys(frame)
    known = set(th.windows(pid))
    th.key("ctrl+y")
    dialog = th.poll("Ctrl+Y: the analysis dialog", lambda: th.new_dialog(pid, known), 30)
    if not dialog:
        return
    close_box(pid, dialog, ("Escape",), "the analysis dialog")
    th.take_keys(frame)
    known = set(th.windows(pid))
    th.key("F10")
    shown = loaded(pid, known, lambda: th.occupied(th.screen("f10")) == GAME_344, "F10: game 344 on the board", 30)
    header = " ".join(th.read_part(th.screen("f10_header"), "notation").split())
    th.note(f"F10: the board holds {sorted(th.occupied(th.screen('f10_board')))}; the notation reads {header[:200]!r}")
    if shown and not re.search(r"Lichess Practice: Piece Checkmates", header):
        th.fail("the notation does not show game 344's header")
    th.key("ctrl+F10")
    if loaded(pid, known, lambda: "Carlsen" in th.ocr_line("ctrl_f10"), "Ctrl+F10: game 343 again", 30):
        th.note("Ctrl+F10: game 343 (Carlsen) again")
    else:
        return
    # A match from the loaded game, stopped by its button: F10 goes on from game 343.
    th.take_keys(frame)
    known = set(th.windows(pid))
    th.key("alt+c")
    match = th.poll("Alt+C: the match dialog", lambda: th.new_dialog(pid, known), 30)
    if not match or not run_and_stop(pid, frame, bar, known, match, "match_343"):
        return
    th.take_keys(frame)
    known = set(th.windows(pid))
    th.key("F10")
    if loaded(pid, known, lambda: th.occupied(th.screen("match_f10")) == GAME_344,
              "F10 after the match: game 344 on the board", 30):
        th.note("F10 after the stopped match: game 344 again")


def journey(program):
    pid = program.pid
    frame = th.ready_frame(pid)
    if not frame:
        return
    # The touch box's place: the serious bar and the job's bar stand there.
    bar = tuple(th.layout()["touchBox"][:4])
    friend_cancel(pid, frame)
    rated_cancel(pid, frame, bar)
    stopped_match(pid, frame, bar)
    next_game(pid, frame, bar)


if __name__ == "__main__":
    sys.exit(th.main(journey))
