#!/usr/bin/env bash
# A newcomer's game checked for blunders by time and then looked at deeper, on a virtual
# screen of 1600x1000 from a fresh settings folder:
#   game       Ctrl+N, Alt+F2 (the engine analyses and plays no side), and the user's
#              game dragged on the board: 1.e4 c5 2.Nf3 e6 3.Bc4 d5 4.Nc3 dxc4 5.O-O Nc6
#              6.Nd5 exd5 7.exd5 Qxd5 8.Re1+ Nge7 9.Rxe7+; Alt+F2 again and Space: the
#              engine plays black's ninth move (the autosave keeps a game with engine moves);
#   check      Ctrl+Shift+B, Return: the settings check white's moves at a second a move
#              by time; no move is left unjudged;
#   stop       fourteen plies on from the start (where the check leaves the cursor),
#              Ctrl+Shift+T, Return, Escape after 6 s: "Analysis stopped" stays below
#              the board.
# At the end the program answers SIGTERM within 10 s with status 0; the game it kept in
# its autosave database, read by pgn-extract, has the moves as played as its main line
# (the stopped analysis promoted none of the lines it may have entered), and white's
# lost pieces carry the check's lines while black's moves carry none.
# judged_moves_journey.py drives the steps, each waiting for what it expects within a
# deadline.
#
# Not registered with ctest (the engine searches on the real clock): run it by hand,
#   tests/gui/judged_moves_journey.sh build/release/bin/ZelkoHome build/release/bin/zh_list_games
#
# usage: judged_moves_journey.sh [program] [games tool] [artifact folder]
#   program         the program to start; default: the release build's
#   games tool      zh_list_games of a test build; default: build/test/bin
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
games=${2:-$root/build/test/bin/zh_list_games}
artifacts=${3:-$root/build/artifacts}
journey=judged_moves_journey

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
# Debian puts pgn-extract in /usr/games.
pgn_extract=$(PATH="$PATH:/usr/games" command -v pgn-extract || true)
if [[ -z "$pgn_extract" ]]; then
  echo "$journey: pgn-extract is missing (scripts/setup installs it)" >&2
  exit 1
fi
if [[ ! -x "$games" ]]; then
  echo "$journey: no tool at $games (build the target zh_list_games)" >&2
  exit 1
fi

mkdir -p "$artifacts"
rm -f "$artifacts/$journey"_*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
folder="$config/zelkohome"
mkdir -p "$folder"
# A user who has started the program before and asked for no logon; the game left at
# exit stays in the autosave database. The blunder check searches a second a move and
# checks white's moves (the "white" button); the correspondence analysis searches to
# 5 plies, three candidates at each of four levels.
printf '[General]\nLife=5\nDoLogon=1\n[Playing]\nSavedOnExit=2\n[Blundercheck]\nDoPly=0\nTime=1\nThresh=60\nSide=0\n[CorrAnalysis]\nDoPly=1\nPlyDepth=5\nBranch1=3\nBranch2=3\nBranch3=3\nNAhead=4\n' \
  >"$folder/Z5.ini"

export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" PGN="$root/tests/data/pychess_games.pgn" HERE="$root/tests/gui" GAMES="$games" \
  AUTOSAVE="$folder/CompBase/AutoSave" PGN_EXTRACT="$pgn_extract"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/$journey.py" ||
  {
    cp "$work/program.log" "$artifacts/$journey.log" 2>/dev/null || true
    echo "$journey: failed; the screens and the log are in $artifacts" >&2
    exit 1
  }
