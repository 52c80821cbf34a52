#!/usr/bin/env bash
# Cancels and stops that leave the game, its clocks, the rating record and the list's
# place as they were, met by a new user on a virtual screen of 1600x1000 with a fresh
# settings folder (a user who has started the program before and asked for no logon;
# the blitz level one minute a side, no increment):
#   friend    Ctrl+N, then Shift+Alt+F and Escape in the friend level's box: two
#             readings of the clocks 4 s apart show both standing where they stood.
#   rated     the rating file (rating32.dat) decoded before and after each step:
#             Ctrl+Shift+R with its two dialogs taken as they stand records the
#             provisional loss (one game, balance 99); the serious bar's Cancel,
#             clicked before the first move, ends serious mode and leaves the file as
#             before; a second rated game, cancelled after 1.e4 and the engine's
#             answer, does the same and leaves the moves on the board, and a further
#             move of the game, now unrated, records nothing.
#   match     Ctrl+N, Alt+C, "Blitz clock..." at one minute and "Single game"
#             clicked, Return; the job's stop button (the red one of its bar) clicked
#             once two plies stand: two readings of the clocks 4 s apart show both
#             standing, no box comes and the notation carries no result.
#   next game the database window (F12), a copy of tests/data/pychess_games.pgn
#             opened, Ctrl+G 343 and Load (Carlsen's game); Ctrl+Y, Escape; F10 loads
#             game 344, whose position (queen and rook against the king, from its
#             FEN) stands on the board and whose header the notation shows; Ctrl+F10
#             loads game 343 again; a match from it (Alt+C, Return) stopped by its
#             button, its score box taken, and F10 loads game 344 again.
# At the end the program answers SIGTERM with status 0.
# cancel_stop_journey.py drives the steps with the shared steps of drive_program.py.
#
# It takes 65 to 70 s with the sanitizer build (the engine plays on the real clock and
# every clock reading runs tesseract), so ctest does not run it. By hand:
#   tests/gui/cancel_stop_journey.sh build/test/bin/ZelkoHome
#
# usage: cancel_stop_journey.sh [program] [artifact folder]
#   program         the program to start; default: the release build's
#   artifact folder where the screenshots and the log stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
artifacts=${2:-$root/build/artifacts}
journey=cancel_stop_journey

# The screen tools, python and the engine modules beside the program (sets python).
source "$root/tests/gui/journey_needs.sh"
journey_needs "$journey" "$program"

mkdir -p "$artifacts"
rm -f "$artifacts/$journey"_*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
folder="$config/zelkohome"
mkdir -p "$folder"
printf '[General]\nLife=5\nDoLogon=1\n[Time]\nBlitzTime=6000\nBlitzTimePerMove=0\nBlitzControlType=3\n' >"$folder/Z5.ini"
cp "$root/tests/data/pychess_games.pgn" "$work/pychess.pgn"

export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" HERE="$root/tests/gui" PGN="$work/pychess.pgn"
export OMP_THREAD_LIMIT=1
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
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
