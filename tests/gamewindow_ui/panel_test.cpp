// The right-hand panel, the message window and the below-board area with its replay
// bar and the automatic replay, in a game window off screen.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QSlider>

#include "app/layout_choice.h"
#include "shell/long_jobs.h"
#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "app/ui/small_widgets.h"
#include "widgets/bmp_button.h"
#include "database/game/game_cursor.h"
#include "database/game_test_util.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/replay_bar.h"
#include "gamewindow/ui/replay_dialog.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow/ui/splitter.h"
#include "gamewindow_ui/game_window_fixture.h"

namespace zh::test {
namespace {

// ---- message window ----

struct MessageWindowTest : ::testing::Test {
  QWidget parent;
  // A child widget counts as visible only while its parent is shown, so the parent goes on screen
  // before a test makes its message window.
  MessageWindowTest() {
    parent.resize(1000, 800);
    parent.show();
  }
  // The new window is a child of `parent`, which deletes it at the end unless the test does so
  // first. The size is set last, when font face and text are already in place, so the checks see
  // the layout for that text at that size.
  MessageWindow* Make(QSize size, const QString& text = QStringLiteral("Mate in two")) {
    auto* window = new MessageWindow(&parent);
    window->show();
    window->SetFontFace(QStringLiteral("DejaVu Serif"));
    window->Line().SetText(text);
    window->resize(size);
    return window;
  }
};

TEST_F(MessageWindowTest, LineFontFollowsHeightAndWidth) {
  struct Case {
    int w, h, font;
  } cases[] = {{800, 60, 16}, {800, 208, 16}, {800, 260, 20}, {800, 325, 25}, {800, 700, 25}, {200, 400, 12}};
  for (const Case& c : cases) {
    MessageWindow* window = Make({c.w, c.h});
    EXPECT_EQ(window->Line().font().pixelSize(), c.font) << c.w << "x" << c.h;
    delete window;
  }
}

TEST_F(MessageWindowTest, LineInsideTheMarginsAndListOverAll) {
  MessageWindow* window = Make({400, 60});
  // The line keeps 8 pixels free at the left and right and 1 above and below: 400 - 2 * 8 = 384
  // and 60 - 2 * 1 = 58. The list takes the full 400 by 60.
  EXPECT_EQ(window->Line().geometry(), QRect(8, 1, 384, 58));
  EXPECT_EQ(window->List().geometry(), QRect(0, 0, 400, 60));
  EXPECT_EQ(window->Line().Margin(), 10);
  EXPECT_EQ(MessageWindow::GetMinimumSize({20, 20}), QSize(60, 28));
}

TEST_F(MessageWindowTest, ListModeNumbersFromOneAcrossClear) {
  MessageWindow* window = Make({400, 200});
  window->SetListMode(true);
  // The free function is given no window; it reaches the one just made because that is now the
  // current message window.
  ShowMessageLine("first");
  ShowMessageLine("second");
  EXPECT_EQ(window->List().count(), 2);
  window->Clear();
  EXPECT_EQ(window->List().count(), 0);
  ShowMessageLine("third");
  ASSERT_EQ(window->List().count(), 1);
  // Clear empties the rows but not the count: two messages went before, so the next is numbered 3
  // although it is the first row.
  EXPECT_EQ(window->List().item(0)->text(), "3=third");
  EXPECT_EQ(window->List().currentRow(), 0);
  // Make had put "Mate in two" into the line, so an empty line here shows that the old text is
  // gone and that list messages do not go to the line as well.
  EXPECT_TRUE(window->Line().Text().isEmpty());
  // Line mode: the text replaces the line; Clear empties it.
  window->SetListMode(false);
  ShowMessageLine("line");
  EXPECT_EQ(window->Line().Text(), "line");
  ClearMessageLine();
  EXPECT_TRUE(window->Line().Text().isEmpty());
  // The count still stands at 3 after four messages, because the one shown in line mode is not
  // numbered.
  EXPECT_EQ(window->MessageCount(), 3);
}

TEST_F(MessageWindowTest, GlobalLineBeforeAndAfterTheWindow) {
  // With no message window there is nobody to take the text, and both calls have to return without
  // effect.
  ShowMessageLine("nobody listens");
  ClearMessageLine();
  MessageWindow* window = Make({400, 60});
  EXPECT_EQ(MessageWindow::Current(), window);
  ShowMessageLine("shown");
  EXPECT_EQ(window->Line().Text(), "shown");
  // Deleting the window must also take it out of the global message line. Otherwise the two calls
  // at the end of the test would go through a pointer to a deleted widget.
  delete window;
  EXPECT_EQ(MessageWindow::Current(), nullptr);
  EXPECT_EQ(CurrentMessageLineView(), nullptr);
  ShowMessageLine("gone");
  ClearMessageLine();
}

TEST_F(MessageWindowTest, ListBoxHandsTheFocusOn) {
  MessageWindow* window = Make({400, 200});
  window->setFocusPolicy(Qt::StrongFocus);
  window->SetListMode(true);
  parent.show();
  // A widget gets the keyboard focus only in an active window, so the parent is exposed and
  // activated before the list is given the focus. Without this both focus checks would say nothing
  // about the hand-over.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  parent.activateWindow();
  window->List().setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(window->List().hasFocus());
  EXPECT_TRUE(window->hasFocus());
}

// ---- the game window's panes ----

struct PanelTest : GameWindowFixture {
  // The title is put into the text table before any window is made; the error box for a refused
  // second replay is expected to end with it.
  PanelTest() { services.texts[msg::M_GW_AUTO_REPLAY] = "Replay game"; }
  // Valid only after Make, since it goes through the fixture's `window`.
  ReplayCtrlWindow& Bar() { return window->BelowBoard().ReplayBar(); }
  void Click(ReplayButton b) { QTest::mouseClick(&Bar().Button(b), Qt::LeftButton); }
};

// A window that let go of its game (the game manager goes first at the program's end)
// drives it no more from its replay bar.
TEST_F(PanelTest, TheReplayBarLetsGoOfTheGameWithTheWindow) {
  GameWindow& w = Make({1280, 1024});
  GameCursor& cursor = game.Cursor();
  // Enter leaves the cursor after the last move, at ply 4. The three buttons that go backwards
  // would show at once in the ply if the bar still drove the game.
  Enter(cursor, "e2e4 e7e5 g1f3 b8c6");
  w.DetachGame();
  for (ReplayButton b : {kReplayToStart, kReplayBack, kReplayTakeBack, kReplayForward, kReplayToEnd}) {
    Click(b);
    EXPECT_EQ(cursor.Ply(), 4) << b;
  }
}

TEST_F(PanelTest, TheMessageLineOfTheWindowReachesTheMessageWindow) {
  GameWindow& w = Make({1280, 1024});
  ASSERT_TRUE(w.BelowBoard().Messages().isVisible());
  w.ShowMessageLine("White to move");
  EXPECT_EQ(w.BelowBoard().Messages().Line().Text(), "White to move");
  EXPECT_EQ(w.MessageLine(), "White to move");
  GameHost().ShowMessageLine("not the window's host");  // the null host: no effect
  EXPECT_EQ(w.MessageLine(), "White to move");
  // The free function clears what the window's own method has shown: both work on the same line,
  // so MessageLine() turns empty too.
  ClearMessageLine();
  EXPECT_EQ(w.MessageLine(), "");
  // The message window lies in the below-board area, in its frame under the bar.
  const BelowBoardLayout& l = w.BelowBoard().Layout();
  EXPECT_TRUE(l.barVisible);
  EXPECT_EQ(w.BelowBoard().Messages().geometry().top(), l.barFrame.Bottom() + w.Spacing() + l.messageBorder);
}

TEST_F(PanelTest, ReplayButtonsCallTheGameManager) {
  GameWindow& w = Make({1280, 1024});
  GameCursor& cursor = game.Cursor();
  Enter(cursor, "e2e4 e7e5 g1f3 b8c6");
  ASSERT_TRUE(Bar().isVisible());
  // The clicks walk the four plies as 4, 0, 1, 4, 3 and 2, so each one has to change the ply to
  // pass.
  Click(kReplayToStart);
  EXPECT_EQ(cursor.Ply(), 0);
  Click(kReplayForward);
  EXPECT_EQ(cursor.Ply(), 1);
  Click(kReplayToEnd);
  EXPECT_EQ(cursor.Ply(), 4);
  Click(kReplayBack);
  EXPECT_EQ(cursor.Ply(), 3);
  // A plain step back does not touch the overwrite counter. Take back raises it by one, which is
  // how the test tells the two buttons apart although both go back one ply.
  EXPECT_EQ(game.forcedOverwrite, 0);
  Click(kReplayTakeBack);
  EXPECT_EQ(cursor.Ply(), 2);
  EXPECT_EQ(game.forcedOverwrite, 1);
  // Held, forward steps on without questions every 300 ms.
  QTest::mousePress(&Bar().Button(kReplayForward), Qt::LeftButton);
  // Advancing by exactly one repeat period gives one step, from ply 2 to 3; the press by itself
  // moves nothing.
  timers.Advance(BMPButton::kRepeatMs);
  EXPECT_EQ(cursor.Ply(), 3);
  // The button is let go outside its face so that the release does not count as a click. A click
  // would add a step and take the ply to 4.
  QTest::mouseRelease(&Bar().Button(kReplayForward), Qt::LeftButton, {}, QPoint(-5, -5));
  EXPECT_EQ(cursor.Ply(), 3);
  (void)w;
}

// Each button shows its own picture on the button face: a dark symbol in the middle
// and the face colour at its edge, and no two buttons alike.
TEST_F(PanelTest, EachReplayButtonShowsItsOwnPicture) {
  Make({1280, 1024});
  ASSERT_TRUE(Bar().isVisible());
  const QImage bar = Bar().grab().toImage();
  // The grabbed picture is in device pixels and the widget in logical ones. Their ratio `s` scales
  // the rectangles and, squared, the area limit below, so the test also holds on a screen with a
  // scale factor of 2.
  const int s = bar.width() / Bar().width();
  std::vector<QImage> faces;
  for (int b = 0; b < kReplayButtons; ++b) {
    const BMPButton& button = Bar().Button(static_cast<ReplayButton>(b));
    ASSERT_TRUE(button.isVisible()) << b;
    // Four logical pixels are cut off on every side, so that the button's border counts neither as
    // a dark symbol nor in the comparison of the edges.
    const QRect inner = QRect(button.geometry().topLeft() * s, button.size() * s).adjusted(4 * s, 4 * s, -4 * s, -4 * s);
    const QImage face = bar.copy(inner);
    int dark = 0;
    for (int y = 0; y < face.height(); ++y)
      for (int x = 0; x < face.width(); ++x) dark += qGray(face.pixel(x, y)) < 64;
    EXPECT_GT(dark, 20 * s * s) << "button " << b << " shows no symbol";
    // The leftmost and rightmost pixels at half height must both be bare face. A picture reaching
    // one edge makes them differ.
    EXPECT_EQ(face.pixel(0, face.height() / 2), face.pixel(face.width() - 1, face.height() / 2))
        << "button " << b << ": the picture is wider than the face";
    // The face is compared with the earlier ones before it is added to them, so each pair is
    // compared once and no face with itself.
    for (size_t other = 0; other < faces.size(); ++other) EXPECT_NE(face, faces[other]) << b << " like " << other;
    faces.push_back(face);
  }
}

TEST_F(PanelTest, WithDisplayUpdatesOffNoButtonDoesAnything) {
  GameWindow& w = Make({1280, 1024});
  GameCursor& cursor = game.Cursor();
  Enter(cursor, "e2e4 e7e5 g1f3 b8c6");
  // Ply 2 of 4 leaves room both ways: any button that still worked would change the ply, to 0, 1,
  // 3 or 4. At either end some of them would have nothing to do and pass unnoticed.
  cursor.GoToPly(2);
  w.SetDisplayUpdates(false);
  EXPECT_FALSE(Bar().LinksOn());
  for (int b = 0; b < kReplayButtons; ++b) {
    Click(static_cast<ReplayButton>(b));
    // Held: the repeats of back and take back did walk the game under a running job.
    QTest::mousePress(&Bar().Button(static_cast<ReplayButton>(b)), Qt::LeftButton);
    timers.Advance(3 * BMPButton::kRepeatMs);
    QTest::mouseRelease(&Bar().Button(static_cast<ReplayButton>(b)), Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_EQ(cursor.Ply(), 2) << b;
  }
  EXPECT_EQ(game.forcedOverwrite, 0);
  // The counter-check: with updates on again, the same press and one repeat do move the game from
  // ply 2 to 1, so the still ply above was due to the switch and not to the way the test holds the
  // button.
  w.SetDisplayUpdates(true);
  QTest::mousePress(&Bar().Button(kReplayBack), Qt::LeftButton);
  timers.Advance(BMPButton::kRepeatMs);
  QTest::mouseRelease(&Bar().Button(kReplayBack), Qt::LeftButton, {}, QPoint(-5, -5));
  EXPECT_EQ(cursor.Ply(), 1);
}

// With display updates off a click in the notation moves nothing either, and the
// search display's Stop is left to the job.
TEST_F(PanelTest, WithDisplayUpdatesOffTheNotationAndTheProfileTakeNoClicks) {
  GameWindow& w = Make({1280, 1024});
  GameCursor& cursor = game.Cursor();
  Enter(cursor, "e2e4 e7e5 g1f3 b8c6");
  // The notation needs this update to lay the moves out; the search below reads its rows and
  // entries.
  game.UpdateViews(true);
  ASSERT_EQ(cursor.Ply(), 4);
  NotationWindow& nota = *w.Notation();
  // The middle of the entry of e5 (ply 1) in the rows.
  QPoint e5(-1, -1);
  const auto& lines = nota.Layout().Lines();
  // The outer loop ends as soon as x is no longer the -1 it started with. The inner one leaves a
  // row at the first entry with a negative ply, which belongs to no move.
  for (size_t r = 0; r < lines.size() && e5.x() < 0; ++r)
    for (size_t i = 0; i < lines[r].size() && lines[r][i].ply >= 0; ++i)
      if (lines[r][i].ply == 1 && IsMoveEntry(lines[r][i])) {
        // An entry's x is taken as its right end, so its left end is the x of the entry before it,
        // or 0 for the first in the row. The click goes halfway between the two.
        const int left = i == 0 ? 0 : lines[r][i - 1].x;
        // Rows are counted from the start of the notation, the click from the top of the visible
        // part, hence the subtraction of TopRow. Half a row height more puts the point in the
        // middle of the row.
        e5 = QPoint((left + lines[r][i].x) / 2, static_cast<int>(r - nota.TopRow()) * nota.RowHeight() + nota.RowHeight() / 2);
        break;
      }
  ASSERT_GE(e5.x(), 0);
  w.SetDisplayUpdates(false);
  EXPECT_FALSE(nota.ClicksEnabled());
  EXPECT_FALSE(w.SearchDisplay()->StopEnabled());
  ASSERT_NE(w.Profile(), nullptr);
  EXPECT_FALSE(w.Profile()->Model().clicksEnabled);
  QTest::mouseClick(nota.Rows(), Qt::LeftButton, {}, e5);
  EXPECT_EQ(cursor.Ply(), 4);
  // The job's end shows the game again, current move marked; a click moves it.
  w.SetDisplayUpdates(true);
  game.UpdateViews(false);
  EXPECT_TRUE(w.SearchDisplay()->StopEnabled());
  EXPECT_TRUE(w.Profile()->Model().clicksEnabled);
  QTest::mouseClick(nota.Rows(), Qt::LeftButton, {}, e5);
  // Plies of entries count from 0, so a click on ply 1 shows the position after two moves.
  EXPECT_EQ(cursor.Ply(), 2);
}

TEST_F(PanelTest, WithoutTheBarTheMessageWindowMovesUp) {
  GameWindow& w = Make({1280, 1024});
  BelowBoardWindow& area = w.BelowBoard();
  const int withBar = area.Messages().y();
  area.SetReplayBarWanted(false);
  EXPECT_FALSE(Bar().isVisible());
  EXPECT_EQ(area.Messages().y(), w.Spacing() + area.Layout().messageBorder);
  EXPECT_LT(area.Messages().y(), withBar);
  // A message window lower than 41 is hidden.
  BelowBoardWindow alone(nullptr, &game, 2);
  alone.SetGap(6);
  alone.show();
  // One pixel decides: at a height of 90 the message window is hidden while the bar stays, at 91
  // both are there.
  alone.resize(600, 90);
  EXPECT_TRUE(alone.ReplayBar().isVisibleTo(&alone));
  EXPECT_FALSE(alone.Messages().isVisibleTo(&alone));
  alone.resize(600, 91);
  EXPECT_TRUE(alone.Messages().isVisibleTo(&alone));
}

TEST_F(PanelTest, RightClicksOnTheAreaAndOnTheLine) {
  BelowBoardWindow area(nullptr, &game, 2);
  area.show();
  area.resize(600, 120);
  std::vector<std::string> asked;
  area.SetRightClickLink([&] { asked.push_back("layout"); });
  area.SetOptionsRequest([&] { asked.push_back("options"); });
  // The point lies in the area's own edge, outside the bar and the message line, so the area
  // itself gets the click. The left clicks must add nothing to the list.
  QTest::mouseClick(&area, Qt::RightButton, {}, QPoint(2, 2));
  QTest::mouseClick(&area, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(&area.Messages().Line(), Qt::RightButton, {}, QPoint(5, 5));
  QTest::mouseClick(&area.Messages().Line(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(asked, (std::vector<std::string>{"layout", "options"}));
}

// In the game window the line's right click is the options command and the right
// click on either pane the layout command.
TEST_F(PanelTest, RightClicksInTheWindowRunTheOptionsAndTheLayoutCommands) {
  CommandRegistry registry;
  std::vector<int> ran;
  // The handler notes its id and then returns true through the comma operator, so `ran` keeps the
  // order in which the commands came.
  for (int id : {71, 73}) registry.Register(id, [&ran, id] { return ran.push_back(id), true; });
  links.registry = &registry;
  GameWindow& w = Make({1280, 1024});
  QTest::mouseClick(&w.BelowBoard().Messages().Line(), Qt::RightButton, {}, QPoint(5, 5));
  QTest::mouseClick(&w.BelowBoard(), Qt::RightButton, {}, QPoint(2, 2));
  QTest::mouseClick(&w.RightArea(), Qt::RightButton, {}, QPoint(1, 1));
  EXPECT_EQ(ran, (std::vector<int>{71, 73, 73}));
  // The registry and the list are locals, while `window` belongs to the fixture and would outlive
  // them. It is destroyed here, before its link to the registry goes stale.
  window.reset();
}

TEST_F(PanelTest, AnimationAtTheRightUnderTheBar) {
  GameWindow& w = Make({1280, 1024});
  w.OpenAnimation();
  AnimationWindow* animation = w.BelowBoard().Animation();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->FrameCount(), 4);
  EXPECT_TRUE(animation->IsRunning());
  EXPECT_EQ(animation->size(), QSize(32, 32));
  EXPECT_EQ(animation->x(), w.BelowBoard().width() - 32 - 10);
  EXPECT_EQ(animation->y(), w.BelowBoard().Layout().barFrame.Bottom() + 10);
  // Opening twice must keep the one running animation; the pointer is compared to show that no
  // second window was made.
  w.OpenAnimation();
  EXPECT_EQ(w.BelowBoard().Animation(), animation);
  w.CloseAnimation();
  EXPECT_EQ(w.BelowBoard().Animation(), nullptr);
}

// ---- the right-hand panel ----

TEST_F(PanelTest, EmptyPanesStandInForMissingParts) {
  GameWindow& w = Make({1280, 1024});
  RightAreaWindow& panel = w.RightArea();
  const PanelLayout& l = panel.Layout();
  ASSERT_TRUE(l.clock.visible && l.notation.visible && l.search.visible);
  const int b = panel.PaneBorder();
  EXPECT_EQ(b, panel.FrameWidth() + 3);
  // A slot's rectangle includes the frame, so the pane inside is smaller by the border `b` on all
  // four sides.
  auto inner = [b](const PanelSlot& p) { return QRect(p.rect.x, p.rect.y, p.rect.width, p.rect.height).adjusted(b, b, -b, -b); };
  EXPECT_EQ(panel.Clock()->geometry(), inner(l.clock));
  EXPECT_EQ(panel.PaneWindow(RightAreaWindow::kNotationPane)->geometry(), inner(l.notation));
  EXPECT_EQ(panel.PaneWindow(RightAreaWindow::kSearchPane)->geometry(), inner(l.search));
  // A supplied window takes the empty pane's place.
  auto* status = new QWidget;
  panel.SetStatusWindow(status);
  EXPECT_EQ(status->parentWidget(), &panel);
  EXPECT_EQ(status->isVisibleTo(&panel), l.status.visible);
  auto* search = new QWidget;
  panel.SetSearchDisplay(search);
  EXPECT_EQ(search->geometry(), inner(panel.Layout().search));
}

TEST_F(PanelTest, SplittersStoreTheirPositionsAndLayOutAgain) {
  GameWindow& w = Make({1280, 1024});
  RightAreaWindow& panel = w.RightArea();
  PanelSplitter* clock = panel.ClockSplitter();
  PanelSplitter* nota = panel.NotationSplitter();
  ASSERT_TRUE(clock && nota);
  EXPECT_EQ(clock->cursor().shape(), Qt::SizeVerCursor);
  EXPECT_EQ(clock->height(), 6);
  // Mouse points are relative to the splitter, which moves along during the drag. For dy = 60 the
  // press is at y 3 and both moves at 33, each carrying the splitter 30 further; the release is at
  // 3 again, since the splitter has by then caught up with the mouse.
  auto drag = [](PanelSplitter* s, int dy) {
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(20, 3));
    QTest::mouseMove(s, QPoint(20, 3 + dy / 2));
    QTest::mouseMove(s, QPoint(20, 3 + dy - dy / 2));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(20, 3 + dy - dy / 2 - dy / 2));
  };
  // The release position is taken in the parent: the splitter moved with the mouse.
  const int clockTop = clock->y();
  drag(clock, 60);
  EXPECT_EQ(app->clockSplit, clockTop + 60);
  EXPECT_EQ(panel.ClockSplit(), clockTop + 60);
  EXPECT_EQ(panel.Layout().clockSplit, clockTop + 60);
  const int notaTop = nota->y();
  drag(nota, 80);
  EXPECT_EQ(app->notaSplit, notaTop + 80);
  EXPECT_EQ(panel.Layout().notation.rect.Bottom(), notaTop + 80);
  EXPECT_EQ(nota->y(), notaTop + 80);
  // The layout dialog's OK resets both.
  CurrentHooks().gameHost = &w;
  ApplyLayout(ReadLayout(*app, false), *app);
  CurrentHooks().gameHost = nullptr;
  EXPECT_EQ(app->clockSplit, -1);
  EXPECT_EQ(app->notaSplit, -1);
  EXPECT_EQ(panel.ClockSplit(), -1);
  EXPECT_EQ(panel.NotationSplit(), -1);
}

// The layout dialog's font height reaches the notation, which lays the game out again
// in it, and the move tutor list in the notation's place.
TEST_F(PanelTest, TheLayoutDialogsFontReachesTheNotationPanes) {
  GameWindow& w = Make({1280, 1024});
  RightAreaWindow& panel = w.RightArea();
  Enter(game.Cursor(), "e2e4 e7e5 g1f3 b8c6");
  game.UpdateViews(true);
  NotationWindow& nota = *w.Notation();
  ASSERT_GE(nota.Layout().Lines().size(), 1u);
  ASSERT_GE(nota.Layout().Lines()[0].size(), 2u);
  // The x of the second entry depends on the width of the text before it, so it grows only if the
  // entries are measured anew in the larger font. The row height alone would not show that.
  const int e4Before = nota.Layout().Lines()[0][1].x;
  const int rowHeightBefore = nota.RowHeight();
  QWidget* tutor = nullptr;
  RegisterPanelPaneFactory(PanelPaneKind::kTutor, [&](QWidget* parent) { return tutor = new QWidget(parent); });
  game.settings.moveListTutor = true;
  panel.Relayout();
  ASSERT_NE(tutor, nullptr);
  LayoutChoice choice = ReadLayout(*app, false);
  // If the font were 30 high already, the checks below would pass without any change.
  ASSERT_NE(choice.fontHeight, 30);
  choice.fontHeight = 30;
  CurrentHooks().gameHost = &w;
  ApplyLayout(choice, *app);
  CurrentHooks().gameHost = nullptr;
  EXPECT_EQ(app->fontNota.height, 30);
  EXPECT_EQ(nota.Font(RowFontKind::kPlain).font.pixelSize(), 30);
  EXPECT_GT(nota.RowHeight(), rowHeightBefore);
  EXPECT_GT(nota.Layout().Lines()[0][1].x, e4Before) << "the entries are measured in the new font";
  EXPECT_EQ(tutor->font().pixelSize(), 30);
  game.settings.moveListTutor = false;
  // The factory holds a reference to the local `tutor` and stays registered outside the fixture,
  // so it has to be taken out before the test returns.
  RegisterPanelPaneFactory(PanelPaneKind::kTutor, nullptr);
}

TEST_F(PanelTest, TheClockIsMadeAgainOnlyWhenItsKindChanges) {
  GameWindow& w = Make({1280, 1024});
  RightAreaWindow& panel = w.RightArea();
  struct Made {
    bool digital;
    QWidget* previous;
  };
  std::vector<Made> made;
  panel.SetClockFactory([&](QWidget* parent, bool digital, QWidget* previous) {
    made.push_back({digital, previous});
    return new QWidget(parent);
  });
  // Setting the factory calls it at once, and the first clock is there without a Relayout.
  ASSERT_EQ(made.size(), 1u);
  QWidget* firstClock = panel.Clock();
  QPointer<QWidget> first = firstClock;
  panel.Relayout();
  panel.Relayout();
  EXPECT_EQ(made.size(), 1u);
  app->forceDigital = false;
  panel.Relayout();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_FALSE(made[1].digital);
  // Only the addresses are compared: the old clock is handed to the factory while it still exists,
  // but is deleted by now, as the guarded pointer shows.
  EXPECT_EQ(made[1].previous, firstClock);  // the state comes from the old clock
  EXPECT_TRUE(first.isNull());
  EXPECT_FALSE(panel.ClockDigital());
  EXPECT_TRUE(panel.Clock()->isVisible());
}

TEST_F(PanelTest, PaneModesSwitchTheNotationPane) {
  GameWindow& w = Make({1280, 1024});
  RightAreaWindow& panel = w.RightArea();
  QWidget* tutorMade = nullptr;
  RegisterPanelPaneFactory(PanelPaneKind::kTutor, [&](QWidget* parent) { return tutorMade = new QWidget(parent); });
  game.settings.moveListTutor = true;
  panel.Relayout();
  // The tutor list takes the place of both the notation and the search display, so both must be
  // hidden while it is there.
  ASSERT_TRUE(panel.HasTutorList());
  EXPECT_EQ(panel.TutorList(), tutorMade);
  EXPECT_TRUE(tutorMade->isVisible());
  EXPECT_FALSE(panel.PaneWindow(RightAreaWindow::kNotationPane)->isVisible());
  EXPECT_FALSE(panel.PaneWindow(RightAreaWindow::kSearchPane)->isVisible());
  game.settings.moveListTutor = false;
  game.settings.bookEdit = 1;
  panel.Relayout();
  EXPECT_FALSE(tutorMade->isVisible());
  ASSERT_NE(panel.TreePane(), nullptr);  // an empty pane: no tree subsystem registered
  EXPECT_TRUE(panel.TreePane()->isVisible());
  game.settings.bookEdit = 0;
  panel.Relayout();
  // Leaving book edit does away with the tree pane instead of hiding it: the panel returns null
  // for it.
  EXPECT_EQ(panel.TreePane(), nullptr);
  EXPECT_FALSE(panel.HasTutorList());
  EXPECT_TRUE(panel.PaneWindow(RightAreaWindow::kNotationPane)->isVisible());
  RegisterPanelPaneFactory(PanelPaneKind::kTutor, nullptr);
}

TEST_F(PanelTest, RatedModeGivesTheRatedDisplayAtMost130) {
  bool rated = false;
  // The link reads `rated` by reference, so the change after Make is seen at the next Relayout.
  links.ratedGame = [&] { return rated; };
  GameWindow& w = Make({1280, 1024});
  RightAreaWindow& panel = w.RightArea();
  rated = true;
  panel.Relayout();
  EXPECT_FALSE(panel.PaneWindow(RightAreaWindow::kSearchPane)->isVisible());
  ASSERT_TRUE(panel.GetSeriousModeDisplay()->isVisible());
  EXPECT_LE(panel.GetSeriousModeDisplay()->height(), 130);
}

// ---- automatic replay ----

// The application's one long job over the recording services' event pump.
struct JobsApp : AppService {
  RecordingServices& base;
  LongJobs jobs{[] {}, [] {}};
  explicit JobsApp(RecordingServices& b) : base(b) {}
  void SetWaitCursor(bool) override {}
  void Reschedule() override {}
  bool IsInputPending() override { return false; }
  bool BeginProcess(std::string_view name) override { return jobs.BeginProcess(name); }
  void EndProcess() override { jobs.EndProcess(); }
  bool ProcessShouldStop() override { return jobs.ProcessShouldStop(); }
  // Waiting goes on to the recording services, whose wait script is where the tests below step in
  // while a replay runs.
  void WaitForEvents(int32_t maxMs) override { base.WaitForEvents(maxMs); }
};

struct AutoReplayTest : PanelTest {
  JobsApp jobsApp{services};
  // Declared after `jobsApp` and therefore destroyed before it, so the services are put back while
  // the object they point to still exists.
  std::unique_ptr<ScopedServices> guard;
  int waits = 0;
  std::function<void()> onFirstWait;
  AutoReplayTest() {
    ApplicationFlags().quitRequested = 0;  // a close test before may have left it set
    Services s;
    s.app = &jobsApp;
    guard = std::make_unique<ScopedServices>(s);
    // Time here is a counter: a wait adds the milliseconds asked for and returns at once. The hook
    // runs inside the first wait, before the time is added, and so acts in the middle of the
    // replay. As `waits` is raised before the hook runs, a wait nested in it does not call it
    // again.
    services.waitScript = [this](int32_t ms) {
      if (waits++ == 0 && onFirstWait) onFirstWait();
      services.ticks += static_cast<uint64_t>(ms);
    };
  }
  // Leaves the cursor at ply 5. A replay begins again from the start, which is why the stopped
  // ones below end at ply 2.
  GameCursor& Game5() {
    Make({1280, 1024});
    Enter(game.Cursor(), "e2e4 e7e5 g1f3 b8c6 f1b5");
    return game.Cursor();
  }
};

TEST_F(AutoReplayTest, TheFastestSpeedDoesNotWait) {
  GameCursor& cursor = Game5();
  app->replaySpeed = 0;
  onFirstWait = [] { ADD_FAILURE() << "waited"; };
  EXPECT_TRUE(window->RunAutoReplay());
  EXPECT_EQ(cursor.Ply(), 5);
  EXPECT_EQ(services.ticks, 0u);
  EXPECT_FALSE(jobsApp.jobs.IsProcessRunning());
  EXPECT_EQ(ModelessDialogAUTOREPLAY::Current(), nullptr);
}

TEST_F(AutoReplayTest, TheSliderSetsTheDelayWhileTheReplayRuns) {
  GameCursor& cursor = Game5();
  app->replaySpeed = 10;
  onFirstWait = [&] {
    ModelessDialogAUTOREPLAY* dialog = ModelessDialogAUTOREPLAY::Current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The slider runs against the stored speed: it shows 99 - 10 = 89, and its right end, 99,
    // means no delay.
    EXPECT_EQ(dialog->Slider().value(), 89);
    EXPECT_EQ(dialog->Slider().maximum(), 99);
    EXPECT_EQ(dialog->Slider().pageStep(), 20);
    dialog->Slider().setValue(99);
  };
  EXPECT_TRUE(window->RunAutoReplay());
  EXPECT_EQ(cursor.Ply(), 5);
  // A unit of speed is 50 ms for each step, so the wait already under way lasts 10 * 50 = 500 ms.
  // The slider then sets the speed to 0, and the other steps add nothing.
  EXPECT_EQ(services.ticks, 10u * 50);  // the first wait only
  EXPECT_EQ(app->replaySpeed, 0);
}

// A stored speed that the slider cannot show: the slider stands at its end, and while
// the user leaves it alone the replay goes by the stored speed, which stays as it was.
// A negative speed stops after one ply.
TEST_F(AutoReplayTest, AStoredSpeedBeyondTheSliderIsKeptWhileTheSliderIsLeftAlone) {
  struct Case {
    int16_t stored;
    int slider;  // shown at the first wait
    int plies;
    uint64_t ticks;
  };
  GameCursor& cursor = Game5();
  // Both speeds fall outside 0 to 99: 99 + 5 is held at 99, and 99 - 300 at 0. At 300 the five
  // steps take 5 * 50 * 300 = 75000 ms.
  for (const Case& c : {Case{-5, 99, 1, 0}, Case{300, 0, 5, 5u * 50 * 300}}) {
    app->replaySpeed = c.stored;
    services.ticks = 0;
    // Without this reset the hook would not run in the second case, as it goes by the first wait
    // counted.
    waits = 0;
    onFirstWait = [&] { EXPECT_EQ(ModelessDialogAUTOREPLAY::Current()->Slider().value(), c.slider); };
    EXPECT_TRUE(window->RunAutoReplay());
    EXPECT_EQ(cursor.Ply(), c.plies) << c.stored;
    EXPECT_EQ(services.ticks, c.ticks) << c.stored;
    EXPECT_EQ(app->replaySpeed, c.stored);
  }
}

TEST_F(AutoReplayTest, ClosingTheDialogStopsTheReplay) {
  GameCursor& cursor = Game5();
  app->replaySpeed = 10;
  onFirstWait = [] { ModelessDialogAUTOREPLAY::Current()->close(); };
  // True says that the replay was started, not that it reached the last move; a refused start
  // gives false.
  EXPECT_TRUE(window->RunAutoReplay());
  // The step under way when the dialog closes is the last one.
  EXPECT_EQ(cursor.Ply(), 2);
  EXPECT_EQ(game.ReplayDelay(), -1);
  EXPECT_FALSE(jobsApp.jobs.IsProcessRunning());
}

// Escape while the replay runs ends it as closing its dialog does, and goes no further:
// the game window keeps the key.
TEST_F(AutoReplayTest, EscapeStopsTheReplay) {
  GameCursor& cursor = Game5();
  app->replaySpeed = 10;
  bool taken = false;
  onFirstWait = [&] {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The event is delivered directly, inside the wait, so its accepted flag can be read on the
    // next line. A plain widget ignores keys it does not use, so an accepted Escape means that the
    // window took it.
    QCoreApplication::sendEvent(window.get(), &escape);
    taken = escape.isAccepted();
  };
  EXPECT_TRUE(window->RunAutoReplay());
  EXPECT_TRUE(taken);
  EXPECT_EQ(cursor.Ply(), 2);  // the step under way when Escape came is the last one
  EXPECT_EQ(game.ReplayDelay(), -1);
  EXPECT_FALSE(game.IsAutoReplaying());
  EXPECT_FALSE(jobsApp.jobs.IsProcessRunning());
  EXPECT_EQ(ModelessDialogAUTOREPLAY::Current(), nullptr);
}

TEST_F(AutoReplayTest, ASecondReplayIsRefused) {
  GameCursor& cursor = Game5();
  app->replaySpeed = 10;
  // Starts as true, so that the false expected below can only come from the refused call.
  bool second = true;
  onFirstWait = [&] {
    second = window->RunAutoReplay();
    // Closing the dialog ends the first replay early; the refused call must have left that dialog
    // and its job in place.
    ModelessDialogAUTOREPLAY::Current()->close();
  };
  EXPECT_TRUE(window->RunAutoReplay());
  EXPECT_FALSE(second);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
            std::vector<std::string>{"ErrorBox: Cannot start a second process\nReplay game"});
  EXPECT_LT(cursor.Ply(), 5);
  // The key "*" starts it as well, once the first one has ended.
  onFirstWait = nullptr;
  // At speed 0 the replay does not wait, so it is over when keyClick returns and the ply can be
  // checked at once.
  app->replaySpeed = 0;
  QTest::keyClick(window.get(), Qt::Key_Asterisk);
  EXPECT_EQ(cursor.Ply(), 5);
}

}  // namespace
}  // namespace zh::test
