#!/usr/bin/env bash
# A blunder check's training question and a take-back with the tutor on, on a virtual
# screen of 1600x1000 from a fresh settings folder:
#   game       Ctrl+N, Alt+F2 (the engine analyses and plays no side), and the user's
#              game dragged on the board: 1.e4 c5 2.Nf3 e6 3.Bc4 d5 4.Nc3 dxc4 5.O-O Nc6;
#   check      Ctrl+Shift+B, "Training questions" ticked (Alt+T three times, Space),
#              Return: the settings check White's moves at 5 s a move;
#   question   stepped to 4.Nc3 and Right once more: the question's box counts down
#              from 0:05:00; 4...dxc4 dragged once the countdown has passed 0:04:45
#              scores 10/10;
#   tutor      End, Alt+F2: the engine plays Black at 20 s a move, the tutor on.
#              Stockfish's first choice, then the engine's answer with no tutor's box;
#              stockfish's next first choice, Ctrl+Left while the engine thinks, the same
#              move again: the engine thinks past the tutor's 7 s and answers, and the
#              tutor warns of nothing.
# At the end the program answers SIGTERM within 60 s with status 0, and the game it
# keeps in the autosave database (read from a copy by zh_list_games beside the program
# and pgn-extract) holds the line played, the move taken back once.
# question_takeback_journey.py drives the steps, each waiting for what it expects within
# a deadline; the moves and the cursor come from the layout file, the countdown and the
# score from the question's box.
#
# Not registered with ctest (the engines search on the real clock; 131 s and 132 s with
# the test build on a busy machine): run it by hand,
#   tests/gui/question_takeback_journey.sh build/release/bin/ZelkoHome
# or with the test build's build/test/bin/ZelkoHome.
#
# usage: question_takeback_journey.sh [program] [artifact folder]
#   program         the program to start; default: the release build's
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
artifacts=${2:-$root/build/artifacts}
journey=question_takeback_journey

# The screen tools, python and the engine modules beside the program (sets python).
source "$root/tests/gui/journey_needs.sh"
journey_needs "$journey" "$program"
# Debian puts stockfish in /usr/games.
stockfish=$(PATH="$PATH:/usr/games" command -v stockfish || true)
pgn_extract=$(PATH="$PATH:/usr/games" command -v pgn-extract || true)
games=$(dirname "$program")/zh_list_games
if [[ -z "$pgn_extract" || ! -x "$games" ]]; then
  echo "$journey: pgn-extract or $games is missing (scripts/setup; the target zh_list_games)" >&2
  exit 1
fi
if [[ -z "$stockfish" ]]; then
  echo "$journey: stockfish is missing (scripts/setup installs it)" >&2
  exit 1
fi

mkdir -p "$artifacts"
rm -f "$artifacts/$journey"_*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
folder="$config/zelkohome"
mkdir -p "$folder"
# A user who has started the program before and asked for no logon, with the tutor on
# and 20 s a move for the engine. The blunder check searches 5 s a move by time with a
# threshold of 60 and checks White's moves (the "white" button); the user ticks
# "Training questions" in its dialog. The game left at exit stays in the autosave.
printf '[General]\nLife=5\nDoLogon=1\n[Playing]\nTutor=1\nSavedOnExit=2\n[Time]\nUserTime=2000\n[Blundercheck]\nDoPly=0\nTime=5\nThresh=60\nSide=0\n' \
  >"$folder/Z5.ini"

export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" STOCKFISH="$stockfish" PGN_EXTRACT="$pgn_extract" GAMES="$games" \
  AUTOSAVE="$folder/CompBase/AutoSave"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# A test build run by hand leaves the system libraries' known leaks aside, as scripts/test does.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/$journey.py" ||
  {
    cp "$work/program.log" "$artifacts/$journey.log" 2>/dev/null || true
    echo "$journey: failed; the screens and the log are in $artifacts" >&2
    exit 1
  }
