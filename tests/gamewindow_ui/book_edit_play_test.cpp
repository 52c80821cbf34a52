// Book editing from the program's start-up, with the default tree as the engine's book:
// F11 (editing on), e2-e4 entered into the tree, F11 again. The engine answers at once,
// and no clock runs while editing is on: a minute spent editing is charged to no one.
// With the answer marked green in the tree before F11, the engine plays it, once, and
// the user goes on with White. With a tree freshly made from real games and the level
// the program starts with, the engine's thinking on the user's time after its tree move
// stays a thought: it plays no move for White.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "books/tables/tree_move_table.h"
#include "books/treewindow/tree_menu_items.h"
#include "books/treewindow/tree_pane_model.h"
#include "books/ui/tree_list_window.h"
#include "books/ui/tree_commands_install.h"
#include "books/ui/tree_fill_dialogs.h"
#include "books/ui/tree_menu.h"
#include "books/ui/tree_nota_window.h"
#include "books/ui/tree_pane_install.h"
#include "core/services.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "engines/search_params.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

TEST(BookEditPlay, TheEngineAnswersWhenEditingEndsAndNoClockRanMeanwhile) {
  ProgramPlay p;
  p.options.defaultBook = CopyDefaultTree(p.config.folder.path());
  p.Run([&] {
    EngineManager* engines = EngineManager::Current();
    ASSERT_NE(engines, nullptr);
    ASSERT_NE(p.engine->Book, nullptr) << "the default tree is the engine's book";
    p.Key(Qt::Key_F11);
    ASSERT_TRUE(p.Playing().bookEdit);
    p.Drag("e2", "e4");
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    // A minute of editing on the program's clock.
    p.Step();
    const int32_t shown = engines->Elapsed();
    p.services.ticks += 60000;
    EXPECT_TRUE(engines->IsPaused()) << "a clock runs while editing";
    EXPECT_EQ(engines->Elapsed(), shown);

    p.Key(Qt::Key_F11);
    EXPECT_FALSE(p.Playing().bookEdit);
    EXPECT_TRUE(p.Playing().enginePlays);
    // The engine plays from its book or searches two plies: far within the bound,
    // which only a silent engine reaches.
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 2; }, std::chrono::seconds(30)))
        << "the engine did not answer after book editing";
    // White's e2-e4 was entered while editing: its time is not the editing minute.
    EXPECT_LT(p.engine->Clock.GetMoveTime(0), 1000);
    EXPECT_LT(engines->TotalA() + engines->TotalB(), 1000);
    // The user's clock runs after the engine's answer, as in any game.
    ASSERT_TRUE(p.WaitForPly(2));
    EXPECT_FALSE(engines->IsPaused());
  });
}

// The row of the tree pane's continuations that plays `from`-`to`, or -1.
int TreeRow(TreeNotaWindow& pane, int from, int to) {
  const TreeMoveTable& rows = pane.Model().Tables().continuations;
  for (int i = 0; i < rows.count; ++i)
    if (rows.moves[i].from == from && rows.moves[i].to == to) return i;
  return -1;
}

// A right click on continuation `row` of the tree pane, and `item` of the menu that
// comes up chosen with the keys.
void ChooseFromRowMenu(TreeNotaWindow& pane, int row, int item) {
  bool chosen = false;
  std::function<void()> choose = [&] {
    auto* menu = dynamic_cast<MenuTREE*>(QApplication::activePopupWidget());
    if (menu == nullptr) return QTimer::singleShot(10, choose);
    menu->setActiveAction(menu->ItemAction(item));
    QTest::keyClick(menu, Qt::Key_Return);
    chosen = true;
  };
  QTimer::singleShot(0, choose);
  TreeListWindow& list = pane.List();
  const int y = list.RowY(kTreeContinuation, row) + pane.Columns().lineHeight / 2;
  QTest::mouseClick(&list, Qt::RightButton, Qt::NoModifier, QPoint(pane.Columns().move + 4, y));
  EXPECT_TRUE(chosen);
}

TEST(BookEditPlay, TheEnginePlaysItsGreenTreeMoveOnceAndTheUserKeepsWhite) {
  ProgramPlay p;
  p.options.defaultBook = CopyDefaultTree(p.config.folder.path());
  // The tree's pane stands in the panel while editing, as in the program.
  InstallTreePane();
  p.Run([&] {
    ASSERT_NE(p.engine->Book, nullptr) << "the default tree is the engine's book";
    // The book on, and thinking on the user's time, as the program starts.
    const SearchParams level{3, 99, kLevelFixedDepth, 1, kNoSlot, 1, 1, 1};
    p.engine->SetSearchParams(level);
    p.engine->GameParams = level;
    p.Key(Qt::Key_F11);
    ASSERT_TRUE(p.Playing().bookEdit);
    p.Drag("e2", "e4");
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    auto* pane = dynamic_cast<TreeNotaWindow*>(p.window->RightArea().TreePane());
    ASSERT_NE(pane, nullptr);
    const int c7 = ProgramPlay::Sq("c7"), c5 = ProgramPlay::Sq("c5");
    const int row = TreeRow(*pane, c7, c5);
    ASSERT_GE(row, 0) << "the tree holds 1...c5";
    const TreeMoveTable& rows = pane->Model().Tables().continuations;
    ASSERT_EQ(rows.zelko[static_cast<size_t>(row)].flags & kTreeGreenFlag, 0) << "1...c5 is green already";
    ChooseFromRowMenu(*pane, row, kTreeGreenMark);
    const int marked = TreeRow(*pane, c7, c5);
    ASSERT_GE(marked, 0);
    ASSERT_NE(rows.zelko[static_cast<size_t>(marked)].flags & kTreeGreenFlag, 0) << "the menu did not mark it";

    p.Key(Qt::Key_F11);
    EXPECT_FALSE(p.Playing().bookEdit);
    EXPECT_TRUE(p.Playing().enginePlays);
    // The engine's turn ends with its move; White's turn is the user's: nothing plays
    // it, neither the switch's search nor the engine's thinking on the user's time.
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() >= 2 && !p.game->IsEngineToMove(); },
                       std::chrono::seconds(30)))
        << "the engine did not answer after book editing";
    for (int i = 0; i < 50; ++i) p.Step();
    ASSERT_EQ(p.game->Cursor().Ply(), 2) << "the engine played White's move too";
    const GameMove* answer = p.game->Cursor().LastMove();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->from, c7);
    EXPECT_EQ(answer->to, c5);
    EXPECT_FALSE(p.game->IsBlackToMove());
    EXPECT_FALSE(p.game->IsEngineToMove());
    // The user plays on with White, and the engine answers as Black.
    p.Drag("g1", "f3");
    ASSERT_TRUE(p.WaitForPly(4)) << "the engine did not answer the user's move";
    const GameMove* user = p.game->Cursor().GetMove(2);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->from, ProgramPlay::Sq("g1"));
    EXPECT_EQ(user->to, ProgramPlay::Sq("f3"));
  });
  RegisterPanelPaneFactory(PanelPaneKind::kTree, nullptr);
}

FileDialogAnswer Chosen(const std::string& path) {
  FileDialogAnswer answer;
  answer.ok = true;
  answer.path = path;
  return answer;
}

// A new tree (Ctrl+Alt+Shift+F11) filled from the real games (Ctrl+Shift+F11), then a
// new game edited in it: after its tree move the engine is out of its tree and, at
// the level the program starts with, thinks on the user's time, first with a search
// for the reply it expects. The search that ran while editing, cancelled by F11, ends
// while that one runs; its end is not the expected search's end.
TEST(BookEditPlay, TheEnginesThoughtOnTheUsersTimeAfterItsTreeMoveInANewTreePlaysNothing) {
  ProgramPlay p;
  InstallTreePane();
  ShellHooks hooks;
  InstallTreeCommands(hooks);
  const std::string folder = p.config.folder.path();
  p.Run([&] {
    ASSERT_EQ(p.startLevel.SearchType, kLevelAverageTime);
    ASSERT_EQ(p.startLevel.PermBrain, 1) << "the program starts thinking on the user's time";
    p.engine->SetSearchParams(p.startLevel);
    p.engine->GameParams = p.startLevel;
    // A second a move on average: the expected reply is searched for a second.
    p.engine->UserControl.Time = 100;
    Services scripted;
    scripted.fileDialogs = &p.services;
    ScopedServices fileDialogs(scripted);
    p.services.fileDialogAnswers.push_back(Chosen(folder + "/Games.ctg"));
    p.Key(Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_TRUE(p.Playing().bookEdit) << "no new tree";
    p.services.fileDialogAnswers.push_back(Chosen(std::string(ZH_SOURCE_DIR) + "/tests/data/pychess_games.pgn"));
    bool imported = false;
    QTimer::singleShot(0, [&imported] {
      auto* dialog = qobject_cast<ModalTREEIMPORT*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      imported = true;
      dialog->accept();
    });
    p.Key(Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(imported) << "no import dialog";
    p.Key(Qt::Key_N, Qt::ControlModifier);
    if (!p.Playing().bookEdit) p.Key(Qt::Key_F11);
    ASSERT_TRUE(p.Playing().bookEdit);
    p.Drag("e2", "e4");
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    auto* pane = dynamic_cast<TreeNotaWindow*>(p.window->RightArea().TreePane());
    ASSERT_NE(pane, nullptr);
    const int row = TreeRow(*pane, ProgramPlay::Sq("c7"), ProgramPlay::Sq("c5"));
    ASSERT_GE(row, 0) << "the games hold 1.e4 c5";
    // The search of the edited position goes on while the user looks at the tree; it
    // has lines to show when editing ends.
    ASSERT_TRUE(p.Wait([&] { return p.engine->Searching && !p.engine->AwaitingStart && !p.engine->Stale; },
                       std::chrono::seconds(30)));
    ChooseFromRowMenu(*pane, row, kTreeGreenMark);

    p.Key(Qt::Key_F11);
    ASSERT_FALSE(p.Playing().bookEdit);
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() >= 2 && !p.game->IsEngineToMove(); },
                       std::chrono::seconds(30)))
        << "the engine did not answer after book editing";
    // The expected reply found, the engine ponders on it; a move for White is a fault.
    ASSERT_TRUE(p.Wait([&] { return p.engine->Pondering || p.game->Cursor().Ply() > 2; }, std::chrono::seconds(30)))
        << "the engine does not think on the user's time";
    ASSERT_EQ(p.game->Cursor().Ply(), 2) << "the engine played White's move too";
    EXPECT_FALSE(p.game->IsBlackToMove());
    // The user plays on with White, and the engine answers as Black.
    p.Drag("g1", "f3");
    ASSERT_TRUE(p.WaitForPly(4)) << "the engine did not answer the user's move";
    const GameMove* user = p.game->Cursor().GetMove(2);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->from, ProgramPlay::Sq("g1"));
  });
  RegisterPanelPaneFactory(PanelPaneKind::kTree, nullptr);
  UninstallTreeCommands();
}

}  // namespace
}  // namespace zh::test
