#!/usr/bin/env bash
# Database commands that say what they cannot do, as a user meets them on a virtual
# screen of 1600x1000, from a fresh settings folder, in one run of the program, by mouse:
#  - a set of 20 real games (tests/data/pychess_games.pgn) whose header records 5-9 are
#    zeroed: Load on the row of game 5 says that the game cannot be read, the database
#    window stays in front, and the set's files stay as they were;
#  - a copy of the corpus (1,319 games) shown, "Copy all games..." from the list's menu:
#    the dialog asks for the target under its own title, a set of 20 games then holds
#    1,339, the PGN file keeps its bytes, and the last word names both files;
#  - that set's openings key (Ctrl+K), standing on an entry row: Print says that no game
#    is selected and makes no PDF file; Print of game 1 in the games list makes one that
#    pdftotext reads with the game's players.
# sha256 of the files before and after, and pgn-extract's counts of the games, are
# printed for each step. row_words_journey.py drives the steps, each waiting for what it
# expects within a deadline, never for a fixed time. At the end the program answers
# SIGTERM with status 0.
#
# usage: row_words_journey.sh [program] [seed tool] [artifact folder]
#   program         the program to start; default: the release build's
#   seed tool       zh_seed_autosave of a build, zh_list_games beside it; default:
#                   build/release/bin
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
seed=${2:-$root/build/release/bin/zh_seed_autosave}
artifacts=${3:-$root/build/artifacts}
journey=row_words_journey

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
pgn_extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
for tool in xvfb-run xdotool import convert tesseract sha256sum dd pdftotext "$pgn_extract" "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
list_games=$(dirname "$seed")/zh_list_games
if [[ ! -x "$seed" || ! -x "$list_games" ]]; then
  echo "$journey: no seed tool at $seed or no $list_games (build zh_seed_autosave and zh_list_games)" >&2
  exit 1
fi

mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
mkdir -p "$config/zelkohome"
corpus="$root/tests/data/pychess_games.pgn"

# "damaged": 20 games of the corpus, header records 5-9 (46 bytes each, record n holding
# game n) zeroed. "target": the same 20 games whole. small.pgn: the whole corpus.
"$seed" "$work/damaged" --pgn "$corpus" $(seq 407 426)
dd if=/dev/zero of="$work/damaged.tqh" bs=46 seek=5 count=5 conv=notrunc status=none
"$seed" "$work/target" --pgn "$corpus" $(seq 407 426)
cp "$corpus" "$work/small.pgn"
# A user who has started the program before and asked for no logon.
printf '[General]\nLife=5\nDoLogon=1\n' >"$config/zelkohome/Z5.ini"

rm -f "$artifacts/$journey"_*.png
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" JOURNEY="$journey" PGN_EXTRACT="$pgn_extract" LIST_GAMES="$list_games"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/$journey.py" ||
  { cat "$work/program.log" >&2; echo "$journey: failed; the screens are in $artifacts" >&2; exit 1; }
