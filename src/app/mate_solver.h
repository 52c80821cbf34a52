// The mate problem run: drives the engine object's mate engine as a long job and
// writes the solutions into the game as variations. A direct mate gets its whole
// tree, one line per defence; the two one-sided kinds insert the lines the engine
// answers once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/rules/move.h"
#include "core/rules/notation.h"
#include "core/rules/variation.h"
#include "core/services.h"
#include "engines/search_params.h"

namespace zh {

class ChessEngine;
class GameCursor;

class MateSolver {
 public:
  // Problem kinds: the level types handed to the engine.
  static constexpr int kDirectMate = kLevelMate;
  static constexpr int kWhiteProblem = kLevelMate2;
  static constexpr int kBlackProblem = kLevelMate3;

  // `engine`: null takes the engine manager's current engine object. `refresh`: the
  // game manager's full refresh of board, notation and panels.
  explicit MateSolver(ChessEngine* engine = nullptr, std::function<void()> refresh = nullptr);
  // Sets the link that a stop of the running job calls (the shell's job stop); the
  // run binds its stop there as well, so the job's stop button ends it.
  void SetJobStopHook(std::function<void(CallbackLink)> hook) { setJobStopLink_ = std::move(hook); }
  ~MateSolver();
  MateSolver(const MateSolver&) = delete;
  MateSolver& operator=(const MateSolver&) = delete;

  // The whole run on the game of `cursor`; its effect is the variations in the game.
  void Run(GameCursor& cursor, int type, int depth);

  // The search display's stop link during a run.
  int32_t OnStop(std::intptr_t);
  // The engine's result link during a run.
  int32_t OnResult(std::intptr_t);

  bool Stopped() const { return stop_; }
  int BestLength() const { return bestLength_; }

 private:
  // Moves already answered by a defence, compared by squares, kind and promotion.
  using MoveSet = std::vector<Move>;

  // Hands the game to the engine, searches and waits; the mate lines on success.
  bool SearchLines(std::vector<EvaluatedVariation>& lines);
  void WaitForResult();
  void InsertEngineLines();
  bool SolveAttack(int maxLength, int level, const MoveSet& excluded);
  bool SolveDefences(int length, int level);
  bool SolveWhiteProblem(int length, int level, const MoveSet& excluded);
  bool SolveWhiteDefences(int length, int level);
  bool DefenceStep(int length, int level, bool helpProblem);
  void EvaluateForDefences(int length);
  void EnterMove(const Move& move);
  void Refresh();

  ChessEngine* engine_;
  std::function<void()> refresh_;
  std::function<void(CallbackLink)> setJobStopLink_;
  GameCursor* cursor_ = nullptr;
  std::unique_ptr<NotationFormatter> formatter_;
  bool resultArrived_ = false;
  bool stop_ = false;
  int16_t bestLength_ = 0;
  int startPly_ = 0;
};

// Whether two moves match for the excluded-move test: squares and kind, and the
// promotion piece when the kind says the move promotes.
bool SameMateMove(const Move& a, const Move& b);

}  // namespace zh
