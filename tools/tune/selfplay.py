#!/usr/bin/env python3
"""Positions for the evaluation fit: stockfish plays itself at a fixed node count from
the match openings, with a few random plies after each opening so that no two games
are alike. Every quiet position (side to move not in check, best move not a capture,
after the opening) is written with stockfish's score and the game's result:

    <fen> ; <score in centipawns, white's view> ; <result for white: 1, 0.5 or 0>

    selfplay.py --out FILE --games N [--seed S] [--nodes N] [--stockfish PATH]
"""
import argparse
import random
import subprocess
import sys


class Engine:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name Hash value 16")
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def wait(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended")
            line = line.rstrip("\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def legal(self, moves):
        self.position(moves)
        self.send("go perft 1")
        lines = self.wait("Nodes searched")
        return [l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes")]

    def board(self, moves):
        self.position(moves)
        self.send("d")
        fen, checkers = "", ""
        for l in self.wait("Checkers:"):
            if l.startswith("Fen: "):
                fen = l[5:]
            if l.startswith("Checkers:"):
                checkers = l[9:].strip()
        return fen, checkers != ""

    def position(self, moves):
        self.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))

    def best(self, moves, nodes):
        self.position(moves)
        self.send("go nodes %d" % nodes)
        score = None
        for l in self.wait("bestmove"):
            words = l.split()
            if "score" in words:
                i = words.index("score")
                kind, value = words[i + 1], int(words[i + 2])
                score = value if kind == "cp" else (100000 if value > 0 else -100000)
                if kind == "mate" and value == 0:
                    score = -100000
            if l.startswith("bestmove"):
                return words[1], score


def occupied(fen, square):
    rows = fen.split()[0].split("/")
    file, rank = ord(square[0]) - ord("a"), int(square[1]) - 1
    row = rows[7 - rank]
    f = 0
    for c in row:
        if c.isdigit():
            f += int(c)
        else:
            if f == file:
                return True
            f += 1
    return False


def play(engine, opening, rng, nodes):
    moves = list(opening)
    for _ in range(rng.randint(0, 4)):
        legal = engine.legal(moves)
        if not legal:
            break
        moves.append(rng.choice(legal))
    samples = []
    big = 0
    small = 0
    result = None
    while result is None:
        fen, check = engine.board(moves)
        white = fen.split()[1] == "w"
        move, score = engine.best(moves, nodes)
        if move == "(none)":
            result = 0.5 if not check else (0.0 if white else 1.0)
            break
        if score is None:
            score = 0
        white_score = score if white else -score
        if not check and not occupied(fen, move[2:4]) and abs(white_score) < 3000:
            samples.append((fen, white_score))
        moves.append(move)
        big = big + 1 if abs(white_score) >= 1000 else 0
        small = small + 1 if abs(white_score) <= 8 else 0
        halfmoves = int(fen.split()[4])
        if big >= 4:
            result = 1.0 if white_score > 0 else 0.0
        elif small >= 12 and len(moves) > 120 or halfmoves >= 99 or len(moves) >= 400:
            result = 0.5
    return samples, result


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--out", required=True)
    a.add_argument("--games", type=int, default=100)
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--nodes", type=int, default=2000)
    a.add_argument("--openings", default="tools/match/openings200.txt")
    a.add_argument("--stockfish", default="/usr/games/stockfish")
    o = a.parse_args()
    rng = random.Random(o.seed)
    openings = [l.split() for l in open(o.openings) if l.strip() and not l.startswith("#")]
    engine = Engine(o.stockfish)
    with open(o.out, "a") as out:
        for g in range(o.games):
            engine.send("ucinewgame")
            samples, result = play(engine, rng.choice(openings), rng, o.nodes)
            for fen, score in samples:
                out.write("%s ; %d ; %g\n" % (fen, score, result))
            out.flush()
            print("game %d: %d positions, %g" % (g + 1, len(samples), result), file=sys.stderr, flush=True)


if __name__ == "__main__":
    main()
