#!/usr/bin/env bash
# A set whose annotation file lost its header, as a user meets it, on a virtual screen of
# 1600x1000, from a fresh settings folder: six commented games in a set, the first ten
# bytes of its .tqa zeroed; Ctrl+O of the set says that it is damaged and names the
# file; game 2 loaded from the list and saved with Ctrl+S and the save dialog's Return
# goes after the file's last byte. The sha256 of the other games' annotation bytes
# (the file behind its header) before and after, and the file's sizes, are printed.
# wrong_ends_journey.py drives the steps, each waiting for what it expects within a
# deadline, never for a fixed time.
#
# usage: wrong_ends_journey.sh [program] [seed tool] [artifact folder]
#   program         the program to start; default: the release build's
#   seed tool       zh_seed_autosave; default: beside the program
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
seed=${2:-$(dirname "$program")/zh_seed_autosave}
artifacts=${3:-$root/build/artifacts}
journey=wrong_ends_journey

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract sha256sum dd "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
if [[ ! -x "$seed" ]]; then
  echo "$journey: no seed tool at $seed (build zh_seed_autosave)" >&2
  exit 1
fi

mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
mkdir -p "$config/zelkohome"

# Six games, each with a comment after its first move and one after its last.
for i in 1 2 3 4 5 6; do
  printf '[Event "club"]\n[White "White%s"]\n[Black "Black%s"]\n[Result "*"]\n\n' "$i" "$i"
  printf '1. e4 {note %s} e5 2. Nf3 Nc6 3. Bb5 {last %s} *\n\n' "$i" "$i"
done >"$work/notes_source.pgn"
"$seed" "$work/notes" --pgn "$work/notes_source.pgn" 1 2 3 4 5 6
dd if=/dev/zero of="$work/notes.tqa" bs=1 count=10 conv=notrunc status=none
# A user who has started the program before and asked for no logon.
printf '[General]\nLife=5\nDoLogon=1\n' >"$config/zelkohome/Z5.ini"

rm -f "$artifacts/$journey"_*.png
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" JOURNEY="$journey" PGN_EXTRACT=pgn-extract
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/$journey.py" ||
  { cat "$work/program.log" >&2; echo "$journey: failed; the screens are in $artifacts" >&2; exit 1; }
