// From the program's start-up with ZelkoHome2 and the default tree as its book, as a
// user works in the tree list: a click in the list's empty space plays nothing and
// leaves the game as it is, with or without the moves leading here; a right click
// there opens the general menu; a moves-leading-here row that would replace the game
// asks first. A book added and removed again leaves the engine the tree the list
// shows, and Ctrl+F11 on that tree makes it the engine's book without a second
// file dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "books/loaded_books.h"
#include "books/tables/tree_move_table.h"
#include "books/tree/opening_tree.h"
#include "books/treewindow/tree_menu_items.h"
#include "books/treewindow/tree_pane_model.h"
#include "books/ui/book_commands.h"
#include "books/ui/book_load_dialog.h"
#include "books/ui/tree_commands_install.h"
#include "books/ui/tree_dialogs.h"
#include "books/ui/tree_list_window.h"
#include "books/ui/tree_menu.h"
#include "books/ui/tree_nota_window.h"
#include "books/ui/tree_pane_install.h"
#include "books_ui/load_dialog_script.h"
#include "database/game/game_cursor.h"
#include "engines/engine_pool.h"
#include "engines/ui/engine_dialog_links.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/search_display_model.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

// Runs `act` on the widget of type T that is up (a popup menu or a modal dialog), or
// looks again shortly; the watch ends when `done` is set.
template <class T>
void Watch(std::function<void(T&)> act, std::shared_ptr<bool> done, std::shared_ptr<bool> seen) {
  if (*done) return;
  QWidget* up = QApplication::activePopupWidget();
  if (up == nullptr) up = QApplication::activeModalWidget();
  if (auto* widget = dynamic_cast<T*>(up)) {
    *seen = true;
    act(*widget);
    return;
  }
  QTimer::singleShot(5, [act, done, seen] { Watch<T>(act, done, seen); });
}

// Runs `act` on the next widget of type T that comes up; the flag says whether it came.
template <class T>
std::shared_ptr<bool> OnNext(std::function<void(T&)> act, std::shared_ptr<bool> done) {
  auto seen = std::make_shared<bool>(false);
  QTimer::singleShot(0, [act, done, seen] { Watch<T>(act, done, seen); });
  return seen;
}

// The game's moves, long notation, and whether it starts from a set-up position.
std::string GameText(GameCursor& cursor) {
  std::string text = cursor.GetStartRecord().start.position == Position() ? "" : "set-up ";
  for (int ply = 0; ply < cursor.LineEnd(); ++ply)
    if (const GameMove* m = cursor.GetMove(ply)) text += m->LongText() + " ";
  return text + "at " + std::to_string(cursor.Ply());
}

struct TreeListClicks : ::testing::Test {
  ProgramPlay p;
  ShellHooks hooks;
  std::string treePath;

  TreeListClicks() {
    treePath = CopyDefaultTree(p.config.folder.path());
    p.options.defaultBook = treePath;
    InstallTreePane();
    InstallBookDialogs();
    InstallTreeCommands(hooks);
  }
  ~TreeListClicks() override {
    UninstallTreeCommands();
    RegisterPanelPaneFactory(PanelPaneKind::kTree, nullptr);
    SrchDisplWindow::SetBookListFactory(nullptr);
    CommandRegistry::Program().Unregister(79);
    CommandRegistry::Program().Unregister(80);
    InstalledEngineDialogLinks() = {};
  }

  TreeNotaWindow* Pane() { return dynamic_cast<TreeNotaWindow*>(p.window->RightArea().TreePane()); }

  // A click of `button` at height `y` of the list's move column; the tree menu that
  // comes up goes to `onMenu` (closed with Escape when none is given). True when a
  // menu came.
  bool Click(Qt::MouseButton button, int y, std::function<void(MenuTREE&)> onMenu = {}) {
    TreeNotaWindow* pane = Pane();
    if (pane == nullptr) return false;
    if (!onMenu) onMenu = [](MenuTREE& menu) { QTest::keyClick(&menu, Qt::Key_Escape); };
    auto done = std::make_shared<bool>(false);
    std::shared_ptr<bool> menu = OnNext<MenuTREE>(onMenu, done);
    QTest::mouseClick(&pane->List(), button, Qt::NoModifier, QPoint(pane->Columns().move + 4, y));
    *done = true;
    return *menu;
  }

  std::string NameLine() { return p.window->SearchDisplay()->Model().Texts().name; }
  LoadedBookList* Books() { return dynamic_cast<LoadedBookList*>(&EngineManager::Current()->Books()); }
  // Every engine object's book is `book`.
  ::testing::AssertionResult EnginesUse(const BookManager* book) {
    EnginePool* pool = EnginePool::Current();
    if (pool == nullptr || pool->Count() == 0) return ::testing::AssertionFailure() << "no engine objects";
    for (int i = 0; i < pool->Count(); ++i)
      if (pool->GetSession(i)->Book != book)
        return ::testing::AssertionFailure() << "engine object " << i << " uses " << pool->GetSession(i)->Book;
    return ::testing::AssertionSuccess();
  }
};

TEST_F(TreeListClicks, BelowTheRowsALeftClickPlaysNothingAndARightClickOpensTheGeneralMenu) {
  p.Run([&] {
    p.Key(Qt::Key_F11);
    ASSERT_TRUE(p.Playing().bookEdit);
    const std::pair<const char*, const char*> moves[] = {{"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}, {"b8", "c6"}};
    for (const auto& [from, to] : moves) p.Drag(from, to);
    const std::string game = GameText(p.game->Cursor());
    ASSERT_EQ(game, "e2-e4 e7-e5 Ng1-f3 Nb8-c6 at 4");
    TreeNotaWindow* pane = Pane();
    ASSERT_NE(pane, nullptr);
    const TreePaneModel& model = pane->Model();
    TreeListWindow& list = pane->List();
    const int lh = pane->Columns().lineHeight;

    // Without the moves leading here: below the continuations, at several heights.
    // A right click brings the general menu; its Options tick the moves leading here.
    const int continuations = model.Tables().continuations.count;
    ASSERT_GT(continuations, 0);
    ASSERT_EQ(model.Tables().retroMoves.count, 0);
    int below = list.RowY(kTreeContinuation, continuations - 1) + lh;
    ASSERT_LT(below + 3 * lh, list.height()) << "no empty space below the rows";
    const TreeSelection selected = model.Selection();
    for (int y : {below + 1, below + lh / 2, below + 3 * lh, list.height() - 2}) {
      EXPECT_FALSE(Click(Qt::LeftButton, y)) << y;
      EXPECT_EQ(GameText(p.game->Cursor()), game) << "a left click at " << y << " below the rows";
      EXPECT_EQ(model.Selection(), selected) << y;
      bool general = false;
      EXPECT_TRUE(Click(Qt::RightButton, y, [&](MenuTREE& menu) {
        general = menu.ItemAction(kTreeOptions) != nullptr && menu.ItemAction(kTreeDeleteMove) == nullptr;
        QTest::keyClick(&menu, Qt::Key_Escape);
      })) << y;
      EXPECT_TRUE(general) << "the row menu at " << y;
      EXPECT_EQ(GameText(p.game->Cursor()), game) << y;
    }
    auto done = std::make_shared<bool>(false);
    std::shared_ptr<bool> options = OnNext<ModalTREE_OPT>(
        [](ModalTREE_OPT& dialog) {
          dialog.Box(ModalTREE_OPT::kRetroMoves).setChecked(true);
          dialog.accept();
        },
        done);
    EXPECT_TRUE(Click(Qt::RightButton, below + lh, [](MenuTREE& menu) {
      menu.setActiveAction(menu.ItemAction(kTreeOptions));
      QTest::keyClick(&menu, Qt::Key_Return);
    }));
    *done = true;
    ASSERT_TRUE(*options);

    // With them: the rows are the continuations, an empty line and the moves leading
    // here. The empty line and the space below are no row either.
    pane = Pane();
    ASSERT_NE(pane, nullptr);
    const TreeMoveTable& retro = pane->Model().Tables().retroMoves;
    ASSERT_GT(retro.count, 1) << "...Nc6 and ...e5 lead here";
    ASSERT_EQ(pane->Model().Tables().continuations.count, continuations);
    below = pane->List().RowY(kTreeRetro, retro.count - 1) + lh;
    ASSERT_LT(below + 2 * lh, pane->List().height());
    const int gap = pane->List().RowY(kTreeContinuation, continuations - 1) + lh + lh / 2;
    for (int y : {gap, below + 1, below + lh / 2, below + 2 * lh, pane->List().height() - 2}) {
      EXPECT_FALSE(Click(Qt::LeftButton, y)) << y;
      EXPECT_EQ(GameText(p.game->Cursor()), game) << "a left click at " << y << ": the game replaced";
      bool general = false;
      EXPECT_TRUE(Click(Qt::RightButton, y, [&](MenuTREE& menu) {
        general = menu.ItemAction(kTreeOptions) != nullptr;
        QTest::keyClick(&menu, Qt::Key_Escape);
      })) << y;
      EXPECT_TRUE(general) << y;
    }

    // A row leading here that is not the game's last move would replace the game: the
    // user is asked, and Cancel keeps the game.
    int other = -1;
    for (int i = 0; i < retro.count && other < 0; ++i)
      if (retro.moves[i].from != ProgramPlay::Sq("b8")) other = i;
    ASSERT_GE(other, 0);
    p.services.calls.clear();
    p.services.answers = {false};
    Click(Qt::LeftButton, pane->List().RowY(kTreeRetro, other) + lh / 2);
    EXPECT_EQ(p.services.CallsStartingWith("AskOkCancel").size(), 1u);
    EXPECT_EQ(GameText(p.game->Cursor()), game);
  });
}

TEST_F(TreeListClicks, ARemovedBookLeavesTheEngineTheListedTreeAndCtrlF11AttachesIt) {
  p.Run([&] {
    LoadedBookList* books = Books();
    ASSERT_TRUE(books != nullptr && books->Count() == 1);
    OpeningBookManager* tree = books->Get(0);
    ASSERT_TRUE(EnginesUse(tree)) << "the default tree is the engines' book";
    Services scripted;
    scripted.fileDialogs = &p.services;
    ScopedServices fileDialogs(scripted);

    // Ctrl+B adds the opening book: the engines use it.
    const auto addBook = [&] {
      bool seen = false;
      AddOnNextLoadDialog(p.services, ZH_OPENINGS_BOOK, seen);
      p.Key(Qt::Key_B, Qt::ControlModifier);
      EXPECT_TRUE(seen);
      ASSERT_EQ(books->Count(), 2);
      EXPECT_TRUE(EnginesUse(books->Get(1)));
    };
    addBook();
    // Ctrl+B again, its line marked, OK: the book goes and the tree is the engines'
    // book again, named on the name line.
    auto done = std::make_shared<bool>(false);
    std::shared_ptr<bool> removal = OnNext<ModalDialogBOOK_LOAD>(
        [](ModalDialogBOOK_LOAD& dialog) {
          dialog.List()->setCurrentRow(1);
          QTest::keyClick(dialog.List(), Qt::Key_Space);
          dialog.accept();
        },
        done);
    p.Key(Qt::Key_B, Qt::ControlModifier);
    *done = true;
    ASSERT_TRUE(*removal);
    ASSERT_EQ(books->Count(), 1);
    EXPECT_TRUE(EnginesUse(tree));
    EXPECT_EQ(NameLine(), tree->GetBookName());

    // The book once more, then Ctrl+F11 on the listed tree: one file dialog, and the
    // tree is the engines' book, shown for editing.
    addBook();
    p.services.calls.clear();
    FileDialogAnswer chosen;
    chosen.ok = true;
    chosen.path = treePath;
    p.services.fileDialogAnswers = {chosen};
    p.Key(Qt::Key_F11, Qt::ControlModifier);
    EXPECT_EQ(p.services.CallsStartingWith("FileDialog").size(), 1u);
    EXPECT_EQ(books->Count(), 2);
    EXPECT_TRUE(EnginesUse(tree));
    EXPECT_TRUE(p.Playing().bookEdit);
    TreeNotaWindow* pane = Pane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(std::filesystem::equivalent(pane->Model().Tree().GetPath(), treePath));
  });
}

}  // namespace
}  // namespace zh::test
