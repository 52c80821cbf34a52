#!/usr/bin/env python3
"""Reads games as PGN text on stdin and prints the last game's count of plies and its
result tag ("-" when it has none).

usage: zh_list_games <database> | last_game.py
"""
import re
import sys


def main():
    games = re.split(r"(?=\[Event )", sys.stdin.read())
    game = games[-1] if games else ""
    result = re.search(r'\[Result "([^"]*)"\]', game)
    moves = re.sub(r"\[[^\]]*\]|\{[^}]*\}|\([^)]*\)|\d+\.+|\*|1-0|0-1|1/2-1/2|\$\d+", " ", game).split()
    print(len(moves), result.group(1) if result else "-")


if __name__ == "__main__":
    main()
