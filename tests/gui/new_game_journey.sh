#!/usr/bin/env bash
# A user's journey on a virtual screen of 1600x1000: the program starts on a fresh
# settings folder whose autosave database holds a real game with variations (game 343
# of the PGN file of real games, Carlsen - Grischuk, B84), reloaded at start. Then
# Ctrl+N, e2-e4 dragged on the board and the engine's answer, "s" for the position
# set-up confirmed with Return, then another game of the same file (157, Ushenina -
# Girya, D11) loaded from the database window, which opens that file as the current
# database, and Ctrl+N again. After each step the notation pane, read back by
# tesseract, shows the current game only: neither the players nor the opening code of
# the game before. After each step the window answers at once: a button of its touch
# box lights up under the pointer within 5 s (the event loop that would take SIGTERM
# runs). At the end the program answers SIGTERM within 5 s with status 0.
#
# usage: new_game_journey.sh [program] [seed tool] [artifact folder]
#   program         the program to start; default: the release build's
#   seed tool       zh_seed_autosave of a test build; default: build/test/bin
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
seed=${2:-$root/build/test/bin/zh_seed_autosave}
artifacts=${3:-$root/build/artifacts}

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "new_game_journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
if [[ ! -x "$seed" ]]; then
  echo "new_game_journey: no seed tool at $seed (build the target zh_seed_autosave)" >&2
  exit 1
fi

mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
folder="$config/zelkohome"
mkdir -p "$folder/CompBase"
cp "$root/tests/data/pychess_games.pgn" "$work/games.pgn"
"$seed" "$folder/CompBase/AutoSave" --pgn "$work/games.pgn" 343
# A user who has started the program before and asked for no logon; the database
# window shows the file of real games.
printf '[General]\nLife=5\nDoLogon=1\nCurrentDB=%s\n[Playing]\nSavedOnExit=2\n' "$work/games.pgn" \
  >"$folder/Z5.ini"

rm -f "$artifacts"/new_game_journey_*.png
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  ARTIFACTS="$artifacts" PYTHON="$python"
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash -c '
  set -u
  status=0
  fail() { echo "new_game_journey: $*" >&2; status=1; }
  "$PROGRAM" >"$WORK/program.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    [[ -s "$ZH_LAYOUT_JSON" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  part() { "$PYTHON" -c "import json, sys; print(*json.load(open(sys.argv[1]))[sys.argv[2]])" "$ZH_LAYOUT_JSON" "$1"; }
  # The last button of the touch box (help: pointing at it changes nothing else).
  tip_cell() {
    "$PYTHON" -c "import json, sys; print(*json.load(open(sys.argv[1]))[\"touchCells\"][-1][\"rect\"])" \
      "$ZH_LAYOUT_JSON"
  }
  grab_cell() { import -window root -crop "${cw}x${ch}+${cx}+${cy}" "$WORK/$1.rgb"; }
  # Step $1: the window answers within 5 s: the button lights up under the pointer.
  answers() {
    local lit=0
    read -r cx cy cw ch < <(tip_cell)
    xdotool mousemove 2 2
    sleep 0.3
    grab_cell cell_off
    xdotool mousemove $((cx + cw / 2)) $((cy + ch / 2))
    for _ in $(seq 1 25); do
      sleep 0.2
      grab_cell cell_on
      if ! cmp -s "$WORK/cell_off.rgb" "$WORK/cell_on.rgb"; then lit=1; break; fi
    done
    xdotool mousemove 2 2
    sleep 0.3
    (( lit )) || fail "$1: the window did not answer within 5 s"
  }
  # The notation pane of step $1 as tesseract reads it, on one line: its title lines
  # and first rows of moves (a whole page of text costs tesseract minutes).
  notation() {
    import -window root "$ARTIFACTS/new_game_journey_$1.png"
    read -r nx ny nw nh < <(part notation)
    (( nh > 150 )) && nh=150
    convert "$ARTIFACTS/new_game_journey_$1.png" -crop "${nw}x${nh}+${nx}+${ny}" +repage -resize 300% \
      "$WORK/notation.png"
    tesseract "$WORK/notation.png" "$WORK/notation" >/dev/null 2>&1
    tr "\n" " " <"$WORK/notation.txt"
  }
  # Step $1 shows none of the words that follow.
  expect_none() {
    local step=$1 text
    shift
    text=$(notation "$step")
    echo "new_game_journey: $step: $text"
    for word in "$@"; do
      [[ "$text" == *"$word"* ]] && fail "$step: the notation still shows \"$word\""
    done
  }
  if [[ ! -s "$ZH_LAYOUT_JSON" ]]; then
    fail "the game window wrote no layout"
  else
    sleep 2
    frame=$(xdotool search --onlyvisible --pid "$pid" --name "^Zelko Home 2\$" | head -1)
    xdotool windowfocus --sync "$frame"
    text=$(notation loaded)
    echo "new_game_journey: loaded: $text"
    [[ "$text" == *Carlsen* && "$text" == *B84* ]] || fail "the reloaded game shows no \"Carlsen\" and \"B84\""
    answers loaded

    xdotool key --clearmodifiers ctrl+n
    sleep 2
    expect_none new_game Carlsen Grischuk B84
    answers new_game

    # e2-e4 dragged with the mouse, and the engine'"'"'s answer.
    read -r x y width _ < <(part board)
    size=$((width / 8))
    file_x=$((x + 4 * size + size / 2))
    e2=$((y + 6 * size + size / 2))
    e4=$((y + 4 * size + size / 2))
    xdotool mousemove "$file_x" "$e2" mousedown 1 mousemove "$file_x" $((e2 - size)) \
      mousemove "$file_x" "$e4" mouseup 1
    sleep 5
    text=$(notation two_moves)
    echo "new_game_journey: two_moves: $text"
    [[ "$text" == *e4* ]] || fail "the notation does not show 1.e4"
    [[ "$text" == *Carlsen* || "$text" == *B84* ]] && fail "two_moves: the old game shows"
    answers two_moves

    # The position set-up, confirmed as it stands: a new game from that position.
    xdotool key --clearmodifiers s
    sleep 2
    xdotool key --clearmodifiers Return
    sleep 2
    expect_none set_up Carlsen B84 e4
    answers set_up

    # F12: the database window in front; in its list Ctrl+G goes to game 157 and Return
    # loads it.
    xdotool windowfocus --sync "$frame"
    xdotool key --clearmodifiers F12
    sleep 1
    read -r nx ny nw nh < <(part notation)
    xdotool mousemove $((nx + nw / 2)) $((ny + nh / 2)) click 1
    sleep 1
    xdotool key --clearmodifiers ctrl+g
    sleep 1
    xdotool key --clearmodifiers ctrl+a
    xdotool type 157
    xdotool key --clearmodifiers Return
    sleep 1
    xdotool key --clearmodifiers Return
    # Loading brings the game window to the front; where the database window stays,
    # F12 brings it.
    sleep 3
    text=$(notation other_game)
    if [[ "$text" != *Ushenina* ]]; then
      xdotool key --clearmodifiers F12
      sleep 2
      text=$(notation other_game)
    fi
    echo "new_game_journey: other_game: $text"
    [[ "$text" == *Ushenina* && "$text" == *D11* ]] || fail "the loaded game shows no \"Ushenina\" and \"D11\""
    [[ "$text" == *Carlsen* ]] && fail "other_game: the first game shows"
    answers other_game

    # The keys go to the game window again after a click into it, left of the
    # touch box'"'"'s buttons.
    read -r tx ty _ th < <(part touchBox)
    xdotool mousemove $((tx + 3)) $((ty + th / 2)) click 1
    sleep 0.5
    xdotool key --clearmodifiers ctrl+n
    sleep 2
    expect_none second_new_game Carlsen B84 e4 Ushenina Girya D11
    answers second_new_game
  fi
  # SIGTERM: the program ends within 5 s with status 0.
  kill "$pid" 2>/dev/null
  ended=0
  for _ in $(seq 1 50); do
    if ! kill -0 "$pid" 2>/dev/null; then ended=1; break; fi
    sleep 0.1
  done
  if (( ! ended )); then
    fail "still running 5 s after SIGTERM"
    kill -9 "$pid" 2>/dev/null
  fi
  code=0
  wait "$pid" 2>/dev/null || code=$?
  (( ! ended || code == 0 )) || fail "ended with status $code after SIGTERM"
  exit $status
' || { cat "$work/program.log" >&2; echo "new_game_journey: failed; the screens are in $artifacts" >&2; exit 1; }
echo "new_game_journey: each step showed its own game; the screens are in $artifacts"
