// The move questions that the jobs attach, each made the way its job makes it: its
// allowance, what it is worth, and what a right answer after 15 seconds scores on it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis_params.h"
#include "analysis/jobs/blunder_check.h"
#include "analysis/jobs/game_analysis.h"
#include "analysis/quiz/quiz_fixture.h"
#include "analysis/training/mate_questions.h"
#include "analysis/training/question_session.h"
#include "analysis/training/training_question.h"
#include "engines/engine_entry.h"

namespace zh::test {
namespace {

const MoveInputItem* QuestionAt(GameManager& game, int ply) {
  const GameMove* move = game.Game().body.mainLine.GetMove(ply);
  if (move == nullptr || move->annotations == nullptr) return nullptr;
  const auto* holder = dynamic_cast<const TrainingHolder*>(move->annotations->GetTraining());
  return holder != nullptr ? holder->CurrentMoveInput() : nullptr;
}

class MoveQuestionCallers : public QuizTest {
 public:
  void UseTable(const std::string& table) {
    const std::string path = MakeEngine("TableA", table);
    manager->BindLinks(Engine());
    if (Engine().GetActiveInstance() == nullptr) {
      ASSERT_NE(AttachEngine(path), nullptr);
    }
  }

  // Ctrl+Shift+B with questions: black's 2.e5 falls by 2.00, and after it white has one
  // reply within 1.00 of the best, 3.d4, which the question on 3.Nf3 asks for.
  std::unique_ptr<MoveInputItem> FromBlunderCheck() {
    const std::string moves = "e2e4 e7e5 g1f3";
    std::vector<TableRow> rows(4);
    rows[0].line = "d2d4 d7d5";
    rows[1].line = "d7d5 e4d5";
    rows[2].line = "d2d4 e5d4";
    rows[2].score = 200;
    rows[2].second = "cp 50 b1c3";
    rows[3].line = "b8c6 f1b5";
    rows[3].score = -200;
    UseTable(Table(moves, rows));
    NewGame(moves);
    params.doPly = true;
    params.plyDepth = 6;
    params.side = 2;
    params.thresh = 60;
    params.training = true;
    BlunderCheck check(game, *manager, params, host);
    bool found = false;
    EXPECT_FALSE(check.Run(found, EngineSpec()));
    answer = "d2d4";
    return Copy(QuestionAt(game, 2));
  }

  // Ctrl+Y with questions: 2.Nf3 is the only good move, and its question asks for it.
  std::unique_ptr<MoveInputItem> FromFullAnalysis() {
    const std::string moves = "e2e4 e7e5 g1f3 b8c6";
    const std::vector<Position> positions = Positions(moves);
    UseTable(TableKey(positions[2]) + " | 1 | 10 1000 | cp 30 d2d4\n" + TableKey(positions[3]) +
             " | * | 10 1000 | cp -20 b8c6\n" + TableKey(positions[2]) +
             " | * | 10 1000 | cp 100 g1f3 | cp 0 d2d4\n");
    NewGame(moves);
    AnalysisParams analysis;
    analysis.training = true;
    analysis.verbose = false;
    EngineSession session(Engine());
    GameAnalysis job(game, session, nullptr, analysis, host);
    Cursor().GoToPly(2);
    bool first = false;
    EXPECT_EQ(job.TestOnlyMove(first, 0), 1);
    answer = "g1f3";
    return Copy(QuestionAt(game, 2));
  }

  // The tactics quiz: the user missed the refutation 1...d5 of the engine's 1.d4.
  std::unique_ptr<MoveInputItem> FromQuiz() {
    const Position afterD4 = PositionAfter(Position(), "d2d4");
    quizGame->settings.enginePlays = 1;
    quizGame->settings.quizMode = 1;
    Engine().Quiz.tactic = 1;
    Engine().Quiz.refutation = CoordinateMove("d7d5");
    quizGame->NewGame(&afterD4);
    quizGame->PlayMove(CoordinateMove("e7e5"));
    answer = "d7d5";
    return Copy(QuestionAt(*quizGame, 0));
  }

  // The mate training's question on a quiet mate in 2 by a rook.
  std::unique_ptr<MoveInputItem> FromMateTraining() {
    EvaluatedVariation lines;
    EvaluatedLine mate;
    mate.line.Append(CoordinateMove("a1a7"));
    mate.value = EvalValue{kEvalMate, 2, 0};
    lines.AddLine(mate);
    answer = "a1a7";
    return BuildMateQuestion(2, false, 5, lines, false);
  }

  static std::unique_ptr<MoveInputItem> Copy(const MoveInputItem* item) {
    if (item == nullptr) return nullptr;
    return std::unique_ptr<MoveInputItem>(static_cast<MoveInputItem*>(item->Copy().release()));
  }

  std::string answer;
};

TEST_F(MoveQuestionCallers, EachJobsQuestionHasItsTimeTriesAndScale) {
  struct Case {
    const char* job;
    std::function<std::unique_ptr<MoveInputItem>(MoveQuestionCallers&)> make;
    int time;
    int tries;       // the right answer's value
    int maxPoints;   // the question's scale
    int scored;      // the right answer after 15 seconds, no help
  };
  const std::vector<Case> cases = {
      {"blunder check", &MoveQuestionCallers::FromBlunderCheck, 300, 10, 10, 10},
      {"full analysis", &MoveQuestionCallers::FromFullAnalysis, 300, 10, 10, 10},
      {"tactics quiz", &MoveQuestionCallers::FromQuiz, 300, 10, 10, 10},
      // 4n for a quiet mate in n, on a scale of 120n + 120.
      {"mate training", &MoveQuestionCallers::FromMateTraining, 300, 8, 360, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    const std::unique_ptr<MoveInputItem> item = c.make(*this);
    ASSERT_NE(item, nullptr) << "no question";
    const MoveCode right(CoordinateMove(answer));
    EXPECT_EQ(item->time, c.time);
    EXPECT_EQ(item->GetAnswerValue(right), c.tries);
    EXPECT_EQ(item->maxPoints, c.maxPoints);

    QuestionSession asked(*item, false, item->maxPoints, 0);
    services.ticks += 15000;
    EXPECT_EQ(asked.Remaining(), c.time - 15);
    EXPECT_TRUE(asked.OnTick()) << "time is left";
    EXPECT_TRUE(asked.OnUserMove(right));
    EXPECT_EQ(item->score, c.scored);
  }
}

}  // namespace
}  // namespace zh::test
