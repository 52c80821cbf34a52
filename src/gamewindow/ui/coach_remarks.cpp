#include "gamewindow/ui/coach_remarks.h"

#include "shell/app_params.h"
#include "shell/ui/app_shell.h"
#include "coach/chatter.h"
#include "coach/live_commentator.h"
#include "coach/talk_item.h"
#include "core/rules/variation.h"
#include "core/services.h"
#include "engines/engine_query.h"
#include "engines/game/game_manager.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/command_table.h"

namespace zh {

namespace {

Chatter* TheChatter() {
  const LiveVoice& voice = InstalledLiveVoice();
  return voice.chatter ? voice.chatter() : nullptr;
}

// The composed remark; with "Talk" on its prepared talk is spoken after what is being
// spoken.
std::string Spoken(Chatter& chatter) {
  std::string text = chatter.GetText();
  AppShell* app = AppShell::Instance();
  if (app && app->App() && app->App()->talk) chatter.SpeakText(kTalkAppend);
  return text;
}

bool ExplainPosition(GameManager& game, const PositionScorer& scorer) {
  EvalValue score;
  if (!scorer || !scorer(game.Cursor(), game.settings.hintDepth, score)) return false;
  const std::string remark = MarginRemark(UserMargin(score, game.EngineSide()));
  if (!remark.empty()) game.ShowMessageLine(remark);
  return true;
}

}  // namespace

std::string CoachEventRemark(int event) {
  Chatter* chatter = TheChatter();
  if (!chatter) return {};
  chatter->SayEvent(event, {});
  return Spoken(*chatter);
}

std::string MarginRemark(int userMargin) {
  Chatter* chatter = TheChatter();
  if (!chatter) return {};
  if (userMargin >= 0)
    chatter->SayUserBetter(userMargin);
  else
    chatter->SayEngineBetter(-userMargin);
  return Spoken(*chatter);
}

int UserMargin(const EvalValue& whiteView, int engineSide) {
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
  registry.Register(kExplainPositionCommand,
                    [&game, scorer = std::move(scorer)] { return ExplainPosition(game, scorer); });
  // Without a move the game manager beeps itself: the command ran either way.
  registry.Register(kStoreBoardMarksCommand, [&game] {
    game.StoreBoardMarks();
    return true;
  });
}

}  // namespace zh
