#!/usr/bin/env python3
"""The database window as a new user meets it, driven with xdotool on a virtual X screen.

Run by database_journey.sh inside xvfb-run, with the program's environment set. Each step
waits for what it expects with a deadline, polling the windows of the program and the
screen as tesseract reads it; a step that does not come fails the journey, which goes on
with the next step where it can. The screens stay in the artifact folder.

The message log's window, which the copy's remarks on odd games bring up, must leave the
keys with the window the user works in; the journey closes it with its Close button, as
a user would, once nothing else of the program is up, and gives the keys back.

Environment: PROGRAM, XDG_CONFIG_HOME, ZH_LAYOUT_JSON, WORK, ARTIFACTS, PGN, JOURNEY (the
name of the screens and lines; default database_journey).
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (ARTIFACTS, FOLDER, JOURNEY, LAYOUT, LOG_TITLE, PROGRAM, WORK, click,  # noqa: E402,F401
                           close_last_word, close_message_log, fail, failures, focus, focused, geometry, key, main, main_window, note,
                           ocr, poll, run, screen, type_text, window_named, windows, copy_from, new_database, show_database,
                           uci_games, end_program, list_set)

PGN = os.environ.get("PGN", "")  # the journeys that open no PGN file name none
SCREEN_W, SCREEN_H = 1600, 1000


def journey_steps(program):
    pid = program.pid
    frame = main_window(pid)
    if not frame:
        return
    fx, fy, fw, fh = geometry(frame)
    if fx < 0 or fy < 0 or fx + fw > SCREEN_W or fy + fh > SCREEN_H:
        fail(f"the main window {fw}x{fh}+{fx}+{fy} leaves the screen")
    # The button bar: the lowest rows of the main window.
    bar = (fx, fy + fh - 90, fw, 90)
    status = (fx + fw // 4, fy, fw // 2, 70)
    titles = (fx + 20, fy + 76, fw - 60, 22)
    rows = (fx + 20, fy + 110, fw - 60, fh - 210)

    # F12: the database window, with the default database made at this first start and
    # every button whole, the first ("Open") and the last ("Board") read by tesseract.
    key("F12")
    text = poll("F12: the buttons Open and Board", lambda: (lambda t: re.search(r"\bOpen\b", t) and
                                                            re.search(r"\bBoard\b", t) and t)(ocr("f12", bar)), 60)
    note(f"f12: buttons: {' '.join((text or '').split())}")
    default = os.path.join(FOLDER, "database", "zelko5.tqh")
    if not os.path.isfile(default):
        fail(f"no default database at {default}")
    # A long path loses its start in the status box: its folder and name stay.
    poll("F12: the default database in the status line",
         lambda: re.search(r"database/zelko5", ocr("f12_status", status)), 20)

    # Ctrl+X: a new database under a new name, typed into the file dialog.
    made = os.path.join(WORK, "mybase.tqh")
    if new_database(pid, made):
        poll("the new database in the status line", lambda: "mybase" in ocr("new_database", status), 20)

    # The games of the PGN file copied into the new database with the list menu's first
    # item, "Copy all games...", from the PGN file shown; then the new database shown
    # again. The copy's remarks on the file's odd games bring up the message log's window
    # over the list: it is closed once the copy is done.
    copy_from(pid, frame, fx, fy, fw, fh, PGN, made)
    poll("the copy's last word", lambda: close_last_word(pid, frame), 240)
    show_database(pid, frame, made, "the new database shown")
    games = poll("the copied games in the list",
                 lambda: (close_last_word(pid, frame), close_message_log(pid, frame),
                          (lambda t: "Beautiful Checkmate" in t and t)(ocr("imported", rows)))[2], 240)
    if games:
        # Readable columns: every title apart, and no year, code or result run together.
        read = ocr("columns", titles)
        note(f"imported: titles: {' '.join(read.split())}")
        for word in ("White", "Black", "Tournament", "Year", "ECO", "Result"):
            if not re.search(rf"\b{word}\b", read):
                fail(f"the column title {word} is not read apart")
        joined = re.findall(r"\d{4}[A-E]\d\d|[A-E]\d\d(?:1-0|0-1|Line)|Line(?:Pv|PC|Pc)", games)
        if joined:
            fail(f"columns run together: {joined[:5]}")

    # The screen has no window manager: when the copy's file dialog closed, the keys went
    # to the screen's own window, and only closing the message log's window gave them
    # back. Where the log came up after the copy's games were seen, they are given back
    # here, as a user would click the list.
    focus(frame)

    # Alt+M: the search mask with player 1 "Tal": the search runs and reports, either
    # its count in the status line or its message that it found nothing.
    before = windows(pid)
    key("alt+m")
    dialog = poll("Alt+M: the search mask", lambda: window_named(pid, r"^Search mask"), 30)
    if dialog and focused(dialog, "the search mask"):
        type_text("Tal")
        key("Return")

        def reported():
            found = re.search(r"found: *(\d+) out of (\d+)", ocr("search", status))
            if found:
                return found.group(0)
            box = next((w for w in windows(pid) if w not in before and w != dialog), None)
            if box and "No games found" in ocr("search_box"):
                key("Return")
                return "No games found"
            return None

        answer = poll("the search's report", reported, 120)
        note(f"search: {answer}")
        poll("the search's windows close", lambda: set(windows(pid)) == set(before), 30)

    # Ctrl+K: the openings key, made for the database, its codes named and counted.
    key("ctrl+k")

    def key_list():
        # A message log that came up as the key was sent may have had it for a moment:
        # once the log is closed, the key goes to the database window again.
        if close_message_log(pid, frame):
            key("ctrl+k")
        text = ocr("key_list", rows)
        return len(re.findall(r"[A-E]\d\d +[A-Z][\w' :,-]+\(\d+", text)) >= 10 and text

    named = poll("Ctrl+K: key rows with names and counts", key_list, 180)
    if named:
        note("key list: " + " | ".join(named.splitlines()[:3]))

    # Ctrl+L: the games list again, awaited before its row is clicked; O on a row shows
    # the game's overview.
    key("ctrl+l")
    poll("Ctrl+L: the games list", lambda: "Beautiful Checkmate" in ocr("games_again", rows), 60)
    click(rows[0] + rows[2] // 2, rows[1] + 30)
    key("o")
    overview = poll("O: the overview", lambda: next((w for w, n in windows(pid).items()
                                                     if w != frame and n == "Zelko Home 2"), None), 30)
    if overview:
        screen("overview")
        key("Escape")
        poll("the overview closes", lambda: overview not in windows(pid), 20)

    # The Elo calculation of the list's menu asks before it writes: the question, then
    # the file of the new list; cancelling there writes nothing.
    before = windows(pid)
    click(fx + fw // 2, fy + fh // 2, 3)
    menu = poll("the list's menu", lambda: next((w for w in windows(pid) if w not in before), None), 20)
    if menu:
        key("Down", "Down", "Down", "Down", "Down", "Return")
    # The menu may still be listed a moment after its choice: the question is another window.
    question = poll("the Elo question",
                    lambda: next((w for w in windows(pid) if w not in before and w != menu), None), 30)
    if question:
        asked = poll("the Elo question's text", lambda: (lambda t: "selected" in t and t)(
            ocr("elo_question", geometry(question))), 20)
        note(f"elo: {' '.join((asked or '').split())[:160]}")
        key("Return")
        chooser = poll("the rating list's file dialog",
                       lambda: next((w for w, n in windows(pid).items() if w not in before and w not in (question, menu)),
                                    None), 30)
        if chooser:
            screen("elo_file")
            key("Escape")
            poll("the file dialog closes", lambda: chooser not in windows(pid), 20)
    written = [os.path.join(d, f) for d, _, files in os.walk(os.environ["XDG_CONFIG_HOME"]) for f in files
               if f.lower().endswith(".elo")]
    if written:
        fail(f"a rating list was written without being asked for: {written}")

    # F1: the database window's help page in the program's help window.
    focus(frame)
    key("F1")
    helpwin = poll("F1: the help window", lambda: window_named(pid, r"Help"), 30)
    if helpwin:
        hx, hy, hw, hh = geometry(helpwin)
        if not poll("the help page's text", lambda: "database" in ocr("help", (hx, hy, hw, hh)).lower(), 20):
            pass


def stored_copy(made):
    """The set's files read back once the program has ended: the copy holds as many games
    as the file, and the games that pgn-extract reads moves of, read from the copy and
    from the file, are the same in the same order: players, result and moves. (The file
    mixes UTF-8 and Windows-1252 lines; pgn-extract reads some of its games apart from
    their tags, and none of the moves of a few others.)"""
    listed = list_set(os.environ["LIST_GAMES"], os.path.splitext(made)[0], text=False)
    if listed.returncode != 0:
        fail(f"{made}: {listed.stderr.decode('utf-8', 'replace').strip()}")
    with open(PGN, "rb") as source:
        lines = source.read().split(b"\n")
    text = "\n".join(decoded(line) for line in lines)
    tagged = len(re.findall(r"^\[Event ", text, re.M))
    wanted = [game for game in uci_games(text) if game[3]]
    stored = [game for game in uci_games(listed.stdout.decode("cp1252", "replace")) if game[3]]
    note(f"stored: {listed.stdout.count(b'[Event ')} games, {len(stored)} with moves; the file has {tagged}, "
         f"{len(wanted)} with moves")
    if listed.returncode != 0 or listed.stdout.count(b"[Event ") != tagged:
        fail(f"the copied set does not hold the file's {tagged} games: {listed.stderr[-300:]!r}")
    differing = next((i for i, (a, b) in enumerate(zip(stored, wanted)) if a != b), None)
    if differing is None and len(stored) != len(wanted):
        differing = min(len(stored), len(wanted))
    if differing is not None:
        with open(os.path.join(ARTIFACTS, f"{JOURNEY}_stored.pgn"), "wb") as kept:
            kept.write(listed.stdout)
        fail(f"game {differing + 1} with moves differs: stored {stored[differing:differing + 1]}, "
             f"the file's {wanted[differing:differing + 1]}")


def decoded(line):
    """A line of the file: UTF-8, or else Windows-1252."""
    try:
        return line.decode("utf-8")
    except UnicodeDecodeError:
        return line.decode("cp1252", "replace")


def journey(program):
    journey_steps(program)
    end_program(program, 60)
    stored_copy(os.path.join(WORK, "mybase.tqh"))


if __name__ == "__main__":
    sys.exit(main(journey, ending="running"))
