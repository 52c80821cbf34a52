#!/usr/bin/env bash
# A device match played as a user plays it, on a virtual screen of 1600x1000, against a
# device on a serial port: a pseudo-terminal bound on the port's path (COM7,
# /dev/ttyUSB2), the device played by gui/device_peer.py with stockfish's moves. The
# program starts on a fresh settings folder that lists the device, at 1 s a move:
#   Ctrl+Alt+J opens the device match dialog: "Save the games" (Alt+S) ticked, Return. In game 1 the device takes back its move while the engine thinks,
#   then two plies at its own turn, plays on and gives the engine the win: no box comes
#   and the game goes on. In game 2 the title reads the engine's win, no other game.
#   The device is unplugged at its turn: a box says so. Plugged back on the same path,
#   Ctrl+Alt+J and Return play a new match on the new line: two draws, then the close.
# After the close the autosave database holds each game as the board held it (no
# taken-back move), as pgn-extract reads the PGN of zh_list_games.
# Needs root (the port's path under /dev); every wait polls up to a deadline.
#
# usage: device_match_journey.sh [program] [games tool] [artifact folder]
#   program         the program to start; default: the release build's
#   games tool      zh_list_games of a test build; default: build/test/bin
#   artifact folder where the screenshots and logs stay; default: build/artifacts
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" == --inside ]]; then
  # ---- inside the virtual screen ----
  set +e
  status=0
  journey=device_match_journey
  source "$here/engine_steps.sh"
  events="$WORK/events.txt"
  heard() { grep -q "$1" "$events"; }
  # heard_or_box PATTERN: the device wrote PATTERN, or a box came up.
  heard_or_box() { heard "$1" || has_other_window; }
  # expect_heard SECONDS PATTERN WHAT: the device's PATTERN within SECONDS, and no box
  # on the way; a box is read, named and taken.
  expect_heard() {
    if ! wait_until "$1" heard_or_box "$2"; then
      shot "no_$3"
      fail "$3: not within $1 s (the device wrote: $(tr '\n' '|' <"$events"))"
      return 1
    fi
    if ! heard "$2"; then
      local box
      box=$(other_window)
      shot "box_$3"
      fail "$3: a box came: $(read_window "$box")"
      xdotool windowfocus --sync "$box" key Return
      return 1
    fi
    note "$3: $(grep "$2" "$events" | tail -1)"
  }
  # The title of the match, in the titled box where the main touch box stood.
  title_line() {
    import -window root "$WORK/title.png"
    read_region "$WORK/title.png" $title_box
  }
  title_reads() { title=$(title_line) && [[ "$title" == *"$1"* ]]; }
  # device_match: Ctrl+Alt+J, the dialog's KEYS, Return.
  device_match() {
    press ctrl+alt+j
    wait_window device_match_dialog 30 || return 1
    local dialog=$window
    note "the device match dialog reads: $(read_window "$dialog")"
    (($#)) && press "$@"
    xdotool windowfocus --sync "$dialog" key Return
    wait_until 20 window_gone "$dialog" || fail "the device match dialog stays after Return"
  }

  if start device; then
    read -r x y w h < <(layout_part touchBox)
    title_box="$x $y $w $h"
    # "Save the games" ticked; the match's ten games as the dialog offers them.
    device_match alt+s
    expect_heard 120 "takeback while the engine thinks" "the take-back while the engine thinks"
    expect_heard 60 "takeback at its turn" "the take-back at the device's turn"
    expect_heard 90 "^board 1 1 " "game 1 given to the engine"
    if wait_until 30 title_reads "1-0"; then
      note "in game 2 the title reads: $title"
      [[ "$title" == *unfinished* ]] && fail "the title names an unfinished game before any: $title"
    else
      shot title
      fail "in game 2 the title does not read the engine's win: $(title_line)"
    fi
    # Unplugged at the device's turn: a box says the line has gone.
    if expect_heard 60 "^unplugged" "the unplug" && wait_window line_gone_box 30; then
      box=$window
      said=$(read_window "$box")
      note "the unplug shows: $said"
      [[ "$said" == *"does not answer"* ]] || fail "the box after the unplug does not say the device is gone: $said"
      shot unplugged
      xdotool windowfocus --sync "$box" key Return
      wait_until 10 window_gone "$box" || fail "the box stays after Return"
    fi
    wait_until 30 idle || fail "the match does not end after the unplug"
    close_message_log "$journey: $session" "$pid" "$frame" || status=1
    # Plugged back on the same path: a new match on the new line.
    touch "$WORK/plug"
    if expect_heard 20 "^plugged" "the plug"; then
      device_match
      expect_heard 90 "^board 2 1 " "game 1 of the new match drawn"
      if wait_until 30 title_reads "0-0"; then
        note "in game 2 of the new match the title reads: $title"
      else
        shot title_again
        fail "in game 2 of the new match the title does not read 0-0: $(title_line)"
      fi
      expect_heard 90 "^board 2 2 " "game 2 of the new match drawn"
    fi
    shot end
    close_message_log "$journey: $session" "$pid" "$frame" || status=1
    close_program
    # The stored games: each game the device ended stands as the board held it.
    pgn="$ARTIFACTS/${journey}.pgn"
    list_set "$GAMES" "$config/zelkohome/CompBase/AutoSave" >"$pgn" 2>/dev/null
    "${PGN_EXTRACT}" -Wuci -s -l "$WORK/stored.log" "$pgn" >"$WORK/stored.uci" 2>/dev/null
    [[ -s "$WORK/stored.log" ]] && fail "pgn-extract finds faults in the stored games: $(head -5 "$WORK/stored.log")"
    "$PYTHON" - "$WORK/stored.uci" "$events" <<'PY' || status=1
import re, sys
games = []
for block in re.split(r"\n\s*\n(?=\[)", open(sys.argv[1]).read()):
    head = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', block, re.M))
    body = " ".join(l for l in block.splitlines() if l and not l.startswith("["))
    moves = [m.lower() for m in body.split() if re.fullmatch(r"[a-h][1-8][a-h][1-8][qrbnQRBN]?", m)]
    if head:
        games.append((head.get("Result", "?"), moves))
bad = 0
for line in open(sys.argv[2]):
    words = line.split()
    if words[:1] != ["board"]:
        continue
    want = words[3:]
    found = [r for r, m in games if m == want]
    print(f"device_match_journey: match {words[1]} game {words[2]}: stored {found or 'nowhere'}")
    if not found:
        bad = 1
        print(f"device_match_journey: no stored game holds {' '.join(want)}; stored: "
              + " | ".join(" ".join(m) for _, m in games), file=sys.stderr)
    elif (words[1], words[2]) == ("1", "1") and "1-0" not in found and "0-1" not in found:
        bad = 1
        print(f"device_match_journey: game 1 is stored with {found}, a win wanted", file=sys.stderr)
sys.exit(bad)
PY
  fi
  exit $status
fi

# ---- the settings folder, the device and the virtual screen ----
root=$(cd "$here/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
games=${2:-$root/build/test/bin/zh_list_games}
artifacts=${3:-$root/build/artifacts}
port=7 port_path=/dev/ttyUSB2

source "$here/journey_needs.sh"
journey_needs device_match_journey "$program" "$games"
stockfish=${ZH_STOCKFISH:-/usr/games/stockfish}
pgn_extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
for tool in "$stockfish" "$pgn_extract"; do
  [[ -x "$tool" ]] || { echo "device_match_journey: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
# A link to a pseudo-terminal there is one a run that was killed left behind.
if [[ -L "$port_path" && "$(readlink "$port_path")" == /dev/pts/* ]]; then rm -f "$port_path"; fi
if [[ -e "$port_path" || -L "$port_path" ]]; then
  echo "device_match_journey: $port_path exists; the journey binds its device there" >&2
  exit 1
fi
if [[ ! -w /dev ]]; then
  echo "device_match_journey: binding $port_path needs root" >&2
  exit 1
fi

mkdir -p "$artifacts"
rm -f "$artifacts"/device_match_journey*
work=$(mktemp -d)
peer=
cleanup() {
  [[ -n "$peer" ]] && kill "$peer" 2>/dev/null
  [[ -L "$port_path" ]] && rm -f "$port_path"
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/device/zelkohome"
printf '[General]\nLife=5\nDoLogon=1\n[Time]\nUserTime=100\n[Devices]\nNumDevices=1\nDevice1=Simulator\nComPort1=%d\n' \
  "$port" >"$work/device/zelkohome/Z5.ini"
: >"$work/events.txt"
"$python" "$here/device_peer.py" "$port_path" "$work/events.txt" "$work" "$stockfish" 2>"$work/peer.log" &
peer=$!
for _ in $(seq 1 100); do [[ -L "$port_path" ]] && break; sleep 0.1; done

export PROGRAM="$program" GAMES="$games" WORK="$work" ARTIFACTS="$artifacts" PYTHON="$python" \
  PGN_EXTRACT="$pgn_extract"
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
if ! xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash "$0" --inside; then
  cp "$work/device/program.log" "$artifacts/device_match_journey.log" 2>/dev/null
  cp "$work/events.txt" "$artifacts/device_match_journey_events.txt" 2>/dev/null
  cp "$work/peer.log" "$artifacts/device_match_journey_peer.log" 2>/dev/null
  echo "device_match_journey: failed; the screens and logs are in $artifacts" >&2
  exit 1
fi
echo "device_match_journey: two take-backs, an unplug and a plug back; every game stored as the board held it"
