#!/usr/bin/env bash
# The start of the program on a virtual screen of 1600x1000 for a returning user with
# the logon off: one start to warm the disk cache, then five timed starts from the
# launch to the game window's layout file. Each start must lay the window out; the
# times, their median and the resident memory 5 s after the last start are printed
# (the start-up trace of each start goes to its own log in the artifact folder), and
# the video libraries must not be loaded by then.
#
# usage: startup_time.sh [program] [artifact folder]
#   program        the program to start; default: the release build's
#   artifact folder where the start-up logs stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
artifacts=${2:-$root/build/artifacts}
if ! command -v xvfb-run >/dev/null; then
  echo "startup_time: xvfb-run is missing (scripts/setup installs it)" >&2
  exit 1
fi
mkdir -p "$artifacts"
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/zelkohome"
# A user who has started the program before on this display and asked for no logon.
# The settings file stores a set flag as 2 and a clear one as 1.
printf '[General]\nLife=5\nDoLogon=1\nHardware=2\n' >"$config/zelkohome/Z5.ini"

export XDG_CONFIG_HOME="$config" PROGRAM="$program" ARTIFACTS="$artifacts" \
  END_PROGRAM="$root/tests/gui/end_program.sh" ZH_STARTUP_TRACE=1
export PULSE_SERVER="unix:$config/no-sound-server" ALSA_CONFIG_PATH="$config/no-alsa.conf"
unset QT_QPA_PLATFORM
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
# xvfb-run takes the first free display from the number given; two of them started at
# once (two test runs on one machine) would both take the same one: each starts its
# search at a number of its own.
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash -c '
  set -u
  source "$END_PROGRAM"
  now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
  times=()
  for run in 0 1 2 3 4 5; do
    export ZH_LAYOUT_JSON="$XDG_CONFIG_HOME/layout$run.json"
    start=$(now_ms)
    "$PROGRAM" >"$ARTIFACTS/startup_time_$run.log" 2>&1 &
    pid=$!
    for _ in $(seq 1 30000); do
      [[ -s "$ZH_LAYOUT_JSON" ]] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.002
    done
    laid_out=$(now_ms)
    if [[ ! -s "$ZH_LAYOUT_JSON" ]]; then
      echo "startup_time: start $run laid out no game window" >&2
      kill -9 "$pid" 2>/dev/null
      exit 1
    fi
    (( run > 0 )) && times+=($((laid_out - start)))
    if (( run == 5 )); then
      sleep $(( 5 - (laid_out - start) / 1000 ))
      echo "resident 5 s after start: $(awk "/VmRSS/ {printf \"%.1f MB\", \$2 / 1024}" /proc/$pid/status)"
      # The video libraries open with the first video, not with the program.
      if grep -q "libavcodec" /proc/$pid/maps; then
        echo "startup_time: the video libraries were loaded at start" >&2
        kill -9 "$pid" 2>/dev/null
        exit 1
      fi
    fi
    # The log of the message window holds the start-up trace.
    sleep 0.5
    cp "$XDG_CONFIG_HOME/zelkohome/protocol.txt" "$ARTIFACTS/startup_trace_$run.txt" 2>/dev/null || true
    end_program "startup_time" "$pid" || exit 1
  done
  sorted=($(printf "%s\n" "${times[@]}" | sort -n))
  echo "start to laid-out game window (ms): ${times[*]}; median ${sorted[2]}"
'
