// Sparring in the running program, with ZelkoHome2 as its engine: the quiz options
// command puts the game in sparring at once, a user move that misses the tactic the
// engine's quiz found is marked as a mistake with the quiz's remark, and the searches
// of the quiz's question leave no line of another position on the search display and
// no score on the evaluation graph.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/quiz/tactics_steps.h"
#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/multiple_choice_dialog.h"
#include "analysis/ui/quiz_options_dialog.h"
#include "analysis_ui/analysis_ui_support.h"
#include "app/levels_choice.h"
#include "app/ui/commands/levels_dialog.h"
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

// The program with the table as its engine: the user (white) enters 1.e4 e5 2.Nf3, puts
// the game in sparring at the easy level and lets the engine play 2...Nc6. In the
// position after it 3.Nd4 loses the knight by exchange yet starts a playable line at
// one ply; five plies deep Nxd4 wins a piece and a half, which neither of the two best
// answers at one ply finds: the quiz must ask, and the question comes up.
struct SparringWithTable {
  SparringWithTable() : program(std::string(ZH_TABLE_FOLDER) + "/TableA.eng"), p(*program.play) {
    Position position;
    std::vector<std::string> keys;
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6", "f3d4"}) {
      keys.push_back(FenPosition(ProgramFen(position)));
      const std::string move(m);
      position.MakeMoveSquares(ProgramPlay::Sq(move.substr(0, 2).c_str()), ProgramPlay::Sq(move.substr(2, 2).c_str()), 0);
    }
    keys.push_back(FenPosition(ProgramFen(position)));
    std::ofstream(program.engine.string() + ".lines")
        << keys[3] + " | * | 1 100 | cp 0 b8c6\n" + keys[4] +
               " | 1 | 1 100 | cp 40 f1c4 | cp 35 f3d4 | cp 30 f1b5 | cp 25 b1c3 | cp 20 h2h3 | cp 15 a2a3\n" + keys[5] +
               " | 5 | 5 100 | cp 111 c6d4 f1c4\n" + keys[5] + " | 1 | 1 100 | cp 50 e5d4 | cp 0 d8e7\n";
  }
  // Up to 2.Nf3 with the engine off, then sparring at the easy level with the alert.
  void EnterAndStartSparring() {
    p.game->NewGame();
    p.Playing().enginePlays = false;
    p.SyncSettings();
    for (const char* move : {"e2e4", "e7e5", "g1f3"})
      p.Drag(std::string(move, 2).c_str(), std::string(move + 2, 2).c_str());
    bool optionsShown = false;
    OnNextDialog<ModalTACTFIND>([&](ModalTACTFIND& dialog) {
      optionsShown = true;
      dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(true);
      dialog.ControlAs<QRadioButton>(ControlKind::RadioButton, 1)->click();
      dialog.accept();
    });
    p.Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(optionsShown);
    ASSERT_TRUE(p.game->settings.quizMode);
    p.game->settings.enginePlays = 1;
  }
  ProgramWithCoach program;
  ProgramPlay& p;
};

TEST(SparringProgram, AWeakMoveWithAHiddenRefutationBringsTheQuestion) {
  SparringWithTable t;
  ProgramPlay& p = t.p;
  p.Run([&] {
    t.EnterAndStartSparring();
    std::vector<std::string> questions, answers;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<ModalTFChoice*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      questions.push_back(dialog->ControlAs<QLabel>(ControlKind::FixedText, 1)->text().toStdString());
      for (int id = 1; id <= 3; ++id)
        answers.push_back(dialog->ControlAs<QRadioButton>(ControlKind::RadioButton, id)->text().toStdString());
      dialog->ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
    });
    poll.start(1);
    p.Key(Qt::Key_Space);
    ASSERT_TRUE(p.WaitForPly(4));
    ASSERT_TRUE(p.Wait([&] { return !questions.empty(); }, std::chrono::seconds(60)));
    poll.stop();
    EXPECT_EQ(questions.front().rfind("What is the refutation of ", 0), 0u) << questions.front();
    EXPECT_NE(questions.front().find("d4"), std::string::npos) << questions.front();
    std::sort(answers.begin(), answers.end());
    std::string joined;
    for (const std::string& a : answers) joined += a + "|";
    EXPECT_NE(joined.find("c6"), std::string::npos) << joined;
    EXPECT_NE(joined.find("e5"), std::string::npos) << joined;
    EXPECT_NE(joined.find("d8"), std::string::npos) << joined;
  });
}

// The quiz's working lines on the message line below the board belong to the game of
// the quiz: a new game takes them off, and so does a level that ends the quiz.
TEST(SparringProgram, TheQuizsLinesLeaveTheMessageLineWithItsGame) {
  SparringWithTable t;
  ProgramPlay& p = t.p;
  p.Run([&] {
    MessageWindow* messages = MessageWindow::Current();
    ASSERT_NE(messages, nullptr);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<ModalTFChoice*>(QApplication::activeModalWidget()))
        dialog->ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
    });
    poll.start(1);
    // The list shows every line the message line was given since it was last cleared.
    messages->SetListMode(true);
    auto line = [&] {
      std::string all;
      for (const std::string& l : MessageLines(*messages)) all += l + " | ";
      return all;
    };
    auto quizLine = [&] {
      for (const char* mark : {"nEvalDiff", "NLINES", "SideVal", "Current ", "WORST", "tactics"})
        if (line().find(mark) != std::string::npos) return true;
      return false;
    };
    // A new game.
    t.EnterAndStartSparring();
    p.Key(Qt::Key_Space);
    ASSERT_TRUE(p.WaitForPly(4));
    for (int i = 0; i < 50; ++i) p.Step();
    ASSERT_TRUE(quizLine()) << line();
    p.Key(Qt::Key_N, Qt::ControlModifier);
    for (int i = 0; i < 10; ++i) p.Step();
    EXPECT_FALSE(quizLine()) << line();
    // A level without the quiz.
    t.EnterAndStartSparring();
    p.Key(Qt::Key_Space);
    ASSERT_TRUE(p.WaitForPly(4));
    for (int i = 0; i < 50; ++i) p.Step();
    ASSERT_TRUE(quizLine()) << line();
    OnNextDialog<ModalLEVELS>([](ModalLEVELS& dialog) {
      dialog.Radio(kRadioDepth)->click();
      dialog.accept();
    });
    p.Key(Qt::Key_V, Qt::ControlModifier);
    for (int i = 0; i < 10; ++i) p.Step();
    EXPECT_FALSE(p.game->settings.quizMode);
    EXPECT_FALSE(quizLine()) << line();
    poll.stop();
  });
}

}  // namespace
}  // namespace zh::test
