#!/usr/bin/env python3
"""Damaged and foreign files met in one run of the program, driven with xdotool on a
virtual X screen: New over a set without its header file, F5 of a set with zeroed header
records, a game of a PGN file written back with Ctrl+R, and a rated game over a rating
file of another version. Each step prints the sha256 of the files it touches before and
after, and pgn-extract's counts of the PGN files.

Run by damaged_files_journey.sh inside xvfb-run, with the program's environment set and
the files prepared in WORK. Each step waits for what it expects with a deadline, polling
the program's windows, the screen as tesseract reads it and the files; a step that does
not come fails the journey, which goes on with the next step where it can. The screens
stay in the artifact folder.

Environment: that of drive_program.py, and PGN_EXTRACT (pgn-extract).
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (FOLDER, REST, WORK, answer_box, boxes, click, click_row,  # noqa: E402
                           close_message_log, database_window_first, extracted_games, fail, file_dialog, focus,
                           geometry, key, main, note, ocr_line, play_answered, poll, screen, set_files, sha256,
                           show_hashes, shown_line, type_text, window_named, windows)

PGN_EXTRACT = os.environ["PGN_EXTRACT"]


def new_over_set_without_header(pid, frame):
    """Ctrl+X with the name of a set whose header file is gone: the question names the
    files that hold data, and Return (No) keeps every one of them."""
    before = set_files("club")
    show_hashes("new: before", before)
    known = set(windows(pid))
    key("ctrl+x")
    if not file_dialog(pid, r"^New database", os.path.join(WORK, "club"), "new"):
        return
    text = answer_box(pid, known, frame, r"empty", "new_question")
    # Seven files of the set are named (tesseract may take a q for an a).
    if text and len(re.findall(r"club\.t\w\w\b", text)) != 7:
        fail(f"the question does not name the seven files of the set: {text}")
    # A dialog of the name again, where the program offers one, is closed.
    again = window_named(pid, r"^New database")
    if again:
        focus(again)
        key("Escape")
        poll("the new-database dialog closes", lambda: again not in windows(pid), 20)
    after = set_files("club")
    show_hashes("new: after", after)
    if after != before:
        fail(f"New with No changed the set: {before} -> {after}")
    else:
        note(f"new: all {len(after)} files of the set kept byte for byte")
    focus(frame)


def copy_from_damaged_set(pid, frame, place):
    """A new PGN file made with Ctrl+X; the set with zeroed records opened (its box counts
    them), all rows selected and copied with F5 into the PGN file: the box counts the
    games not copied, the file holds the others with their own players, and the set's
    files stay as they were."""
    out = os.path.join(WORK, "out.pgn")
    known = set(windows(pid))
    key("ctrl+x")
    if not file_dialog(pid, r"^New database", out, "copy_new_pgn"):
        return
    if not poll("the new PGN file", lambda: os.path.isfile(out), 20):
        return
    before = set_files("damaged")
    show_hashes("copy: before", before)
    focus(frame)
    key("ctrl+o")
    if not file_dialog(pid, r"^Open", os.path.join(WORK, "damaged.tqh"), "copy_open"):
        return
    opened = answer_box(pid, known, frame, r"cannot be read", "copy_open_box")
    if opened and not re.search(r"\b5\b", opened):
        fail(f"the open does not count 5 items that cannot be read: {opened}")
    focus(frame)
    listed = poll("the list shows the read errors",
                  lambda: (lambda t: "Read error" in t and t)(ocr_line("copy_list", place.rows(), threshold=False)), 30)
    if listed:
        note(f"copy: the list: {listed[:300]}")
    click_row(place, 1)
    key("ctrl+a")
    key("F5")
    if not file_dialog(pid, None, out, "copy_target", known):
        return
    # The copy's remarks on the games it cannot read may bring up the message log's
    # window: it is closed once the copy's boxes are answered.
    copied = answer_box(pid, known, frame, r"not copied", "copy_box", timeout=120, close_log=False)
    if copied and not re.search(r"copied: 5\b", copied):
        fail(f"the copy does not count 5 games not copied: {copied}")
    answer_box(pid, known, frame, r"games copied to", "copy_last_word", close_log=False)
    close_message_log(pid, frame)
    after = set_files("damaged")
    show_hashes("copy: after", after)
    if after != before:
        fail("the copy changed the set's files")
    count, pairs = extracted_games(out)
    _, whole = extracted_games(os.path.join(WORK, "damaged_whole.pgn"))
    expected = [pair for n, pair in enumerate(whole, 1) if not 5 <= n <= 9]
    note(f"copy: pgn-extract counts {count} games in out.pgn ({os.path.getsize(out)} bytes, sha256 {sha256(out)})")
    note(f"copy: their players: {pairs}")
    if count != 15 or pairs != expected:
        fail(f"out.pgn holds {count} games {pairs}, not the 15 readable ones {expected}")
    focus(frame)


def whole_list(place):
    """The database window's list from its titles to its buttons."""
    return place.fx + 20, place.fy + 76, place.fw - 60, place.fh - 210


def write_back(pid, frame, place):
    """The PGN file's game 343 loaded and replaced with Ctrl+R, White renamed in the
    header the replace offers: the game is written as the file held it but for that name
    (its tags outside the program's table too), and every other game stays byte for
    byte."""
    pgn = os.path.join(WORK, "pychess.pgn")
    original = open(pgn, "rb").read()
    count, _ = extracted_games(pgn)
    note(f"write back: before: pychess.pgn {len(original)} bytes sha256 {sha256(pgn)}, pgn-extract counts {count}")
    known = set(windows(pid))
    key("ctrl+o")
    if not file_dialog(pid, r"^Open", pgn, "write_back_open"):
        return
    poll("the PGN file's games in the list", lambda: (close_message_log(pid, frame),
                                                      "Game puzzles" in ocr_line("write_back_list", place.rows()))[1], 60)
    focus(frame)
    key("ctrl+g")
    ask = poll("Ctrl+G: the game number's box", lambda: next(iter(boxes(pid, known)), None), 30)
    if not ask:
        return
    focus(ask)
    type_text("343")
    key("Return")
    poll("the box closes", lambda: ask not in windows(pid), 20)
    focus(frame)
    if not poll("game 343 in the list", lambda: "Carlsen" in ocr_line("write_back_343", whole_list(place)), 30):
        return
    click(*place.at(517, 976), then=REST)  # Load
    poll("game 343 loaded: the game window shows Carlsen", lambda: "Carlsen" in ocr_line("write_back_loaded"), 30)
    focus(frame)
    key("ctrl+r")
    text = answer_box(pid, known, frame, r"Grischuk", "write_back_question")
    if not text:
        return
    # The game's header as the replace offers it, White's name selected: the user types
    # another and takes it with Return.
    header = poll("the game's header", lambda: next((w for w in boxes(pid, known)
                                                     if "White" in ocr_line("write_back_header", geometry(w))), None), 30)
    if not header:
        return
    focus(header)
    type_text("Lindqvist")
    key("Return")
    poll("the header closes", lambda: header not in windows(pid), 20)
    if not poll("the file written", lambda: open(pgn, "rb").read() != original, 30):
        return
    after = open(pgn, "rb").read()
    count_after, _ = extracted_games(pgn)
    note(f"write back: after: pychess.pgn {len(after)} bytes sha256 {sha256(pgn)}, pgn-extract counts {count_after}")
    if count_after != count:
        fail(f"pgn-extract counts {count_after} games after the write-back, {count} before")
    # The game's tag section holds no empty line; its movetext ends before the next one.
    white = original.index(b'[White "Magnus Carlsen"]')
    start = original.rfind(b"\n\n", 0, white) + 2
    stop = original.index(b"\n\n[", original.index(b"\n\n", white) + 2) + 2
    tail = original[stop:]
    same_around = after[:start] == original[:start] and after.endswith(tail)
    written = after[start:len(after) - len(tail)].decode("utf-8", "replace")
    note(f"write back: the other games byte for byte: {same_around}; game 343 as written:\n{written}")
    if not same_around:
        fail("the write-back changed other games of the file")
    lindqvist = subprocess.run([PGN_EXTRACT, "-s", "-TwLindqvist", pgn], capture_output=True).stdout
    note(f"write back: pgn-extract finds {lindqvist.count(b'[Event ')} game(s) of White Lindqvist")
    if lindqvist.count(b"[Event ") != 1 or '[White "Lindqvist' not in written:
        fail("the written game does not have the White the user typed")
    else:
        # The game as the file held it, but for the name the user changed.
        white = re.search(r'\[White "[^"]*"\]', written).group(0)
        held = original[start:stop].decode("utf-8", "replace").replace('[White "Magnus Carlsen"]', white, 1)
        if not written.startswith(held):
            fail("the written game differs from the file's in more than White")
    for tag in ('[UTCDate "2017.01.31"]', '[UTCTime "22:23:15"]', '[Variant "Standard"]',
                '[Opening "Sicilian Defense: Scheveningen Variation, Classical Variation"]'):
        if tag not in written:
            fail(f"the written game lost {tag}")


def rated_game(pid, frame, place):
    """Ctrl+Shift+R over a rating file of another version, 1.e4 dragged and the game
    resigned with its button: the file is set aside with its bytes, and a box says so once,
    with its path; every box of the game is read and answered with Return."""
    rating = os.path.join(FOLDER, "rating32.dat")
    aside = rating + ".unreadable"
    old = sha256(rating)
    note(f"rated: before: rating32.dat {os.path.getsize(rating)} bytes sha256 {old}")
    focus(frame)
    if "Board" in ocr_line("rated_where", place.bar()):
        key("F12")  # from the database window to the game window
    known = set(windows(pid))
    key("ctrl+shift+r")
    for step in ("rated_clock", "rated_strength"):
        box = poll(f"{step}: the dialog", lambda: next(iter(boxes(pid, known)), None), 30)
        if not box:
            return
        note(f"{step}: {ocr_line(step, geometry(box))[:200]}")
        focus(box)
        key("Return")
        poll(f"{step}: the dialog closes", lambda: box not in windows(pid), 20)
    told = []

    def answered():
        """The boxes up now, read and closed: True when there was one."""
        close_message_log(pid, frame)
        found = boxes(pid, known)
        for wid in found:
            text = ocr_line("rated_box", geometry(wid))
            note(f"rated: a box reads: {text}")
            if "rating file" in text:
                told.append(text)
            focus(wid)
            key("Return")
            poll("the box closes", lambda: wid not in windows(pid), 20)
        return bool(found)

    poll("the rating file set aside and the user told", lambda: answered() and os.path.exists(aside), 30)
    focus(frame)
    line = play_answered([], "e2", "e4", 60)
    screen("rated_answer")
    note(f"rated: after 1.e4 the game's line is {' '.join(line or shown_line())}")
    # The Resign button of the rated game's bar.
    click(*place.at(805, 971), then=REST)
    poll("the game ends: the rated game's buttons go", lambda: (answered(), "Resign" not in ocr_line("rated_end", place.bar()))[1],
         30)
    if not os.path.exists(aside):
        fail(f"no {aside}")
        return
    note(f"rated: after: rating32.dat.unreadable {os.path.getsize(aside)} bytes sha256 {sha256(aside)}; "
         f"rating32.dat {os.path.getsize(rating) if os.path.exists(rating) else 'absent'} bytes")
    if sha256(aside) != old:
        fail("the file set aside does not hold the old bytes")
    if len(told) != 1 or "rating32.dat.unreadable" not in told[0].replace(" ", ""):
        fail(f"the user was told {len(told)} times: {told}")
    with open(rating, "rb") as f:
        new = f.read()
    note(f"rated: the new rating32.dat: {new[2:40]!r}, sha256 {sha256(rating)}")
    if b"Old Player" in new or not new[2:3].strip(b"\0"):
        fail("the new rating file does not hold the new player alone")


def journey(program):
    pid = program.pid
    first = database_window_first(pid, lambda place: "Board" in ocr_line("f12", place.bar()))
    if not first:
        return
    frame, place = first
    new_over_set_without_header(pid, frame)
    copy_from_damaged_set(pid, frame, place)
    write_back(pid, frame, place)
    rated_game(pid, frame, place)


if __name__ == "__main__":
    sys.exit(main(journey))
