#include "analysis/jobs/analysis_start.h"

#include "analysis/jobs/analysis_host.h"
#include "analysis/jobs/blunder_check.h"
#include "analysis/jobs/engine_session.h"
#include "analysis/jobs/game_analysis.h"
#include "analysis/analysis_params.h"
#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "core/services.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/keys/key_file.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_entry.h"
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
// The openings key's kind.
constexpr int kOpeningsKeyKind = 4;

// "<engine> (<seconds>s)": the annotator of an analysed game.
std::string AnnotatorText(const ChessEngine& engine, int seconds) {
  std::string name;
  engine.GetEngineName(name, false);
  return name + " (" + std::to_string(seconds) + "s)";
}

// Stores the game of a series over its record ("Replace") or appended; a game that
// cannot be stored ends the series.
bool StoreSeriesGame(TQFileDatabase* file, int32_t number, bool replace, GameManager& game) {
  const int stored = file == nullptr ? kDbNotSupported
                     : replace       ? file->ReplaceGame(number, game.Game())
                                     : file->AppendGame(game.Game());
  if (stored != 0) {
    ErrorBox("Cannot save game. Abort");
    return false;
  }
  game.gameModified = 0;
  file->FlushAll();
  return true;
}

}  // namespace

bool PrepareReferenceDatabase(const AnalysisContext& context, const AnalysisParams& params) {
  if (!params.reference || params.referencePath.empty() || context.databases == nullptr) return true;
  TQFileDatabase* database = context.databases->Open(params.referencePath, DatabaseManager::kUnknown);
  // A file that does not open as a database has been reported by the opening.
  if (database == nullptr) return false;
  // Without its openings key the database cannot be searched by position.
  bool usable = DatabaseManager::HasOpeningsKeyFiles(*database, kOpeningsKeyKind);
  if (!usable && database->SupportsKeys()) usable = context.databases->CreateOpeningsKey(*database, context.openingsKeyKind);
  if (usable) usable = DatabaseManager::EnsureKeyOpen(*database, kOpeningsKeyKind);
  if (usable) database->FlushAll();
  context.databases->Release(database);
  if (!usable) WarningBox(GetMessageText(msg::M_REFERENCE_NEEDS_KEY));
  return usable;
}

bool StartGameAnalysis(const AnalysisContext& context, const AnalysisParams& asked, const std::string& text) {
  // The reference database's key is made before the job takes the long-job slot: the
  // filing of its games is a long job of its own.
  AnalysisParams params = asked;
  if (!PrepareReferenceDatabase(context, params)) params.reference = false;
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
  const int userPly = manager.Cursor().Ply();

  bool finished = false;
  bool stopped = false;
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
    stopped = job.StopRequested();
    manager.settings.enginePlays = enginePlays;
    // The walk leaves the cursor where it ended (at the book, or near the start); the
    // ply the user stood at comes back, so that the next run starts where this one did.
    manager.Cursor().Rewind();
    manager.Cursor().GoToPly(userPly);
    context.host.RefreshViews();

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
  // The stop's word stays under the board after the job.
  if (stopped) context.host.ShowStatusLine(GetMessageText(msg::M_ANALYSIS_STOPPED));
  return finished;
}

int AnalyseGames(const AnalysisContext& context, Database& database, const std::vector<int32_t>& numbers,
                 const AnalysisParams& params, const AnalysisSeriesHooks& hooks) {
  if (hooks.closeGame && !hooks.closeGame()) return 0;
  TQFileDatabase* file = database.AsFileDatabase();
  // The opening of each game is named when the database has an openings key.
  const bool openings = file != nullptr && file->EnsureKeyOpen(4) && file->Key(4) != nullptr;
  context.game.NewGame();
  if (hooks.showGameWindow) hooks.showGameWindow();
  if (hooks.displayUpdates) hooks.displayUpdates(false);
  // Each game is analysed from its end; a reference database that cannot be used is
  // said once, and the series runs without it.
  AnalysisParams each = params;
  each.internalShort = 999;
  if (!PrepareReferenceDatabase(context, each)) each.reference = false;
  int analysed = 0;
  for (const int32_t number : numbers) {
    if (context.game.LoadGame(&database, number, 1, false) != 0) {
      ErrorBox(GetMessageText(msg::M_ANALYSIS_GAME_NOT_READ) + std::to_string(number));
      continue;
    }
    if (hooks.gameLoaded) hooks.gameLoaded(number);
    std::string opening;
    if (openings) {
      // The entry is looked up, not filed: the game stands in the key already.
      TQGame copy(context.game.Game());
      GameCursor cursor(&copy);
      const int entry = file->FindKeyEntry(cursor);
      if (entry > 0) opening = "Opening = " + file->Key(4)->GetEntryTitle(static_cast<uint32_t>(entry));
    }
    const bool finished = StartGameAnalysis(context, each, opening);
    if (finished) ++analysed;
    // Storing the game computes its annotation flags afresh.
    if (!StoreSeriesGame(file, number, params.replace, context.game) || !finished) break;
  }
  if (hooks.displayUpdates) hooks.displayUpdates(true);
  if (hooks.showDatabaseWindow) hooks.showDatabaseWindow();
  return analysed;
}

int BlunderCheckGames(const AnalysisContext& context, Database& database, const std::vector<int32_t>& numbers,
                      const BlunderCheckParams& params, const AnalysisSeriesHooks& hooks) {
  if (hooks.closeGame && !hooks.closeGame()) return 0;
  TQFileDatabase* file = database.AsFileDatabase();
  context.game.NewGame();
  if (hooks.showGameWindow) hooks.showGameWindow();
  if (hooks.displayUpdates) hooks.displayUpdates(false);
  int checked = 0;
  for (const int32_t number : numbers) {
    if (context.game.LoadGame(&database, number, 1, false) != 0) {
      ErrorBox(GetMessageText(msg::M_ANALYSIS_GAME_NOT_READ) + std::to_string(number));
      continue;
    }
    if (hooks.gameLoaded) hooks.gameLoaded(number);
    if (!BeginProcess(GetMessageTextPlain(msg::M_BLUNDER_CHECK_TITLE))) break;
    bool found = false;
    bool stopped = false;
    {
      BlunderCheck check(context.game, context.engines, params, context.host);
      stopped = check.Run(found, EngineSpec());
    }
    EndProcess();
    if (!stopped) ++checked;
    if (found && !StoreSeriesGame(file, number, params.replace, context.game)) break;
    if (stopped) break;
  }
  if (hooks.displayUpdates) hooks.displayUpdates(true);
  if (hooks.showDatabaseWindow) hooks.showDatabaseWindow();
  return checked;
}

}  // namespace zh
