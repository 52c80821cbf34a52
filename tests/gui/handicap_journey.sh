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
# The program then answers SIGTERM within 10 s with status 0, and its autosaved game,
# read by pgn-extract, holds the moves played. The engine's answers are read from what
# the program records in its layout file.
#
# It takes about a minute with the sanitizer build beside a busy machine and is
# registered as xvfb_handicap_journey (its engine thinks on the real clock); by hand:
#   tests/gui/handicap_journey.sh build/test/bin/ZelkoHome
#
# usage: handicap_journey.sh [program] [artifact folder]
#   program         the program to start; default: the release build's
#   artifact folder where the screenshots and the log stay; default: build/artifacts
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" == --inside ]]; then
  # ---- inside the virtual screen ----
  source "$here/drive_program.sh"
  blitz_inside handicap_journey

  show_game_window "$WORK/program.log" || exit 1
  # Blitz in the level dialog (its time, two minutes a side, comes from the settings).
  answer_dialog ctrl+v Ctrl+V "level dialog" alt+b
  sleep 0.5
  note "blitz chosen: clocks $(clocks)"

  for n in 1 2 3 4; do play_pair || break; done
  note "after ${moves[*]}"
  sleep 4
  read_twice "moves"
  expect_running "moves" white
  white_left=$w2 black_left=$b2

  # ---- handicap ----
  answer_dialog ctrl+h Ctrl+H "handicap dialog"
  sleep 0.5
  read_twice "the handicap chosen"
  take_screen handicap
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
  for n in 1 2; do play_pair || break; done
  note "the game: ${moves[*]}"
  read_twice "two moves on"
  expect_running "two moves on" white-up
  ((b1 >= 120 - black_left - 1)) || fail "the engine's clock lost its time used: $b1 s"
  take_screen end
  cp "$WORK/end.png" "$ARTIFACTS/handicap_journey_end.png"
  has_other_window && fail "a box is up at the end: $(xdotool getwindowname "$(other_window)")"
  end_program handicap_journey "$pid" 10 || status=1
  expect_autosaved
  exit $status
fi

# ---- the settings folder and the virtual screen ----
source "$here/drive_program.sh"
blitz_journey handicap_journey "$0" "$@" || exit 1
echo "handicap_journey: a handicap chosen mid-game kept the game and each side's time used"
