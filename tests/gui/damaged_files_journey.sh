#!/usr/bin/env bash
# Damaged and foreign files as a user meets them, on a virtual screen of 1600x1000, from a
# fresh settings folder, in one run of the program:
#  - a set of 20 real games (tests/data/pychess_games.pgn) whose header file is gone: the
#    database window's New with the set's name asks first, naming the files, and Return
#    (its default, No) keeps every file of the set byte for byte;
#  - a set of 20 games whose header records 5-9 are zeroed: its open says how many items
#    cannot be read, F5 of all rows into a new PGN file copies the 15 others, each with
#    its own players, and counts the 5; no game is written for them and the set's files
#    stay as they were;
#  - a copy of the PGN file opened, its game 343 loaded and written back with Ctrl+R:
#    the game keeps UTCDate, UTCTime, Variant and Opening, and every other game stays
#    byte for byte;
#  - a rating file with foreign version bytes: a rated game (Ctrl+Shift+R), 1.e4 dragged
#    and the game resigned with its button: the file is kept as rating32.dat.unreadable with
#    its bytes, and the user is told once, with that path.
# sha256 of the files before and after, and pgn-extract's counts of the games, are
# printed for each step. damaged_files_journey.py drives the steps, each waiting for what
# it expects within a deadline, never for a fixed time. At the end the program answers
# SIGTERM with status 0.
#
# usage: damaged_files_journey.sh [program] [seed tool] [artifact folder]
#   program         the program to start; default: the release build's
#   seed tool       zh_seed_autosave of a test build, zh_list_games beside it; default:
#                   build/test/bin
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
seed=${2:-$root/build/test/bin/zh_seed_autosave}
artifacts=${3:-$root/build/artifacts}
journey=damaged_files_journey

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
pgn_extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
for tool in xvfb-run xdotool import convert tesseract sha256sum dd "$pgn_extract" "$python"; do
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

# Two sets of 20 games of the corpus with their players' names: "club" loses its header
# file, "damaged" has its header records 5-9 (46 bytes each, record n holding game n)
# zeroed. The players of the whole set, as zh_list_games reads them, are what a copy of
# the 15 games that can still be read must show.
"$seed" "$work/club" --pgn "$corpus" $(seq 407 426)
rm "$work/club.tqh"
"$seed" "$work/damaged" --pgn "$corpus" $(seq 407 426)
"$list_games" "$work/damaged" >"$work/damaged_whole.pgn"
dd if=/dev/zero of="$work/damaged.tqh" bs=46 seek=5 count=5 conv=notrunc status=none
# A copy of the corpus for the write-back.
cp "$corpus" "$work/pychess.pgn"
# A rating file of another version (11, its two bytes swapped) holding "Old Player"
# with three games.
"$python" - "$config/zelkohome/rating32.dat" <<'PY'
import sys
data = bytearray(2 + 20064)
data[0] = 11
data[2:12] = b"Old Player"
data[2 + 52] = 3
open(sys.argv[1], "wb").write(data)
PY
# A user who has started the program before and asked for no logon.
printf '[General]\nLife=5\nDoLogon=1\n' >"$config/zelkohome/Z5.ini"

rm -f "$artifacts/$journey"_*.png
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" JOURNEY="$journey" PGN_EXTRACT="$pgn_extract"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/$journey.py" ||
  { cat "$work/program.log" >&2; echo "$journey: failed; the screens are in $artifacts" >&2; exit 1; }
