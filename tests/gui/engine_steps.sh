# The steps that the engine journeys share, sourced inside the virtual screen by
# engine_journey.sh, tournament_walk_journey.sh, tournament_signal_journey.sh,
# match_journey.sh and start_positions_journey.sh, beside those of
# drive_program.sh. The sourcing script sets journey (the name of its lines and
# screens), here, PROGRAM, PYTHON, WORK and ARTIFACTS; the steps keep the session's
# settings folder, layout file, process and frame in config, layout, pid and frame, and a
# failed step sets status to 1.
# shellcheck shell=bash
fail() { echo "${journey}: $session: $*" >&2; status=1; }
note() { echo "${journey}: ${SECONDS} s: $session: $*"; }
source "$here/drive_program.sh"

shot() { import -window root "$ARTIFACTS/${journey}_${session}_$1.png"; }
# wait_window WHAT SECONDS KNOWN...: the next window of the program beside the known
# ones (other_window), within SECONDS, in $window and with the keys; a failure named
# after WHAT, with a screenshot, when none comes.
wait_window() {
  local what=$1 seconds=$2
  shift 2
  window=
  if ! wait_until "$seconds" has_other_window "$@"; then
    shot "no_$what"
    fail "no $what came"
    return 1
  fi
  window=$(other_window "$@")
  xdotool windowfocus --sync "$window"
}
# start NAME [SETTINGS]: the program started in the settings folder SETTINGS (by
# default a fresh one that the caller filled, $WORK/NAME), its output and layout file
# in $WORK/NAME, its game window laid out and shown under its name.
start() {
  session=$1
  config="$WORK/$session"
  layout="$config/layout.json"
  mkdir -p "$config"
  started=$SECONDS
  XDG_CONFIG_HOME="${2:-$config}" ZH_LAYOUT_JSON="$layout" "$PROGRAM" >"$config/program.log" 2>&1 &
  pid=$!
  frame=
  if ! wait_until 120 test -s "$layout"; then
    fail "the game window wrote no layout"
    return 1
  fi
  wait_until 20 idle || true
  if ! frame=$(wait_for_window 20 '^Zelko Home 2$'); then
    shot no_frame
    fail "no window named \"Zelko Home 2\" is shown"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
  xdotool windowfocus --sync "$frame"
  note "laid out after $((SECONDS - started)) s"
}
# The user's close of the frame. A busy engine may refuse the first close with a
# box, which the user confirms before closing again. Within 10 s of the first close
# the program's windows are gone; the process then ends with status 0 (in the
# sanitizer build after the leak check, which takes its time after a long session).
windows_gone() { ! xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; }
close_program() {
  local closed=$SECONDS deadline=$((SECONDS + 10)) box code=0 closes=1
  "$PYTHON" "$here/close_window.py" "$frame"
  while kill -0 "$pid" 2>/dev/null && ! windows_gone && ((SECONDS < deadline)); do
    if box=$(other_window); then
      note "the close shows a box: $(read_window "$box")"
      ((closes >= 2)) && break
      xdotool windowfocus --sync "$box" key Return
      sleep 0.3
      "$PYTHON" "$here/close_window.py" "$frame"
      closes=$((closes + 1))
    fi
    sleep 0.2
  done
  local gone=$((SECONDS - closed))
  if kill -0 "$pid" 2>/dev/null && ! windows_gone; then
    shot refused_close
    fail "the windows stay 10 s after the close ($closes closes)"
  fi
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "still running 60 s after the close"
    # Where it stands, for the log.
    command -v gdb >/dev/null &&
      gdb -p "$pid" -batch -ex "thread apply all bt" >"$ARTIFACTS/${journey}_${session}_stacks.txt" 2>&1
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
  wait "$pid" 2>/dev/null || code=$?
  ((code == 0)) || fail "ended with status $code after the close"
  note "closed: windows gone after $gone s, ended after $((SECONDS - closed)) s"
}
# e2-e4 dragged with the mouse on the new game until the program records it: a drag
# that comes while the start-up still holds the board is tried again, as a user would.
# Sets moves to the line played.
play_e4() {
  moves=()
  for try in 1 2 3; do
    drag_squares e2 e4
    if wait_until 20 user_move_stands e2e4; then
      moves=(e2e4)
      return 0
    fi
    note "e2-e4 does not stand after try $try"
  done
  shot unmoved
  fail "e2-e4 is not recorded: $(shown_line)"
  return 1
}
