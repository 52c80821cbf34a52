#!/usr/bin/env bash
# F1 in the friend level's box and in the comparative analysis, and F5 and Ctrl+K on a
# full disk, on a virtual screen of 1600x1000 from a fresh settings folder: the help
# window's title and the page's heading, and the boxes' words, read by tesseract (see
# help_full_disk_journey.py). The full disk is a file system of 2 MB of the journey's
# own (tmpfs), filled up once the set is made on it; mounting it needs root.
#
# usage: help_full_disk_journey.sh [program] [artifact folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
artifacts=${2:-$root/build/artifacts}
journey=help_full_disk_journey

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract mount umount "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done

mkdir -p "$artifacts"
work=$(mktemp -d)
full="$work/full"
mkdir -p "$full"
trap 'umount "$full" 2>/dev/null || true; rm -rf "$work"' EXIT
if ! mount -t tmpfs -o size=2m tmpfs "$full"; then
  echo "$journey: cannot mount a small file system at $full (needs root)" >&2
  exit 1
fi
config="$work/home"
mkdir -p "$config/zelkohome"
printf '[General]\nLife=5\nDoLogon=1\n' >"$config/zelkohome/Z5.ini"
# The first ten games of the corpus.
awk '/^\[Event /{n++} n<=10' "$root/tests/data/pychess_games.pgn" >"$work/games.pgn"

rm -f "$artifacts/$journey"_*.png
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" JOURNEY="$journey" FULL="$full" PGN="$work/games.pgn"
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/$journey.py" ||
  { cat "$work/program.log" >&2; echo "$journey: failed; the screens are in $artifacts" >&2; exit 1; }
