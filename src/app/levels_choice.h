// The playing level the user chooses in the levels dialog: which radio a level shows,
// the enabling of the three switches, the dialog's copies of the engine object's
// records, and what OK writes back.
#pragma once

#include <cstdint>
#include <functional>

#include "engines/clock_fields.h"
#include "engines/handicap.h"
#include "engines/search_params.h"
#include "shell/shell_hooks.h"

namespace zh {

class ChessEngine;
class EngineManager;
class GameManager;
class PlayingParams;

enum LevelRadio : int {
  kRadioBlitz = 1,
  kRadioTournament = 2,
  kRadioHandicap = 3,
  kRadioFriend = 4,
  kRadioQuiz = 5,
  kRadioDepth = 6,
  kRadioTimePerMove = 7,
};

// The three switches: permanent brain, conference, move-list tutor.
struct LevelSwitches {
  bool permEnabled = true, conferenceEnabled = true, tutorEnabled = true;
  bool perm = false, conference = false, tutor = false;
  // Whether the chosen level lets permanent brain be switched on.
  bool permAllowed = true;
  bool operator==(const LevelSwitches&) const = default;
};

// The radio of the engine object's level.
int RadioForLevel(const ChessEngine& engine);
// Greys the switches the opening level forbids (types 8, 15 and 16).
void EnableForLevelType(int32_t levelType, LevelSwitches& s);
// A radio was clicked.
void OnLevelRadio(int radio, LevelSwitches& s);
// Conference (true) or the move-list tutor (false) was checked or unchecked.
void OnExclusiveSwitch(bool conference, bool checked, LevelSwitches& s);
// Permanent brain was checked or unchecked.
void OnPermSwitch(bool checked, LevelSwitches& s);

// The dialog's copies; nothing reaches the engine object before Apply.
struct LevelsCopy {
  SearchParams params{3, 99, kLevelFixedDepth, 1, 7, 1, 1, 1};
  int16_t lines = 1;
  HandicapRecord handicap;
  bool ratingOffset = false;  // the strength came from a rating offset (friend mode)
  QuizChoice quiz;
  ClockPeriods blitz{};
  ClockPeriods tournament{};
  int32_t secondsPerMove = 0;
  int16_t depth = 3;

  static LevelsCopy From(const ChessEngine& engine);
};

// What OK writes: the radio's level and the switches, in the order of the levels
// dialog's OK.
class LevelsApply {
 public:
  LevelsApply(ChessEngine& engine, PlayingParams& playing, EngineManager* manager)
      : engine_(engine), playing_(playing), manager_(manager) {}
  void Apply(int radio, const LevelSwitches& switches, LevelsCopy& copy);

 private:
  ChessEngine& engine_;
  PlayingParams& playing_;
  EngineManager* manager_;
};

// The levels command around the dialog: `dialog` runs it on the copies (true for OK,
// with the chosen radio and switches).
struct LevelsAnswer {
  int radio = kRadioBlitz;
  LevelSwitches switches;
};
bool RunLevelsCommand(ChessEngine& engine, PlayingParams& playing, EngineManager* manager, GameManager* game,
                      const std::function<bool(LevelsCopy&, LevelsAnswer&)>& dialog);

// Adds `delta` to every entry of the per-ply budget table of the current engine
// object's clock.
void ShiftPlyTimes(ChessEngine& engine, int32_t delta);

}  // namespace zh
