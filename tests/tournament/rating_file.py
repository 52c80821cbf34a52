#!/usr/bin/env python3
"""An independent reader and writer of the user's rating file.

Usage: rating_file.py read FILE             prints the records, one line each
       rating_file.py write VERSION JSON FILE writes the records of a JSON file

The file: a 16-bit big-endian version word, then records of 20064 bytes, little-endian:
a 52-byte Windows-1252 name, the game count, the performance and the balance (32-bit
each), 4999 game entries (16-bit opponent rating, colour byte, result byte) and 4 unused
bytes. A record in JSON: "name" (text) or "name_hex" (the 52 bytes as given), "games",
"performance", "balance", "entries" (a list of [rating, colour, result] from entry 1 on;
the rest are zero). Reading prints "version V", then per record
"name|games|performance|balance|tail hex|entries" with the entries up to
min(games, 4999) as "rating,colour,result" joined by ";", the name up to its first zero
byte, in UTF-8.
"""
import json
import struct
import sys

RECORD = 20064
SLOTS = 4999


def write(version, records, path):
    out = bytearray(struct.pack(">h", version))
    for r in records:
        if "name_hex" in r:
            name = bytes.fromhex(r["name_hex"])
        else:
            name = r["name"].encode("cp1252")
        name = name.ljust(52, b"\0")[:52]
        body = bytearray(name + struct.pack("<iii", r["games"], r["performance"], r["balance"]))
        entries = r.get("entries", [])
        for i in range(SLOTS):
            rating, colour, result = entries[i] if i < len(entries) else (0, 0, 0)
            body += struct.pack("<hBB", rating, colour, result)
        body += b"\0" * 4
        assert len(body) == RECORD
        out += body
    with open(path, "wb") as f:
        f.write(out)


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    version = struct.unpack(">h", data[:2])[0]
    records = []
    for at in range(2, len(data) - RECORD + 1, RECORD):
        rec = data[at:at + RECORD]
        name = rec[:52].split(b"\0")[0].decode("cp1252")
        games, performance, balance = struct.unpack("<iii", rec[52:64])
        entries = [list(struct.unpack("<hBB", rec[64 + 4 * i:68 + 4 * i])) for i in range(max(0, min(games, SLOTS)))]
        records.append("|".join([name, str(games), str(performance), str(balance), rec[20060:].hex(),
                                 ";".join(",".join(map(str, e)) for e in entries)]))
    return "\n".join(["version %d" % version] + records)


def main():
    if sys.argv[1] == "read":
        sys.stdout.buffer.write((read(sys.argv[2]) + "\n").encode("utf-8"))
    else:
        with open(sys.argv[3], encoding="utf-8") as f:
            records = json.load(f)
        write(int(sys.argv[2]), records, sys.argv[4])


if __name__ == "__main__":
    main()
