#!/usr/bin/env bash
# A user's journey on a virtual screen of 1600x1000 with a tree, book editing, a hint and
# the full-game analysis. The program starts on a fresh settings folder whose autosave
# database holds the first 15 plies of a real game of tests/data/pychess_games.pgn
# (Carlsen - Grischuk, Linares 2009, B84), reloaded at start. Then:
#   tree       Ctrl+Alt+Shift+F11 makes a new tree, Ctrl+Shift+F11 adds the games of
#              the PGN file to it (10 plies each), and the message log's window, which
#              the file's odd games bring up, is closed with its Close button. F11
#              ends book editing: no move was entered, and the engine plays none. The
#              tree's files read back (zh_tree_counts, beside the seed tool): its start
#              position counts the file's games that begin there, with their results, as
#              pgn-extract reads them.
#   analysis   Ctrl+Y twice at a second a position: the first run walks back from the
#              game's end to the tree and leaves the board where it was; the second
#              walks the same way and is stopped with Ctrl+Alt+H (answered Yes).
#   editing    Ctrl+N, F11, e2-e4 dragged, F11: no clock runs while editing, and the
#              engine answers at once when editing ends.
#   hint       F2 shows the hint dialog, its lines numbered from White's 2nd move;
#              Escape closes it.
# At the end the program answers SIGTERM within 10 s with status 0.
# tree_hint_analysis_journey.py drives the steps, each waiting for what it expects
# within a deadline.
#
# usage: tree_hint_analysis_journey.sh [program] [seed tool] [artifact folder]
#   program         the program to start; default: the release build's
#   seed tool       zh_seed_autosave of a test build; default: build/test/bin
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
seed=${2:-$root/build/test/bin/zh_seed_autosave}
artifacts=${3:-$root/build/artifacts}
counts=$(dirname "$seed")/zh_tree_counts

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
pgn_extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
for tool in xvfb-run xdotool import convert tesseract "$python" "$pgn_extract" "$counts"; do
  if ! command -v "$tool" >/dev/null; then
    echo "tree_hint_analysis_journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
if [[ ! -x "$seed" ]]; then
  echo "tree_hint_analysis_journey: no seed tool at $seed (build the target zh_seed_autosave)" >&2
  exit 1
fi

mkdir -p "$artifacts"
rm -f "$artifacts"/tree_hint_analysis_journey_*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
folder="$config/zelkohome"
mkdir -p "$folder/CompBase"
# The game's opening to 8.a4: the tree, 10 plies of each game, ends five plies before
# this game does, so each analysis walks five positions. With Black to move at the end
# of a game without a result, the analysis adds no continuation of the winner's there.
"$seed" "$folder/CompBase/AutoSave" \
  "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 f1e2 e7e6 e1g1 f8e7 a2a4"
# A user who has started the program before and asked for no logon; the game left at
# the last exit comes back at start. Trees take 10 plies of each game; the analysis
# gives a second to a position; the hint searches 3 plies.
printf '[General]\nLife=5\nDoLogon=1\n[Playing]\nSavedOnExit=2\nHintDepth=3\n[Analysis]\nPlyDepth=1\n[Tree]\nEcoLength=0\nLength=10\nInclVars=0\n' \
  >"$folder/Z5.ini"

export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" PGN="$root/tests/data/pychess_games.pgn" HERE="$root/tests/gui" \
  PGN_EXTRACT="$pgn_extract" TREE_COUNTS="$counts"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
# xvfb-run takes the first free display from the number given: each run starts its
# search at a number of its own.
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/tree_hint_analysis_journey.py" ||
  {
    cp "$work/program.log" "$artifacts/tree_hint_analysis_journey.log" 2>/dev/null || true
    echo "tree_hint_analysis_journey: failed; the screens and the log are in $artifacts" >&2
    exit 1
  }
