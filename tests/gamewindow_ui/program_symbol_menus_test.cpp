// The symbol menus in the running program: each symbol chosen with the mouse, from the
// game window's Moves menu and from the notation's menu, is the one the game stores
// for the move before the cursor, also when another was chosen just before it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <memory>
#include <string>
#include <utility>

#include "app/ui/small_widgets.h"
#include "core/rules/symbols.h"
#include "database/game/game_cursor.h"
#include "database/game/move_tree.h"
#include "engines/game/game_manager.h"
#include "gamewindow/command_rules.h"
#include "gamewindow/command_table.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {
namespace {

// The menu's item that opens `sub`.
QAction* ItemOpening(const QMenu& menu, const QMenu* sub) {
  for (QAction* a : menu.actions())
    if (a->menu() == sub) return a;
  return nullptr;
}

// Clicks `item` of a shown menu as the mouse does.
void Click(QMenu& menu, QAction* item) {
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(menu.isVisible());
  QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(item).center());
}

TEST(ProgramSymbolMenus, EachSymbolChosenIsTheOneStored) {
  ProgramPlay p;
  p.Run([&] {
    p.Playing().enginePlays = false;
    p.SyncSettings();
    for (const auto& [from, to] : {std::pair{"e2", "e4"}, {"e7", "e5"}}) p.Drag(from, to);
    GameCursor& cursor = p.game->Cursor();
    ASSERT_EQ(cursor.Ply(), 2);
    auto stored = [&](GameMenu kind) {
      const MoveSymbols s = GetSymbols(*cursor.GetMove(1));
      return kind == GameMenu::kMarks ? int{s.move} : int{s.position};
    };
    NotationWindow* notation = p.window->Notation();
    ASSERT_NE(notation, nullptr);
    std::unique_ptr<QMenu> notationMenu;
    // The item ids chosen one after the other: a stale choice would store the one before.
    struct Case {
      const char* where;
      GameMenu kind;
      int item;
    };
    const Case cases[] = {
        {"Moves menu", GameMenu::kMarks, 5},    {"Moves menu", GameMenu::kMarks, 3},
        {"notation menu", GameMenu::kMarks, 7}, {"Moves menu", GameMenu::kEvals, 4},
        {"Moves menu", GameMenu::kEvals, 12},   {"notation menu", GameMenu::kEvals, 2},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.where) + " item " + std::to_string(c.item));
      auto* symbols = static_cast<SymbolMenu*>(p.window->PopupMenu(c.kind));
      ASSERT_NE(symbols, nullptr);
      const QString text = symbols->ItemAction(c.item)->text();
      QMenu* top = nullptr;
      if (std::string(c.where) == "Moves menu") {
        p.window->OpenMenu(GameMenu::kMoves, QPoint(200, 40));
        top = p.window->PopupMenu(GameMenu::kMoves);
        ASSERT_TRUE(top->isVisible());
        Click(*top, ItemOpening(*top, symbols));
        ASSERT_TRUE(p.Wait([&] { return symbols->isVisible(); }));
        Click(*symbols, symbols->ItemAction(c.item));
      } else {
        notationMenu = notation->BuildMenu();
        ASSERT_NE(notationMenu, nullptr);
        notationMenu->popup(notation->mapToGlobal(QPoint(20, 20)));
        QMenu* sub = nullptr;
        for (QAction* a : notationMenu->actions())
          if (a->menu() && a->menu()->actions().contains(symbols->ItemAction(c.item))) sub = a->menu();
        ASSERT_NE(sub, nullptr);
        Click(*notationMenu, ItemOpening(*notationMenu, sub));
        ASSERT_TRUE(p.Wait([&] { return sub->isVisible(); }));
        Click(*sub, symbols->ItemAction(c.item));
      }
      const int expected = c.kind == GameMenu::kMarks ? MoveSymbolOfItem(c.item) : PositionSymbolOfItem(c.item);
      EXPECT_EQ(stored(c.kind), expected) << text.toStdString();
      EXPECT_EQ(symbols->SymbolLabel(stored(c.kind)), text);
    }
  });
}

}  // namespace
}  // namespace zh::test
