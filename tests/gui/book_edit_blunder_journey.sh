#!/usr/bin/env bash
# A user's journey on a virtual screen of 1600x1000 with the default tree as the
# engine's book, on a fresh settings folder:
#   editing    Ctrl+N, F11, e2-e4 dragged, the tree's row of 1...c5 marked green from
#              its menu (a right click, the menu's third item), F11: the engine plays
#              1...c5 and nothing more; the user plays on with White (2.h4, 3.a4,
#              4.Rh3 and 5.Ra3 dragged), and the engine answers each as Black.
#   analysis   Ctrl+Y at a second a position: the job walks back to the tree and
#              ends the notation with the line of the final position's threat, which
#              holds a null move.
#   check      Ctrl+Shift+B at 3 plies a search, every move marked: the check walks
#              back to the tree past that line.
# At the end the program answers SIGTERM within 10 s with status 0, and the game it
# kept in its autosave database, printed as PGN, holds the moves as played, the tree's
# mark, the line with the null move and an evaluation searched to 3 plies for every
# move after the tree's last position.
# book_edit_blunder_journey.py drives the steps, each waiting for what it expects
# within a deadline.
#
# usage: book_edit_blunder_journey.sh [program] [games tool] [artifact folder]
#   program         the program to start, with the default tree in data/ beside it;
#                   default: the release build's
#   games tool      zh_list_games of a test build; default: build/test/bin
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
games=${2:-$root/build/test/bin/zh_list_games}
artifacts=${3:-$root/build/artifacts}

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "book_edit_blunder_journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
if [[ ! -x "$games" ]]; then
  echo "book_edit_blunder_journey: no tool at $games (build the target zh_list_games)" >&2
  exit 1
fi
if [[ ! -f "$(dirname "$program")/data/General.ctg" ]]; then
  echo "book_edit_blunder_journey: no default tree beside $program (build the target zh_general_tree)" >&2
  exit 1
fi

mkdir -p "$artifacts"
rm -f "$artifacts"/book_edit_blunder_journey_*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
folder="$config/zelkohome"
mkdir -p "$folder"
# A user who has started the program before and asked for no logon; the game left at
# exit stays in the autosave database. The engine plays at a second a move on average;
# the analysis gives a second to a position; the blunder check searches 3 plies a
# position (a flag is on at 2) and marks every move it checks.
printf '[General]\nLife=5\nDoLogon=1\n[Playing]\nSavedOnExit=2\n[Time]\nUserTime=100\n[Analysis]\nPlyDepth=1\n[Blundercheck]\nDoPly=2\nPlyDepth=3\nThresh=0\n' \
  >"$folder/Z5.ini"

export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" PGN="$root/tests/data/pychess_games.pgn" HERE="$root/tests/gui" GAMES="$games" \
  AUTOSAVE="$folder/CompBase/AutoSave"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
# xvfb-run takes the first free display from the number given: each run starts its
# search at a number of its own.
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/book_edit_blunder_journey.py" ||
  {
    cp "$work/program.log" "$artifacts/book_edit_blunder_journey.log" 2>/dev/null || true
    echo "book_edit_blunder_journey: failed; the screens and the log are in $artifacts" >&2
    exit 1
  }
