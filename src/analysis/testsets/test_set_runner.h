// The engine test set: the current engine analyses every position of the test
// database shown in the database window for a fixed time. A position counts as solved
// when the engine shows the game's first move (or the first move of its first
// variation) and keeps it; each engine's result is stored in the test game under a
// result name, and the stored results are listed, deleted and copied as a table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/jobs/analysis_host.h"
#include "analysis/testsets/test_results.h"
#include "core/rules/move.h"

namespace zh {

class AppParams;
class ChessEngine;
class Database;
class EngineManager;
class GameManager;
class ShownDatabase;
class TestSetView;
class TQGame;
class Timer;

class TestSetRunner final : public StopTarget {
 public:
  static constexpr int32_t kCheckMs = 1000;
  // A find within this many seconds must still stand this much later.
  static constexpr int32_t kEarlyFindSeconds = 5;
  // Evaluations from here on count as decided.
  static constexpr int kDecidedScore = 10000;
  // Medals of a test game: the last run did not solve it; no stored result is solved.
  static constexpr uint16_t kUnsolvedMedal = 0x8000;
  static constexpr uint16_t kNoneSolvedMedal = 0x2000;

  TestSetRunner(GameManager& game, EngineManager& engines, AppParams& params, ShownDatabase& shown,
                TestSetView& view);
  ~TestSetRunner() override;
  TestSetRunner(const TestSetRunner&) = delete;
  TestSetRunner& operator=(const TestSetRunner&) = delete;

  // The whole interactive run.
  void Run();
  // Position `number` of the database; true when it ran to its end and its result
  // was stored.
  bool RunPosition(int32_t number, Database& database);
  // The check once a second while a position runs.
  void OnTimer();
  // The stop of the long job: the run ends after the current position, whose result
  // is not stored.
  void OnStopRequest();
  void Stop() override { OnStopRequest(); }

  static std::string FormatSummary(int32_t positions, int32_t solved, int32_t totalTime, int32_t solvedTime) {
    return FormatTestSummary(positions, solved, totalTime, solvedTime);
  }

  // The results list of the shown database, and what it does.
  void ShowResults();
  // Removes `name`'s results from every game; an empty name removes them all.
  void DeleteResults(const std::string& name);
  // The table of all results onto the clipboard.
  void CopyResultsTable();

  // The run's state, as the summary and the tests read it.
  const std::string& ResultName() const { return resultName_; }
  int32_t PositionsRun() const { return positionsRun_; }
  int32_t SolvedCount() const { return solvedCount_; }
  int32_t TotalTime() const { return totalTime_; }
  int32_t SolvedTime() const { return solvedTime_; }
  // Nodes (in thousands) at the last find.
  int32_t KiloNodes() const { return kiloNodes_; }

 private:
  ChessEngine* Engine() const;
  // Step 7 of the run: the engine set up for the test, and given back.
  void PrepareEngine();
  void RestoreEngine();
  void RunPositions(Database& database, int32_t first);
  // The position's result into game `number`'s results text, its medals set, the
  // game written back; a text that does not read is left alone and logged.
  void StoreResult(Database& database, int32_t number);
  // The columns of every game's results (and the games' labels when asked for).
  ResultColumns BuildColumns(Database& database, std::vector<PositionLabel>* labels);
  // Replaces game `number`; a refusal logs "Write error".
  void WriteBack(Database& database, int32_t number, TQGame& game);

  GameManager& game_;
  EngineManager& engines_;
  AppParams& params_;
  ShownDatabase& shown_;
  TestSetView& view_;
  std::unique_ptr<Timer> timer_;

  uint8_t solved_ = 0;
  uint8_t stopRequested_ = 0;
  uint8_t timedOut_ = 0;
  uint64_t startTick_ = 0;
  int32_t solveTime_ = -1;
  int32_t timeLimit_ = 0;
  int32_t kiloNodes_ = 0;
  int16_t findDepth_ = 0;
  int16_t depthLimit_ = -1;
  int32_t positionsRun_ = 0;
  int32_t solvedCount_ = 0;
  int32_t totalTime_ = 0;
  int32_t solvedTime_ = 0;
  Move solution_;
  Move alternative_;
  std::string resultName_;
};

}  // namespace zh
