/*
 * Drives the 3D board window through drawing, partial redraws, animated moves, mouse and key
 * input, the steering panel, the settings dialog and a failing device. The fixture installs one
 * shared settings object that the window works on, with recording services and fake timers around
 * it. A test makes a window, changes it by a board, a move, settings or simulated input, and then
 * grabs the inlay. The usual yardstick is a second picture of the same view rendered whole; others
 * are stored PNG files and scene points projected to the screen. A test that changes the look
 * directly in the settings calls ApplySettings afterwards to bring it to the window.
 */
#include "board/ui/d3/d3_board_win.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "shell/message_ids.h"
#include "widgets/bmp_button.h"
#include "board/d3/camera.h"
#include "board/ui/d3/d3_settings_dialog.h"
#include "board/ui/d3/nav_control.h"
#include "board/ui/d3/scene_painter.h"
#include "board_ui/board_ui_support.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"
#include "core/toolbox/profile_file.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh::d3 {
namespace {

// Squares count up the files: file * 8 + rank, both from 0. So e4 is 4 * 8 + 3 = 35, and one step
// along a rank adds 8.
constexpr int kE1 = 32, kE2 = 33, kE4 = 35, kD5 = 28, kD6 = 29, kD7 = 30, kE5 = 36;
constexpr int kFrame = 3;
const QSize kInlay(800, 600);

// Squares of a move given as "e2e4", "f7g8q".
Move Parse(const char* text) {
  // Reads the two characters at i: "g8" gives 6 * 8 + 7 = 55.
  auto square = [&](int i) { return (text[i] - 'a') * 8 + (text[i + 1] - '1'); };
  // A move of four letters has its terminating zero at text[4], which matches no letter and leaves
  // promotion 0. The text must therefore have at least four characters.
  const int promotion = text[4] == 'q' ? 2 : text[4] == 'n' ? 3 : text[4] == 'b' ? 4 : text[4] == 'r' ? 5 : 0;
  return Move::FromSquares(square(0), square(2), promotion);
}

// A game with captures, both castlings, en passant and a capturing promotion.
const char* const kGame[] = {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "d2d4", "g8f6", "g1f3", "c8f5",
                             "f1c4", "b8c6", "e1g1", "e8c8", "d4d5", "e7e5", "d5e6", "c8b8", "e6f7", "f6g8",
                             "f7g8q", "h8g8"};

// At most 0.2 % of the pixels differ by more than 8 in a channel, none of them at a
// probed point.
::testing::AssertionResult Matches(const QImage& picture, const QImage& expected, const std::vector<QPoint>& probes) {
  // This comes first because the loops below read both pictures at the coordinates of the first
  // one.
  if (picture.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
  auto differs = [&](int x, int y) {
    const QRgb a = picture.pixel(x, y), b = expected.pixel(x, y);
    return std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 || std::abs(qBlue(a) - qBlue(b)) > 8;
  };
  int64_t count = 0;
  // Every pixel is counted before any verdict, since the limit depends on the total.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) count += differs(x, y);
  // A probe outside the picture is skipped, so a square that projects beyond the edge does not
  // fail the comparison.
  for (const QPoint& p : probes)
    if (expected.rect().contains(p) && differs(p.x(), p.y()))
      return ::testing::AssertionFailure() << "probe " << p.x() << "," << p.y() << " differs";
  // The 0.2 % in whole numbers: for 800 x 600, 480000 pixels, up to 960 may differ and 961 fail.
  if (count * 1000 > int64_t{picture.width()} * picture.height() * 2)
    return ::testing::AssertionFailure() << count << " pixels differ";
  return ::testing::AssertionSuccess();
}

// The game manager's side: legal moves of the position are executed.
struct Handler {
  D3BoardWin* board = nullptr;
  // Stays as constructed, because Entered does not make the move here. It fits a board showing the
  // initial position and a single entered move; a second one would be judged against the old
  // position.
  Position position;
  std::vector<std::string> calls;
  // The comma expression records the call and returns 0, the result the callback link expects as
  // an int32_t.
  int32_t Lifted(std::intptr_t) { return calls.push_back("lifted"), 0; }
  int32_t Up(std::intptr_t) { return calls.push_back("up"), 0; }
  int32_t Entered(std::intptr_t) {
    // Logged before the legality check, so that a refused move also leaves its trace in calls.
    calls.push_back("entered " + std::to_string(board->fromSquare) + "-" + std::to_string(board->toSquare));
    MoveList legal;
    legal.GenerateLegal(position);
    // The squares are read from the board, which must have set both before it calls this. An
    // illegal pair is left unexecuted, and the handler returns 0 either way.
    if (legal.Contains(Move::FromSquares(board->fromSquare, board->toSquare))) board->ExecuteInputMove(1, 0);
    return 0;
  }
};

// A widget around the board that keeps the keys the board passes on.
class KeyCatcher final : public QWidget {
 public:
  std::vector<int> keys;

 protected:
  // Does not call the base class, so the event stays accepted and goes no further up the widget
  // tree.
  void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// Member order matters: timers is built on services.ticks, so services must be declared before it,
// and w comes last because the window uses the others.
struct D3BoardTest : ::testing::Test {
  test::RecordingServices services;
  test::FakeTimers timers{services.ticks};
  D3Settings settings;
  std::unique_ptr<D3BoardWin> w;

  D3BoardTest() {
    // Installs the address and not a copy, so a test that writes to settings changes what the
    // window and the panel work with. It must happen before a window is made.
    SetTheD3Settings(&settings);
    // A fixed screen size keeps sizes derived from it independent of the machine that runs the
    // tests.
    D3BoardWin::SetScreenSize(QSize(1024, 768));
  }
  ~D3BoardTest() override {
    // The window goes first, while the settings it uses are still installed; members would
    // otherwise be destroyed only after the pointer was cleared.
    w.reset();
    SetTheD3Settings(nullptr);
  }

  // A second call in the same test replaces the window, so references into the former one (Inlay,
  // Nav, Scene) must not be kept across it. With initial false the board stays empty.
  D3BoardWin& Make(bool initial = true, QWidget* parent = nullptr) {
    w = std::make_unique<D3BoardWin>(parent, 1, kFrame);
    Show(*w, initial);
    return *w;
  }
  void Show(D3BoardWin& board, bool initial) {
    // The frame takes kFrame on each side, so the window is 806 x 606 for an inlay of 800 x 600.
    board.resize(kInlay + QSize(2 * kFrame, 2 * kFrame));
    board.show();
    // Pictures are taken from the shown widget, so wait until the window system has exposed it.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&board));
    if (initial) board.ShowBoard(Board(true).squares);
  }
  QImage Picture(const std::string& name) { return test::Grab(w->Inlay(), name); }
  // The same view rendered whole.
  QImage FullRender(const std::string& name) {
    // Hands the window its own settings back, which redraws everything without changing the view.
    // The window keeps that new picture, so a partially redrawn one has to be grabbed beforehand.
    w->ApplySettings(&w->Settings());
    return Picture(name);
  }
  // Projects the centre of the square's polygon, raised by kLift, with the window's current view.
  // The result moves with zoom and turning, so it must be asked for again after a change. The
  // first 64 board objects are the squares, in square order.
  QPoint SquareCentre(int square) const {
    ScreenPoint p;
    EXPECT_TRUE(ProjectPoint(w->Settings(), w->Scene().BoardObjects()[size_t(square)].Polygons()[0].centre +
                                                 Vec3{0, 0, kLift}, p));
    return {p.x, p.y};
  }
  std::vector<QPoint> Probes() const {
    std::vector<QPoint> probes;
    for (int sq = 0; sq < 64; ++sq) probes.push_back(SquareCentre(sq));
    return probes;
  }
  bool NoBox() const { return services.CallsStartingWith("ErrorBox").empty(); }
  void CheckGolden(const std::string& name) {
    const QImage picture = Picture(name);
    const QString path = QString(ZH_SOURCE_DIR) + "/tests/board_ui/data/d3/" + QString::fromStdString(name) + ".png";
    // With the variable set, the picture is stored first and then read back below, so such a run
    // compares the picture with itself and says nothing about a change in the drawing.
    if (qEnvironmentVariableIsSet("ZH_WRITE_GOLDEN")) {
      QDir().mkpath(QFileInfo(path).path());
      ASSERT_TRUE(picture.save(path, "PNG"));
    }
    // A PNG may load in another pixel format, so it is brought to RGB32 before the comparison. A
    // file that cannot be read gives a null image, which the next line reports with its path.
    const QImage golden = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << path.toStdString();
    EXPECT_TRUE(Matches(picture, golden, Probes())) << name;
  }
};

TEST_F(D3BoardTest, EmptySquaresShowTheirShadedColoursAndTheKingItsOwn) {
  Make(false);
  QImage picture = Picture("d3_empty");
  for (int sq = 0; sq < 64; ++sq) {
    const ScenePolygon& square = w->Scene().BoardObjects()[size_t(sq)].Polygons()[0];
    const QPoint at = SquareCentre(sq);
    // Exact equality, without the tolerance of Matches: the middle of a square must carry the
    // shaded colour itself.
    EXPECT_EQ(QColor(picture.pixel(at)), ShadedDisplayColor(square.color, square.brightness)) << sq;
  }
  w->ShowBoard(Board(true).squares);
  picture = Picture("d3_initial");
  const SceneObject* king = w->Scene().FindPiece(kE1);
  ASSERT_NE(king, nullptr);
  std::vector<QRgb> shades;
  // Only faces turned to the viewer can appear on the screen, so the shades of back faces are left
  // out and cannot produce a false hit.
  for (const ScenePolygon& p : king->Polygons())
    if (!p.backFacing) shades.push_back(ShadedDisplayColor(settings.colWhitePieces, p.brightness).rgb());
  const Rectangle& b = king->ScreenBounds();
  bool found = false;
  // Looks at 5 x 5 pixels around the middle of the king's bounds, since the exact middle may fall
  // on an edge between faces. One pixel in one of the king's shades is enough.
  for (int dy = -2; dy <= 2 && !found; ++dy)
    for (int dx = -2; dx <= 2 && !found; ++dx)
      found = std::count(shades.begin(), shades.end(), picture.pixel((b.left + b.right) / 2 + dx, (b.top + b.bottom) / 2 + dy));
  EXPECT_TRUE(found);
  EXPECT_TRUE(NoBox());
}

TEST_F(D3BoardTest, ViewsMatchTheirGoldens) {
  Make();
  CheckGolden("d3_defaults");
  w->SetFlipped(1);
  // The flag reads 0 even after SetFlipped(1), and the picture is held against a golden of its
  // own.
  EXPECT_EQ(w->IsFlipped(), 0);
  CheckGolden("d3_flipped");
  w->SetFlipped(0);
  settings.grating = false;
  settings.shadows = false;
  w->ApplySettings(&settings);
  CheckGolden("d3_plain");
  settings.grating = settings.shadows = true;
  w->ApplySettings(&settings);
  for (bool simple : {false, true}) {
    settings.sqMarkSimple = simple;
    w->ApplySettings(&settings);
    const QImage before = Picture("d3_before_mark");
    w->MarkSquare(kE4);
    CheckGolden(simple ? "d3_mark_inverted" : "d3_mark");
    w->UnmarkSquare(kE4);
    // Unmarking has to restore the picture to the pixel, in both styles of mark, so this compares
    // exactly and not through Matches.
    EXPECT_EQ(Picture("d3_unmarked"), before) << simple;
  }
  EXPECT_TRUE(NoBox());
}

// A window given less room than its nominal size still shows the board whole at its own
// zoom, from any side; the user's zoom enlarges the picture beyond that.
TEST_F(D3BoardTest, TheOwnZoomFitsTheBoardIntoASmallerWindowAndZoomStillEnlarges) {
  w = std::make_unique<D3BoardWin>(nullptr, 1, kFrame);  // nominal 512 x 537
  w->resize(QSize(330, 240) + QSize(2 * kFrame, 2 * kFrame));
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  w->ShowBoard(Board(true).squares);
  const QRect area = w->Inlay().rect();
  auto edgeInside = [&](const char* what) {
    // Board object 68 comes after the 64 squares; its vertices serve as the outline that has to
    // fit into the window.
    const SceneObject& edge = w->Scene().BoardObjects()[68];
    for (const SceneVertex& v : edge.Vertices()) {
      ScreenPoint p;
      ASSERT_TRUE(ProjectPoint(settings, v.Position() + Vec3{0, 0, kLift}, p));
      EXPECT_TRUE(area.contains(p.x, p.y)) << what << " " << p.x << "," << p.y;
    }
    for (size_t i = 0; i < w->Scene().Pieces().Count(); ++i) {
      const Rectangle& b = w->Scene().Pieces()[i].ScreenBounds();
      // A QRect made from two corner points includes both, so the right and bottom pixels of the
      // bounds must lie inside as well.
      EXPECT_TRUE(area.contains(QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)))) << what << " piece " << i;
    }
  };
  edgeInside("own zoom");
  // The distance from a1 (0) to h1 (56) on the screen measures the zoom. After ZoomIn it must have
  // grown by more than a fifth.
  const double across = (SquareCentre(56) - SquareCentre(0)).manhattanLength();
  settings.ZoomIn(true);
  w->ApplySettings(&settings);
  EXPECT_GT((SquareCentre(56) - SquareCentre(0)).manhattanLength(), across * 1.2);
  // Takes the zoom back first, so that the turned board is tested at the window's own zoom.
  settings.ZoomOut(true);
  settings.TurnRight(8);  // the board's diagonal across the view
  w->ApplySettings(&settings);
  edgeInside("turned");
  EXPECT_TRUE(NoBox());
}

TEST_F(D3BoardTest, PartialRedrawsMatchFullRendersThroughAGame) {
  // Plays the game twice, each time in a new window: once with ShowMove, which animates the move,
  // and once with ShowBoard, which is given just the resulting squares.
  for (bool byMove : {true, false}) {
    Make();
    settings.animation = 1;
    Position position;
    for (const char* text : kGame) {
      Move move = Parse(text);
      // Complete reads the board as it is before the move, so it must run ahead of MakeMove.
      move.Complete(position.board);
      MoveList legal;
      legal.GenerateLegal(position);
      ASSERT_TRUE(legal.Contains(move)) << text;
      position.MakeMove(move);
      if (byMove)
        w->ShowMove(move);
      else
        w->ShowBoard(position.board.squares);
      for (int sq = 0; sq < 64; ++sq) ASSERT_EQ(w->Shown()[sq], position.board[sq]) << text << " " << sq;
      // Grabbed into a variable before FullRender redraws the same window. As each full render
      // stays on the window, the next move starts from a correct picture and a mismatch belongs to
      // the move named in the message.
      const QImage picture = Picture("d3_partial");
      EXPECT_TRUE(Matches(picture, FullRender("d3_full"), Probes())) << text << (byMove ? " by move" : " by board");
    }
    EXPECT_TRUE(NoBox());
  }
}

TEST_F(D3BoardTest, ShowBoardCopiesOnlyWhatChangedAndWaitsForFourSquares) {
  Make();
  services.calls.clear();
  w->ShowBoard(Board(true).squares);
  // The same position again copies nothing to the screen.
  EXPECT_TRUE(w->LastCopied().isEmpty());
  Board moved(true);
  moved[kE4] = moved[kE2];
  moved[kE2] = 0;
  w->ShowBoard(moved.squares);
  EXPECT_FALSE(w->LastCopied().isEmpty());
  // This change touches two squares, e2 and e4, too few for the wait cursor. Emptying the board
  // below changes 32 and must switch it on and off exactly once.
  EXPECT_TRUE(services.CallsStartingWith("WaitOn").empty());
  Board empty;
  w->ShowBoard(empty.squares);
  EXPECT_EQ(services.CallsStartingWith("WaitOn").size(), 1u);
  EXPECT_EQ(services.CallsStartingWith("WaitOff").size(), 1u);
}

TEST_F(D3BoardTest, FlightsTakeTheirArcsAndSteps) {
  Make();
  std::vector<Flight> flights;
  w->flightHook = [&](const Flight& f) { flights.push_back(f); };
  Board board(true);
  // Completes the move on the local board, makes it in a throwaway position and carries the result
  // over, so that one call can follow another. The local board and the one the window shows must
  // agree beforehand; hence the ShowBoard before each new setup. The flights of earlier moves are
  // dropped first.
  auto play = [&](const char* text) {
    Move move = Parse(text);
    move.Complete(board);
    Position p;
    p.Set(board, 0, 0, 15);
    p.MakeMove(move);
    board = p.board;
    flights.clear();
    w->ShowMove(move);
  };
  play("g1f3");
  ASSERT_EQ(flights.size(), 1u);
  // The knight's flight is arched, while the pawn's advance below slides flat with arc 0 and a
  // longer step.
  EXPECT_EQ(flights[0].arc, 8.0);
  EXPECT_EQ(flights[0].stepLength, 90);

  play("e2e4");
  EXPECT_EQ(flights[0].arc, 0.0);
  EXPECT_EQ(flights[0].stepLength, 120);
  EXPECT_EQ(flights[0].images, 3);

  // Puts the window back to the initial position before the next setup, as the two moves above
  // have changed it.
  w->ShowBoard(Board(true).squares);
  board = Board(true);
  board[kD5] = 14;  // a black pawn to take
  board[kE4] = 6;
  board[kE2] = 0;
  w->ShowBoard(board.squares);
  play("e4d5");
  // A capturing pawn rises, though less than the knight: 3 against 8.
  EXPECT_EQ(flights[0].arc, 3.0);
  EXPECT_EQ(flights[0].captured, kD5);
  EXPECT_EQ(flights[0].stepLength, 90);

  // Castling: the king, then the rook.
  board = Board(true);
  board[40] = board[48] = 0;  // f1, g1
  w->ShowBoard(board.squares);
  play("e1g1");
  ASSERT_EQ(flights.size(), 2u);
  EXPECT_EQ(flights[0].from, kE1);
  EXPECT_EQ(flights[1].from, 56);
  EXPECT_EQ(flights[1].to, 40);
  EXPECT_EQ(flights[1].images, 5);
  EXPECT_EQ(flights[1].arc, 10.0);

  // En passant: the pawn beside goes while the flier is on its way.
  board = Board(true);
  board[kE5] = 6;
  board[kE2] = 0;
  board[kD5] = 14;
  board[kD7] = 0;
  w->ShowBoard(board.squares);
  int goneAt = 0, steps = 0;
  // Notes the first step at which no piece is found on d5, with 0 standing for not yet, while
  // steps ends up as the last step reported. The checks below demand that the pawn vanishes before
  // that last step.
  w->stepHook = [&](int step, int) {
    steps = step;
    if (!goneAt && !w->Scene().FindPiece(kD5)) goneAt = step;
  };
  play("e5d6");
  w->stepHook = nullptr;
  EXPECT_GT(goneAt, 0);
  EXPECT_LT(goneAt, steps);
  EXPECT_EQ(w->Shown()[kD5], 0);
  EXPECT_EQ(w->Shown()[kD6], 6);

  // A move that goes nowhere shows nothing.
  const QImage before = Picture("d3_before_null");
  flights.clear();
  w->ShowMove(Move::FromSquares(kE1, kE1));
  EXPECT_TRUE(flights.empty());
  EXPECT_EQ(Picture("d3_after_null"), before);
}

// A lone knight flies over an empty board with and without shadows: the pictures of
// the flight agree but in its last three steps, where the flier's shadow shows.
TEST_F(D3BoardTest, AShadowedFlightShowsItsShadowInTheLastThreeSteps) {
  std::vector<QImage> flights[2];
  for (const bool shadows : {false, true}) {
    // A new empty window for each run gives both flights the same start, so that a difference
    // between the pictures can only come from the shadow setting.
    Make(false);
    settings.shadows = shadows;
    w->ApplySettings(&settings);
    Board board;
    board[48] = 3;  // a white knight on g1
    w->ShowBoard(board.squares);
    std::vector<QImage>& steps = flights[shadows];
    // Each step is stored as a separate copy of the pixels, because the device is drawn over again
    // in the next step.
    w->stepHook = [&](int, int) { steps.push_back(w->Device().copy()); };
    Move move = Parse("g1f3");
    move.Complete(board);
    w->ShowMove(move);
    w->stepHook = nullptr;
  }
  ASSERT_EQ(flights[0].size(), flights[1].size());
  const size_t count = flights[0].size();
  // At least five steps are needed so that some lie before the last three and the comparison
  // covers both kinds.
  ASSERT_GT(count, 4u);
  for (size_t i = 0; i < count; ++i) {
    // With 10 steps, i = 7, 8 and 9 count as shadowed, which are steps 8 to 10. The test is strict
    // both ways: earlier pictures must be equal and the last three must differ.
    const bool shadowed = i + 3 >= count;
    EXPECT_EQ(flights[0][i] != flights[1][i], shadowed) << "step " << i + 1 << " of " << count;
  }
  EXPECT_TRUE(NoBox());
}

TEST_F(D3BoardTest, MovesAreTakenByPressAndRelease) {
  Make();
  Handler handler;
  handler.board = w.get();
  w->pieceLifted = CallbackLink::Bind<Handler, &Handler::Lifted>(&handler);
  w->buttonUp = CallbackLink::Bind<Handler, &Handler::Up>(&handler);
  w->moveEntered = CallbackLink::Bind<Handler, &Handler::Entered>(&handler);
  QWidget& inlay = w->Inlay();
  QTest::mousePress(&inlay, Qt::LeftButton, {}, SquareCentre(kE2));
  EXPECT_TRUE(w->Inlay().IsDragging());
  QTest::mouseMove(&inlay, SquareCentre(kE4));
  QTest::mouseRelease(&inlay, Qt::LeftButton, {}, SquareCentre(kE4));
  // The order is part of the check: the release reports the button first and the move after it,
  // with squares 33 (e2) and 35 (e4) already set.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"lifted", "up", "entered 33-35"}));
  EXPECT_EQ(w->Shown()[kE4], 6);
  const QImage afterMove = Picture("d3_after_input");
  EXPECT_TRUE(Matches(afterMove, FullRender("d3_after_input_full"), Probes()));

  handler.calls.clear();
  services.calls.clear();
  // A press beside the board still reports "lifted", but it beeps and starts no drag. The release
  // that follows must then report neither a button nor a move.
  QTest::mousePress(&inlay, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(w->Inlay().IsDragging());
  EXPECT_EQ(services.CallsStartingWith("Beep").size(), 1u);
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"lifted"}));
  QTest::mouseRelease(&inlay, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(handler.calls.size(), 1u);

  const QPoint at(300, 200);
  QTest::mousePress(&inlay, Qt::RightButton, {}, at);
  NavControl& nav = w->Nav();
  EXPECT_TRUE(nav.isVisible());
  // The panel opens with its middle 15 pixels right of and below the click, in global coordinates.
  // The count of calls stays at 1, so a right press does not report a lifted piece.
  EXPECT_EQ(nav.pos(), inlay.mapToGlobal(at) - QPoint(nav.width() / 2, nav.height() / 2) + QPoint(15, 15));
  EXPECT_EQ(handler.calls.size(), 1u);
}

TEST_F(D3BoardTest, ThePanelSteersTheView) {
  Make();
  NavControl& nav = w->Nav();
  nav.show();
  BMPButton& right = nav.Button(39);
  const QPoint inside = right.rect().center();
  const double azimuth = std::atan2(settings.observer.y, settings.observer.x);
  QTest::mouseClick(&right, Qt::LeftButton, {}, inside);
  // One click turns the view by 1/300 of a circle, 1.2 degrees. The remainder folds the difference
  // into -pi to pi, so a jump of atan2 does no harm: from 3.130 to -3.132 the raw difference is
  // -6.262, and folded it is 0.021.
  EXPECT_NEAR(std::remainder(std::atan2(settings.observer.y, settings.observer.x) - azimuth, 2 * std::numbers::pi),
              2 * std::numbers::pi / 300, 1e-9);
  EXPECT_FALSE(settings.steering);
  const QImage clicked = Picture("d3_clicked");
  EXPECT_EQ(clicked, FullRender("d3_clicked_full"));

  // Held: the view turns without pieces, faster and faster.
  std::vector<int> divisors;
  QTest::mousePress(&right, Qt::LeftButton, {}, inside);
  for (int i = 0; i < 10; ++i) {
    // Fake time moves by exactly one repeat interval, so each round yields one divisor. A smaller
    // divisor means a larger turn.
    timers.Advance(BMPButton::kRepeatMs);
    divisors.push_back(nav.LastDivisor());
  }
  EXPECT_TRUE(settings.steering);
  // The speed rises in stages while the button is held: two repeats at 300, five at 100, then 50.
  EXPECT_EQ(divisors, (std::vector<int>{300, 300, 100, 100, 100, 100, 100, 50, 50, 50}));
  const QImage steering = Picture("d3_steering");
  QTest::mouseRelease(&right, Qt::LeftButton, {}, inside);
  // Releasing the button is not enough: the steering state ends when this timer runs out, and then
  // the pieces are drawn again.
  timers.Advance(NavControl::kSteeringMs);
  EXPECT_FALSE(settings.steering);
  const QImage after = Picture("d3_after_steering");
  EXPECT_NE(after, steering);
  EXPECT_EQ(after, FullRender("d3_after_steering_full"));
  const Rectangle& king = w->Scene().FindPiece(kE1)->ScreenBounds();
  const QPoint kingCentre((king.left + king.right) / 2, (king.top + king.bottom) / 2);
  // The king's middle must look different in the two pictures, which shows that it was absent
  // while steering and not merely that the view changed.
  EXPECT_NE(steering.pixel(kingCentre), after.pixel(kingCentre));

  // Another button starts slowly again.
  QTest::mouseClick(&nav.Button(41), Qt::LeftButton, {}, nav.Button(41).rect().center());
  EXPECT_EQ(nav.LastDivisor(), 300);
  EXPECT_TRUE(NoBox());
}

TEST_F(D3BoardTest, AHeldButtonLetGoOutsideStillBringsThePiecesBack) {
  Make();
  NavControl& nav = w->Nav();
  nav.show();
  BMPButton& up = nav.Button(43);
  QTest::mousePress(&up, Qt::LeftButton, {}, up.rect().center());
  timers.Advance(BMPButton::kRepeatMs);
  ASSERT_TRUE(settings.steering);
  // The point lies outside the button, so the release must end the repeat without counting on the
  // pointer being over it.
  QTest::mouseRelease(&up, Qt::LeftButton, {}, QPoint(-40, -40));
  timers.Advance(NavControl::kSteeringMs);
  EXPECT_FALSE(settings.steering);
  EXPECT_EQ(Picture("d3_released_outside"), FullRender("d3_released_outside_full"));
}

TEST_F(D3BoardTest, TheSettingsDialogStoresWhatItShows) {
  Make();
  using Kind = ModalDialogD3SET::Kind;
  {
    ModalDialogD3SET dialog(w.get());
    dialog.LoadControls(settings);
    auto* light = dialog.ControlAs<QScrollBar>(Kind::ScrollBar, ModalDialogD3SET::kLightBar);
    ASSERT_NE(light, nullptr);
    // The light bar decides about the shadows: 127 still stores them as on, 128 as off. Neither
    // position asks for board or pieces to be rebuilt.
    light->setValue(127);
    D3Settings copy = settings;
    dialog.StoreControls(copy);
    EXPECT_TRUE(copy.shadows);
    light->setValue(128);
    dialog.StoreControls(copy);
    EXPECT_FALSE(copy.shadows);
    EXPECT_FALSE(dialog.RebuildBoardWanted() || dialog.RebuildPiecesWanted());
  }
  {
    ModalDialogD3SET dialog(w.get());
    dialog.LoadControls(settings);
    auto* rotation = dialog.ControlAs<QSpinBox>(Kind::NumericField, ModalDialogD3SET::kRotationField);
    const int expected[] = {6, 10, 14};
    for (int level = 0; level < 3; ++level) {
      // The three radio buttons have the ids 1 to 3 and set the rotation field to 6, 10 and 14.
      // The loop ends on the third, so 14 is the value stored below.
      dialog.ControlAs<QRadioButton>(Kind::RadioButton, level + 1)->click();
      EXPECT_EQ(rotation->value(), expected[level]);
    }
    D3Settings copy = settings;
    dialog.StoreControls(copy);
    EXPECT_EQ(copy.rotation, 14);
    EXPECT_TRUE(dialog.RebuildPiecesWanted());
  }
  {
    ModalDialogD3SET dialog(w.get());
    dialog.LoadControls(settings);
    dialog.ControlAs<QSpinBox>(Kind::NumericField, ModalDialogD3SET::kAnimationField)->setValue(50);
    D3Settings copy = settings;
    dialog.StoreControls(copy);
    EXPECT_EQ(copy.animation, 50);
    // The animation does not affect the shape of anything, so no rebuild is wanted.
    EXPECT_FALSE(dialog.RebuildBoardWanted() || dialog.RebuildPiecesWanted());
  }
  {
    ModalDialogD3SET dialog(w.get());
    D3Settings copy = settings;
    // Starts from values off the defaults, so that the button has something to change and both
    // rebuilds become due.
    copy.sizeCoeff = 0.001;
    copy.sqSize = 7;
    dialog.LoadControls(copy);
    dialog.ControlAs<QPushButton>(Kind::PushButton, ModalDialogD3SET::kDefaultsButton)->click();
    // The field holds tenths: 59 stands for a square size of 5.9.
    EXPECT_EQ(dialog.ControlAs<QSpinBox>(Kind::NumericField, ModalDialogD3SET::kSqSizeField)->value(), 59);
    dialog.StoreControls(copy);
    EXPECT_EQ(copy.sizeCoeff, 0);
    EXPECT_EQ(copy.sqSize, 5.9);
    EXPECT_TRUE(dialog.RebuildBoardWanted() && dialog.RebuildPiecesWanted());
  }
}

TEST_F(D3BoardTest, TheDialogFromThePanelRebuildsOrLeavesAlone) {
  Make();
  NavControl& nav = w->Nav();
  using Kind = ModalDialogD3SET::Kind;
  // Cancel, after changing the controls, with the steering timer running.
  nav.SteeringTimer().Start(NavControl::kSteeringMs);
  std::vector<unsigned char> before(sizeof(D3Settings));
  // Comparing the bytes of the whole structure covers every setting without naming each, so a
  // field added later is included too.
  std::memcpy(before.data(), &settings, sizeof(D3Settings));
  // The panel, shown by a right click, steps aside for the dialog and stays hidden after it.
  nav.show();
  // Stands in for running the dialog modally: it works the controls and returns the result, 0 for
  // cancel and 1 for OK. The changes made here must not reach the settings after a 0.
  nav.executeDialog = [&nav](ModalDialogD3SET& dialog) {
    EXPECT_FALSE(nav.isVisible());
    dialog.ControlAs<QCheckBox>(Kind::CheckBox, ModalDialogD3SET::kShadowsBox)->setChecked(false);
    dialog.ControlAs<QPushButton>(Kind::PushButton, ModalDialogD3SET::kDefaultsButton)->click();
    return 0;
  };
  nav.RunSettingsDialog();
  EXPECT_EQ(std::memcmp(before.data(), &settings, sizeof(D3Settings)), 0);
  // A cancelled dialog must leave the steering timer running as it was.
  EXPECT_TRUE(nav.SteeringTimer().IsActive());
  EXPECT_FALSE(nav.isVisible());

  // OK with a larger square size: board and pieces are built again.
  nav.show();
  nav.executeDialog = [](ModalDialogD3SET& dialog) {
    dialog.ControlAs<QSpinBox>(Kind::NumericField, ModalDialogD3SET::kSqSizeField)->setValue(65);
    return 1;
  };
  // Copied by value, because the rebuild replaces the pieces and a reference into the old scene
  // would not survive it.
  const Vec3 a1Before = w->Scene().FindPiece(0)->Position();
  nav.RunSettingsDialog();
  EXPECT_FALSE(nav.isVisible());
  EXPECT_DOUBLE_EQ(settings.sqSize, 6.5);
  // The middle of a1 lies three and a half squares from the centre of the board: 3.5 * 6.5 =
  // 22.75. The board object checked below starts at the outer edge, four squares out, at -26.
  EXPECT_NEAR(w->Scene().FindPiece(0)->Position().x, 3.5 * 6.5, 1e-9);
  EXPECT_NE(w->Scene().FindPiece(0)->Position().x, a1Before.x);
  EXPECT_NEAR(w->Scene().BoardObjects()[64].Vertices()[0].x, -4 * 6.5, 1e-9);
  EXPECT_EQ(Picture("d3_after_dialog"), FullRender("d3_after_dialog_full"));
}

TEST_F(D3BoardTest, KeysGoToTheWindowAroundTheBoard) {
  KeyCatcher around;
  around.resize(900, 700);
  around.show();
  Make(true, &around);
  w->setFocus();
  QTest::keyClick(w.get(), Qt::Key_E);
  // Sent straight to the inlay, this key has to climb through the board to reach the surrounding
  // widget, one level more than the first.
  QTest::keyClick(&w->Inlay(), Qt::Key_4);
  EXPECT_EQ(around.keys, (std::vector<int>{Qt::Key_E, Qt::Key_4}));
  EXPECT_TRUE(NoBox());
  // The surrounding widget is the parent and would delete the board when it leaves scope, after
  // which w would delete it a second time. The board therefore has to go first.
  w.reset();
}

TEST_F(D3BoardTest, AnimationZeroJumpsInOneStep) {
  Make();
  settings.animation = 0;
  std::vector<Flight> flights;
  w->flightHook = [&](const Flight& f) { flights.push_back(f); };
  Move move = Parse("e2e4");
  move.Complete(Board(true));
  w->ShowMove(move);
  ASSERT_EQ(flights.size(), 1u);
  // An animation of 0 still reports a flight, but with a single step, and the final picture must
  // be as good as after a slow one.
  EXPECT_EQ(flights[0].steps, 1);
  EXPECT_EQ(w->Shown()[kE4], 6);
  EXPECT_TRUE(Matches(Picture("d3_jump"), FullRender("d3_jump_full"), Probes()));
}

TEST_F(D3BoardTest, TheFixedSizeFormShowsThePosition) {
  w = std::make_unique<D3BoardWin>(nullptr, QSize(500, 400), kFrame);
  EXPECT_EQ(w->Style(), D3BoardWin::kFixedSizeStyle);
  // The size given to the constructor is an upper limit for each side separately: 1000 is cut to
  // 500, while 300 is under 400 and stays.
  EXPECT_EQ(w->GetBoardSize({1000, 300}), (BoardSize{500, 300}));
  Show(*w, true);
  const SceneObject* king = w->Scene().FindPiece(kE1);
  ASSERT_NE(king, nullptr);
  EXPECT_TRUE(king->Visible());
  const QImage shown = Picture("d3_fixed");
  EXPECT_EQ(shown, FullRender("d3_fixed_full"));
  w->ShowBoard(Board().squares);
  EXPECT_NE(Picture("d3_fixed_empty"), shown);
}

TEST_F(D3BoardTest, OddViewsFromTheSettingsFileRenderQuietly) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zh_d3_odd_views";
  std::filesystem::create_directories(folder);
  struct Case {
    const char* name;
    const char* lines;
  } cases[] = {
      {"inside", "Observer=0.00000,-10.00000,3.00000\n"},
      {"horizon", "LightVec=60.00000,-150.00000,0.00000\nShadows=2\n"},
      {"below", "Observer=60.00000,-1.00000,-59.00000\n"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path ini = folder / (std::string(c.name) + ".ini");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is opened for reading.
    std::ofstream(ini) << "[3DSetting]\n" << c.lines;
    ProfileFile file;
    ASSERT_TRUE(file.Open(ini));
    // Back to the defaults, so that nothing of the former case remains. The assignment keeps the
    // object's address, which is the one installed by the fixture.
    settings = D3Settings();
    settings.LoadFrom(file);
    Make();
    Picture(std::string("d3_odd_") + c.name);
    w->ShowMove(Parse("e2e4"));
    EXPECT_TRUE(NoBox()) << c.name;
  }
  std::filesystem::remove_all(folder);
}


// A device that cannot be made: the box names the failure and ends with the system's
// text of it; without one from the system the box has none. The window carries on.
TEST_F(D3BoardTest, ADeviceThatCannotBeMadeIsReportedWithTheSystemsText) {
  Make();
  const std::string box = "ErrorBox: " + GetMessageText(msg::M_D3_INIT_FAILED) + "-2";
  struct Case {
    int error;
    std::string tail;
  };
  const Case cases[] = {{ENOMEM, std::string("\n") + std::strerror(ENOMEM)}, {0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    services.calls.clear();
    // A null image is how the hook reports failure. It sets errno itself, also to 0, so that an
    // error left over from an earlier call cannot slip into the text.
    w->makeDevice = [&](QSize) {
      errno = c.error;
      return QImage();
    };
    // Growing the window makes it ask for a new device, and the size differs from the last one in
    // both rounds. The events are then processed so that the resize has taken effect before the
    // check.
    w->resize(w->size() + QSize(8, 8));
    QCoreApplication::processEvents();
    // Compares the whole list, so a second box for the same failure would fail as well.
    EXPECT_EQ(services.CallsStartingWith("ErrorBox"), std::vector<std::string>{box + c.tail});
  }
}

}  // namespace
}  // namespace zh::d3
