#!/usr/bin/env bash
# An engine tournament that the desktop session ends, and one that the user's close box
# ends, on a virtual screen of 1600x1000. The user has played before: his settings
# name Zelko Home 2, the automatic choice of engine, a fixed depth of 4 and a blitz
# clock of 5 min as his own engine, choice and level.
#   before      the program started and closed by the user: the engine setup it
#               writes is the user's.
#   tournament  Ctrl+Shift+H opens the tournament file: Pelta B22, whose book is a tree
#               made from tests/data/pychess_games.pgn, and Zelko Home 2, two cycles at
#               2 s + 0.02 s a move; Play. Once the first game is stored, SIGTERM while
#               the second runs: the program ends within 5 s with status 0 and no fault
#               report; the first game keeps its result, and the engine setup in the
#               settings is still the user's.
#   close       the user's own tournament file mytourn.trn (the same engines, two cycles
#               at 1 min + 1 s a move); Play, and as soon as the notation shows move 9
#               (ply 17) of the running game, the first one unless it ended sooner, the
#               close box (WM_DELETE_WINDOW to the frame): the program ends by itself
#               within 20 s with status 0 and autosaves the game as it stood (past ply
#               16, without a result), which the tournament database keeps to be
#               played; the engine setup in the settings is still the user's.
#   after       the next start names no tournament engine in its game window and, closed
#               by the user, writes the user's engine setup once more.
#
# usage: tournament_signal_journey.sh [program] [tree tool] [games tool] [artifact folder]
#   program         the program to start; default: the release build's
#   tree tool       make_tree; default: the release build's
#   games tool      zh_list_games of a test build; default: build/test/bin
#   artifact folder where the screenshots and logs stay; default: build/artifacts
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" == --inside ]]; then
  # ---- inside the virtual screen ----
  set +e
  status=0
  journey=tournament_signal_journey
  source "$here/engine_steps.sh"

  # No fault report of the sanitizers or the C library in the program's output.
  no_fault() {
    if grep -E -q "AddressSanitizer|LeakSanitizer|runtime error|double free|corrupted|Segmentation|Aborted" \
      "$config/program.log"; then
      fail "the program reported a fault: $(grep -E -m1 "AddressSanitizer|runtime error|double free|corrupted" "$config/program.log")"
    fi
  }
  # The user's engine setup in the settings: engine, level and clock.
  setup() {
    "$PYTHON" - "$CONFIG/zelkohome/Z5.ini" <<'PY'
import configparser, os, sys
c = configparser.ConfigParser(interpolation=None, strict=False)
c.optionxform = str
c.read(sys.argv[1], encoding="latin-1")
get = lambda group, key: c[group][key] if group in c and key in c[group] else "-"
print(os.path.basename(get("EngineSetup", "TacticalEngine")), get("Search", "EngineType"),
      get("Search", "SearchType"), get("Search", "SearchDepth"), get("Time", "BlitzTime"),
      get("Time", "BlitzTimePerMove"), get("Time", "TC0Time"), get("Time", "TC0ControlType"))
PY
  }
  # The user's close of the frame; the program ends with status 0.
  close_program() {
    local code=0
    "$PYTHON" "$here/close_window.py" "$frame"
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$pid" 2>/dev/null; then
      fail "still running 60 s after the close"
      kill -9 "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null || code=$?
    ((code == 0)) || fail "ended with status $code after the close"
  }
  stored_results() {
    list_set "$GAMES" "$CONFIG/zelkohome/CompBase/EngTourn" 2>/dev/null | grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]'
  }
  # The tournament database is the program's while it plays: the schedule's records come
  # first, and the first game's result stands in its record once the game is stored.
  schedule_written() { (($(cat "$CONFIG/zelkohome/CompBase/"EngTourn* 2>/dev/null | wc -c) > 0)); }
  first_game_stored() { (($(stored_results || true) >= 1)); }

  # The running game's last move number, as the notation pane shows it: the highest
  # number that tesseract reads before a move together with the number before it (one
  # misread number alone does not count); 0 while the notation ends with a result.
  shown_move() {
    local x y w h
    import -window root "$WORK/now.png" || return 1
    read -r x y w h < <(layout_part notation) || return 1
    # Its first lines hold the moves up to move 20: tesseract reads them in less time.
    convert "$WORK/now.png" -crop "${w}x$((h < 140 ? h : 140))+${x}+${y}" +repage -resize 300% "$WORK/notation.png"
    tesseract "$WORK/notation.png" "$WORK/notation" >/dev/null 2>&1
    "$PYTHON" - "$WORK/notation.txt" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
if re.search(r"(?<!\S)(1-0|0-1|1/2-1/2)(?!\S)", text):
    print(0)
else:
    numbers = {int(n) for n in re.findall(r"\b(\d+)\.(?:[KQRBNa-h]|0-0|O-O)", text)}
    print(max((n for n in numbers if n - 1 in numbers), default=0))
PY
  }
  # The tournament plays, and its game has reached move 9 (ply 17).
  past_ply_16() {
    busy || return 1
    shown=$(shown_move) || return 1
    ((shown >= 9))
  }
  # The same, read once more while the program is held (SIGSTOP), so that on a busy
  # machine the game cannot go on to its end while tesseract reads: the program stays
  # held for the close, which it takes at the move that was read.
  held_past_ply_16() {
    past_ply_16 || return 1
    kill -STOP "$pid" 2>/dev/null || return 1
    past_ply_16 && return 0
    kill -CONT "$pid" 2>/dev/null
    return 1
  }

  # ---- before ----
  start before "$CONFIG" && close_program
  no_fault
  before=$(setup)
  note "the user's setup: $before"
  [[ "$before" == "ZelkoHome2.eng 0 8 4 30000 "* ]] || fail "the settings do not keep the user's setup: $before"

  # ---- tournament ----
  if start tournament "$CONFIG"; then
    xdotool key --clearmodifiers ctrl+shift+h
    if ! wait_until 30 has_other_window; then
      fail "Ctrl+Shift+H shows no tournament dialog"
    else
      dialog=$(other_window)
      xdotool windowfocus --sync "$dialog" key --clearmodifiers alt+p
      wait_until 30 busy || fail "Play starts no tournament"
      began=$SECONDS
      wait_until 30 schedule_written || fail "no tournament database was written"
      if ! wait_until 120 first_game_stored; then
        shot stalled
        fail "the first game was not stored within 120 s"
      else
        note "the first game stored after $((SECONDS - began)) s"
        # The second game has begun: its first moves.
        sleep 1.5
        busy || fail "the tournament does not play a second game"
        shot game2
        sent=$SECONDS
        end_program tournament_signal_journey "$pid" 5 || fail "SIGTERM during the second game"
        note "ended $((SECONDS - sent)) s after SIGTERM"
      fi
    fi
    kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; wait "$pid" 2>/dev/null; }
    no_fault
    results=$(stored_results || true)
    ((results == 1)) || fail "$results games with a result stored, not the first one alone"
    now=$(setup)
    [[ "$now" == "$before" ]] || fail "the settings after the tournament read \"$now\", not the user's \"$before\""
  fi

  # ---- close ----
  # The user's own tournament file becomes the one that Ctrl+Shift+H opens.
  ini="$CONFIG/zelkohome/Z5.ini"
  if grep -q "^EngTourn=" "$ini"; then
    sed -i "s|^EngTourn=.*|EngTourn=$CONFIG/zelkohome/CompBase/mytourn.trn|" "$ini"
  else
    sed -i "s|^\[General\]|[General]\nEngTourn=$CONFIG/zelkohome/CompBase/mytourn.trn|" "$ini"
  fi
  if start close "$CONFIG"; then
    xdotool key --clearmodifiers ctrl+shift+h
    if ! wait_until 30 has_other_window; then
      fail "Ctrl+Shift+H shows no tournament dialog"
    else
      dialog=$(other_window)
      xdotool windowfocus --sync "$dialog" key --clearmodifiers alt+p
      wait_until 30 busy || fail "Play starts no tournament"
      began=$SECONDS
      # The close comes as soon as the notation shows move 9 of the running game.
      if ! wait_until 150 held_past_ply_16; then
        kill -CONT "$pid" 2>/dev/null
        shot stalled
        fail "the notation did not reach move 9 of a running game within 150 s (it read: $(tr "\n" " " <"$WORK/notation.txt" | cut -c1-300))"
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
      else
        sent=$SECONDS
        "$PYTHON" "$here/close_window.py" "$frame"
        kill -CONT "$pid" 2>/dev/null
        cp "$WORK/now.png" "$ARTIFACTS/tournament_signal_journey_close_game1.png"
        note "the close box $((sent - began)) s after Play, the notation at move $shown"
        for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        if kill -0 "$pid" 2>/dev/null; then
          shot hung
          fail "still running 20 s after the close box"
          kill -9 "$pid" 2>/dev/null
          wait "$pid" 2>/dev/null
        else
          code=0
          wait "$pid" 2>/dev/null || code=$?
          ((code == 0)) || fail "ended with status $code after the close box"
          note "ended $((SECONDS - sent)) s after the close box"
        fi
      fi
    fi
    kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; wait "$pid" 2>/dev/null; }
    no_fault
    # The game that the close cut off is autosaved as it stood, past ply 16 and without
    # a result. The tournament database keeps it to be played: the tournament's games
    # with a result are those before it (none, unless a game ended before move 9).
    list_set "$GAMES" "$CONFIG/zelkohome/CompBase/AutoSave" >"$WORK/autosave.pgn" 2>/dev/null
    list_set "$GAMES" "$CONFIG/zelkohome/CompBase/EngTourn" >"$WORK/tournament.pgn" 2>/dev/null
    cut=$("$PYTHON" - "$WORK/autosave.pgn" "$WORK/tournament.pgn" <<'PY'
import re, sys
def games(path):
    return [g for g in re.split(r"(?=\[Event )", open(path, encoding="latin-1").read()) if g.startswith("[Event ")]
def tag(game, name):
    found = re.search(r'\[%s "([^"]*)"\]' % name, game)
    return found.group(1) if found else "-"
last = (games(sys.argv[1]) or ["[Event \"-\"]"])[-1]
plies = len(re.sub(r"\[[^\]]*\]|\{[^}]*\}|\([^)]*\)|\d+\.+|\*|1-0|0-1|1/2-1/2|\$\d+", " ", last).split())
event = tag(last, "Event")
results = sum(tag(g, "Event") == event and tag(g, "Result") in ("1-0", "0-1", "1/2-1/2") for g in games(sys.argv[2]))
print(plies, tag(last, "Result"), event, tag(last, "Round").split(".")[0], results)
PY
)
    note "the autosaved game (plies, result, tournament, round) and the tournament's results: $cut"
    read -r plies result event round results <<<"$cut"
    ((${plies:-0} > 16 && ${plies:-0} >= 2 * ${shown:-9} - 1)) ||
      fail "the autosaved game has ${plies:-no} plies, not the $((2 * ${shown:-9} - 1)) or more of the cut-off game"
    [[ "$result" == "*" ]] || fail "the cut-off game was autosaved with the result \"$result\""
    [[ "$event" == Mytourn ]] || fail "the autosaved game is not the tournament's: $event"
    [[ "$round" =~ ^[12]$ ]] && ((results == round - 1)) ||
      fail "the tournament database keeps $results results of Mytourn, the close cut off its round $round"
    now=$(setup)
    [[ "$now" == "$before" ]] || fail "the settings after the close read \"$now\", not the user's \"$before\""
  fi

  # ---- after ----
  if start after "$CONFIG"; then
    import -window root "$WORK/after.png"
    cp "$WORK/after.png" "$ARTIFACTS/tournament_signal_journey_after.png"
    convert "$WORK/after.png" -resize 200% "$WORK/after_big.png"
    tesseract "$WORK/after_big.png" "$WORK/after" >/dev/null 2>&1
    # The game saved at exit may be the cut-off tournament game ("Zelko - Pelta"), which
    # the next start shows again; the user's own game against the tournament's engine
    # ("Player - Pelta B22") would mean that the engine stayed the user's.
    pattern="pelta b22|player *- *pelta"
    grep -qiE "$pattern" "$WORK/after.txt" &&
      fail "the next start names the tournament's engine: $(grep -iE -m1 "$pattern" "$WORK/after.txt")"
    close_program
    no_fault
    now=$(setup)
    [[ "$now" == "$before" ]] || fail "the next start wrote \"$now\", not the user's \"$before\""
  fi
  exit $status
fi

# ---- the settings folder, the tree and the virtual screen ----
root=$(cd "$here/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
tree=${2:-$root/build/release/bin/make_tree}
games=${3:-$root/build/test/bin/zh_list_games}
artifacts=${4:-$root/build/artifacts}

python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
for tool in xvfb-run xdotool import convert tesseract "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "tournament_signal_journey: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
for tool in "$tree" "$games"; do
  if [[ ! -x "$tool" ]]; then
    echo "tournament_signal_journey: no tool at $tool (build the targets make_tree and zh_list_games)" >&2
    exit 1
  fi
done
engines="$(dirname "$program")/Engines"
for module in "Pelta B22.eng" "ZelkoHome2.eng"; do
  if [[ ! -f "$engines/$module" ]]; then
    echo "tournament_signal_journey: no module $engines/$module" >&2
    exit 1
  fi
done

mkdir -p "$artifacts"
rm -f "$artifacts"/tournament_signal_journey_*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config="$work/config"
folder="$config/zelkohome"
mkdir -p "$folder/CompBase" "$work/tree"
# The user's own engine and level.
cat >"$folder/Z5.ini" <<EOF
[General]
Life=5
DoLogon=1
[Playing]
SavedOnExit=2
[EngineSetup]
TacticalEngine=$engines/ZelkoHome2.eng
[Search]
SearchType=8
EngineType=0
SearchDepth=4
[Time]
BlitzTime=30000
EOF
"$tree" "$work/tree/pychess" "$root/tests/data/pychess_games.pgn" >/dev/null
# The tournament file that Ctrl+Shift+H opens when the settings name none.
cat >"$folder/CompBase/default.trn" <<EOF
[General]
Title=Signal
Cycles=2
Type=0
[Engines]
NEngines=2
Title0=Pelta
Name0=Pelta B22
Path0=Pelta B22.eng
Book0=$work/tree/pychess.ctg
Title1=Zelko
Name1=Zelko Home 2
Path1=ZelkoHome2.eng
[TimeControl]
TCType=0
BltzTime=200
BltzMoveTime=2
BltzType=3
EOF

# The user's own tournament at blitz 1 min + 1 s a move: no flag falls before the close
# past ply 16.
cat >"$folder/CompBase/mytourn.trn" <<EOF
[General]
Title=Mytourn
Cycles=2
Type=0
[Engines]
NEngines=2
Title0=Pelta
Name0=Pelta B22
Path0=Pelta B22.eng
Book0=$work/tree/pychess.ctg
Title1=Zelko
Name1=Zelko Home 2
Path1=ZelkoHome2.eng
[TimeControl]
TCType=0
BltzTime=6000
BltzMoveTime=100
BltzType=3
EOF

export PROGRAM="$program" GAMES="$games" WORK="$work" CONFIG="$config" ARTIFACTS="$artifacts" PYTHON="$python"
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
if ! xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash "$0" --inside; then
  for session in before tournament close after; do
    [[ -f "$work/$session/program.log" ]] && cp "$work/$session/program.log" "$artifacts/tournament_signal_journey_$session.log"
  done
  cp "$folder/Z5.ini" "$artifacts/tournament_signal_journey_Z5.ini" 2>/dev/null
  for database in EngTourn AutoSave; do
    "$games" "$folder/CompBase/$database" >"$artifacts/tournament_signal_journey_$database.pgn" 2>&1
  done
  echo "tournament_signal_journey: failed; the screens and logs are in $artifacts" >&2
  exit 1
fi
echo "tournament_signal_journey: the tournaments ended with the session and the close box, and the user's engine, choice and level stayed"
