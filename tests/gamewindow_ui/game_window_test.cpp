/*
 * Drives a real game window, built by the fixture's Make for a given size, screen class and colour
 * count, and reads back its layout, pixels, menu state and dialog answers. Settings and links are
 * filled in before Make, because the window receives them at construction, while moves go in
 * through the game's cursor. A dialog test first queues its keys or clicks with OnNextModal and
 * then makes the asking call, which blocks until the dialog closes. Board tests cast BoardWidget
 * to the 2D or 3D class and fetch it again after a style change, since going between the two kinds
 * puts another widget there.
 */
#include <QPushButton>

#include "app/ui/small_widgets.h"
#include "widgets/touch_box.h"
#include "board/ui/board_window_2d.h"
#include "core/rules/notation.h"
#include "database/game/game_cursor.h"
#include "database/game_test_util.h"
#include "gamewindow/game_window_layout.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/selectors.h"
#include "gamewindow_ui/game_window_fixture.h"

namespace zh::test {
namespace {

// Squares are numbered by file, then rank: file * 8 + rank, both from 0. So e4 is 4 * 8 + 3 = 35
// and h8 is 7 * 8 + 7 = 63.
constexpr int kA1 = 0, kE4 = 4 * 8 + 3, kH8 = 63;

// Takes the record's 16-bit channels down to the opaque 8-bit form that QImage::pixel returns, so
// the two can be compared directly.
QRgb Rgb(const ColorRecord& c) { return QColor::fromRgba64(c.red, c.green, c.blue).rgb(); }

// The scale the tests run at (2 when started again with QT_SCALE_FACTOR=2).

bool Uniform(const QImage& image) {
  // The image must hold at least one pixel, since the first one is the reference for the rest.
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first) return false;
  return true;
}

using GameWindowTest = GameWindowFixture;

TEST_F(GameWindowTest, TheInitialPositionAtTwoScreenSizes) {
  for (const QSize size : {QSize(1280, 1024), QSize(800, 600)}) {
    const std::string name = "game_window_" + std::to_string(size.width()) + "_" + std::to_string(Scale());
    GameWindow& w = Make(size);
    const QImage grab = Grab(w, name);
    // Logical layout, device pixels at the scale.
    EXPECT_EQ(grab.size(), size * Scale()) << name;
    auto* board = dynamic_cast<BoardWindow2D*>(w.BoardWidget());
    ASSERT_TRUE(board);
    // Probes inside the squares' corners show the board colours.
    auto probe = [&](int square) {
      // Two logical pixels in from the corner misses the rooks standing on a1 and h8. The grab is
      // in device pixels, so the logical point is multiplied by the scale: (12, 12) is read at
      // (24, 24) at scale two.
      const QPoint p = board->pos() + board->SquareOrigin(square) + QPoint(2, 2);
      return grab.pixel(p * Scale());
    };
    EXPECT_EQ(probe(kA1), Rgb(app->boardColors.darkSquares)) << name;
    EXPECT_EQ(probe(kH8), Rgb(app->boardColors.darkSquares)) << name;
    EXPECT_EQ(probe(kE4), Rgb(app->boardColors.lightSquares)) << name;
    // Panel beside, below-board area under the board, touch box along the bottom.
    const GameWindowLayout& l = w.Layout();
    EXPECT_GE(l.panel.x, l.board.Right());
    // The area below may begin up to 10 pixels above the board's bottom edge.
    EXPECT_GE(l.belowBoard.y, l.board.Bottom() - 10);
    EXPECT_FALSE(l.panel.Overlaps(l.board));
    EXPECT_FALSE(l.panel.Overlaps(l.belowBoard));
    EXPECT_EQ(w.RightArea().geometry(), QRect(l.panel.x, l.panel.y, l.panel.width, l.panel.height));
    const QRect touch = w.MainTouchBox().geometry();
    EXPECT_EQ(touch.left(), w.InnerRect().left());
    EXPECT_EQ(touch.width(), w.InnerRect().width());
    EXPECT_EQ(touch.bottom(), w.InnerRect().bottom());
    EXPECT_GT(w.MainTouchBox().Count(), 10);
    // The board has to end above the touch box even in the 800 by 600 window.
    EXPECT_LE(board->geometry().bottom(), touch.top());
  }
  // The large window has room for the panel.
  GameWindow& w = Make(QSize(1280, 1024));
  EXPECT_TRUE(w.RightArea().isVisible());
  EXPECT_EQ(w.RightArea().FrameWidth(), app->frameThick);
}

TEST_F(GameWindowTest, ThreeDStylesGiveRenderedBoards) {
  GameWindow& w = Make(QSize(1280, 1024));
  // Styles 32 to 36 correspond to the 3D board's own styles 0 to 4 and to menu items 65 to 69.
  // Style 34, for instance, gives Style() 2 and checks item 67.
  for (int style = 32; style <= 36; ++style) {
    w.ChangeBoardStyle(style);
    auto* board = dynamic_cast<d3::D3BoardWin*>(w.BoardWidget());
    ASSERT_TRUE(board) << style;
    EXPECT_EQ(board->Style(), style - 32);
    EXPECT_EQ(app->boardType, style);
    EXPECT_TRUE(w.IsMenuItemChecked(65 + style - 32));
    // Item 61 belongs to 2D style 5, so a 3D style must leave it unchecked.
    EXPECT_FALSE(w.IsMenuItemChecked(56 + 5));
    EXPECT_FALSE(Uniform(Grab(*board, "d3_style_" + std::to_string(style)))) << style;
    // Replacing the board must not move the game.
    EXPECT_EQ(game.Cursor().Ply(), 0);
  }
  // Back to 2D.
  w.ChangeBoardStyle(5);
  EXPECT_TRUE(dynamic_cast<BoardWindow2D*>(w.BoardWidget()));
  EXPECT_TRUE(w.IsMenuItemChecked(61));
  EXPECT_FALSE(w.IsMenuItemChecked(69));
}

// Started again at twice the scale, the tests of the initial position hold.
TEST_F(GameWindowTest, TheLayoutIsLogicalAtScaleTwo) {
  if (Scale() != 1) GTEST_SKIP() << "already scaled";
  // Qt reads the scale factor when the application object is made, so another scale needs a new
  // process. The filter names the other test, so the child does not start a further one.
  ExpectPassAtScaleTwo("GameWindowTest.TheInitialPositionAtTwoScreenSizes");
}

TEST_F(GameWindowTest, AStyleChangeOnASmallWindowTakesASmallerSet) {
  app->boardType = 6;
  // The style is in the settings before this call, so it is applied by creation and not by
  // ChangeBoardStyle, which picks sets differently.
  GameWindow& w = Make(QSize(800, 600));
  // The first creation keeps the style's set whatever its size.
  EXPECT_EQ(w.PieceSetIndex(), 7);
  const int first = w.BoardWidget()->height();
  // The height left for the board once the touch box has taken its strip.
  const int room = w.InnerRect().height() - w.MainTouchBox().TotalSize().height();
  // Without this the test would prove nothing: the board has to be too tall at first for a smaller
  // set to be needed.
  ASSERT_GT(first, room);
  // Going to style 5 and back makes style 6 arrive through ChangeBoardStyle, which fits the piece
  // set to the room.
  w.ChangeBoardStyle(5);
  w.ChangeBoardStyle(6);
  EXPECT_LT(w.PieceSetIndex(), 7);
  EXPECT_GE(w.PieceSetIndex(), 1);
  EXPECT_LE(w.BoardWidget()->height(), room);
  EXPECT_LE(w.BoardWidget()->geometry().bottom(), w.MainTouchBox().geometry().top());
  EXPECT_EQ(app->boardType, 6);
  EXPECT_TRUE(w.IsMenuItemChecked(62));
}

TEST_F(GameWindowTest, StyleItemsAndPieceSetsByScreenClass) {
  struct Case {
    int screenClass, style, index;
    bool item61, item62;
  };
  // The same style 6 gives set 7 on class 2 but set 0 on class 1, where item 62 is disabled too.
  // On class 0 both items are disabled and item 60 is the highest of the three still enabled.
  for (const Case c : {Case{2, 6, 7, true, true}, Case{1, 6, 0, true, false}, Case{0, 5, 1, false, false},
                       Case{0, 3, 4, false, false}}) {
    app->boardType = static_cast<int16_t>(c.style);
    GameWindow& w = Make(QSize(1280, 1024), c.screenClass);
    EXPECT_EQ(w.PieceSetIndex(), c.index) << c.screenClass << " " << c.style;
    EXPECT_EQ(w.IsMenuItemEnabled(61), c.item61) << c.screenClass;
    EXPECT_EQ(w.IsMenuItemEnabled(62), c.item62) << c.screenClass;
    EXPECT_TRUE(w.IsMenuItemEnabled(60));
    EXPECT_EQ(w.Spacing(), 4 + c.screenClass);
  }
}

TEST_F(GameWindowTest, ACancelledSizeQueryBringsThePreviousStyleBack) {
  int asked = 0;
  // Counts the query and answers false, which cancels it.
  links.ask3DSize = [&](QSize&) { return ++asked, false; };
  GameWindow& w = Make(QSize(1280, 1024));
  w.ChangeBoardStyle(33);
  w.ChangeBoardStyle(37);
  // One query for two changes: style 33 asks nothing, style 37 asks once.
  EXPECT_EQ(asked, 1);
  auto* board = dynamic_cast<d3::D3BoardWin*>(w.BoardWidget());
  ASSERT_TRUE(board);
  EXPECT_EQ(board->Style(), 1);
  // The cancelled 37 must leave no trace: the board, the setting and the menu check all stand at
  // 33 again, which is 3D style 1 and item 66.
  EXPECT_EQ(w.BoardStyle(), 33);
  EXPECT_EQ(app->boardType, 33);
  EXPECT_TRUE(w.IsMenuItemChecked(66));
  EXPECT_FALSE(w.IsMenuItemChecked(70));
  // Answered, the user's size is taken.
  links.ask3DSize = [](QSize& size) { return size = QSize(500, 400), true; };
  GameWindow& again = Make(QSize(1280, 1024));
  again.ChangeBoardStyle(37);
  board = dynamic_cast<d3::D3BoardWin*>(again.BoardWidget());
  ASSERT_TRUE(board);
  EXPECT_EQ(board->Nominal(), QSize(500, 400));
  EXPECT_TRUE(again.IsMenuItemChecked(70));
}

TEST_F(GameWindowTest, TheFirstUserSizedBoardTakesTheSettingsPercentages) {
  app->boardType = 37;
  // Nobody is asked at the first creation.
  links.ask3DSize = [](QSize&) { return ADD_FAILURE(), false; };
  app->view3DX = 50;
  app->view3DY = 40;
  GameWindow& w = Make(QSize(1280, 1024));
  auto* board = dynamic_cast<d3::D3BoardWin*>(w.BoardWidget());
  ASSERT_TRUE(board);
  // 50 percent of 1280 is 640; 40 percent of 1024 is 409.6, cut down to 409.
  EXPECT_EQ(board->Nominal(), QSize(640, 409));
  EXPECT_TRUE(w.IsMenuItemChecked(70));
}

TEST_F(GameWindowTest, DisplayUpdatesReachThePartsInOrder) {
  std::vector<bool> gameFlags;
  links.gameDisplayUpdates = [&](bool on) { gameFlags.push_back(on); };
  GameWindow& w = Make(QSize(1280, 1024));
  std::vector<std::string> parts;
  // Set after Make, so the switching on during construction is not in the list, unlike in
  // gameFlags, whose link was in place earlier.
  w.displayUpdatesTrace = [&](const char* part, bool on) { parts.push_back(std::string(part) + (on ? " on" : " off")); };
  w.SetDisplayUpdates(false);
  // Compared before updates go on again, so the list holds just the four "off" entries. The board
  // is told last, and its widget still keeps painting.
  EXPECT_EQ(parts, (std::vector<std::string>{"right area off", "below board off", "game manager off", "board off"}));
  EXPECT_FALSE(w.DisplayUpdates());
  EXPECT_FALSE(w.RightArea().DisplayUpdates());
  EXPECT_FALSE(w.BelowBoard().DisplayUpdates());
  EXPECT_TRUE(w.BoardWidget()->updatesEnabled()) << "the board goes on showing the job's positions";
  w.SetDisplayUpdates(true);
  EXPECT_TRUE(w.BoardWidget()->updatesEnabled());
  EXPECT_EQ(gameFlags, (std::vector<bool>{true, false, true}));  // construction switches them on
}

TEST_F(GameWindowTest, APaletteChangeRebuildsTheBoardOnlyOn256Colours) {
  for (const int colours : {256, 1 << 24}) {
    GameWindow& w = Make(QSize(1280, 1024), 2, colours);
    EXPECT_EQ(w.FrameBorder(), colours == 256 ? 2 : 8);
    EXPECT_EQ(w.FrameWidth(), colours == 256 ? 6 : app->frameThick);
    // The board's buffers are seen through the drawing it shows again.
    auto* board = dynamic_cast<BoardWindow2D*>(w.BoardWidget());
    ASSERT_TRUE(board);
    int squares = 0;
    // Counts the squares drawn, which shows whether the board was built and drawn again.
    board->squareHook = [&](int) { ++squares; };
    // The note marks the palette dirty on 256 colours alone; the event below then rebuilds the
    // board if the mark is set and clears it.
    w.NotePaletteChange();
    EXPECT_EQ(w.PaletteDirty(), colours == 256);
    QEvent change(QEvent::PaletteChange);
    // sendEvent delivers before it returns, so the results can be checked at once.
    QApplication::sendEvent(&w, &change);
    EXPECT_FALSE(w.PaletteDirty());
    EXPECT_EQ(squares > 0, colours == 256) << colours;
    // A second change without a note rebuilds nothing.
    squares = 0;
    QApplication::sendEvent(&w, &change);
    EXPECT_EQ(squares, 0);
  }
}

TEST_F(GameWindowTest, BlackPromotionShowsBlackPieces) {
  // Leaves black to move, which is what the dialog takes its piece colour from.
  Enter(game.Cursor(), "e2e4");
  ASSERT_TRUE(game.IsBlackToMove());
  GameWindow& w = Make(QSize(1280, 1024));
  const SharedPieceSet set = Cache().GetSet(3);
  bool checked = false;
  // Queued before the asking call, because that call runs the dialog's own event loop and the
  // timer fires inside it.
  OnNextModal([&](QWidget& modal) {
    auto* dialog = dynamic_cast<PromotionDialog*>(&modal);
    ASSERT_TRUE(dialog);
    const QImage knight = dialog->Button(3)->icon().pixmap(dialog->Button(3)->iconSize()).toImage();
    // Both images go to one format first, since images of different formats do not compare equal.
    // The second argument selects the colour: 1 is black, 0 white.
    EXPECT_EQ(knight.convertToFormat(QImage::Format_RGB32),
              set->GetPieceBitmap(3, 1, 0).convertToFormat(QImage::Format_RGB32));
    EXPECT_NE(knight.convertToFormat(QImage::Format_RGB32),
              set->GetPieceBitmap(3, 0, 0).convertToFormat(QImage::Format_RGB32));
    checked = true;
    QTest::mouseClick(dialog->Button(3), Qt::LeftButton);
  });
  EXPECT_EQ(w.AskPromotionPiece(), 3);
  // Catches a call that returned without the dialog being examined.
  EXPECT_TRUE(checked);
}

// The game with two variations at ply 1.
void EnterBranchingGame(GameCursor& cursor) {
  Enter(cursor, "e2e4 e7e5 ( c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1e3 e7e5 d4b3 ) ( e7e6 d2d4 ) g1f3");
  // Back to the position after e2e4, where black's replies c7c5, e7e6 and e7e5 branch.
  cursor.GoToPly(1);
}

NotationSettings English() {
  NotationSettings settings;
  settings.SetEnglishLetters();
  return settings;
}

TEST_F(GameWindowTest, TheLineSelectorListsTheLinesAndTakesKeys) {
  // A named local, so the English letters hold while the dialogs build their rows: the expected
  // texts spell the knight as N and the bishop as B.
  ScopedNotationSettings letters(English());
  EnterBranchingGame(game.Cursor());
  GameWindow& w = Make(QSize(1280, 1024));
  struct Step {
    std::vector<int> keys;
    int result;
  };
  // Cursor keys move without choosing; Return chooses; Left gives -1.
  for (const Step& step : {Step{{Qt::Key_Return}, 2}, Step{{Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}, 1},
                           Step{{Qt::Key_Up, Qt::Key_Left}, -1}, Step{{Qt::Key_Up, Qt::Key_Right}, 1}}) {
    std::vector<std::string> rows;
    int rowBeforeKeys = -1;
    OnNextModal([&](QWidget& modal) {
      auto* selector = dynamic_cast<LineSelector*>(&modal);
      ASSERT_TRUE(selector);
      for (int i = 0; i < selector->List().count(); ++i) rows.push_back(selector->List().item(i)->text().toStdString());
      rowBeforeKeys = selector->List().currentRow();
      // Each dialog opens on row 2. Up, Up, Down therefore passes rows 1, 0 and 1, and Return
      // gives 1; a single Up followed by Right gives 1 as well.
      for (int key : step.keys) {
        QTest::keyClick(&selector->List(), static_cast<Qt::Key>(key));
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
          EXPECT_TRUE(selector->isVisible());
        }
      }
    });
    EXPECT_EQ(w.AskVariationChoice(), step.result);
    ASSERT_EQ(rows.size(), 3u);
    // A variation's row is cut after ten half-moves: this line goes on with e7e5 d4b3, which is
    // not shown. The main line comes last and shows its first move alone, although g1f3 follows.
    EXPECT_EQ(rows[0], "A) 1...c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be3 ");
    EXPECT_EQ(rows[1], "B) 1...e6 d4 ");
    EXPECT_EQ(rows[2], "C) 1...e5");
    EXPECT_EQ(rowBeforeKeys, 2);
  }
  // A mouse click on a row chooses it.
  OnNextModal([&](QWidget& modal) {
    auto& list = dynamic_cast<LineSelector&>(modal).List();
    // Item views take mouse events on their viewport, and visualItemRect is in the viewport's
    // coordinates.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
  });
  EXPECT_EQ(w.AskVariationChoice(), 0);
  EXPECT_EQ(game.Cursor().Ply(), 1);
}

TEST_F(GameWindowTest, TheMoveSelectorsButtonsGiveTheirBits) {
  ScopedNotationSettings letters(English());
  EnterBranchingGame(game.Cursor());
  GameWindow& w = Make(QSize(1280, 1024));
  // The low part of the result is the chosen row and the button adds a bit. With row 1 chosen, the
  // buttons give 1, 65 and 129, and the fourth cancels with -1.
  for (const auto& [button, result] : {std::pair{0, 1}, std::pair{1, 1 | 0x40}, std::pair{2, 1 | 0x80},
                                       std::pair{3, -1}}) {
    // The init capture is needed because C++17 lambdas cannot capture a structured binding by
    // name.
    OnNextModal([button = button](QWidget& modal) {
      auto* selector = dynamic_cast<MoveSelector*>(&modal);
      ASSERT_TRUE(selector);
      EXPECT_EQ(selector->List().count(), 3);
      EXPECT_EQ(selector->List().currentRow(), 2);
      // Every control lies inside the dialog.
      for (int i = 0; i < 4; ++i) EXPECT_TRUE(selector->rect().contains(selector->Button(i).geometry())) << i;
      EXPECT_TRUE(selector->rect().contains(selector->List().geometry()));
      // Moves from row 2 to row 1, so the result shows that the current row is used and not the
      // one first selected.
      QTest::keyClick(&selector->List(), Qt::Key_Up);
      QTest::mouseClick(&selector->Button(button), Qt::LeftButton);
    });
    EXPECT_EQ(w.AskMoveChoice(), result) << button;
    // Asking must change nothing; entering the move is left to the caller.
    EXPECT_EQ(game.Cursor().Ply(), 1);
    EXPECT_EQ(game.Cursor().Lines().Count(), 0);
  }
}

TEST_F(GameWindowTest, TheGameManagerAsksThroughTheWindow) {
  GameWindow& w = Make(QSize(1280, 1024));
  (void)w;
  Enter(game.Cursor(), "e2e4 e7e5");
  // After e2e4 the game already has the reply e7e5, so adding c7c5 there raises the question.
  game.Cursor().GoToPly(1);
  int from = 0, to = 0, promotion = 0;
  ASSERT_TRUE(ParseCoordinates("c7c5", from, to, promotion));
  // Cancel refuses the move; the first button enters it as a new line.
  for (const int button : {3, 0}) {
    OnNextModal([button](QWidget& modal) {
      QTest::mouseClick(&dynamic_cast<MoveSelector&>(modal).Button(button), Qt::LeftButton);
    });
    // AddMove returns 1 for the refused move and 0 for the entered one. Cancel runs first, so the
    // second round starts from the same game.
    EXPECT_EQ(game.Cursor().AddMove(from, to, 0, 0), button == 3 ? 1 : 0) << button;
  }
  // Both replies must be in the tree: the new line joins the old one instead of replacing it.
  EXPECT_NE(DumpTree(game.Game()).find("c7c5"), std::string::npos) << DumpTree(game.Game());
  EXPECT_NE(DumpTree(game.Game()).find("e7e5"), std::string::npos);
}

TEST_F(GameWindowTest, TheNotationShowsTheGameAndAClickMovesIt) {
  GameWindow& w = Make(QSize(1280, 1024));
  NotationWindow* notation = w.Notation();
  ASSERT_NE(notation, nullptr);
  EXPECT_TRUE(notation->isVisible());
  Enter(game.Cursor(), "e2e4 e7e5 g1f3");
  // The moves went in directly through the cursor, so the windows are brought up to date before
  // the layout is read.
  game.UpdateAll();
  std::vector<QPoint> moves;
  const auto& lines = notation->Layout().Lines();
  // An entry's x is its right edge, so its left edge is the previous entry's x, or 0 at the start
  // of a row. With edges 40 and 70 the click goes to 55, two pixels below the row's top. A
  // negative ply ends the row's entries.
  for (int r = 0; r < static_cast<int>(lines.size()); ++r)
    for (size_t i = 0; i < lines[r].size() && lines[r][i].ply >= 0; ++i)
      if (IsMoveEntry(lines[r][i]))
        moves.emplace_back(((i ? lines[r][i - 1].x : 0) + lines[r][i].x) / 2, r * notation->RowHeight() + 2);
  ASSERT_EQ(moves.size(), 3u);
  QTest::mouseClick(notation->Rows(), Qt::LeftButton, {}, moves[0]);
  EXPECT_EQ(game.Cursor().Ply(), 1);
  QTest::keyClick(notation->Rows(), Qt::Key_Right);
  EXPECT_EQ(game.Cursor().Ply(), 2);
  w.DetachGame();
  // Detaching must drop the click handler, so that a later click cannot reach the game.
  EXPECT_FALSE(notation->moveClick.IsSet());
}

TEST_F(GameWindowTest, PlaceBesidePanelAndTheResizedWindow) {
  GameWindow& w = Make(QSize(1280, 1024));
  ASSERT_TRUE(w.RightArea().isVisible());
  // A size that fits the panel is placed at the panel's own corner.
  EXPECT_EQ(w.PlaceBesidePanel(QSize(300, 200)), w.RightArea().pos());
  const QPoint at = w.PlaceBesidePanel(QSize(800, 200));
  // 800 is too wide for the panel, so the place moves left until 10 pixels remain at the window's
  // right edge: x is 470, and y stays the panel's.
  EXPECT_EQ(at.x(), 1280 - 10 - 800);
  EXPECT_EQ(at.y(), w.RightArea().y());
  // Without the panel, centred.
  w.resize(700, 420);
  EXPECT_FALSE(w.RightArea().isVisible());
  // Centred in 700 by 420: (700 - 300) / 2 = 200 and (420 - 200) / 2 = 110.
  EXPECT_EQ(w.PlaceBesidePanel(QSize(300, 200)), QPoint(200, 110));
  EXPECT_EQ(w.MainTouchBox().geometry().bottom(), w.InnerRect().bottom());
}

}  // namespace
}  // namespace zh::test
