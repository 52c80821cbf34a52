# Checks, before a journey that plays with the shipped engines starts its virtual screen,
# that what it needs is there: the programs it drives the screen with, the test build's
# tools it names and the two engine modules beside the program. Sourced by
# engine_journey.sh, tournament_walk_journey.sh, match_journey.sh and the question and
# cancel journeys.
# shellcheck shell=bash

# journey_needs JOURNEY PROGRAM TOOL...: sets python; ends the script with a word on
# what is missing.
journey_needs() {
  local journey=$1 program=$2 tool module
  shift 2
  python=/usr/bin/python3
  [[ -x "$python" ]] || python=python3
  for tool in xvfb-run xdotool import convert tesseract "$python"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$journey: $tool is missing (scripts/setup installs it)" >&2
      exit 1
    fi
  done
  for tool in "$@"; do
    if [[ ! -x "$tool" ]]; then
      echo "$journey: no tool at $tool (build the targets zh_seed_autosave and zh_list_games)" >&2
      exit 1
    fi
  done
  for module in "Pelta B22.eng" "ZelkoHome2.eng"; do
    if [[ ! -f "$(dirname "$program")/Engines/$module" ]]; then
      echo "$journey: no module $(dirname "$program")/Engines/$module" >&2
      exit 1
    fi
  done
}
