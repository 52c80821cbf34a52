#!/usr/bin/env bash
# A user's journey on a virtual screen of 1600x1000, fresh settings: the current
# database is a set of one real game with an openings key that the session has not
# opened; the game loaded, saved again into the set from the database window and then
# classified: the key's folder lists both games and its title line shows the moves up
# to the key's position. Then a new game: Space lets the engine play both sides until
# the game holds 18 plies (each move waited for in the layout file); "*" replays it and
# Escape stops the replay, the game window staying in front; Alt+F4 brings the question
# for the unfinished game's result, whose Cancel returns to the game (the program goes
# on and the engine still plays on Space); Alt+F4 again and OK end the program, and the
# autosave database's last game carries a result; the list tool reads the set's
# openings key: the saved game is filed once, under D11. Last, the program started
# again: a game of eight plies closes on Alt+F4 without the question, with status 0, and
# the autosave keeps its moves with "*".
# (gui/training_keys_journey.py drives the steps.)
#
# usage: training_keys_journey.sh [program] [seed tool] [list tool] [artifact folder]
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
journey=training_keys_journey

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert compare tesseract "$python"; do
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
# A set of one real game (157 of the PGN file of real games, Ushenina - Girya, D11)
# with an openings key, the standard one that the database window copies in.
"$seed" "$work/keyed" --pgn "$root/tests/data/pychess_games.pgn" 157
data=$(dirname "$program")/data
cp "$data/ECOVARS.CKO" "$work/keyed.cko"
cp "$data/ECOVARS.CPO" "$work/keyed.cpo"
# A user who has started the program before and asked for no logon; the engine, named
# (without a name the start loads the default engine at its own level, seconds a move),
# searches to depth 2, so that Space makes it move at once, and never resigns.
engines="$(dirname "$program")/Engines"
printf '[General]\nLife=5\nDoLogon=1\nReplaySpeed=10\nCurrentDB=%s\n[Playing]\nResign=0\n[EngineSetup]\nTacticalEngine=%s\n[Search]\nSearchType=8\nEngineType=0\nSearchDepth=2\nPermBrain=1\n' \
  "$work/keyed.tqh" "$engines/ZelkoHome2.eng" >"$config/zelkohome/Z5.ini"

rm -f "$artifacts/$journey"_*.png
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" GAMES="$games" HERE="$root/tests/gui" JOURNEY="$journey"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/$journey.py" ||
  { cat "$work/program.log" >&2; [[ -f "$work/program_short.log" ]] && cat "$work/program_short.log" >&2
    echo "$journey: failed; the screens are in $artifacts" >&2; exit 1; }
