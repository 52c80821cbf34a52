#!/usr/bin/env bash
# The database window as a new user meets it, on a virtual screen of 1600x1000, from a
# fresh settings folder (a user who asked for no logon): F12 shows the default database
# made at this first start with every button whole; Ctrl+X makes a new database under a
# new name; the list's menu copies the real games of tests/data/pychess_games.pgn into
# it, shown in columns that tesseract reads apart and stored as the file holds them
# (the set read back by zh_list_games, beside the program, and both read by
# pgn-extract: players, results and moves of every game in order); a search from the mask runs and
# reports; Ctrl+K shows the openings key with names and counts; O shows a game's
# overview; the Elo calculation asks before it writes; F1 opens the help page. The
# message log's window, when the copy's remarks bring it up, leaves the keys with the
# database window and is closed with its Close button. At the end the program answers
# SIGTERM with status 0 (the time it took is noted), and its log names a missing audio
# device once, or not at all where the machine has one. database_journey.py drives the
# steps, each waiting for what it expects within a deadline, never for a fixed time.
#
# usage: database_journey.sh [program] [artifact folder] [absent|present]
#   program         the program to start; default: the release build's
#   artifact folder where the screenshots stay; default: build/artifacts
#   absent|present  the audio device (audio_device.sh); default: absent
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
artifacts=${2:-$root/build/artifacts}
audio=${3:-absent}
journey=database_journey
[[ "$audio" == present ]] && journey=database_audio_journey

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
pgn_extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
list=$(dirname "$program")/zh_list_games
for tool in xvfb-run xdotool import convert tesseract "$python" "$pgn_extract" "$list"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$journey: $tool is missing (scripts/setup installs it; zh_list_games is a target)" >&2
    exit 1
  fi
done

mkdir -p "$artifacts"
work=$(mktemp -d)
source "$root/tests/gui/audio_device.sh"
trap 'end_audio_device; rm -rf "$work"' EXIT
config="$work/home"
mkdir -p "$config/zelkohome"
printf '[General]\nLife=5\nDoLogon=1\n' >"$config/zelkohome/Z5.ini"

rm -f "$artifacts/$journey"_*.png
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" PGN="$root/tests/data/pychess_games.pgn" JOURNEY="$journey" \
  PGN_EXTRACT="$pgn_extract" LIST_GAMES="$list"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
audio_device "$journey" "$work" "$audio"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/database_journey.py" ||
  { cat "$work/program.log" >&2; echo "$journey: failed; the screens are in $artifacts" >&2; exit 1; }
cp "$config/zelkohome/protocol.txt" "$artifacts/${journey}_protocol.txt" 2>/dev/null || true
audio_lines=$(grep -c "No audio output" "$config/zelkohome/protocol.txt" || true)
expected=1
[[ "$audio" == present ]] && expected=0
if [[ "$audio_lines" != "$expected" ]]; then
  echo "$journey: protocol.txt has $audio_lines lines of a missing audio device, not $expected" >&2
  exit 1
fi
