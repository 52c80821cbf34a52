#!/usr/bin/env bash
# The clocks of a blitz game as a new user meets them, on a virtual screen of 1600x1000,
# in a program started on a fresh settings folder whose blitz level gives two minutes a
# side, chosen in the level dialog (Ctrl+V, Alt+B, Return) before the first move. The
# clocks are read from the screen by tesseract after each step:
#   moves       six of the user's moves dragged on the board (stockfish chooses them),
#               each answered by the engine (found on the board): then the user's clock
#               runs and the engine's stands at what it had left.
#   browse      Left twice: both clocks stand; Right twice: back at the game's end the
#               user's clock runs on from where it stood.
#   refuse      Left once (the engine's turn), Space, and Cancel in the box that asks
#               where the engine's move goes: no clock runs; Right back to the end, and
#               the user's clock runs on.
#   take-back   the replay bar's take-back button twice: the user's move and the
#               engine's answer are gone, the user's clock runs from his time at that
#               ply, the engine's shows its time there.
#   level       Ctrl+V and OK in the level dialog: the game goes on, the engine's clock
#               stands, the user's runs.
# and the game goes on to 20 moves of the user's, the user's clock running at the end
# and no box up (a flag that falls says so in one). The program then answers SIGTERM
# within 10 s with status 0.
#
# It takes a few minutes (the engine thinks on the real clock and every reading of
# the clocks runs tesseract), so ctest does not run it. Run it by hand:
#   tests/gui/clock_journey.sh build/test/bin/ZelkoHome
#
# usage: clock_journey.sh [program] [artifact folder]
#   program         the program to start; default: the release build's
#   artifact folder where the screenshots and the log stay; default: build/artifacts
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" == --inside ]]; then
  # ---- inside the virtual screen ----
  set +e
  status=0
  begun=$SECONDS
  fail() { echo "clock_journey: $*" >&2; status=1; }
  note() { echo "clock_journey: $((SECONDS - begun)) s: $*"; }
  source "$here/drive_program.sh"
  helper() { "$PYTHON" "$here/clock_journey.py" "$@"; }
  screen() { import -window root "$WORK/$1.png"; }
  # The clocks as the screen shows them now: "white black", each "h:mm:ss".
  clocks() { screen clocks && helper clocks "$layout" "$WORK/clocks.png"; }
  seconds() {
    local t=$1
    [[ "$t" =~ ^([0-9]+):([0-9][0-9]):([0-9][0-9])$ ]] || { echo -1; return; }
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
    w1=$(seconds "$w1") b1=$(seconds "$b1") w2=$(seconds "$w2") b2=$(seconds "$b2")
  }
  # expect_running STEP SIDE: the side's clock counts down meanwhile, the other stands.
  expect_running() {
    local step=$1 side=$2
    if ((w1 < 0 || b1 < 0 || w2 < 0 || b2 < 0)); then
      fail "$step: the clocks cannot be read"
      return
    fi
    case $side in
      white) ((w2 < w1 && b2 == b1)) || fail "$step: white's clock should run alone ($w1 $b1 -> $w2 $b2)" ;;
      none) ((w2 == w1 && b2 == b1)) || fail "$step: no clock should run ($w1 $b1 -> $w2 $b2)" ;;
    esac
  }
  # drag_squares FROM TO: the user's move with the mouse.
  drag_squares() {
    local fx fy tx ty
    read -r fx fy < <(helper square "$layout" "$1")
    read -r tx ty < <(helper square "$layout" "$2")
    drag "$fx" "$fy" "$tx" "$ty"
  }
  moves=()
  # The engine's answer to the moves so far, found on the board against the screen
  # $WORK/before.png taken before the user's last move.
  # The board must stand still between two looks: a piece that slides is no answer yet.
  answer=
  answered() {
    [[ -f "$WORK/after.png" ]] && mv "$WORK/after.png" "$WORK/earlier.png"
    screen after
    [[ -f "$WORK/earlier.png" ]] || return 1
    [[ -z $("$PYTHON" "$here/changed_squares.py" "$layout" "$WORK/earlier.png" "$WORK/after.png") ]] || return 1
    # A program that a busy machine holds up may leave a sliding piece where it was for
    # two looks: the board is taken as standing when it is the same a second later too.
    sleep 1
    screen still
    [[ -z $("$PYTHON" "$here/changed_squares.py" "$layout" "$WORK/after.png" "$WORK/still.png") ]] || return 1
    answer=$(helper reply "$layout" "$WORK/before.png" "$WORK/after.png" "$STOCKFISH" "${moves[@]}" 2>/dev/null)
    [[ -n "$answer" ]]
  }
  # The user's move stands on the board: its squares changed since $WORK/before.png.
  moved() {
    screen moved
    local squares
    squares=$("$PYTHON" "$here/changed_squares.py" "$layout" "$WORK/before.png" "$WORK/moved.png")
    [[ " $squares " == *" ${1:0:2} "* && " $squares " == *" ${1:2:2} "* ]]
  }
  # One move of the user's and the engine's answer.
  pair() {
    local move
    move=$(helper user "$STOCKFISH" "${moves[@]}")
    [[ -n "$move" ]] || { fail "stockfish gives no move after ${moves[*]}"; return 1; }
    screen before
    rm -f "$WORK/after.png" "$WORK/earlier.png"
    # A drag that comes while the board still takes no input is tried again, as a user
    # would.
    local try
    for try in 1 2 3; do
      drag_squares "${move:0:2}" "${move:2:2}"
      wait_until 5 moved "$move" && break
      note "${move} does not stand after try $try"
    done
    moves+=("$move")
    if ! wait_until 60 answered; then
      cp "$WORK/before.png" "$ARTIFACTS/clock_journey_unanswered_${#moves[@]}_before.png"
      cp "$WORK/after.png" "$ARTIFACTS/clock_journey_unanswered_${#moves[@]}.png"
      fail "no answer of the engine to ${moves[*]} (changed: $("$PYTHON" "$here/changed_squares.py" "$layout" "$WORK/before.png" "$WORK/after.png"))"
      return 1
    fi
    moves+=("$answer")
  }
  click_replay() {
    local x y w h
    read -r x y w h < <("$PYTHON" -c "import json, sys; print(*json.load(open(sys.argv[1]))['replayButtons'][int(sys.argv[2])])" "$layout" "$1")
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    sleep 1
  }
  no_other_window() { ! other_window >/dev/null; }

  XDG_CONFIG_HOME="$CONFIG" ZH_LAYOUT_JSON="$layout" start_program "$WORK/program.log"
  if ! wait_until 120 test -s "$layout"; then
    fail "the game window wrote no layout"
    exit 1
  fi
  sleep 2
  if ! frame=$(wait_for_window 20 '^Zelko Home 2$'); then
    fail "no window named \"Zelko Home 2\" is shown"
    kill -9 "$pid" 2>/dev/null
    exit 1
  fi
  xdotool windowfocus --sync "$frame"
  note "started: clocks $(clocks)"
  # Blitz in the level dialog (its time, two minutes a side, comes from the settings).
  xdotool key --clearmodifiers ctrl+v
  if wait_until 20 has_other_window; then
    dialog=$(other_window)
    xdotool windowfocus --sync "$dialog" key --clearmodifiers alt+b
    sleep 0.3
    xdotool key Return
    wait_until 10 no_other_window || fail "Return leaves the level dialog open"
  else
    fail "Ctrl+V shows no level dialog"
  fi
  xdotool windowfocus --sync "$frame"
  sleep 0.5
  note "blitz chosen: clocks $(clocks)"

  for n in 1 2 3 4 5 6; do pair || break; done
  note "after ${moves[*]}"
  read_twice "moves"
  expect_running "moves" white

  # ---- browse ----
  xdotool key Left Left
  sleep 1.5
  read_twice "browsed back"
  expect_running "browsed back" none
  xdotool key Right Right
  sleep 1.5
  read_twice "back at the end"
  expect_running "back at the end" white

  # ---- refuse ----
  xdotool key Left
  sleep 0.5
  xdotool key space
  if wait_until 20 has_other_window; then
    box=$(other_window)
    eval "$(xdotool getwindowgeometry --shell "$box")"
    note "Space shows a box \"$(xdotool getwindowname "$box")\" at $X,$Y ${WIDTH}x$HEIGHT"
    screen box
    cp "$WORK/box.png" "$ARTIFACTS/clock_journey_lines_box.png"
    read -r cx cy cw ch < <(layout_part clock)
    ((X >= cx + cw || X + WIDTH <= cx || Y >= cy + ch || Y + HEIGHT <= cy)) || fail "the box covers the clocks"
    xdotool key Escape
    wait_until 10 no_other_window || fail "Escape leaves the box open"
  else
    fail "Space shows no box that asks where the move goes"
  fi
  read_twice "the engine's move refused"
  expect_running "the engine's move refused" none
  xdotool key Right
  sleep 1.5
  read_twice "back at the end after the refusal"
  expect_running "back at the end after the refusal" white

  # ---- take-back ----
  click_replay 2
  click_replay 2
  unset 'moves[${#moves[@]}-1]' 'moves[${#moves[@]}-1]'
  moves=("${moves[@]}")
  read_twice "two take-backs"
  expect_running "two take-backs" white

  # ---- level ----
  xdotool key --clearmodifiers ctrl+v
  if wait_until 20 has_other_window; then
    dialog=$(other_window)
    note "Ctrl+V shows \"$(xdotool getwindowname "$dialog")\""
    xdotool windowfocus --sync "$dialog" key Return
    wait_until 10 no_other_window || fail "Return leaves the level dialog open"
  else
    fail "Ctrl+V shows no level dialog"
  fi
  xdotool windowfocus --sync "$frame"
  read_twice "the level confirmed"
  expect_running "the level confirmed" white

  while ((${#moves[@]} < 40)); do pair || break; done
  note "the game: ${moves[*]}"
  read_twice "after 20 moves"
  expect_running "after 20 moves" white
  screen end
  cp "$WORK/end.png" "$ARTIFACTS/clock_journey_end.png"
  has_other_window && fail "a box is up at the end: $(xdotool getwindowname "$(other_window)")"
  end_program clock_journey "$pid" 10 || status=1
  exit $status
fi

# ---- the settings folder and the virtual screen ----
root=$(cd "$here/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
artifacts=${2:-$root/build/artifacts}
stockfish=${ZH_STOCKFISH:-/usr/games/stockfish}

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract "$python" "$stockfish"; do
  if ! command -v "$tool" >/dev/null; then
    echo "clock_journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done

mkdir -p "$artifacts"
rm -f "$artifacts"/clock_journey_*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
mkdir -p "$config/zelkohome"
# A user who has started the program before and asked for no logon, whose blitz level
# gives two minutes a side for the whole game.
printf '[General]\nLife=5\nDoLogon=1\n[Time]\nBlitzTime=12000\nBlitzTimePerMove=0\nBlitzControlType=3\nTC0Time=12000\nTC0TimePerMove=0\nTC0Moves=1000\nTC0ControlType=3\n[Search]\nSearchType=1\n' \
  >"$config/zelkohome/Z5.ini"

export PROGRAM="$program" WORK="$work" CONFIG="$config" ARTIFACTS="$artifacts" PYTHON="$python" \
  STOCKFISH="$stockfish" layout="$work/layout.json"
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
if ! xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash "$0" --inside; then
  cp "$work/program.log" "$artifacts/clock_journey_program.log" 2>/dev/null
  echo "clock_journey: failed; the screens and the log are in $artifacts" >&2
  exit 1
fi
echo "clock_journey: the clocks ran for the side to move only, through browsing, a refused move, a take-back and a level change"
