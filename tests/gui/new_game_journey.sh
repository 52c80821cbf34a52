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
  ARTIFACTS="$artifacts" PYTHON="$python" HERE="$root/tests/gui"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash -c '
  set -u
  source "$HERE/drive_program.sh"
  status=0
  fail() { echo "new_game_journey: $*" >&2; status=1; }
  begun=$SECONDS
  note() { echo "new_game_journey: $((SECONDS - begun)) s: $*"; }
  layout=$ZH_LAYOUT_JSON
  start_program "$WORK/program.log"
  # The last button of the touch box (help: pointing at it changes nothing else).
  tip_cell() {
    "$PYTHON" -c "import json, sys; print(*json.load(open(sys.argv[1]))[\"touchCells\"][-1][\"rect\"])" \
      "$ZH_LAYOUT_JSON"
  }
  grab_cell() { import -window root -crop "${cw}x${ch}+${cx}+${cy}" "$WORK/$1.rgb"; }
  cell_lit() { grab_cell cell_now; ! cmp -s "$WORK/cell_off.rgb" "$WORK/cell_now.rgb"; }
  cell_plain() { grab_cell cell_now; cmp -s "$WORK/cell_off.rgb" "$WORK/cell_now.rgb"; }
  # Step $1: the window answers within 5 s: the button lights up under the pointer,
  # and goes back to its plain look when the pointer leaves. The plain look is the
  # one grabbed after the start, before the pointer ever rested on it.
  answers() {
    xdotool mousemove $((cx + cw / 2)) $((cy + ch / 2))
    local asked=$SECONDS
    if ! wait_until 5 cell_lit || ((SECONDS - asked > 6)); then
      fail "$1: the window did not answer within 5 s"
    fi
    xdotool mousemove 2 2
    wait_until 10 cell_plain || fail "$1: the button stays lit after the pointer left"
  }
  # The notation pane of step $1 as tesseract reads it, on one line: its title lines
  # and first rows of moves (a whole page of text costs tesseract minutes).
  notation() {
    import -window root "$ARTIFACTS/new_game_journey_$1.png"
    read -r nx ny nw nh < <(layout_part notation)
    (( nh > 150 )) && nh=150
    convert "$ARTIFACTS/new_game_journey_$1.png" -crop "${nw}x${nh}+${nx}+${ny}" +repage -resize 300% \
      "$WORK/notation.png"
    tesseract "$WORK/notation.png" "$WORK/notation" >/dev/null 2>&1
    tr "\n" " " <"$WORK/notation.txt"
  }
  # shows STEP WORDS... [-- ABSENT...]: the notation of the step shows every word before
  # "--" and none after it; the text read stays in $text.
  shows() {
    local step=$1 word absent=0
    shift
    text=$(notation "$step")
    for word in "$@"; do
      if [[ "$word" == -- ]]; then absent=1; continue; fi
      if ((absent)); then [[ "$text" == *"$word"* ]] && return 1
      else [[ "$text" == *"$word"* ]] || return 1; fi
    done
    return 0
  }
  # step STEP WORDS... [-- ABSENT...]: polls the notation until it shows what shows
  # asks (up to 60 s: tesseract alone takes seconds on a busy machine).
  step() {
    local name=$1
    if wait_until 60 shows "$@"; then
      note "$name: $text"
    else
      fail "$name: the notation shows \"$text\", not what the step asks: ${*:2}"
    fi
  }
  # A dialog of the program: a visible window beside its frame and technical log.
  # Answers its id, or nothing.
  dialog() {
    local window
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [[ "$window" == "$frame" ]] && continue
      [[ $(xdotool getwindowname "$window" 2>/dev/null) == *Technical* ]] && continue
      echo "$window"
      return 0
    done
    return 1
  }
  has_dialog() { dialog >/dev/null; }
  # The notation pane'"'"'s pixels differ from those of $WORK/pane_before.rgb: another
  # window took the frame'"'"'s place, or the game window came back.
  pane() { read -r nx ny nw nh < <(layout_part notation); import -window root -crop "${nw}x${nh}+${nx}+${ny}" "$WORK/$1.rgb"; }
  pane_changed() { pane pane_now; ! cmp -s "$WORK/pane_before.rgb" "$WORK/pane_now.rgb"; }

  if ! wait_until 120 test -s "$ZH_LAYOUT_JSON"; then
    fail "the game window wrote no layout"
  elif ! frame=$(wait_for_window 30 "^Zelko Home 2\$"); then
    fail "the game window is not shown: no window named \"Zelko Home 2\""
  else
    xdotool windowfocus --sync "$frame"
    step loaded Carlsen B84
    read -r cx cy cw ch < <(tip_cell)
    xdotool mousemove 2 2
    grab_cell cell_off
    answers loaded

    xdotool key --clearmodifiers ctrl+n
    step new_game -- Carlsen Grischuk B84
    answers new_game

    # e2-e4 dragged with the mouse, and the engine'"'"'s answer as the program records it.
    moves=()
    drag_squares e2 e4
    xdotool mousemove 2 2
    if ! wait_until 20 user_move_stands e2e4; then
      fail "e2-e4 is not recorded: $(shown_line)"
    else
      moves=(e2e4)
      wait_until 120 engine_answered || fail "no answer of the engine after e2-e4 (recorded: $(shown_line))"
    fi
    step two_moves e4 -- Carlsen B84
    answers two_moves

    # The position set-up, confirmed as it stands: a new game from that position.
    xdotool key --clearmodifiers s
    if wait_until 30 has_dialog; then
      box=$(dialog)
      note "set-up dialog: $(xdotool getwindowname "$box")"
      xdotool key --clearmodifiers Return
      wait_until 30 window_gone "$box" || fail "the set-up dialog does not close on Return"
    else
      fail "\"s\" shows no set-up dialog"
    fi
    step set_up -- Carlsen B84 e4
    answers set_up

    # F12: the database window in the frame; in its list Ctrl+G goes to game 157 and
    # Return loads it.
    xdotool windowfocus --sync "$frame"
    pane pane_before
    xdotool key --clearmodifiers F12
    if wait_until 30 pane_changed; then
      read -r nx ny nw nh < <(layout_part notation)
      xdotool mousemove $((nx + nw / 2)) $((ny + nh / 2)) click 1 mousemove 2 2
      xdotool key --clearmodifiers ctrl+g
      if wait_until 30 has_dialog; then
        box=$(dialog)
        note "go-to dialog: $(xdotool getwindowname "$box")"
        xdotool key --clearmodifiers ctrl+a
        xdotool type 157
        xdotool key --clearmodifiers Return
        wait_until 30 window_gone "$box" || fail "the go-to dialog does not close"
        xdotool key --clearmodifiers Return
        # Loading brings the game window to the front; where the database window
        # stays, F12 brings it.
        if ! wait_until 20 shows other_game Ushenina; then
          note "the game window did not come to the front by itself"
          xdotool key --clearmodifiers F12
        fi
      else
        fail "Ctrl+G shows no go-to dialog"
      fi
    else
      fail "F12 does not show the database window"
    fi
    step other_game Ushenina D11 -- Carlsen
    answers other_game

    # The keys go to the game window again after a click into it, left of the
    # touch box'"'"'s buttons.
    read -r tx ty _ th < <(layout_part touchBox)
    xdotool mousemove $((tx + 3)) $((ty + th / 2)) click 1 mousemove 2 2
    xdotool key --clearmodifiers ctrl+n
    step second_new_game -- Carlsen B84 e4 Ushenina Girya D11
    answers second_new_game
  fi
  # SIGTERM: the program ends within 5 s with status 0.
  end_program new_game_journey "$pid" 5 || status=1
  note "ended"
  exit $status
' || { cat "$work/program.log" >&2; echo "new_game_journey: failed; the screens are in $artifacts" >&2; exit 1; }
echo "new_game_journey: each step showed its own game; the screens are in $artifacts"
