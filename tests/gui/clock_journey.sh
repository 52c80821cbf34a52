#!/usr/bin/env bash
# The clocks of a blitz game as a new user meets them, on a virtual screen of 1600x1000,
# in a program started on a fresh settings folder whose blitz level gives two minutes a
# side and the user ten minutes more (the level's extra time, so that the user's flag
# cannot fall while the journey reads the clocks, however busy the machine), chosen in
# the level dialog (Ctrl+V, Alt+B, Return) before the first move. The clocks are read
# from the screen by tesseract after each step; the game's moves are read from what the
# program records in its layout file:
#   moves       six of the user's moves dragged on the board (stockfish chooses them),
#               each answered by the engine: then the user's clock runs and the
#               engine's stands at what it had left.
#   browse      Left twice: both clocks stand; Right twice: back at the game's end the
#               user's clock runs on from where it stood.
#   refuse      Left once (the engine's turn), Space, and Cancel in the box that asks
#               where the engine's move goes: no clock runs; Right back to the end, and
#               the user's clock runs on.
#   take-back   the replay bar's take-back button twice: the game stands before the
#               user's move and the engine's answer, the user's clock runs from his
#               time at that ply, the engine's shows its time there.
#   level       Ctrl+V and OK in the level dialog: the game goes on, the engine's clock
#               stands, the user's runs.
# and the game goes on to 20 moves of the user's, the user's clock running at the end
# and no box up (a flag that falls says so in one). The program then answers SIGTERM
# within 10 s with status 0; its autosaved game, read by pgn-extract, holds the moves
# played.
#
# It takes two and a half to four minutes with the sanitizer build (190 to 243 s in
# three runs beside eight busy loops at a load of 27; the engine thinks on the real
# clock and every reading of the clocks runs tesseract), so ctest does not run it. Run
# it by hand:
#   tests/gui/clock_journey.sh build/test/bin/ZelkoHome
#
# usage: clock_journey.sh [program] [artifact folder]
#   program         the program to start; default: the release build's
#   artifact folder where the screenshots and the log stay; default: build/artifacts
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" == --inside ]]; then
  # ---- inside the virtual screen ----
  source "$here/drive_program.sh"
  blitz_inside clock_journey
  click_replay() {
    local x y w h
    read -r x y w h < <("$PYTHON" -c "import json, sys; print(*json.load(open(sys.argv[1]))['replayButtons'][int(sys.argv[2])])" "$layout" "$1")
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    sleep 1
  }

  show_game_window "$WORK/program.log" || exit 1
  note "started: clocks $(clocks)"
  # Blitz in the level dialog (its time, two minutes a side, comes from the settings).
  answer_dialog ctrl+v Ctrl+V "level dialog" alt+b
  sleep 0.5
  note "blitz chosen: clocks $(clocks)"

  for n in 1 2 3 4 5 6; do play_pair || break; done
  note "after ${moves[*]}"
  read_twice "moves"
  expect_running "moves" white

  # ---- browse ----
  xdotool key Left Left
  shows() { [[ "$(shown_line)" == "$*" ]]; }
  wait_until 10 shows "${moves[@]:0:${#moves[@]}-2}" || fail "Left twice shows $(shown_line)"
  sleep 1.5
  read_twice "browsed back"
  expect_running "browsed back" none
  xdotool key Right Right
  wait_until 10 shows "${moves[@]}" || fail "Right twice shows $(shown_line)"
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
    take_screen box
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
  wait_until 10 shows "${moves[@]}" || fail "the two take-backs show the game at $(shown_line), not ${moves[*]}"
  read_twice "two take-backs"
  expect_running "two take-backs" white

  # ---- level ----
  answer_dialog ctrl+v Ctrl+V "level dialog"
  read_twice "the level confirmed"
  expect_running "the level confirmed" white

  while ((${#moves[@]} < 40)); do play_pair || break; done
  note "the game: ${moves[*]}"
  read_twice "after 20 moves"
  expect_running "after 20 moves" white
  take_screen end
  cp "$WORK/end.png" "$ARTIFACTS/clock_journey_end.png"
  has_other_window && fail "a box is up at the end: $(xdotool getwindowname "$(other_window)")"
  end_program clock_journey "$pid" 10 || status=1
  expect_autosaved
  exit $status
fi

# ---- the settings folder and the virtual screen ----
source "$here/drive_program.sh"
BLITZ_USER_EXTRA=600 blitz_journey clock_journey "$0" "$@" || exit 1
echo "clock_journey: the clocks ran for the side to move only, through browsing, a refused move, a take-back and a level change"
