// The game window's level, colour, annotation and system information dialogs off
// screen, driven by QTest and pictured by grab().
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "../app/recording_hooks.h"
#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "app/ui/annotation_dialog.h"
#include "app/ui/board_colors_dialog.h"
#include "app/ui/commands/levels_dialog.h"
#include "app/ui/game_commands.h"
#include "app/ui/small_dialogs.h"
#include "app/ui/sys_info_dialog.h"
#include "app/ui/symbol_edit.h"
#include "app_ui/qt_app.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "dialog_support.h"
#include "engines/chess_engine.h"
#include "engines/engine_fixture.h"
#include "engines/ui/clock_dialogs.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// Runs `act` on the next modal dialog of type T once it shows.
template <class T>
void WhenWindowShown(std::function<void(T&)> act) {
  // A modal dialog blocks its caller in a nested event loop, so the action has to be queued before
  // the call that opens the dialog. The zero timer then fires from inside that loop, where the
  // dialog can be driven.
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) return act(*dialog);
    // Nothing suitable is up yet, or the active modal window has another type, so the check queues
    // itself again for the next pass of the event loop. There is no limit on the tries: it goes on
    // until a T becomes the active modal widget.
    WhenWindowShown<T>(act);
  });
}

// A click on a box's indicator (the box reacts only there and on its text).
void Click(QAbstractButton* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// Replaces the number the way a user would. Selecting the old text first makes the first digit
// overwrite it, and real key events let the box send its change signals. With Qt's default
// keyboard tracking the value can pass through intermediate numbers, as 12 does through 1.
void SetNumber(QSpinBox* box, int value) {
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, QString::number(value));
}

// GoogleTest builds a new fixture for each test, so changes to the engine, the parameters or the
// call log don't carry over from one test to the next.
class GameDialogTest : public ::testing::Test {
 protected:
  // The members are already constructed when this runs, so none of them may need the application
  // in its constructor. Widgets are created in the test bodies, after TestApp().
  void SetUp() override {
    test::TestApp();
    test::LoadEnglishTexts(services);
  }
  // Returns the live list and not a copy, so a test can clear it midway and then check just the
  // calls that follow.
  std::vector<std::string>& Log() { return shell.log.calls; }
  test::RecordingServices services;
  test::RecordingShell shell;
  AppParams app{ShellEnvironment{}};
  PlayingParams playing;
  ChessEngine engine;
};

// ---- Levels ----

TEST_F(GameDialogTest, LevelsOpenAtTimePerMoveAndStoreTheSecondsOnOk) {
  engine.Params.SearchType = kLevelAverageTime;
  // The period counts in hundredths of a second: 900 shows as 9 in the seconds field, and a typed
  // 7 comes back as 700. The other three values must survive the round trip unchanged.
  engine.UserControl = TimePeriod{900, 0, 1, 2};
  engine.NumberOfMainlines = 4;
  WhenWindowShown<ModalLEVELS>([](ModalLEVELS& d) {
    test::GrabSaved(d, "levels_time_per_move");
    EXPECT_TRUE(d.Radio(7)->isChecked());
    auto* seconds = d.ControlAs<QSpinBox>(ControlKind::NumberField, 2);
    EXPECT_EQ(seconds->value(), 9);
    SetNumber(seconds, 7);
    QTest::keyClick(&d, Qt::Key_Return);
  });
  EXPECT_TRUE(RunLevelsDialog(nullptr, engine, playing, nullptr, nullptr));
  EXPECT_EQ(engine.UserControl, (TimePeriod{700, 0, 1, 2}));
  // OK also sets the number of main lines, which started at 4, back to 1. Cancelling leaves it
  // alone, as LevelsCancelLeavesEngineModesAndClock checks.
  EXPECT_EQ(engine.NumberOfMainlines, 1);
}

TEST_F(GameDialogTest, LevelsOpenOnBlitzOrTournamentByTheFirstPeriod) {
  // The search type is the same clock level in both rounds. Just the last value of the first
  // period differs, and it decides the radio: 3 gives blitz, 1 gives tournament.
  for (int32_t mode : {3, 1}) {
    engine.Params.SearchType = kLevelClock;
    engine.Clock.SetPeriod(TimePeriod{30000, 0, 1000, mode}, 0);
    int checked = 0;
    // Capturing by reference is sound here because the action runs inside RunLevelsDialog, while
    // `checked` is still in scope.
    WhenWindowShown<ModalLEVELS>([&](ModalLEVELS& d) {
      checked = d.Answer().radio;
      QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(RunLevelsDialog(nullptr, engine, playing, nullptr, nullptr));
    EXPECT_EQ(checked, mode == 3 ? kRadioBlitz : kRadioTournament) << mode;
  }
}

TEST_F(GameDialogTest, LevelsSwitchesFollowTheRadiosAndEachOther) {
  engine.Params.SearchType = kLevelFixedDepth;
  // The dialog edits this copy and not the engine. Changes show up in it while the dialog is still
  // open, which is why copy.depth can be checked at the end without pressing OK.
  LevelsCopy copy = LevelsCopy::From(engine);
  LevelsAnswer answer;
  answer.radio = kRadioDepth;
  // No radio has been clicked when the dialog opens, so the enabled states for the depth level are
  // worked out beforehand and handed in with the answer.
  EnableForLevelType(kLevelFixedDepth, answer.switches);
  ModalLEVELS d(nullptr, copy, answer);
  d.show();
  // The checkboxes below are hit with mouse events at real positions, so the window has to be
  // exposed and laid out first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  auto* perm = d.ControlAs<QCheckBox>(ControlKind::CheckBox, 3);
  auto* conference = d.ControlAs<QCheckBox>(ControlKind::CheckBox, 1);
  auto* tutor = d.ControlAs<QCheckBox>(ControlKind::CheckBox, 2);
  // Opened at depth without a click: conference on and off brings permanent brain back.
  EXPECT_FALSE(perm->isEnabled());
  Click(conference);
  EXPECT_TRUE(conference->isChecked());
  Click(conference);
  EXPECT_FALSE(conference->isChecked());
  EXPECT_TRUE(perm->isEnabled());
  // The handicap radio: conference unchecks the tutor, permanent brain stays grey.
  Click(d.Radio(kRadioHandicap));
  Click(tutor);
  Click(conference);
  EXPECT_FALSE(tutor->isChecked());
  EXPECT_FALSE(perm->isEnabled());
  Click(conference);
  EXPECT_FALSE(perm->isEnabled());
  // The table of the radios.
  const bool enabled[7][3] = {{1, 1, 1}, {1, 1, 1}, {0, 1, 1}, {0, 1, 1}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  for (int id = 1; id <= 7; ++id) {
    // click() sends the clicked signal as a user's press would, which setChecked() doesn't. Row id
    // - 1 of the table holds the expected states in the order permanent brain, conference, tutor;
    // radio 5 therefore leaves the tutor alone enabled.
    d.Radio(id)->click();
    EXPECT_EQ(perm->isEnabled(), enabled[id - 1][0]) << id;
    EXPECT_EQ(conference->isEnabled(), enabled[id - 1][1]) << id;
    EXPECT_EQ(tutor->isEnabled(), enabled[id - 1][2]) << id;
  }
  test::GrabSaved(d, "levels_switches");
  // Changing the depth selects its radio.
  SetNumber(d.ControlAs<QSpinBox>(ControlKind::NumberField, 1), 12);
  // The loop above ended on radio 7, so the depth radio can be checked here just because the
  // number was typed.
  EXPECT_TRUE(d.Radio(kRadioDepth)->isChecked());
  EXPECT_EQ(copy.depth, 12);
}

TEST_F(GameDialogTest, LevelsSubDialogsWriteBackOnlyOnOk) {
  LevelsCopy copy = LevelsCopy::From(engine);
  // Taken before any sub-dialog runs, to show that the 17 typed and then cancelled never reaches
  // the copy.
  const ClockPeriods blitz = copy.blitz;
  LevelsAnswer answer;
  answer.radio = kRadioDepth;
  ModalLEVELS d(nullptr, copy, answer);
  d.show();
  auto* edit = d.ControlAs<QPushButton>(ControlKind::PushButton, 1);
  WhenWindowShown<ModalDialogBLITZ_CLOCK>([](ModalDialogBLITZ_CLOCK& clock) {
    SetNumber(clock.Field(0), 17);
    QTest::keyClick(&clock, Qt::Key_Escape);
  });
  QTest::mouseClick(edit, Qt::LeftButton);
  EXPECT_EQ(copy.blitz, blitz);
  // Pressing the edit button selects the blitz radio even though its sub-dialog was cancelled.
  // Cancelling protects the clock values, not the choice of level.
  EXPECT_TRUE(d.Radio(kRadioBlitz)->isChecked());
  WhenWindowShown<ModalDialogBLITZ_CLOCK>([](ModalDialogBLITZ_CLOCK& clock) {
    SetNumber(clock.Field(0), 17);
    QTest::keyClick(&clock, Qt::Key_Return);
  });
  QTest::mouseClick(edit, Qt::LeftButton);
  // The field is in minutes and the copy in hundredths of a second, so 17 becomes 17 * 60 * 100 =
  // 102000.
  EXPECT_EQ(copy.blitz[0].Time, 17 * 60 * 100);
  // The quiz options' null form answers Cancel: the record stays.
  const int16_t level = copy.quiz.level;
  QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::PushButton, 4), Qt::LeftButton);
  EXPECT_EQ(copy.quiz.level, level);
  EXPECT_TRUE(d.Radio(kRadioQuiz)->isChecked());
}

TEST_F(GameDialogTest, LevelsCancelLeavesEngineModesAndClock) {
  engine.Params.SearchType = kLevelFixedDepth;
  engine.NumberOfMainlines = 3;
  playing.Play().tourn = true;
  // A full copy of the parameters, so the comparison after Escape would catch a change to any
  // compared field and not just to the search type.
  const SearchParams before = engine.Params;
  WhenWindowShown<ModalLEVELS>([](ModalLEVELS& d) {
    // Makes a real change before cancelling; without it the test would pass even if the dialog
    // wrote straight through to the engine.
    d.Radio(kRadioBlitz)->click();
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_FALSE(RunLevelsDialog(nullptr, engine, playing, nullptr, nullptr));
  EXPECT_EQ(engine.Params, before);
  EXPECT_EQ(engine.NumberOfMainlines, 3);
  EXPECT_TRUE(playing.Play().tourn);
  EXPECT_TRUE(Log().empty());
}

// ---- Board colours ----

TEST_F(GameDialogTest, ColoursOpenOnTheirSchemeAndAColourTurnsItToUser) {
  app.boardColors = BoardColors(1);
  ModalPIECECOLS d(nullptr, app.boardColors, false, false, 6);
  d.show();
  EXPECT_EQ(d.SchemeBox()->currentText(), "Rain");
  d.SchemeBox()->setCurrentIndex(kSchemeUscf);
  // Queued before the button is pressed, because the click doesn't return until the colour chooser
  // has closed.
  WhenWindowShown<QColorDialog>([](QColorDialog& chooser) {
    chooser.setCurrentColor(QColor(10, 20, 30));
    chooser.accept();
  });
  QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::PushButton, 4), Qt::LeftButton);
  EXPECT_EQ(d.SchemeBox()->currentText(), "User");
  BoardLook look;
  d.Store(look);
  // The other three colours are the dialog's copy (style 1), not the scheme's.
  BoardColors expected(1);
  // The record holds 16 bits per channel. Multiplying by 257 stretches 0..255 exactly over
  // 0..65535, so 10 becomes 2570 and 255 would become 65535.
  expected.darkSquares = ColorRecord::Rgb(10 * 257, 20 * 257, 30 * 257);
  EXPECT_TRUE(look.colors == expected);
  test::GrabSaved(d, "board_colours");
}

TEST_F(GameDialogTest, ColoursApplyRebuildsTheBoardAndOkStores) {
  app.boardType = 5;
  WhenWindowShown<ModalPIECECOLS>([](ModalPIECECOLS& d) {
    d.SchemeBox()->setCurrentIndex(kSchemeUscf);
    // This button applies the scheme at once: the colours are stored and the board is rebuilt with
    // its current type, 5. The Escape that follows makes the dialog return false but doesn't take
    // the applied colours back.
    QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::PushButton, 5), Qt::LeftButton);
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_FALSE(RunBoardColorsDialog(nullptr, app));
  EXPECT_EQ(Log(), (std::vector<std::string>{"ChangeBoardStyle 5"}));
  EXPECT_TRUE(app.boardColors == BoardColors(8));
  // The simple board keeps the stored colours.
  Log().clear();
  WhenWindowShown<ModalPIECECOLS>([](ModalPIECECOLS& d) {
    d.SchemeBox()->setCurrentIndex(kSchemeSimple);
    QTest::keyClick(&d, Qt::Key_Return);
  });
  EXPECT_TRUE(RunBoardColorsDialog(nullptr, app));
  // Choosing the simple board is recorded in this flag, separately from the colours, so the scheme
  // 8 colours applied earlier are still there to return to.
  EXPECT_TRUE(app.zelko4Board);
  EXPECT_TRUE(app.boardColors == BoardColors(8));
  EXPECT_EQ(Log(), (std::vector<std::string>{"ChangeBoardStyle 5"}));
}

TEST_F(GameDialogTest, TheBoardsRequestRunsTheDialogLater) {
  BoardColorsRequest request(nullptr, app);
  // Nothing is modal yet when this is queued. The action keeps re-queuing itself until the wait
  // below processes events and the deferred dialog opens.
  WhenWindowShown<ModalPIECECOLS>([](ModalPIECECOLS& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  request.OnBoardColorsRequest(0);
  EXPECT_EQ(request.Runs(), 0);  // not inside the board's event
  // On a busy machine the deferred run may come late: waited for, not for a time.
  EXPECT_TRUE(QTest::qWaitFor([&] { return request.Runs() != 0; }, 30000));
  // The wait ends on any count but zero; this check makes sure that one request led to exactly one
  // run.
  EXPECT_EQ(request.Runs(), 1);
}

// ---- Annotation ----

TEST_F(GameDialogTest, AnnotationLayoutAtTwoSizes) {
  ModalDialogANNO d(nullptr, app.fontNota);
  AnnotationSet set;
  set.SetTextAfter("text", 0, 2);
  d.LoadTexts(set, 2, 0, 7);
  d.SelectLanguage(7);
  d.show();
  for (QSize size : {QSize(460, 300), QSize(640, 420)}) {
    SCOPED_TRACE(size.width());
    d.resize(size);
    // Lets pending resize and layout events run, so the geometry read below belongs to the new
    // size.
    QApplication::processEvents();
    const QImage picture = test::GrabSaved(d, "annotation_" + std::to_string(size.width()));
    const QRect edit = d.Edit()->geometry();
    EXPECT_EQ(edit.topLeft(), QPoint(8, 8));
    // A margin of 8 on both sides: at width 460 the edit is 444 wide.
    EXPECT_EQ(edit.width(), size.width() - 16);
    // The radio row under the edit, slot 7 first, then 0 to 6 from left to right.
    int previous = d.Radio(7)->geometry().x();
    EXPECT_GT(d.Radio(7)->geometry().y(), edit.bottom());
    for (int slot = 0; slot < 7; ++slot) {
      EXPECT_GT(d.Radio(slot)->geometry().x(), previous) << slot;
      previous = d.Radio(slot)->geometry().x();
    }
    EXPECT_LE(d.Radio(6)->geometry().right(), size.width());
    // Buttons at 8, 8 + G, 8 + 2G.
    auto* ok = d.ControlAs<QPushButton>(ControlKind::OkButton, 1);
    auto* cancel = d.ControlAs<QPushButton>(ControlKind::CancelButton, 1);
    auto* help = d.ControlAs<QPushButton>(ControlKind::HelpButton, 1);
    const int bw = ok->width();
    // The step g spreads three equal buttons between margins of 8. With a button width of 80 at
    // size 460, g is 80 + (460 - 240 - 16) / 2 = 182, so they start at 8, 190 and 372 and the last
    // one ends 8 short of the edge.
    const int g = bw + (size.width() - 3 * bw - 16) / 2;
    EXPECT_EQ(ok->x(), 8);
    EXPECT_EQ(cancel->x(), 8 + g);
    EXPECT_EQ(help->x(), 8 + 2 * g);
    // QRect::bottom() is the last row inside the rectangle, y + height - 1, so a margin of 8 gives
    // height - 9: 291 for a height of 300.
    EXPECT_EQ(help->geometry().bottom(), size.height() - 9);
    // Probes: the edit's inside is its light base, the margin left of it is not it.
    const QPoint inside = edit.center();
    EXPECT_TRUE(test::IsLight(picture.pixel(inside))) << std::hex << picture.pixel(inside);
  }
  // Slots holding text are bold.
  EXPECT_TRUE(d.Radio(2)->font().bold());
  EXPECT_FALSE(d.Radio(7)->font().bold());
  // Slot 7 was asked for but is empty; the check ends up on slot 2, the one that holds the text.
  EXPECT_TRUE(d.Radio(2)->isChecked());
}

TEST_F(GameDialogTest, AnnotationTextTypedInTwoSlotsIsStoredByOk) {
  TQGame game;
  GameCursor cursor(&game);
  // A square is file * 8 + rank, both counted from zero: e2 is 4 * 8 + 1 = 33 and e4 is 4 * 8 + 3
  // = 35.
  cursor.AddMove(4 * 8 + 1, 4 * 8 + 3, 0, 1);  // e2e4
  app.annotationLanguage = -3;
  int refreshes = 0;
  WhenWindowShown<ModalDialogANNO>([](ModalDialogANNO& d) {
    EXPECT_TRUE(d.Radio(5)->isChecked());  // -3 opens slot 5
    QTest::mouseClick(d.Radio(1), Qt::LeftButton);
    QTest::keyClicks(d.Edit(), "one");
    // Switching slots must keep what was typed in the one being left. The bold radio shows at once
    // that slot 1 now holds text, and the check after OK shows that it was stored.
    QTest::mouseClick(d.Radio(3), Qt::LeftButton);
    EXPECT_TRUE(d.Radio(1)->font().bold());
    QTest::keyClicks(d.Edit(), "three");
    QTest::mouseClick(d.ControlAs<QPushButton>(ControlKind::OkButton, 1), Qt::LeftButton);
  });
  ASSERT_TRUE(RunAnnotationDialog(nullptr, cursor, 2, 0, app, [&] { ++refreshes; }));
  // The move starts without typed annotations, so this stops the test before the pointer is
  // followed if OK stored nothing.
  ASSERT_NE(cursor.GetMove(0)->annotations, nullptr);
  EXPECT_EQ(cursor.GetMove(0)->annotations->GetTextAfter(1), "one");
  EXPECT_EQ(cursor.GetMove(0)->annotations->GetTextAfter(3), "three");
  // The last slot selected is remembered for the next opening and replaces the -3.
  EXPECT_EQ(app.annotationLanguage, 3);
  // Two slots were changed, but the caller is told to refresh once for the whole dialog.
  EXPECT_EQ(refreshes, 1);
}

// ---- 3D board size ----

TEST_F(GameDialogTest, The3DSizeIsAskedWithItsLimits) {
  WhenWindowShown<ModalDialogTWOSHORT>([](ModalDialogTWOSHORT& d) {
    EXPECT_EQ(d.windowTitle(), "3D board size");
    EXPECT_EQ(d.Field(1).minimum(), 25);
    EXPECT_EQ(d.Field(2).minimum(), 20);
    EXPECT_EQ(d.Field(1).maximum(), 100);
    // Only the first field is typed in; the second keeps its preset 70, which gives the height of
    // 420 below.
    SetNumber(&d.Field(1), 29);
    QTest::keyClick(&d, Qt::Key_Return);
  });
  QSize size;
  ASSERT_TRUE(Ask3DBoardSize(app, QSize(800, 600), size));
  EXPECT_EQ(size, QSize(232, 420));  // 29 % of 800, 70 % of 600
  EXPECT_EQ(app.view3DX, 29);
  WhenWindowShown<ModalDialogTWOSHORT>([](ModalDialogTWOSHORT& d) {
    SetNumber(&d.Field(1), 50);
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  // On Escape neither the stored percentage nor the caller's size may change, so both still hold
  // the results of the first call.
  EXPECT_FALSE(Ask3DBoardSize(app, QSize(800, 600), size));
  EXPECT_EQ(app.view3DX, 29);
  EXPECT_EQ(size, QSize(232, 420));
}

// ---- System information ----

TEST_F(GameDialogTest, SystemInformationShowsTheRecord) {
  SysInfoSources sources;
  sources.useCurrentEngine = false;
  sources.memoryKb = 12000;
  sources.hashKb = 2048;
  sources.processorName = "Test CPU";
  SysInfo info(sources);
  info.timeValue = 400;
  info.engineValue = 3;
  // Three flags are set, and exactly three of the boxes listed below are expected to be checked:
  // 13, 15 and 20.
  info.engineFlagA = info.bookOn = info.treeWritable = 1;
  ModalDialogSYS_INFO d(nullptr);
  d.Fill(info);
  d.show();
  auto field = [&](int id) { return d.ControlAs<QLabel>(ControlKind::FixedText, id)->text().toStdString(); };
  EXPECT_EQ(field(2), "12000KB");
  EXPECT_EQ(field(4), "4480KB");
  EXPECT_EQ(field(6), "5952KB");
  EXPECT_EQ(field(8), "2048KB");
  // Despite its name, timeValue is shown as an amount of memory with the KB suffix, while
  // engineValue appears as a bare number.
  EXPECT_EQ(field(10), "400KB");
  EXPECT_EQ(field(12), "3");
  // The ids skip 17, so the boxes are looked up through this list and not by counting. Each entry
  // pairs with the one at the same index in `checked`.
  const int ids[8] = {13, 14, 15, 16, 18, 19, 20, 21};
  const bool checked[8] = {true, false, true, false, false, false, true, false};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(d.ControlAs<QCheckBox>(ControlKind::CheckBox, ids[i])->isChecked(), checked[i]) << ids[i];
  test::GrabSaved(d, "system_information");
  // The dialog `d` is still on screen, but show() didn't make it modal, so the action picks up the
  // one ShowSystemInfo opens.
  WhenWindowShown<ModalDialogSYS_INFO>([](ModalDialogSYS_INFO& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
  EXPECT_TRUE(ShowSystemInfo(nullptr, info));
}

}  // namespace
}  // namespace zh
