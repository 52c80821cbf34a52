// The tutor's dialog over a recording host: the coach's opening words, what each
// button does to the game, Escape as "go on", the check box, and the program's tutor
// running it over the game window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "analysis/recording_analysis_remarks.h"
#include "analysis/training/engine_tutor.h"
#include "analysis/training/program_tutor.h"
#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/tutor_dialog.h"
#include "app/message_file.h"
#include "app/shell_hooks.h"
#include "app_ui/qt_app.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/game_window.h"
#include "analysis_ui/analysis_ui_support.h"

namespace zh::test {
namespace {

int Square(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }

// Records what the dialog's buttons ask of the game; the engine's line d5xe4 wins 3
// pawns.
class TutorLog final : public TutorHost {
 public:
  int ThinkingHundredths() override { return 800; }
  bool EngineToMove() override { return true; }
  void PauseClock() override {}
  void ResumeClock() override {}
  void TakeBackClock() override { log.push_back("clock back"); }
  bool MainLine(Variation& line, EvalValue& value) override {
    line = Variation();
    line.Append(Move::FromSquares(Square("d5"), Square("e4")));
    value = {kEvalCentipawns, -300, 0};
    return true;
  }
  bool ReplyQuery(const Position&, EvaluatedVariation&) override { return false; }
  bool TutorSetting() override { return true; }
  bool FriendSetting() override { return false; }
  void ToggleTutorSetting() override {}
  int UserSide() override { return 0; }
  Position PositionBeforeUserMove() override { return {}; }
  Move UserMove() override { return {}; }
  void SetTutorMark(int) override {}
  void SetShowingTutor(bool) override {}
  bool DoPendingStep() override { return log.push_back("pending step"), true; }
  bool LiveCommentatorOn() override { return false; }
  void LiveCommentatorRemark() override {}
  void ClearTakeBackMark() override { log.push_back("clear take-back mark"); }
  void TakeBackByUser() override { log.push_back("take back"); }
  void ShowSquareMarker(int square, int colour) override {
    log.push_back("square " + std::to_string(square) + " " + std::to_string(colour));
  }
  void ShowArrow(const Move&, int colour) override { log.push_back("arrow " + std::to_string(colour)); }
  void ReapplyPalette() override { log.push_back("palette"); }
  void RedrawBoard() override {}
  bool RunTutorDialog(TutorSession&) override { return false; }

  std::vector<std::string> log;
};

class TutorDialog : public WithProgramTexts {};

TEST_F(TutorDialog, EachWayOutEndsTheDialogAsItsButtonSays) {
  struct Case {
    const char* name;
    std::function<void(ModalDialogTUTOR1&)> act;
    int result;
    std::vector<std::string> log;
  };
  auto press = [](int id) {
    return [id](ModalDialogTUTOR1& d) { d.ControlAs<QPushButton>(ControlKind::PushButton, id)->click(); };
  };
  const std::vector<Case> cases = {
      {"GoOn", press(3), 3, {"palette", "pending step"}},
      {"TakeBack", press(4), 4, {"palette", "clear take-back mark", "take back", "clock back"}},
      {"Escape", [](ModalDialogTUTOR1& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 3, {"palette", "pending step"}},
      {"CloseBox", [](ModalDialogTUTOR1& d) { d.close(); }, 3, {"palette", "pending step"}},
  };
  for (const Case& c : cases) {
    TutorLog host;
    RecordingAnalysisRemarks remarks;
    TutorSession session(host, remarks);
    ModalDialogTUTOR1 dialog(nullptr, session);
    QTimer::singleShot(0, [&] { c.act(dialog); });
    EXPECT_EQ(dialog.exec(), c.result) << c.name;
    EXPECT_EQ(host.log, c.log) << c.name;
    EXPECT_FALSE(dialog.BoxChanged()) << c.name;
  }
}

TEST_F(TutorDialog, ShowsTheCoachsWordsAndExplainsOnRequest) {
  TutorLog host;
  RecordingAnalysisRemarks remarks;
  TutorSession session(host, remarks);
  ModalDialogTUTOR1 dialog(nullptr, session);
  EXPECT_EQ(remarks.said, (std::vector<int>{22, 23}));
  EXPECT_EQ(dialog.Words().Text(), QString::fromStdString(session.Text()));
  EXPECT_FALSE(dialog.Words().Text().isEmpty());
  EXPECT_EQ(dialog.windowTitle(), QString("Tutor"));
  for (QWidget* w : dialog.findChildren<QWidget*>())
    EXPECT_FALSE(w->property("text").toString().contains("NOTEXT"));
  EXPECT_TRUE(dialog.Words().font().bold());
  EXPECT_EQ(dialog.Words().font().pixelSize(), 16);

  // Button 2 explains with marks: the dialog stays and shows the new words.
  const QString before = dialog.Words().Text();
  dialog.ControlAs<QPushButton>(ControlKind::PushButton, 2)->click();
  EXPECT_NE(dialog.Words().Text(), before);
  EXPECT_EQ(dialog.Words().Text(), QString::fromStdString(session.Text()));
  EXPECT_FALSE(host.log.empty());

  dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(false);
  EXPECT_TRUE(dialog.BoxChanged());
}

TEST(TutorDialogStartUp, TheProgramsTutorRunsTheDialogBesideThePanel) {
  RunProgramWithAnalysisDialogs([&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    ProgramTutor* tutor = app.Tutor();
    ASSERT_TRUE(window != nullptr && tutor != nullptr);
    TutorLog host;
    RecordingAnalysisRemarks remarks;
    TutorSession session(host, remarks);
    bool seen = false;
    QPoint at;
    QWidget* parent = nullptr;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<ModalDialogTUTOR1*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      seen = true;
      at = dialog->pos();
      parent = dialog->parentWidget();
      dialog->ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(false);
      dialog->ControlAs<QPushButton>(ControlKind::PushButton, 3)->click();
    });
    EXPECT_TRUE(tutor->RunTutorDialog(session));
    EXPECT_TRUE(seen);
    EXPECT_EQ(parent, window);
    EXPECT_EQ(host.log, (std::vector<std::string>{"palette", "pending step"}));
    EXPECT_NE(at, QPoint(0, 0));
  });
  ProgramTutor::SetProgramDialog(nullptr);
}

}  // namespace
}  // namespace zh::test
