#!/usr/bin/env bash
# The program on a virtual screen of 1600x1000 whose default tree in the user's Books
# folder is damaged (its index file is lost): the start shows a box naming the tree
# that offers to rebuild it, read back by tesseract, and the technical log says it in
# one line, whose window stays up beside the game window and is closed with its Close
# button. The offer declined with Escape, the user plays e2-e4 with the mouse and the
# engine answers on the board without a book; the damaged files stay as they were.
# Then the session ends the program: within 10 s, with status 0.
#
# usage: damaged_tree.sh [program] [artifact folder]
#   program         the program to start, with the default tree in data/ beside it;
#                   default: the release build's
#   artifact folder where the screenshots stay; default: build/artifacts
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
artifacts=${2:-$root/build/artifacts}

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "damaged_tree: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
shipped="$(dirname "$program")/data"
if [[ ! -f "$shipped/General.ctg" ]]; then
  echo "damaged_tree: no default tree in $shipped (build the target zh_general_tree)" >&2
  exit 1
fi

mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/home"
folder="$config/zelkohome"
mkdir -p "$folder/Books"
# The user's copy of the default tree without its index file.
cp "$shipped/General.ctg" "$shipped/General.ctb" "$folder/Books/"
tree="$folder/Books/General.ctg"
# A user who has started the program before and asked for no logon.
printf '[General]\nLife=5\nDoLogon=1\n' >"$folder/Z5.ini"

box_shot="$artifacts/damaged_tree_box.png"
screen="$artifacts/damaged_tree.png"
rm -f "$box_shot" "$screen"
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$work/layout.json" PROGRAM="$program" WORK="$work" \
  BOX_SHOT="$box_shot" SCREEN_FILE="$screen" PYTHON="$python" \
  DRIVE_PROGRAM="$root/tests/gui/drive_program.sh"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
# xvfb-run takes the first free display from the number given; two of them started at
# once (two test runs on one machine) would both take the same one: each starts its
# search at a number of its own.
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash -c '
  set -u
  source "$DRIVE_PROGRAM"
  fail() { echo "damaged_tree: $*" >&2; status=1; }
  start_program "$WORK/program.log"
  status=0
  # The error box: a small window of the program beside its frame and technical log,
  # shown before the game window is made.
  box=
  for _ in $(seq 1 600); do
    [[ -s "$ZH_LAYOUT_JSON" ]] && break
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$window")"
      name=$(xdotool getwindowname "$window")
      (( WIDTH < 800 )) && [[ "$name" != *Technical* ]] && box=$window
    done
    [[ -n "$box" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [[ -z "$box" ]]; then
    fail "no error box at start"
  else
    sleep 1
    import -window "$box" "$BOX_SHOT"
    convert "$BOX_SHOT" -resize 300% "$WORK/box.png"
    tesseract "$WORK/box.png" "$WORK/box" >/dev/null 2>&1
    echo "damaged_tree: the box reads: $(tr "\n" " " <"$WORK/box.txt")"
    xdotool windowfocus --sync "$box"
    xdotool key Escape
  fi
  for _ in $(seq 1 600); do
    [[ -s "$ZH_LAYOUT_JSON" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if (( status == 0 )) && [[ -s "$ZH_LAYOUT_JSON" ]] && ! frame=$(wait_for_window 30 "^Zelko Home 2\$"); then
    fail "no window named \"Zelko Home 2\" is shown"
  elif (( status == 0 )) && [[ -s "$ZH_LAYOUT_JSON" ]]; then
    # The log'"'"'s window, which comes up with the start'"'"'s line, stays up beside the game
    # window without its keys; the user closes it before playing.
    log_up() { [[ -n "$(message_log_windows "$pid")" ]]; }
    wait_until 10 log_up || echo "damaged_tree: no message log window came up"
    close_message_log damaged_tree "$pid" "$frame" || status=1
    # e2-e4 dragged with the mouse, and the engine'"'"'s answer, as the program records them.
    layout=$ZH_LAYOUT_JSON moves=()
    xdotool windowfocus --sync "$frame"
    drag_squares e2 e4
    if ! wait_until 30 user_move_stands e2e4; then
      fail "e2-e4 is not recorded: $(shown_line)"
    else
      moves=(e2e4)
      wait_until 60 engine_answered || fail "no answer of the engine within 60 s (recorded: $(shown_line))"
    fi
    # The notation follows the board.
    sleep 1
    import -window root "$SCREEN_FILE"
  elif (( status == 0 )); then
    fail "the game window wrote no layout"
  fi
  (( status == 0 )) || import -window root "$SCREEN_FILE"
  end_program damaged_tree "$pid" || status=1
  exit $status
' || { cat "$work/program.log" >&2; echo "damaged_tree: failed; the screen is in $screen" >&2; exit 1; }
status=0
# The folder's random name aside, which tesseract may misread; the question's icon
# before the text may be read as a sign or two.
read_box=$(tr -d '[:space:]' <"$work/box.txt" 2>/dev/null || true)
before_text=${read_box%%Cannotopen/*}
if (( ${#before_text} > 6 )) || [[ "$read_box" != *Cannotopen/*"${tree#"$work"/}"* ]]; then
  echo "damaged_tree: the box does not read \"Cannot open $tree\"" >&2
  status=1
fi
if [[ "$read_box" != *Rebuild* ]]; then
  echo "damaged_tree: the box does not offer to rebuild the tree" >&2
  status=1
fi
if ! cmp -s "$shipped/General.ctg" "$folder/Books/General.ctg" || ! cmp -s "$shipped/General.ctb" "$folder/Books/General.ctb"; then
  echo "damaged_tree: the damaged tree's files were changed" >&2
  status=1
fi
lines=$(grep -cF "$tree" "$folder/protocol.txt" || true)
if [[ "$lines" != 1 ]]; then
  echo "damaged_tree: protocol.txt names the tree in $lines lines, not one" >&2
  status=1
fi
if [[ -e "$folder/Books/General.cto" ]]; then
  echo "damaged_tree: the lost index file was made anew" >&2
  status=1
fi
(( status == 0 )) && echo "damaged_tree: the game went on; the screen is in $screen"
exit $status
