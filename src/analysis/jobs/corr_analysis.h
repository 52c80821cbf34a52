// The correspondence analysis: the position under the cursor grows into a tree of the
// engine's candidate moves, several per level for the chosen side, each expanded in
// turn to a set number of plies (further while a side has one legal move); the leaves
// carry the engine's evaluations and symbols, and at every node the best variation by
// those evaluations becomes the main line.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/jobs/analysis_host.h"
#include "analysis/jobs/engine_session.h"
#include "core/rules/eval_value.h"
#include "core/rules/move.h"
#include "core/rules/variation.h"

namespace zh {

class CorrAnalParams;
class EngineManager;
class GameCursor;
class GameManager;
class MoveLine;

// Levels that can have more than one branch; every later level has one.
inline constexpr int kCorrBranchLevels = 100;

// The number of candidates at `level` (0 at the position under the cursor) when
// `rootSide` (0 white, 1 black) is to move there: "Branch1" to "Branch3" at levels 0, 1,
// 2 with "Side" 2, at levels 0, 2, 4 when "Side" is the side to move at the root, else
// at levels 1, 3, 5; 1 everywhere else. A width is at least 1 and at most 64.
int CorrBranchWidth(const CorrAnalParams& params, int rootSide, int level);

// The value of a line for the side to move where it starts: the engine evaluation
// stored on its last move that carries one (white's view, turned for black), or none.
bool CorrLineValue(const MoveLine& line, int firstIndex, bool blackToMove, int& value);

// At the cursor's node: the best variation by its value for the side to move, when it
// is strictly better than the continuation (-32000 without a value) and every earlier
// variation, becomes the main line; variations without a value are passed over.
// Answers the index of the promoted variation, or -1.
int CorrPromoteBest(GameCursor& cursor);

class CorrAnalysis final : public StopTarget {
 public:
  // The moves already present at a node that are looked at.
  static constexpr int kMaxPresentMoves = 200;
  // A continuation without a value counts as this.
  static constexpr int kNoLineValue = -32000;

  CorrAnalysis(GameManager& game, EngineManager& engines, const CorrAnalParams& params, AnalysisHost& host);
  ~CorrAnalysis() override;

  // The whole job in the long-job slot; answers whether it was stopped (false also when
  // the slot was refused or there is no engine, and nothing was done).
  bool Run();
  // The search display's Stop.
  void Stop() override;

  // The position at the cursor: one line into entry 0 of `lines` (count 1), or all the
  // evaluated lines of a `lineCount`-line search. False without a result (the job then
  // stops).
  bool Search(EvaluatedVariation& lines, int32_t seconds, bool byDepth, int16_t depth, int16_t lineCount);

  bool Stopped() const { return stopRequested_; }
  // A search of the job is running.
  bool Searching() const { return searching_; }
  // The depth the last search reached; the searches made.
  int16_t ReachedDepth() const { return reachedDepth_; }
  int32_t SearchCount() const { return searchCount_; }

 private:
  void Expand(int level);
  // Checkmate or stalemate at the node: the move to it gets its value and symbol.
  void MarkEnd(int ply, bool mate);
  // The continuation and the first moves of the node's variations.
  std::vector<Move> PresentMoves() const;
  // The move as the continuation or as a new variation, the cursor back at the node;
  // `marked`: with the value and symbol of the line that proposed it.
  bool Enter(const Move& move, bool marked, const EvalValue& value);
  void ExpandChildren(int level);
  // The promotions the walk put off, made at the nodes it expanded, deepest first.
  void PromoteExpandedNodes();

  GameManager& game_;
  EngineManager& engines_;
  const CorrAnalParams& params_;
  AnalysisHost& host_;
  EngineSession* session_ = nullptr;
  bool stopRequested_ = false;
  bool searching_ = false;
  int rootSide_ = 0;
  int16_t reachedDepth_ = 0;
  int32_t searchCount_ = 0;
  // The way from the root to the node under the cursor: -1 steps forward in the line,
  // i >= 0 enters the node's variation i. Each expanded node's way is kept in the
  // order the walk finished them; their promotions wait for the walk's end, so that a
  // stopped walk leaves the game's own moves where they were.
  std::vector<int> path_;
  std::vector<std::vector<int>> expanded_;
};

}  // namespace zh
