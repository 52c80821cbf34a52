// Recording stand-ins for what the game manager talks to: the engine manager with a
// scripted move, the game window and the adjudication question.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/move_tree.h"
#include "engines/game/game_manager.h"
#include "engines/game/game_views.h"
#include "engines/time_control.h"

namespace zh::test {

// Replaces the partners a game manager calls through its links, so tests run without a search, a
// window or a dialog. Commands are kept as text in the engine double's log or in the window
// double's lists, while questions are answered from public fields the test sets first. Starting a
// search yields no move by itself: a test queues the reply in moves and then calls the manager's
// OnEngineMove, which fetches it through GetEngineMove.
class FakeEngineControl : public GameEngineControl {
 public:
  std::vector<std::string> calls;
  // Moves GetEngineMove hands out, in order; a null move when none is left.
  std::deque<Move> moves;
  int32_t score = 0;
  bool hasScore = true;
  int32_t elapsed = 0;
  std::string name = "Fake Engine";
  std::string level;
  std::vector<int> friendOutcomes;
  // The level type, the quiz's tactic alert and the engine object inside its search start.
  int levelType = 4;
  bool quizTactic = false;
  bool startingSearch = false;

  int Count(const std::string& call) const {
    int n = 0;
    // The comparison adds 1 or 0 and matches the whole text, so a call logged with an argument
    // needs it here too: "AddExtraTime 0", not "AddExtraTime".
    for (const auto& c : calls) n += c == call;
    return n;
  }

  bool HasEngine() const override { return true; }
  int LevelType() const override { return levelType; }
  bool HasQuizTactic() const override { return quizTactic; }
  bool IsStartingSearch() const override { return startingSearch; }
  Move GetEngineMove() override {
    calls.push_back("GetEngineMove");
    // The call is logged before this check, so a request that finds the queue empty still counts.
    if (moves.empty()) return {};
    Move move = moves.front();
    moves.pop_front();
    return move;
  }
  void StartEngineMove(const GameCursor&) override { calls.push_back("StartEngineMove"); }
  void StartPondering() override { calls.push_back("StartPondering"); }
  void CancelSearch() override { calls.push_back("CancelSearch"); }
  void SwitchClock(int ply) override { calls.push_back("SwitchClock " + std::to_string(ply)); }
  void PauseClock() override { calls.push_back("PauseClock"); }
  void AddExtraTime(int side) override { calls.push_back("AddExtraTime " + std::to_string(side)); }
  int32_t GetElapsed() const override { return elapsed; }
  std::string EngineName() const override { return name; }
  bool SupportsDeviceOpponent() const override { return deviceOpponent; }
  bool deviceOpponent = false;
  std::string LevelDescription() const override { return level; }
  bool GetScore(EvalValue& value) const override {
    // Without a score, value stays untouched and the caller has to go by the result.
    if (!hasScore) return false;
    value = EvalValue{kEvalCentipawns, static_cast<int16_t>(score), 0};
    return true;
  }
  int CountFriendGame(int outcome) override {
    friendOutcomes.push_back(outcome);
    return 7;
  }
  void SetHandicapStrength(int level) override { calls.push_back("SetHandicapStrength " + std::to_string(level)); }
  // The engine object's clock that a loaded game's move times fill.
  TimeControl clock;
  void FillClockFromGame(std::span<const int32_t> times) override { clock.FillFromMoveTimes(times); }
};

class FakeWindow : public GameWindowView {
 public:
  std::vector<std::string> lines;
  std::vector<std::string> diagrams;
  int gotoAnswer = -1;
  bool trainingOpen = false;
  int trainingOpened = 0;
  std::vector<int> pieceSetStyles;

  void ShowMessageLine(const std::string& text) override { lines.push_back(text); }
  void UpdateQuizDisplay() override { ++quizAlerts; }
  int quizAlerts = 0;
  int GotoPlyDialog(int) override { return gotoAnswer; }
  void ShowDiagram(const Board&, const std::string& arrows) override { diagrams.push_back(arrows); }
  // trainingOpened keeps counting across closings, which tells a reopened dialog from one that
  // stayed open.
  void OpenTrainingDialog(uint8_t) override { trainingOpen = true, ++trainingOpened; }
  void CloseTrainingDialog() override { trainingOpen = false; }
  bool IsTrainingDialogOpen() const override { return trainingOpen; }
  // The evaluations by ply of the line the profile was last loaded from.
  std::map<int, int> profile;
  int profileLoads = 0;
  void LoadProfileFromGame(const MoveLine& line) override {
    ++profileLoads;
    // A load replaces the whole profile; without this, old entries would survive at plies where
    // the new line has no evaluation.
    profile.clear();
    // Keys are zero-based move indexes, so in a game White begins, Black's first reply is 1. Moves
    // without an engine evaluation get no entry, not a zero.
    for (int i = 0; i < line.Count(); ++i)
      if (const GameMove* move = line.GetMove(i); move && move->annotations && move->annotations->HasEngineEval())
        profile[i] = move->annotations->GetEngineEval().value;
  }
};

class FakeAdjudication : public AdjudicationAsker {
 public:
  std::vector<int> outlooks;
  int answer = 1;
  int32_t code = kDraw;
  int Ask(int outlook, int32_t& out) override {
    outlooks.push_back(outlook);
    // A zero answer is the user's cancel: out keeps the caller's value and only the outlook is
    // recorded.
    if (answer) out = code;
    return answer;
  }
};

}  // namespace zh::test
