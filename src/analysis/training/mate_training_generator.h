// Mate-training positions from the games of a database that end in a forced mate:
// each game is cut where the mate begins, continued along the engine's mating line,
// given its questions and stored in the mate database of the user's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/rules/variation.h"

namespace zh {

class Database;
class DatabaseManager;
class EngineManager;
class GameCursor;
class GameManager;

// A search of the position at the cursor: depth, number of lines; the lines (line 0
// the main line) in `result`, false when the engine gave nothing.
using MateSearch = std::function<bool(const GameCursor& cursor, int depth, int lines, EvaluatedVariation& result)>;

class MateTrainingGenerator {
 public:
  static constexpr int kProbeDepth = 7;
  static constexpr int kStartLines = 5;
  static constexpr int kLineLines = 4;

  MateTrainingGenerator(GameManager& game, EngineManager& engines, DatabaseManager& databases);

  // Replaces the engine probe (tests).
  void SetSearch(MateSearch search) { search_ = std::move(search); }

  // The whole job over `source`; answers 0 when another long job runs, else 1.
  int Run(Database& source);

  // The output database: "mate0" in the user's folder.
  static std::filesystem::path OutputPath();

  int StoredCount() const { return stored_; }

  // The depth of the search for ply h of the mating line of a mate in n: the plies
  // left to the mate, never below 6 - h, at least 1 and at most the deepest level.
  static int LineDepth(int n, int h);

 private:
  // Game `number` of `source`; true when it was stored.
  bool MakePosition(Database& source, int number);
  bool Search(int depth, int lines, EvaluatedVariation& result);
  bool Store(const std::string& annotator);

  GameManager& game_;
  EngineManager& engines_;
  DatabaseManager& databases_;
  MateSearch search_;
  int stored_ = 0;
};

}  // namespace zh
