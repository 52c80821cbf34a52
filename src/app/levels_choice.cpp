/*
 * Takes a playing level from the engine object into a dialog and back. RunLevelsCommand copies the
 * engine's records, lets the dialog edit only the copies, and on OK writes them through
 * LevelsApply. The switch functions keep permanent brain apart from conference and the move-list
 * tutor while the user clicks. The game clock is held throughout, and the manager is told before
 * and after the level changes so that it can recount the time used.
 */
#include "app/levels_choice.h"

#include <algorithm>

#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "engines/chess_engine.h"
#include "engines/clock_change.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "engines/tactics_quiz.h"
#include "engines/time_control.h"

namespace zh {

int RadioForLevel(const ChessEngine& engine) {
  switch (engine.Params.SearchType) {
    case kLevelAverageTime:
      return kRadioTimePerMove;
    case kLevelFixedDepth:
      return kRadioDepth;
    case kLevelHandicap:
      // Both radios share one search type; a nonzero FunScheme in the handicap record tells them
      // apart.
      return engine.Handicap.Record().FunScheme != 0 ? kRadioFriend : kRadioHandicap;
    case kLevelQuiz:
      return kRadioQuiz;
    default:
      return engine.IsBlitzClock() ? kRadioBlitz : kRadioTournament;
  }
}

// Only takes permissions away, so the switches must come in with their defaults, all enabled.
void EnableForLevelType(int32_t levelType, LevelSwitches& s) {
  if (levelType == kLevelFixedDepth || levelType == kLevelHandicap || levelType == kLevelQuiz) s.permEnabled = false;
  if (levelType == kLevelQuiz) s.conferenceEnabled = false;
}

void OnLevelRadio(int radio, LevelSwitches& s) {
  s.permAllowed = true;
  switch (radio) {
    case kRadioBlitz:
    case kRadioTournament:
    case kRadioTimePerMove:
      s.permEnabled = s.conferenceEnabled = s.tutorEnabled = true;
      break;
    case kRadioHandicap:
    case kRadioFriend:
    case kRadioDepth:
      s.permEnabled = false;
      s.conferenceEnabled = s.tutorEnabled = true;
      s.permAllowed = false;
      break;
    case kRadioQuiz:
      s.permEnabled = s.conferenceEnabled = false;
      s.tutorEnabled = true;
      s.permAllowed = false;
      break;
    default:
      break;
  }
  // Permanent brain that is on and available wins over the other two, which may have been checked
  // under the level left.
  if (s.permEnabled && s.perm) s.conference = s.tutor = false;
}

void OnExclusiveSwitch(bool conference, bool checked, LevelSwitches& s) {
  (conference ? s.conference : s.tutor) = checked;
  if (checked) {
    (conference ? s.tutor : s.conference) = false;
    // The perm value itself stays; Apply ignores it while the switch is disabled.
    s.permEnabled = false;
  } else if (s.permAllowed) {
    s.permEnabled = true;
  }
}

void OnPermSwitch(bool checked, LevelSwitches& s) {
  s.perm = checked;
  if (checked) s.conference = s.tutor = false;
}

LevelsCopy LevelsCopy::From(const ChessEngine& engine) {
  LevelsCopy c;
  c.params = engine.Params;
  c.lines = engine.NumberOfMainlines;
  c.handicap = engine.Handicap.Record();
  c.ratingOffset = c.handicap.FunScheme != 0;
  c.quiz = QuizChoice{engine.Quiz.on != 0, engine.Quiz.level};
  const TimePeriod* blitz = engine.GetTimeControl(kBlitzControl);
  const TimePeriod* tournament = engine.GetTimeControl(kTournamentControl);
  std::copy_n(blitz, engine.BlitzControl.size(), c.blitz.begin());
  std::copy_n(tournament, engine.TournControl.size(), c.tournament.begin());
  // The engine counts in hundredths of a second: 3000 becomes 30 here, and Apply multiplies by 100
  // again.
  c.secondsPerMove = engine.GetTimeControl(kUserControl)->Time / 100;
  c.depth = engine.Params.SearchDepth;
  return c;
}

// Writes one level into the engine. The common resets come first, the radio's own records next and
// the switches last. The mode flags in the play record must already be cleared by the caller,
// because the cases here only set them.
void LevelsApply::Apply(int radio, const LevelSwitches& switches, LevelsCopy& copy) {
  CoachHooks& coach = Coach();
  GameWindowHost& host = GameHost();
  PlaySettings& play = playing_.Play();
  // Sounds go off for every level; the blitz case alone turns them on again.
  coach.SetBlitzSounds(false);
  engine_.SetNumberOfMainlines(1);
  copy.lines = 1;
  // With the switch disabled the copy keeps the engine's own PermBrain value.
  if (switches.permEnabled) copy.params.PermBrain = switches.perm ? 1 : 0;
  switch (radio) {
    case kRadioBlitz:
      copy.params.SearchType = kLevelClock;
      engine_.SetSearchParams(copy.params);
      engine_.SetTimeControl(copy.blitz.data(), kBlitzControl);
      play.blitz = true;
      coach.SetBlitzSounds(play.blitz);
      break;
    case kRadioTournament:
      copy.params.SearchType = kLevelClock;
      engine_.SetSearchParams(copy.params);
      engine_.SetTimeControl(copy.tournament.data(), kTournamentControl);
      play.tourn = true;
      break;
    case kRadioHandicap:
      engine_.SetHandicap(copy.handicap);
      break;
    case kRadioFriend:
      host.StartFriendMode(engine_);
      break;
    case kRadioQuiz:
      // The quiz disables the conference switch, so the step after the switch statement would not
      // end a conference; it is ended here.
      host.SetConference(false);
      copy.params.SearchType = kLevelQuiz;
      engine_.SetSearchParams(copy.params);
      engine_.Quiz.on = copy.quiz.on ? 1 : 0;
      engine_.Quiz.level = copy.quiz.level;
      playing_.sparringSignal = copy.quiz.on;
      playing_.sparringLevel = copy.quiz.level;
      play.quizMode = true;
      break;
    case kRadioDepth:
      copy.params.SearchDepth = copy.depth;
      copy.params.SearchType = kLevelFixedDepth;
      engine_.SetSearchParams(copy.params);
      break;
    case kRadioTimePerMove: {
      // The product is formed in 64 bits and cut to the 32-bit range: 30 seconds give 3000, and
      // anything above 21474836 seconds gives INT32_MAX.
      const TimePeriod perMove{static_cast<int32_t>(std::clamp<int64_t>(int64_t{copy.secondsPerMove} * 100, 0, INT32_MAX)),
                               0, 1, 2};
      engine_.SetTimeControl(&perMove, kUserControl);
      copy.params.SearchType = kLevelAverageTime;
      engine_.SetSearchParams(copy.params);
      break;
    }
    default:
      break;
  }
  if (switches.conferenceEnabled) host.SetConference(switches.conference);
  // The host offers only a toggle, so it is called just when the wanted state differs from the
  // present one.
  if (switches.tutorEnabled && switches.tutor != playing_.moveListTutor) host.ToggleMoveListTutor();
}

namespace {

// A clock level that finds a side's time used up ends the game on time as it applies:
// the user is told so first and may keep the old level.
bool MayApplyLevel(const ChessEngine& engine, EngineManager* manager, int radio, const LevelsCopy& copy) {
  // Only the two clock levels can use up a side's time; without a manager there is no check to
  // make.
  if (manager == nullptr || (radio != kRadioBlitz && radio != kRadioTournament)) return true;
  if (radio == kRadioBlitz) return MayApplyClock(*manager, engine, copy.blitz.data(), kBlitzControl);
  return MayApplyClock(*manager, engine, copy.tournament.data(), kTournamentControl);
}

}  // namespace

bool RunLevelsCommand(ChessEngine& engine, PlayingParams& playing, EngineManager* manager, GameManager* game,
                      const std::function<bool(LevelsCopy&, LevelsAnswer&)>& dialog) {
  GameWindowHost& host = GameHost();
  if (playing.conference) host.ResumeEngineOpponent();
  // Paired with ReleaseClock below, which runs after OK and Cancel alike.
  if (manager != nullptr) manager->HoldClock();
  LevelsCopy copy = LevelsCopy::From(engine);
  LevelsAnswer answer;
  answer.radio = RadioForLevel(engine);
  answer.switches.perm = engine.Params.PermBrain != 0;
  answer.switches.conference = playing.conference;
  answer.switches.tutor = playing.moveListTutor;
  EnableForLevelType(engine.Params.SearchType, answer.switches);
  // An empty dialog function counts as Cancel. The time check runs only after OK, and a refusal
  // there leaves the engine as untouched as Cancel does.
  const bool ok = dialog && dialog(copy, answer) && MayApplyLevel(engine, manager, answer.radio, copy);
  if (ok) {
    host.EndSpecialModes();
    PlaySettings& play = playing.Play();
    const bool quizBefore = play.quizMode;
    // All four flags are cleared before Apply, so at most the chosen level's flag is set
    // afterwards.
    play.blitz = play.quizMode = play.friendMode = play.tourn = false;
    // The ply whose clock runs. A new level in the middle of a game keeps its record,
    // its sides, its books and the engine's game: only the clocks' kind changes.
    const int clockPly = manager != nullptr ? manager->Ply() : 0;
    if (manager != nullptr) manager->BeginLevelChange();
    LevelsApply(engine, playing, manager).Apply(answer.radio, answer.switches, copy);
    if (game != nullptr) game->NoteLevelChange();
    // Whatever the level was, the clocks count as the new one says from that ply: a
    // clock level down from its own time less each side's time used, any other up from
    // that time used. A side whose time is used up by the new level's count loses on
    // time at once.
    if (manager != nullptr) manager->LevelChanged(clockPly);
    // Quiz notes are dropped only when a quiz was left, not when one quiz level replaces another.
    if (quizBefore && !play.quizMode) QuizStepsLink().ClearNotes();
    Coach().SetBlitzSounds(play.blitz);
    engine.SaveGameParams(true);
    // If the engine is to move, it is set going under the new level.
    if (game != nullptr && game->IsEngineToMove()) game->MoveNow();
  }
  // The clock runs on only when it ran before the dialog (or the engine was asked to
  // move meanwhile).
  if (manager != nullptr) manager->ReleaseClock();
  playing.RestoreModeFlags();
  return ok;
}

void ShiftPlyTimes(ChessEngine& engine, int32_t delta) { engine.Clock.AddToAllBudgets(delta); }

}  // namespace zh
