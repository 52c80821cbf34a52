# The steps with which the shell journeys drive the program on a virtual X screen:
# starting and ending it, finding its windows by name, typing, clicking and dragging,
# reading a region of the screen with tesseract, and waiting with a deadline. Sourced
# inside xvfb-run. The journey keeps the program's process in pid and a folder for
# scratch files in WORK; the layout file's steps read $layout.
# shellcheck shell=bash

# ---- bounded X calls and a watchdog ----

# Every call of the X tools answers within a minute: one that hangs (a server that stops
# answering) ends its step as a failure with a word, and the journey goes on to its end.
bounded_x() {
  local code=0
  timeout 60 "$@" || code=$?
  ((code == 124)) && echo "$1 $2: no answer within 60 s" >&2
  return $code
}
xdotool() { bounded_x xdotool "$@"; }
import() { bounded_x import "$@"; }

# journey_watchdog SECONDS NAME: started in the background by a journey's inner script
# ($$); it ends within a second of the script's end (a sleep left behind would hold the
# test's output open). When the journey still runs after SECONDS, it writes
# what the script was doing and the stacks of the programs it had started into the
# artifacts (and the steps on standard error), then ends the script, so that the journey
# fails with its logs instead of being cut off by the test's own limit.
journey_watchdog() {
  local seconds=$1 name=$2 child
  for ((waited = 0; waited < seconds; waited++)); do
    sleep 1
    kill -0 $$ 2>/dev/null || return 0
  done
  {
    echo "$name: still running after $seconds s; its steps:"
    ps -A -o pid=,ppid=,etimes=,args= | awk -v root=$$ '
      { parent[$1] = $2; line[$1] = $0 }
      END { for (p in line) { q = p; while (q > 1 && q != root) q = parent[q]; if (q == root) print line[p] } }'
  } >&2
  for child in $(pgrep -P $$ ZelkoHome); do
    command -v gdb >/dev/null &&
      timeout 60 gdb -p "$child" -batch -ex "thread apply all bt" \
        >"$ARTIFACTS/${name}_watchdog_stacks_$child.txt" 2>&1
    kill -9 "$child" 2>/dev/null
  done
  kill -TERM $$
}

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

# list_set TOOL BASE [ARGS...]: the list tool zh_list_games over a copy of the set at
# BASE (every file BASE.*), so that a set the program holds open is read as its files
# stand instead of refused; the tool's output and status.
list_set() {
  local tool=$1 base=$2 copy file status
  shift 2
  copy=$(mktemp -d "${WORK:-/tmp}/set-XXXXXX")
  for file in "$base".*; do
    if [[ -f "$file" ]]; then cp "$file" "$copy/"; fi
  done
  "$tool" "$copy/$(basename "$base")" "$@" && status=0 || status=$?
  rm -rf "$copy"
  return "$status"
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

# other_window [KNOWN...]: a window of the program ($pid) beside its frame ($frame), its
# message log and the KNOWN windows, 40 to 1200 pixels wide: a box or a dialog (the one
# that came last, when KNOWN names those before it). Answers its id, or nothing and
# status 1.
other_window() {
  local window name X Y WIDTH HEIGHT SCREEN WINDOW
  for window in $(program_windows "$pid"); do
    [[ "$window" == "$frame" || " $* " == *" $window "* ]] && continue
    name=$(xdotool getwindowname "$window" 2>/dev/null) || continue
    [[ "$name" == *Technical* ]] && continue
    eval "$(xdotool getwindowgeometry --shell "$window")"
    ((WIDTH > 40 && WIDTH < 1200)) && { echo "$window"; return 0; }
  done
  return 1
}
has_other_window() { other_window "$@" >/dev/null; }
# window_gone WINDOW: the window is no longer shown.
window_gone() { ! program_windows "$pid" | grep -qx "$1"; }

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
# changed PART BEFORE AFTER: the part's pixels differ between the two screenshots
# (the layout file $layout places it).
changed() {
  "$PYTHON" - "$layout" "$1" "$2" "$3" <<'PY'
import json, sys
from PIL import Image, ImageChops
x, y, w, h = json.load(open(sys.argv[1]))[sys.argv[2]][:4]
a, b = (Image.open(p).convert("RGB").crop((x, y, x + w, y + h)) for p in sys.argv[3:5])
sys.exit(ImageChops.difference(a, b).getbbox() is None)
PY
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

# ---- a game against the engine on the clock ----
# These steps report through the sourcing journey's fail and note, name their screens
# after $journey, and read PYTHON, STOCKFISH, PGN_EXTRACT, PROGRAM, CONFIG, WORK,
# ARTIFACTS, $layout, $pid and $frame.
# The game's moves so far (UCI) stand in the array moves.
drive_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
game_clocks() { "$PYTHON" "$drive_folder/game_clocks.py" "$@"; }
# take_screen NAME: the whole screen as $WORK/NAME.png.
take_screen() { import -window root "$WORK/$1.png"; }
no_other_window() { ! other_window >/dev/null; }

# show_game_window LOG: the program started on $CONFIG with its output in LOG, its
# game window laid out and shown under its name, with the keys; sets pid and frame.
# Answers 1, a failure, when it is not.
show_game_window() {
  XDG_CONFIG_HOME="$CONFIG" ZH_LAYOUT_JSON="$layout" start_program "$1"
  if ! wait_until 120 test -s "$layout"; then
    fail "the game window wrote no layout"
    return 1
  fi
  if ! frame=$(wait_for_window 20 '^Zelko Home 2$'); then
    fail "no window named \"Zelko Home 2\" is shown"
    kill -9 "$pid" 2>/dev/null
    return 1
  fi
  xdotool windowfocus --sync "$frame"
}

# answer_dialog KEY LABEL WHAT [KEYS...]: KEY (named LABEL in the lines) brings up a
# dialog (WHAT), which takes KEYS, if any, then Return and closes; the keys then go back
# to the frame. A dialog that does not come or stays open is a failure.
answer_dialog() {
  local hotkey=$1 label=$2 what=$3 dialog
  shift 3
  press "$hotkey"
  if wait_until 20 has_other_window; then
    dialog=$(other_window)
    note "$label shows \"$(xdotool getwindowname "$dialog")\""
    xdotool windowfocus --sync "$dialog"
    if (($#)); then
      press "$@"
      sleep 0.3
    fi
    xdotool key Return
    wait_until 10 no_other_window || fail "Return leaves the $what open"
  else
    fail "$label shows no $what"
  fi
  xdotool windowfocus --sync "$frame"
}

# clocks: the clocks as the screen shows them now: "white black", each "h:mm:ss".
clocks() { take_screen clocks && game_clocks clocks "$layout" "$WORK/clocks.png"; }
# clock_seconds H:MM:SS: the time in seconds; -1 for what is no time.
clock_seconds() {
  [[ "$1" =~ ^([0-9]+):([0-9][0-9]):([0-9][0-9])$ ]] || { echo -1; return; }
  echo $((10#${BASH_REMATCH[1]} * 3600 + 10#${BASH_REMATCH[2]} * 60 + 10#${BASH_REMATCH[3]}))
}
# read_twice STEP: the clocks read, and again 3 s later; sets w1 b1 w2 b2 in seconds
# (-1 where tesseract read no time) and notes both readings.
read_twice() {
  local first second
  first=$(clocks)
  sleep 3
  second=$(clocks)
  read -r w1 b1 <<<"$first"
  read -r w2 b2 <<<"$second"
  note "$1: clocks $first, 3 s later $second"
  w1=$(clock_seconds "$w1") b1=$(clock_seconds "$b1") w2=$(clock_seconds "$w2") b2=$(clock_seconds "$b2")
}
# expect_running STEP SIDE: between the readings of read_twice, with SIDE "white" white's
# clock counts down and black's stands; "white-up", white's counts up and black's
# stands; "none", neither runs.
expect_running() {
  local step=$1 side=$2
  if ((w1 < 0 || b1 < 0 || w2 < 0 || b2 < 0)); then
    fail "$step: the clocks cannot be read"
    return
  fi
  case $side in
    white) ((w2 < w1 && b2 == b1)) || fail "$step: white's clock should run alone ($w1 $b1 -> $w2 $b2)" ;;
    white-up) ((w2 > w1 && b2 == b1)) || fail "$step: white's clock should count up alone ($w1 $b1 -> $w2 $b2)" ;;
    none) ((w2 == w1 && b2 == b1)) || fail "$step: no clock should run ($w1 $b1 -> $w2 $b2)" ;;
  esac
}
# drag_squares FROM TO: the user's move with the mouse, square to square.
drag_squares() {
  local fx fy tx ty
  read -r fx fy < <(game_clocks square "$layout" "$1")
  read -r tx ty < <(game_clocks square "$layout" "$2")
  drag "$fx" "$fy" "$tx" "$ty"
}
# shown_line: the game's moves up to the shown position as the layout file $layout
# records them (UCI), on one line.
shown_line() {
  "${PYTHON:-python3}" -c "import json, sys; g = json.load(open(sys.argv[1])); print(*g.get('moves', [])[:g.get('ply', 0)])" \
    "$layout" 2>/dev/null
}
# recorded_after COUNT: the move that the program shows after the first COUNT moves of
# moves, when those stand in its record as they stand in moves; set in recorded.
recorded_after() {
  local line
  read -r -a line <<<"$(shown_line)"
  ((${#line[@]} > $1)) && [[ "${line[*]:0:$1}" == "${moves[*]:0:$1}" ]] || return 1
  recorded=${line[$1]}
}
# engine_answered: the engine's answer to the moves so far, as the program records and
# shows it, set in answer.
engine_answered() { recorded_after "${#moves[@]}" && answer=$recorded; }
# user_move_stands MOVE: the program records and shows MOVE after the moves so far.
user_move_stands() { recorded_after "${#moves[@]}" && [[ "$recorded" == "$1" ]]; }
# play_pair: one move of the user's (stockfish's choice; a pawn that reaches the last
# rank becomes a queen, taken with Return in the box that asks) and the engine's
# answer, both added to moves; the moves are read from what the program records, not
# from the screen. A drag that comes while the board still takes no input is tried
# again, as a user would. Answers 1, a failure, when there is no answer.
play_pair() {
  local move try
  move=$(game_clocks user "$STOCKFISH" "${moves[@]}")
  [[ -n "$move" ]] || { fail "stockfish gives no move after ${moves[*]}"; return 1; }
  ((${#move} == 5)) && move=${move:0:4}q
  for try in 1 2 3; do
    drag_squares "${move:0:2}" "${move:2:2}"
    if ((${#move} == 5)) && wait_until 10 has_other_window; then
      # The promotion's box: its first button, the queen, has the keys.
      xdotool windowfocus --sync "$(other_window)" key Return
      wait_until 10 no_other_window || fail "Return leaves the promotion's box open"
    fi
    wait_until 5 user_move_stands "$move" && break
    note "${move} does not stand after try $try"
  done
  moves+=("$move")
  if ! wait_until 60 engine_answered; then
    take_screen unanswered
    cp "$WORK/unanswered.png" "$ARTIFACTS/${journey}_unanswered_${#moves[@]}.png"
    fail "no answer of the engine to ${moves[*]} (shown: $(shown_line))"
    return 1
  fi
  moves+=("$answer")
}

# stored_line LIST BASE: the moves (UCI, on one line) of the last game in the database
# BASE as pgn-extract reads the PGN that LIST (zh_list_games) prints of it. Answers 1,
# with pgn-extract's words in $WORK/stored.log, when pgn-extract finds a fault in the
# games or there is none.
stored_line() {
  list_set "$1" "$2" >"$WORK/stored.pgn" 2>/dev/null || return 1
  "${PGN_EXTRACT:-/usr/games/pgn-extract}" -Wuci --notags -s -l "$WORK/stored.log" "$WORK/stored.pgn" \
    >"$WORK/stored.uci" 2>/dev/null
  [[ ! -s "$WORK/stored.log" && -s "$WORK/stored.uci" ]] || return 1
  # pgn-extract names a promotion's piece in capitals.
  awk -v RS= 'END { gsub(/\n/, " "); sub(/ *(\*|1-0|0-1|1\/2-1\/2) *$/, ""); print tolower($0) }' "$WORK/stored.uci"
}

# expect_autosaved: after the program's end, the last game of the autosave database in
# $CONFIG holds the moves played, as pgn-extract reads what zh_list_games (beside
# $PROGRAM) prints of it.
expect_autosaved() {
  local stored
  if stored=$(stored_line "$(dirname "$PROGRAM")/zh_list_games" "$CONFIG/zelkohome/CompBase/AutoSave"); then
    [[ "$stored" == "${moves[*]}" ]] || fail "the autosaved game is \"$stored\", not \"${moves[*]}\""
    note "the autosaved game: $stored"
  else
    fail "pgn-extract reads no autosaved game: $(cat "$WORK/stored.log" 2>/dev/null)"
  fi
}

# blitz_inside NAME: the start of a blitz journey's steps inside the virtual screen:
# its lines named NAME (note counts the seconds since this start, fail sets status to
# 1), no game moves yet, and a step that fails does not end the script.
blitz_inside() {
  set +e
  status=0
  begun=$SECONDS
  journey=$1
  fail() { echo "$journey: $*" >&2; status=1; }
  note() { echo "$journey: $((SECONDS - begun)) s: $*"; }
  moves=()
}

# ---- a blitz journey's virtual screen ----

# blitz_journey NAME SCRIPT [PROGRAM] [ARTIFACTS]: SCRIPT run with --inside on a virtual
# screen of 1600x1000 with the environment of the game steps above, PROGRAM (default: the
# release build's) on a fresh settings folder of a user who has started the program
# before, asked for no logon, and whose blitz level gives two minutes a side for the
# whole game, and to the user BLITZ_USER_EXTRA seconds more (the level's extra time,
# given at the user's first move; default none). The screens stay in ARTIFACTS
# (default: build/artifacts), named after NAME, with the program's log when the
# journey fails; answers 1 then.
blitz_journey() {
  local name=$1 script=$2 root
  root=$(cd "$drive_folder/../.." && pwd)
  local program=${3:-$root/build/release/bin/ZelkoHome} artifacts=${4:-$root/build/artifacts}
  local stockfish=${ZH_STOCKFISH:-/usr/games/stockfish} python=/usr/bin/python3 tool work config pgn_extract
  [[ -x "$python" ]] || python=python3
  pgn_extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
  for tool in xvfb-run xdotool import convert tesseract "$python" "$stockfish" "$pgn_extract" \
    "$(dirname "$program")/zh_list_games"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$name: $tool is missing (scripts/setup installs it; zh_list_games is a target)" >&2
      return 1
    fi
  done
  mkdir -p "$artifacts"
  rm -f "$artifacts/$name"_*
  work=$(mktemp -d)
  # shellcheck disable=SC2064 # the folder is known now
  trap "rm -rf '$work'" EXIT
  config="$work/home"
  mkdir -p "$config/zelkohome"
  printf '[General]\nLife=5\nDoLogon=1\n[Time]\nBlitzTime=12000\nBlitzTimePerMove=0\nBlitzControlType=3\nAdditionalBlitzTime=%d\nTC0Time=12000\nTC0TimePerMove=0\nTC0Moves=1000\nTC0ControlType=3\n[Search]\nSearchType=1\n' \
    $((${BLITZ_USER_EXTRA:-0} * 100)) >"$config/zelkohome/Z5.ini"
  if ! (
    export PROGRAM="$program" WORK="$work" CONFIG="$config" ARTIFACTS="$artifacts" PYTHON="$python" \
      STOCKFISH="$stockfish" PGN_EXTRACT="$pgn_extract" layout="$work/layout.json"
    export OMP_THREAD_LIMIT=1
    export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
    unset QT_QPA_PLATFORM
    # See xvfb_game.sh: the X keyboard library trips the strict string checks.
    if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash "$script" --inside
  ); then
    cp "$work/program.log" "$artifacts/${name}_program.log" 2>/dev/null
    echo "$name: failed; the screens and the log are in $artifacts" >&2
    return 1
  fi
}
