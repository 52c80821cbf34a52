# Sourced by the virtual-screen tests: close_message_log NAME PID WINDOW closes the
# program's message log window (titled "Technical Messages", with the program's name
# after it), when it is up, as a user would:
# with its Close button; then the keys go back to WINDOW, the window the user works in.
# Answers 1, saying why prefixed by NAME, when the log's window had taken the keys or
# does not close; 0 otherwise, also when no log window is up.
# The visible log windows of the program PID. (xdotool's search also answers an unnamed
# window of the screen's own whatever the name asked for, and its status does not say
# whether it found one: each window's name is read back.)
message_log_windows() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$1" --name "^Technical Messages" 2>/dev/null); do
    [[ "$(xdotool getwindowname "$window" 2>/dev/null)" == "Technical Messages"* ]] && echo "$window"
  done
}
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
