// The scoring of one question on a fake clock, its button and its score rows.
#include "analysis/training/question_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/message_ids.h"
#include "support/recording_services.h"

namespace zh {
namespace {

MoveCode M(int from, int to) {
  return MoveCode(static_cast<uint8_t>(from), static_cast<uint8_t>(to), 0, 0);
}
const MoveCode kBest = M(33, 35);   // e2-e4
const MoveCode kOther = M(25, 27);  // d2-d4
const MoveCode kWrong = M(14, 15);  // b7-b8 is no answer

MoveInputItem Item(int time, int bestValue, int otherValue) {
  MoveInputItem item;
  item.time = time;
  item.maxPoints = static_cast<int16_t>(bestValue);
  item.AddAnswer(kBest);
  item.AddAnswer(kOther);
  item.SetAnswerValue(kBest, bestValue);
  item.SetAnswerValue(kOther, otherValue);
  return item;
}

// ComputePoints gives the time bonus and the penalties on a value; the item's score is
// the answer's share of the question's points, the best answer at once and without
// help scoring them in full, lowered in ComputePoints' proportions.
TEST(QuestionSession, PointsByTimeHelpsRetriesAndSolution) {
  struct Case {
    const char* name;
    int seconds;
    bool help1, help2, solution;
    int retries;
    MoveCode move;
    int value;     // of kBest, and the question's points
    int computed;  // ComputePoints of the move's value: points + bonus
    int score;     // of the question's points
  };
  const std::vector<Case> cases = {
      {"quick", 10, false, false, false, 0, kBest, 6, 8, 6},
      {"before half time", 30, false, false, false, 0, kBest, 6, 7, 5},
      {"after half time", 60, false, false, false, 0, kBest, 6, 6, 5},
      {"both helps", 10, true, true, false, 0, kBest, 6, 4, 2},
      {"one help", 10, true, false, false, 0, kBest, 6, 5, 3},
      {"one retry, value 2", 60, false, false, false, 1, kBest, 2, 1, 1},
      {"after the solution", 10, false, false, true, 0, kOther, 6, 0, 0},
      {"a wrong move", 10, false, false, false, 0, kWrong, 6, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingServices services;
    MoveInputItem item = Item(100, c.value, c.value > 5 ? 5 : 1);
    QuestionSession session(item, false, 30, 0);
    if (c.help1) session.UseHelp1();
    if (c.help2) session.UseHelp2();
    if (c.solution) session.ShowSolution();
    for (int r = 0; r < c.retries; ++r) session.Retry();
    services.ticks += static_cast<uint64_t>(c.seconds) * 1000;
    const QuestionPoints computed = session.ComputePoints(item.GetAnswerValue(c.move));
    EXPECT_EQ(computed.points + computed.bonus, c.computed);
    EXPECT_EQ(session.OnUserMove(c.move), c.move.from == kBest.from);
    EXPECT_EQ(item.score, c.score);
    EXPECT_EQ(item.answered, 1);
  }
}

// A mate question as the generator writes it: 240 points, the mate worth 4, a wrong
// move worth nothing. A wrong move after a help is on the question's scale too: the
// help's penalty on nothing rounds to no point, not to -1 of the answer's own scale.
TEST(QuestionSession, AWrongMoveAfterAHelpScoresOnTheQuestionsScale) {
  struct Case {
    const char* name;
    bool help1, help2;
    MoveCode move;
    std::string scored;
  };
  const std::vector<Case> cases = {
      {"wrong, no help", false, false, kWrong, "0/240"},
      {"wrong after a help", true, false, kWrong, "0/240"},
      {"wrong after both helps", true, true, kWrong, "0/240"},
      {"the mate after a help", true, false, kBest, "135/240"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingServices services;
    MoveInputItem item = Item(100, 4, 2);
    item.maxPoints = 240;
    QuestionSession session(item, false, 240, 0);
    if (c.help1) session.UseHelp1();
    if (c.help2) session.UseHelp2();
    services.ticks += 10000;
    session.OnUserMove(c.move);
    EXPECT_EQ(session.ScoreLines(true)[0].value, c.scored);
  }
}

TEST(QuestionSession, TheLowestAttemptCountsAndTimeRunsOut) {
  test::RecordingServices services;
  MoveInputItem item = Item(0, 6, 2);
  QuestionSession session(item, true, 0, 0);
  EXPECT_EQ(session.Allowance(), QuestionSession::kMinAllowance);
  services.ticks = 1000;
  EXPECT_FALSE(session.OnUserMove(kOther));  // a third of 6, and a fifth of that as bonus
  EXPECT_EQ(item.score, 2);
  session.Retry();
  EXPECT_TRUE(session.OnUserMove(kBest));  // 6 less a quarter for the retry is not lower
  EXPECT_EQ(item.score, 2);
  services.ticks = 4000;
  EXPECT_TRUE(session.OnTick());
  EXPECT_EQ(session.Remaining(), 1);
  services.ticks = 5000;
  EXPECT_FALSE(session.OnTick());
  EXPECT_TRUE(session.TimedOut());
  EXPECT_EQ(session.ComputePoints(6).points, 0);
  EXPECT_EQ(session.ComputePoints(-3).points, -3);
}

TEST(QuestionSession, ButtonFollowsHelpsMovesAndTheSolution) {
  test::RecordingServices services;
  MoveInputItem plain = Item(100, 6, 2);
  QuestionSession noHelps(plain, false, 10, 0);
  EXPECT_EQ(noHelps.ButtonState(), QuestionButton::kSolution);

  MoveInputItem helped = Item(100, 6, 2);
  helped.SetText(kFirstHelpGroup, 0, kTextVariant, "Look at e4.");
  helped.SetText(kSecondHelpGroup, 0, kSoundVariant, "hint.wav");  // a sound alone counts
  QuestionSession session(helped, false, 10, 0);
  EXPECT_EQ(session.ButtonState(), QuestionButton::kHelp1);
  EXPECT_EQ(QuestionSession::ButtonTextId(session.ButtonState()), msg::M_TRAIN_HELP);
  session.UseHelp1();
  EXPECT_EQ(session.ButtonState(), QuestionButton::kHelp2);
  session.UseHelp2();
  EXPECT_EQ(session.ButtonState(), QuestionButton::kSolution);
  session.OnUserMove(kOther);  // wrong
  EXPECT_EQ(session.ButtonState(), QuestionButton::kSolution);
  session.ShowSolution();
  EXPECT_EQ(session.ButtonState(), QuestionButton::kContinue);

  MoveInputItem right = Item(100, 6, 2);
  right.SetText(kFirstHelpGroup, 0, kTextVariant, "Look at e4.");
  QuestionSession found(right, false, 10, 0);
  found.OnUserMove(kBest);
  EXPECT_EQ(found.ButtonState(), QuestionButton::kContinue);
  EXPECT_EQ(QuestionSession::ButtonTextId(found.ButtonState()), msg::M_TRAIN_CONTINUE);
}

TEST(QuestionSession, ScoreRowsAndClose) {
  test::RecordingServices services;
  MoveInputItem item = Item(100, 6, 2);
  QuestionSession session(item, false, 20, 5);
  services.ticks = 10000;
  auto rows = session.ScoreLines(false);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].labelId, msg::M_TRAIN_POINTS_NOW);
  EXPECT_EQ(rows[0].value, "6");  // what the best answer scores now
  EXPECT_EQ(rows[1].value, "5/20 =  25%");
  session.OnUserMove(kBest);
  rows = session.ScoreLines(true);
  EXPECT_EQ(rows[0].labelId, msg::M_TRAIN_POINTS_SCORED);
  EXPECT_EQ(rows[0].value, "6/6");
  EXPECT_EQ(rows[1].value, "11/20 =  55%");

  MoveInputItem free = Item(100, 6, 2);
  QuestionSession none(free, false, 0, 0);
  free.score = 4;
  EXPECT_EQ(none.ScoreLines(true)[1].value, "4/0 =  400%");  // a total of 0 divides by 1
  none.Close();
  EXPECT_EQ(free.score, 0);  // never moved
  EXPECT_EQ(free.answered, 1);

  MoveInputItem worthless = Item(100, 0, 0);
  QuestionSession zero(worthless, false, 10, 0);
  EXPECT_TRUE(zero.ScoreLines(true).empty());
}

}  // namespace
}  // namespace zh
