// Starting a full-game analysis: the current engine prepared and given back, the job
// run inside the program's one long-job slot; and the analysis of games of a database
// one after another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zh {

class AnalysisHost;
class AnalysisParams;
class Database;
class DatabaseManager;
class EngineManager;
class GameManager;
class GameWindowView;

// What a start needs of the program.
struct AnalysisContext {
  GameManager& game;
  EngineManager& engines;
  AnalysisHost& host;
  // The game window (switches the move-list tutor off); null without one.
  GameWindowView* window = nullptr;
  // Opens the reference database; null: none.
  DatabaseManager* databases = nullptr;
};

// One analysis of the game manager's game from the start move of `params` (its
// field not stored in the settings; 999 = the end of the line). `text`, when not
// empty, goes after the move at the start ply. False when the long-job slot is taken
// (nothing changes then) or the analysis was stopped.
bool StartGameAnalysis(const AnalysisContext& context, const AnalysisParams& params, const std::string& text);

// The games `numbers` of a database, each loaded into the game manager and analysed
// from its end; with "Replace" each analysed game is written back over its stored
// form. Stops after the first stopped or refused analysis. Answers the number of
// games analysed to their end.
int AnalyseGames(const AnalysisContext& context, Database& database, const std::vector<int32_t>& numbers,
                 const AnalysisParams& params);

}  // namespace zh
