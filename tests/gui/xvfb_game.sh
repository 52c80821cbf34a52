#!/usr/bin/env bash
# The program on a virtual screen of 1600x1000: started on a fresh settings folder
# whose autosave database holds a saved game (reloaded at start), the analysis
# switched on with Alt+F2, the screen taken at start and twice more with ImageMagick's
# import and the parts that the game window names in its layout file probed by
# check_screenshot.py: the touch box's buttons show their pictures and no names. It
# runs without a sound server or sound card: nothing may reach the terminal for that,
# and the log says it once. Then it is ended by SIGTERM while the engine analyses,
# within 10 s and with status 0.
#
# usage: xvfb_game.sh [program] [seed tool] [artifact folder]
#   program        the program to start; default: scripts/run (builds and starts it)
#   seed tool      zh_seed_autosave of a test build; default: build/test/bin
#   artifact folder where the screenshot and the layout file stay; default:
#                  build/artifacts (CI keeps that folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/scripts/run}
seed=${2:-$root/build/test/bin/zh_seed_autosave}
artifacts=${3:-$root/build/artifacts}

# The system interpreter, whose Pillow scripts/setup installs, whatever else PATH offers.
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import tesseract "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "xvfb_game: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
if [[ ! -x "$seed" ]]; then
  echo "xvfb_game: no seed tool at $seed (build the target zh_seed_autosave)" >&2
  exit 1
fi

# The button pictures beside the program (scripts/run starts the release build's).
tool_pictures="$(dirname "$program")/ToolBMP"
[[ -d "$tool_pictures" ]] || tool_pictures="$root/build/release/bin/ToolBMP"

mkdir -p "$artifacts"
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
folder="$config/zelkohome"
mkdir -p "$folder/CompBase"
# A game the opening book does not know: the analysis of its position is a search,
# whose rows the search display shows.
"$seed" "$folder/CompBase/AutoSave" "a2a3 a7a6 g1f3 g8f6 g2g3 g7g6 f1g2 f8g7 e1g1 e8g8"
# A user who has started the program before and asked for no logon; the game left
# at the last exit comes back at start. The settings file stores a set flag as 2 and
# a clear one as 1.
printf '[General]\nLife=5\nDoLogon=1\n[Playing]\nSavedOnExit=2\n' >"$folder/Z5.ini"

screen="$artifacts/xvfb_game.png"
start="$artifacts/xvfb_game_start.png"
layout="$artifacts/xvfb_game.json"
rm -f "$screen" "$start" "$layout"
earlier="$config/earlier.png"
export XDG_CONFIG_HOME="$config" ZH_LAYOUT_JSON="$layout" PROGRAM="$program" SCREEN_FILE="$screen" \
  EARLIER_FILE="$earlier" START_FILE="$start" DRIVE_PROGRAM="$root/tests/gui/drive_program.sh" PYTHON="$python"
# No sound server and no sound card configuration: the start finds no audio output
# and says so once in its log, never on the terminal.
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$config/no-sound-server" ALSA_CONFIG_PATH="$config/no-alsa.conf"
unset QT_QPA_PLATFORM
# The X keyboard library hands strndup a length past its NUL-ended string; the strict
# string checks of the sanitizer build take that for an overflow in our start-up.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
# Inside the virtual display: start the program, wait for its game window's layout,
# press Alt+F2 in the game window, let the analysis run and take the screen twice.
# xvfb-run takes the first free display from the number given; two of them started at
# once (two test runs on one machine) would both take the same one: each starts its
# search at a number of its own.
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash -c '
  set -u
  source "$DRIVE_PROGRAM"
  start_program "$XDG_CONFIG_HOME/program.log"
  wait_until 180 test -s "$ZH_LAYOUT_JSON"
  status=0
  if [[ -s "$ZH_LAYOUT_JSON" ]] && ! window=$(wait_for_window 30 "^Zelko Home 2\$"); then
    echo "xvfb_game: no window named \"Zelko Home 2\" is shown" >&2
    status=1
  elif [[ -s "$ZH_LAYOUT_JSON" ]]; then
    sleep 2
    # The screen as the start leaves it, for the touch box.
    import -window root "$START_FILE"
    # Keys reach the game window once the frame has the input focus. Alt+F2 starts
    # the analysis of the reloaded position: nothing else searches, so search rows
    # that change between two pictures are the analysis running.
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers alt+F2
    # The search display once the analysis shows in it, and again once it has moved on.
    layout=$ZH_LAYOUT_JSON
    shows() { import -window root "$2" && changed search "$1" "$2"; }
    if ! wait_until 60 shows "$START_FILE" "$EARLIER_FILE"; then
      echo "xvfb_game: Alt+F2: the search display did not change within 60 s" >&2
      status=1
    elif ! wait_until 60 shows "$EARLIER_FILE" "$SCREEN_FILE"; then
      echo "xvfb_game: the analysis stands: the search display did not change again within 60 s" >&2
      status=1
    fi
  else
    echo "xvfb_game: the game window wrote no layout; the screen shows why" >&2
    cat "$XDG_CONFIG_HOME/program.log" >&2
    status=1
  fi
  import -window root "$SCREEN_FILE"
  # The session ends the program while the engine analyses: it ends within 10 s with
  # status 0.
  if ! end_program xvfb_game "$pid"; then
    cat "$XDG_CONFIG_HOME/program.log" >&2
    status=1
  fi
  exit $status
' || { echo "xvfb_game: failed; the screen is in $screen" >&2; exit 1; }
# The reloaded game's ten plies fill a notation row far wider than a new game's
# header lines and first moves.
cp "$config/program.log" "$artifacts/xvfb_game.log"
if grep -E "ALSA lib|PulseAudioService" "$config/program.log" >&2; then
  echo "xvfb_game: the sound probes printed on the terminal" >&2
  exit 1
fi
audio_lines=$(grep -c "No audio output" "$folder/protocol.txt" || true)
if [[ "$audio_lines" != 1 ]]; then
  echo "xvfb_game: protocol.txt has $audio_lines audio lines, not one" >&2
  exit 1
fi
"$python" "$root/tests/gui/check_screenshot.py" --notation-row 0.4 --changed "$earlier" search \
  --touch "$start" "$tool_pictures" "$screen" "$layout"
echo "xvfb_game: screenshot kept in $screen"
