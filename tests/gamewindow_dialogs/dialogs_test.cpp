// The set-up, save and medal dialogs off screen: driven with QTest's mouse and keys,
// checked by their controls and by grabs; the set-up's OK starting a game, and a game
// saved through the game manager, read back and checked by pgn-extract.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "widgets/bmp_button.h"
#include "app_dialogs/dialog_support.h"
#include "core/rules/fen.h"
#include "core/services.h"
#include "core/toolbox/code_pages.h"
#include "database/game/annotation_values.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_writer.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/attr_dialog.h"
#include "gamewindow/ui/attr_window.h"
#include "gamewindow/ui/position_setup_dialog.h"
#include "gamewindow/ui/save_dialog.h"
#include "gamewindow_ui/play_support.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"
#include "shell/message_ids.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// Reads only the first two characters, so "e4" gives file 4 and rank 3, both counted from 0. A
// caller can therefore pass a pointer into a longer move such as "e2e4" and get the square that
// starts there. There is no range check.
int Sq(const char* name) { return MakeSquare(name[0] - 'a', name[1] - '1'); }

// Runs `act` on the next modal dialog of type T once it shows.
template <class T>
void OnNextModal(std::function<void(T&)> act) {
  // The timer fires only once an event loop runs, so this must be called before the call that
  // opens the dialog and blocks; the dialog's own loop then runs it. Actions may capture the
  // test's locals by reference, because the blocking call keeps them alive.
  QTimer::singleShot(0, [act] {
    // The cast gives null both when no modal dialog is up and when it is of another type. In
    // either case the action is queued again, without a limit on the tries.
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog) {
      OnNextModal<T>(act);
      return;
    }
    act(*dialog);
  });
}

void Click(QWidget* widget) {
  // A failed assertion returns from this helper only; the calling test goes on with its next line.
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Selects the whole text of a spin box and types `keys`.
void TypeInto(QSpinBox* field, const char* keys) {
  field->setFocus();
  // With the old text selected, the first key replaces it. The keys arrive one at a time, so the
  // field can refuse a digit in the middle of a number.
  field->selectAll();
  QTest::keyClicks(field, keys);
}

class DialogsTest : public ::testing::Test {
 protected:
  // Counts from the start of the test or the last clearing of the calls, so tests compare a
  // difference and not a total.
  int Beeps() const { return static_cast<int>(services.CallsStartingWith("Beep").size()); }

  RecordingServices services;
  // Takes the tick counter of the recording services, which must therefore be declared first.
  FakeTimers timers{services.ticks};
};

class SetupDialogTest : public DialogsTest {
 protected:
  // The dialog is shown without being run modally, so the test keeps control and can look at it
  // between two events. The initial position gives every test the same start.
  SetupDialogTest() : dialog(nullptr, PosInputDialog::kResourceId, BundleSets().GetSet(2)) {
    dialog.show();
    dialog.Model().SetInitialPosition();
  }
  QWidget* Board() { return dialog.BoardWindow(); }
  QPoint At(const char* square) { return dialog.BoardWindow()->SquareCentre(Sq(square)); }
  // Press and release are separate so that a test can move the fake clock between them or release
  // on another square; ClickSquare joins them on one square with no time passing.
  void Press(const char* square, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(Board(), button, {}, At(square));
  }
  void Release(const char* square, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(Board(), button, {}, At(square));
  }
  void ClickSquare(const char* square, Qt::MouseButton button = Qt::LeftButton) {
    Press(square, button);
    Release(square, button);
  }
  // Reads what the board window shows and not the model, so a change that fails to reach the
  // window is noticed.
  int PieceOn(const char* square) { return dialog.BoardWindow()->GetBoard()[Sq(square)]; }
  QCheckBox* Box(int id) { return dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, id); }
  QWidget* Ok() { return dialog.Control(ControlKind::OkButton, PosInputDialog::kOk); }
  QLineEdit* Ep() { return dialog.ControlAs<QLineEdit>(ControlKind::Edit, PosInputDialog::kEpField); }
  // Goes through the real clipboard and button, as a user would, and so replaces whatever the
  // clipboard held.
  void PasteFen(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    Click(dialog.Control(ControlKind::PushButton, PosInputDialog::kPasteFen));
  }
  // The field is cleared first, so each call enters a whole new value; the Return key then commits
  // it.
  void EnterEp(const char* text) {
    Ep()->setFocus();
    Ep()->clear();
    QTest::keyClicks(Ep(), text);
    QTest::keyClick(Ep(), Qt::Key_Return);
  }

  // The base class holds the services and timers, so they exist before the dialog is built and are
  // still there while it is destroyed.
  PosInputDialog dialog;
};

TEST_F(SetupDialogTest, MouseOnTheSmallBoardPlacesEmptiesAndMovesPieces) {
  // Exactly the selected piece (the white king) is emptied; another piece replaced.
  ClickSquare("e1");
  EXPECT_EQ(PieceOn("e1"), kEmpty);
  // The queen on d1 is not the selected piece, so the same click that emptied e1 puts a king here.
  ClickSquare("d1");
  EXPECT_EQ(PieceOn("d1"), kKing);
  // Held 100 ms and released elsewhere: moved, and selected in the palette.
  Press("b8");
  // The fake clock moves on by the pick-up time at once, which turns the press into a drag without
  // a real wait.
  timers.Advance(PositionSetupModel::kPickUpMs);
  Release("c6");
  EXPECT_EQ(PieceOn("b8"), kEmpty);
  EXPECT_EQ(PieceOn("c6"), kKnight | kBlackBit);
  EXPECT_EQ(dialog.PointerId(), PosInputDialog::PointerIdOf(kKnight, true));
  EXPECT_EQ(dialog.PointerId(), 266);
  EXPECT_EQ(Board()->cursor().pixmap().size(), dialog.Pointer(266).pixmap().size());
  // The right button places the other colour, the middle one empties.
  ClickSquare("e4", Qt::RightButton);
  EXPECT_EQ(PieceOn("e4"), kKnight);
  ClickSquare("e4", Qt::MiddleButton);
  EXPECT_EQ(PieceOn("e4"), kEmpty);
}

TEST_F(SetupDialogTest, PaletteButtonsSelectThePieceAndItsPointer) {
  // The pointer numbers run in two blocks, one for each colour: the black king's 264 is 7 above
  // the white king's 257.
  const std::pair<int, int> pieces[] = {{kQueen, 258}, {kRook | kBlackBit, 268}, {kPawn, 262}, {kKing | kBlackBit, 264}};
  for (const auto& [code, pointer] : pieces) {
    Click(dialog.PaletteButton(code));
    EXPECT_EQ(dialog.Model().SelectedType(), TypeOf(code));
    EXPECT_EQ(dialog.Model().IsSelectedBlack(), ColourOf(code) != 0);
    EXPECT_EQ(dialog.PointerId(), pointer);
  }
  // The pointer's hot spot is the picture's middle.
  const QCursor& king = dialog.Pointer(257);
  EXPECT_EQ(king.hotSpot(), QPoint(king.pixmap().width() / 2, king.pixmap().height() / 2));
}

TEST_F(SetupDialogTest, CastlingBoxesEnPassantAndOkFollowTheBoard) {
  for (int id = 1; id <= 4; ++id) EXPECT_TRUE(Box(id)->isChecked()) << id;
  // Dragging the white king off e1 must clear White's two boxes, 1 and 2, and leave Black's alone.
  Press("e1");
  timers.Advance(PositionSetupModel::kPickUpMs);
  Release("f2");
  EXPECT_FALSE(Box(1)->isChecked());
  EXPECT_FALSE(Box(2)->isChecked());
  EXPECT_TRUE(Box(3)->isChecked());

  // Black's pawn on e5 is the only one that can have just moved two squares, so the e-file is the
  // only valid entry.
  PasteFen("4k3/8/8/4p3/8/8/8/4K3 w - - 0 1");
  EnterEp("e");
  EXPECT_EQ(Ep()->text(), "e");
  // The file may be given as a number too, and e is the fifth. The d-file entered next has no pawn
  // and is wiped.
  EnterEp("5");
  EXPECT_EQ(Ep()->text(), "5");
  EnterEp("d");
  EXPECT_EQ(Ep()->text(), "");
  // A piece on e6 ends the right.
  EnterEp("e");
  Click(dialog.PaletteButton(kKnight));
  ClickSquare("e6");
  EXPECT_EQ(Ep()->text(), "");

  EXPECT_TRUE(Ok()->isEnabled());
  // A second white king makes the position unusable. Clicking the same square again empties it,
  // since the king is still the selected piece, and OK returns. A pawn on the first rank then
  // disables it again.
  Click(dialog.PaletteButton(kKing));
  ClickSquare("a4");
  EXPECT_FALSE(Ok()->isEnabled());
  ClickSquare("a4");
  EXPECT_TRUE(Ok()->isEnabled());
  Click(dialog.PaletteButton(kPawn));
  ClickSquare("h1");
  EXPECT_FALSE(Ok()->isEnabled());
}

TEST_F(SetupDialogTest, ClipboardCopiesAndRefusesBadPastes) {
  // Kings and rooks stand at home but the castling field is "-", so rights worked out from the
  // board alone would tick the boxes wrongly.
  const QString fen = "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1";
  PasteFen(fen);
  // A repaint does not give the pasted position castling rights.
  dialog.repaint();
  GrabSaved(dialog, "setup_pasted");
  for (int id = 1; id <= 4; ++id) EXPECT_FALSE(Box(id)->isChecked()) << id;
  Click(dialog.Control(ControlKind::PushButton, PosInputDialog::kCopyFen));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), fen);
  Click(dialog.Control(ControlKind::PushButton, PosInputDialog::kCopyList));
  const QString list = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(list.startsWith("wK")) << list.toStdString();

  const int beeps = Beeps();
  // Each of these three texts goes to both paste buttons, and the cleared clipboard goes to the
  // FEN button once more: 3 * 2 + 1 = 7 beeps.
  const QString bad[] = {QString(), QString(65536, 'x'), "8/8/8/8/8/8/8/8 w - - 0 1"};
  for (const QString& text : bad) {
    QGuiApplication::clipboard()->setText(text);
    Click(dialog.Control(ControlKind::PushButton, PosInputDialog::kPasteFen));
    Click(dialog.Control(ControlKind::PushButton, PosInputDialog::kPasteList));
  }
  QGuiApplication::clipboard()->clear();
  Click(dialog.Control(ControlKind::PushButton, PosInputDialog::kPasteFen));
  EXPECT_EQ(Beeps(), beeps + 7);
  // None of the refused pastes may have touched the position, so it still reads as the first FEN.
  EXPECT_EQ(dialog.Model().CopyFen(), fen.toStdString());
  // The piece list pastes back onto the board.
  dialog.Model().SetEmptyBoard();
  QGuiApplication::clipboard()->setText(list);
  Click(dialog.Control(ControlKind::PushButton, PosInputDialog::kPasteList));
  // The board was emptied just before, so the black rook on h8 can only have come from the list.
  EXPECT_EQ(PieceOn("h8"), kRook | kBlackBit);
}

TEST_F(SetupDialogTest, TheGrabShowsTheBoardInBothSquareColoursAndThePalette) {
  // On an empty board the pixel at a square's centre shows the square's colour and not a piece.
  dialog.Model().SetEmptyBoard();
  const QImage image = GrabSaved(dialog, "setup_empty");
  // Square centres are in the board's own coordinates while the grab covers the whole dialog, so
  // this offset is added to them.
  const QPoint origin = Board()->mapTo(&dialog, QPoint(0, 0));
  const QRgb a1 = image.pixel(origin + At("a1"));
  const QRgb b1 = image.pixel(origin + At("b1"));
  EXPECT_NE(a1, b1);
  EXPECT_LT(qGray(a1), qGray(b1));  // a1 is dark
  // The selected palette button (the white king) is framed.
  const QRect king = dialog.PaletteButton(kKing)->geometry();
  // One pixel left of the button lies on the frame, and eight pixels left lies outside it. The
  // button's geometry is relative to its parent, so using it on the grab needs that parent to
  // start at the dialog's corner.
  EXPECT_NE(image.pixel(king.left() - 1, king.center().y()), image.pixel(king.left() - 8, king.center().y()));
}

TEST_F(DialogsTest, SetUpOkStartsAGameFromTheDialogsPosition) {
  GameManager manager;
  // Partial castling rights, an en passant square and move number 23 all differ from a plain
  // start, so a field lost on the way from dialog to game shows in the comparison.
  const std::string fen = "r3k2r/pp6/8/3pP3/8/8/6PP/R3K2R w Kq d6 0 23";
  OnNextModal<PosInputDialog>([&](PosInputDialog& d) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(fen));
    Click(d.Control(ControlKind::PushButton, PosInputDialog::kPasteFen));
    Click(d.Control(ControlKind::OkButton, PosInputDialog::kOk));
  });
  ASSERT_TRUE(RunPositionSetup(nullptr, manager, BundleSets().GetSet(2)));
  EXPECT_EQ(FormatFen(manager.Game().body.start), fen);
  EXPECT_TRUE(manager.Game().body.IsSetUp());
  // Cancel leaves the game.
  OnNextModal<PosInputDialog>([&](PosInputDialog& d) {
    // Emptying the board first gives Cancel a real change to throw away.
    d.Model().SetEmptyBoard();
    Click(d.Control(ControlKind::PushButton, PosInputDialog::kCancel));
  });
  EXPECT_FALSE(RunPositionSetup(nullptr, manager, BundleSets().GetSet(2)));
  EXPECT_EQ(FormatFen(manager.Game().body.start), fen);
}

TEST_F(DialogsTest, SetUpTakesThePieceSetOfTheScreenClass) {
  GameManager manager;
  SetThePieceSets(nullptr);
  // With no piece sets the call must return false by itself: no action is queued here, so a dialog
  // that opened would wait for input.
  EXPECT_FALSE(RunPositionSetup(nullptr, manager, 0));
  SetThePieceSets(&BundleSets());
  for (int screenClass : {0, 1, 2}) {
    int squareSize = 0;
    OnNextModal<PosInputDialog>([&](PosInputDialog& d) {
      squareSize = d.BoardWindow()->SquareSize();
      d.reject();
    });
    EXPECT_FALSE(RunPositionSetup(nullptr, manager, screenClass));
    // The set number is the screen class plus 2, so classes 0, 1 and 2 use sets 2, 3 and 4.
    EXPECT_EQ(squareSize, PieceSetSquareSize(2 + screenClass)) << screenClass;
  }
  // The pointer is global, so it is put back to null for later tests.
  SetThePieceSets(nullptr);
}

GameHeader GameHeaderForTest() {
  TQGame game;
  return game.header;
}

TEST_F(DialogsTest, SaveDialogFieldsHoldOnlyWhatTheHeaderStores) {
  // The flag says that the header libraries are there, which keeps the month and day fields
  // enabled.
  SaveDialog dialog(nullptr, GameHeaderForTest(), "", HeaderLibraryCounts{true, 5, 5, 5}, 20240315);
  dialog.show();
  auto* month = dialog.ControlAs<QSpinBox>(ControlKind::NumberField, 2);
  auto* day = dialog.ControlAs<QSpinBox>(ControlKind::NumberField, 3);
  auto* year = dialog.ControlAs<QSpinBox>(ControlKind::NumberField, 1);
  // The 1 is accepted, but 13 is above the maximum of 12, so the field cannot end up holding it.
  // The day refuses 32 in the same way.
  TypeInto(month, "13");
  EXPECT_NE(month->value(), 13);
  TypeInto(day, "32");
  EXPECT_NE(day->value(), 32);
  TypeInto(year, "2023");
  TypeInto(month, "12");
  TypeInto(day, "31");
  // Typing checks the boxes.
  for (int box = 1; box <= 3; ++box)
    EXPECT_TRUE(dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, box)->isChecked()) << box;
  GameHeader header = GameHeaderForTest();
  dialog.WriteHeader(header);
  const PackedDate date{header.GetDate()};
  EXPECT_EQ(date.Year(), 2023);
  EXPECT_EQ(date.Month(), 12);
  EXPECT_EQ(date.Day(), 31);
  // A second dialog filled from the written header closes the circle: what was typed, packed and
  // stored must show again as the same month and day.
  SaveDialog again(nullptr, GameHeaderForTest(), "", HeaderLibraryCounts{true, 5, 5, 5}, 20240315);
  again.Fill(header);
  EXPECT_EQ(again.ControlAs<QSpinBox>(ControlKind::NumberField, 2)->value(), 12);
  EXPECT_EQ(again.ControlAs<QSpinBox>(ControlKind::NumberField, 3)->value(), 31);
  // Fields 6 and 7 stop at 255, the largest value a single byte holds.
  const std::pair<int, int> ranges[] = {{1, 9999}, {2, 12}, {3, 31}, {4, 9999}, {5, 9999}, {6, 255}, {7, 255}};
  for (const auto& [id, maximum] : ranges)
    EXPECT_EQ(dialog.ControlAs<QSpinBox>(ControlKind::NumberField, id)->maximum(), maximum) << id;
}

TEST_F(DialogsTest, SaveDialogWithoutLibrariesDisablesRoundsMonthAndDay) {
  for (bool libraries : {false, true}) {
    SaveDialog dialog(nullptr, GameHeaderForTest(), "", HeaderLibraryCounts{libraries, 5, 5, 5}, 20240315);
    // Rounds are boxes 7 and 8 but fields 6 and 7; for month and day both numbers are 2 and 3.
    for (int box : {2, 3, 7, 8})
      EXPECT_EQ(dialog.Control(ControlKind::CheckBox, box)->isEnabled(), libraries) << box;
    for (int field : {2, 3, 6, 7})
      EXPECT_EQ(dialog.Control(ControlKind::NumberField, field)->isEnabled(), libraries) << field;
    for (int box : {1, 4, 5, 6}) EXPECT_TRUE(dialog.Control(ControlKind::CheckBox, box)->isEnabled()) << box;
    // These buttons stay hidden with or without the libraries, as the loop checks both.
    for (int lookup : {1, 2, 4}) EXPECT_TRUE(dialog.Control(ControlKind::PushButton, lookup)->isHidden());
  }
}

// A label's key mark belongs to the field beside it; a label without a field would
// show the '&' as text.
TEST_F(DialogsTest, SaveDialogLabelsMarkTheKeyOfTheirField) {
  SaveDialog dialog(nullptr, GameHeaderForTest(), "", HeaderLibraryCounts{true, 5, 5, 5}, 20240315);
  for (int id : {5, 6, 1, 4}) {
    auto* label = dialog.ControlAs<QLabel>(ControlKind::FixedText, id);
    ASSERT_NE(label, nullptr) << id;
    EXPECT_NE(label->buddy(), nullptr) << id;
  }
}

TEST_F(DialogsTest, ResultRadiosAndEvaluationListExcludeEachOther) {
  SaveDialog dialog(nullptr, GameHeaderForTest(), "", HeaderLibraryCounts{true, 5, 5, 5}, 20240315);
  dialog.show();
  auto* list = dialog.ControlAs<QListWidget>(ControlKind::ListBox, SaveDialog::kEvaluationList);
  ASSERT_EQ(list->count(), SaveDialogModel::kEvaluationRows);
  // The symbol codes show through the display character set's Unicode table.
  EXPECT_EQ(list->item(3)->text(), QString(QChar(kDisplayToUnicode[0xB1])));
  EXPECT_EQ(list->item(14)->text(), QString(QChar(kDisplayToUnicode[0x82])));
  auto* draw = dialog.ControlAs<QRadioButton>(ControlKind::RadioButton, 2);
  Click(draw);
  // A plain result sends the list back to row 0, and choosing another row clears the radio button
  // in turn, so only one of the two is ever set here.
  EXPECT_EQ(list->currentRow(), 0);
  list->setCurrentRow(5);
  EXPECT_FALSE(draw->isChecked());
  GameHeader header = GameHeaderForTest();
  dialog.WriteHeader(header);
  // Row 0 stands for no evaluation, so row 5 is stored as 5 - 1 = 4, shifted above two low bits
  // that hold 3: 4 * 4 + 3 = 19.
  EXPECT_EQ(header.GetGameResult().EvalCode(), (4 << 2) | 3);
  // Choosing a result after an evaluation must replace it when the same header is written again.
  Click(dialog.Control(ControlKind::RadioButton, 1));
  dialog.WriteHeader(header);
  EXPECT_EQ(header.GetResult(), kWhiteWon);
}

TEST_F(DialogsTest, ResetFillsAgainAndCancelLeavesTheHeader) {
  GameHeader header = GameHeaderForTest();
  header.white = TQPlayer::FromNames("Alice", "");
  header.SetResult(kBlackWon);
  const GameHeader before = header;
  OnNextModal<SaveDialog>([](SaveDialog& d) {
    auto* white = d.ControlAs<QLineEdit>(ControlKind::Edit, SaveDialog::kWhiteLast);
    EXPECT_EQ(white->text(), "Alice");
    white->setText("Zed");
    Click(d.Control(ControlKind::RadioButton, 1));
    // Reset must bring back the header's own values, the name as well as the result, in which
    // radio button 3 is a win for Black.
    Click(d.Control(ControlKind::PushButton, SaveDialog::kResetButton));
    EXPECT_EQ(white->text(), "Alice");
    EXPECT_TRUE(d.ControlAs<QRadioButton>(ControlKind::RadioButton, 3)->isChecked());
    // The name is changed once more after the reset, so that Cancel has something to discard.
    white->setText("Zed");
    Click(d.Control(ControlKind::CancelButton, 1));
  });
  EXPECT_FALSE(RunSaveDialog(header, "", "Save", true, false, nullptr));
  EXPECT_EQ(header.white, before.white);
  EXPECT_EQ(header.GetResult(), kBlackWon);
  EXPECT_EQ(header.record.date, before.record.date);
}

// Names typed with letters that the stored names' code page cannot hold (Cyrillic)
// are stored with "?" for them, and OK says which names lost letters; names that fit
// (accents of Western Europe) say nothing.
TEST_F(DialogsTest, SaveSaysWhichNamesLostLetters) {
  for (const bool cyrillic : {true, false}) {
    GameHeader header = GameHeaderForTest();
    // Both rounds share one fixture, so the first round's warning would otherwise be counted in
    // the second.
    services.calls.clear();
    OnNextModal<SaveDialog>([cyrillic](SaveDialog& d) {
      d.ControlAs<QLineEdit>(ControlKind::Edit, SaveDialog::kWhiteLast)
          ->setText(QString::fromUtf8(cyrillic ? "Иванов" : "Müller"));
      d.ControlAs<QLineEdit>(ControlKind::Edit, SaveDialog::kBlackLast)->setText("Smith");
      Click(d.Control(ControlKind::OkButton, 1));
    });
    // Lost letters bring a warning but do not stop the save: the call still returns true.
    ASSERT_TRUE(RunSaveDialog(header, "", "Save", true, false, nullptr));
    // One "?" is stored for each of the six Cyrillic letters, while the warning quotes the name as
    // it was typed.
    EXPECT_EQ(header.white.LastName(), cyrillic ? "??????" : "Müller");
    EXPECT_EQ(services.CallsStartingWith("WarningBox"),
              cyrillic ? std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_NAMES_LOST_LETTERS) +
                                                  "\nИванов"}
                       : std::vector<std::string>{});
  }
}

TEST_F(DialogsTest, MedalDialogBoxesFollowTheBits) {
  // Box n stands for bit n - 1: 0x8041 has bits 0, 6 and 15 set, which ticks boxes 1, 7 and 16.
  // Box 2 then adds 0x0002.
  ModalDialogGAMEATTR dialog(nullptr, 0x8041);
  dialog.show();
  for (int id = 1; id <= 16; ++id)
    EXPECT_EQ(dialog.Box(id)->isChecked(), id == 1 || id == 7 || id == 16) << id;
  Click(dialog.Box(2));
  EXPECT_EQ(dialog.Value(), 0x8043);
  // The dialog and the window inside it must report the same value after a click.
  EXPECT_EQ(dialog.Window()->Value(), 0x8043);
  Click(dialog.Control(ControlKind::PushButton, ModalDialogGAMEATTR::kClearButton));
  EXPECT_EQ(dialog.Value(), 0);
  for (int id = 1; id <= 16; ++id) EXPECT_FALSE(dialog.Box(id)->isChecked()) << id;

  uint16_t medals = 0x0040;
  OnNextModal<ModalDialogGAMEATTR>([](ModalDialogGAMEATTR& d) {
    Click(d.Box(8));
    Click(d.Control(ControlKind::OkButton, 1));
  });
  EXPECT_TRUE(RunGameAttrDialog(medals));
  // Box 8 adds 0x0080 to the 0x0040 already there. Cancel in the next round leaves this value
  // alone.
  EXPECT_EQ(medals, 0x00C0);
  OnNextModal<ModalDialogGAMEATTR>([](ModalDialogGAMEATTR& d) {
    Click(d.Box(1));
    Click(d.Control(ControlKind::CancelButton, 1));
  });
  EXPECT_FALSE(RunGameAttrDialog(medals));
  EXPECT_EQ(medals, 0x00C0);
}

TEST_F(DialogsTest, AttrWindowShowsOneColouredBoxPerMedal) {
  AttrWindow window(nullptr, 0x40 | 0x80);
  // Two medals share a width of 160, so each box takes about 80: x = 40 and 120 fall in the
  // middles, and 20 and 100 check that the fill reaches further out.
  window.resize(160, 24);
  const QImage image = GrabSaved(window, "attr_two_medals");
  // Two boxes side by side, each filled in its own colour.
  const QRgb left = image.pixel(40, 12), right = image.pixel(120, 12);
  EXPECT_TRUE(IsColoured(left));
  EXPECT_TRUE(IsColoured(right));
  EXPECT_NE(left, right);
  EXPECT_EQ(image.pixel(20, 12), left);
  EXPECT_EQ(image.pixel(100, 12), right);
  window.SetValue(0);
  const QImage empty = GrabSaved(window, "attr_no_medal");
  EXPECT_FALSE(IsColoured(empty.pixel(40, 12)));
}

// Splits at any run of white space, so the result has no empty words and the caller may look at
// the first character of each.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The SAN moves of a PGN's movetext: numbers and the result left out.
std::vector<std::string> SanMoves(const std::string& pgn) {
  std::vector<std::string> moves;
  std::istringstream in(pgn);
  for (std::string line; std::getline(in, line);) {
    // Header tags and blank lines hold no moves.
    if (line.empty() || line[0] == '[') continue;
    for (const std::string& w : Words(line)) {
      // Move numbers and results such as 1/2-1/2 begin with a digit, which no SAN move does;
      // castling is written with the letter O. A move joined to its number, as in "1.e4", would be
      // dropped too, so the text needs a space between them.
      if (std::isdigit(static_cast<unsigned char>(w[0])) || w == "*") continue;
      moves.push_back(w);
    }
  }
  return moves;
}

TEST_F(DialogsTest, SavedGameReadsBackAndPassesPgnExtract) {
  services.wallTime = 1710460800;  // 15 March 2024
  // The process id keeps test runs that go on at the same time out of each other's folders, and
  // the folder is cleared in case an earlier run left one.
  const fs::path folder = fs::temp_directory_path() / ("zh_save_dialog_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  SaveDialogAsker asker;
  GameManager::Links links;
  // The manager asks for the game's data through this link when it saves. The asker is declared
  // before the manager and so outlives it.
  links.attributes = &asker;
  GameManager manager(links);
  const std::vector<std::string> played = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6",
                                           "b5c6", "d7c6", "e1g1", "f7f6", "d2d4", "e5d4"};
  for (const std::string& m : played) {
    // The first two letters name the square the piece leaves, the next two the one it goes to.
    // Castling is given as the king's own move, e1 to g1.
    const int from = Sq(m.c_str()), to = Sq(m.c_str() + 2);
    ASSERT_EQ(manager.Cursor().AddMove(from, to, 0, 0), 0) << m;
  }
  manager.SetGameResult(kDraw);
  // Held by pointer so that the database can be closed before its folder is deleted at the end.
  auto database = std::make_unique<TqgDatabase>((folder / "Games").string(), true);
  OnNextModal<SaveDialog>([](SaveDialog& d) {
    // Whatever name the dialog offered is cleared, then the new one is typed by keys, so the
    // field's own input handling is tested as well.
    d.ControlAs<QLineEdit>(ControlKind::Edit, SaveDialog::kWhiteLast)->setText("");
    QTest::keyClicks(d.Control(ControlKind::Edit, SaveDialog::kWhiteLast), "Tester");
    d.ControlAs<QLineEdit>(ControlKind::Edit, SaveDialog::kBlackLast)->setText("");
    QTest::keyClicks(d.Control(ControlKind::Edit, SaveDialog::kBlackLast), "Alice");
    TypeInto(d.ControlAs<QSpinBox>(ControlKind::NumberField, 1), "2024");
    Click(d.Control(ControlKind::OkButton, 1));
  });
  // The save blocks in the dialog until the action queued above presses OK. A return of 0 means
  // success.
  ASSERT_EQ(manager.SaveGame(database.get()), 0);
  ASSERT_EQ(database->GetCount(), 1);

  TQGame stored;
  // Games are numbered from 1. Reading into a fresh object proves that the values come from the
  // database and not from the manager's memory.
  ASSERT_EQ(database->ReadGame(1, stored, true), 0);
  EXPECT_EQ(UciMoves(stored), played);
  EXPECT_EQ(stored.header.GetResult(), kDraw);
  EXPECT_EQ(stored.header.white.LastName(), "Tester");
  EXPECT_EQ(stored.header.black.LastName(), "Alice");
  EXPECT_EQ(PackedDate{stored.header.GetDate()}.Year(), 2024);
  // Only the year was typed, so the month stays 0 for unknown, although the clock set above stands
  // in March.
  EXPECT_EQ(PackedDate{stored.header.GetDate()}.Month(), 0);

  const std::string pgn = RenderPgnGame(stored);
  const fs::path pgnPath = folder / "game.pgn", log = folder / "log.txt";
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before pgn-extract opens it.
  std::ofstream(pgnPath) << pgn;
  const std::string uci = CommandOutput(std::string(ZH_PGN_EXTRACT) + " -s -Wuci -l " + log.string() + " " +
                                        pgnPath.string());
  std::ifstream logIn(log);
  std::stringstream logText;
  logText << logIn.rdbuf();
  // The first letter is left out so that both "Error" and "error" are found, and likewise
  // "Illegal" and "illegal". The log goes into the failure message.
  EXPECT_EQ(logText.str().find("rror"), std::string::npos) << logText.str();
  EXPECT_EQ(logText.str().find("llegal"), std::string::npos) << logText.str();
  EXPECT_NE(uci.find("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1 f7f6 d2d4 e5d4"), std::string::npos) << uci;
  const std::string san = CommandOutput(std::string(ZH_PGN_EXTRACT) + " -s -Wsan " + pgnPath.string() + " 2>/dev/null");
  // pgn-extract writes the moves in its own SAN, so equal lists mean that the writer's piece
  // letters, captures and check signs agree with an independent program.
  EXPECT_EQ(SanMoves(san), SanMoves(pgn));
  // Without this count two empty lists would also compare equal.
  EXPECT_EQ(SanMoves(pgn).size(), played.size());
  // Closes the database before its files are removed.
  database.reset();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zh::test
