// The move tutor's host in the program: the game manager's game and board, the engine
// manager's current engine object, a query of the tutor's own for the main line and
// the program's engine probe for the evaluation of every move.
#pragma once

#include "coach/move_tutor_host.h"
#include "engines/engine_query.h"

namespace zh {

class ChessEngine;
class GameManager;

class ProgramTutorHost final : public MoveTutorHost {
 public:
  // The query: one line, four seconds a move; the evaluation: a line for every move.
  static constexpr int16_t kQueryLines = 1;
  static constexpr int16_t kQuerySeconds = 4;
  static constexpr int16_t kQueryKind = 0;
  static constexpr int16_t kAllLines = 64;

  explicit ProgramTutorHost(GameManager& game) : game_(game) {}
  ~ProgramTutorHost() override;
  ProgramTutorHost(const ProgramTutorHost&) = delete;
  ProgramTutorHost& operator=(const ProgramTutorHost&) = delete;

  GameCursor& Cursor() override;
  void ShowArrow(const Move& move, int colour) override;
  void ShowMarks(const MarkList& marks) override;
  void RedrawBoard() override;
  void PlayMove(const Move& move) override;
  void ResumeClock() override;

  bool RunQuery(const GameCursor& cursor, const std::function<bool()>& interrupted) override;
  EvaluatedVariation QueryLine() override;
  void StopQuery() override;

  bool StartEvaluation(const GameCursor& cursor, CallbackLink done) override;
  void StopEvaluation() override;
  bool IsEvaluating() const override;
  void RestoreMoveCallback() override;
  void CancelSearch() override;
  void AddInfoListener(CallbackLink listener) override;
  void RemoveInfoListener(CallbackLink listener) override;

  bool EvaluatedLines(EvaluatedVariation& lines) override;
  bool MainLine(EvaluatedVariation& line) override;
  int Depth() override;
  bool InBook() override;
  std::unique_ptr<BookMoves> MakeBook() override;
  Chatter* Voice() override;
  void PumpEvents() override;

 private:
  static ChessEngine* Engine();
  int32_t OnQueryDone(std::intptr_t);

  GameManager& game_;
  EngineQuery query_;
  bool answered_ = false;
  // The engine object lent to the evaluation, with the links it gave up meanwhile.
  ChessEngine* lent_ = nullptr;
  CallbackLink savedDrawOffer_, savedResign_;
};

}  // namespace zh
