#!/usr/bin/env python3
"""Keeps the arrows between source folders one-way.

Usage: include_arrows.py <source root>

Every quoted include in src names its folder ("core/rules/board.h"). The top-level
folders of src stand on floors, listed from the bottom up; a folder includes headers
of its own floor's folders and of the floors below it, never of one above:

  core, enginemodule
  shell, database
  widgets
  board
  engines
  app
  gamewindow
  analysis
  coach
  tournament
  text
  books, dbwindow
  program

src/shell (with its ui/, the application as the windows see it) includes nothing but
core and shell; src/widgets nothing but core, shell and widgets. Nothing outside
src/program includes a header of src/program. Within the floors, these folders may
not include those:
  src/core/rules, src/core/toolbox  -> src/core/search
  src/core/toolbox                  -> src/core/rules
  src/database/game, .../storage    -> database/headerset, keys, oldformat, pgn
  src/board outside its ui/         -> src/board/ui
  src/engines outside its ui/       -> board/ui
  src/coach outside its ui/         -> src/coach/ui, src/app/ui

Prints each offending line and exits 1 when there is one.
"""
import os
import re
import sys

FLOORS = [
    ("core", "enginemodule"),
    ("shell", "database"),
    ("widgets",),
    ("board",),
    ("engines",),
    ("app",),
    ("gamewindow",),
    ("analysis",),
    ("coach",),
    ("tournament",),
    ("text",),
    ("books", "dbwindow"),
    ("program",),
]
FLOOR = {folder: level for level, names in enumerate(FLOORS) for folder in names}

FORBIDDEN = [
    ("src/shell/", re.compile(r"^(?!(core|shell)/)")),
    ("src/widgets/", re.compile(r"^(?!(core|shell|widgets)/)")),
    ("src/core/rules/", re.compile(r"^core/search/")),
    ("src/core/toolbox/", re.compile(r"^core/(search|rules)/")),
    ("src/database/game/", re.compile(r"^database/(headerset|keys|oldformat|pgn)/")),
    ("src/database/storage/", re.compile(r"^database/(headerset|keys|oldformat|pgn)/")),
]
# The same for folders given by a pattern: the Qt-free part of a subsystem beside its ui/.
FORBIDDEN_MATCHING = [
    (re.compile(r"^src/board/(?!ui/)"), re.compile(r"^board/ui/")),
    (re.compile(r"^src/coach/(?!ui/)"), re.compile(r"^(coach|app)/ui/")),
    (re.compile(r"^src/engines/(?!ui/)"), re.compile(r"^board/ui/")),
]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def runs_up(rel, target):
    source = rel.split("/")[1]
    included = target.split("/")[0]
    if source not in FLOOR or included not in FLOOR:
        return False
    return FLOOR[included] > FLOOR[source]


def offences(root):
    for folder, _, files in os.walk(os.path.join(root, "src")):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if "/" not in target:
                        yield f"{rel}:{number}: include without its folder: {target}"
                    if runs_up(rel, target):
                        yield f"{rel}:{number}: {target} lies on a floor above"
                    for prefix, pattern in FORBIDDEN:
                        if rel.startswith(prefix) and pattern.search(target):
                            yield f"{rel}:{number}: {prefix} may not include {target}"
                    for folder_pattern, pattern in FORBIDDEN_MATCHING:
                        if folder_pattern.search(rel) and pattern.search(target):
                            yield f"{rel}:{number}: may not include {target}"


def main():
    found = list(offences(sys.argv[1]))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
