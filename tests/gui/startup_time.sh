#!/usr/bin/env bash
# The start of the program on a virtual screen of 1600x1000 for a returning user with
# the logon off: one start to warm the disk cache, then five timed starts from the
# launch to the game window's layout file. Each start must lay the window out; the
# times, their median, the median of each slow start-up step and the resident memory
# 5 s after the last start are printed
# (the start-up trace of each start goes to its own log in the artifact folder), and
# the video libraries and the music synthesiser must not be loaded by then. Where scid is installed (Debian's
# package, a reference only), each timed start is paired with a start of scid to its
# first window on the same screen, and both medians and their ratio are printed.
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

scid=
[[ -x /usr/games/scid ]] && scid=/usr/games/scid
mkdir -p "$config/scid"
export XDG_CONFIG_HOME="$config" PROGRAM="$program" ARTIFACTS="$artifacts" \
  DRIVE_PROGRAM="$root/tests/gui/drive_program.sh" ZH_STARTUP_TRACE=1 SCID="$scid" SCID_HOME="$config/scid"
export PULSE_SERVER="unix:$config/no-sound-server" ALSA_CONFIG_PATH="$config/no-alsa.conf"
unset QT_QPA_PLATFORM
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
# xvfb-run takes the first free display from the number given; two of them started at
# once (two test runs on one machine) would both take the same one: each starts its
# search at a number of its own.
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash -c '
  set -u
  source "$DRIVE_PROGRAM"
  now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
  times=()
  scid_times=()
  # scid to its first window (its main window, titled "Scid - ..."), in a home of its own.
  time_scid() {
    local start pid
    start=$(now_ms)
    HOME="$SCID_HOME" "$SCID" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 3000); do
      xdotool search --all --onlyvisible --name "^Scid - " >/dev/null 2>&1 && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.005
    done
    scid_times+=($(($(now_ms) - start)))
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  }
  for run in 0 1 2 3 4 5; do
    [[ -n "$SCID" ]] && command -v xdotool >/dev/null && time_scid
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
      rest=$(( 5 - (laid_out - start) / 1000 ))
      (( rest > 0 )) && sleep "$rest"
      echo "resident 5 s after start: $(awk "/VmRSS/ {printf \"%.1f MB\", \$2 / 1024}" /proc/$pid/status)"
      # The video libraries open with the first video, the music synthesiser with the
      # first piece, not with the program.
      for library in libavcodec libfluidsynth; do
        if grep -q "$library" /proc/$pid/maps; then
          echo "startup_time: $library was loaded at start" >&2
          kill -9 "$pid" 2>/dev/null
          exit 1
        fi
      done
    fi
    # The log of the message window holds the start-up trace.
    sleep 0.5
    cp "$XDG_CONFIG_HOME/zelkohome/protocol.txt" "$ARTIFACTS/startup_trace_$run.txt" 2>/dev/null || true
    end_program "startup_time" "$pid" || exit 1
  done
  sorted=($(printf "%s\n" "${times[@]}" | sort -n))
  echo "start to laid-out game window (ms): ${times[*]}; median ${sorted[2]}"
  if (( ${#scid_times[@]} == 6 )); then
    scid_times=("${scid_times[@]:1}")
    scid_sorted=($(printf "%s\n" "${scid_times[@]}" | sort -n))
    echo "scid, paired, start to first window (ms): ${scid_times[*]}; median ${scid_sorted[2]};" \
      "ratio $(awk "BEGIN { printf \"%.2f\", ${sorted[2]} / ${scid_sorted[2]} }")"
  fi
  # The median of each step over the timed starts, for the steps of 5 ms or more.
  for run in 1 2 3 4 5; do
    sed -n "s/^.*start-up \([0-9]*\) \(.*\): \([0-9.]*\) ms.*$/\1|\2|\3/p" \
      "$ARTIFACTS/startup_trace_$run.txt" 2>/dev/null
  done | sort -t"|" -k1,1n -k3,3g | awk -F"|" '"'"'
    { ms[$1] = ms[$1] " " $3; name[$1] = $2; n[$1]++ }
    END {
      for (s = 1; s <= 40; s++) if (n[s] > 0) {
        split(substr(ms[s], 2), v, " "); m = v[int((n[s] + 1) / 2)]
        if (m >= 5) printf "step %d %s: median %.1f ms\n", s, name[s], m
      }
    }'"'"'
'
