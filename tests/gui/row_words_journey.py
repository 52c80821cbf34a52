#!/usr/bin/env python3
"""Database commands that say what they cannot do, met in one run of the program and
driven with the mouse on a virtual X screen: Load on a row that cannot be read, "Copy all
games..." from the list's menu, and Print with no game selected in a key list. Each step
prints the sha256 of the files it touches before and after, and pgn-extract's counts.

Run by row_words_journey.sh inside xvfb-run, with the program's environment set and the
files prepared in WORK. Each step waits for what it expects with a deadline; a step that
does not come fails the journey, which goes on with the next step where it can.

Environment: that of drive_program.py, and PGN_EXTRACT (pgn-extract) and LIST_GAMES
(zh_list_games).
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (REST, WORK, answer_box, buttons_in_front, click, click_button, click_row,  # noqa: E402
                           close_message_log, database_window_first, extracted_games, fail, file_dialog, focus, key,
                           listed_count, main, note, ocr, poll, run, set_files, sha256, show_hashes, window_named,
                           windows)

LIST_GAMES = os.environ["LIST_GAMES"]
PGN_EXTRACT = os.environ["PGN_EXTRACT"]


def load_unreadable_row(pid, frame, place):
    """The set with zeroed records opened (its box counts them), the row of game 5 clicked
    and Load clicked: a box says that game 5 cannot be read, the database window stays in
    front, and the set's files stay as they were."""
    before = set_files("damaged")
    show_hashes("load: before", before)
    known = set(windows(pid))
    key("ctrl+o")
    if not file_dialog(pid, r"^Open", os.path.join(WORK, "damaged.tqh"), "load_open"):
        return
    answer_box(pid, known, frame, r"cannot be read", "load_open_box")
    focus(frame)
    poll("the list shows the read errors", lambda: "Read error" in ocr("load_list", place.rows(), threshold=False), 30)
    click_row(place, 5)
    if not click_button(place, "Load", "load_button"):
        return
    said = answer_box(pid, known, frame, r"game cannot be read", "load_box")
    if said and not re.search(r"read: ?5\b", said):
        fail(f"the box does not name game 5: {said}")
    focus(frame)
    if buttons_in_front(place.bar()):
        note("load: the database window stays in front")
    else:
        fail("Load on a row that cannot be read brought the game window forward")
    after = set_files("damaged")
    show_hashes("load: after", after)
    if after != before:
        fail("Load changed the set's files")


def copy_all_out(pid, frame, place):
    """small.pgn shown, a right click on its first row and the menu's first item, "Copy all
    games...": the dialog titled for the target takes target.tqh; the box names both
    files and counts the file's 1,319 games; small.pgn keeps its bytes and pgn-extract's
    count, and the set holds 1,319 more."""
    small = os.path.join(WORK, "small.pgn")
    old = sha256(small)
    count, _ = extracted_games(small)
    target_before = listed_count(LIST_GAMES, "target")[0]
    note(f"copy all: before: small.pgn {os.path.getsize(small)} bytes sha256 {old}, pgn-extract counts {count}; "
         f"target.tqh holds {target_before}")
    known = set(windows(pid))
    key("ctrl+o")
    if not file_dialog(pid, r"^Open", small, "copy_open"):
        return
    focus(frame)
    if not poll("the PGN file's games in the list", lambda: "Game puzzles" in ocr("copy_list", place.rows()), 60):
        return
    x, y = place.at(700, 87 + 19)
    click(x, y, 3, then=REST)
    menu = poll("the list's menu", lambda: re.search(r"Copy all games", ocr("copy_menu", (x, y, 400, 300))), 20)
    if not menu:
        return
    click(x + 60, y + 12, then=REST)
    if not file_dialog(pid, r"^Copy all games into", os.path.join(WORK, "target.tqh"), "copy_target"):
        return
    # The copy's remarks on odd games bring up the message log's window: it is closed once
    # the copy's last word is answered.
    said = answer_box(pid, known, frame, r"copied from", "copy_box", timeout=180, close_log=False)
    close_message_log(pid, frame)
    if said and not ("small.pgn" in said.replace(" ", "") and "target.tqh" in said.replace(" ", "")):
        fail(f"the last word does not name both files: {said}")
    new = sha256(small)
    count_after, _ = extracted_games(small)
    target_after = listed_count(LIST_GAMES, "target")[0]
    note(f"copy all: after: small.pgn {os.path.getsize(small)} bytes sha256 {new}, pgn-extract counts {count_after}; "
         f"target.tqh holds {target_after}")
    if new != old or count_after != count:
        fail("the copy changed the shown PGN file")
    # pgn-extract counts 1,327 games in the corpus where the program reads 1,319 (it splits
    # a few that the program reads as one): the set must gain what the box says went over.
    copied = re.search(r"(\d+) games copied", said or "")
    if not copied or int(copied.group(1)) != 1319:
        fail(f"the last word does not count the 1319 games of the file: {said}")
    elif target_after != target_before + int(copied.group(1)):
        fail(f"the target holds {target_after}, not {target_before} + {copied.group(1)}")
    focus(frame)


def print_empty_key_list(pid, frame, place):
    """target.tqh opened, Ctrl+K: the key list stands on an entry row; Print says that no
    game is selected and makes no PDF file. In the games list (Ctrl+L), game 1 clicked and
    printed into a PDF file that pdftotext reads with the game's players."""
    pdf = os.path.join(WORK, "keys.pdf")
    known = set(windows(pid))
    key("ctrl+o")
    if not file_dialog(pid, r"^Open", os.path.join(WORK, "target.tqh"), "print_open"):
        return
    focus(frame)
    key("ctrl+k")
    if not poll("the openings key's entries", lambda: re.search(r"\b[A-E]\d\d\b|Open|Game",
                                                               ocr("print_keys", place.rows())), 120):
        return
    if not click_button(place, "Print", "print_button"):
        return
    said = answer_box(pid, known, frame, r"No game is selected", "print_box")
    if not said:
        asked = window_named(pid, r"^Print into")
        if asked:
            fail("Print over an entry row asked for a PDF file")
            focus(asked)
            key("Escape")
    pdfs = [name for name in os.listdir(WORK) if name.endswith(".pdf")]
    note(f"print: PDF files after Print over the key's entry: {pdfs}")
    if pdfs:
        fail(f"Print with no game selected made {pdfs}")
    focus(frame)
    key("ctrl+l")
    poll("the games list", lambda: re.search(r"\b1\b", ocr("print_games", place.rows())), 30)
    click_row(place, 1)
    if not click_button(place, "Print", "print_game_button"):
        return
    if not file_dialog(pid, r"^Print into", pdf, "print_file"):
        return
    answer_box(pid, known, frame, r"Printed into", "print_done")
    if not os.path.isfile(pdf):
        fail("no PDF file after Print of game 1")
        return
    text = " ".join(run("pdftotext", pdf, "-").split())
    note(f"print: keys.pdf {os.path.getsize(pdf)} bytes, pdftotext reads: {text[:200]}")
    first = subprocess.run([PGN_EXTRACT, "-s", "--selectonly", "1", os.path.join(WORK, "target_listed.pgn")],
                           capture_output=True, text=True).stdout
    white = re.search(r'\[White "([^",]*)', first)
    if white and white.group(1).split()[0] not in text:
        fail(f"the PDF does not show game 1's White {white.group(1)}")


def journey(program):
    pid = program.pid
    first = database_window_first(pid)
    if not first:
        return
    frame, place = first
    load_unreadable_row(pid, frame, place)
    copy_all_out(pid, frame, place)
    print_empty_key_list(pid, frame, place)


if __name__ == "__main__":
    sys.exit(main(journey))
