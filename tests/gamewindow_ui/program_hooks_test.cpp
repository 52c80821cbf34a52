// The shell's calls into the game manager and the game window, from the program's
// start-up: the threat search's answer on the window's thread, the user dialog's player
// names, the layout dialog's panel switch, keys while a long job holds the screen, and
// the touch box after a change of screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "app/ui/layout_dialog.h"
#include "app/ui/logon_dialog.h"
#include "widgets/touch_box.h"
#include "board/board_marks.h"
#include "core/search/search_entry.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "engines/ui/match_dialog.h"
#include "gamewindow/ui/position_setup_dialog.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {
namespace {

// Runs `act` on the next modal dialog of type D once it shows.
template <class D>
void WhenModal(std::function<void(D&)> act) {
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) return act(*dialog);
    WhenModal<D>(act);
  });
}

void PlayWithoutEngine(ProgramPlay& p, std::initializer_list<std::pair<const char*, const char*>> moves) {
  p.Playing().enginePlays = false;
  p.SyncSettings();
  for (const auto& [from, to] : moves) p.Drag(from, to);
}

bool SameBoard(const Board& a, const Board& b) { return std::memcmp(a.squares, b.squares, 64) == 0; }

std::string ShownArrows(const BoardWindow& board) {
  std::string text;
  for (int i = 0; i < board.marks.arrows.Count(); ++i) {
    const Mark mark = board.marks.arrows.GetMark(i);
    text += std::to_string(mark.from) + "-" + std::to_string(mark.to) + " ";
  }
  return text;
}

// The worker hands its answer to the window's thread: nothing is drawn from the worker,
// and the arrow appears when the window's events run.
TEST(ProgramHooks, TheThreatSearchsAnswerIsDrawnOnTheWindowsThread) {
  ProgramPlay p;
  p.Run([&] {
    PlayWithoutEngine(p, {{"e2", "e4"}, {"e7", "e5"}, {"d1", "h5"}, {"b8", "c6"}, {"f1", "c4"}});
    ASSERT_EQ(p.game->Cursor().Ply(), 5);
    p.board->marks.arrows.Clear();
    p.game->StartThreatSearch();
    JoinBackgroundSearches();
    EXPECT_EQ(ShownArrows(*p.board), "") << "drawn from the worker";
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownArrows(*p.board), std::to_string(ProgramPlay::Sq("h5")) + "-" + std::to_string(ProgramPlay::Sq("f7")) + " ");
  });
}

// A new surname in the user dialog is the user's name in the running game's header.
TEST(ProgramHooks, TheUserDialogRenamesTheUserInTheRunningGame) {
  ProgramPlay p;
  p.Run([&] {
    p.app->App()->surName = "Doe";
    p.SyncSettings();
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    ASSERT_EQ(p.game->Game().header.white.LastName(), "Doe");
    WhenModal<ModalDialogLOGON>([](ModalDialogLOGON& d) {
      d.ControlAs<QLineEdit>(ControlKind::Edit, 1)->setText("Roe");
      d.accept();
    });
    p.window->OnMenuCommand(75);
    EXPECT_EQ(p.game->Game().header.white.LastName(), "Roe");
    EXPECT_NE(p.game->Game().header.black.LastName(), "Roe");
  });
}

// Switching the right-hand panel on in the layout dialog shows the game as it stands.
TEST(ProgramHooks, ThePanelSwitchedOnRefreshesTheBoard) {
  ProgramPlay p;
  p.Run([&] {
    PlayWithoutEngine(p, {{"e2", "e4"}});
    p.app->App()->rightPanel = false;
    // The cursor goes back behind the views' back.
    p.game->Cursor().Back(false);
    ASSERT_FALSE(SameBoard(p.board->board, p.game->Cursor().GetPosition().board));
    WhenModal<ModalDialogLAYOUT>([](ModalDialogLAYOUT& d) {
      d.Box(1)->setChecked(true);
      d.accept();
    });
    p.window->OnMenuCommand(73);
    EXPECT_TRUE(p.app->App()->rightPanel);
    EXPECT_TRUE(SameBoard(p.board->board, p.game->Cursor().GetPosition().board));
  });
}

// While a long job has the screen updates off, the keys leave the game alone.
TEST(ProgramHooks, KeysWaitWhileTheScreenUpdatesAreOff) {
  ProgramPlay p;
  p.Run([&] {
    PlayWithoutEngine(p, {{"e2", "e4"}, {"e7", "e5"}});
    p.window->SetDisplayUpdates(false);
    p.Key(Qt::Key_Left);
    EXPECT_EQ(p.game->Cursor().Ply(), 2);
    p.window->SetDisplayUpdates(true);
    p.Key(Qt::Key_Left);
    EXPECT_EQ(p.game->Cursor().Ply(), 1);
  });
}

// A narrower screen gives the touch box the buttons of its display class.
TEST(ProgramHooks, AScreenChangeRebuildsTheTouchBox) {
  ProgramPlay p;
  p.Run([&] {
    const int wide = p.window->MainTouchBox().Count();
    p.app->OnDisplayChange(QSize(800, 600));
    EXPECT_EQ(p.window->MainTouchBox().Count(), wide - 4);
    EXPECT_EQ(p.window->CurrentTouchBox(), &p.window->MainTouchBox());
    p.app->OnDisplayChange(QSize(1280, 1024));
    EXPECT_EQ(p.window->MainTouchBox().Count(), wide);
  });
}

// The set-up dialog's board shows the squares in the user's board colours.
TEST(ProgramHooks, TheSetUpDialogDrawsItsBoardInTheBoardColours) {
  ProgramPlay p;
  p.Run([&] {
    p.app->App()->boardColors.lightSquares = ColorRecord::Rgb(65535, 0, 0);
    p.app->App()->boardColors.texture = 0;
    int red = -1;
    WhenModal<PosInputDialog>([&red](PosInputDialog& d) {
      const QImage board = d.BoardWindow()->grab().toImage();
      red = 0;
      for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x) red += board.pixelColor(x, y) == QColor(255, 0, 0);
      d.reject();
    });
    p.Key(Qt::Key_S);
    EXPECT_GT(red, 100);
  });
}

// An engine match runs with the window in its match mode: the board is the match's
// and takes no clicks, the engine plays, no threatened squares; afterwards the window
// is back in its normal mode.
TEST(ProgramHooks, AnEngineMatchRunsInTheMatchMode) {
  ProgramPlay p;
  p.Run([&] {
    p.Playing().threatenedSqs = true;
    p.Playing().enginePlays = false;
    p.SyncSettings();
    bool drivenDuringMatch = false;
    WhenModal<ModalDialogCOMP_COMP>([&](ModalDialogCOMP_COMP& dialog) {
      dialog.SingleGameBox()->setChecked(true);
      QTimer::singleShot(0, [&] {
        drivenDuringMatch = p.window->BoardWidget()->testAttribute(Qt::WA_TransparentForMouseEvents);
      });
      dialog.accept();
    });
    p.window->OnMenuCommand(6);
    EXPECT_TRUE(drivenDuringMatch);
    EXPECT_TRUE(p.Playing().enginePlays);
    EXPECT_FALSE(p.Playing().threatenedSqs);
    EXPECT_FALSE(p.window->BoardWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(p.window->CurrentTouchBox(), &p.window->MainTouchBox());
    EXPECT_TRUE(p.window->DisplayUpdates());
  });
}

}  // namespace
}  // namespace zh::test
