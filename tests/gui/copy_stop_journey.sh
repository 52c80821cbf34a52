#!/usr/bin/env bash
# A long copy stopped and a copy into a full disk, on a virtual screen of 1600x1000 from a
# fresh settings folder: F12 shows the database window; Ctrl+X makes a new database and
# the list's menu copies 50,000 games into it (the real games of
# tests/data/pychess_games.pgn over and over), which the red Stop button of the window
# ends within a second, the games copied so far kept whole; then a new database on a
# filesystem of 2 MB, nearly full, takes the real games: the question of the space and
# the error box of the game that could not be stored are each answered by a click, and
# every game the set keeps reads back (a change that could not be committed goes back
# with its batch). The close of the main window ends the program.
# copy_stop_journey.py drives the steps. Without the right to mount a filesystem the
# full disk is left out, with a line that says so.
#
# usage: copy_stop_journey.sh [program] [zh_list_games] [artifact folder]
#   program         the program to start; default: the release build's
#   zh_list_games   the tool that reads the stored games back; default: the release build's
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
list_games=${2:-$root/build/release/bin/zh_list_games}
artifacts=${3:-$root/build/artifacts}
journey=copy_stop_journey

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done

mkdir -p "$artifacts"
work=$(mktemp -d)
small="$work/small"
mkdir -p "$small"
mounted=0
if mount -t tmpfs -o size=2m tmpfs "$small" 2>/dev/null; then mounted=1; fi
trap '((mounted)) && umount -l "$small"; rm -rf "$work"' EXIT
((mounted)) || small=""
config="$work/home"
mkdir -p "$config/zelkohome"
printf '[General]\nLife=5\nDoLogon=1\n' >"$config/zelkohome/Z5.ini"

# 50,000 games: the real file over and over, the last copy cut at the game that makes
# the count.
pgn="$root/tests/data/pychess_games.pgn"
"$python" - "$pgn" "$work/big.pgn" <<'EOF'
import re, sys
games = re.split(r"(?m)^(?=\[Event )", open(sys.argv[1], encoding="latin-1").read())
games = [g for g in games if g.startswith("[Event ")]
with open(sys.argv[2], "w", encoding="latin-1") as out:
    for n in range(50000):
        text = games[n % len(games)]
        out.write(text if text.endswith("\n\n") else text.rstrip("\n") + "\n\n")
EOF

rm -f "$artifacts/$journey"_*.png
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" PGN="$pgn" JOURNEY="$journey" BIG="$work/big.pgn" SMALL="$small" \
  LIST_GAMES="$list_games"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
source "$root/tests/gui/audio_device.sh"
audio_device "$journey" "$work" absent
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/copy_stop_journey.py" ||
  { cat "$work/program.log" >&2; echo "$journey: failed; the screens are in $artifacts" >&2; exit 1; }
