/*
 * Connects the coach's voice with the game window. The explain command scores the position through
 * a replaceable scorer, turns the score into the user's margin and puts the coach's remark on the
 * message line. Without an installed voice the remarks are empty strings.
 */
#include "gamewindow/ui/coach_remarks.h"

#include "shell/app_params.h"
#include "shell/coach_voice.h"
#include "shell/ui/app_shell.h"
#include "core/rules/variation.h"
#include "core/services.h"
#include "engines/engine_query.h"
#include "engines/game/game_manager.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/command_table.h"

namespace zh {

namespace {

// With "Talk" on the coach's prepared talk is spoken after what is being spoken.
bool TalkOn() {
  AppShell* app = AppShell::Instance();
  return app && app->App() && app->App()->talk;
}

bool ExplainPosition(GameManager& game, const PositionScorer& scorer) {
  EvalValue score;
  // No scorer or no answer makes the command fail without a message; an empty remark further down
  // still counts as success.
  if (!scorer || !scorer(game.Cursor(), game.settings.hintDepth, score)) return false;
  const std::string remark = MarginRemark(UserMargin(score, game.EngineSide()));
  if (!remark.empty()) game.ShowMessageLine(remark);
  return true;
}

}  // namespace

std::string CoachEventRemark(int event) {
  CoachVoice* voice = InstalledCoachVoice();
  return voice ? voice->EventRemark(event, TalkOn()) : std::string();
}

std::string MarginRemark(int userMargin) {
  CoachVoice* voice = InstalledCoachVoice();
  return voice ? voice->MarginRemark(userMargin, TalkOn()) : std::string();
}

int UserMargin(const EvalValue& whiteView, int engineSide) {
  // A White score of +50 is +50 for the user when the engine plays Black, and -50 when it plays
  // White.
  const int white = whiteView.GetComparable();
  return engineSide == 0 ? -white : white;
}

PositionScorer EngineProbeScorer() {
  return [](const GameCursor& cursor, int depth, EvalValue& score) {
    EngineProbe* probe = EngineProbe::Current();
    EvaluatedVariation line;
    if (!probe || !probe->ProbeGame(cursor, static_cast<int16_t>(depth), 1, line)) return false;
    score = line.value;
    return true;
  };
}

void RegisterGameManagerCommands(CommandRegistry& registry, GameManager& game,
                                 PositionScorer scorer) {
  // The handlers hold the game by reference, so it must outlive their registration; the scorer is
  // moved into its handler.
  registry.Register(kExplainPositionCommand,
                    [&game, scorer = std::move(scorer)] { return ExplainPosition(game, scorer); });
  // Without a move the game manager beeps itself: the command ran either way.
  registry.Register(kStoreBoardMarksCommand, [&game] {
    game.StoreBoardMarks();
    return true;
  });
}

}  // namespace zh
