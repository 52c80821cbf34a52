// The tactics quiz's options dialog: what OK and Cancel leave in the settings, and the
// two ways the program reaches it (Ctrl+Shift+S, and the level dialog's quiz button
// on the level dialog's own copy).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "analysis/quiz/quiz_options.h"
#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/quiz_options_dialog.h"
#include "shell/message_file.h"
#include "shell/playing_params.h"
#include "app/ui/commands/levels_dialog.h"
#include "board/ui/board_window_2d.h"
#include "engines/game/game_manager.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "widgets/resource_dialog.h"
#include "shell/shell_hooks.h"
#include "app_ui/qt_app.h"
#include "core/services.h"
#include "gamewindow/ui/game_window.h"
#include "analysis_ui/analysis_ui_support.h"

namespace zh::test {
namespace {

// Runs `act` on the quiz dialog once it shows; false when none showed.
void OnQuizDialog(bool& seen, std::function<void(ModalTACTFIND&)> act) {
  QTimer::singleShot(0, [&seen, act] {
    auto* dialog = qobject_cast<ModalTACTFIND*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = true;
    act(*dialog);
  });
}

QCheckBox* OnBox(ModalTACTFIND& d) { return d.ControlAs<QCheckBox>(ControlKind::CheckBox, 1); }
QRadioButton* Level(ModalTACTFIND& d, int level) { return d.ControlAs<QRadioButton>(ControlKind::RadioButton, level + 1); }

class QuizOptionsDialog : public WithProgramTexts {};

struct OptionsCase {
  const char* name;
  bool startOn;
  int16_t startLevel;
  bool checkOn;   // the check box as the user leaves it
  int click;      // the level button clicked, -1 for none
  bool ok;
  bool result;
  bool endOn;
  int16_t endLevel;
};

constexpr OptionsCase kCases[] = {
    {"OkWritesSwitchAndLevel", true, 0, false, 2, true, true, false, 2},
    {"OkTurnsTheAlertOn", false, 1, true, 0, true, true, true, 0},
    {"OkWithoutAClickKeepsTheLevel", true, 1, true, -1, true, true, true, 1},
    {"NoLevelCheckedKeepsTheLevel", true, 7, false, -1, true, true, false, 7},
    {"CancelChangesNothing", true, 2, false, 0, false, false, true, 2},
};

TEST_F(QuizOptionsDialog, OkAndCancelLeaveTheSettingsAsTheRulesSay) {
  for (const OptionsCase& c : kCases) {
    PlayingParams params;
    params.sparringSignal = c.startOn;
    params.sparringLevel = c.startLevel;
    bool seen = false;
    bool startedRight = false;
    OnQuizDialog(seen, [&](ModalTACTFIND& d) {
      startedRight = OnBox(d)->isChecked() == c.startOn;
      for (int level = 0; level < 3; ++level) startedRight &= Level(d, level)->isChecked() == (level == c.startLevel);
      OnBox(d)->setChecked(c.checkOn);
      if (c.click >= 0) Level(d, c.click)->click();
      if (c.ok)
        d.accept();
      else
        d.reject();
    });
    EXPECT_EQ(RunQuizOptionsDialog(nullptr, params), c.result) << c.name;
    EXPECT_TRUE(seen) << c.name;
    EXPECT_TRUE(startedRight) << c.name;
    EXPECT_EQ(params.sparringSignal, c.endOn) << c.name;
    EXPECT_EQ(params.sparringLevel, c.endLevel) << c.name;
  }
}

TEST_F(QuizOptionsDialog, ShowsItsTextsAndNoPlaceholder) {
  PlayingParams params;
  QuizOptionsModel model(params);
  ModalTACTFIND dialog(nullptr, model);
  EXPECT_EQ(dialog.windowTitle(), QString("Tactics quiz"));
  EXPECT_EQ(OnBox(dialog)->text(), QString("Tactics &alert"));
  EXPECT_EQ(Level(dialog, 1)->text(), QString("&Medium"));
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    const QVariant text = w->property("text");
    EXPECT_FALSE(text.toString().contains(QString::fromUtf8(kNoText.data(), kNoText.size())));
  }
  EXPECT_FALSE(dialog.grab().isNull());
}

TEST(QuizOptionsStartUp, CtrlShiftSSetsTheQuizAndStartsSparring) {
  RunProgramWithAnalysisDialogs([&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    PlayingParams* playing = app.Playing();
    ASSERT_TRUE(window != nullptr && playing != nullptr);

    // Cancel: nothing changes, no sparring.
    playing->sparringSignal = true;
    playing->sparringLevel = 0;
    playing->sparring = false;
    bool seen = false;
    OnQuizDialog(seen, [](ModalTACTFIND& d) { d.reject(); });
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(playing->sparring);
    EXPECT_EQ(playing->sparringLevel, 0);

    // OK: the settings take the dialog's choice and sparring starts.
    seen = false;
    OnQuizDialog(seen, [](ModalTACTFIND& d) {
      OnBox(d)->setChecked(false);
      Level(d, 1)->click();
      d.accept();
    });
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(playing->sparring);
    EXPECT_FALSE(playing->sparringSignal);
    EXPECT_EQ(playing->sparringLevel, 1);

    // The level dialog's button edits only its own copy.
    QuizChoice copy{true, 0};
    seen = false;
    OnQuizDialog(seen, [](ModalTACTFIND& d) {
      Level(d, 2)->click();
      d.accept();
    });
    EXPECT_TRUE(QuizOptions().Run(copy));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(copy.on);
    EXPECT_EQ(copy.level, 2);
    EXPECT_FALSE(playing->sparringSignal);
    EXPECT_EQ(playing->sparringLevel, 1);
  });
}

// The labels that the side words, "both sides" and "depth" make begin with a capital
// (the words stay small for the sentences they also stand in): the quiz dialog
// (Ctrl+Shift+S) and the full-game analysis (Ctrl+Y), as the user opens them after a
// move on the board. (The save dialog's are seen from the database window.)
TEST(DialogLabelsStartUp, TheSideAndDepthWordsBeginTheirLabelsWithACapital) {
  RunProgramWithAnalysisDialogs([&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_NE(window, nullptr);
    app.Games()->settings.enginePlays = 0;
    auto* board = dynamic_cast<BoardWindow2D*>(window->Board());
    ASSERT_NE(board, nullptr);
    DragMove(*board, ProgramPlay::Sq("e2"), ProgramPlay::Sq("e4"));
    struct Case {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      std::vector<std::pair<ControlKind, int>> controls;
      QStringList wanted;
    };
    const Case cases[] = {
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, {{ControlKind::FixedText, 1}}, {"Depth"}},
        {Qt::Key_Y,
         Qt::ControlModifier,
         {{ControlKind::RadioButton, 4}, {ControlKind::RadioButton, 5}, {ControlKind::RadioButton, 6}},
         {"White", "Black", "Both sides"}},
    };
    for (const Case& c : cases) {
      QStringList shown;
      bool seen = false;
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<ResourceDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || seen) return;
        seen = true;
        for (const auto& [kind, id] : c.controls) {
          QWidget* control = dialog->Control(kind, id);
          QString text = control != nullptr ? control->property("text").toString() : QString("(none)");
          shown << text.remove('&');
        }
        dialog->reject();
      });
      poll.start(10);
      QTest::keyClick(window, c.key, c.modifiers);
      EXPECT_TRUE(seen) << c.wanted.join(' ').toStdString();
      EXPECT_EQ(shown, c.wanted);
    }
  });
}

// Ctrl+V, the quiz button: the quiz dialog edits the level dialog's copy, which the
// settings take only with the level dialog's OK.
TEST(QuizOptionsStartUp, TheLevelDialogsQuizButtonEditsItsOwnCopy) {
  RunProgramWithAnalysisDialogs([&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    PlayingParams* playing = app.Playing();
    ASSERT_TRUE(window != nullptr && playing != nullptr);
    playing->sparringSignal = true;
    playing->sparringLevel = 0;
    for (const bool levelsOk : {false, true}) {
      bool quizSeen = false, levelsSeen = false;
      int16_t levelWhileOpen = -1;
      QTimer::singleShot(0, [&] {
        auto* levels = qobject_cast<ModalLEVELS*>(QApplication::activeModalWidget());
        if (levels == nullptr) return;
        levelsSeen = true;
        OnQuizDialog(quizSeen, [](ModalTACTFIND& d) {
          Level(d, 2)->click();
          OnBox(d)->setChecked(false);
          d.accept();
        });
        levels->ControlAs<QPushButton>(ControlKind::PushButton, 4)->click();
        levelWhileOpen = playing->sparringLevel;
        if (levelsOk)
          levels->accept();
        else
          levels->reject();
      });
      QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
      EXPECT_TRUE(levelsSeen && quizSeen) << levelsOk;
      EXPECT_EQ(levelWhileOpen, 0) << levelsOk;
      EXPECT_EQ(playing->sparringLevel, levelsOk ? 2 : 0) << levelsOk;
      EXPECT_EQ(playing->sparringSignal, !levelsOk) << levelsOk;
    }
  });
}

}  // namespace
}  // namespace zh::test
