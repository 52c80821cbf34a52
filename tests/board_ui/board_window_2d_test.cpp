/*
 * Drives real board windows with simulated mouse input and compares what they draw, pixel by
 * pixel, with the piece set's own bitmaps. The fixture creates a window and binds its links to a
 * Handler that logs each call and answers as a game would. A press, a release and a completed
 * entry reach the Handler in that order, and its answer decides whether the piece moves or goes
 * back. Further tests cover animation, redrawing, marks, diagrams, set ownership and sounds, and
 * the small display board.
 */
#include "board/ui/board_window_2d.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "board/ui/display_board_window.h"
#include "shell/shell_hooks.h"
#include "board_ui/board_ui_support.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"

namespace zh {
namespace {

// Squares count up each file from a1: file * 8 + rank, so e2 is 4 * 8 + 1 = 33 and h1 is 7 * 8 =
// 56.
constexpr int kA1 = 0, kD2 = 25, kE1 = 32, kE2 = 33, kE3 = 34, kE4 = 35, kE5 = 36, kE7 = 38, kH1 = 56;
constexpr int kWhiteKing = 1, kWhiteQueen = 2, kWhitePawn = 6, kWhiteRook = 5;

// The game manager's side, as far as the board asks for it: legal moves from the
// start position, entered by drag or by two clicks.
struct Handler {
  BoardWindow2D* board = nullptr;
  std::vector<std::string> calls;
  // The square of a first click that still waits for its second; kNoSquare when none does.
  uint8_t pending = BoardWindow::kNoSquare;

  int32_t Lifted(std::intptr_t) { return calls.push_back("lifted"), 0; }
  // Turns two clicks into one move. A real drag drops any waiting click. Click e2 stores 33 as
  // pending; click e4 then arrives with from and to both 35, fromSquare is set back to 33, and the
  // board sees two different squares and reports the entry. Clicking the same square twice just
  // keeps it pending.
  int32_t Up(std::intptr_t) {
    calls.push_back("up");
    if (board->toSquare != board->fromSquare) {
      pending = BoardWindow::kNoSquare;
    } else if (pending != BoardWindow::kNoSquare && pending != board->fromSquare) {
      board->fromSquare = pending;  // the second click names the to square
      pending = BoardWindow::kNoSquare;
    } else {
      pending = board->fromSquare;
    }
    return 0;
  }
  int32_t Entered(std::intptr_t argument) {
    calls.push_back("entered");
    EXPECT_EQ(BoardWindow::FromLinkArgument(argument), board);
    MoveList legal;
    legal.GenerateLegal(Position());
    for (int i = 0; i < legal.Count(); ++i) {
      const MoveCode m = legal.At(i);
      // The pair of squares matches in either order, so naming the target first is also accepted.
      if ((m.from == board->fromSquare && m.to == board->toSquare) ||
          (m.to == board->fromSquare && m.from == board->toSquare)) {
        board->ExecuteInputMove(1, 0);
        return 0;
      }
    }
    // An illegal entry changes no piece; unmarking the start square puts its picture back.
    board->UnmarkSquare(board->fromSquare);
    return 0;
  }
  int32_t Right(std::intptr_t) { return calls.push_back("right"), 0; }
  int32_t Colours(std::intptr_t) { return calls.push_back("colours"), 0; }
  int32_t Arrows(std::intptr_t) { return calls.push_back("arrows"), 0; }

  // Links store the pointer to this handler. The cancel link is left unbound, so cancelled drags
  // do not show up in calls.
  void Bind(BoardWindow2D& w) {
    board = &w;
    w.pieceLifted = CallbackLink::Bind<Handler, &Handler::Lifted>(this);
    w.buttonUp = CallbackLink::Bind<Handler, &Handler::Up>(this);
    w.moveEntered = CallbackLink::Bind<Handler, &Handler::Entered>(this);
    w.rightClick = CallbackLink::Bind<Handler, &Handler::Right>(this);
    w.squareColorsEdited = CallbackLink::Bind<Handler, &Handler::Colours>(this);
    w.arrowsEdited = CallbackLink::Bind<Handler, &Handler::Arrows>(this);
  }
};

BoardMarks Cleared() {
  BoardMarks marks;
  marks.Clear();
  return marks;
}

// Set 4 has squares of 40 pixels, which the fixed offsets in these tests rely on.
struct Board2DTest : ::testing::Test {
  SharedPieceSet set = test::Cache().GetSet(4);
  std::unique_ptr<BoardWindow2D> w;
  Handler handler;

  // Replaces any earlier window and shows the start position, fully redrawn. The handler is
  // pointed at the new window, but its calls and pending click carry over, so a test that needs an
  // empty log clears it. Without a set of its own the call uses the fixture's.
  BoardWindow2D& Make(bool flipped = false, bool coordinates = true, SharedPieceSet with = nullptr) {
    w = std::make_unique<BoardWindow2D>(nullptr, with ? with : set, flipped, coordinates, 3);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->SetPosition(Board(true), Cleared(), true);
    handler.Bind(*w);
    return *w;
  }
  QImage Grab(const std::string& name) { return test::Grab(*w, name); }
  QPoint Centre(int square) const { return w->SquareOrigin(square) + QPoint(20, 20); }
  bool Shows(const QImage& grab, int square, const QImage& picture) const {
    return test::RegionEquals(grab, w->SquareOrigin(square), picture);
  }
  // The low three bits of a code are the piece and the next bit its colour: 14 is piece 6, a pawn,
  // of colour 1, black. The last argument is 1 on dark squares: a1 gives 0 ^ 0 ^ 1 = 1, e4 gives
  // (4 ^ 3 ^ 1) & 1 = 0.
  const QImage& Piece(int code, int square) const {
    return set->GetPieceBitmap(code & 7, code >> 3, ((square / 8) ^ (square % 8) ^ 1) & 1);
  }
  const QImage& Empty(int square) const { return set->GetSquareBitmap(((square / 8) ^ (square % 8) ^ 1) & 1); }
  // Moves through the halfway point, so the window has to erase and redraw the dragged image on
  // the way.
  void Drag(int from, int to, Qt::KeyboardModifiers mods = {}) {
    QTest::mousePress(w.get(), Qt::LeftButton, mods, Centre(from));
    QTest::mouseMove(w.get(), (Centre(from) + Centre(to)) / 2);
    QTest::mouseMove(w.get(), Centre(to));
    QTest::mouseRelease(w.get(), Qt::LeftButton, mods, Centre(to));
  }
};

TEST_F(Board2DTest, DrawsTheSetsBitmapsWithCoordinatesAndFlipped) {
  Make();
  QImage grab = Grab("initial");
  // Per side: a frame of 3 pixels twice, 8 * 40 = 320 for the squares, 18 for the coordinates and
  // a line of 1 pixel twice, 346 in all.
  EXPECT_EQ(grab.size(), QSize(2 * 3 + 320 + 18 + 2, 2 * 3 + 320 + 18 + 2));
  const int codes[8] = {5, 3, 4, 2, 1, 4, 3, 5};
  for (int sq = 0; sq < 64; ++sq) {
    const int rank = sq % 8;
    // Ranks 0 and 1 are White's, 6 and 7 Black's. A black code is the white one plus 8, so black
    // pawns are 14.
    const int piece = rank == 0 ? codes[sq / 8] : rank == 1 ? 6 : rank == 6 ? 14 : rank == 7 ? codes[sq / 8] + 8 : 0;
    EXPECT_TRUE(Shows(grab, sq, piece ? Piece(piece, sq) : Empty(sq))) << sq;
  }
  EXPECT_TRUE(Shows(grab, kE1, set->GetPieceBitmap(kWhiteKing, 0, 1)));  // the white king on dark

  BoardWindow2D bare(nullptr, set, 0, 0, 3);
  EXPECT_EQ(bare.size(), grab.size() - QSize(18, 18));

  Make(true);
  grab = Grab("flipped");
  // Flipped, a1 is at the top right: seven squares of 40 pixels in from the left one.
  EXPECT_EQ(w->SquareOrigin(kA1), QPoint(3 + 18 + 1 + 7 * 40, 3 + 1));
  EXPECT_TRUE(Shows(grab, kA1, Piece(kWhiteRook, kA1)));
  // Uses the written-out position instead of SquareOrigin, so an error shared by drawing and
  // SquareOrigin would still show.
  EXPECT_TRUE(test::RegionEquals(grab, QPoint(3 + 18 + 1 + 7 * 40, 4), Piece(kWhiteRook, kA1)));
  // Flipping a board draws what a board made flipped shows, labels included.
  Make();
  w->SetFlipped(1);
  EXPECT_EQ(w->IsFlipped(), 1);
  EXPECT_EQ(Grab("flipped_later"), grab);
}

// AND of two bitmaps, OR of two bitmaps, pixel by pixel.
QImage Combine(const QImage& a, const QImage& b, bool both) {
  // The loops run over a's size, so b must be at least as large.
  QImage r = a.copy();
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x)
      r.setPixel(x, y, both ? (a.pixel(x, y) & b.pixel(x, y)) : (a.pixel(x, y) | b.pixel(x, y)));
  return r;
}

// An empty coloured square is the square ANDed with its tint. On an occupied one the tinted square
// is ORed with the piece mask and then ANDed with the piece bitmap: where the mask is white the OR
// gives white, so the AND leaves the bitmap's own pixels.
TEST_F(Board2DTest, ColouredSquaresFollowTheTintRule) {
  Make();
  BoardMarks marks = Cleared();
  marks.squares.SetValue(kE4, 2);
  marks.squares.SetValue(kE2, 1);
  marks.squares.SetValue(kD2, 3);
  marks.squares.SetValue(kE5, 9);  // no tint: drawn as uncoloured
  w->SetPosition(Board(true), marks, false);
  const QImage grab = Grab("tinted");
  const Tints tints = MakeTints(40);
  EXPECT_TRUE(Shows(grab, kE4, Combine(Empty(kE4), tints[2], true)));
  for (auto [sq, code] : {std::pair{kE2, 1}, std::pair{kD2, 3}}) {
    const QImage tinted = Combine(Empty(sq), tints[static_cast<size_t>(code)], true);
    // The bitmap for light squares serves on both squares, although d2 is dark: (3 ^ 1 ^ 1) & 1 =
    // 1.
    const QImage expected = Combine(Combine(tinted, set->GetPieceMask(kWhitePawn), false),
                                    set->GetPieceBitmap(kWhitePawn, 0, 0), true);
    EXPECT_TRUE(Shows(grab, sq, expected)) << sq;
  }
  EXPECT_TRUE(Shows(grab, kE5, Empty(kE5)));
}

TEST_F(Board2DTest, LegalDragsMoveIllegalOnesRestoreThePicture) {
  Make();
  const QImage before = Grab("before");
  Drag(kE2, kE5);
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"lifted", "up", "entered"}));
  // The whole window must match, so neither the start square, the drop square nor the path of the
  // drag may keep a trace.
  EXPECT_EQ(Grab("illegal"), before);

  handler.calls.clear();
  Drag(kE2, kE4);
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"lifted", "up", "entered"}));
  EXPECT_EQ(w->fromSquare, kE2);
  EXPECT_EQ(w->toSquare, kE4);
  const QImage after = Grab("e2e4");
  EXPECT_TRUE(Shows(after, kE4, Piece(kWhitePawn, kE4)));
  EXPECT_TRUE(Shows(after, kE2, Empty(kE2)));
  EXPECT_EQ(w->board[kE4], kWhitePawn);
  // The release point is in window coordinates, frame and labels included.
  EXPECT_EQ(w->releasePoint, (BoardPoint{static_cast<int16_t>(Centre(kE4).x()), static_cast<int16_t>(Centre(kE4).y())}));
}

TEST_F(Board2DTest, TwoClicksEnterAMove) {
  Make();
  QTest::mouseClick(w.get(), Qt::LeftButton, {}, Centre(kE2));
  // No entry is reported after the first click, since from and to are still the same square.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"lifted", "up"}));
  EXPECT_TRUE(Shows(Grab("first_click"), kE2, Piece(kWhitePawn, kE2)));  // the pawn is back
  QTest::mouseClick(w.get(), Qt::LeftButton, {}, Centre(kE4));
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"lifted", "up", "lifted", "up", "entered"}));
  const QImage grab = Grab("two_clicks");
  EXPECT_TRUE(Shows(grab, kE4, Piece(kWhitePawn, kE4)));
  EXPECT_TRUE(Shows(grab, kE2, Empty(kE2)));
}

TEST_F(Board2DTest, TheDropSquareIsUnderTheImagesCentre) {
  Make();
  // Grabbing at (5, 5) leaves the image's centre 15 pixels right of and below the pointer. The
  // release is 14 pixels above e4's top edge, so the centre is at -14 + 15 = 1, inside e4. Two
  // pixels higher it is at -1, on e5.
  const QPoint grabAt = w->SquareOrigin(kE2) + QPoint(5, 5);
  // The image's centre lies one pixel inside e4; the pointer itself is over e5.
  const QPoint release = w->SquareOrigin(kE4) + QPoint(5, 1 - 15);
  QTest::mousePress(w.get(), Qt::LeftButton, {}, grabAt);
  QTest::mouseMove(w.get(), release);
  QTest::mouseRelease(w.get(), Qt::LeftButton, {}, release);
  EXPECT_EQ(w->toSquare, kE4);
  EXPECT_EQ(w->board[kE4], kWhitePawn);
  // Two pixels higher and the centre is on e5.
  Make();
  QTest::mousePress(w.get(), Qt::LeftButton, {}, grabAt);
  QTest::mouseRelease(w.get(), Qt::LeftButton, {}, release - QPoint(0, 2));
  EXPECT_EQ(w->toSquare, kE5);
}

TEST_F(Board2DTest, RightPressAndReleaseOnOneSquareIsARightClick) {
  Make();
  QTest::mouseClick(w.get(), Qt::RightButton, {}, Centre(kE2));
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"right"}));
  EXPECT_TRUE(Shows(Grab("right"), kE2, Piece(kWhitePawn, kE2)));
  handler.calls.clear();
  // With input disabled even the right-click link stays silent.
  w->inputEnabled = 0;
  QTest::mouseClick(w.get(), Qt::RightButton, {}, Centre(kE2));
  EXPECT_TRUE(handler.calls.empty());
}

TEST_F(Board2DTest, AltClicksColourSquaresAndAltDragsEditArrows) {
  Make();
  const Qt::KeyboardModifiers altCtrl = Qt::AltModifier | Qt::ControlModifier;
  QTest::mouseClick(w.get(), Qt::LeftButton, altCtrl, Centre(kE4));
  EXPECT_EQ(w->marks.squares.ValueAt(kE4), 2);
  EXPECT_TRUE(Shows(Grab("yellow"), kE4, Combine(Empty(kE4), MakeTints(40)[2], true)));
  QTest::mouseClick(w.get(), Qt::LeftButton, altCtrl, Centre(kE4));
  EXPECT_EQ(w->marks.squares.ValueAt(kE4), 0);
  EXPECT_TRUE(Shows(Grab("cleared"), kE4, Empty(kE4)));
  // Only the colour link is called: Alt input bypasses the lifted and button-up links.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"colours", "colours"}));

  handler.calls.clear();
  const QImage plain = Grab("no_arrow");
  Drag(kE2, kE4, Qt::AltModifier);
  ASSERT_EQ(w->marks.arrows.Count(), 1);
  EXPECT_EQ(w->marks.arrows.GetMark(0), (Mark{1, kE2, kE4}));
  const QImage green = Grab("green_arrow");
  EXPECT_NE(green, plain);
  // The centre of e3 lies on the shaft of an arrow from e2 to e4, so it shows the arrow's pure
  // colour.
  EXPECT_EQ(green.pixel(Centre(kE3)), qRgb(0, 255, 0));
  Drag(kE2, kE4, Qt::AltModifier);
  EXPECT_EQ(w->marks.arrows.Count(), 0);
  EXPECT_EQ(Grab("arrow_removed"), plain);
  Drag(kE2, kE4, Qt::AltModifier);
  // Another colour over the same squares recolours the arrow instead of adding a second or
  // removing it.
  Drag(kE2, kE4, Qt::AltModifier | Qt::ShiftModifier);
  ASSERT_EQ(w->marks.arrows.Count(), 1);
  EXPECT_EQ(w->marks.arrows.GetMark(0), (Mark{3, kE2, kE4}));
  EXPECT_EQ(Grab("red_arrow").pixel(Centre(kE3)), qRgb(255, 0, 0));
  // Adding, removing, adding again and recolouring each count as one edit.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"arrows", "arrows", "arrows", "arrows"}));
  EXPECT_EQ(w->board[kE2], kWhitePawn);  // no move was entered
}

// Frames times step is 160 quarter pixels, the 40 pixels of one square, wherever there are frames:
// 20 * 8, 2 * 80 or 160 * 1. Speed 0 draws none and moves the piece at once.
TEST_F(Board2DTest, AnimationFramesFollowTheSpeed) {
  struct Case {
    int speed;
    int frames;
    int step;  // pixels between frames times four
  };
  for (const Case c : {Case{2, 20, 8}, Case{19, 2, 80}, Case{-3, 2, 80}, Case{0, 0, 0}, Case{9, 160, 1}}) {
    Make();
    std::vector<QPoint> frames;
    // The hook refers to this iteration's vector, so each case needs its own window and hook from
    // the calls above.
    w->frameHook = [&](QPoint p) { frames.push_back(p); };
    w->animationSpeed = static_cast<int16_t>(c.speed);
    w->AnimateMove(kE2, kE3);
    ASSERT_EQ(static_cast<int>(frames.size()), c.frames) << c.speed;
    // The first frame is at the start square and the last stops short of the target: at speed 2,
    // frame 19 is 19 * 8 / 4 = 38 pixels up. Integer division makes neighbouring frames coincide
    // at speed 9.
    const QPoint start = w->SquareOrigin(kE2);
    for (size_t i = 0; i < frames.size(); ++i)
      EXPECT_EQ(frames[i], start - QPoint(0, static_cast<int>(i) * c.step / 4)) << c.speed << " frame " << i;
    EXPECT_EQ(w->board[kE3], kWhitePawn);
    const QImage grab = Grab("animated");
    EXPECT_TRUE(Shows(grab, kE3, Piece(kWhitePawn, kE3)));
    EXPECT_TRUE(Shows(grab, kE2, Empty(kE2)));
  }
}

TEST_F(Board2DTest, RedrawsOnlyWhatChanged) {
  Make();
  std::vector<int> drawn;
  w->squareHook = [&](int s) { drawn.push_back(s); };
  w->SetPosition(Board(true), Cleared(), false);
  EXPECT_TRUE(drawn.empty());
  // Invalidating makes square 12 differ from the position, so showing the same board again draws
  // that square alone.
  w->InvalidateSquare(12);
  Board same(true);
  w->ShowBoard(std::span<const uint8_t, 64>(same.squares));
  EXPECT_EQ(drawn, std::vector<int>{12});
  drawn.clear();
  // The last argument forces all 64 squares to be drawn even though nothing changed.
  w->SetPosition(Board(true), Cleared(), true);
  EXPECT_EQ(drawn.size(), 64u);
}

TEST_F(Board2DTest, ClearMarksRemovesTheArrowsThenTheColours) {
  Make();
  BoardMarks marks = Cleared();
  marks.squares.SetValue(kE4, 3);
  marks.arrows.AddMark(Mark{2, kE2, kE4});
  marks.arrows.AddMark(Mark{1, 70, kE4});  // kept, not drawn
  w->SetSquareColors(marks);
  // Even the arrow from square 70, outside 0 to 63, goes in this first call, while the colours
  // wait for the second.
  w->ClearMarks();
  EXPECT_EQ(w->marks.arrows.Count(), 0);
  EXPECT_EQ(w->marks.squares.ValueAt(kE4), 3);
  w->ClearMarks();
  EXPECT_EQ(w->marks.squares.ValueAt(kE4), 0);
  Make();
  const QImage plain = Grab("plain");
  w->ClearMarks();
  EXPECT_EQ(Grab("plain_again"), plain);
}

// Marks set while the window holding the board takes no updates (an engine move holds
// the game window's) leave the board taking updates again once its window does.
TEST_F(Board2DTest, MarksSetWhileTheWindowHoldsItsUpdatesLeaveTheBoardUpdating) {
  QWidget window;
  // The parent window owns the board and deletes it.
  auto* board = new BoardWindow2D(&window, set, false, true, 3);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.setUpdatesEnabled(false);
  BoardMarks marks = Cleared();
  marks.squares.SetValue(kE4, 3);
  board->SetSquareColors(marks);
  board->ClearMarks();
  window.setUpdatesEnabled(true);
  // In Qt a child reports its updates as off while its parent's are. Code that saved that state
  // and wrote it back would switch the child off in its own right, and enabling the parent would
  // then no longer reach it.
  EXPECT_TRUE(board->updatesEnabled());
}

TEST_F(Board2DTest, ExecuteInputMoveDrawsThePromotionPiece) {
  Make();
  w->fromSquare = kE2;
  w->toSquare = kE4;
  // A first argument of 0 leaves the drawn board as it is; 1 carries the move out. The second
  // argument, 2, is the queen to be drawn on the target.
  w->ExecuteInputMove(0, 2);
  EXPECT_EQ(w->board[kE2], kWhitePawn);
  w->ExecuteInputMove(1, 2);
  const QImage grab = Grab("promotion");
  EXPECT_TRUE(Shows(grab, kE4, Piece(kWhiteQueen, kE4)));
  EXPECT_TRUE(Shows(grab, kE2, Empty(kE2)));
  EXPECT_EQ(w->board[kE4], kWhitePawn);  // the drawn board keeps the moving piece
  EXPECT_EQ(w->board[kE2], 0);
}

// Changed pixels of the centre line of a file or rank, between two pictures.
std::vector<int> ChangedAlong(const QImage& a, const QImage& b, QPoint from, QPoint step, int count) {
  std::vector<int> changed;
  for (int i = 0; i < count; ++i) {
    const QPoint p = from + step * i;
    if (a.pixel(p) != b.pixel(p)) changed.push_back(i);
  }
  return changed;
}

TEST_F(Board2DTest, ArrowsBetweenPiecesStartOffTheCentre) {
  Make();
  // A copy is needed because the window goes on drawing into its buffer. Reading the buffer also
  // avoids grabbing the window.
  const QImage plain = w->Buffer().copy();
  BoardMarks marks = Cleared();
  marks.arrows.AddMark(Mark{1, kE2, kE7});
  // Both arrows run between occupied squares, the case in which they start away from the centre.
  marks.arrows.AddMark(Mark{3, kA1, kH1});
  w->SetPosition(Board(true), marks, false);
  const QImage arrows = w->Buffer().copy();
  // Along the e-file upwards from e2's centre: 2 x 18 % of 40 pixels = 14 (36 %).
  const std::vector<int> file = ChangedAlong(plain, arrows, Centre(kE2), QPoint(0, -1), 30);
  ASSERT_FALSE(file.empty());
  EXPECT_NEAR(file.front(), 14, 1);
  // Along the first rank rightwards from a1's centre: 18 % of 40 pixels = 7.
  const std::vector<int> rank = ChangedAlong(plain, arrows, Centre(kA1), QPoint(1, 0), 30);
  ASSERT_FALSE(rank.empty());
  EXPECT_NEAR(rank.front(), 7, 1);
}

TEST_F(Board2DTest, DiagramPartsAreRegionsOfTheWhole) {
  BoardMarks marks = Cleared();
  marks.squares.SetValue(kE4, 1);
  marks.arrows.AddMark(Mark{2, kD2, kE4});
  for (bool frame : {false, true})
    for (bool coordinates : {false, true}) {
      const QImage whole = DrawBoardDiagram(Board(true), *set, marks, frame, 0, coordinates, false);
      // The margin on each side is 0, 1, 16 or 17 pixels: 1 for the frame and 16 for the
      // coordinates.
      const int m = (frame ? 1 : 0) + (coordinates ? 16 : 0);
      ASSERT_EQ(whole.size(), QSize(2 * m + 320, 2 * m + 320));
      // The cut runs through the middle of the board. With a margin of 17, h is 177 and s is 354,
      // so both halves are equal and each keeps its outer margin.
      const int h = m + 160, s = whole.width();
      // Part 0 is the whole, 1 and 2 the top and bottom halves, 3 and 4 the left and right ones,
      // and 5 to 8 the quarters, row by row from the top left.
      const QRect regions[9] = {whole.rect(), {0, 0, s, h}, {0, h, s, s - h}, {0, 0, h, s}, {h, 0, s - h, s},
                                {0, 0, h, h}, {h, 0, s - h, h}, {0, h, h, s - h}, {h, h, s - h, s - h}};
      for (int part = 1; part <= 8; ++part)
        EXPECT_EQ(DrawBoardDiagram(Board(true), *set, marks, frame, part, coordinates, false),
                  whole.copy(regions[part])) << part;
      EXPECT_TRUE(test::RegionEquals(whole, QPoint(m + 4 * 40, m + 7 * 40), set->GetPieceBitmap(kWhiteKing, 0, 1)));
      // Without a margin the corner pixel belongs to a square. With one it is black only for a
      // frame without coordinates; otherwise it has the light grey of the margin.
      if (m > 0) {
        EXPECT_EQ(whole.pixel(0, 0), frame && !coordinates ? qRgb(0, 0, 0) : QColor::fromRgba64(61000, 61000, 61000).rgb());
      }
    }
  const QImage flipped = DrawBoardDiagram(Board(true), *set, Cleared(), false, 0, false, true);
  EXPECT_TRUE(test::RegionEquals(flipped, QPoint(7 * 40, 0), set->GetPieceBitmap(kWhiteRook, 0, 1)));
}

TEST_F(Board2DTest, ABoardKeepsAReplacedSetAlive) {
  BoardColors colours(2);
  SharedPieceSet first = test::Cache().GetColoredSet(4, colours);
  const QImage king = first->GetPieceBitmap(kWhiteKing, 0, 1).copy();
  Make(false, true, first);
  const PieceBMPSet* held = first.get();
  first.reset();
  // Changing one bit of a colour makes the cache supply a different set for the same size.
  colours.lightSquares.green ^= 0x4000;
  SharedPieceSet second = test::Cache().GetColoredSet(4, colours);
  ASSERT_NE(second.get(), held);
  // Dropping the buffers forces the next drawing to read the set again, so the king can only match
  // if the window still holds the first set.
  w->DropBuffers();
  w->SetPosition(Board(true), Cleared(), true);
  EXPECT_TRUE(test::RegionEquals(Grab("replaced_set"), w->SquareOrigin(kE1), king));
}

// UpdateDrag during a drag and a press of the other button each call the cancel link, yet the drag
// goes on. CancelInput is what ends it and restores the picture.
TEST_F(Board2DTest, ACancelledDragPutsThePieceBack) {
  Make();
  const QImage before = Grab("before_cancel");
  EXPECT_EQ(w->UpdateDrag(), 0);  // no drag
  int cancelled = 0;
  struct Counter {
    int* n;
    int32_t Call(std::intptr_t) { return ++*n, 0; }
  } counter{&cancelled};
  w->dragCancelled = CallbackLink::Bind<Counter, &Counter::Call>(&counter);
  QTest::mousePress(w.get(), Qt::LeftButton, {}, Centre(kE2));
  QTest::mouseMove(w.get(), Centre(kE3));
  EXPECT_EQ(w->UpdateDrag(), 1);
  EXPECT_EQ(cancelled, 1);
  QTest::mousePress(w.get(), Qt::RightButton, {}, Centre(kE3));  // the other button
  EXPECT_EQ(cancelled, 2);
  w->CancelInput();
  EXPECT_EQ(Grab("after_cancel"), before);
  QTest::mouseRelease(w.get(), Qt::LeftButton, {}, Centre(kE4));  // the drag is over
  // The release after CancelInput reaches no link: there is neither an up nor an entered call.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"lifted"}));
}

TEST_F(Board2DTest, MovesAskForTheirSoundOnlyWithSoundsOn) {
  struct Sounds : CoachHooks {
    std::vector<std::string> played;
    void PlayMoveSound() override { played.push_back("move"); }
    void PlayCaptureSound() override { played.push_back("capture"); }
  } sounds;
  ShellHooks hooks;
  hooks.coach = &sounds;
  // The hooks stay installed for this scope; declared last, they are removed before the sounds
  // object goes away.
  ScopedHooks installed(hooks);
  Make();
  w->animationSpeed = 0;
  Move quiet, capture;
  quiet.from = kE2, quiet.to = kE4;
  // Not a legal move, but ShowMove only shows what it is given. The black pawn on e7 makes it a
  // capture.
  capture.from = kD2, capture.to = kE7;
  w->ShowMove(quiet);  // sounds off
  w->sounds = 1;
  w->ShowMove(capture);
  // The pawn that the silent move put on e4 goes on to the empty e5, which gives the plain move
  // sound.
  w->fromSquare = kE4, w->toSquare = kE5;
  w->ExecuteInputMove(1, 0);
  EXPECT_EQ(sounds.played, (std::vector<std::string>{"capture", "move"}));
}

TEST(DisplayBoardWindow, IsSmallShowsItsBoardAndReportsClicks) {
  SharedPieceSet set = test::Cache().GetSet(4);
  DisplayBoardWindow board(nullptr, set, 7);
  // 320 pixels of squares and a border of 3 on each side.
  EXPECT_EQ(board.size(), QSize(326, 326));
  board.board.Assign(Board(true));
  board.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
  const QImage grab = test::Grab(board, "display_board");
  EXPECT_TRUE(test::RegionEquals(grab, QPoint(4 * 40 + 3, 7 * 40 + 3), set->GetPieceBitmap(kWhiteKing, 0, 1)));
  struct Clicks {
    std::vector<int> indexes;
    int32_t Click(std::intptr_t a) {
      // The link's argument is the window itself, so one handler can serve several boards and tell
      // them apart by the index given at construction.
      indexes.push_back(reinterpret_cast<DisplayBoardWindow*>(a)->Index());
      return 0;
    }
  } clicks;
  board.clickLink = CallbackLink::Bind<Clicks, &Clicks::Click>(&clicks);
  // Opposite corners, a point on the left border and the middle: clicks on the border count like
  // those on a square.
  for (QPoint p : {QPoint(0, 0), QPoint(325, 325), QPoint(1, 200), QPoint(163, 163)}) {
    QTest::mouseClick(&board, Qt::LeftButton, {}, p);
    QTest::qWait(1);
  }
  EXPECT_EQ(clicks.indexes, (std::vector<int>{7, 7, 7, 7}));
}

}  // namespace
}  // namespace zh
