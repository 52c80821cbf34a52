// Starting a full-game analysis: the current engine prepared and given back, the job
// run inside the program's one long-job slot; and the analysis of games of a database
// one after another.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zh {

class AnalysisHost;
class AnalysisParams;
class BlunderCheckParams;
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
  // The standard key a missing openings key of the reference database is made from
  // (0 by code, 1 by name), as Key makes it.
  int openingsKeyKind = 0;
};

// A reference database of the params without its openings key gets one made, as Key
// makes it; false when the reference cannot be used (the user has been told). True
// when no reference is asked for.
bool PrepareReferenceDatabase(const AnalysisContext& context, const AnalysisParams& params);

// One analysis of the game manager's game from the start move of `params` (its
// field not stored in the settings; 999 = the end of the line); its reference
// database prepared first (PrepareReferenceDatabase), the run without it when it
// cannot be used. `text`, when not
// empty, goes after the move at the start ply. False when the long-job slot is taken
// (nothing changes then) or the analysis was stopped.
bool StartGameAnalysis(const AnalysisContext& context, const AnalysisParams& params, const std::string& text);

// What the series of analyses asks of the windows; empty parts do nothing.
struct AnalysisSeriesHooks {
  std::function<void()> showGameWindow;
  std::function<void()> showDatabaseWindow;
  std::function<void(bool)> displayUpdates;
  // The game manager closes its current game; false ends the series before it starts.
  std::function<bool()> closeGame;
  // Each game of the series as it is loaded into the game manager (its number).
  std::function<void(int32_t)> gameLoaded;
};

// The games `numbers` of a database one after another, each loaded into the game
// manager and analysed from its end, its opening (from the database's openings key)
// named at the start. Each analysed game replaces the stored one with "Replace", else
// it is appended as a new game; a game that cannot be stored ends the series with
// "Cannot save game. Abort". Stops after the first stopped or refused analysis.
// Answers the number of games analysed to their end.
int AnalyseGames(const AnalysisContext& context, Database& database, const std::vector<int32_t>& numbers,
                 const AnalysisParams& params, const AnalysisSeriesHooks& hooks = {});

// The same series of blunder checks (each a long job of its own); a game is stored
// only when its check marked a move. Answers the number of games checked to their end.
int BlunderCheckGames(const AnalysisContext& context, Database& database, const std::vector<int32_t>& numbers,
                      const BlunderCheckParams& params, const AnalysisSeriesHooks& hooks = {});

}  // namespace zh
