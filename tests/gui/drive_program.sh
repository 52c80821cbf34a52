# The steps with which the shell journeys drive the program on a virtual X screen:
# starting and ending it, finding its windows by name, typing, clicking and dragging,
# reading a region of the screen with tesseract, and waiting with a deadline. Sourced
# inside xvfb-run. The journey keeps the program's process in pid and a folder for
# scratch files in WORK; the layout file's steps read $layout.
# shellcheck shell=bash

# ---- waiting ----

# wait_until SECONDS COMMAND...: polls COMMAND every 0.3 s until it succeeds, the program
# ends or the deadline passes; answers whether it succeeded.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  while ((SECONDS < deadline)); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.3
  done
  "$@"
}

# ---- starting and ending the program ----

# start_program LOG: "$PROGRAM" started in the background with the caller's environment,
# its output in LOG; sets pid.
start_program() {
  "$PROGRAM" >"$1" 2>&1 &
  pid=$!
}

# end_program NAME PID [SECONDS] sends the program SIGTERM, as the session does, and waits
# for its end. It must end within SECONDS (default 10) with status 0; otherwise says why,
# prefixed by NAME, and answers 1.
end_program() {
  local name=$1 pid=$2 limit=${3:-10} ended=0 code=0
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 $((limit * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then ended=1; break; fi
    sleep 0.1
  done
  if (( ! ended )); then
    echo "$name: still running $limit s after SIGTERM" >&2
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
  wait "$pid" 2>/dev/null || code=$?
  if (( code != 0 )); then
    echo "$name: ended with status $code after SIGTERM" >&2
    return 1
  fi
}

# ---- the program's windows ----

# program_windows PID: the ids of the program's visible windows, one a line.
program_windows() {
  xdotool search --onlyvisible --pid "$1" 2>/dev/null
}

# window_named PID PATTERN: the first visible window of the program whose name matches
# the extended regular expression PATTERN; nothing, and status 1, when there is none.
# Each name is read back: xdotool's search by name answers, beside the windows of that
# name, any window that meets one of its other conditions (the program's other windows
# for --pid) and an unnamed window of the screen's own.
window_named() {
  local window
  for window in $(program_windows "$1"); do
    if [[ "$(xdotool getwindowname "$window" 2>/dev/null)" =~ $2 ]]; then
      echo "$window"
      return 0
    fi
  done
  return 1
}

# wait_for_window SECONDS PATTERN: the id of the program's ($pid) window named as
# PATTERN says, once it is up within SECONDS; nothing, and status 1, otherwise.
wait_for_window() {
  local deadline=$((SECONDS + $1)) window
  while :; do
    window=$(window_named "$pid" "$2") && { echo "$window"; return 0; }
    ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.3
  done
}

# other_window: a window of the program ($pid) beside its frame ($frame) and message log,
# 40 to 1200 pixels wide: a box or a dialog. Answers its id, or nothing and status 1.
other_window() {
  local window name X Y WIDTH HEIGHT SCREEN WINDOW
  for window in $(program_windows "$pid"); do
    [[ "$window" == "$frame" ]] && continue
    name=$(xdotool getwindowname "$window" 2>/dev/null) || continue
    [[ "$name" == *Technical* ]] && continue
    eval "$(xdotool getwindowgeometry --shell "$window")"
    ((WIDTH > 40 && WIDTH < 1200)) && { echo "$window"; return 0; }
  done
  return 1
}
has_other_window() { other_window >/dev/null; }

# The program's message log window (titled "Technical Messages", with the program's name
# after it): message_log_windows PID answers its visible ones.
message_log_windows() {
  local window
  for window in $(program_windows "$1"); do
    [[ "$(xdotool getwindowname "$window" 2>/dev/null)" == "Technical Messages"* ]] && echo "$window"
  done
}

# close_message_log NAME PID WINDOW closes the message log window, when it is up, as a
# user would: with its Close button; then the keys go back to WINDOW, the window the user
# works in. Answers 1, saying why prefixed by NAME, when the log's window had taken the
# keys or does not close; 0 otherwise, also when no log window is up.
close_message_log() {
  local name=$1 pid=$2 back=$3 log status=0
  local X Y WIDTH HEIGHT SCREEN WINDOW
  log=$(message_log_windows "$pid" | head -1)
  [[ -n "$log" ]] || return 0
  if [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$log" ]]; then
    echo "$name: the message log's window took the keys when it came up" >&2
    status=1
  fi
  eval "$(xdotool getwindowgeometry --shell "$log")"
  # The Close button sits in the middle of the window's bottom edge.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 25)) click 1
  local closed=0
  for _ in $(seq 1 100); do
    if [[ -z "$(message_log_windows "$pid")" ]]; then
      closed=1
      break
    fi
    sleep 0.2
  done
  if (( ! closed )); then
    echo "$name: the message log's window did not close with its Close button" >&2
    status=1
  fi
  [[ -n "$back" ]] && xdotool windowfocus --sync "$back"
  return $status
}

# ---- typing, clicking and dragging ----

# press KEY...: keys as xdotool names them, without the modifiers held at the time.
press() { xdotool key --clearmodifiers "$@"; }
# type_text TEXT: typed into the window that has the keys.
type_text() { xdotool type --delay 5 "$1"; }
# click X Y: the left button at a point of the screen.
click() { xdotool mousemove "$1" "$2" click 1; }
# drag X0 Y0 X1 Y1: the left button pressed at the first point, moved through the middle
# to the second and released there.
drag() {
  xdotool mousemove "$1" "$2" mousedown 1 mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)) \
    mousemove "$3" "$4" mouseup 1
}

# ---- the layout file and the screen ----

# idle: no long job runs: the main touch box stands in the layout file $layout (a job
# shows its titled box with the stop button instead); busy: one runs.
idle() { grep -q '"touchBox"' "$layout"; }
busy() { ! idle; }

# layout_part NAME: the game window's part as the layout file $layout gives it: "x y w h".
layout_part() {
  "${PYTHON:-python3}" -c "import json, sys; print(*json.load(open(sys.argv[1]))[sys.argv[2]])" "$layout" "$1"
}
# read_region PICTURE X Y W H [SCALE]: the text that tesseract reads in a region of a
# screenshot (enlarged by SCALE %, 300 by default), on one line.
read_region() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -resize "${6:-300}%" "$WORK/region.png"
  tesseract "$WORK/region.png" "$WORK/region" >/dev/null 2>&1
  tr "\n" " " <"$WORK/region.txt"
}
# read_window WINDOW: a window as tesseract reads it, on one line.
read_window() {
  import -window "$1" "$WORK/window.png"
  convert "$WORK/window.png" -resize 300% "$WORK/window_big.png"
  tesseract "$WORK/window_big.png" "$WORK/window" >/dev/null 2>&1
  tr "\n" " " <"$WORK/window.txt"
}
