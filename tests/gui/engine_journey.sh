#!/usr/bin/env bash
# The engines as a new user meets them, on a virtual screen of 1600x1000, each part in a
# program started on a fresh settings folder and ended by the user's close of its frame
# (as a window manager's close button sends it):
#   tournament  Ctrl+Shift+H opens the tournament file, which names Pelta B22 and
#               Zelko Home 2 in a round robin of two cycles at 6 s + 0.1 s a move; Play.
#               Both games end, each with a result and neither by time, and the box
#               that says all games were played comes.
#   analysis    The reloaded game of 20 moves, Ctrl+Y at 1 s a position: the job ends,
#               and the notation names the engine as its annotator.
#   threat      e2-e4 dragged, the engine's answer, Shift+T: the threat's arrow comes
#               and the user's clock goes on running.
#   signal      e2-e4 dragged, and SIGTERM while the engine thinks: the program ends
#               within 5 s with status 0.
# Every wait polls the screen, the layout file or the stored files up to a deadline.
#
# usage: engine_journey.sh [program] [seed tool] [games tool] [artifact folder]
#   program         the program to start; default: the release build's
#   seed tool       zh_seed_autosave of a test build; default: build/test/bin
#   games tool      zh_list_games of a test build; default: build/test/bin
#   artifact folder where the screenshots and logs stay; default: build/artifacts
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" == --inside ]]; then
  # ---- inside the virtual screen ----
  set +e
  status=0
  journey=engine_journey
  source "$here/engine_steps.sh"
  # Within the test's limit of 780 s: a step that never ends leaves its trace.
  journey_watchdog 720 engine_journey &

  # ZH_JOURNEY_PARTS names the parts to run (all by default), for a look at one of them.
  wanted() { [[ " ${ZH_JOURNEY_PARTS:-tournament analysis threat signal} " == *" $1 "* ]] && start "$1"; }

  # ---- tournament ----
  folder="$WORK/tournament/zelkohome"
  if wanted tournament; then
    xdotool key --clearmodifiers ctrl+shift+h
    if ! wait_until 30 has_other_window; then
      fail "Ctrl+Shift+H shows no tournament dialog"
    else
      dialog=$(other_window)
      note "the dialog reads: $(read_window "$dialog")"
      xdotool windowfocus --sync "$dialog" key --clearmodifiers alt+p
      began=$SECONDS
      wait_until 30 busy || fail "Play starts no tournament"
      # Both games, at most 21 s a side each, and the box at the end.
      if ! wait_until 150 has_other_window; then
        shot stalled
        fail "the tournament did not end within 150 s"
      else
        box=$(other_window)
        note "played in $((SECONDS - began)) s; the box reads: $(read_window "$box")"
        xdotool windowfocus --sync "$box" key Return
        wait_until 20 grep -q "^Complete=2" "$folder/CompBase/default.trn" || fail "the tournament file was not completed"
        shot end
        # The tournament's lines brought up the message log's window beside the game
        # window: the user closes it.
        close_message_log "engine_journey: $session" "$pid" "$frame" || status=1
      fi
    fi
    close_program
    if list_set "$GAMES" "$folder/CompBase/EngTourn" >"$ARTIFACTS/engine_journey_tournament.pgn"; then
      pgn="$ARTIFACTS/engine_journey_tournament.pgn"
      results=$(grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]' "$pgn" || true)
      ((results == 2)) || fail "$results of 2 games have a result"
      grep -q "Time over" "$pgn" && fail "a game was lost on time"
      # Each game went on past the opening moves: its notation reaches move 6.
      long=$(grep -c "^6\.\| 6\. " "$pgn" || true)
      ((long >= 2)) || fail "only $long games reach move 6"
      note "results: $(grep '^\[Result' "$pgn" | tr -d '[]\n')"
    else
      fail "the tournament's games cannot be read"
    fi
  fi

  # ---- analysis ----
  folder="$WORK/analysis/zelkohome"
  if wanted analysis; then
    xdotool key --clearmodifiers ctrl+y
    if ! wait_until 30 has_other_window; then
      fail "Ctrl+Y shows no dialog"
    else
      dialog=$(other_window)
      note "the dialog reads: $(read_window "$dialog")"
      xdotool windowfocus --sync "$dialog" key Return
      began=$SECONDS
      wait_until 30 busy || fail "the analysis did not start"
      # The job walks back from the end to the book: each position it walks gets several
      # searches of 1 s (the candidates, the mistake test, the alternatives, the threats
      # and the lines it builds), each stopped at its time. The bound holds the job to
      # about 9 s a walked position (16 after the book) on a busy machine.
      if wait_until 150 idle; then
        note "the analysis ended after $((SECONDS - began)) s"
        shot end
        # The notation names the engine and the time a position as the annotator.
        read -r nx ny nw nh < <(layout_part notation)
        convert "$ARTIFACTS/engine_journey_analysis_end.png" -crop "${nw}x${nh}+${nx}+${ny}" +repage \
          -resize 300% "$WORK/notation.png"
        tesseract "$WORK/notation.png" "$WORK/notation" >/dev/null 2>&1
        # (tesseract may lose the closing bracket of the italic line)
        [[ "$(tr "\n" " " <"$WORK/notation.txt")" == *"Zelko Home 2 (1s"* ]] ||
          fail "the notation names no annotator \"Zelko Home 2 (1s)\": $(head -3 "$WORK/notation.txt" | tr "\n" " ")"
      else
        shot stalled
        fail "the analysis did not end within 150 s"
      fi
    fi
    close_program
  fi

  # ---- threat ----
  if wanted threat; then
    if ! play_e4; then
      :
    elif ! wait_until 60 engine_answered; then
      shot unanswered
      fail "no answer of the engine within 60 s"
    else
      xdotool key --clearmodifiers shift+t
      # The threat's red arrow on the board, which the query's end draws.
      threat_shown() {
        import -window root "$WORK/threat.png"
        "$PYTHON" - "$layout" "$WORK/threat.png" <<'PY'
import json, sys
from PIL import Image
x, y, w, h = json.load(open(sys.argv[1]))["board"][:4]
board = Image.open(sys.argv[2]).convert("RGB").crop((x, y, x + w, y + h))
red = sum(1 for r, g, b in board.getdata() if r > 180 and g < 60 and b < 60)
sys.exit(red < 50)
PY
      }
      if ! wait_until 60 threat_shown; then
        fail "Shift+T shows no threat within 60 s"
      else
        # The user's clock goes on: the clock's face changes within 5 s, twice.
        for tick in 1 2; do
          import -window root "$WORK/clock_before.png"
          clock_moved() { import -window root "$WORK/clock_after.png" && changed clock "$WORK/clock_before.png" "$WORK/clock_after.png"; }
          if ! wait_until 5 clock_moved; then
            fail "the user's clock stands after the threat (check $tick)"
            shot clock_stands
            break
          fi
        done
        shot end
      fi
    fi
    close_program
  fi

  # ---- signal ----
  if wanted signal; then
    # SIGTERM once the move stands and before the engine answers, while it thinks.
    play_e4
    end_program engine_journey "$pid" 5 || status=1
    note "ended $((SECONDS - started)) s after its start"
  fi
  exit $status
fi

# ---- the settings folders and the virtual screen ----
root=$(cd "$here/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
seed=${2:-$root/build/test/bin/zh_seed_autosave}
games=${3:-$root/build/test/bin/zh_list_games}
artifacts=${4:-$root/build/artifacts}

source "$here/journey_needs.sh"
journey_needs engine_journey "$program" "$seed" "$games"

mkdir -p "$artifacts"
rm -f "$artifacts"/engine_journey_*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A user who has started the program before and asked for no logon; the game left at
# the last exit comes back at start.
settings='[General]\nLife=5\nDoLogon=1\n[Playing]\nSavedOnExit=2\n'
for session in tournament analysis threat signal; do
  mkdir -p "$work/$session/zelkohome/CompBase"
  printf "$settings" >"$work/$session/zelkohome/Z5.ini"
done
# The tournament file that Ctrl+Shift+H opens when the settings name none.
cat >"$work/tournament/zelkohome/CompBase/default.trn" <<'EOF'
[General]
Title=Journey
Cycles=2
Type=0
[Engines]
NEngines=2
Title0=Pelta
Name0=Pelta B22
Path0=Pelta B22.eng
Title1=Zelko
Name1=Zelko Home 2
Path1=ZelkoHome2.eng
[TimeControl]
TCType=0
BltzTime=600
BltzMoveTime=10
BltzType=3
EOF
# A game of 20 moves, reloaded at start, and 1 s a position for its analysis.
"$seed" "$work/analysis/zelkohome/CompBase/AutoSave" \
  "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 c6a5 b3c2 c7c5
   d2d4 d8c7 b1d2 c5d4 c3d4 a5c6 d2b3 a6a5 c1e3 a5a4 b3d2 c8d7 a1c1 c7b7 d2f1 f8c8 f1g3 g7g6 a2a3 e7f8"
printf '[Analysis]\nPlyDepth=1\n' >>"$work/analysis/zelkohome/Z5.ini"

export PROGRAM="$program" GAMES="$games" WORK="$work" ARTIFACTS="$artifacts" PYTHON="$python"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
# xvfb-run takes the first free display from the number given: each run starts its
# search at a number of its own.
if ! xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash "$0" --inside; then
  for session in tournament analysis threat signal; do
    [[ -f "$work/$session/program.log" ]] && cp "$work/$session/program.log" "$artifacts/engine_journey_$session.log"
    [[ -f "$work/$session/zelkohome/protocol.txt" ]] &&
      cp "$work/$session/zelkohome/protocol.txt" "$artifacts/engine_journey_${session}_protocol.txt"
  done
  echo "engine_journey: failed; the screens and logs are in $artifacts" >&2
  exit 1
fi
echo "engine_journey: the tournament, the analysis and the threat ended, and so did the program each time"
