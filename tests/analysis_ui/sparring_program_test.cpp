// Sparring in the running program, with ZelkoHome2 as its engine: the quiz options
// command puts the game in sparring at once, and a user move that misses the tactic the
// engine's quiz found is marked as a mistake with the quiz's remark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "analysis/quiz/tactics_steps.h"
#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/quiz_options_dialog.h"
#include "shell/message_ids.h"
#include "database/game/move_tree.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {
namespace {

TEST(SparringProgram, TheCommandStartsSparringAndAMissedTacticIsMarked) {
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  ProgramPlay p;
  p.Run([&] {
    ASSERT_FALSE(p.game->settings.quizMode);
    int shown = 0;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<ModalTACTFIND*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      ++shown;
      dialog->accept();
    });
    p.window->OnMenuCommand(43);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(p.game->settings.quizMode);

    // The quiz found a tactic whose answer is Nf3; the user plays e4, then after the
    // engine's reply and the next tactic the answer itself.
    struct Case {
      const char* from;
      const char* to;
      int symbol;
      bool remark;
    } cases[] = {{"e2", "e4", TacticsSteps::kMistakeSymbol, true}, {"d2", "d4", TacticsSteps::kGoodSymbol, false}};
    const char* answers[] = {"g1f3", "d2d4"};
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      TacticsQuiz& quiz = p.engine->Quiz;
      quiz.tactic = 1;
      quiz.refutation = Move::FromSquares(ProgramPlay::Sq(answers[i]), ProgramPlay::Sq(answers[i] + 2));
      const int ply = p.game->Cursor().Ply();
      p.Drag(c.from, c.to);
      ASSERT_TRUE(p.WaitForPly(ply + 2)) << c.from;
      const GameMove& played = *p.game->Cursor().GetMove(ply);
      EXPECT_EQ(GetSymbols(played).move, c.symbol) << c.from;
      EXPECT_EQ(CommentAfter(played).find(GetMessageText(msg::M_GAME_QUIZ_MISSED)) != std::string::npos, c.remark)
          << CommentAfter(played);
    }
  });
}

}  // namespace
}  // namespace zh::test
