#!/usr/bin/env bash
# An engine match played as a user sets it up, on a virtual screen of 1600x1000, with
# the two shipped modules, in a program started on a fresh settings folder whose level
# is 0.1 s a move on average:
#   Alt+C opens the match dialog. "Engines 2" (Alt+2) opens Black's computer options,
#   "Load engines..." (Alt+L) the load dialog, where a double click moves Pelta B22 to
#   the loaded engines and Return loads it; Return takes the computer options, and the
#   dialog names Pelta B22 for Black. "Positions from database..." (Alt+P) and the path
#   of a database of two openings (1.e4 d5 and 1.d4 Nf6 2.c4), typed into the file
#   dialog: the dialog says "4 games". Return plays the match.
#   While it runs the score, draws named as draws, stands in the line at the frame's
#   foot; at its end a box shows the final score. The match database then holds four games, each
#   with a result, games 2k-1 and 2k from opening k, one with each colour.
# Every wait polls the screen, the window list or the stored files up to a deadline.
#
# usage: match_journey.sh [program] [games tool] [seed tool] [artifact folder]
#   program         the program to start; default: the release build's
#   games tool      zh_list_games of a test build; default: build/test/bin
#   seed tool       zh_seed_autosave of a test build; default: build/test/bin
#   artifact folder where the screenshots and logs stay; default: build/artifacts
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" == --inside ]]; then
  # ---- inside the virtual screen ----
  set +e
  status=0
  journey=match_journey
  source "$here/engine_steps.sh"

  # The score line: the bar along the frame's foot, read as tesseract does.
  score_line() {
    import -window root -crop 1600x60+0+940 +repage "$WORK/score.png"
    convert "$WORK/score.png" -resize 300% "$WORK/score_big.png"
    tesseract "$WORK/score_big.png" "$WORK/score" >/dev/null 2>&1
    tr "\n" " " <"$WORK/score.txt"
  }

  folder="$WORK/match/zelkohome"
  if start match; then
    xdotool key --clearmodifiers alt+c
    if wait_window match_dialog 30; then
      match=$window
      note "the match dialog reads: $(read_window "$match")"
      # Black's engines: the computer options, and the load dialog within them.
      xdotool key --clearmodifiers alt+2
      if wait_window computer_options 20 "$match"; then
        options=$window
        note "Engines 2 shows: $(read_window "$options")"
        xdotool key --clearmodifiers alt+l
        if wait_window load_dialog 20 "$match" "$options"; then
          load=$window
          note "Load engines shows: $(read_window "$load")"
          # The available engines' list stands at (352, 30) of the dialog: its first
          # line, double-clicked, moves the engine to the loaded ones.
          eval "$(xdotool getwindowgeometry --shell "$load")"
          import -window "$load" "$WORK/load_before.png"
          xdotool mousemove $((X + 400)) $((Y + 40)) click --repeat 2 --delay 80 1
          moved_over() {
            import -window "$load" "$WORK/load_after.png"
            [[ "$(compare -metric AE "$WORK/load_before.png" "$WORK/load_after.png" null: 2>&1)" != 0 ]]
          }
          wait_until 10 moved_over || fail "the double click changed nothing in the load dialog"
          note "after the double click: $(read_window "$load")"
          xdotool windowfocus --sync "$load" key Return
          wait_until 60 window_gone "$load" || fail "the load dialog stays after Return"
          # A box may tell about the load; the user reads and takes it.
          if wait_until 3 has_other_window "$match" "$options"; then
            box=$(other_window "$match" "$options")
            note "the load shows a box: $(read_window "$box")"
            xdotool windowfocus --sync "$box" key Return
            wait_until 10 window_gone "$box"
          fi
          note "the computer options read: $(read_window "$options")"
        fi
        xdotool windowfocus --sync "$options" key Return
        wait_until 20 window_gone "$options" || fail "the computer options stay after Return"
      fi
      xdotool windowfocus --sync "$match"
      # Black's group, in the dialog's top right corner, read on its own: the long
      # path of White's book beside it throws the reading of the whole dialog off.
      # The group is as wide as its "Book options" button (some 140 pixels); a crop
      # that also takes in the tail of White's path may read "Pelta B22" as noise,
      # so the right 150 pixels of its top 140 are read first and the right quarter after them.
      names_pelta() {
        import -window "$match" "$WORK/match.png"
        local crop
        for crop in 150x140 25%x30%; do
          convert "$WORK/match.png" -gravity NorthEast -crop "$crop+0+0" +repage -resize 300% "$WORK/black.png"
          tesseract "$WORK/black.png" "$WORK/black" >/dev/null 2>&1
          sides=$(tr "\n" " " <"$WORK/black.txt")
          [[ "$sides" == *"Pelta B22"* ]] && return 0
        done
        return 1
      }
      wait_until 10 names_pelta || {
        cp "$WORK/match.png" "$ARTIFACTS/match_journey_black_side.png"
        fail "the match dialog names no Pelta B22 (its picture: match_journey_black_side.png)"
      }
      note "Black's side of the match dialog reads: $sides"
      # The start positions from the database of two openings.
      xdotool key --clearmodifiers alt+p
      if wait_window file_dialog 20 "$match"; then
        files=$window
        note "the file dialog reads: $(read_window "$files")"
        xdotool type --delay 20 "$WORK/openings.tqh"
        xdotool key Return
        wait_until 20 window_gone "$files" || fail "the file dialog stays after Return"
      fi
      xdotool windowfocus --sync "$match"
      # (the screen may still show the file dialog's pixels for a moment)
      four_games() { games_line=$(read_window "$match") && [[ "$games_line" == *"4 games"* ]]; }
      wait_until 10 four_games || fail "the dialog does not say \"4 games\""
      note "with the positions the dialog reads: $games_line"
      shot dialog
      xdotool windowfocus --sync "$match" key Return
      began=$SECONDS
      wait_until 20 window_gone "$match" || fail "the match dialog stays after Return"
      # While the match runs: the score line once the first game is decided.
      scored() { [[ "$(score_line)" == *draws* ]]; }
      if wait_until 90 scored; then
        note "after $((SECONDS - began)) s the score line reads: $(score_line)"
        shot score
      else
        shot no_score
        fail "no score with \"draws\" in the score line within 90 s: $(score_line)"
      fi
      if wait_until 300 has_other_window; then
        box=$(other_window)
        final=$(read_window "$box")
        note "played in $((SECONDS - began)) s; the box reads: $final"
        shot end
        [[ "$final" == *draws* ]] || fail "the box at the end names no draws: $final"
        [[ "$final" == *" games"* ]] && fail "the box at the end still counts draws as games: $final"
        note "beside the box the score line reads: $(score_line)"
        xdotool windowfocus --sync "$box" key Return
        wait_until 10 window_gone "$box" || fail "the box stays after Return"
      else
        shot stalled
        fail "the match did not end within 300 s"
      fi
    fi
    close_message_log "$journey: $session" "$pid" "$frame" || status=1
    close_program
    # Every game stored with a result, and each started from its opening.
    base=$(find "$folder" -iname 'EngMatch*.tqh' | head -1)
    if [[ -z "$base" ]]; then
      fail "no match database in the settings folder"
    else
      pgn="$ARTIFACTS/match_journey.pgn"
      list_set "$GAMES" "${base%.tqh}" >"$pgn" 2>/dev/null
      results=$(grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]' "$pgn")
      stored=$(grep -c '^\[Event ' "$pgn")
      note "games: $(grep '^\[\(Round\|White\|Black\|Result\) ' "$pgn" | tr -d '[]\n')"
      ((results == 4 && stored == 4)) || fail "$results of $stored stored games have a result, 4 of 4 wanted"
      "$PYTHON" - "$pgn" <<'PY' || status=1
import re, sys
text = open(sys.argv[1]).read()
games = [g for g in re.split(r"\n(?=\[Event )", text) if g.strip()]
openings = {1: "1. e4 d5", 2: "1. d4 Nf6 2. c4"}
bad = 0
seen = {}
for game in games:
    head = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M))
    moves = " ".join(l for l in game.splitlines() if l and not l.startswith("["))
    moves = re.sub(r"\{[^}]*\}", " ", moves)
    moves = re.sub(r"\s+", " ", moves).strip()
    rnd = int(head.get("Round", "0").split(".")[0] or 0)
    want = openings.get((rnd + 1) // 2)
    if want is None or not moves.startswith(want):
        print(f"match_journey: round {rnd} starts {moves[:30]!r}, {want!r} wanted", file=sys.stderr)
        bad = 1
    seen.setdefault((rnd + 1) // 2, set()).add(head.get("White", ""))
for k, whites in seen.items():
    if len(whites) != 2:
        print(f"match_journey: opening {k} was not played once with each colour: {whites}", file=sys.stderr)
        bad = 1
sys.exit(bad)
PY
    fi
  fi
  exit $status
fi

# ---- the settings folder, the openings and the virtual screen ----
root=$(cd "$here/../.." && pwd)
program=${1:-$root/build/release/bin/ZelkoHome}
games=${2:-$root/build/test/bin/zh_list_games}
seed=${3:-$root/build/test/bin/zh_seed_autosave}
artifacts=${4:-$root/build/artifacts}

source "$here/journey_needs.sh"
journey_needs match_journey "$program" "$games" "$seed"

mkdir -p "$artifacts"
rm -f "$artifacts"/match_journey*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/match/zelkohome"
printf '[General]\nLife=5\nDoLogon=1\n[Time]\nUserTime=10\n' >"$work/match/zelkohome/Z5.ini"
# The start positions: a database of two short openings.
cat >"$work/openings.pgn" <<'EOF'
[Event "Openings"]
[White "?"]
[Black "?"]
[Result "*"]

1. e4 d5 *

[Event "Openings"]
[White "?"]
[Black "?"]
[Result "*"]

1. d4 Nf6 2. c4 *
EOF
"$seed" "$work/openings" --pgn "$work/openings.pgn" 1 2 >/dev/null

export PROGRAM="$program" GAMES="$games" WORK="$work" ARTIFACTS="$artifacts" PYTHON="$python"
# One thread for tesseract: its thread pool spins for minutes on a busy machine.
export OMP_THREAD_LIMIT=1
export PULSE_SERVER="unix:$work/no-sound-server" ALSA_CONFIG_PATH="$work/no-alsa.conf"
unset QT_QPA_PLATFORM
# See xvfb_game.sh: the X keyboard library trips the strict string checks.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
if ! xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1600x1000x24" bash "$0" --inside; then
  [[ -f "$work/match/program.log" ]] && cp "$work/match/program.log" "$artifacts/match_journey.log"
  echo "match_journey: failed; the screens and logs are in $artifacts" >&2
  exit 1
fi
echo "match_journey: the match of four games from two openings ended with its score in a box and every game stored"
