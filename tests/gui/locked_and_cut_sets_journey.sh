#!/usr/bin/env bash
# Sets whose files disagree with what they store, or that may not be written, as a user
# meets them with the mouse on a virtual screen of 1600x1000, from a fresh settings
# folder, in one run of the program:
#  - an old-format database of 30 games made by the program (New, then "Copy all games..."
#    of a PGN file into it), its index then cut to 21 games: its open says the database is
#    damaged and that 9 whole games were found behind the index, the list shows all 30;
#    game 1 loaded and saved with the Save button goes after the file's last byte (every
#    old byte kept), Reorganise keeps all 31, and a copy of them into a new PGN file holds
#    the 31 games with their players, as pgn-extract counts them;
#  - a set of 6 games made the same way whose files get the immutable attribute (root
#    ignores permission bits): Delete on a row, Save, Replace (its question taken),
#    Reorganise and F5 of a PGN file's game into it each bring a box that says the file
#    cannot be written and names it; the set's files keep their bytes and its games.
#  - a set of 30 games made the same way, its openings key made with the Key button, the
#    key's stored node count then lowered by one: its open says the set is damaged and
#    names keyed.cko, Key lists the entries, and a game of another opening saved with the
#    Save button takes new nodes after the file's last one, which keeps its bytes; the
#    header counts the file's nodes again.
# sha256 of the files before and after, and pgn-extract's counts, are printed for each
# step. locked_and_cut_sets_journey.py drives the steps, each waiting for what it expects
# within a deadline, never for a fixed time. At the end the program answers SIGTERM with
# status 0. The immutable attribute is taken off again however the journey ends.
#
# It takes about a minute and a half with the sanitizer build and is not registered with ctest;
# by hand, as root (chattr needs it):
#   tests/gui/locked_and_cut_sets_journey.sh build/test/bin/ZelkoHome build/test/bin/zh_list_games
#
# usage: locked_and_cut_sets_journey.sh [program] [list tool] [artifact folder]
#   program         the program to start; default: the release build's
#   list tool       zh_list_games; default: beside the program
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
list_games=${2:-$(dirname "$program")/zh_list_games}
artifacts=${3:-$root/build/artifacts}
journey=locked_and_cut_sets_journey

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
pgn_extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
for tool in xvfb-run xdotool import convert tesseract sha256sum chattr lsattr "$pgn_extract" "$python" "$list_games"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$journey: $tool is missing (scripts/setup installs it; zh_list_games is a target)" >&2
    exit 1
  fi
done

mkdir -p "$artifacts"
work=$(mktemp -d)
# The locked set's files lose the immutable attribute before the folder goes.
trap 'chattr -i "$work"/club.* 2>/dev/null || true; rm -rf "$work"' EXIT
config="$work/home"
mkdir -p "$config/zelkohome"

# Games of different lengths, each with its own players: 30 for the old format, the
# first 6 of them for the set that will be locked.
games() {
  for ((i = 1; i <= $1; i++)); do
    n=$(printf '%02d' "$i")
    printf '[Event "Club"]\n[White "Player %s"]\n[Black "Rival %s"]\n[Result "*"]\n\n' "$n" "$n"
    printf '1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 {note %s' "$n"
    for ((j = 0; j < i; j++)); do printf ' more'; done
    printf '} *\n\n'
  done
}
games 30 >"$work/games.pgn"
games 6 >"$work/six.pgn"
# A game of another opening, saved into the set whose key is damaged: it needs new nodes.
printf '[Event "Club"]\n[White "Player 99"]\n[Black "Rival 99"]\n[Result "*"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 *\n\n' \
  >"$work/other.pgn"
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
# The sanitizer build names the leaks of the system libraries that the tests suppress.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/$journey.py" ||
  { cp "$work/program.log" "$artifacts/$journey.log" 2>/dev/null || true
    echo "$journey: failed; the screens and the log are in $artifacts" >&2; exit 1; }
