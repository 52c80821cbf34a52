#!/usr/bin/env bash
# A match from set-up positions, then a tournament, in one run of the program, on a
# virtual screen of 1600x1000 with the two shipped modules and a fresh settings folder:
#   Alt+C opens the match dialog; "Positions from database..." (Alt+P) and the path of
#   a database of two set-up positions (a mate in one for White, one for Black to move),
#   typed into the file dialog: the dialog says "4 games"; Return plays the match, and
#   the box at its end is answered.
#   Ctrl+Shift+H opens the tournament file of the settings folder (Zelko Home 2 against
#   Pelta B22, one game at 2 s + 0.05 s a move) and Play (Alt+P) plays it while the bar
#   along the frame's foot is shot: it holds the tournament's buttons, none left by the
#   match. The box at the tournament's end is answered and the frame closed.
# pgn-extract then reads what was stored: the match database holds four games, each
# with the FEN tag of its position and the result of its mate; the tournament database
# holds its one scheduled game once, with a result.
# Every wait polls the screen, the layout file or the stored files up to a deadline.
# The journey takes about 20 s and is registered as xvfb_start_positions_journey; by hand:
#   tests/gui/start_positions_journey.sh [program] [games tool] [seed tool] [artifact folder]
#   program         the program to start; default: the release build's
#   games tool      zh_list_games of a build; default: the release build's
#   seed tool       zh_seed_autosave of a build; default: the release build's
#   artifact folder where the screenshots and logs stay; default: build/artifacts
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" == --inside ]]; then
  # ---- inside the virtual screen ----
  set +e
  status=0
  journey=start_positions_journey
  source "$here/engine_steps.sh"

  # The bar along the frame's foot.
  bar_shot() { import -window root -crop 1600x60+0+940 +repage "$ARTIFACTS/${journey}_$1.png"; }

  folder="$WORK/run/zelkohome"
  if start run; then
    # ---- the match from the set-up positions ----
    xdotool key --clearmodifiers alt+c
    if wait_window match_dialog 30; then
      match=$window
      xdotool key --clearmodifiers alt+p
      if wait_window file_dialog 20 "$match"; then
        files=$window
        xdotool type --delay 20 "$WORK/positions.tqh"
        xdotool key Return
        wait_until 20 window_gone "$files" || fail "the file dialog stays after Return"
      fi
      xdotool windowfocus --sync "$match"
      four_games() { games_line=$(read_window "$match") && [[ "$games_line" == *"4 games"* ]]; }
      wait_until 10 four_games || fail "the dialog does not say \"4 games\""
      note "with the positions the dialog reads: $games_line"
      xdotool windowfocus --sync "$match" key Return
      began=$SECONDS
      wait_until 20 window_gone "$match" || fail "the match dialog stays after Return"
      wait_until 20 busy && bar_shot match_bar
      if wait_until 180 has_other_window "$match"; then
        box=$(other_window "$match")
        note "the match ended after $((SECONDS - began)) s; the box reads: $(read_window "$box")"
        xdotool windowfocus --sync "$box" key Return
        wait_until 10 window_gone "$box" || fail "the box stays after Return"
      else
        shot match_stalled
        fail "the match did not end within 180 s"
      fi
    fi
    wait_until 20 idle || fail "the frame's own bar did not come back after the match"
    bar_shot after_match

    # ---- the tournament ----
    xdotool windowfocus --sync "$frame" key --clearmodifiers ctrl+shift+h
    if wait_window tournament_dialog 30; then
      note "the dialog reads: $(read_window "$window")"
      xdotool key --clearmodifiers alt+p
      began=$SECONDS
      if wait_until 30 busy; then
        sleep 2
        bar_shot tournament_bar
        if wait_until 150 has_other_window; then
          box=$(other_window)
          note "the tournament ended after $((SECONDS - began)) s; the box reads: $(read_window "$box")"
          xdotool windowfocus --sync "$box" key Return
          wait_until 10 window_gone "$box" || fail "the box stays after Return"
        else
          shot tournament_stalled
          fail "the tournament did not end within 150 s"
        fi
      else
        fail "Play starts no tournament"
      fi
    fi
    wait_until 20 idle || fail "the frame's own bar did not come back after the tournament"
    bar_shot after_tournament
    close_message_log "$journey: $session" "$pid" "$frame" || status=1
    close_program

    # ---- what was stored, read by pgn-extract ----
    match_pgn="$ARTIFACTS/${journey}_match.pgn"
    tournament_pgn="$ARTIFACTS/${journey}_tournament.pgn"
    list_set "$GAMES" "$folder/CompBase/EngMatch" >"$match_pgn" 2>/dev/null
    list_set "$GAMES" "$folder/CompBase/EngTourn" >"$tournament_pgn" 2>/dev/null
    "$PGN_EXTRACT" -s --fencomments -o "$WORK/match_checked.pgn" "$match_pgn" 2>"$WORK/match_extract.txt"
    "$PGN_EXTRACT" -s -o "$WORK/tournament_checked.pgn" "$tournament_pgn" 2>"$WORK/tournament_extract.txt"
    note "the match games: $(grep '^\[\(Round\|White\|Black\|Result\|FEN\) ' "$WORK/match_checked.pgn" | tr -d '[]\n')"
    note "the tournament games: $(grep '^\[\(Round\|White\|Black\|Result\) ' "$WORK/tournament_checked.pgn" | tr -d '[]\n')"
    "$PYTHON" - "$WORK/match_checked.pgn" "$WORK/tournament_checked.pgn" <<'PY' || status=1
import re, sys
def games(path):
    text = open(path, encoding="latin-1").read()
    return [dict(re.findall(r'^\[(\w+) "([^"]*)"\]', g, re.M)) for g in re.split(r"\n(?=\[Event )", text) if g.strip()]
bad = 0
fens = {1: "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 2: "3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1"}
wins = {1: "1-0", 2: "0-1"}
match = games(sys.argv[1])
rounds = sorted(int(g.get("Round", "0").split(".")[0] or 0) for g in match)
if rounds != [1, 2, 3, 4]:
    print(f"start_positions_journey: match rounds {rounds}, each of 1-4 once wanted", file=sys.stderr)
    bad = 1
for g in match:
    k = (int(g.get("Round", "0").split(".")[0] or 0) + 1) // 2
    if g.get("FEN") != fens.get(k):
        print(f"start_positions_journey: round {g.get('Round')} has FEN {g.get('FEN')!r}, {fens.get(k)!r} wanted", file=sys.stderr)
        bad = 1
    if g.get("Result") != wins.get(k):
        print(f"start_positions_journey: round {g.get('Round')} ended {g.get('Result')!r}, {wins.get(k)!r} wanted", file=sys.stderr)
        bad = 1
tournament = games(sys.argv[2])
if len(tournament) != 1 or tournament[0].get("Result") not in ("1-0", "0-1", "1/2-1/2"):
    print(f"start_positions_journey: the tournament stored {tournament}, its one game with a result wanted", file=sys.stderr)
    bad = 1
sys.exit(bad)
PY
  fi
  exit $status
fi

# ---- the settings folder, the positions and the virtual screen ----
root=$(cd "$here/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
games=${2:-$root/build/release/bin/zh_list_games}
seed=${3:-$root/build/release/bin/zh_seed_autosave}
artifacts=${4:-$root/build/artifacts}

source "$here/journey_needs.sh"
journey_needs start_positions_journey "$program" "$games" "$seed"
pgn_extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
[[ -x "$pgn_extract" ]] || { echo "start_positions_journey: pgn-extract is missing (scripts/setup installs it)" >&2; exit 1; }

mkdir -p "$artifacts"
rm -f "$artifacts"/start_positions_journey*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run/zelkohome/CompBase"
printf '[General]\nLife=5\nDoLogon=1\n[Time]\nUserTime=10\n' >"$work/run/zelkohome/Z5.ini"
cat >"$work/run/zelkohome/CompBase/default.trn" <<'EOF'
[General]
Title=Positions
Cycles=1
Type=0
[Engines]
NEngines=2
Title0=Zelko
Name0=Zelko Home 2
Path0=ZelkoHome2.eng
Title1=Pelta
Name1=Pelta B22
Path1=Pelta B22.eng
[TimeControl]
TCType=0
BltzTime=200
BltzMoveTime=5
BltzType=3
EOF
# The start positions: two set-up positions without moves.
cat >"$work/positions.pgn" <<'EOF'
[Event "Positions"]
[White "?"]
[Black "?"]
[Result "*"]
[SetUp "1"]
[FEN "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"]

*

[Event "Positions"]
[White "?"]
[Black "?"]
[Result "*"]
[SetUp "1"]
[FEN "3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1"]

*
EOF
"$seed" "$work/positions" --pgn "$work/positions.pgn" 1 2 >/dev/null

export PROGRAM="$program" GAMES="$games" WORK="$work" ARTIFACTS="$artifacts" PYTHON="$python" PGN_EXTRACT="$pgn_extract"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
if ! xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash "$0" --inside; then
  [[ -f "$work/run/program.log" ]] && cp "$work/run/program.log" "$artifacts/start_positions_journey.log"
  echo "start_positions_journey: failed; the screens and logs are in $artifacts" >&2
  exit 1
fi
echo "start_positions_journey: the match played each set-up position with both colours and stored it with its FEN; the tournament after it stored its game"
