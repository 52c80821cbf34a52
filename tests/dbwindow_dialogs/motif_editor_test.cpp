// The motif editor off screen, driven by QTest: clicks on the layers, the pictures it
// draws, a contradictory definition, the window of moves and the layout by screen class.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <vector>

#include "shell/message_ids.h"
#include "app_ui/qt_app.h"
#include "board_ui/board_ui_support.h"
#include "dbwindow/ui/motif_board_window.h"
#include "dbwindow/ui/motif_input_dialog.h"
#include "dbwindow_dialogs/dialog_support.h"
#include "gamewindow/ui/position_setup_dialog.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

// Opens the motif editor on an off-screen Qt application, sends real mouse and key events to it,
// and checks three things: the codes held per square, the pixels drawn, and the MotifMask written
// back. Most tests use the fixture's Make, which shows a dialog without a modal loop, and go
// through Pick, Layer and ClickQuarter. The contradiction test runs the modal entry point instead,
// so its actions must be scheduled before the call that blocks. Piece codes are the kind for White
// and the kind plus 16 for Black throughout.
int SquareOf(const char* name) {
  return MakeSquare(name[0] - 'a', name[1] - '1');
}

// Asks the dialog's own style choice, so the expected pictures and sizes come from the same set
// that the dialog is given.
SharedPieceSet SetOf(int screenClass) {
  return Cache().GetSet(PosInputDialog::PieceStyleForScreen(screenClass));
}

// Keeps the stored order, which the tests compare as well, since it decides the quarter a code is
// drawn in. An empty square gives an empty list.
std::vector<int> Codes(const SquareTable& t, int square) {
  std::vector<int> out;
  for (int i = 0; i < t.Count(square); ++i) out.push_back(t.Code(square, i));
  return out;
}

// Each test builds its own dialog, so layers and selected piece don't carry over from one to the
// next.
class MotifEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object must exist before the first widget is made.
    TestApp();
    LoadBundle();
  }
  // The caller owns the dialog, which starts from an undefined motif. It is shown but not
  // executed, so the test keeps control and can click between checks.
  std::unique_ptr<MotivInputDialog> Make(int screenClass = 1) {
    auto dialog = std::make_unique<MotivInputDialog>(nullptr, SetOf(screenClass), nullptr);
    dialog->LoadMotif(MotifMask());
    dialog->show();
    return dialog;
  }
  // A click in a quarter of a square (0 left top, 1 left bottom, 2 right top, 3 right bottom).
  static void ClickQuarter(MotivBoardWindow& board, const char* square, int quarter,
                           Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {}) {
    const QRect r = board.SquareRect(SquareOf(square));
    // Quarters 2 and 3 lie in the right half, odd ones in the lower half. The point is the middle
    // of the quarter: on a square of 40 pixels, quarter 1 is clicked at (10, 30) and quarter 3 at
    // (30, 30).
    const QPoint at(r.x() + (quarter >= 2 ? 3 * r.width() / 4 : r.width() / 4),
                    r.y() + (quarter % 2 ? 3 * r.height() / 4 : r.height() / 4));
    QTest::mouseClick(&board, button, keys, at);
  }
  // The button's id is the piece code, so 16 plus a kind picks the black piece.
  static void Pick(MotivInputDialog& d, int id) { Click(d.PieceButton(id)); }
  static void Layer(MotivInputDialog& d, int button) {
    Click(d.ControlAs<QPushButton>(ControlKind::PushButton, button));
  }

  RecordingServices services;
};

TEST_F(MotifEditor, ClicksEditEachLayer) {
  auto d = Make();
  MotivBoardWindow& board = *d->BoardWindow();
  const int e4 = SquareOf("e4");
  // The pawn is selected at the start, the board's pointer its picture.
  EXPECT_EQ(board.SelectedKind(), kPawn);
  // The picture is brought to the pixmap's format first, so that the comparison is about pixels
  // and not about how they are stored.
  EXPECT_EQ(d->PiecePointer().pixmap().toImage(), board.Picture(kPawn, 0, false).convertToFormat(
                                                      d->PiecePointer().pixmap().toImage().format()));
  Pick(*d, kKnight);
  EXPECT_TRUE(d->PieceButton(kKnight)->isChecked());
  EXPECT_FALSE(d->PieceButton(kPawn)->isChecked());
  ClickQuarter(board, "e4", 0);
  EXPECT_EQ(Codes(board.Table(), e4), (std::vector<int>{kKnight}));
  // Without Ctrl the quarter makes no difference: another corner of the same square still removes
  // the knight.
  ClickQuarter(board, "e4", 3);  // the second click empties the square
  EXPECT_EQ(board.Table().Count(e4), 0);
  ClickQuarter(board, "e4", 1, Qt::RightButton);  // the other colour
  EXPECT_EQ(Codes(board.Table(), e4), (std::vector<int>{kKnight + 16}));

  // The forbidden layer: codes append, the fifth drops the first.
  Layer(*d, MotivInputDialog::kForbiddenButton);
  EXPECT_EQ(board.Layer(), MotifInput::kForbidden);
  // The required layer holds a black knight on e4 by now; an empty square here shows that the
  // layers have separate tables.
  EXPECT_EQ(board.Table().Count(e4), 0);
  // The king went in first, so it is the one missing from the expected list after the rook, the
  // fifth code.
  for (int id : {kKing, kQueen, kKnight, kBishop, kRook}) {
    Pick(*d, id);
    ClickQuarter(board, "e4", 0);
  }
  EXPECT_EQ(Codes(board.Table(), e4), (std::vector<int>{kQueen, kKnight, kBishop, kRook}));
  Pick(*d, 16 + SquareTable::kAnyPiece);  // any Black piece; right-clicked: any White one
  ClickQuarter(board, "d5", 0, Qt::RightButton);
  EXPECT_EQ(Codes(board.Table(), SquareOf("d5")), (std::vector<int>{SquareTable::kAnyPiece}));
  // With Ctrl the quarter number is the index of the code to remove. Quarter 2 hits the bishop in
  // queen, knight, bishop, rook, and the rook moves up into its place.
  ClickQuarter(board, "e4", 2, Qt::LeftButton, Qt::ControlModifier);  // right half's top: the third
  EXPECT_EQ(Codes(board.Table(), e4), (std::vector<int>{kQueen, kKnight, kRook}));
  ClickQuarter(board, "e4", 3, Qt::LeftButton, Qt::ControlModifier);  // no code there
  EXPECT_EQ(Codes(board.Table(), e4), (std::vector<int>{kQueen, kKnight, kRook}));
  ClickQuarter(board, "d5", 3, Qt::LeftButton, Qt::ControlModifier);  // one code fills the square
  EXPECT_EQ(board.Table().Count(SquareOf("d5")), 0);

  // The one-of layer, then back: each layer kept its codes.
  Layer(*d, MotivInputDialog::kOneOfButton);
  Pick(*d, kBishop);
  ClickQuarter(board, "c4", 0);
  ClickQuarter(board, "b5", 0);
  Layer(*d, MotivInputDialog::kRequiredButton);
  EXPECT_EQ(Codes(board.Table(), e4), (std::vector<int>{kKnight + 16}));
  MotifMask motif;
  d->StoreMotif(motif);
  // The masks keep one bit per square, with the square number as the bit's position.
  const auto bit = [](const char* s) { return uint64_t{1} << SquareOf(s); };
  EXPECT_EQ(motif.Set(MotifMask::kBlackRequired, kKnight), bit("e4"));
  EXPECT_EQ(motif.Set(MotifMask::kWhiteForbidden, kQueen), bit("e4"));
  EXPECT_EQ(motif.Set(MotifMask::kWhiteForbidden, kRook), bit("e4"));
  // The bishop was taken out by the Ctrl click, so it must not reach the mask.
  EXPECT_EQ(motif.Set(MotifMask::kWhiteForbidden, kBishop), 0u);
  EXPECT_EQ(motif.Set(MotifMask::kWhiteOneOf, kBishop), bit("c4") | bit("b5"));

  // Clear empties the shown board and the forbidden and one-of layers.
  Click(d->ControlAs<QPushButton>(ControlKind::PushButton, MotivInputDialog::kClearButton));
  // The same motif is filled again, so this also shows that storing wipes the bits of the earlier
  // call.
  d->StoreMotif(motif);
  EXPECT_FALSE(motif.IsDefined());
}

// The grabbed board: one code shows the full-size piece, two to four the small pieces
// in the quarters (left half top, bottom, then the right half) on the empty square.
TEST_F(MotifEditor, GrabShowsFullAndQuarterPieces) {
  auto d = Make(1);
  MotivBoardWindow& board = *d->BoardWindow();
  const SharedPieceSet set = SetOf(1);
  const int w = set->GetSquareSize();
  ASSERT_EQ(board.SquareWidth(), w);
  // Builds the expected picture by scaling the set's bitmap the way the board should, then
  // converts it to the format used for the comparison with the grab.
  const auto piece = [&](int kind, int colour, int sc, int size) {
    return set->GetPieceBitmap(kind, colour, sc).scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
  };
  // The part of the empty square that a quarter leaves.
  const auto square = [&](int sc, int x, int y, int size) {
    // Copies from the same offset inside the square, because a textured square looks different in
    // each quarter.
    return set->GetSquareBitmap(sc).copy(x, y, size, size).convertToFormat(QImage::Format_RGB32);
  };
  // e4 is a light square, d4 a dark one.
  Pick(*d, kKnight);
  ClickQuarter(board, "e4", 0, Qt::RightButton);
  // Leaving the layer and coming back makes the board show e4 from the stored code, not from what
  // the click left on screen.
  Layer(*d, MotivInputDialog::kForbiddenButton);
  Layer(*d, MotivInputDialog::kRequiredButton);
  QImage shot = Grab(board, "motif_one_code");
  const QRect e4 = board.SquareRect(SquareOf("e4"));
  EXPECT_TRUE(RegionEquals(shot, e4.topLeft(), piece(kKnight, 1, 0, w)));

  Layer(*d, MotivInputDialog::kOneOfButton);
  const int codes[] = {kQueen, kRook + 16, kPawn};
  for (int code : codes) {
    Pick(*d, code);
    // The clicks all go to quarter 0; the place of each piece follows from the order of the clicks
    // and not from where they landed.
    ClickQuarter(board, "d4", 0);
  }
  Pick(*d, kBishop);
  ClickQuarter(board, "e4", 0);
  // The right button adds the other colour, so e4 holds a white and a black bishop, drawn one
  // above the other in the left half.
  ClickQuarter(board, "e4", 0, Qt::RightButton);
  shot = Grab(board, "motif_quarters");
  const QRect d4 = board.SquareRect(SquareOf("d4"));
  const int q = w / 2;
  EXPECT_TRUE(RegionEquals(shot, d4.topLeft(), piece(kQueen, 0, 1, q)));
  EXPECT_TRUE(RegionEquals(shot, d4.topLeft() + QPoint(0, q), piece(kRook, 1, 1, q)));
  EXPECT_TRUE(RegionEquals(shot, d4.topLeft() + QPoint(q, 0), piece(kPawn, 0, 1, q)));
  // Three codes leave the fourth quarter free, and the bare square must show there.
  EXPECT_TRUE(RegionEquals(shot, d4.topLeft() + QPoint(q, q), square(1, q, q, q)));
  EXPECT_TRUE(RegionEquals(shot, e4.topLeft(), piece(kBishop, 0, 0, q)));
  EXPECT_TRUE(RegionEquals(shot, e4.topLeft() + QPoint(0, q), piece(kBishop, 1, 0, q)));
  // With two codes the right half stays empty, so its upper quarter is plain square.
  EXPECT_TRUE(RegionEquals(shot, e4.topLeft() + QPoint(q, 0), square(0, q, 0, q)));

  // "Any piece" has pictures of its own, unlike every real piece and the empty square.
  for (int sc = 0; sc < 2; ++sc)
    for (int colour = 0; colour < 2; ++colour) {
      const QImage any = board.Picture(MotifCode(SquareTable::kAnyPiece, colour), sc, false);
      EXPECT_NE(any, board.Picture(MotifCode(SquareTable::kAnyPiece, 1 - colour), sc, false));
      EXPECT_NE(any, board.Picture(0, sc, false));
      for (int kind = kKing; kind <= kPawn; ++kind)
        for (int c = 0; c < 2; ++c) EXPECT_NE(any, board.Picture(MotifCode(kind, c), sc, false)) << kind;
    }
}

TEST_F(MotifEditor, AContradictionIsStoredShownAndConfirmed) {
  // Gives the message a known text, which the recorded error box is compared with below.
  services.texts[msg::M_MOTIF_CONTRADICTORY] = "Definition is contradictory";
  MotifMask motif;
  bool ran = false;
  // Scheduled before the dialog is run, because RunMotivInputDialog returns only once the dialog
  // is closed; the action fires inside its event loop.
  OnNextModal<MotivInputDialog>([&](MotivInputDialog& d) {
    MotivBoardWindow& board = *d.BoardWindow();
    Pick(d, kKnight);
    ClickQuarter(board, "f3", 0);
    Layer(d, MotivInputDialog::kForbiddenButton);
    // The knight is still selected after the change of layer, so f3 now both requires and forbids
    // it.
    ClickQuarter(board, "f3", 0);
    Type(d.ControlAs<QLineEdit>(ControlKind::NumberField, MotivInputDialog::kFirstMoveField), "30");
    Type(d.ControlAs<QLineEdit>(ControlKind::NumberField, MotivInputDialog::kLastMoveField), "20");
    ran = true;
    Click(d.ControlAs<QPushButton>(ControlKind::OkButton, 1));
  });
  // The answer is true in spite of the error box: the contradiction is reported, but the
  // definition is kept.
  EXPECT_TRUE(RunMotivInputDialog(nullptr, motif, SetOf(0), nullptr));
  EXPECT_TRUE(ran);
  EXPECT_EQ(motif.Set(MotifMask::kWhiteRequired, kKnight), uint64_t{1} << SquareOf("f3"));
  EXPECT_EQ(motif.Set(MotifMask::kWhiteForbidden, kKnight), uint64_t{1} << SquareOf("f3"));
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"), std::vector<std::string>{"ErrorBox: Definition is contradictory"});
  EXPECT_EQ(motif.firstMove, 30);
  // A last move before the first is lifted to one past it, so 30 and 20 come back as 30 and 31.
  EXPECT_EQ(motif.lastMove, 31);

  // Cancel keeps the motif.
  const MotifMask before = motif;
  OnNextModal<MotivInputDialog>([&](MotivInputDialog& d) {
    // Clearing first makes sure there is a change that cancelling has to throw away.
    Click(d.ControlAs<QPushButton>(ControlKind::PushButton, MotivInputDialog::kClearButton));
    Click(d.ControlAs<QPushButton>(ControlKind::CancelButton, 1));
  });
  EXPECT_FALSE(RunMotivInputDialog(nullptr, motif, SetOf(0), nullptr));
  EXPECT_EQ(motif, before);
}

// The controls stand where the layout puts them for the square size w x h of the
// screen class's piece set.
TEST_F(MotifEditor, LayoutFollowsTheSquareSize) {
  for (int screenClass = 0; screenClass < 3; ++screenClass) {
    SCOPED_TRACE(screenClass);
    auto d = Make(screenClass);
    const int w = SetOf(screenClass)->GetSquareSize(), h = w;
    const auto geometry = [&](ControlKind kind, int id) { return d->Control(kind, id)->geometry(); };
    EXPECT_EQ(d->BoardWindow()->geometry(), QRect(20, 20, 8 * w, 8 * h));
    // Ids 1 and 17 are the kings of the two colours; their parents are the two columns of piece
    // buttons.
    const QRect white = d->PieceButton(1)->parentWidget()->geometry();
    const QRect black = d->PieceButton(17)->parentWidget()->geometry();
    EXPECT_EQ(white.topLeft(), QPoint(20 + 8 * w + 20, 20));
    EXPECT_EQ(black.topLeft(), QPoint(white.x() + 45, 20));
    // QRect::right() is the last pixel inside, so the added 1 gives the first one outside; the 10
    // is the gap. The same holds for bottom() below.
    const int column = black.right() + 1 + 10;
    const QRect layer1 = geometry(ControlKind::PushButton, MotivInputDialog::kRequiredButton);
    // The height of the buttons depends on font and style, so it is read from the dialog instead
    // of being fixed here.
    const int lh = layer1.height();
    EXPECT_EQ(layer1.topLeft(), QPoint(column, 20));
    EXPECT_EQ(geometry(ControlKind::PushButton, MotivInputDialog::kForbiddenButton).topLeft(), QPoint(column, 20 + lh + 5));
    const QRect layer3 = geometry(ControlKind::PushButton, MotivInputDialog::kOneOfButton);
    EXPECT_EQ(layer3.topLeft(), QPoint(column, 20 + 2 * (lh + 5)));
    const QRect box1 = geometry(ControlKind::CheckBox, MotivInputDialog::kColoursReversedBox);
    EXPECT_EQ(box1.topLeft(), QPoint(column, layer3.bottom() + 1 + 10));
    const QRect box2 = geometry(ControlKind::CheckBox, MotivInputDialog::kMirroredBox);
    EXPECT_EQ(box2.topLeft(), QPoint(column, box1.bottom() + 1 + 5));
    // The labels take their size from this sample in the dialog's font, not from their own texts.
    const QSize text = d->fontMetrics().size(0, "xxxxxxxxx");
    const int order[] = {MotivInputDialog::kFirstMoveLabel, MotivInputDialog::kLastMoveLabel, MotivInputDialog::kPliesLabel};
    int y = box2.y() + 40;
    for (int id : order) {
      // A label and its number field share one id and differ in the control kind.
      const QRect label = geometry(ControlKind::FixedText, id);
      EXPECT_EQ(label, QRect(column, y, text.width(), text.height())) << id;
      EXPECT_EQ(geometry(ControlKind::NumberField, id).topLeft(), QPoint(label.right() + 1 + 15, y)) << id;
      y += text.height() + 15;
    }
    const int boardBottom = 20 + 8 * h;
    EXPECT_EQ(geometry(ControlKind::PushButton, MotivInputDialog::kCurrentButton).topLeft(), QPoint(20, boardBottom + 10));
    // The dialog is 20 squares wide: with squares of 40 pixels, 10 * 320 / 4 = 800.
    const int width = 10 * (8 * w) / 4;
    EXPECT_EQ(d->width(), width);
    const QRect first = geometry(ControlKind::HelpButton, 1);
    // The four buttons have one width m, and the rest is split into five equal gaps. With a width
    // of 800 and m = 80 the gap is (800 - 320) / 5 = 96, which puts the buttons at 96, 272, 448
    // and 624.
    const int m = first.width(), g = (width - 4 * m) / 5, row = boardBottom + 10 + lh + 20;
    const QRect bottom[] = {first, geometry(ControlKind::OkButton, 1),
                            geometry(ControlKind::PushButton, MotivInputDialog::kClearButton),
                            geometry(ControlKind::CancelButton, 1)};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(bottom[i].topLeft(), QPoint(i * m + (i + 1) * g, row)) << i;
      EXPECT_EQ(bottom[i].width(), m) << i;
    }
    EXPECT_EQ(d->height(), first.bottom() + 1 + 10);
  }
}

}  // namespace
}  // namespace zh::test
