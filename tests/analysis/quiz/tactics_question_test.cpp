// The quiz's questions: the user's reply judged against the refutation through the
// game manager, the weak moves of the multiple-choice question, its builder over the
// table engine, a user move during the builder's search, the evaluation watch kept
// out of the builder's searches, and the answers' places.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "analysis/quiz/quiz_fixture.h"
#include "analysis/training/training_question.h"
#include "shell/message_ids.h"
#include "core/rules/scored_movelist.h"
#include "engines/engine_query.h"
#include "engines/engine_views.h"
#include "enginemodule/interface/records.h"

namespace zh::test {
namespace {

Move Coordinates(const std::string& uci) { return CoordinateMove(uci); }

TEST_F(QuizTest, TheUsersReplyIsJudgedAgainstTheRefutation) {
  // The engine (white) played 1.d4 allowing the tactic 1...d5 (as the table pretends).
  quizGame->settings.enginePlays = 1;
  const Position afterD4 = PositionAfter(Position(), "d2d4");
  struct Case {
    uint8_t quizMode;
    uint8_t tactic;
    const char* reply;
    std::string notation;
  };
  const std::string missed = services.texts[msg::M_GAME_QUIZ_MISSED];
  const Case cases[] = {
      {1, 1, "d7d5", "d7d5!1"},
      {1, 1, "e7e5", "e7e5!2 {" + missed + "} [Q]"},
      {1, 1, "d7d6", "d7d6!2 {" + missed + "} [Q]"},  // the same from square is not enough
      {1, 0, "e7e5", "e7e5"},
      {0, 1, "e7e5", "e7e5"},
  };
  for (const Case& c : cases) {
    quizGame->settings.quizMode = c.quizMode;
    Engine().Quiz.tactic = c.tactic;
    Engine().Quiz.refutation = Coordinates("d7d5");
    quizGame->NewGame(&afterD4);
    quizGame->PlayMove(Coordinates(c.reply));
    ASSERT_EQ(quizGame->Cursor().Ply(), 1) << c.reply;
    EXPECT_EQ(Dump(quizGame->Game().body.mainLine), c.notation) << c.reply << int{c.tactic} << int{c.quizMode};
    const GameMove& move = *quizGame->Cursor().GetMove(0);
    if (c.notation.find("[Q]") == std::string::npos) continue;
    // The question asks for the refutation, 10 points, 300 seconds.
    const auto* holder = dynamic_cast<const TrainingHolder*>(move.annotations->GetTraining());
    ASSERT_NE(holder, nullptr);
    const MoveInputItem* item = holder->CurrentMoveInput();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->AnswerCount(), 1);
    EXPECT_EQ(Move::FromCode(item->GetAnswer(0)).Equals(Coordinates("d7d5")), true);
    EXPECT_EQ(item->BestValue(), 10);
    EXPECT_EQ(item->time, 300);
  }
}

// Lines from white's view (`black` false) with the given first moves and values.
EvaluatedVariation Lines(const std::vector<std::pair<const char*, int>>& rows) {
  EvaluatedVariation lines;
  for (const auto& [move, value] : rows) {
    EvaluatedLine line;
    line.line.Append(Coordinates(move));
    line.value = EvalValue{kEvalCentipawns, static_cast<int16_t>(value), 0};
    lines.AddLine(line);
  }
  return lines;
}

std::vector<std::string> Chosen(const ScoredMoveList& list) {
  std::vector<std::string> moves;
  for (int i = 0; i < list.Count(); ++i) moves.push_back(Uci(list.MoveAt(i)));
  return moves;
}

TEST(SelectWeakMoves, TakesLosingMovesOfPlayableLines) {
  // Six lines, three of them near-best (60, 50, 40; 0 is 60 below the first); each
  // user move keyed by what it loses, most first.
  const std::vector<std::pair<const char*, int>> six = {{"a2a3", 60}, {"b2b3", 50}, {"c2c3", 40},
                                                          {"d2d3", 0},  {"e2e3", -40}, {"g2g3", -60}};
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> lines;
    bool black;
    int16_t firstKey;  // of g2g3, which starts the line valued -60 (not playable)
    std::vector<std::string> chosen;
  };
  std::vector<std::pair<const char*, int>> mirrored;
  for (const auto& [move, value] : six) mirrored.push_back({move, -value});
  const Case cases[] = {
      // e2e3 (-300) starts a playable line outside the near-best: taken; b2b3 (-200) a
      // near-best one; d2d3 (-100) loses too little outside them; c2c3 (-50) is near-best.
      {"the walk", six, false, -400, {"e2e3", "b2b3", "c2c3"}},
      {"the same for black", mirrored, true, -400, {"e2e3", "b2b3", "c2c3"}},
      {"a first move below -500 all the same", six, false, -501, {"e2e3", "b2b3", "c2c3", "g2g3"}},
      {"three lines", {{"a2a3", 60}, {"b2b3", 50}, {"e2e3", 40}}, false, -501, {}},
  };
  for (const Case& c : cases) {
    EvaluatedVariation lines = Lines(c.lines);
    ScoredMoveList scored, chosen;
    scored.Append(Coordinates("g2g3"), c.firstKey);
    scored.Append(Coordinates("e2e3"), -300);
    scored.Append(Coordinates("b2b3"), -200);
    scored.Append(Coordinates("d2d3"), -100);
    scored.Append(Coordinates("c2c3"), -50);
    scored.Append(Coordinates("a2a3"), 0);
    scored.Append(Coordinates("h2h3"), -20);  // after a key of 0: never reached
    EXPECT_EQ(SelectWeakMoves(lines, scored, chosen, c.black), static_cast<int>(c.chosen.size())) << c.name;
    EXPECT_EQ(Chosen(chosen), c.chosen) << c.name;
  }
}

TEST(PlaceAnswers, PutsTheAnswerInSlotRMod3AndTheOthersAfterIt) {
  const Move answer = Coordinates("c6d4"), other1 = Coordinates("e5d4"), other2 = Coordinates("d8e7");
  const char* const expected[3][3] = {{"c6d4", "e5d4", "d8e7"}, {"d8e7", "c6d4", "e5d4"}, {"e5d4", "d8e7", "c6d4"}};
  for (uint32_t r : {0u, 1u, 2u, 3u, 7u, 4294967295u}) {
    const AnswerSlots slots = PlaceAnswers(r, answer, other1, other2);
    EXPECT_EQ(slots.correct, static_cast<int>(r % 3));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Uci(slots.buttons[static_cast<size_t>(i)]), expected[r % 3][i]) << r;
      EXPECT_EQ(IsCorrectAnswer(slots, i), i == static_cast<int>(r % 3)) << r;
    }
  }
  // The core random source reaches every slot.
  RecordingServices services;
  std::set<int> reached;
  for (int i = 0; i < 30; ++i) reached.insert(PlaceAnswers(Random().Next(), answer, other1, other2).correct);
  EXPECT_EQ(reached, (std::set<int>{0, 1, 2}));
}

// The user (white) to move after 1.e4 e5 2.Nf3 Nc6: 3.Nd4 loses the knight.
class MultipleChoiceTest : public QuizTest {
 protected:
  struct View : MultipleChoiceView {
    void ShowQuestion(const Move& weak, const Move& answer, const Move& other1, const Move& other2) override {
      shown.push_back(Uci(weak) + " " + Uci(answer) + " " + Uci(other1) + " " + Uci(other2));
    }
    std::vector<std::string> shown;
  } view;

  MultipleChoiceTest() {
    steps->SetView(&view);
    quizGame->settings.enginePlays = 1;
    Engine().Params.SearchType = kLevelQuiz;
    Engine().Params.BookOn = 0;
    quizGame->NewGame(&position);
    quizGame->AssignEngineSide(1);
  }

  // The table: six playable lines with 3.Nd4 among them, the deep search after it and
  // its two lines at depth 1.
  std::string Table(int deep, const char* first, const char* second) {
    const Position after = PositionAfter(position, "f3d4");
    return TableKey(position) +
           " | 1 | 1 100 | cp 40 f1c4 | cp 35 f3d4 | cp 30 f1b5 | cp 25 b1c3 | cp 20 h2h3 | cp 15 a2a3\n" +
           TableKey(after) + " | 5 | 5 100 | cp " + std::to_string(deep) + " c6d4 f1c4\n" + TableKey(after) +
           " | 1 | 1 100 | cp 50 " + first + " | cp 0 " + second + "\n";
  }

  const Position position = PositionAfter(Position(), "e2e4 e7e5 g1f3 b8c6");
  EngineProbe probe;
};

TEST_F(MultipleChoiceTest, ATrapAbove150MakesTheQuestion) {
  // The trap is the deep value (black's 111 is white's -111) against the shallow 40:
  // 111 + 40 = 151.
  struct Case {
    int deep;
    const char* first;
    const char* second;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {110, "e5d4", "d8e7", {}},
      {111, "e5d4", "d8e7", {"f3d4 c6d4 e5d4 d8e7"}},
      {111, "c6d4", "e5d4", {}},  // the answer is one of the others
      {111, "e5d4", "c6d4", {}},
  };
  const std::string path = MakeEngine("Quiz", "");
  ASSERT_NE(AttachEngine(path), nullptr);
  for (const Case& c : cases) {
    std::ofstream(path + ".lines") << Table(c.deep, c.first, c.second);
    view.shown.clear();
    ClearNotes();
    steps->AskMultipleChoice();
    EXPECT_EQ(view.shown, c.shown) << c.deep << c.first;
    EXPECT_TRUE(Notes().empty()) << "the message line keeps the coach's words";
    const std::vector<std::string> notes = QuestionNotes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), "MCQ...");
    EXPECT_EQ(notes.back(), "...MCQ");
    EXPECT_NE(std::find(notes.begin(), notes.end(), "TrapDiff=" + std::to_string(c.deep + 40)), notes.end());
    EXPECT_EQ(Engine().Quiz.choiceRunning, 0);
    EXPECT_EQ(Engine().Params.SearchType, kLevelQuiz);
  }
}

// With the engine to move the question does not even begin: no search, no question and
// none of its notes; with the user to move it is asked and noted.
TEST_F(MultipleChoiceTest, NothingIsAskedWhileTheEngineIsToMove) {
  const std::string path = MakeEngine("Quiz", Table(111, "e5d4", "d8e7"));
  ASSERT_NE(AttachEngine(path), nullptr);
  quizGame->AssignEngineSide(0);
  ClearNotes();
  steps->AskMultipleChoice();
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(QuestionNotes(), std::vector<std::string>{});
  EXPECT_EQ(Notes(), std::vector<std::string>{});
  EXPECT_TRUE(SearchLog(path).empty());
  quizGame->AssignEngineSide(1);
  steps->AskMultipleChoice();
  EXPECT_EQ(view.shown.size(), 1u);
  const std::vector<std::string> notes = QuestionNotes();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.front(), "MCQ...");
}

// The builder's searches score the user's weak moves and positions after them, not the
// game: the evaluation watch and its profile keep none of their scores (the deep one
// is nine pawns), and the watch hears again afterwards. When the engine's own quiz
// decision begins during the searches (the user moved), the watch stays deaf for it.
TEST_F(MultipleChoiceTest, TheBuildersSearchesStayOutOfTheEvaluationWatch) {
  struct Profile : EvalProfileView {
    bool StoreScore(int ply, const EvalValue& score, int16_t depth) override {
      stored.push_back(std::to_string(ply) + ":" + std::to_string(score.value) + "/" + std::to_string(depth));
      return true;
    }
    std::vector<std::string> stored;
  } profile;
  ScopedEngineViews views{EngineViews{.profile = &profile}};
  const std::string path = MakeEngine("Quiz", Table(900, "e5d4", "d8e7"));
  ASSERT_NE(AttachEngine(path), nullptr);
  watch.OnNewPly(quizGame->Cursor().Ply());
  ASSERT_FALSE(watch.IsDisabled());
  steps->AskMultipleChoice();
  EXPECT_EQ(view.shown.size(), 1u);  // the builder searched, and found its question
  EXPECT_EQ(profile.stored, std::vector<std::string>{});
  EXPECT_EQ(watch.GetLastScore().kind, kEvalNone);
  EXPECT_FALSE(watch.IsDisabled());

  const auto pump = services.waitScript;
  bool decisionBegun = false;
  services.waitScript = [&](int32_t ms) {
    if (!decisionBegun && probe.IsSearching()) {
      // The user's move stops the builder, and the engine's answer begins a decision.
      decisionBegun = true;
      steps->StopMultipleChoice(Engine().Quiz);
      eng::PositionBlock block{};
      steps->PrepareSearch(Engine().Quiz, Engine(), block);
    }
    pump(ms);
  };
  steps->AskMultipleChoice();
  services.waitScript = pump;
  EXPECT_TRUE(decisionBegun);
  EXPECT_TRUE(watch.IsDisabled());
  EXPECT_EQ(profile.stored, std::vector<std::string>{});
  Engine().Quiz.EndDecision();
  EXPECT_FALSE(watch.IsDisabled());
}

TEST_F(MultipleChoiceTest, AUserMoveStopsTheBuilder) {
  const std::string path = MakeEngine("Quiz", Table(111, "e5d4", "d8e7"));
  ASSERT_NE(AttachEngine(path), nullptr);
  quizGame->settings.quizMode = 1;
  // The user moves while one of the builder's searches runs: the first one it waits for
  // (the table engine may answer the very first before the builder waits at all), or
  // the search after a weak move. No search follows the move.
  for (const bool duringWeakMove : {false, true}) {
    SCOPED_TRACE(duringWeakMove);
    quizGame->NewGame(&position);
    quizGame->AssignEngineSide(1);
    std::filesystem::remove(path + ".log");
    ClearNotes();
    bool moved = false;
    size_t linesAtMove = 0;
    const auto pump = services.waitScript;
    services.waitScript = [&](int32_t ms) {
      const std::vector<std::string> sofar = QuestionNotes();
      const bool weakMoveTried = std::any_of(sofar.begin(), sofar.end(), [](const std::string& line) {
        return line.rfind("Is it weak", 0) == 0;
      });
      if (!moved && probe.IsSearching() && (weakMoveTried || !duringWeakMove)) {
        moved = true;
        linesAtMove = sofar.size();
        quizGame->PlayMove(Coordinates("h2h3"));
      }
      pump(ms);
    };
    Move weak, answer, other1, other2;
    EXPECT_FALSE(steps->BuildMultipleChoice(Engine().Quiz, weak, answer, other1, other2));
    services.waitScript = pump;
    EXPECT_TRUE(moved);
    EXPECT_EQ(Engine().Quiz.choiceRunning, 0);
    EXPECT_EQ(Engine().Quiz.stopRequested, 1);
    // After the move no weak move is tried or judged.
    const std::vector<std::string> notes = QuestionNotes();
    for (size_t i = linesAtMove; i < notes.size(); ++i) {
      EXPECT_NE(notes[i].rfind("Is it weak", 0), 0u) << notes[i];
      EXPECT_NE(notes[i].rfind("TrapDiff", 0), 0u) << notes[i];
    }
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().rfind("End multiple choice: ", 0), 0u);
    EXPECT_TRUE(weak.IsNull());
    EXPECT_TRUE(WaitFor([&] { return Engine().PostCount == 0; }));
    // One search for the builder's lines and one for each weak move tried.
    const auto tried = std::count_if(notes.begin(), notes.end(),
                                     [](const std::string& line) { return line.rfind("Is it weak", 0) == 0; });
    if (duringWeakMove) {
      EXPECT_EQ(tried, 1);
    }
    EXPECT_EQ(SearchLog(path).size(), static_cast<size_t>(1 + tried));
  }
}

}  // namespace
}  // namespace zh::test
