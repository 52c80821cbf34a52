#!/usr/bin/env bash
# The keys of the window in front, on a virtual screen of 1600x1000 without a window
# manager, from a fresh settings folder (a user who asked for no logon): the database
# window shown with F12 and sent behind again, then Ctrl+Y twice in the game window, its
# dialog cancelled in between. Both times the game window's full-game analysis comes;
# the database window stays behind. window_keys_journey.py drives the steps.
#
# usage: window_keys_journey.sh [program] [artifact folder]
#   program         the program to start; default: the release build's
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
artifacts=${2:-$root/build/artifacts}

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "window_keys_journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done

mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
mkdir -p "$config/zelkohome"
printf '[General]\nLife=5\nDoLogon=1\n' >"$config/zelkohome/Z5.ini"

rm -f "$artifacts"/window_keys_journey_*.png
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
# No sound server: the start stays quiet.
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" "$python" "$root/tests/gui/window_keys_journey.py" ||
  { cat "$work/program.log" >&2; echo "window_keys_journey: failed; the screens are in $artifacts" >&2; exit 1; }
