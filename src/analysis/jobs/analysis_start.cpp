#include "analysis/jobs/analysis_start.h"

#include "analysis/jobs/analysis_host.h"
#include "analysis/jobs/engine_session.h"
#include "analysis/jobs/game_analysis.h"
#include "app/analysis_params.h"
#include "app/message_ids.h"
#include "app/shell_hooks.h"
#include "core/services.h"
#include "database/database.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_views.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// Events run between the steps of the start and the end.
void DrainEvents(int passes) {
  for (int i = 0; i < passes; ++i) RunPendingEvents();
}

// The engine is given this long to settle after its last search.
constexpr uint32_t kSettleMs = 500;

// "<engine> (<seconds>s)": the annotator of an analysed game.
std::string AnnotatorText(const ChessEngine& engine, int seconds) {
  std::string name;
  engine.GetEngineName(name, false);
  return name + " (" + std::to_string(seconds) + "s)";
}

}  // namespace

bool StartGameAnalysis(const AnalysisContext& context, const AnalysisParams& params, const std::string& text) {
  GameManager& manager = context.game;
  if (manager.settings.moveListTutor && context.window != nullptr) context.window->ToggleMoveListTutor();
  if (!BeginProcess(GetMessageTextPlain(msg::M_GAME_ANALYSIS_TITLE))) return false;
  ChessEngine* engine = context.engines.Engine();
  if (engine == nullptr) {
    EndProcess();
    return false;
  }

  Coach().SetTimeBasedChoice(false);
  context.engines.PauseByUser();
  EngineSession session(*engine);
  session.Save();
  // The job's searches run by their own time, not by the game's clock.
  engine->Clock.ClearUsed();
  DrainEvents(1);
  manager.Game().header.annotator.SetName(AnnotatorText(*engine, params.plyDepth));
  DrainEvents(4);
  manager.analysisRunning = 1;

  bool finished = false;
  {
    GameAnalysis job(manager, session, engine->Book, params, context.host, context.databases);
    StopTarget* previousTarget = context.host.SetStopTarget(&job);
    const int startPly = 2 * params.internalShort;
    if (!text.empty()) {
      GameCursor& cursor = manager.Cursor();
      cursor.GoToPly(startPly);
      if (cursor.Ply() > 0)
        if (GameMove* move = const_cast<GameMove*>(cursor.GetMove(cursor.Ply() - 1)))
          AddComment(*move, text, true, 0);
    }
    const uint8_t enginePlays = manager.settings.enginePlays;
    manager.settings.enginePlays = 0;
    finished = job.Run(startPly);
    manager.settings.enginePlays = enginePlays;

    engine->CancelSearch();
    PauseWithEvents(kSettleMs);
    DrainEvents(1);
    session.Restore();
    DrainEvents(1);
    manager.analysisRunning = 0;
    context.host.SetStopTarget(previousTarget);
    context.engines.StopEngine();
    context.host.ShowIdleLine();
  }

  Coach().SetTimeBasedChoice(true);
  EndProcess();
  context.engines.ResumeByUser();
  context.engines.PauseClock();
  DrainEvents(4);
  manager.trainingShown = params.training ? 1 : 0;
  return finished;
}

int AnalyseGames(const AnalysisContext& context, Database& database, const std::vector<int32_t>& numbers,
                 const AnalysisParams& params) {
  // Each game is analysed from its end.
  AnalysisParams each = params;
  each.internalShort = 999;
  TQFileDatabase* file = database.AsFileDatabase();
  int analysed = 0;
  for (const int32_t number : numbers) {
    if (context.game.LoadGame(&database, number, 0, false) != 0) {
      ErrorBox(GetMessageText(msg::M_ANALYSIS_GAME_NOT_READ) + std::to_string(number));
      continue;
    }
    // A stopped or refused analysis leaves the stored game as it is.
    if (!StartGameAnalysis(context, each, {})) break;
    ++analysed;
    if (!params.replace) continue;
    if (file == nullptr || file->ReplaceGame(number, context.game.Game()) != 0) {
      ErrorBox(GetMessageText(msg::M_ANALYSIS_GAME_NOT_WRITTEN) + std::to_string(number));
      continue;
    }
    file->FlushAll();
  }
  return analysed;
}

}  // namespace zh
