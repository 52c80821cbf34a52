#!/usr/bin/env bash
# A user's journey on a virtual screen of 1600x1000 from a fresh settings folder, the
# talking coach on (as it starts):
#   coach     the game the program starts with, against the engine: 1.d4 and 2.Qd3,
#             then the queen's move from d3 that stockfish finds loses most (the queen
#             left where a cheaper piece takes it), each answered by the engine, the
#             moves read from what the program records in its layout file; the
#             coach's line under the board shows its remark on the engine's swing after
#             the engine's answer.
#   analysis  Ctrl+Y, OK (a second a position); then Ctrl+N: the analysed game, which no
#             longer counts as a game of a few engine moves only, is kept in the autosave
#             database, with its annotator, no null move, and pgn-extract reads it.
# At the end the program answers SIGTERM within 10 s with status 0.
# coach_analysis_journey.py drives the steps with the shared steps of drive_program.py.
#
# It takes about a minute with the sanitizer build, also beside eight busy loops, and is
# registered as xvfb_coach_analysis_journey (its engine and analysis run on the real
# clock); by hand:
#   tests/gui/coach_analysis_journey.sh build/test/bin/ZelkoHome build/test/bin/zh_list_games
#
# usage: coach_analysis_journey.sh [program] [list tool] [artifact folder]
#   program         the program to start; default: the release build's
#   list tool       zh_list_games; default: beside the program
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
list=${2:-$(dirname "$program")/zh_list_games}
artifacts=${3:-$root/build/artifacts}
journey=coach_analysis_journey

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
pgn_extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
stockfish=${ZH_STOCKFISH:-/usr/games/stockfish}
for tool in xvfb-run xdotool import convert tesseract "$python" "$pgn_extract" "$stockfish" "$list"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$journey: $tool is missing (scripts/setup installs it; zh_list_games is a target)" >&2
    exit 1
  fi
done

mkdir -p "$artifacts"
rm -f "$artifacts/$journey"_*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
folder="$config/zelkohome"
mkdir -p "$folder"
# A user who has started the program before and asked for no logon; the analysis gives
# a second to a position.
printf '[General]\nLife=5\nDoLogon=1\n[Analysis]\nPlyDepth=1\n' >"$folder/Z5.ini"

export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" HERE="$root/tests/gui" LIST_GAMES="$list" PGN_EXTRACT="$pgn_extract" STOCKFISH="$stockfish" \
  AUTOSAVE="$folder/CompBase/AutoSave"
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/coach_analysis_journey.py" ||
  {
    cp "$work/program.log" "$artifacts/$journey.log" 2>/dev/null || true
    echo "$journey: failed; the screens and the log are in $artifacts" >&2
    exit 1
  }
