#!/usr/bin/env bash
# The program ended by the session: started off screen on a fresh settings folder
# (the first-start dialog opens), on one that skips the dialog (the game window
# waits for the user), and sent a second request at once. Each time the program
# must end within 10 s with status 0 and write its settings and autosave on the way.
#
# usage: terminate_program.sh <program> <seed tool>
set -euo pipefail
program=$1
seed=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi

# True once the process catches SIGTERM (bit 15 of its caught-signal mask).
catches_term() {
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [[ -n "$mask" ]] && (( (16#$mask >> 14) & 1 ))
}

# run <name> <Z5.ini text> <signals>: starts the program, waits until it catches
# SIGTERM and a little longer, sends the signals and checks the end.
run() {
  local name=$1 ini=$2 signals=$3
  local config="$work/$name" folder="$work/$name/zelkohome"
  mkdir -p "$folder/CompBase"
  "$seed" "$folder/CompBase/AutoSave" "e2e4 e7e5 g1f3 b8c6"
  [[ -n "$ini" ]] && printf '%b' "$ini" >"$folder/Z5.ini"
  XDG_CONFIG_HOME="$config" "$program" >"$config/program.log" 2>&1 &
  local pid=$!
  for _ in $(seq 1 600); do
    catches_term "$pid" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # The start-up goes on to its dialog or its event loop.
  sleep 3
  for _ in $(seq 1 "$signals"); do kill -TERM "$pid"; done
  local ended=0
  for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then ended=1; break; fi
    sleep 0.1
  done
  if (( ! ended )); then
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "terminate_program: $name: still running 10 s after the request" >&2
    cat "$config/program.log" >&2
    return 1
  fi
  local status=0
  wait "$pid" || status=$?
  if (( status != 0 )); then
    echo "terminate_program: $name: ended with status $status" >&2
    cat "$config/program.log" >&2
    return 1
  fi
  # The settings were saved after the autosave, as at an ordinary exit.
  if ! grep -q '^SavedOnExit=' "$folder/Z5.ini"; then
    echo "terminate_program: $name: no settings written" >&2
    return 1
  fi
  echo "terminate_program: $name: ended with status 0"
}

run first_start_dialog "" 1
run game_window '[General]\nLife=5\nDoLogon=1\n[Playing]\nSavedOnExit=2\n' 1
run second_request '[General]\nLife=5\nDoLogon=1\n[Playing]\nSavedOnExit=2\n' 2
