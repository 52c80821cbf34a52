// The quiz's decision over the table engine: which move it plays after the
// multi-line search, the reply searches of its candidates and the refutation search,
// the searches it costs, its message lines, and the evaluation watch around it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/quiz/quiz_fixture.h"
#include "enginemodule/interface/records.h"

namespace zh::test {
namespace {

const Position kStart;
// The engine's (white's) lines at the start: eight near-best moves.
const char* const kCandidates[] = {"e2e4", "d2d4", "g1f3", "c2c4", "b1c3", "e2e3", "d2d3", "g2g3"};

// The multi-line row of the start with the given white values; `count` lines.
std::string StartRow(const std::vector<int>& values) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < values.size(); ++i) lines.push_back("cp " + std::to_string(values[i]) + " " + kCandidates[i]);
  return Row(kStart, lines);
}

// The row of a candidate's reply search: `value` is the engine's (white's) view, the
// table holds black's.
std::string ReplyRow(const std::string& candidate, int value, const std::string& reply = "e7e5") {
  return Row(PositionAfter(kStart, candidate), {"cp " + std::to_string(-value) + " " + reply});
}

// Reply rows of every candidate: `value`, but `worstValue` for `worst`.
std::string ReplyRows(int value, const std::string& worst, int worstValue) {
  std::string rows;
  for (const char* candidate : kCandidates) rows += ReplyRow(candidate, candidate == worst ? worstValue : value);
  return rows;
}

// The refutation search after `worst` at the level's depth: black's two best replies,
// black's values. It goes before the reply rows of the same position.
std::string RefutationRow(const std::string& worst, const std::string& first, int firstValue, int secondValue,
                          int level = 0) {
  const int depth = std::min(QuizDepth(level, "", 0) + 1, 7);
  std::string row = Row(PositionAfter(kStart, worst),
                        {"cp " + std::to_string(firstValue) + " " + first, "cp " + std::to_string(secondValue) + " g8f6"});
  return row.replace(row.find(" | * | "), 7, " | " + std::to_string(depth) + " | ");
}

int CountLines(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

TEST_F(QuizTest, TheDecisionPlaysTheBestOrTheWorstCandidate) {
  // Every candidate's reply search gives the best value but d2d4's; e2e4 is the first
  // candidate and so the best of equals. After 1.d4 the reply d7d5 holds its material
  // (key 0), e7e5 loses its pawn to dxe5.
  struct Case {
    const char* name;
    int level;
    int best;   // e2e4's reply value
    int worst;  // d2d4's reply value
    const char* refutation;
    int gap;  // between the refutation search's two lines
    const char* played;
    int tactic;
    bool tooBadOrGood;
  };
  const Case cases[] = {
      {"diff 150", 0, 0, -150, "d7d5", 300, "e2e4", 0, false},
      {"diff 151", 0, 0, -151, "d7d5", 300, "d2d4", 1, false},
      {"best exactly 600", 0, 600, 449, "d7d5", 300, "e2e4", 0, true},
      {"best 599", 0, 599, 448, "d7d5", 300, "d2d4", 1, false},
      {"best exactly -300 at level 0", 0, -300, -451, "d7d5", 300, "e2e4", 0, true},
      {"best -299 at level 0", 0, -299, -450, "d7d5", 300, "d2d4", 1, false},
      {"best exactly -200 at level 1", 1, -200, -351, "d7d5", 300, "e2e4", 0, true},
      {"best -199 at level 1", 1, -199, -350, "d7d5", 300, "d2d4", 1, false},
      {"best exactly -200 at level 2", 2, -200, -351, "d7d5", 300, "e2e4", 0, true},
      {"replies 100 apart", 0, 0, -400, "d7d5", 100, "e2e4", 0, false},
      {"replies 101 apart", 0, 0, -400, "d7d5", 101, "d2d4", 1, false},
      {"refutation loses its pawn", 0, 0, -400, "e7e5", 300, "e2e4", 0, false},
      {"all candidates equal", 0, 0, 0, "d7d5", 300, "e2e4", 0, false},
  };
  const std::string path = MakeEngine("Quiz", "");
  ASSERT_NE(AttachEngine(path), nullptr);
  for (const Case& c : cases) {
    std::ofstream(path + ".lines") << RefutationRow("d2d4", c.refutation, 200, 200 - c.gap, c.level)
                                   << StartRow({30, 25, 20, 15, 10, 5, 0, -5}) << ReplyRows(c.best, "d2d4", c.worst);
    EXPECT_EQ(PlayQuizMove(kStart, c.level), c.played) << c.name;
    EXPECT_EQ(Engine().Quiz.tactic, c.tactic) << c.name;
    EXPECT_EQ(Engine().Quiz.active, 0) << c.name;
    EXPECT_EQ(CountLines(Notes(), "Position too bad/good, allow no tactics"), c.tooBadOrGood ? 1 : 0) << c.name;
    const bool refuted = CountLines(Notes(), "d2-d4 is WORST move") == 1;
    const int diff = c.best - c.worst;
    EXPECT_EQ(refuted, diff > 150 && !c.tooBadOrGood) << c.name;
    if (refuted && c.gap <= 100) {
      EXPECT_EQ(CountLines(Notes(), "d2-d4 .. refuted easily/reply forced"), 1) << c.name;
    }
    if (c.tactic == 1) {
      Move refutation;
      ASSERT_TRUE(Engine().Quiz.GetRefutation(refutation)) << c.name;
      EXPECT_EQ(Uci(refutation), c.refutation) << c.name;
    }
  }
}

TEST_F(QuizTest, TheCandidatesAreTheNearBestLinesButAtLeastFour) {
  // The candidate count is min(lines, max(near-best, 4)); only the near-best lines can
  // be the worst. Each case: white's values of the lines, d2d4's and g1f3's reply
  // values, the candidates tested, the move played.
  struct Case {
    std::vector<int> values;
    int d4, f3;
    int candidates;
    const char* played;
  };
  const Case cases[] = {
      {{30, 25, 20}, 0, -400, 3, "g1f3"},                          // three lines: all tested
      {{30, 25, -40, -45, -50, -55, -60, -65}, 0, -400, 4, "e2e4"},  // two near-best: four tested, g1f3 not the worst
      {{30, 25, -40, -45, -50, -55, -60, -65}, -400, 0, 4, "d2d4"},  // the second near-best is
      {{30, 25, 20, 15, 10, 5, -60, -65}, 0, -400, 6, "g1f3"},     // six near-best
  };
  const std::string path = MakeEngine("Quiz", "");
  ASSERT_NE(AttachEngine(path), nullptr);
  for (const Case& c : cases) {
    const std::string worst = c.d4 < c.f3 ? "d2d4" : "g1f3";
    std::filesystem::remove(path + ".log");
    std::ofstream(path + ".lines") << RefutationRow(worst, worst == "d2d4" ? "d7d5" : "d7d6", 200, 0)
                                   << StartRow(c.values) << ReplyRow("d2d4", c.d4) << ReplyRow("g1f3", c.f3);
    const std::string played = PlayQuizMove(kStart, 0);
    EXPECT_EQ(played, c.played) << c.candidates;
    EXPECT_EQ(CountLines(Notes(), "NLINES = " + std::to_string(c.candidates)), 1) << c.candidates;
    // The log: the multi-line search, one reply search a candidate, the refutation.
    const std::vector<std::string> log = SearchLog(path);
    ASSERT_EQ(static_cast<int>(log.size()), 1 + c.candidates + (played == "e2e4" ? 0 : 1)) << c.candidates;
  }
}

TEST_F(QuizTest, ADecisionCostsOneSearchACandidateAndOneRefutation) {
  // Level 0: the multi-line search at depth 1 with 8 lines, a reply search of depth 5
  // for each candidate, the refutation with 2 lines at depth 6; level 1 asks 6 lines
  // and searches one ply deeper.
  for (const int level : {0, 1}) {
    const std::string path = MakeEngine("Quiz", RefutationRow("d2d4", "d7d5", 200, 0, level) +
                                                    StartRow({30, 25, 20, 15, 10, 5, 0, -5}) + ReplyRow("d2d4", -400));
    if (level == 0) {
      ASSERT_NE(AttachEngine(path), nullptr);
    }
    ASSERT_EQ(PlayQuizMove(kStart, level), "d2d4");
    const int lines = level == 0 ? 8 : 6;
    std::vector<std::string> expected{TableKey(kStart) + " | 1 | " + std::to_string(lines)};
    for (int i = 0; i < lines; ++i)
      expected.push_back(TableKey(PositionAfter(kStart, kCandidates[i])) + " | " + std::to_string(5 + level) + " | 1");
    expected.push_back(TableKey(PositionAfter(kStart, "d2d4")) + " | " + std::to_string(6 + level) + " | 2");
    EXPECT_EQ(SearchLog(path), expected) << level;
  }
}

TEST_F(QuizTest, TheMessageLinesOfADecisionMatchTheFixture) {
  const std::string path = MakeEngine("Quiz", RefutationRow("d2d4", "d7d5", 200, 0) +
                                                  StartRow({30, 25, 20, 15, 10, 5, 0, -5}) + ReplyRow("e2e4", 20, "e7e5") +
                                                  ReplyRow("d2d4", -400, "d7d5") + ReplyRow("g1f3", 35, "g8f6"));
  ASSERT_NE(AttachEngine(path), nullptr);
  ASSERT_EQ(PlayQuizMove(kStart, 0), "d2d4");
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/tests/data/quiz/decision_lines.txt");
  std::vector<std::string> expected;
  for (std::string line; std::getline(in, line);) expected.push_back(line);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Notes(), expected);
}

TEST_F(QuizTest, PrepareSearchFillsTheDepthAndLinesOfTheLevel) {
  struct Case {
    int level;
    int16_t depth, lines;
  };
  const Case cases[] = {{0, 1, 8}, {1, 1, 6}, {2, 3, 6}, {3, 9, 2}};
  for (const Case& c : cases) {
    TacticsQuiz quiz;
    quiz.level = static_cast<int16_t>(c.level);
    eng::PositionBlock block{};
    block.depth = 9, block.lines_wanted = 2, block.mode = 1;
    steps->PrepareSearch(quiz, Engine(), block);
    EXPECT_EQ(block.mode, 2) << c.level;
    EXPECT_EQ(block.depth, c.depth) << c.level;
    EXPECT_EQ(block.lines_wanted, c.lines) << c.level;
    EXPECT_EQ(quiz.active, 1);
    EXPECT_TRUE(watch.IsDisabled());
    steps->EndDecision(quiz);
    EXPECT_FALSE(watch.IsDisabled());
  }
  // The reply searches' depth by level; the other brand's engines search one less.
  for (int level = 0; level < 3; ++level) {
    EXPECT_EQ(QuizDepth(level, "Quiz", 0), 5 + level);
    EXPECT_EQ(QuizDepth(level, "Pelta test", 0), 4 + level);
  }
  EXPECT_EQ(QuizDepth(3, "Pelta test", 12), 12);
}

TEST_F(QuizTest, TheWatchIgnoresTheQuizsSearchesAndHearsTheNextOne) {
  // The watch lights the search display's lamp at every report it judges.
  struct Lamp : SearchView {
    void SetLamp(int) override { ++calls; }
    int calls = 0;
  } lamp;
  ScopedEngineViews views(EngineViews{.search = &lamp});
  const std::string path = MakeEngine("Quiz", RefutationRow("d2d4", "d7d5", 200, 0) +
                                                  StartRow({30, 25, 20, 15, 10, 5, 0, -5}) + ReplyRow("d2d4", -400));
  ASSERT_NE(AttachEngine(path), nullptr);
  ASSERT_EQ(PlayQuizMove(kStart, 0), "d2d4");
  EXPECT_EQ(SearchLog(path).size(), 10u);
  EXPECT_EQ(lamp.calls, 0);
  EXPECT_FALSE(watch.IsDisabled());
  // A normal search afterwards is heard.
  Engine().Params.SearchType = kLevelFixedDepth;
  Engine().Params.SearchDepth = 3;
  Engine().SetPosition(kStart);
  moved = false;
  ASSERT_TRUE(Engine().StartSearch());
  ASSERT_TRUE(WaitFor([&] { return moved; }));
  EXPECT_GT(lamp.calls, 0);
}

TEST_F(QuizTest, AnEngineWithoutSeveralLinesPlaysItsOwnMove) {
  // The engine answers with its main line only: the decision ends at once with that
  // move, and the watch hears the next search.
  const std::string path = MakeEngine("Quiz", Row(kStart, {"main 40 c2c4 e7e5"}));
  ASSERT_NE(AttachEngine(path), nullptr);
  EXPECT_EQ(PlayQuizMove(kStart, 0), "c2c4");
  EXPECT_EQ(Engine().Quiz.active, 0);
  EXPECT_EQ(Engine().Quiz.tactic, 0);
  EXPECT_EQ(Engine().Quiz.lines, nullptr);
  EXPECT_FALSE(watch.IsDisabled());
  EXPECT_EQ(SearchLog(path).size(), 1u);
  // The next decision works as ever.
  std::ofstream(path + ".lines") << RefutationRow("d2d4", "d7d5", 200, 0) << StartRow({30, 25, 20, 15, 10, 5, 0, -5})
                                 << ReplyRow("d2d4", -400);
  EXPECT_EQ(PlayQuizMove(kStart, 0), "d2d4");
}

TEST_F(QuizTest, ACancelledDecisionLeavesTheWatchHearing) {
  const std::string path = MakeEngine("Quiz", StartRow({30, 25, 20, 15, 10, 5, 0, -5}));
  ASSERT_NE(AttachEngine(path), nullptr);
  Engine().Params.SearchType = kLevelQuiz;
  Engine().Params.BookOn = 0;
  Engine().Quiz.level = 0;
  Engine().SetPosition(kStart);
  moved = false;
  Engine().MoveReadyLink = CallbackLink(&moved, [](void* flag, std::intptr_t) -> int32_t {
    *static_cast<bool*>(flag) = true;
    return 0;
  });
  ASSERT_TRUE(Engine().StartSearch());
  EXPECT_TRUE(watch.IsDisabled());
  Engine().CancelSearch();
  EXPECT_EQ(Engine().Quiz.active, 0);
  EXPECT_FALSE(watch.IsDisabled());
  EXPECT_TRUE(WaitFor([&] { return Engine().PostCount == 0; }));
  EXPECT_FALSE(moved);
}

TEST_F(QuizTest, TheBuildersSearchesAreHandledWithoutTheQuiz) {
  // While the multiple-choice builder runs, a search end at level 16 is the engine's
  // own: no candidate search follows and the engine plays its best line.
  const std::string path = MakeEngine("Quiz", RefutationRow("d2d4", "d7d5", 200, 0) +
                                                  StartRow({30, 25, 20, 15, 10, 5, 0, -5}) + ReplyRow("d2d4", -400));
  ASSERT_NE(AttachEngine(path), nullptr);
  Engine().Quiz.choiceRunning = 1;
  EXPECT_EQ(PlayQuizMove(kStart, 0), "e2e4");
  EXPECT_EQ(SearchLog(path).size(), 1u);
  EXPECT_EQ(Engine().Quiz.active, 0);
  EXPECT_FALSE(watch.IsDisabled());
  Engine().Quiz.choiceRunning = 0;
  EXPECT_EQ(PlayQuizMove(kStart, 0), "d2d4");
}

}  // namespace
}  // namespace zh::test
