// Sparring in the running program, with ZelkoHome2 as its engine: the quiz options
// command puts the game in sparring at once, a user move that misses the tactic the
// engine's quiz found is marked as a mistake with the quiz's remark, and the searches
// of the quiz's question leave no line of another position on the search display and
// no score on the evaluation graph.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <string>
#include <vector>

#include "analysis/quiz/tactics_steps.h"
#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/multiple_choice_dialog.h"
#include "analysis/ui/quiz_options_dialog.h"
#include "app/ui/message_log.h"
#include "shell/message_ids.h"
#include "database/game/move_tree.h"
#include "engines/eval_watch.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow_ui/display_lines_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "widgets/resource_dialog.h"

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

// Ctrl+Shift+S with the alert on at the easy level; the user enters 1.e4 e5 2.Nf3 Nc6
// 3.Bc4 Nf6 4.Ng5 d5 5.Qf3 and lets the engine play black. After the engine's move the
// question's searches probe the position after a weak move of the user's (5...dxc4:
// 6.Qh5, lost to Nxh5): the display shows no line of such a position, only lines of
// the one on the board, while the user thinks and again after the next pair of moves.
// Nor does the evaluation graph show their scores: in sparring the engine's search of
// its move is the quiz's decision, whose searches the graph does not hear either, and
// at this level the engine does not think on the user's time, so from the ply where
// sparring began the graph stays empty.
TEST(SparringProgram, TheQuestionsSearchesLeaveNoLineOfAnotherPositionOnTheDisplay) {
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  ProgramPlay p;
  p.Run([&] {
    SrchDisplWindow& display = *p.window->SearchDisplay();
    p.window->BelowBoard().Messages().SetListMode(true);
    p.game->settings.enginePlays = 0;
    for (const char* move : {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "f3g5", "d7d5", "d1f3"})
      p.Drag(std::string(move, 2).c_str(), std::string(move + 2, 2).c_str());
    ASSERT_EQ(p.game->Cursor().Ply(), 9);
    bool optionsShown = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<ModalTACTFIND*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      optionsShown = true;
      dialog->ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(true);
      dialog->ControlAs<QRadioButton>(ControlKind::RadioButton, 1)->click();
      dialog->accept();
    });
    p.Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(optionsShown);
    ASSERT_TRUE(p.game->settings.quizMode);
    p.game->settings.enginePlays = 1;

    // The builder runs inside the event loop: a poll sees it run, and answers a
    // question (when one comes) after reading the display under it.
    TacticsQuiz& quiz = p.engine->Quiz;
    bool built = false;
    int questions = 0;
    std::string underQuestion;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      built = built || quiz.choiceRunning != 0;
      if (auto* dialog = qobject_cast<ModalTFChoice*>(QApplication::activeModalWidget())) {
        ++questions;
        underQuestion += ShownOfAnotherPosition(display, p.game->Cursor());
        dialog->ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
      }
    });
    poll.start(1);
    auto engineMovesAndAsks = [&](int ply) {
      built = false;
      if (!p.WaitForPly(ply)) return false;
      return p.Wait([&] { return built && quiz.choiceRunning == 0; }, std::chrono::seconds(60));
    };

    p.Key(Qt::Key_Space);
    ASSERT_TRUE(engineMovesAndAsks(10));
    // The question probed a weak move of the user's: a search of another position. Its
    // working notes are in the dump window, not on the message line.
    std::vector<std::string> notes;
    QListWidget& messages = p.window->BelowBoard().Messages().List();
    for (int i = 0; i < messages.count(); ++i)
      EXPECT_FALSE(messages.item(i)->text().contains("Is it weak")) << messages.item(i)->text().toStdString();
    if (DumpWindow* dump = TheDumpWindow())
      for (int i = 0; i < dump->Lines().rowCount(); ++i)
        if (dump->Lines().Line(i).contains("Is it weak")) notes.push_back(dump->Lines().Line(i).toStdString());
    ASSERT_FALSE(notes.empty());
    // They wait there without bringing the window up over the game.
    EXPECT_TRUE(TheDumpWindow()->isHidden());
    EXPECT_EQ(ShownOfAnotherPosition(display, p.game->Cursor()), "");
    // While the user thinks the display stays so.
    for (int i = 0; i < 20; ++i) p.Step();
    EXPECT_EQ(ShownOfAnotherPosition(display, p.game->Cursor()), "");

    // The user takes the pawn on f7; the engine answers and asks again.
    p.Drag("g5", "f7");
    ASSERT_TRUE(engineMovesAndAsks(12));
    EXPECT_EQ(ShownOfAnotherPosition(display, p.game->Cursor()), "");
    EXPECT_EQ(underQuestion, "") << questions;
    ASSERT_NE(p.window->Profile(), nullptr);
    const EvalHistory& graph = p.window->Profile()->Model().History();
    for (int ply = 9; ply <= 12; ++ply)
      EXPECT_EQ(graph.GetItem(ply).kind, kEvalNone) << ply << ": " << graph.GetItem(ply).value << " at depth "
                                                   << graph.GetItem(ply).depth;
  });
}

}  // namespace
}  // namespace zh::test
