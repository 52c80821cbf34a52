#!/usr/bin/env bash
# The main window's place kept between runs, on a virtual screen of 1600x1000 without a
# window manager: the program started three times on one settings folder, each start
# ended by SIGTERM once its game window is laid out. Every start shows the window wholly
# on the screen and saves the place it showed; every later start shows it where the
# start before saved it.
#
# usage: frame_place_journey.sh [program]
#   program  the program to start; default: the release build's
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}

for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "frame_place_journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
mkdir -p "$config/zelkohome"
# A user who has started the program before and asked for no logon.
printf '[General]\nLife=5\nDoLogon=1\n' >"$config/zelkohome/Z5.ini"
export XDG_CONFIG_HOME="$config" PROGRAM="$program" WORK="$work" DRIVE_PROGRAM="$root/tests/gui/drive_program.sh"
# No sound server: the starts stay quiet and quick.
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash -c '
  set -u
  source "$DRIVE_PROGRAM"
  ini="$XDG_CONFIG_HOME/zelkohome/Z5.ini"
  status=0
  before=""
  for start in 1 2 3; do
    layout="$WORK/layout$start.json"
    ZH_LAYOUT_JSON="$layout" start_program "$WORK/program$start.log"
    if ! wait_until 180 test -s "$layout"; then
      echo "frame_place_journey: start $start laid out no game window" >&2
      kill -9 "$pid" 2>/dev/null
      status=1
      break
    fi
    shown=""
    if frame=$(wait_for_window 20 "^Zelko Home 2\$"); then
      eval "$(xdotool getwindowgeometry --shell "$frame")"
      shown="$X $Y $WIDTH $HEIGHT"
    fi
    end_program frame_place_journey "$pid" || status=1
    saved=$(sed -n "/^\[Window\]/,/^\[/s/^Frame=//p" "$ini" | tr -d "\r")
    echo "frame_place_journey: start $start: shown at $shown, saved as $saved"
    if [[ -z "$shown" ]]; then
      echo "frame_place_journey: start $start showed no main window" >&2
      status=1
      continue
    fi
    read -r x y w h <<<"$shown"
    if (( x < 0 || y < 0 || x + w > 1600 || y + h > 1000 )); then
      echo "frame_place_journey: start $start: the window at $shown leaves the screen" >&2
      status=1
    fi
    if [[ "$saved" != "$shown" ]]; then
      echo "frame_place_journey: start $start saved $saved, not the place it showed" >&2
      status=1
    fi
    if [[ -n "$before" && "$shown" != "$before" ]]; then
      echo "frame_place_journey: start $start showed $shown, not the saved $before" >&2
      status=1
    fi
    before=$saved
  done
  exit $status
' || { cat "$work"/program*.log >&2; echo "frame_place_journey: failed" >&2; exit 1; }
