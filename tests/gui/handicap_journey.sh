#!/usr/bin/env bash
# A handicap chosen in the middle of a blitz game, as a new user meets it, on a virtual
# screen of 1600x1000, in a program started on a fresh settings folder whose blitz level
# gives two minutes a side, chosen in the level dialog (Ctrl+V, Alt+B, Return) before
# the first move. The clocks are read from the screen by tesseract:
#   moves       four of the user's moves dragged on the board (stockfish chooses them),
#               each answered by the engine: the user's clock runs down.
#   handicap    Ctrl+H and Return in the handicap dialog: the game goes on with its
#               moves, and each clock counts up from the time its side has used (the
#               two minutes less what it showed before), the user's running, the
#               engine's standing (the engine's book moves take no time: its clock
#               may show 0:00:00); the user's does not start again from 0:00:00.
#   on          two more moves of the user's, each answered: the engine's clock has
#               counted on from its time used, the user's runs.
# The program then answers SIGTERM within 10 s with status 0.
#
# It takes a minute or two (the engine thinks on the real clock and every reading of
# the clocks runs tesseract), so ctest does not run it. Run it by hand:
#   tests/gui/handicap_journey.sh build/release/bin/ZelkoHome
#
# usage: handicap_journey.sh [program] [artifact folder]
#   program         the program to start; default: the release build's
#   artifact folder where the screenshots and the log stay; default: build/artifacts
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" == --inside ]]; then
  # ---- inside the virtual screen ----
  set +e
  status=0
  begun=$SECONDS
  fail() { echo "handicap_journey: $*" >&2; status=1; }
  note() { echo "handicap_journey: $((SECONDS - begun)) s: $*"; }
  source "$here/end_program.sh"
  helper() { "$PYTHON" "$here/clock_journey.py" "$@"; }
  # wait_until SECONDS COMMAND...: polls COMMAND until it succeeds, the program ends or
  # the deadline passes; answers whether it succeeded.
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
  screen() { import -window root "$WORK/$1.png"; }
  part() { "$PYTHON" -c "import json, sys; print(*json.load(open(sys.argv[1]))[sys.argv[2]])" "$layout" "$1"; }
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
      white-up) ((w2 > w1 && b2 == b1)) || fail "$step: white's clock should count up alone ($w1 $b1 -> $w2 $b2)" ;;
      none) ((w2 == w1 && b2 == b1)) || fail "$step: no clock should run ($w1 $b1 -> $w2 $b2)" ;;
    esac
  }
  # drag FROM TO: the user's move with the mouse.
  drag() {
    local fx fy tx ty
    read -r fx fy < <(helper square "$layout" "$1")
    read -r tx ty < <(helper square "$layout" "$2")
    xdotool mousemove "$fx" "$fy" mousedown 1 mousemove $(((fx + tx) / 2)) $(((fy + ty) / 2)) \
      mousemove "$tx" "$ty" mouseup 1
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
      drag "${move:0:2}" "${move:2:2}"
      wait_until 5 moved "$move" && break
      note "${move} does not stand after try $try"
    done
    moves+=("$move")
    if ! wait_until 60 answered; then
      cp "$WORK/before.png" "$ARTIFACTS/handicap_journey_unanswered_${#moves[@]}_before.png"
      cp "$WORK/after.png" "$ARTIFACTS/handicap_journey_unanswered_${#moves[@]}.png"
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
  # A window of the program beside its frame and technical log: a box or a dialog.
  other_window() {
    local window name
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [[ "$window" == "$frame" ]] && continue
      name=$(xdotool getwindowname "$window" 2>/dev/null) || continue
      [[ "$name" == *Technical* ]] && continue
      echo "$window"
      return 0
    done
    return 1
  }
  has_other_window() { other_window >/dev/null; }
  no_other_window() { ! other_window >/dev/null; }

  XDG_CONFIG_HOME="$CONFIG" ZH_LAYOUT_JSON="$layout" "$PROGRAM" >"$WORK/program.log" 2>&1 &
  pid=$!
  if ! wait_until 120 test -s "$layout"; then
    fail "the game window wrote no layout"
    exit 1
  fi
  sleep 2
  frame=$(xdotool search --onlyvisible --pid "$pid" --name "^Zelko Home 2\$" | head -1)
  xdotool windowfocus --sync "$frame"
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

  for n in 1 2 3 4; do pair || break; done
  note "after ${moves[*]}"
  sleep 4
  read_twice "moves"
  expect_running "moves" white
  white_left=$w2 black_left=$b2

  # ---- handicap ----
  xdotool key --clearmodifiers ctrl+h
  if wait_until 20 has_other_window; then
    dialog=$(other_window)
    note "Ctrl+H shows \"$(xdotool getwindowname "$dialog")\""
    xdotool windowfocus --sync "$dialog" key Return
    wait_until 10 no_other_window || fail "Return leaves the handicap dialog open"
  else
    fail "Ctrl+H shows no handicap dialog"
  fi
  xdotool windowfocus --sync "$frame"
  sleep 0.5
  read_twice "the handicap chosen"
  screen handicap
  cp "$WORK/handicap.png" "$ARTIFACTS/handicap_journey_chosen.png"
  expect_running "the handicap chosen" white-up
  # Each side's time used: two minutes less what its clock showed (the user's has run
  # a few seconds more meanwhile: the reading, the box, the next reading).
  ((b1 >= 0 && b1 >= 120 - black_left - 1 && b1 <= 120 - black_left + 1)) ||
    fail "the engine's clock shows $b1 s, not its time used $((120 - black_left)) s"
  ((w1 >= 0 && w1 >= 120 - white_left && w1 <= 120 - white_left + 15)) ||
    fail "the user's clock shows $w1 s, not his time used $((120 - white_left)) s and a few"
  ((w1 > 0)) || fail "the user's clock was reset to 0:00:00"

  # ---- on ----
  for n in 1 2; do pair || break; done
  note "the game: ${moves[*]}"
  read_twice "two moves on"
  expect_running "two moves on" white-up
  ((b1 >= 120 - black_left - 1)) || fail "the engine's clock lost its time used: $b1 s"
  screen end
  cp "$WORK/end.png" "$ARTIFACTS/handicap_journey_end.png"
  has_other_window && fail "a box is up at the end: $(xdotool getwindowname "$(other_window)")"
  end_program handicap_journey "$pid" 10 || status=1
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
    echo "handicap_journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done

mkdir -p "$artifacts"
rm -f "$artifacts"/handicap_journey_*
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
  cp "$work/program.log" "$artifacts/handicap_journey_program.log" 2>/dev/null
  echo "handicap_journey: failed; the screens and the log are in $artifacts" >&2
  exit 1
fi
echo "handicap_journey: a handicap chosen mid-game kept the game and each side's time used"
