// The tactics quiz over the table engine: the job fixture's engine manager and engine
// object, a game manager whose message line is recorded, the quiz's steps installed
// over it, the steps' working notes (the recorded message lines), and the evaluation
// watch.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/jobs/job_fixture.h"
#include "analysis/quiz/tactics_steps.h"
#include "engines/eval_watch.h"
#include "engines/search_params.h"

namespace zh::test {

class MessageLineWindow : public GameWindowView {
 public:
  void ShowMessageLine(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// The coordinates of a move: "e2e4", "e7e8q".
inline std::string Uci(const Move& move) {
  if (move.IsNull()) return "";
  std::string s = SquareName(move.from) + SquareName(move.to);
  if ((move.kind & kPromotion) && move.promotion >= 2 && move.promotion <= 5) s += "??qnbr"[move.promotion];
  return s;
}

// The move of coordinates such as "d7d5".
inline Move CoordinateMove(const std::string& uci) {
  int from = 0, to = 0, promotion = 0;
  ParseCoordinates(uci, from, to, promotion);
  return Move::FromSquares(from, to, promotion);
}

inline Position PositionAfter(Position position, const std::string& moves) {
  std::istringstream in(moves);
  for (std::string token; in >> token;) {
    int from = 0, to = 0, promotion = 0;
    ParseCoordinates(token, from, to, promotion);
    position.MakeMoveSquares(from, to, promotion);
  }
  return position;
}

// One row of the table engine for `position`: any depth, the lines as written.
inline std::string Row(const Position& position, const std::vector<std::string>& lines) {
  std::string text = TableKey(position) + " | * | 10 1000";
  for (const std::string& line : lines) text += " | " + line;
  return text + "\n";
}

class QuizTest : public JobTest {
 protected:
  QuizTest() {
    GameManager::Links links;
    links.window = &window;
    quizGame = std::make_unique<GameManager>(links);
    steps = std::make_unique<TacticsSteps>(quizGame.get(), nullptr);
    SetQuizSteps(steps.get());
  }
  ~QuizTest() override { SetQuizSteps(nullptr); }

  // One engine move at level type 16 from `position` (the quiz game's position too):
  // the move chosen, "" when the engine reported none.
  std::string PlayQuizMove(const Position& position, int level) {
    ClearNotes();
    quizGame->NewGame(&position);
    ChessEngine& engine = Engine();
    engine.Params.SearchType = kLevelQuiz;
    engine.Params.BookOn = 0;
    engine.Quiz.level = static_cast<int16_t>(level);
    engine.SetPosition(position);
    moved = false;
    engine.MoveReadyLink = CallbackLink(&moved, [](void* flag, std::intptr_t) -> int32_t {
      *static_cast<bool*>(flag) = true;
      return 0;
    });
    if (!engine.StartSearch()) return "";
    EXPECT_TRUE(WaitFor([&] { return moved; }));
    Move move;
    if (!moved || !engine.ChooseMove(move)) return "";
    return Uci(move);
  }

  // The steps' working notes on the message line since the last ClearNotes, in order.
  std::vector<std::string> Notes() const { return window.lines; }
  // The multiple-choice question's notes since the last ClearNotes: they go to the dump
  // window, since the question comes while the message line holds the coach's words.
  std::vector<std::string> QuestionNotes() const {
    std::vector<std::string> notes;
    for (size_t i = dumpFrom_; i < services.calls.size(); ++i)
      if (services.calls[i].rfind("Dump: ", 0) == 0) notes.push_back(services.calls[i].substr(6));
    return notes;
  }
  void ClearNotes() {
    window.lines.clear();
    dumpFrom_ = services.calls.size();
  }
  size_t dumpFrom_ = 0;

  MessageLineWindow window;
  std::unique_ptr<GameManager> quizGame;
  std::unique_ptr<TacticsSteps> steps;
  EvalWatch watch;
  bool moved = false;
};

}  // namespace zh::test
