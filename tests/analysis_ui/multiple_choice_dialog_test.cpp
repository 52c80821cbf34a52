// The tactics quiz's multiple-choice question: where the answer stands for a given
// random number, the verdict on each click, Escape as OK, and the view that the
// program's quiz steps show their questions in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <set>
#include <string>

#include "analysis/quiz/tactics_steps.h"
#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/multiple_choice_dialog.h"
#include "app/shell_hooks.h"
#include "app_ui/qt_app.h"
#include "engines/tactics_quiz.h"
#include "gamewindow/ui/game_window.h"
#include "analysis_ui/analysis_ui_support.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

// After 1.e4 e5 2.Nf3 Nc6 the knight takes on e5 and loses it to Nc6xe5.
constexpr char kBefore[] = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
constexpr char kAfter[] = "r1bqkbnr/pppp1ppp/2n5/4N3/4P3/8/PPPP1PPP/RNBQKB1R b KQkq - 0 3";

Move MoveOn(const char* fen, const char* uci) {
  const Position position = ParseFenForTest(fen);
  Move move = Move::FromSquares(MakeSquare(uci[0] - 'a', uci[1] - '1'), MakeSquare(uci[2] - 'a', uci[3] - '1'));
  move.Complete(position.board);
  return move;
}

// The long texts of piece moves keep their padding to seven characters.
struct Question {
  Move weak = MoveOn(kBefore, "f3e5");
  Move answer = MoveOn(kAfter, "c6e5");
  Move other1 = MoveOn(kAfter, "d7d6");
  Move other2 = MoveOn(kAfter, "d8e7");
};

QString Text(const ModalTFChoice& d, ControlKind kind, int id) {
  QWidget* w = d.Control(kind, id);
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* radio = qobject_cast<QRadioButton*>(w)) return radio->text();
  return {};
}

TEST(MultipleChoiceDialog, TheAnswerStandsInSlotRMod3AndEachClickGetsItsVerdict) {
  TestApp();
  const Question q;
  struct Case {
    uint32_t r;
    std::array<const char*, 3> buttons;
  };
  constexpr Case kCases[] = {
      {0, {"Nc6xe5 ", "d7-d6", "Qd8-e7 "}},
      {1, {"Qd8-e7 ", "Nc6xe5 ", "d7-d6"}},
      {2, {"d7-d6", "Qd8-e7 ", "Nc6xe5 "}},
      {3000000005u, {"d7-d6", "Qd8-e7 ", "Nc6xe5 "}},
  };
  for (const Case& c : kCases) {
    ModalTFChoice dialog(nullptr);
    dialog.SetQuestion(c.r, q.weak, q.answer, q.other1, q.other2);
    EXPECT_EQ(Text(dialog, ControlKind::FixedText, 1), QString("What is the refutation of Nf3xe5 ?")) << c.r;
    for (int slot = 0; slot < 3; ++slot)
      EXPECT_EQ(Text(dialog, ControlKind::RadioButton, slot + 1), QString(c.buttons[slot])) << c.r << " " << slot;
    // Wrong, right, wrong again: the user may try as often as he likes.
    const int correct = static_cast<int>(c.r % 3);
    const int wrong = (correct + 1) % 3;
    auto click = [&](int slot) {
      dialog.ControlAs<QRadioButton>(ControlKind::RadioButton, slot + 1)->click();
      return Text(dialog, ControlKind::FixedText, 2);
    };
    EXPECT_EQ(click(wrong), QString("Wrong")) << c.r;
    EXPECT_EQ(click(correct), QString("Correct")) << c.r;
    EXPECT_EQ(click((correct + 2) % 3), QString("Wrong")) << c.r;
  }
}

TEST(MultipleChoiceDialog, EscapeClosesAsOk) {
  TestApp();
  const Question q;
  ModalTFChoice dialog(nullptr);
  dialog.SetQuestion(0, q.weak, q.answer, q.other1, q.other2);
  QTimer::singleShot(0, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST(MultipleChoiceStartUp, TheProgramsQuizStepsAskOverTheGameWindow) {
  RunProgramWithAnalysisDialogs([&](ZelkoApp& app) {
    auto* steps = dynamic_cast<TacticsSteps*>(&QuizStepsLink());
    ASSERT_NE(steps, nullptr);
    const Question q;
    bool seen = false;
    QWidget* parent = nullptr;
    std::set<QString> answers;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<ModalTFChoice*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      seen = true;
      parent = dialog->parentWidget();
      for (int slot = 0; slot < 3; ++slot) answers.insert(Text(*dialog, ControlKind::RadioButton, slot + 1));
      dialog->ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
    });
    steps->View().ShowQuestion(q.weak, q.answer, q.other1, q.other2);
    EXPECT_TRUE(seen);
    EXPECT_EQ(parent, app.GameWindow());
    EXPECT_EQ(answers, (std::set<QString>{"Nc6xe5 ", "d7-d6", "Qd8-e7 "}));
  });
  SetTacticsQuizView(nullptr);
}

}  // namespace
}  // namespace zh::test
