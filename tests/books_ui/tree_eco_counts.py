#!/usr/bin/env python3
"""Games with results and ratings for the tree pane's start-up test, and their counts.

Usage: tree_eco_counts.py <pgn-extract> <eco.pgn> <make_tree> <work folder> <seed> [plies]

Every game of eco.pgn gets a seeded result and, most of the time, a White and a Black
rating; the games go to <work>/games.pgn and make_tree builds <work>/Eco.ctg from them
with --length <plies> (default 30). pgn-extract --fencomments then gives the position
after every move. Prints one line per position reached within the first <plies> plies:
    <fen: board side castling ep> TAB games TAB white wins TAB draws TAB black wins
    TAB white rated TAB white rating sum TAB black rated TAB black rating sum
A position's counts hold every game that reaches it, once per game, with the games
that reach its colour-mirrored twin added with colours exchanged (the tree keeps the
two as one). The en-passant field stays only where a pawn of the side to move stands
beside the pawn that stepped.
"""
import random
import re
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"
PLIES = 30
RESULTS = ["1-0", "1/2-1/2", "0-1"]


def rows_of(board):
    rows = []
    for row in board.split("/"):
        cells = ""
        for c in row:
            cells += "." * int(c) if c.isdigit() else c
        rows.append(cells)
    return rows  # rows[0] is rank 8


def clean_ep(fen4):
    board, side, castling, ep = fen4.split()
    if ep == "-":
        return fen4
    rows = rows_of(board)
    file = ord(ep[0]) - ord("a")
    rank = 5 if side == "w" else 4  # rank of the pawn that stepped (1-based)
    pawn = "P" if side == "w" else "p"
    row = rows[8 - rank]
    beside = any(0 <= f < 8 and row[f] == pawn for f in (file - 1, file + 1))
    return " ".join([board, side, castling, ep if beside else "-"])


def mirror(fen4):
    board, side, castling, ep = fen4.split()
    board = "/".join(r.swapcase() for r in board.split("/")[::-1])
    side = "b" if side == "w" else "w"
    if castling != "-":
        castling = "".join(sorted(castling.swapcase(), key="KQkq".index))
    if ep != "-":
        ep = ep[0] + ("6" if ep[1] == "3" else "3")
    return " ".join([board, side, castling, ep])


def seeded_games(eco, seed):
    rng = random.Random(seed)
    text = Path(eco).read_text(encoding="latin-1")
    text = text[text.index("["):]
    games = []
    for block in re.split(r"\n\n(?=\[)", text.strip()):
        head, _, moves = block.partition("\n\n")
        result = rng.choice(RESULTS)
        tags = [line for line in head.splitlines() if not line.startswith("[Result")]
        tags.append(f'[Result "{result}"]')
        for colour in ("White", "Black"):
            if rng.random() < 0.8:
                tags.append(f'[{colour}Elo "{rng.randint(1600, 2800)}"]')
        moves = re.sub(r"\s*(\*|1-0|0-1|1/2-1/2)\s*$", "", moves.strip())
        games.append("\n".join(tags) + "\n\n" + moves + " " + result + "\n")
    return games


def main():
    global PLIES
    pgn_extract, eco, make_tree, work, seed = sys.argv[1:6]
    if len(sys.argv) > 6:
        PLIES = int(sys.argv[6])
    pgn = Path(work) / "games.pgn"
    pgn.write_text("\n".join(seeded_games(eco, int(seed))), encoding="latin-1")
    subprocess.run([make_tree, "--length", str(PLIES), str(Path(work) / "Eco"), str(pgn)],
                   check=True, capture_output=True)
    out = subprocess.run([pgn_extract, "--fencomments", "-Wuci", "--nosetuptags", str(pgn)],
                         capture_output=True, text=True, check=True).stdout
    raw = defaultdict(lambda: [0] * 8)
    for block in out.split("[Event")[1:]:
        tags = dict(re.findall(r'\[(\w+) "([^"]*)"\]', block))
        body = block.split("\n\n", 1)[1]
        fens = [START] + [" ".join(f.split()[:4]) for f in re.findall(r"\{([^}]*)\}", body)]
        result = RESULTS.index(tags["Result"])
        white = int(tags.get("WhiteElo", "0") or 0)
        black = int(tags.get("BlackElo", "0") or 0)
        for fen in set(clean_ep(f) for f in fens[:PLIES + 1]):
            c = raw[fen]
            c[0] += 1
            c[1 + result] += 1
            if white > 0:
                c[4] += 1
                c[5] += white
            if black > 0:
                c[6] += 1
                c[7] += black
    for fen, c in raw.items():
        total = list(c)
        twin = mirror(fen)
        if twin != fen and twin in raw:
            t = raw[twin]
            total = [total[0] + t[0], total[1] + t[3], total[2] + t[2], total[3] + t[1],
                     total[4] + t[6], total[5] + t[7], total[6] + t[4], total[7] + t[5]]
        print(fen + "\t" + "\t".join(str(x) for x in total))


if __name__ == "__main__":
    main()
