#!/usr/bin/env bash
# Mate training as a user meets it, on a virtual screen of 1600x1000, fresh settings:
# the current database is a set of three real games that end in a mate (24, 33 and 25
# of tests/data/pychess_games.pgn). In the database window Shift+Alt+T makes mate
# puzzles of them from the first game on; the internal messages name each mate found
# and the job ends by itself. Ctrl+O opens the set of puzzles it made; the first puzzle
# loaded, the query's OK, and the mate dragged on the board at once: the question's box
# reads "This is mate in 1", the points scored equal the points to win and the total
# reads 100 %. The second puzzle answered after one help scores less than its full
# points. At the end the program answers SIGTERM with status 0, and the list tool reads
# the set of puzzles: it holds the three positions with their mating moves.
# (gui/mate_training_journey.py drives the steps, each waiting for what the screen shows
# within a deadline.)
#
# usage: mate_training_journey.sh [program] [seed tool] [list tool] [artifact folder]
#   program         the program to start; default: the release build's
#   seed tool       zh_seed_autosave of a test build; default: build/test/bin
#   list tool       zh_list_games of a test build; default: build/test/bin
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
seed=${2:-$root/build/test/bin/zh_seed_autosave}
games=${3:-$root/build/test/bin/zh_list_games}
artifacts=${4:-$root/build/artifacts}
journey=mate_training_journey

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
if [[ ! -x "$seed" ]]; then
  echo "$journey: no seed tool at $seed (build the target zh_seed_autosave)" >&2
  exit 1
fi
if [[ ! -x "$games" ]]; then
  echo "$journey: no list tool at $games (build the target zh_list_games)" >&2
  exit 1
fi

mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
mkdir -p "$config/zelkohome"
# Three composed mates in two, each played to its mate: cut before the mating move, a
# mate in one for White (Qh4, Rh2 and Qd4).
"$seed" "$work/mates" --pgn "$root/tests/data/pychess_games.pgn" 24 33 25
# A user who has started the program before and asked for no logon.
printf '[General]\nLife=5\nDoLogon=1\nCurrentDB=%s\n' "$work/mates.tqh" >"$config/zelkohome/Z5.ini"

rm -f "$artifacts/$journey"_*.png
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" GAMES="$games" JOURNEY="$journey"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/$journey.py" ||
  { cat "$work/program.log" >&2; echo "$journey: failed; the screens are in $artifacts" >&2; exit 1; }
