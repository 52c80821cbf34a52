#!/usr/bin/env bash
# Engine tournaments walked as a user plays them, on a virtual screen of 1600x1000, with
# the two shipped modules: Pelta B22, Zelko Home 2 and a second participant of the
# Zelko Home 2 module ("Zelko 1MB", hash 1024), at 2 s + 0.05 s a move. Each part
# starts the program on a fresh settings folder; Ctrl+Shift+H opens the tournament file
# that the settings folder holds, and the dialog's Play (Alt+P) plays it.
#   roundrobin  one cycle of three games to its end: the box that says all games were
#               played comes, the file is completed, every game has a result and an
#               opening code; then the frame is closed: the program ends.
#   gauntlet    Pelta B22 against the two others, two cycles (four games): once the
#               first game is stored, Escape stops it and the frame is closed; the next
#               start's Ctrl+Shift+H and Play play the rest to the box at the end. The
#               database then holds the four scheduled games, each with a result and
#               an opening code, and no game more.
#   close       the user's database holds one game that ends in a mate: F12 shows it,
#               Alt+Shift+T and Return run the mate training over it, whose lines
#               bring up the "Internal messages" window; the frame's close box, with
#               that window still up, takes every window and ends the process.
# Every wait polls the screen, the layout file or the stored files up to a deadline.
# The journey takes about a minute (seven games on the real clock, four program starts),
# longer than a journey among ctest's entries may take, and is not registered; run it
# by hand:
#   tests/gui/tournament_walk_journey.sh [program] [games tool] [seed tool] [artifact folder]
#   program         the program to start; default: the release build's
#   games tool      zh_list_games of a test build; default: build/test/bin
#   seed tool       zh_seed_autosave of a test build; default: build/test/bin
#   artifact folder where the screenshots and logs stay; default: build/artifacts
# ZH_JOURNEY_PARTS="roundrobin gauntlet close" names the parts to run (all by default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" == --inside ]]; then
  # ---- inside the virtual screen ----
  set +e
  status=0
  journey=tournament_walk_journey
  source "$here/engine_steps.sh"

  results() {
    list_set "$GAMES" "$1/CompBase/EngTourn" 2>/dev/null | grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]'
  }
  games_stored() { list_set "$GAMES" "$1/CompBase/EngTourn" 2>/dev/null | grep -c '^\[Event '; }
  database_size() { cat "$folder/CompBase/"EngTourn* 2>/dev/null | wc -c; }
  grown() { (($(database_size) > schedule_size)); }
  # The tournament dialog by Ctrl+Shift+H, and Play.
  play() {
    xdotool key --clearmodifiers ctrl+shift+h
    if ! wait_until 30 has_other_window; then
      fail "Ctrl+Shift+H shows no tournament dialog"
      return 1
    fi
    dialog=$(other_window)
    note "the dialog reads: $(read_window "$dialog")"
    xdotool windowfocus --sync "$dialog" key --clearmodifiers alt+p
    began=$SECONDS
    wait_until 30 busy || { fail "Play starts no tournament"; return 1; }
  }
  # The box at the tournament's end: read, shot and answered.
  played_to_the_end() {
    if ! wait_until "$1" has_other_window; then
      shot stalled
      fail "the tournament did not end within $1 s"
      return 1
    fi
    box=$(other_window)
    note "played in $((SECONDS - began)) s; the box reads: $(read_window "$box")"
    shot end
    xdotool windowfocus --sync "$box" key Return
    wait_until 20 grep -q "^Complete=[1-9]" "$folder/CompBase/default.trn" || fail "the tournament file was not completed"
  }
  wanted() { [[ " ${ZH_JOURNEY_PARTS:-roundrobin gauntlet close} " == *" $1 "* ]]; }

  # ---- round robin ----
  folder="$WORK/roundrobin/zelkohome"
  if wanted roundrobin && start roundrobin; then
    play && played_to_the_end 150
    [[ -n "$(message_log_windows "$pid")" ]] && note "the message log's window is up beside the frame"
    close_program
    list_set "$GAMES" "$folder/CompBase/EngTourn" >"$ARTIFACTS/tournament_walk_journey_roundrobin.pgn" 2>/dev/null
    n=$(results "$folder")
    all=$(games_stored "$folder")
    note "games: $(grep '^\[\(White\|Black\|Result\) ' "$ARTIFACTS/tournament_walk_journey_roundrobin.pgn" | tr -d '[]\n')"
    ((n == 3 && all == 3)) || fail "$n of $all stored games have a result, 3 of 3 wanted"
    eco=$(grep -c '^\[ECO ' "$ARTIFACTS/tournament_walk_journey_roundrobin.pgn")
    ((eco == 3)) || fail "$eco of 3 stored games have an opening code"
  fi

  # ---- gauntlet, stopped and played on after a restart ----
  folder="$WORK/gauntlet/zelkohome"
  if wanted gauntlet && start gauntlet; then
    if play; then
      wait_until 30 test "$(database_size)" -gt 0
      schedule_size=$(database_size)
      if wait_until 120 grown; then
        note "the first game stored after $((SECONDS - began)) s: Escape"
        xdotool key --clearmodifiers Escape
        wait_until 30 idle || fail "Escape did not stop the tournament"
        shot stopped
        if box=$(other_window); then
          note "the stop shows a box: $(read_window "$box")"
          xdotool windowfocus --sync "$box" key Return
        fi
      else
        fail "no game stored within 120 s"
      fi
    fi
    close_program
    before=$(results "$folder")
    note "$before games with a result before the restart"
    ((before >= 1 && before < 4)) || fail "$before results stored by the stopped run"
    # The next start writes its own layout.
    rm -f "$layout"
    if start gauntlet; then
      play && played_to_the_end 200
      close_program
    fi
    list_set "$GAMES" "$folder/CompBase/EngTourn" >"$ARTIFACTS/tournament_walk_journey_gauntlet.pgn" 2>/dev/null
    n=$(results "$folder")
    all=$(games_stored "$folder")
    note "games: $(grep '^\[\(White\|Black\|Result\) ' "$ARTIFACTS/tournament_walk_journey_gauntlet.pgn" | tr -d '[]\n')"
    ((n == 4 && all == 4)) || fail "$n of $all stored games have a result, 4 of 4 wanted"
    eco=$(grep -c '^\[ECO ' "$ARTIFACTS/tournament_walk_journey_gauntlet.pgn")
    ((eco == 4)) || fail "$eco of 4 stored games have an opening code"
  fi
  # ---- the frame closed while the internal messages window is up ----
  if wanted close && start close; then
    internal() { window_named "$pid" '^Internal messages'; }
    has_internal() { [[ -n "$(internal)" ]]; }
    # F12: the database window, which shows the user's database of one game; Alt+Shift+T
    # there: the mate training asks for its first game, Return takes game 1.
    xdotool key --clearmodifiers F12
    sleep 3
    xdotool key --clearmodifiers alt+shift+t
    if wait_until 30 has_other_window; then
      asked=$(other_window)
      note "Alt+Shift+T asks: $(read_window "$asked")"
      xdotool windowfocus --sync "$asked" key Return
    fi
    if wait_until 90 has_internal; then
      wait_until 90 idle
      note "the internal messages window reads: $(read_window "$(internal)")"
      shot internal
      # The frame's close box, with the internal messages window still up.
      "$PYTHON" "$here/close_window.py" "$frame"
      if wait_until 10 windows_gone; then
        note "the frame's close took every window of the program"
      else
        shot left
        fail "windows of the program stay 10 s after the frame's close"
      fi
      for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
      if kill -0 "$pid" 2>/dev/null; then
        fail "the program still runs 30 s after the frame's close"
        kill -9 "$pid" 2>/dev/null
      else
        wait "$pid"
        code=$?
        ((code == 0)) || fail "ended with status $code"
        note "the program ended with status $code"
      fi
    else
      shot no_internal
      fail "the mate training showed no internal messages window"
      close_program
    fi
  fi
  exit $status
fi

# ---- the settings folders and the virtual screen ----
root=$(cd "$here/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
games=${2:-$root/build/test/bin/zh_list_games}
seed=${3:-$root/build/test/bin/zh_seed_autosave}
artifacts=${4:-$root/build/artifacts}

source "$here/journey_needs.sh"
journey_needs tournament_walk_journey "$program" "$games" "$seed"

mkdir -p "$artifacts"
rm -f "$artifacts"/tournament_walk_journey_*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# tournament_file TYPE CYCLES: the file that Ctrl+Shift+H opens when the settings name
# none.
tournament_file() {
  cat <<EOF
[General]
Title=Walk
Cycles=$2
Type=$1
[Engines]
NEngines=3
Title0=Pelta
Name0=Pelta B22
Path0=Pelta B22.eng
Title1=Zelko
Name1=Zelko Home 2
Path1=ZelkoHome2.eng
Title2=Zelko 1MB
Name2=Zelko Home 2
Path2=ZelkoHome2.eng
Hash2=1024
[TimeControl]
TCType=0
BltzTime=200
BltzMoveTime=5
BltzType=3
EOF
}
for session in roundrobin gauntlet close; do
  mkdir -p "$work/$session/zelkohome/CompBase"
  printf '[General]\nLife=5\nDoLogon=1\n' >"$work/$session/zelkohome/Z5.ini"
done
tournament_file 0 1 >"$work/roundrobin/zelkohome/CompBase/default.trn"
tournament_file 1 2 >"$work/gauntlet/zelkohome/CompBase/default.trn"
# The user's database: one game, the fool's mate.
mkdir -p "$work/close/zelkohome/database"
"$seed" "$work/close/zelkohome/database/zelko5" "f2f3 e7e5 g2g4 d8h4" >/dev/null

export PROGRAM="$program" GAMES="$games" WORK="$work" ARTIFACTS="$artifacts" PYTHON="$python"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
if ! xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash "$0" --inside; then
  for session in roundrobin gauntlet close; do
    [[ -f "$work/$session/program.log" ]] && cp "$work/$session/program.log" "$artifacts/tournament_walk_journey_$session.log"
  done
  echo "tournament_walk_journey: failed; the screens and logs are in $artifacts" >&2
  exit 1
fi
echo "tournament_walk_journey: the round robin, and the gauntlet stopped and played on after a restart, ended with every game"
