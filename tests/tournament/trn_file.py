#!/usr/bin/env python3
"""Tournament files (*.trn) through Python's configparser, independently of the program.

  trn_file.py dump <file>    prints every group as "[name]" and every key as
                             "key<TAB>value", in file order
  trn_file.py write <file>   writes the groups and keys read from standard input in
                             the same form, in that order

The parser is strict (a repeated group or key is an error), keeps the case of the
keys and does no interpolation.
"""
import configparser
import sys


def parser():
    p = configparser.ConfigParser(strict=True, interpolation=None)
    p.optionxform = str
    return p


def dump(path):
    p = parser()
    with open(path, encoding="utf-8") as f:
        p.read_file(f)
    for name in p.sections():
        print(f"[{name}]")
        for key, value in p.items(name):
            print(f"{key}\t{value}")


def write(path):
    p = parser()
    group = None
    for line in sys.stdin.read().splitlines():
        if line.startswith("["):
            group = line[1:-1]
            p.add_section(group)
        elif line:
            key, value = line.split("\t", 1)
            p.set(group, key, value)
    with open(path, "w", encoding="utf-8") as f:
        p.write(f)


if __name__ == "__main__":
    (dump if sys.argv[1] == "dump" else write)(sys.argv[2])
