// The tactics quiz an engine object owns at level type 16: the state of one decision
// (the candidates tested, the best and the worst of them, the move to play and the
// refutation the user is to find) and of the multiple-choice question. Its steps are
// the training subsystem's: the engine object and the game manager reach them through
// QuizSteps, whose null form plays the engine's own move and never has an answer.
#pragma once

#include <cstdint>
#include <memory>

#include "core/rules/eval_value.h"
#include "core/rules/move.h"
#include "core/rules/position.h"
#include "core/rules/variation.h"

namespace zh {

namespace eng {
struct PositionBlock;
}

class ChessEngine;
class EngineInstance;
class GameCursor;
class TacticsQuiz;

// The quiz's steps. The engine object forwards its level-16 calls here, the game
// manager the user's move and the deferred question; the base class is the null form.
class QuizSteps {
 public:
  virtual ~QuizSteps() = default;
  // Fills the block of `engine` for the first search of a decision.
  virtual void PrepareSearch(TacticsQuiz& quiz, ChessEngine& engine, eng::PositionBlock& block) {
    (void)quiz, (void)engine, (void)block;
  }
  // A search of the decision ended; false when a further quiz search was started.
  virtual bool Step(TacticsQuiz& quiz, ChessEngine& engine) {
    (void)quiz, (void)engine;
    return true;
  }
  // The move the engine plays; false: its own main line.
  virtual bool GetMoveToPlay(const TacticsQuiz& quiz, Move& move) {
    (void)quiz, (void)move;
    return false;
  }
  // The refutation of the last decision; false when there is none.
  virtual bool GetRefutation(const TacticsQuiz& quiz, Move& move) {
    (void)quiz, (void)move;
    return false;
  }
  virtual void StopMultipleChoice(TacticsQuiz& quiz) { (void)quiz; }
  // The decision ends without its last search (the search was cancelled).
  virtual void EndDecision(TacticsQuiz& quiz) { (void)quiz; }
  // The user's move from `from` to `to`, the cursor after it; true when a question
  // was attached to the move.
  virtual bool AfterUserMove(GameCursor& cursor, int from, int to) {
    (void)cursor, (void)from, (void)to;
    return false;
  }
  // The deferred step after an engine move: builds and shows the multiple-choice question.
  virtual void AskMultipleChoice() {}
  // The game the quiz's working lines spoke of is left (a new game, or the quiz ends):
  // they leave the message line.
  virtual void ClearNotes() {}
};

// The installed steps, or the null form.
QuizSteps& QuizStepsLink();
void SetQuizSteps(QuizSteps* steps);

class TacticsQuiz {
 public:
  TacticsQuiz();
  ~TacticsQuiz();
  TacticsQuiz(const TacticsQuiz&) = delete;
  TacticsQuiz& operator=(const TacticsQuiz&) = delete;

  // The operations the engine object and the game manager call.
  void PrepareSearch(ChessEngine& engine, eng::PositionBlock& block) {
    QuizStepsLink().PrepareSearch(*this, engine, block);
  }
  bool Step(ChessEngine& engine) { return QuizStepsLink().Step(*this, engine); }
  bool GetMoveToPlay(Move& move) const { return QuizStepsLink().GetMoveToPlay(*this, move); }
  bool GetRefutation(Move& move) const { return QuizStepsLink().GetRefutation(*this, move); }
  void StopMultipleChoice() { QuizStepsLink().StopMultipleChoice(*this); }
  void EndDecision() { QuizStepsLink().EndDecision(*this); }
  // The book answered in place of a search: its move is played and sets no tactic.
  void TakeBookMove(const Move& move) {
    if (active != 0) EndDecision();
    moveToPlay = move;
    tactic = 0;
  }

  uint8_t on = 1;
  int16_t level = 0;
  Position position;
  uint8_t active = 0;
  uint8_t candidatesDone = 0;
  uint8_t tactic = 0;
  uint8_t stopRequested = 0;
  uint8_t choiceRunning = 0;
  Move worstMove;
  Move bestMove;
  Move moveToPlay;
  Move refutation;
  EvalValue worstValue{kEvalNone, 0, 0};
  EvalValue bestValue{kEvalNone, 0, 0};
  std::unique_ptr<EvaluatedVariation> lines;
  ChessEngine* engine = nullptr;
  eng::PositionBlock* block = nullptr;
  EngineInstance* instance = nullptr;
  int16_t candidateCount = 0;
  int16_t candidateIndex = 0;
  int16_t nearBestCount = 0;
  uint32_t reserved[2] = {0, 0};
  // Set when the engine object posts a search, cleared by a stop or a cancel.
  bool Waiting = false;
};

// The tutor of the training subsystem: armed by a user move while the engine plays, it
// interrupts when the engine's evaluation jumps. The null form never speaks.
class Tutor {
 public:
  virtual ~Tutor() = default;
  virtual bool IsOn() const { return false; }
  // Arms the check after the user's move.
  virtual void RequestCheck() {}
  // The evaluation watch saw a large change of the engine's evaluation.
  virtual void OnEvaluation() {}
  // Interrupts now (the armed check, or a held engine move with the tutor flag).
  virtual void CheckAfterMove() {}
};

// The installed tutor, or the null form when none is installed.
Tutor& InstalledTutor();
// Installs `tutor` (nullptr brings the null form back); answers the one before, or
// nullptr when the null form was installed. The caller keeps ownership.
Tutor* SetTutor(Tutor* tutor);

}  // namespace zh
