/*
 * Drives a game window through its tool buttons and its close handling, with a recording shell and
 * recording services in place of the program around it. Tool button tests go from a picture and a
 * link to a cell in the titled box, click that cell with the mouse and look at which counter the
 * link raised. Close tests set the shell's state, the application flags, the links or the tick
 * count, and then compare the returned action with the recorded calls, the error boxes and the
 * main frame's visibility. The fixture's logs and flags carry over from one step to the next
 * within a test, so the steps clear or restore them before they go on.
 */
#include <QCloseEvent>

#include "shell/message_ids.h"
#include "widgets/touch_box.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "gamewindow_ui/game_window_fixture.h"

namespace zh::test {
namespace {

using WorkWindowTest = GameWindowFixture;

// The point is the cell's top left corner moved by 8 pixels each way, enough to land inside a
// button. A missing id marks the test failed but does not stop it: the caller still gets the point
// (0, 0) and clicks there.
QPoint CellCentre(const TouchBox& box, int id) {
  for (int i = 0; i < box.Count(); ++i)
    if (box.Cell(i).Id() == id) return QPoint(box.Cell(i).x, box.Cell(i).y) + QPoint(8, 8);
  ADD_FAILURE() << "no cell " << id;
  return {};
}

// CellCentre stops at the first match and would hide a duplicate id, so uniqueness and absence are
// checked by counting.
int CellsWithId(const TouchBox& box, int id) {
  int n = 0;
  for (int i = 0; i < box.Count(); ++i) n += box.Cell(i).Id() == id;
  return n;
}

TEST_F(WorkWindowTest, TheTitleShowsOnlyInAWideBoxAtTheClassWidth) {
  // Each pair is a window class and the title panel's width in it. The title sits 3 pixels inside
  // the panel on each side: for class 0 the panel is 320 by 42 and the title 314 by 36.
  for (const auto& [cls, width] : {std::pair{0, 320}, std::pair{1, 400}, std::pair{2, 540}}) {
    GameWindow& w = Make(QSize(1280, 1024), cls);
    w.ShowTitledToolbar();
    TitledTouchBox& box = w.Titled();
    box.resize(400, 100);
    EXPECT_TRUE(box.TitlePanel().isNull());
    EXPECT_FALSE(box.Title().isVisibleTo(&box));
    box.resize(1200, 60);
    EXPECT_EQ(box.TitlePanel().width(), width);
    EXPECT_EQ(box.TitlePanel().height(), 42);
    EXPECT_TRUE(box.Title().isVisibleTo(&box));
    EXPECT_EQ(box.Title().geometry(), box.TitlePanel().adjusted(3, 3, -3, -3));
  }
  GameWindow& w = Make(QSize(1280, 1024));
  w.SetTitle("Zelko 2 - a database");
  EXPECT_EQ(w.Titled().Title().Text(), "Zelko 2 - a database");
}

// The link passes back the address it was made with, which must be that of a living int. That
// address also tells links apart: two buttons with the same picture and this same function differ
// only by their counter.
int32_t CountCall(void* counter, std::intptr_t) {
  ++*static_cast<int*>(counter);
  return 0;
}

TEST_F(WorkWindowTest, TheLastToolPlaceIsReusedAndReachesItsLink) {
  GameWindow& w = Make(QSize(1280, 1024));
  w.ShowTitledToolbar();
  std::array<int, 21> calls{};
  // Bitmaps that the tool folder has in all three looks.
  const int pictures[] = {19, 28, 29, 26, 23, 30, 21, 16, 27, 20, 24, 25, 17, 31, 18, 22, 33};
  // Pictures repeat from the 18th call on (17 % 17 is 0 again), but each call has its own counter,
  // so no button counts as already there. The first 20 take ids 48 to 67; the 21st finds no place
  // left and takes over 67.
  for (int i = 0; i < 21; ++i)
    w.AddToolButton(pictures[i % 17], CallbackLink(&calls[static_cast<size_t>(i)], CountCall));
  TitledTouchBox& box = w.Titled();
  // The count stays at 19 although 20 tool cells stand in the box beside its two fixed ones.
  EXPECT_EQ(w.ToolCount(), 19);
  EXPECT_EQ(CellsWithId(box, 67), 1);
  EXPECT_EQ(CellsWithId(box, 68), 0);
  EXPECT_EQ(CellsWithId(box, 66), 1);
  EXPECT_EQ(box.Count(), 2 + 20);
  ASSERT_TRUE(box.isVisible());
  QTest::mouseClick(&box, Qt::LeftButton, {}, CellCentre(box, 67));
  // The click reaches the 21st link; the 20th, which held this place before, has lost it.
  EXPECT_EQ(calls[20], 1);
  EXPECT_EQ(calls[19], 0);
  QTest::mouseClick(&box, Qt::LeftButton, {}, CellCentre(box, 48));
  EXPECT_EQ(calls[0], 1);
  EXPECT_EQ(box.Highlighted(), -1);
}

// A second match or tournament adds the buttons that the first one did: they are the
// ones already there; another link of the same picture is a button of its own.
TEST_F(WorkWindowTest, TheSameToolButtonAddedAgainIsTheOneThere) {
  GameWindow& w = Make(QSize(1280, 1024));
  int stops = 0, tables = 0, others = 0;
  for (int job = 0; job < 3; ++job) {
    w.AddToolButton(34, CallbackLink(&stops, CountCall));
    w.AddToolButton(35, CallbackLink(&tables, CountCall));
  }
  EXPECT_EQ(w.ToolCount(), 2);
  w.AddToolButton(34, CallbackLink(&others, CountCall));
  EXPECT_EQ(w.ToolCount(), 3);
  w.ShowTitledToolbar();
  TitledTouchBox& box = w.Titled();
  // The places follow the order of first adding: stops, tables, others. The repeated rounds must
  // not have shifted them, or these clicks would raise the wrong counters.
  QTest::mouseClick(&box, Qt::LeftButton, {}, CellCentre(box, kFirstToolButton + 1));
  QTest::mouseClick(&box, Qt::LeftButton, {}, CellCentre(box, kFirstToolButton + 2));
  EXPECT_EQ(tables, 1);
  EXPECT_EQ(others, 1);
  EXPECT_EQ(stops, 0);
}

// A job's button goes when the job ends: the buttons after it move up a place and
// keep their own links; a button that is not there takes nothing away.
TEST_F(WorkWindowTest, ARemovedToolButtonGoesAndTheLaterOnesMoveUp) {
  GameWindow& w = Make(QSize(1280, 1024));
  int match = 0, adjudicate = 0, table = 0;
  w.AddToolButton(34, CallbackLink(&match, CountCall));
  w.AddToolButton(34, CallbackLink(&adjudicate, CountCall));
  w.AddToolButton(35, CallbackLink(&table, CountCall));
  // Picture 34 is there and so is the table's link, but not together: a removal needs both to
  // match.
  w.RemoveToolButton(34, CallbackLink(&table, CountCall));
  EXPECT_EQ(w.ToolCount(), 3);
  w.RemoveToolButton(34, CallbackLink(&match, CountCall));
  EXPECT_EQ(w.ToolCount(), 2);
  w.ShowTitledToolbar();
  TitledTouchBox& box = w.Titled();
  EXPECT_EQ(CellsWithId(box, kFirstToolButton + 2), 0);
  EXPECT_EQ(box.Count(), 2 + 2);
  // With the match button gone, adjudicate has moved from the second place to the first and table
  // from the third to the second.
  QTest::mouseClick(&box, Qt::LeftButton, {}, CellCentre(box, kFirstToolButton));
  QTest::mouseClick(&box, Qt::LeftButton, {}, CellCentre(box, kFirstToolButton + 1));
  EXPECT_EQ(match, 0);
  EXPECT_EQ(adjudicate, 1);
  EXPECT_EQ(table, 1);
  // The titled box is already showing here, so these removals must also take the cells out of it
  // at once: its count falls from 4 to 2.
  w.RemoveToolButton(34, CallbackLink(&adjudicate, CountCall));
  w.RemoveToolButton(35, CallbackLink(&table, CountCall));
  EXPECT_EQ(w.ToolCount(), 0);
  EXPECT_EQ(box.Count(), 2);
}

TEST_F(WorkWindowTest, TheStopButtonStopsTheJobAndTheEngine) {
  GameWindow& w = Make(QSize(1280, 1024));
  w.ShowTitledToolbar();
  TitledTouchBox& box = w.Titled();
  QTest::mouseClick(&box, Qt::LeftButton, {}, CellCentre(box, kStopJobButton));
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"stop job"}));
  shell.calls.clear();
  // The job is told to stop on either click; the engine gets its own stop, after the job's, only
  // while it is busy.
  shell.engineBusy = true;
  QTest::mouseClick(&box, Qt::LeftButton, {}, CellCentre(box, kStopJobButton));
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"stop job", "engine stop"}));
  shell.calls.clear();
  QTest::mouseClick(&box, Qt::LeftButton, {}, CellCentre(box, kMinimiseButton));
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"minimise"}));
  // Back to the game window's own box.
  w.ShowMainToolbar();
  EXPECT_FALSE(box.isVisible());
  EXPECT_TRUE(w.MainTouchBox().isVisible());
}

// A close just after "Engine busy, cannot close" shuts the engines down and ends the
// program, whatever the engine does; one long after is answered as the first.
TEST_F(WorkWindowTest, ASecondCloseSoonAfterTheBusyAnswerEndsTheProgram) {
  services.texts[msg::M_ENGINE_BUSY_CANNOT_CLOSE] = "Engine busy, cannot close";
  shell.engineBusy = true;
  services.ticks = 1000;
  GameWindow& late = Make(QSize(1280, 1024));
  EXPECT_EQ(late.Close(), CloseAction::kStopEngine);
  // One millisecond past the limit, so this close counts as a first one again and gets the same
  // busy answer.
  services.ticks += kSecondCloseMs + 1;
  EXPECT_EQ(late.Close(), CloseAction::kStopEngine);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"engine stop", "engine stop"}));
  shell.calls.clear();
  // The 3000 ms run from the second answer. Measured from the first, the limit would long be over,
  // so each busy answer must start the time anew.
  services.ticks += 3000;
  ASSERT_TRUE(frame.isVisible());
  EXPECT_EQ(late.Close(), CloseAction::kShutDown);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"shutdown engines", "remove hook"}));
  EXPECT_FALSE(frame.isVisible());
  // Two boxes for three closes: the one that ends the program shows no message.
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
            (std::vector<std::string>(2, "ErrorBox: Engine busy, cannot close")));
}

TEST_F(WorkWindowTest, CloseCarriesOutTheAction) {
  services.texts[msg::M_IN_BOOK_EDIT] = "In BookEdit";
  services.texts[msg::M_ENGINE_BUSY_CANNOT_CLOSE] = "Engine busy, cannot close";
  services.texts[msg::M_LONG_JOB_RUNNING] = "job runs";
  GameWindow& w = Make(QSize(1280, 1024));
  w.SetBookEditBusy(true);
  EXPECT_EQ(w.Close(), CloseAction::kRefuseBookEdit);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"), (std::vector<std::string>{"ErrorBox: In BookEdit"}));
  w.SetBookEditBusy(false);
  services.calls.clear();

  // With both the engine and a job running, the engine is answered first; the job gets its turn
  // only once the engine is idle.
  shell.engineBusy = true;
  shell.jobRunning = true;
  EXPECT_EQ(w.Close(), CloseAction::kStopEngine);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"), (std::vector<std::string>{"ErrorBox: Engine busy, cannot close"}));
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"engine stop"}));
  shell.engineBusy = false;
  services.calls.clear();
  shell.calls.clear();

  // The ticks were not moved since the busy answer, yet with the engine idle this close stops the
  // job and does not shut down.
  EXPECT_EQ(w.Close(), CloseAction::kStopJob);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"), (std::vector<std::string>{"ErrorBox: job runs"}));
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"stop job"}));
  shell.jobRunning = false;
  shell.calls.clear();

  // A wait loop only raises the quit request.
  ApplicationFlags().queryRunning = 1;
  EXPECT_EQ(w.Close(), CloseAction::kSetQuitRequest);
  EXPECT_EQ(ApplicationFlags().quitRequested, 1);
  // The flags are shared by the whole application, so a query left running here would turn the
  // later closes into quit requests too.
  ApplicationFlags() = AppFlags{};
  EXPECT_TRUE(shell.calls.empty());

  // Not while the application holds the windows open.
  w.workFlag = 0;
  EXPECT_EQ(w.Close(), CloseAction::kRefuse);
  w.workFlag = 1;

  // The user keeps a counting game.
  links.gameCounts = [] { return true; };
  // Both links are needed for the refusal: the game counts, and the user does not give it up. They
  // are filled in before the window is made.
  links.mayAbandonGame = [] { return false; };
  GameWindow& counting = Make(QSize(1280, 1024));
  EXPECT_EQ(counting.Close(), CloseAction::kRefuse);
  EXPECT_FALSE(counting.QueryClose());
  links.gameCounts = nullptr;
  links.mayAbandonGame = nullptr;

  // A shut-down that the user cancels keeps the frame open and the message hook.
  GameWindow& kept = Make(QSize(1280, 1024));
  shell.shutdownRefused = true;
  EXPECT_EQ(kept.Close(), CloseAction::kRefuse);
  // The message hook is removed only after the engines' shutdown went through, so a refused one
  // leaves no "remove hook" in the log.
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"shutdown engines"}));
  EXPECT_TRUE(frame.isVisible());
  shell.shutdownRefused = false;
  shell.calls.clear();

  // A close event shuts down and closes the main frame.
  GameWindow& last = Make(QSize(1280, 1024));
  ASSERT_TRUE(frame.isVisible());
  QCloseEvent event;
  QApplication::sendEvent(&last, &event);
  // The event stays unaccepted even though the close succeeds: the window carries out the shutdown
  // itself and closes the main frame.
  EXPECT_FALSE(event.isAccepted());
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"shutdown engines", "remove hook"}));
  EXPECT_FALSE(frame.isVisible());
}

TEST_F(WorkWindowTest, ALaterWorkWindowOnlyReportsTheClose) {
  GameWindow& first = Make(QSize(1280, 1024));
  EXPECT_EQ(first.WindowNumber(), 0);
  WorkWindowSetup setup;
  setup.shell = &shell;
  setup.bitmaps = bitmaps.get();
  // Built directly on the same frame while the first window still lives, which gives it number 1.
  // Only number 0 may shut down the engines and close the frame.
  GameWindow second(&frame, setup, links);
  EXPECT_EQ(second.WindowNumber(), 1);
  EXPECT_EQ(second.Close(), CloseAction::kReportDone);
  EXPECT_TRUE(frame.isVisible());
  EXPECT_TRUE(shell.calls.empty());
}

}  // namespace
}  // namespace zh::test
