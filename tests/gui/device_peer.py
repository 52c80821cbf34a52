#!/usr/bin/env python3
"""A chess device on a serial port for the device journey: a pseudo-terminal bound on
the port's path (a symbolic link to its slave), speaking the simulator driver's line
protocol, its moves chosen by stockfish.

usage: device_peer.py PATH EVENTS FOLDER [STOCKFISH]
  PATH      the port's path, bound for as long as the device is plugged in
  EVENTS    the file where the device writes what it did, one line each
  FOLDER    where the journey leaves its word "plug" (plug the device back in)

Its script, one match of two games and a second match after it:
  match 1, game 1: one take-back of its own move while the engine thinks, one of two
    plies at its own turn, each move played again differently, then after its sixth
    move the result "the engine wins";
  match 1, game 2: at its second turn the device is unplugged (its line closed); once
    FOLDER/plug exists it binds a new line on PATH;
  match 2: each game ends in a draw after the device's sixth move (the autosave keeps
    a game with more than four moves of the engine's).
The moves of each game as the device holds them are written as
  "board <match> <game> <moves>" when the game ends.
"""
import os
import pty
import select
import subprocess
import sys
import time
import tty


class Engine:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.until("uciok")
        self.send("setoption name MultiPV value 3")
        self.send("isready")
        self.until("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def until(self, word):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise SystemExit("stockfish ended")
            lines.append(line.split())
            if line.startswith(word):
                return lines

    def choose(self, moves, avoid=()):
        self.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        self.send("go depth 6")
        best = {}
        for words in self.until("bestmove"):
            if words and words[0] == "info" and "multipv" in words and "pv" in words:
                best[int(words[words.index("multipv") + 1])] = words[words.index("pv") + 1]
            if words and words[0] == "bestmove":
                best.setdefault(0, words[1])
        for k in sorted(best):
            if best[k] not in avoid:
                return best[k]
        return best[min(best)]


class Line:
    def __init__(self, path):
        self.path = path
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        if os.path.islink(path):
            os.unlink(path)
        os.symlink(os.ttyname(self.slave), path)
        self.buffer = b""

    def close(self):
        os.close(self.master)
        os.close(self.slave)
        if os.path.islink(self.path):
            os.unlink(self.path)

    def write(self, text):
        os.write(self.master, (text + "\n").encode())

    def lines(self, seconds):
        end = time.monotonic() + seconds
        while True:
            out = []
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                out.append(line.decode(errors="replace").strip("\r"))
            left = end - time.monotonic()
            if out or left <= 0:
                return out
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    self.buffer += os.read(self.master, 4096)
                except OSError:
                    time.sleep(0.05)


def main():
    path, events_path, folder = sys.argv[1:4]
    engine = Engine(sys.argv[4] if len(sys.argv) > 4 else "/usr/games/stockfish")
    events = open(events_path, "a", buffering=1)

    def note(text):
        events.write(text + "\n")

    line = Line(path)
    # A device names itself when its line opens.
    line.write("name PyBoard")
    line.write("name2 Journey")
    note("bound " + path)
    match = game = 0
    moves = []
    side = None  # the device's side: 0 white, 1 black
    own = 0  # the device's moves in this game (take-backs count down)
    takebacks = []  # the take-backs done in this game
    deadline = time.monotonic() + 600
    while time.monotonic() < deadline:
        for text in line.lines(0.1):
            words = text.split()
            print("heard", text, file=sys.stderr, flush=True)
            if not words:
                continue
            if words[0] == "name?":
                line.write("name PyBoard")
            elif words[0] == "name2?":
                line.write("name2 Journey")
            elif words[0] == "match":
                match += 1
                game = 0
                line.write("ready 102")
            elif words[0] == "new":
                if moves:
                    note(f"left {match} {game} {' '.join(moves)}")
                game += 1
                moves, side, own, takebacks = [], None, 0, []
            elif words[0] == "movenow":
                side = len(moves) % 2
            elif words[0] == "move" and len(words) > 1:
                moves.append(words[1])
                if side is None:
                    side = len(moves) % 2
            elif words[0] == "bye":
                note("bye")
        if side is None or len(moves) % 2 != side:
            continue
        # The device's turn.
        time.sleep(0.3)
        if match == 1 and game == 1 and len(takebacks) == 1 and own >= 3:
            # Two plies back at its own turn: its last move and the engine's answer.
            taken = moves[-2]
            line.write("takeback " + taken)
            del moves[-2:]
            own -= 1
            takebacks.append(taken)
            note(f"takeback at its turn {taken}; board {' '.join(moves)}")
            move = engine.choose(moves, avoid=(taken,))
        elif match == 1 and game == 1 and own >= 6:
            # The engine wins.
            line.write("result " + ("0" if side == 0 else "2"))
            note(f"board {match} {game} {' '.join(moves)}")
            side = None
            continue
        elif match == 1 and game == 2 and own >= 1:
            line.close()
            note(f"unplugged; board {' '.join(moves)}")
            while not os.path.exists(os.path.join(folder, "plug")) and time.monotonic() < deadline:
                time.sleep(0.1)
            line = Line(path)
            line.write("name PyBoard")
            line.write("name2 Journey")
            note("plugged " + path)
            moves, side, own, takebacks = [], None, 0, []
            continue
        elif match >= 2 and own >= 6:
            line.write("result 1")
            note(f"board {match} {game} {' '.join(moves)}")
            side = None
            continue
        else:
            move = engine.choose(moves)
        line.write("move " + move)
        moves.append(move)
        own += 1
        if match == 1 and game == 1 and not takebacks and own >= 2:
            # One ply back while the engine thinks: no answer within 0.2 s.
            answer = line.lines(0.2)
            if answer:
                line.buffer = ("\n".join(answer) + "\n").encode() + line.buffer
            else:
                line.write("takeback " + move)
                moves.pop()
                own -= 1
                takebacks.append(move)
                note(f"takeback while the engine thinks {move}; board {' '.join(moves)}")
                again = engine.choose(moves, avoid=(move,))
                time.sleep(0.3)
                line.write("move " + again)
                moves.append(again)
                own += 1
    note("deadline")


if __name__ == "__main__":
    main()
