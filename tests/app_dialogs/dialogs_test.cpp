// The shell's dialogs off screen, driven by QTest and pictured by grab(): the user
// dialog with its hardware test and credits, the options, the layout, the small
// dialogs, the symbol keys of the edit fields and the game overview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTest>
#include <QTimer>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>

#include "../app/recording_hooks.h"
#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "app/symbol_keys.h"
#include "app/ui/layout_dialog.h"
#include "app/ui/logon_dialog.h"
#include "app/ui/options_dialog.h"
#include "app/ui/overview_dialog.h"
#include "app/ui/small_dialogs.h"
#include "app/ui/symbol_edit.h"
#include "app/ui/key_map.h"
#include "app_ui/qt_app.h"
#include "board/ui/display_board_window.h"
#include "core/temp_dir.h"
#include "core/toolbox/code_pages.h"
#include "database/game/game_item.h"
#include "database/game_test_util.h"
#include "dialog_support.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// Runs `act` on the next modal dialog of type T once it shows.
template <class T>
void WhenShown(std::function<void(T&)> act) {
  // A modal dialog blocks its caller, so this must be called before the dialog is run: the zero
  // timer fires inside the dialog's own event loop. As long as no T is the active modal dialog,
  // the function queues itself again.
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) return act(*dialog);
    WhenShown<T>(act);
  });
}

// Gives each test recorded services, a recorded shell and a known user, "John Doe" with life 40.
// The recorders answer the dialogs' questions and log what the dialogs ask of the program.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before any widget or dialog is made, so this comes first.
    test::TestApp();
    app.surName = "Doe", app.christName = "John", app.town = "Mytown", app.life = 40;
    playing.friendGames = 12;
    ModalWithPalette::SetPictureSource([](int index) {
      QImage picture(40, 30, QImage::Format_RGB32);
      // Only picture 6 is red, so a red pixel in a dialog proves that it asked for that number.
      picture.fill(index == 6 ? QColor(200, 0, 0) : QColor(0, 0, 200));
      return picture;
    });
  }
  void TearDown() override {
    // The picture source and the hardware facts are held outside the fixture, so they are reset
    // here or the next test would inherit them.
    ModalWithPalette::SetPictureSource({});
    SetHardwareFacts({});
  }
  test::RecordingServices services;
  test::RecordingShell shell;
  AppParams app{ShellEnvironment{}};
  PlayingParams playing;
};

// ---- User dialog ----

TEST_F(DialogTest, LogonShowsItsPictureStartsInTheSurnameAndStoresOnOk) {
  ModalDialogLOGON dialog(nullptr, app);
  dialog.show();
  // Focus is reported only for an active window, and off screen nobody else activates it.
  QApplication::setActiveWindow(&dialog);
  const QImage image = test::GrabSaved(dialog, "logon");
  // (20, 15) is the middle of the 40 by 30 picture, turned into the dialog's coordinates.
  const QPoint picture = dialog.Picture()->mapTo(&dialog, QPoint(20, 15));
  EXPECT_EQ(image.pixelColor(picture), QColor(200, 0, 0));
  EXPECT_EQ(QApplication::focusWidget(), dialog.Control(ControlKind::Edit, 1));
  // Closed before the second part, which looks for the dialog that RunLogonDialog opens.
  dialog.close();

  WhenShown<ModalDialogLOGON>([](ModalDialogLOGON& d) {
    QApplication::setActiveWindow(&d);
    QLineEdit* surname = d.ControlAs<QLineEdit>(ControlKind::Edit, 1);
    surname->setFocus();
    // With the old text selected, typing replaces "Doe" instead of adding to it.
    surname->selectAll();
    QTest::keyClicks(surname, "Roe");
    QTest::keyClick(surname, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    EXPECT_EQ(next, d.Control(ControlKind::Edit, 2));  // Tab follows the controls' order
    // Without a focused field the dialog is rejected, so a failure ends the modal loop instead of
    // leaving the test waiting in it.
    if (!next) return d.reject();
    // Tabbing into a line edit selects its text; End drops the selection, so " Jr" is added to
    // "John".
    QTest::keyClick(next, Qt::Key_End);
    QTest::keyClicks(next, " Jr");
    QTest::keyClick(&d, Qt::Key_Return);
  });
  EXPECT_TRUE(RunLogonDialog(nullptr, app, playing));
  EXPECT_EQ(app.surName, "Roe");
  EXPECT_EQ(app.christName, "John Jr");
  EXPECT_EQ(app.life, 1);  // a new user
  EXPECT_EQ(playing.friendGames, 0);
  EXPECT_EQ(app.title, AppParams::kUntitled);
  EXPECT_EQ(shell.log.calls, (std::vector<std::string>{"UpdatePlayerNames", "SetUserFirstName John Jr"}));
}

TEST_F(DialogTest, LogonCancelStoresNothing) {
  app.title = 4;
  WhenShown<ModalDialogLOGON>([](ModalDialogLOGON& d) {
    d.ControlAs<QLineEdit>(ControlKind::Edit, 1)->setText("Roe");
    // Surname and sex are both changed, and either would make a new user on OK, so any storing on
    // Escape would show.
    d.ControlAs<QRadioButton>(ControlKind::RadioButton, 2)->setChecked(true);
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_FALSE(RunLogonDialog(nullptr, app, playing));
  EXPECT_EQ(app.surName, "Doe");
  EXPECT_TRUE(app.male);
  EXPECT_EQ(app.life, 40);
  EXPECT_EQ(app.title, 4);
  EXPECT_TRUE(shell.log.calls.empty());
}

// The clock moves 1000 ms while the polygons are drawn.
class SteppingClock final : public ClockService {
 public:
  std::deque<uint64_t> ticks;
  uint64_t TicksMs() override {
    // Each reading takes the next tick, and the last one repeats: {5000, 6000} answers 5000 once
    // and 6000 from then on. The queue must hold at least one tick before the first reading.
    const uint64_t t = ticks.front();
    if (ticks.size() > 1) ticks.pop_front();
    return t;
  }
  int64_t WallTime() override { return 0; }
};

TEST_F(DialogTest, HardwareTestRatesOneSecondAs130AndDraws) {
  services.texts = {{msg::M_SPEED_VERDICT, "Speed"}, {msg::M_SPEED_GOOD, " good"}};
  SteppingClock clock;
  clock.ticks = {5000, 6000};
  // Puts the stepping clock in force for this test, so the measured time is exactly 6000 - 5000 =
  // 1000 ms whatever the machine's speed.
  ScopedServices installed(Services{.clock = &clock});
  int64_t freeKb = 3000;
  // Free memory is passed as a function, not a number, so the dialog sees the new value when the
  // test changes `freeKb` later.
  ModalDialogHARDW dialog(nullptr, true, HardwareFacts{65536, [&] { return freeKb; }, 1024});
  dialog.show();
  EXPECT_FALSE(dialog.Control(ControlKind::OkButton, 1)->isEnabled());  // locked until a test ran
  // -1 stands for no test run yet; 0 could not, as it is a possible result.
  EXPECT_EQ(dialog.Result(), -1);
  QTest::mouseClick(dialog.ControlAs<QPushButton>(ControlKind::PushButton, 1), Qt::LeftButton);
  // 130000 / 1000 ms = 130, which the verdict below still calls good.
  EXPECT_EQ(dialog.Result(), 130);
  EXPECT_EQ(dialog.ControlAs<QLabel>(ControlKind::FixedText, 4)->text(), "130%");
  EXPECT_EQ(dialog.ControlAs<QLabel>(ControlKind::FixedText, 3)->text(), "Speed good");
  EXPECT_EQ(dialog.ControlAs<QLabel>(ControlKind::FixedText, 5)->text(), "65536");
  EXPECT_TRUE(dialog.Control(ControlKind::OkButton, 1)->isEnabled());
  EXPECT_EQ(dialog.TestArea()->geometry(), QRect((dialog.width() - 450) / 2, 15, 450, 220));
  // The polygons cover most of the picture.
  int painted = 0;
  // Every tenth pixel each way is sampled, 45 * 22 = 990 points, and more than half of them must
  // no longer be white.
  for (int y = 0; y < 220; y += 10)
    for (int x = 0; x < 450; x += 10) painted += dialog.TestPicture().pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(painted, 45 * 22 / 2);
  test::GrabSaved(dialog, "hardware");

  // The music test needs 3001 KB free.
  QTest::mouseClick(dialog.ControlAs<QPushButton>(ControlKind::PushButton, 2), Qt::LeftButton);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox").size(), 1u);
  freeKb = 3001;
  QTest::mouseClick(dialog.ControlAs<QPushButton>(ControlKind::PushButton, 2), Qt::LeftButton);
  // The count is still 1, so the second click passed the memory check without another error.
  EXPECT_EQ(services.CallsStartingWith("ErrorBox").size(), 1u);
  EXPECT_EQ(shell.log.calls, (std::vector<std::string>{"CloseMusic", "PlayIntro"}));
}

TEST_F(DialogTest, CreditsListTheEnginesThenTheCoach) {
  services.texts = {{msg::M_TALKING_COACH, "Talking ~coach"}, {msg::M_CREDIT_PROGRAM, "P"},
                    {msg::M_CREDIT_QT, "Q"}, {msg::M_CREDIT_OPENINGS, "O"},
                    {msg::M_CREDITS_THANKS, "With thanks to:"}, {msg::M_CREDITS_THANKED, "T"}};
  // An engine without an author shows its name alone.
  shell.game.engines = {{"ZelkoHome2", "Zelko team"}, {"Pelta B22", "Pelta"}, {"Zelko Home 2", ""}};
  shell.coach.credit = "Voice by Ana";
  ModalDialogIMPRESS dialog(nullptr);
  std::vector<std::string> lines;
  for (int i = 0; i < dialog.List().count(); ++i) lines.push_back(dialog.List().item(i)->text().toStdString());
  // The order is engines, coach, then the fixed credits. An author follows in brackets only where
  // there is one, and the "~" of the coach's text does not reach the list.
  EXPECT_EQ(lines, (std::vector<std::string>{"ZelkoHome2 (Zelko team)", "Pelta B22 (Pelta)", "Zelko Home 2",
                                             "Voice by Ana (Talking coach)", "P", "Q", "O"}));
  // The thanks line names whom it thanks.
  EXPECT_EQ(dialog.ControlAs<QLabel>(ControlKind::FixedText, 3)->text(), QString("With thanks to: T"));
}

// ---- Options ----

TEST_F(DialogTest, OptionsRefusedInARatedGameAndCancelChangesNothing) {
  shell.game.rated = true;
  // The refusal returns 1 before any dialog opens; nothing is queued here to close one.
  EXPECT_EQ(RunOptionsDialog(nullptr, app, playing), 1);
  shell.game.rated = false;
  app.chatter = true, app.sound = true;
  WhenShown<ModalDialogOPTIONS>([](ModalDialogOPTIONS& d) {
    d.ControlAs<QCheckBox>(ControlKind::CheckBox, 2)->click();
    d.ControlAs<QCheckBox>(ControlKind::CheckBox, 4)->click();
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  // Escape returns 0, just as OK does in the next test, so the untouched settings and the empty
  // log are what prove the cancel.
  EXPECT_EQ(RunOptionsDialog(nullptr, app, playing), 0);
  EXPECT_TRUE(app.chatter);
  EXPECT_TRUE(app.sound);
  EXPECT_TRUE(shell.log.calls.empty());
}

TEST_F(DialogTest, OptionsMissingFoldersDisableBoxesAndOkApplies) {
  // The recorded coach reports no music folder and no spoken moves, which must disable boxes 3, 9
  // and 7.
  shell.coach.musicFolder = false, shell.coach.spokenMoves = false;
  app.chatter = true, app.talk = true;
  {
    ModalDialogOPTIONS dialog(nullptr, app, playing);
    EXPECT_FALSE(dialog.Control(ControlKind::CheckBox, 3)->isEnabled());
    EXPECT_FALSE(dialog.Control(ControlKind::CheckBox, 9)->isEnabled());
    EXPECT_FALSE(dialog.Control(ControlKind::CheckBox, 7)->isEnabled());
    test::GrabSaved(dialog, "options");
  }
  WhenShown<ModalDialogOPTIONS>([](ModalDialogOPTIONS& d) {
    auto* chatter = d.ControlAs<QCheckBox>(ControlKind::CheckBox, 2);
    chatter->click();  // clears Talk
    EXPECT_FALSE(d.ControlAs<QCheckBox>(ControlKind::CheckBox, 5)->isChecked());
    // Of the option buttons, number 5 is the one stored as a resign value of 2.
    d.ControlAs<QRadioButton>(ControlKind::RadioButton, 5)->click();
    QTest::keyClick(&d, Qt::Key_Return);
  });
  EXPECT_EQ(RunOptionsDialog(nullptr, app, playing), 0);
  EXPECT_FALSE(app.chatter);
  EXPECT_FALSE(app.talk);
  EXPECT_EQ(playing.resign, 2u);
  // Counts this one call because OK logs others as well; the goodbye must come once, though both
  // the coach and talk went off.
  EXPECT_EQ(std::count(shell.log.calls.begin(), shell.log.calls.end(), "ShowMessageLine \"Goodbye\""), 1);
}

// Spoken remarks are the talking coach's remarks spoken: ticking them with the coach off
// ticks the coach, clearing the coach clears them, and each time the dialog says that
// one needs the other; a tick that changes neither says nothing.
TEST_F(DialogTest, OptionsSayWhySpokenRemarksChangeTheTalkingCoach) {
  shell.coach.spokenMoves = true;
  // Finds the note among the dialog's labels by its text, whatever its position, and answers null
  // if there is none.
  auto note = [](ModalDialogOPTIONS& d) {
    for (QLabel* label : d.findChildren<QLabel*>())
      if (label->text().toStdString() == GetMessageTextPlain(msg::M_TALK_NEEDS_COACH)) return label;
    return static_cast<QLabel*>(nullptr);
  };
  struct Case {
    const char* name;
    bool chatter, talk;
    int click;  // the box clicked
    bool chatterAfter, talkAfter, said;
  };
  const Case cases[] = {
      {"spoken remarks ticked, the coach off", false, false, 5, true, true, true},
      {"spoken remarks ticked, the coach on", true, false, 5, true, true, false},
      {"the coach cleared, spoken remarks on", true, true, 2, false, false, true},
      {"the coach cleared, spoken remarks off", true, false, 2, false, false, false},
  };
  // A talk script in place: no talk-file dialog comes up.
  test::TempDir folder;
  std::ofstream(folder / "talk.cht") << "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // readNota is kept off because it and talk exclude each other, which would disturb the cases.
    app.chatter = c.chatter, app.talk = c.talk, app.readNota = false;
    app.talkPath = (folder / "talk.cht").string();
    ModalDialogOPTIONS dialog(nullptr, app, playing);
    // A child of a hidden window never counts as visible, so without this the checks of the note
    // would prove nothing.
    dialog.show();
    QLabel* said = note(dialog);
    ASSERT_NE(said, nullptr);
    EXPECT_FALSE(said->isVisible());
    // A click sends the signal of a user's action, which setting the box from code would not do.
    dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, c.click)->click();
    EXPECT_EQ(dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 2)->isChecked(), c.chatterAfter);
    EXPECT_EQ(dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 5)->isChecked(), c.talkAfter);
    EXPECT_EQ(said->isVisible(), c.said);
  }
}

// ---- Layout ----

TEST_F(DialogTest, LayoutClockBoxesExcludeEachOtherAndTheFontReachesThePanes) {
  app.showClock = true, app.forceDigital = true, app.fontNota = FontSpec{"Notation", 0, 16};
  {
    // The same settings with the last argument true: the analogue clock's box cannot be ticked
    // then.
    ModalDialogLAYOUT rated(nullptr, ReadLayout(app, false), true);
    EXPECT_FALSE(rated.Box(6)->isEnabled());
  }
  int printFont = 0;
  WhenShown<ModalDialogLAYOUT>([](ModalDialogLAYOUT& d) {
    // Box 2 is the digital clock and box 6 the analogue one; the stored flags tick box 2 at first.
    EXPECT_TRUE(d.Box(2)->isChecked());
    d.Box(6)->click();
    EXPECT_FALSE(d.Box(2)->isChecked());
    d.ControlAs<QSpinBox>(ControlKind::Edit, 2)->setValue(20);
    test::GrabSaved(d, "layout");
    QTest::keyClick(&d, Qt::Key_Return);
  });
  EXPECT_TRUE(RunLayoutDialog(nullptr, app, [&] { ++printFont; }));
  EXPECT_TRUE(app.showClock);
  // The analogue clock is stored as a shown clock without forceDigital.
  EXPECT_FALSE(app.forceDigital);
  EXPECT_EQ(printFont, 1);
  EXPECT_NE(std::find(shell.log.calls.begin(), shell.log.calls.end(), "SetNotationFont Notation 20"),
            shell.log.calls.end());
}

// ---- Small dialogs ----

TEST_F(DialogTest, FirstMovePliesBothWays) {
  // A ply becomes a move number and a side: 7 and 8 are both move 4, and the odd one ticks button
  // 2. Ply() must lead back to the same number.
  for (int ply : {1, 2, 7, 8}) {
    ModalDialogFIRSTMV dialog(nullptr, ply);
    EXPECT_EQ(dialog.Number().value(), (ply + 1) / 2);
    EXPECT_EQ(dialog.ControlAs<QRadioButton>(ControlKind::RadioButton, 2)->isChecked(), ply % 2 == 1);
    EXPECT_EQ(dialog.Ply(), ply);
  }
  int ply = 1;
  WhenShown<ModalDialogFIRSTMV>([](ModalDialogFIRSTMV& d) {
    d.ControlAs<QRadioButton>(ControlKind::RadioButton, 3)->click();
    d.Number().setValue(3);
    QTest::keyClick(&d, Qt::Key_Return);
  });
  EXPECT_TRUE(RunFirstMoveDialog(ply));
  // Move 3 with the button for the even plies gives 2 * 3 = 6.
  EXPECT_EQ(ply, 6);
}

TEST_F(DialogTest, AskNumberAnswersAnOutsideValueClamped) {
  int32_t value = 50;
  WhenShown<ModalDialogNUMBER>([](ModalDialogNUMBER& d) {
    // 50 lies above the range 1 to 10, so the field starts at 10, and a plain Return stores that.
    EXPECT_EQ(d.Field().value(), 10);
    QTest::keyClick(&d, Qt::Key_Return);
  });
  EXPECT_TRUE(AskNumber("Diagram size", value, 1, 10, 1));
  EXPECT_EQ(value, 10);
  int16_t small = 3;
  WhenShown<ModalDialogNUMBER>([](ModalDialogNUMBER& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  EXPECT_FALSE(AskNumberShort("n", small, 5, 9, 0));
  // 3 lies below the range 5 to 9, but a cancelled dialog leaves the caller's value alone,
  // unclamped.
  EXPECT_EQ(small, 3);
}

TEST_F(DialogTest, FontSizesPreviewAndTheLargestHeight) {
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  ModalFONTSEL dialog(nullptr, "Font", font, false);
  std::vector<int> sizes;
  for (int i = 0; i < dialog.Sizes().count(); ++i) sizes.push_back(dialog.Sizes().item(i)->text().toInt());
  EXPECT_EQ(sizes, (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 30, 36, 42, 48, 54, 60, 66,
                                     72}));
  EXPECT_FALSE(dialog.Control(ControlKind::CheckBox, 1)->isEnabled());
  dialog.Sizes().setCurrentRow(static_cast<int>(sizes.size()) - 1);
  // The list goes up to 72, but the font handed back stops at 48 pixels.
  EXPECT_EQ(dialog.Chosen().pixelSize(), 48);
  dialog.Sizes().setCurrentRow(4);
  // Row 4 is the size 12, below the limit, and comes back unchanged.
  EXPECT_EQ(dialog.Chosen().pixelSize(), 12);
  dialog.show();
  const QImage preview = test::GrabSaved(dialog.Preview(), "font_preview");
  // Counts dark pixels where the sample text should begin; more than ten show that text was drawn
  // and not just a blank field.
  int ink = 0;
  for (int y = 10; y < 24; ++y)
    for (int x = 10; x < 60; ++x) ink += qGray(preview.pixel(x, y)) < 128;
  EXPECT_GT(ink, 10);
  // The corner left of and above the text must stay white, which fixes the margin at 10 pixels.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(preview.pixel(x, y), qRgb(255, 255, 255));
}

TEST_F(DialogTest, ChoiceOfTwoFitsItsTexts) {
  ModalDialogCHOICE_OF_TWO dialog(nullptr, "Which", "a rather long first choice", "second", 2);
  auto* r1 = dialog.ControlAs<QRadioButton>(ControlKind::RadioButton, 1);
  auto* r2 = dialog.ControlAs<QRadioButton>(ControlKind::RadioButton, 2);
  auto* ok = dialog.Control(ControlKind::OkButton, 1);
  auto* cancel = dialog.Control(ControlKind::CancelButton, 1);
  EXPECT_TRUE(r2->isChecked());
  const QFontMetrics m(r1->font());
  // The button is as wide as its text in its own font plus 20 pixels.
  EXPECT_EQ(r1->width(), m.horizontalAdvance("a rather long first choice") + 20);
  // The wider of the first choice and three OK buttons sets the width, plus 50 pixels on either
  // side; OK and Cancel stand at those margins.
  EXPECT_EQ(dialog.width(), std::max(r1->width(), 3 * ok->width()) + 100);
  EXPECT_EQ(r1->x(), r2->x());
  // Both choices share one left edge, placed so that the wider of them is centred.
  EXPECT_EQ(r1->x(), (dialog.width() - std::max(r1->width(), r2->width())) / 2);
  EXPECT_EQ(ok->x(), 50);
  EXPECT_EQ(cancel->x() + cancel->width(), dialog.width() - 50);
  EXPECT_EQ(dialog.Choice(), 2);
}

TEST_F(DialogTest, PictureDialogSizeAndPlaceOnScreen) {
  QImage small(10, 10, QImage::Format_RGB32);
  small.fill(Qt::red);
  ModalDialogPICTURE tiny(nullptr, small);
  // A picture of 10 by 10 would make too small a window, so the size does not go below 150 by 100.
  EXPECT_EQ(tiny.size(), QSize(150, 100));
  QImage big(300, 200, QImage::Format_RGB32);
  big.fill(Qt::blue);
  ModalDialogPICTURE dialog(nullptr, big);
  // Above that minimum the dialog is the picture plus 22 pixels each way.
  EXPECT_EQ(dialog.size(), QSize(322, 222));
  dialog.PlaceAt(QPoint(900, 700), QSize(1024, 768));
  // At x 900 the dialog would reach 1222 on a screen 1024 wide, so it is moved back to 702, and
  // likewise from 700 up to 546.
  EXPECT_EQ(dialog.pos(), QPoint(1024 - 322, 768 - 222));
  dialog.PlaceAt(QPoint(10, 20), QSize(1024, 768));
  EXPECT_EQ(dialog.pos(), QPoint(10, 20));
  const QImage image = test::GrabSaved(dialog, "picture");
  // (161, 111) is the middle of the 322 by 222 dialog.
  EXPECT_EQ(image.pixelColor(161, 111), QColor(Qt::blue));
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Space);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// ---- Symbol keys ----

TEST_F(DialogTest, EverySymbolKeyInsertsItsCharacterAndTheEditKeysStillWork) {
  TQEdit edit;
  edit.show();
  for (const SymbolKey& s : kSymbolKeys) {
    edit.setText("ab");
    // Only "a" is selected, so the symbol must replace it and leave "b", as typed text does.
    edit.setSelection(0, 1);
    // The table's code holds the key and its modifiers in one number; they are taken apart here
    // because QTest wants them separately.
    const int qtKey = ToQtKey(s.keyCode);
    Qt::KeyboardModifiers modifiers;
    if (s.keyCode & key::kShift) modifiers |= Qt::ShiftModifier;
    if (s.keyCode & key::kCtrl) modifiers |= Qt::ControlModifier;
    if (s.keyCode & key::kAlt) modifiers |= Qt::AltModifier;
    QTest::keyClick(&edit, static_cast<Qt::Key>(qtKey), modifiers);
    const char32_t expected = kDisplayToUnicode[s.displayByte];
    EXPECT_EQ(edit.text(), QString::fromUcs4(&expected, 1) + "b") << s.keyCode;
  }
  edit.setText("copy me");
  edit.selectAll();
  QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
  // The cut text is what the paste brings back, so both keys must have reached the field's own
  // handling.
  QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "");
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "copy me");

  TQMultiLineEdit lines;
  lines.show();
  // In a plain Qt field this key would undo; here it types the symbol with display byte 147.
  QTest::keyClick(&lines, Qt::Key_Z, Qt::ControlModifier);
  const char32_t z = kDisplayToUnicode[147];
  EXPECT_EQ(lines.toPlainText(), QString::fromUcs4(&z, 1));
}

// Ctrl+Z types a symbol in the program's fields: their edit menu names the key that
// undoes there (and that key undoes), and no entry names a key that types a symbol.
TEST_F(DialogTest, TheFieldsEditMenuNamesTheKeysThatWorkThere) {
  TQEdit edit;
  TQMultiLineEdit lines;
  for (QWidget* field : std::initializer_list<QWidget*>{&edit, &lines}) {
    field->show();
    // Types one letter, so there is something to undo later.
    QTest::keyClick(field, Qt::Key_A);
    // The menu that a right click on the field shows.
    std::unique_ptr<QMenu> menu(field == &edit ? edit.createStandardContextMenu() : lines.createStandardContextMenu());
    ASSERT_NE(menu, nullptr);
    NameEditMenuKeys(*menu);
    QString undoKeys;
    for (QAction* action : menu->actions()) {
      const QString text = action->text();
      // Qt puts an entry's shortcut behind a tab in its text; entries without one name no key and
      // are skipped.
      const qsizetype tab = text.indexOf('\t');
      if (tab < 0) continue;
      const QKeySequence keys = QKeySequence::fromString(text.mid(tab + 1), QKeySequence::NativeText);
      ASSERT_FALSE(keys.isEmpty()) << text.toStdString();
      const QKeyEvent press(QEvent::KeyPress, keys[0].key(), keys[0].keyboardModifiers());
      // An empty answer means that the key types no symbol, so it is free to do what the menu
      // says.
      EXPECT_TRUE(SymbolForKey(press).isEmpty()) << text.toStdString();
      // The "&" only marks the menu's access letter and is removed before comparing.
      if (text.left(tab).remove('&') == "Undo") undoKeys = text.mid(tab + 1);
    }
    ASSERT_FALSE(undoKeys.isEmpty());
    const QKeySequence undo = QKeySequence::fromString(undoKeys, QKeySequence::NativeText);
    // Presses the very key that the menu names; the typed letter must disappear.
    QTest::keyClick(field, undo[0].key(), undo[0].keyboardModifiers());
    const QString left = field == &edit ? edit.text() : lines.toPlainText();
    EXPECT_TRUE(left.isEmpty()) << left.toStdString() << " after " << undoKeys.toStdString();
  }
}

// Every sign of the display set is drawn with a real glyph in the three faces the
// program shows text in: the faces' own or one that the font fallback finds.
TEST_F(DialogTest, EveryAnnotationSignHasAGlyphInEveryDisplayFace) {
  for (const char* face : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
    const QFont font(face, 12);
    for (int byte = 0x80; byte < 0x100; ++byte) {
      const char32_t code = kDisplayToUnicode[static_cast<size_t>(byte)];
      // Codes below U+2000 are ordinary letters and marks, so the check covers the signs above
      // them.
      if (code < 0x2000) continue;
      QTextLayout layout(QString::fromUcs4(&code, 1), font);
      // The glyph runs exist only after a line has been laid out between these two calls.
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      // Glyph index 0 is a font's mark for a missing character, so any 0 in a run means that
      // neither the face nor the fallback has the sign.
      for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
          EXPECT_NE(glyph, 0u) << face << " has no glyph for U+" << std::hex << uint32_t(code);
    }
  }
}

// ---- Overview ----

class OverviewTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The boards draw from this cache, which is static and therefore outlives every test that
    // points to it.
    SetThePieceSets(&test::BundleSets());
    game.SetStandardStart();
    GameCursor cursor(&game);
    // Ten plies, five moves for each side, ending with the bishop's move from f8 to e7.
    test::Enter(cursor, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7");
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, so the base's state goes last.
    SetThePieceSets(nullptr);
    DialogTest::TearDown();
  }
  TQGame game;
};

TEST_F(OverviewTest, SmallMainWindowShowsOneBoardAndAClickChoosesIt) {
  GameCursor cursor(&game);
  ModalDialogOVERVIEW dialog(nullptr, QSize(200, 150), cursor, 1);
  // 200 by 150 leaves no room for a second board of this style, and the grid never falls below
  // one.
  ASSERT_EQ(dialog.Boards().size(), 1u);
  EXPECT_EQ(dialog.Plies(), std::vector<int>{9});  // one board: the last ply the rule reaches
  // No ply is chosen until a board is clicked; the empty value stands for that, not a ply number.
  EXPECT_FALSE(dialog.ChosenPly());
  test::GrabSaved(dialog, "overview_small");
  QTest::mouseClick(dialog.Boards()[0], Qt::LeftButton);
  EXPECT_EQ(dialog.ChosenPly(), 9);
}

TEST_F(OverviewTest, BoardsShowTheirPliesAndEscapeChoosesNothing) {
  GameCursor cursor(&game);
  // Twelve boards of 164 pixels (style 1) in four columns and three rows.
  ModalDialogOVERVIEW dialog(nullptr, QSize(770, 700), cursor, 1);
  // Plies count from 0, so 9 is the tenth and last one. Ply 0 gets no board, which leaves nine
  // boards for twelve places.
  ASSERT_EQ(dialog.Plies(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_EQ(dialog.Boards().size(), 9u);
  // Board 0 shows the position after black's first move.
  EXPECT_EQ(dialog.Boards()[0]->board[MakeSquare(4, 4)], kPawn | kBlackBit);
  EXPECT_EQ(dialog.Boards()[8]->board[MakeSquare(5, 7)], kEmpty);  // f8 bishop gone
  test::GrabSaved(dialog, "overview");
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.ChosenPly());

  // After a click the cursor goes to the position after that ply.
  WhenShown<ModalDialogOVERVIEW>([](ModalDialogOVERVIEW& d) { QTest::mouseClick(d.Boards()[2], Qt::LeftButton); });
  QWidget main;
  // The dialog sizes itself by the main window, so this gives the same grid as above and board 2
  // shows ply 3 again.
  main.resize(770, 700);
  EXPECT_EQ(RunOverviewDialog(&main, cursor), 3);
  // Ply 3 is the chosen move, and the cursor stands behind it, at 4.
  EXPECT_EQ(cursor.Ply(), 4);
}

}  // namespace
}  // namespace zh
