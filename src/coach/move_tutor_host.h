// What the move tutor reaches outside itself: the game it follows and the board, the
// current engine object with its two searches, the GUI thread's events, and the
// window that shows the candidates. The program's host is program_tutor_host.h; tests
// drive the tutor through recording ones.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/rules/move.h"
#include "core/rules/variation.h"
#include "core/services.h"

namespace zh {

class BookMoves;
class Chatter;
class GameCursor;
class MarkList;

class MoveTutorHost {
 public:
  virtual ~MoveTutorHost() = default;

  // The game and the board.
  virtual GameCursor& Cursor() = 0;
  virtual void ShowArrow(const Move& move, int colour) = 0;
  // The board's marks cleared, then these shown.
  virtual void ShowMarks(const MarkList& marks) = 0;
  virtual void RedrawBoard() = 0;
  virtual void PlayMove(const Move& move) = 0;
  // The engine manager's clock runs again while a game is being played.
  virtual void ResumeClock() = 0;

  // The engine's main line for the cursor's position (one line, four seconds a move).
  // Waits with events running until the answer comes, StopQuery is called or
  // `interrupted` holds; true when answered, the line then in QueryLine.
  virtual bool RunQuery(const GameCursor& cursor, const std::function<bool()>& interrupted) = 0;
  virtual EvaluatedVariation QueryLine() = 0;
  virtual void StopQuery() = 0;

  // The evaluation of every move of the cursor's position; `done` is called once when
  // it ends. False when it could not start (no engine).
  virtual bool StartEvaluation(const GameCursor& cursor, CallbackLink done) = 0;
  virtual void StopEvaluation() = 0;
  virtual bool IsEvaluating() const = 0;
  // The engine's saved move callback becomes the active one again.
  virtual void RestoreMoveCallback() = 0;
  // Cancels whatever the engine searches.
  virtual void CancelSearch() = 0;
  virtual void AddInfoListener(CallbackLink listener) = 0;
  virtual void RemoveInfoListener(CallbackLink listener) = 0;

  // The engine's results: the evaluated lines best first (false without any), the
  // main line with its score, the depth of its search and whether it plays from book.
  virtual bool EvaluatedLines(EvaluatedVariation& lines) = 0;
  virtual bool MainLine(EvaluatedVariation& line) = 0;
  virtual int Depth() = 0;
  virtual bool InBook() = 0;

  // What a new commentary is made with: the current engine's book moves, the coach.
  virtual std::unique_ptr<BookMoves> MakeBook() = 0;
  virtual Chatter* Voice() = 0;

  // Lets the pending events of the GUI thread run once.
  virtual void PumpEvents() = 0;
};

// The tutor's window: the list of candidates, the line text and the move text.
class MoveTutorDisplay {
 public:
  virtual ~MoveTutorDisplay() = default;
  virtual void ClearList() = 0;
  virtual void AddEntry(const std::string& text) = 0;
  // The selected row, -1 when none.
  virtual int SelectedRow() const = 0;
  virtual void SetLineText(const std::string& text) = 0;
  virtual void SetMoveText(const std::string& text) = 0;
};

}  // namespace zh
