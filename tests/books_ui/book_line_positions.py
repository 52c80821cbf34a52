#!/usr/bin/env python3
"""Positions along the opening lines and the moves that the lines play from them.

Usage: book_line_positions.py <pgn-extract> <openings folder> <work folder> <count>

The lines of a.tsv .. e.tsv go through `pgn-extract --fencomments -Wuci`: after every
move its FEN. A position's next moves are the moves that follow it in any line
(positions compared by the first four FEN fields). Only positions are chosen whose
colour-mirrored twin no line reaches and whose board and side occur with one set of
castling and en-passant fields alone, so that a book keyed by any of these forms
answers the same. Prints one line per chosen position, spread over the lines:
    <moves from the start, comma-separated> <TAB> <next moves, sorted, comma-separated>
"""
import subprocess
import sys
from pathlib import Path

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"


def key(fen):
    return " ".join(fen.split()[:4])


def mirror(fen4):
    board, side, castling, ep = fen4.split()
    rows = board.split("/")[::-1]
    board = "/".join(r.swapcase() for r in rows)
    side = "b" if side == "w" else "w"
    if castling != "-":
        castling = "".join(sorted(castling.swapcase(), key="KQkq".index))
    if ep != "-":
        ep = ep[0] + ("6" if ep[1] == "3" else "3")
    return " ".join([board, side, castling, ep])


def games(pgn_extract, openings, work):
    pgn = Path(work) / "lines.pgn"
    with open(pgn, "w") as out:
        for letter in "abcde":
            rows = (Path(openings) / f"{letter}.tsv").read_text().splitlines()[1:]
            for row in rows:
                out.write('[Event "line"]\n[Result "*"]\n\n' + row.split("\t")[-1] + " *\n\n")
    text = subprocess.run([pgn_extract, "--fencomments", "-Wuci", "-s", "--nosetuptags", str(pgn)],
                          capture_output=True, text=True, check=True).stdout
    for block in text.split("[Event")[1:]:
        body = block.split("\n\n", 1)[1]
        moves, fens = [], []
        rest = body
        while True:
            rest = rest.strip()
            if not rest or rest.startswith("*"):
                break
            if rest.startswith("{"):
                end = rest.index("}")
                fens.append(key(rest[1:end].strip().strip('"')))
                rest = rest[end + 1:]
            else:
                word, _, rest = rest.partition(" ")
                moves.append(word)
        yield moves, fens


def main():
    pgn_extract, openings, work, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    nexts, paths, variants, order = {}, {}, {}, []
    for moves, fens in games(pgn_extract, openings, work):
        if len(fens) != len(moves):
            continue
        before = [START] + fens[:-1]
        for i, (fen, move) in enumerate(zip(before, moves)):
            if fen not in nexts:
                nexts[fen] = set()
                paths[fen] = moves[:i]
                order.append(fen)
            nexts[fen].add(move)
        for fen in [START] + fens:
            b = " ".join(fen.split()[:2])
            variants.setdefault(b, set()).add(fen)
    reached = set(variants_fen for s in variants.values() for variants_fen in s)
    chosen = [f for f in order
              if len(paths[f]) >= 2 and mirror(f) not in reached
              and len(variants[" ".join(f.split()[:2])]) == 1 and len(nexts[f]) <= 32]
    step = max(1, len(chosen) // count)
    for f in chosen[::step][:count]:
        print(",".join(paths[f]) + "\t" + ",".join(sorted(nexts[f])))


if __name__ == "__main__":
    main()
