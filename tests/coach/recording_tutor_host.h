// A move tutor's host and display that record what the tutor asks of them: the
// engine's results are set by the test, the evaluation ends when the test says so,
// and scripts run inside the query's wait and inside each event pump.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coach/move_commentator.h"
#include "coach/move_tutor_host.h"
#include "database/game/annotation_values.h"
#include "database/game/game_cursor.h"
#include "support/test_fen.h"

namespace zh::test {

inline std::string UciOf(const Move& m) {
  return UciMove(MoveCode(static_cast<uint8_t>(m.from), static_cast<uint8_t>(m.to), m.kind, m.promotion));
}

class NoBook final : public BookMoves {
 public:
  std::vector<Move> GameBookMoves(const GameCursor&) override { return {}; }
};

class RecordingTutorHost final : public MoveTutorHost {
 public:
  explicit RecordingTutorHost(GameCursor& cursor) : cursor_(&cursor) {}

  std::vector<std::string> calls;
  EvaluatedVariation lines;  // the engine's evaluated lines
  EvaluatedVariation main;   // its main line and score
  EvaluatedVariation query;  // the query's answer
  bool hasMain = false;
  int depth = 3;
  bool inBook = false;
  bool evaluating = false;
  int queries = 0;
  int pumps = 0;
  std::function<void()> inQuery;  // runs inside the query's wait
  std::function<void()> onPump;
  std::vector<CallbackLink> listeners;
  CallbackLink done;
  MarkList shownMarks;

  void SetCursor(GameCursor& cursor) { cursor_ = &cursor; }
  // The evaluation ends and its handler hears of it.
  void FinishEvaluation() {
    evaluating = false;
    const CallbackLink link = done;
    done.Clear();
    link.Call(0);
  }
  // An engine report to every info listener.
  void Report() {
    const std::vector<CallbackLink> copy = listeners;
    for (const CallbackLink& l : copy) l.Call(0);
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }

  GameCursor& Cursor() override { return *cursor_; }
  void ShowArrow(const Move& move, int colour) override {
    calls.push_back("ShowArrow " + UciOf(move) + " " + std::to_string(colour));
  }
  void ShowMarks(const MarkList& marks) override {
    shownMarks = marks;
    calls.push_back("ShowMarks");
  }
  void RedrawBoard() override { calls.push_back("RedrawBoard"); }
  void PlayMove(const Move& move) override { calls.push_back("PlayMove " + UciOf(move)); }
  void ResumeClock() override { calls.push_back("ResumeClock"); }
  bool RunQuery(const GameCursor&, const std::function<bool()>& interrupted) override {
    ++queries;
    calls.push_back("RunQuery");
    if (inQuery) inQuery();
    return !interrupted();
  }
  EvaluatedVariation QueryLine() override { return query; }
  void StopQuery() override { calls.push_back("StopQuery"); }
  bool StartEvaluation(const GameCursor&, CallbackLink link) override {
    calls.push_back("StartEvaluation");
    done = link;
    evaluating = true;
    return true;
  }
  // The engine takes its time to stop: the test ends the evaluation.
  void StopEvaluation() override { calls.push_back("StopEvaluation"); }
  bool IsEvaluating() const override { return evaluating; }
  void RestoreMoveCallback() override { calls.push_back("RestoreMoveCallback"); }
  void CancelSearch() override { calls.push_back("CancelSearch"); }
  void AddInfoListener(CallbackLink listener) override { listeners.push_back(listener); }
  void RemoveInfoListener(CallbackLink listener) override {
    std::erase(listeners, listener);
    calls.push_back("RemoveInfoListener");
  }
  bool EvaluatedLines(EvaluatedVariation& out) override {
    out = lines;
    return lines.LineCount() > 0;
  }
  bool MainLine(EvaluatedVariation& out) override {
    out = main;
    return hasMain;
  }
  int Depth() override { return depth; }
  bool InBook() override { return inBook; }
  std::unique_ptr<BookMoves> MakeBook() override { return std::make_unique<NoBook>(); }
  Chatter* Voice() override { return nullptr; }
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump();
  }

 private:
  GameCursor* cursor_;
};

class RecordingTutorDisplay final : public MoveTutorDisplay {
 public:
  std::vector<std::string> entries;
  std::string line, move;
  int selected = -1;
  std::function<void()> onAdd;

  void ClearList() override { entries.clear(); }
  void AddEntry(const std::string& text) override {
    entries.push_back(text);
    if (onAdd) onAdd();
  }
  int SelectedRow() const override { return selected; }
  void SetLineText(const std::string& text) override { line = text; }
  void SetMoveText(const std::string& text) override { move = text; }
};

}  // namespace zh::test
