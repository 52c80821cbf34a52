#!/usr/bin/env bash
# Long jobs stopped and ended, on a virtual screen of 1600x1000 from a fresh settings
# folder with sound off and no sound device:
# - Ctrl+O switches Sound on: the user is told once that no sound device was found; off
#   again, nothing more is said;
# - Alt+Shift+J loads the Simulator on "No port" (Add, OK); Ctrl+Alt+J, OK starts the
#   device match: after the engine's first move the user is told that the device does not
#   answer, the match ends and neither clock runs on;
# - F12, Ctrl+X makes a new database and the list's menu copies 40,000 games into it (the
#   2,014 openings of pgn-extract's eco.pgn over and over); the Key button builds the
#   openings key, stopped at its progress dialog once it counts games: the user is told
#   that the key is not kept, and no key file stays; Load takes the first game to the game
#   window, F12 comes back, and the Classify button makes the whole key and shows the
#   game's entry with every copy of the game;
# - Board, then Alt+Shift+C: the comparative analysis of that game with Zelko Home 2
#   (Add..., OK): its last word says that it is done and how many engines ran, and no
#   game is said to be replaced.
# The close of the main window ends the program. The list tool then reads the set back:
# it holds the 40,000 games, and the first, the second, copies of later openings and the
# last game each have the moves of their opening.
# stopped_jobs_journey.py drives the steps.
#
# Not registered with ctest (it runs some two minutes, longer than a journey of the test
# run may): run it by hand, for example against the sanitizer build:
#   tests/gui/stopped_jobs_journey.sh build/test/bin/ZelkoHome build/test/bin/zh_list_games
#
# usage: stopped_jobs_journey.sh [program] [list tool] [artifact folder]
#   program         the program to start; default: the release build's
#   list tool       zh_list_games of a test build; default: build/test/bin
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
games_tool=${2:-$root/build/test/bin/zh_list_games}
artifacts=${3:-$root/build/artifacts}
journey=stopped_jobs_journey
games=${STOPPED_JOBS_GAMES:-40000}

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
if [[ ! -x "$games_tool" ]]; then
  echo "$journey: no list tool at $games_tool (build the target zh_list_games)" >&2
  exit 1
fi

mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
mkdir -p "$config/zelkohome"
printf '[General]\nLife=5\nDoLogon=1\nSound=0\n' >"$config/zelkohome/Z5.ini"

# The openings of pgn-extract's ECO file, each game from the starting position.
pgn=/usr/share/pgn-extract/eco.pgn
if [[ ! -f "$pgn" ]]; then
  echo "$journey: $pgn is missing (scripts/setup installs pgn-extract)" >&2
  exit 1
fi
"$python" - "$pgn" "$work/big.pgn" "$games" <<'PY'
import re, sys
games = re.split(r"(?m)^(?=\[ECO )", open(sys.argv[1], encoding="latin-1").read())
games = [g for g in games if g.startswith("[ECO ")]
with open(sys.argv[2], "w", encoding="latin-1") as out:
    for n in range(int(sys.argv[3])):
        text = games[n % len(games)]
        out.write(text if text.endswith("\n\n") else text.rstrip("\n") + "\n\n")
PY

rm -f "$artifacts/$journey"_*.png
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" PGN="$pgn" JOURNEY="$journey" BIG="$work/big.pgn" BIG_GAMES="$games" LIST_GAMES="$games_tool" \
  SOURCE_GAMES="$(grep -c '^\[ECO ' "$pgn")"
export OMP_THREAD_LIMIT=1
source "$root/tests/gui/audio_device.sh"
audio_device "$journey" "$work" absent
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/stopped_jobs_journey.py" ||
  { cat "$work/program.log" >&2; echo "$journey: failed; the screens are in $artifacts" >&2; exit 1; }
