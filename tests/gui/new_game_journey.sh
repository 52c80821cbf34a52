#!/usr/bin/env bash
# A user's journey on a virtual screen of 1600x1000: the program starts on a fresh
# settings folder whose autosave database holds a real game with variations (game 343
# of the PGN file of real games, Carlsen - Grischuk, B84), reloaded at start. Then
# Ctrl+N, e2-e4 dragged on the board and the engine's answer, "s" for the position
# set-up confirmed with Return, and Ctrl+N again. After each step the notation pane,
# read back by tesseract, shows the current game only: neither the players nor the
# opening code of the game before. At the end the program answers SIGTERM within 5 s
# with status 0 (a window that stopped at any step would not).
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
# A user who has started the program before and asked for no logon.
printf '[General]\nLife=5\nDoLogon=1\n[Playing]\nSavedOnExit=2\n' >"$folder/Z5.ini"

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
  # The notation pane of step $1 as tesseract reads it, on one line.
  notation() {
    import -window root "$ARTIFACTS/new_game_journey_$1.png"
    read -r nx ny nw nh < <(part notation)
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

    xdotool key --clearmodifiers ctrl+n
    sleep 2
    expect_none new_game Carlsen Grischuk B84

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

    # The position set-up, confirmed as it stands: a new game from that position.
    xdotool key --clearmodifiers s
    sleep 2
    xdotool key --clearmodifiers Return
    sleep 2
    expect_none set_up Carlsen B84 e4

    xdotool windowfocus --sync "$frame"
    xdotool key --clearmodifiers ctrl+n
    sleep 2
    expect_none second_new_game Carlsen B84 e4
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
