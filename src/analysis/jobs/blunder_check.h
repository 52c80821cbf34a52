// The blunder check: the current engine looks at every move of a game, main line and
// variations, from the end backwards, and marks the moves after which the mover's
// evaluation falls by more than a threshold: symbols, the engine's line as a comment
// or a coloured variation, its evaluation, or a training question. The comparative
// analysis runs it once per engine of a list, each engine loaded in turn.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/jobs/analysis_host.h"
#include "analysis/jobs/engine_session.h"
#include "analysis/jobs/ply_mask.h"
#include "core/rules/eval_value.h"
#include "core/rules/variation.h"

namespace zh {

class BlunderCheckParams;
class EngineManager;
class EngineSpec;
class GameCursor;
class GameManager;
struct GameMove;

class BlunderCheck final : public StopTarget {
 public:
  // Evaluation falls that earn "?" and "??" with "EraseAnnos"; "??" only while the
  // position before the move was not already decided.
  static constexpr int kQuestionFall = 150;
  static constexpr int kDoubleQuestionFall = 251;
  static constexpr int kDecidedBefore = 249;
  // A main-line fall above this sets medal bit 0x2000.
  static constexpr int kMedalFall = 200;
  static constexpr uint16_t kMistakeMedal = 0x2000;
  // Positions this early that the engine's book knows are not checked.
  static constexpr int kLastBookPly = 50;
  // A training question: fall above 150 from a position not decided beyond 150.
  static constexpr int kTrainingOpen = 150;
  static constexpr int kTrainingNear = 100;
  // The depth that goes with the value of a position without a legal move.
  static constexpr int16_t kEndedGameDepth = 99;

  BlunderCheck(GameManager& game, EngineManager& engines, const BlunderCheckParams& params, AnalysisHost& host);
  ~BlunderCheck() override;

  // One check of the game with the current engine; lines written in `participant`'s colour.
  // `found`: a move was marked. Answers whether the check was stopped (by the user,
  // or by an engine that ended or did not answer).
  bool Run(bool& found, const EngineSpec& participant);
  // Every engine of the params' list in turn; the same answer.
  bool RunComparative(bool& found);
  // The search display's Stop.
  void Stop() override;

  int16_t LargestDrop() const { return largestDrop_; }
  // The checked moves of the last run that could not be judged (no line, or a search
  // too shallow, before or after the move).
  int32_t Unjudged() const { return unjudged_; }
  // Searches made and the engine's time over all runs (start to search-done report).
  int32_t SearchCount() const { return searchCount_; }
  std::chrono::nanoseconds EngineTime() const { return engineTime_; }
  std::chrono::nanoseconds SessionTime() const { return sessionTime_; }

 private:
  // A searched position: the engine's line, its evaluation (white's view), depth.
  struct Judgement {
    bool valid = false;
    EvaluatedVariation line;
    int64_t nodes = 0;
    int16_t depth = 0;
  };

  bool Stopped() const { return stopRequested_; }
  // A position without a legal move reached by moves alone: its value without a
  // search (mate for the side that gave it, 0 for a stalemate).
  static bool EndsTheGame(const GameCursor& cursor, Judgement& out);
  // The position at the cursor with one line into `out` (not valid when the engine
  // cannot search it or gives no line); false when the walk ends: stopped, or the
  // engine gone or silent.
  bool Search(Judgement& out);
  bool SearchTwoLines(EvaluatedVariation& lines);
  // The line the cursor stands in, from its end back to its first move.
  void CheckLine(int depth, const Judgement* inherited);
  void Judge(int ply, int startPly, int depth, const Judgement& now, const Judgement& later);
  void WriteComment(GameMove& move, bool firstOfLine, const Judgement& now, const Judgement& later);
  void WriteVariation(int ply, const Judgement& now, const Judgement& later);
  // This engine's lines at `ply` (their labels name it), the first of them beginning
  // with `first` in `same` (-1: none); answers the first of any (-1: none).
  int EngineLineAt(int ply, const Move& first, int& same) const;
  bool WriteTrainingQuestion();
  std::string VariationLabel(const Judgement& now, const Judgement& later) const;

  GameManager& game_;
  EngineManager& engines_;
  const BlunderCheckParams& params_;
  AnalysisHost& host_;
  EngineSession* session_ = nullptr;
  const EngineSpec* participant_ = nullptr;
  bool comparative_ = false;
  bool stopRequested_ = false;
  std::string engineName_;
  int16_t largestDrop_ = 0;
  bool foundAny_ = false;
  int32_t unjudged_ = 0;
  PlyMask mask_{};
  int32_t searchCount_ = 0;
  std::chrono::nanoseconds engineTime_{0};
  std::chrono::nanoseconds sessionTime_{0};
};

// The game window's commands: the check (lines in colour 0) or the comparative
// analysis as the program's one long job; false when another job holds the slot.
bool RunBlunderCheckJob(GameManager& game, EngineManager& engines, const BlunderCheckParams& params,
                        AnalysisHost& host);
bool RunComparativeJob(GameManager& game, EngineManager& engines, const BlunderCheckParams& params,
                       AnalysisHost& host);

}  // namespace zh
