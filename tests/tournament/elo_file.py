#!/usr/bin/env python3
"""An independent reader and writer of rating-list files.

Usage: elo_file.py read FILE      prints the list as JSON
       elo_file.py write JSON FILE writes the list given as JSON

All integers are 32-bit big-endian; texts a 16-bit big-endian length and that many
Windows-1252 bytes; every skip field 0. The JSON holds "rankings" (last, first, base,
flags, stored1, stored2, baseGames, results of [tournament, opponentSum, games,
value2, points, value5, flags]) and "tournaments" (title, place, games, date, value1,
value2, selected).
"""
import json
import struct
import sys


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("short file")
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def int(self):
        return struct.unpack(">i", self.take(4))[0]

    def uint(self):
        return struct.unpack(">I", self.take(4))[0]

    def text(self):
        (n,) = struct.unpack(">h", self.take(2))
        return self.take(n).decode("cp1252")

    def skip(self):
        self.take(self.int())


def read(path):
    r = Reader(open(path, "rb").read())
    count, tcount = r.int(), r.int()
    r.skip()
    rankings = []
    for _ in range(count):
        row = {"last": r.text(), "first": r.text(), "base": r.uint(), "flags": r.int(),
               "stored1": r.int(), "stored2": r.int(), "baseGames": r.int()}
        k = r.int()
        r.skip()
        row["results"] = []
        for _ in range(k):
            index = r.int()
            r.skip()
            opponent_sum, games, value2, points, value5, flags = (r.int() for _ in range(6))
            r.skip()
            row["results"].append([index, opponent_sum, games, value2, points, value5, flags])
        rankings.append(row)
    tournaments = []
    for _ in range(tcount):
        t = {"title": r.text(), "place": r.text()}
        t["games"], t["date"], t["value1"], t["value2"] = (r.int() for _ in range(4))
        t["selected"] = r.take(1)[0]
        r.skip()
        tournaments.append(t)
    if r.at != len(r.data):
        raise ValueError("trailing bytes")
    return {"rankings": rankings, "tournaments": tournaments}


def write(listing, path):
    def text(s):
        b = s.encode("cp1252")
        return struct.pack(">h", len(b)) + b

    out = struct.pack(">iii", len(listing["rankings"]), len(listing["tournaments"]), 0)
    for row in listing["rankings"]:
        out += text(row["last"]) + text(row["first"])
        out += struct.pack(">Iiiiiii", row["base"], row["flags"], row["stored1"], row["stored2"],
                           row["baseGames"], len(row["results"]), 0)
        for index, opponent_sum, games, value2, points, value5, flags in row["results"]:
            out += struct.pack(">iiiiiiiii", index, 0, opponent_sum, games, value2, points, value5,
                               flags, 0)
    for t in listing["tournaments"]:
        out += text(t["title"]) + text(t["place"])
        out += struct.pack(">iiiiBi", t["games"], t["date"], t["value1"], t["value2"],
                           t["selected"], 0)
    open(path, "wb").write(out)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        print(json.dumps(read(sys.argv[2]), ensure_ascii=False, sort_keys=True))
    else:
        write(json.load(open(sys.argv[2], encoding="utf-8")), sys.argv[3])
