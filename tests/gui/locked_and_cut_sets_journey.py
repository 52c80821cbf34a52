#!/usr/bin/env python3
"""An old-format database whose index was cut short, and a set whose files may not be
written, met in one run of the program and driven with the mouse on a virtual X screen.
Each step prints the sha256 of the files it touches before and after, and pgn-extract's
counts of the games.

Run by locked_and_cut_sets_journey.sh inside xvfb-run, with the program's environment set
and the PGN files prepared in WORK. Each step waits for what it expects with a deadline;
a step that does not come fails the journey, which goes on with the next step where it
can. The screens stay in the artifact folder.

Environment: that of drive_program.py, and PGN_EXTRACT (pgn-extract) and LIST_GAMES
(zh_list_games).
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive_program import (REST, WORK, boxes, buttons_in_front, click, click_button, click_row,  # noqa: E402
                           click_word, close_message_log, database_window_first, extracted_games, fail, file_dialog,
                           focus, geometry, key, listed_count, main, note, ocr, ocr_line, poll, rest, set_files,
                           sha256, show_hashes, windows)

LIST_GAMES = os.environ["LIST_GAMES"]
GAMES = 30  # in games.pgn, copied into the old-format database
KEPT = 21  # games its index keeps once cut
LOCKED = 6  # in six.pgn, copied into the set that is locked
KEY_NODE = 80  # bytes of a key file's node


def click_key(place, step):
    """Clicks the Key button of the bar's lower row (the upper row's "Key kind" starts
    with the same word); the pointer then rests."""
    x, y, w, h = place.bar()
    if click_word((x, y + h // 2, w, h // 2), r"^Key$", step):
        rest()
        return True
    fail(f"{step}: no button Key in the bar")
    return False


def whole_list(place):
    """The database window's list from its titles to its buttons."""
    return place.fx + 20, place.fy + 76, place.fw - 60, place.fh - 210


def take_boxes(pid, known, frame, step):
    """The program's new boxes up now, each read, noted and taken with Return: their
    texts. The message log's window, up alone, is closed first."""
    texts = []
    close_message_log(pid, frame)
    for wid in boxes(pid, known):
        text = ocr_line(step, geometry(wid))
        note(f"{step}: a box reads: {text}")
        texts.append(text)
        focus(wid)
        key("Return")
        poll(f"{step}: the box closes", lambda: wid not in windows(pid), 20)
    if texts:
        focus(frame)
    return texts


def answer_until(pid, known, frame, pattern, step, timeout=60):
    """The program's new boxes read and each taken with Return (a header or a question
    on the way takes its default) until one reads `pattern`: its text, or None (a
    failure)."""
    seen = []

    def shown():
        close_message_log(pid, frame)
        for wid in boxes(pid, known):
            text = ocr_line(step, geometry(wid))
            if not text:
                continue
            note(f"{step}: a box reads: {text}")
            focus(wid)
            key("Return")
            poll(f"{step}: the box closes", lambda: wid not in windows(pid), 20)
            if re.search(pattern, text):
                return text
            seen.append(text)
        return None

    found = poll(f"{step}: a box that reads {pattern}", shown, timeout)
    close_log(pid, frame)
    return found


def close_log(pid, frame):
    """The message log's window closed once the program's boxes are answered (it comes
    up with a remark on a file as the box about it does); the keys back to `frame`."""
    close_message_log(pid, frame)
    focus(frame)


def to_database_window(place):
    """F12 when the game window is in front: the database window's buttons again."""
    if not buttons_in_front(place.bar()):
        key("F12")
    return poll("the database window in front", lambda: buttons_in_front(place.bar()), 30)


def loaded(place, number, step):
    """The game window shows game `number` of a games file ("Player <number> - Rival
    <number>" above its moves; tesseract may read "Player 01" as "Player O01")."""
    x, y = place.at(560, 140)
    w, h = place.at(1560, 200)
    return poll(f"game {number} loaded", lambda: re.search(rf"Player ?[O0]?{number}\b.*Rival",
                                                          ocr_line(step, (x, y, w - x, h - y))), 30)


def released(pid, stem):
    """True when the program holds no file of WORK named `stem` open."""
    folder = f"/proc/{pid}/fd"
    for fd in os.listdir(folder):
        try:
            target = os.readlink(os.path.join(folder, fd))
        except OSError:
            continue
        if os.path.dirname(target) == WORK and os.path.splitext(os.path.basename(target))[0] == stem:
            return False
    return True


def make_database(pid, frame, place, name, source, count):
    """Ctrl+X `name` (its kind by its extension), then the PGN file `source` shown and
    its list menu's "Copy all games..." into it: the copy's last word counts `count`
    games. True when it does and the program holds none of the new files open after."""
    path = os.path.join(WORK, name)
    stem = os.path.splitext(name)[0]
    known = set(windows(pid))
    key("ctrl+x")
    if not file_dialog(pid, r"^New database", path, f"{stem}_new"):
        return False
    if not poll(f"{name} made", lambda: os.path.isfile(path), 30):
        return False
    focus(frame)
    if open_shown(pid, frame, place, os.path.join(WORK, source), f"{stem}_source") is None:
        return False
    x, y = place.at(700, 87 + 19)
    click(x, y, 3, then=REST)
    if not poll("the list's menu", lambda: re.search(r"Copy all games", ocr(f"{stem}_menu", (x, y, 400, 300))), 20):
        return False
    click(x + 60, y + 12, then=REST)
    if not file_dialog(pid, r"^Copy all games into", path, f"{stem}_target"):
        return False
    said = answer_until(pid, known, frame, r"copied", f"{stem}_copied", timeout=180)
    if not said or not re.search(rf"\b{count} games copied", said):
        fail(f"the copy into {name} does not count {count} games: {said}")
        return False
    return bool(poll(f"the program lets go of {name}", lambda: released(pid, stem), 30))


def index_count(path):
    """The games that an old-format index lists (its first entry less one), and its
    entries."""
    data = open(path, "rb").read()
    return int.from_bytes(data[:4], "big") - 1, len(data) // 4


def cut_index(pid, frame, place):
    """An old-format database of 30 games made by the program, its index cut to 21:
    the open says the database is damaged and names the 9 whole games found behind the
    index; the list shows all 30. Game 1 loaded and saved with the Save button goes after
    the data file's last byte; Reorganise keeps the 31; a copy of them into a new PGN
    file holds all 31 with their players."""
    if not make_database(pid, frame, place, "old.tqf", "games.pgn", GAMES):
        return
    tqf, tqi = os.path.join(WORK, "old.tqf"), os.path.join(WORK, "old.tqi")
    count, entries = index_count(tqi)
    note(f"old format: made with {count} games, {entries} index entries")
    if count != GAMES or entries != GAMES + 2:
        fail(f"the old-format index lists {count} games in {entries} entries")
        return
    index = bytearray(open(tqi, "rb").read()[:4 * (KEPT + 2)])
    index[:4] = (KEPT + 1).to_bytes(4, "big")
    open(tqi, "wb").write(index)
    data = open(tqf, "rb").read()
    show_hashes("old format: cut", set_files("old"))

    known = set(windows(pid))
    key("ctrl+o")
    if not file_dialog(pid, r"^Open", tqf, "old_open"):
        return
    said = answer_until(pid, known, frame, r"damaged", "old_open_box")
    if said:
        flat = " ".join(said.split())
        if not re.search(r"Whole games found.*\b9\b", flat):
            fail(f"the open does not name the 9 games found behind the index: {said}")
        if "old.tqi" not in flat.replace(" ", ""):
            fail(f"the open does not name old.tqi: {said}")
    focus(frame)
    if poll("the list shows game 30", lambda: re.search(r"Player ?30", ocr("old_list", whole_list(place))), 30):
        note("old format: the list shows Player 30, the last of the games behind the index")

    click_row(place, 1)
    if not click_button(place, "Load", "old_load"):
        return
    if not loaded(place, "01", "old_loaded"):
        return
    if not to_database_window(place):
        return
    known = set(windows(pid))
    if not click_button(place, "Save", "old_save"):
        return
    # The save's header dialog is taken as it stands; any other box is a failure.
    said = []
    if not poll("the saved game in the index",
                lambda: (said.extend(take_boxes(pid, known, frame, "old_save_box")), index_count(tqi)[0] == GAMES + 1)[1],
                60):
        return
    said.extend(take_boxes(pid, known, frame, "old_save_box"))
    close_log(pid, frame)
    for text in said:
        if re.search(r"error|damaged|cannot", text, re.I):
            fail(f"the save said: {text}")
    after = open(tqf, "rb").read()
    show_hashes("old format: saved", set_files("old"))
    note(f"old format: after the save the index lists {index_count(tqi)[0]} games; old.tqf {len(data)} -> "
         f"{len(after)} bytes, its old bytes kept: {after.startswith(data)}")
    if not after.startswith(data):
        fail("the save wrote over old.tqf's bytes")
    focus(frame)

    stamp = file_stamps(tqf, tqi)
    if not click_button(place, "Reorganise", "old_reorganise"):
        return
    # The reorganised files replace the old ones.
    if not poll("the reorganised files", lambda: file_stamps(tqf, tqi) != stamp, 60):
        return
    poll("the reorganised list", lambda: buttons_in_front(place.bar()) and
         re.search(r"Player ?30", ocr("old_reorganised", whole_list(place))), 60)
    show_hashes("old format: reorganised", set_files("old"))
    count, _ = index_count(tqi)
    note(f"old format: after Reorganise the index lists {count} games")
    if count != GAMES + 1:
        fail(f"Reorganise left {count} games, not {GAMES + 1}")

    # All games out into a new PGN file, counted by pgn-extract.
    out = os.path.join(WORK, "old_out.pgn")
    known = set(windows(pid))
    key("ctrl+x")
    if not file_dialog(pid, r"^New database", out, "old_out_new"):
        return
    if not poll("old_out.pgn made", lambda: os.path.isfile(out), 30):
        return
    focus(frame)
    key("ctrl+o")
    if not file_dialog(pid, r"^Open", tqf, "old_out_source"):
        return
    focus(frame)
    if not poll("the old format's games in the list", lambda: "Player" in ocr("old_out_list", place.rows()), 60):
        return
    x, y = place.at(700, 87 + 19)
    click(x, y, 3, then=REST)
    if not poll("the list's menu", lambda: re.search(r"Copy all games", ocr("old_out_menu", (x, y, 400, 300))), 20):
        return
    click(x + 60, y + 12, then=REST)
    if not file_dialog(pid, r"^Copy all games into", out, "old_out_target"):
        return
    answer_until(pid, known, frame, r"copied", "old_out_copied", timeout=120)
    count, pairs = extracted_games(out)
    whites = [white for white, _ in pairs]
    expected = [f"Player {n:02d}" for n in range(1, GAMES + 1)] + ["Player 01"]
    note(f"old format: pgn-extract counts {count} games in old_out.pgn ({os.path.getsize(out)} bytes, "
         f"sha256 {sha256(out)}); their Whites: {whites}")
    if whites != expected:
        fail(f"old_out.pgn does not hold the 30 games and the saved one: {whites}")


def file_stamps(*paths):
    """Each file's inode and time of change: a file written again or replaced differs."""
    return [(os.stat(p).st_ino, os.stat(p).st_mtime_ns) for p in paths]


def said_not_writable(text, heading, step):
    """The box `text` keeps `heading` and says that a file of the set club cannot be
    written, naming it."""
    flat = " ".join((text or "").split())
    if not text:
        return
    # tesseract may read the q of the extension as a g.
    if not re.search(heading, flat) or "cannot be written" not in flat or \
            not re.search(r"/club\.t\w\w\b", flat.replace(" ", "")):
        fail(f"{step}: the box does not say that club's file cannot be written: {text}")
    else:
        note(f"{step}: said with the file")


def locked_set(pid, frame, place):
    """A set of 6 games made by the program, its files then immutable: Delete on row 1,
    Save of a loaded game, Replace of row 1 (its question taken), Reorganise and F5 of a
    PGN file's game into it each say that the file cannot be written and name it, and
    the set keeps its bytes and its 6 games."""
    if not make_database(pid, frame, place, "club.tqh", "six.pgn", LOCKED):
        return
    count, pairs = listed_count(LIST_GAMES, "club")
    before = set_files("club")
    show_hashes("locked: before", before)
    note(f"locked: pgn-extract counts {count} games in the set: {pairs}")
    for name in before:
        subprocess.run(["chattr", "+i", os.path.join(WORK, name)], check=True)
    note(f"locked: immutable: {subprocess.run(['lsattr', *sorted(os.path.join(WORK, n) for n in before)], capture_output=True, text=True).stdout.split()}")
    tqh = os.path.join(WORK, "club.tqh")
    if open_shown(pid, frame, place, tqh, "locked_open") is None:
        return
    known = set(windows(pid))

    click_row(place, 1)
    if click_button(place, "Delete", "locked_delete"):
        said_not_writable(answer_until(pid, known, frame, r"deleted mark", "locked_delete_box"),
                          r"deleted mark could not be changed", "delete")

    click_row(place, 2)
    if click_button(place, "Load", "locked_load") and \
            loaded(place, "02", "locked_loaded") and \
            to_database_window(place) and click_button(place, "Save", "locked_save"):
        said_not_writable(answer_until(pid, known, frame, r"Save error", "locked_save_box"), r"Save error", "save")

    to_database_window(place)
    click_row(place, 1)
    if click_button(place, "Replace", "locked_replace"):
        said_not_writable(answer_until(pid, known, frame, r"Replace error", "locked_replace_box"), r"Replace error",
                          "replace")

    to_database_window(place)
    if click_button(place, "Reorganise", "locked_reorganise"):
        said_not_writable(answer_until(pid, known, frame, r"Reorg", "locked_reorganise_box"), r"Reorg error",
                          "reorganise")

    # F5 of game 1 of games.pgn into the set.
    focus(frame)
    if open_shown(pid, frame, place, os.path.join(WORK, "games.pgn"), "locked_f5_source") is not None:
        known = set(windows(pid))
        click_row(place, 1)
        key("F5")
        if file_dialog(pid, None, tqh, "locked_f5_target", known):
            said_not_writable(answer_until(pid, known, frame, r"Save game error", "locked_f5_box", timeout=120),
                              r"Save game error", "F5")
            # The copy's last word, where one follows.
            if boxes(pid, known):
                answer_until(pid, known, frame, r"copied", "locked_f5_last", timeout=10)

    after = set_files("club")
    show_hashes("locked: after", after)
    count_after, pairs_after = listed_count(LIST_GAMES, "club")
    note(f"locked: pgn-extract counts {count_after} games in the set after")
    if after != before:
        fail(f"the locked set's files changed: {before} -> {after}")
    if count_after != LOCKED or pairs_after != pairs:
        fail(f"the locked set holds {count_after} games {pairs_after}, not its {LOCKED}")


def open_shown(pid, frame, place, path, step):
    """Ctrl+O `path`; the open's boxes taken: their texts, or None when the status field
    does not name the file or the list does not show its games ("Player")."""
    known = set(windows(pid))
    key("ctrl+o")
    if not file_dialog(pid, r"^Open", path, step):
        return None
    said = []
    stem = os.path.splitext(os.path.basename(path))[0]
    status = (place.fx + place.fw // 4, place.fy, place.fw // 2, 70)
    if not poll(f"{step}: {stem} in the status field and its games in the list",
                lambda: (said.extend(take_boxes(pid, known, frame, f"{step}_box")),
                         re.search(rf"/{stem}\.", ocr(f"{step}_status", status).replace(" ", "")) and
                         "Player" in ocr(f"{step}_list", place.rows()))[1], 60):
        return None
    close_log(pid, frame)
    return said


def key_nodes(path):
    """A key file's nodes (of 80 bytes) and the count its header stores (bytes 11-13)."""
    data = open(path, "rb").read()
    return len(data) // KEY_NODE, int.from_bytes(data[11:14], "big")


def lowered_key(pid, frame, place):
    """A set of 30 games made by the program and its openings key made with the Key
    button; the key's stored node count then lowered by one, to its last node: the open
    says the set is damaged and names the key file, Key lists its entries, and a game of
    another opening saved with the Save button goes after the file's last node, which
    keeps its bytes."""
    if not make_database(pid, frame, place, "keyed.tqh", "games.pgn", GAMES):
        return
    tqh, cko = os.path.join(WORK, "keyed.tqh"), os.path.join(WORK, "keyed.cko")
    if open_shown(pid, frame, place, tqh, "key_open") is None:
        return
    # The key's kind is asked first: by code, as it stands.
    known = set(windows(pid))
    if not click_key(place, "key_make"):
        return
    if not poll("the key's entries", lambda: (take_boxes(pid, known, frame, "key_kind"),
                                              re.search(r"\bB\d\d\b|Sicilian", ocr("key_made", whole_list(place))))[1],
                120):
        return
    # The game of another opening is loaded from its file; showing it lets go of the set.
    if open_shown(pid, frame, place, os.path.join(WORK, "other.pgn"), "key_other") is None:
        return
    if not poll("the program lets go of keyed.cko", lambda: released(pid, "keyed"), 30):
        return
    nodes, stored = key_nodes(cko)
    note(f"key: keyed.cko made with {nodes} nodes, its header counts {stored}")
    if stored != nodes or nodes < 3:
        fail(f"the new key counts {stored} nodes in a file of {nodes}")
        return
    key_bytes = bytearray(open(cko, "rb").read())
    key_bytes[11:14] = (nodes - 1).to_bytes(3, "big")
    open(cko, "wb").write(key_bytes)
    victim = bytes(key_bytes[(nodes - 1) * KEY_NODE:nodes * KEY_NODE])
    note(f"key: the count lowered to {nodes - 1}; node {nodes - 1} is of type {victim[0]}")
    show_hashes("key: lowered", set_files("keyed"))
    click_row(place, 1)
    if not click_button(place, "Load", "key_load") or not loaded(place, "99", "key_loaded"):
        return
    if not to_database_window(place):
        return
    said = open_shown(pid, frame, place, tqh, "key_reopen")
    if said is None:
        return
    flat = " ".join(" ".join(said).split())
    if not re.search(r"damaged.*keyed\.cko", flat):
        fail(f"the open does not say that keyed.cko is damaged: {said}")
    else:
        note("key: the open says the set is damaged and names keyed.cko")
    # The key that the set has is shown without a question.
    known = set(windows(pid))
    if not click_key(place, "key_show"):
        return
    listed = poll("the key's entries", lambda: (lambda t: re.search(r"\b[A-E]\d\d\b|No entries", t) and t)(
        ocr("key_shown", whole_list(place))), 60)
    note(f"key: Key shows: {' '.join((listed or '').split())[:200]}")
    for wid in boxes(pid, known):
        fail(f"Key over the set's key asks: {ocr_line('key_shown_box', geometry(wid))}")
        focus(wid)
        key("Escape")
        focus(frame)
    if listed and "No entries" in listed:
        fail("the key with its count lowered shows no entries")
    known = set(windows(pid))
    if not click_button(place, "Save", "key_save"):
        return
    said = []
    headers = os.path.getsize(tqh)
    if not poll("the saved game in the set", lambda: (said.extend(take_boxes(pid, known, frame, "key_save_box")),
                                                      os.path.getsize(tqh) > headers)[1], 60):
        return
    said.extend(take_boxes(pid, known, frame, "key_save_box"))
    close_log(pid, frame)
    for text in said:
        if re.search(r"error|damaged|cannot", text, re.I):
            fail(f"the save said: {text}")
    # Showing the PGN file again lets go of the set, and its key is written out.
    if open_shown(pid, frame, place, os.path.join(WORK, "other.pgn"), "key_after") is None:
        return
    if not poll("the program lets go of keyed.cko", lambda: released(pid, "keyed"), 30):
        return
    show_hashes("key: saved", set_files("keyed"))
    after = open(cko, "rb").read()
    nodes_after, stored_after = key_nodes(cko)
    count, pairs = listed_count(LIST_GAMES, "keyed")
    note(f"key: after the save keyed.cko has {nodes_after} nodes, its header counts {stored_after}; pgn-extract "
         f"counts {count} games in the set, the last {pairs[-1] if pairs else None}")
    if after[(nodes - 1) * KEY_NODE:nodes * KEY_NODE] != victim:
        fail(f"the save wrote over node {nodes - 1}, the node at the lowered count")
    if nodes_after <= nodes or stored_after != nodes_after:
        fail(f"the new nodes do not follow the file's last: {nodes} -> {nodes_after} nodes, counted {stored_after}")
    if pairs[-1:] != [("Player 99", "Rival 99")]:
        fail(f"the set does not end with the saved game: {pairs[-1:]}")


def journey(program):
    pid = program.pid
    first = database_window_first(pid)
    if not first:
        return
    frame, place = first
    cut_index(pid, frame, place)
    focus(frame)
    if not to_database_window(place):
        return
    locked_set(pid, frame, place)
    focus(frame)
    if not to_database_window(place):
        return
    lowered_key(pid, frame, place)


if __name__ == "__main__":
    sys.exit(main(journey))
