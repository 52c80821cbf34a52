/*
 * Registers a factory that builds the tree pane for a game window's panel. The factory finds the
 * window from the parent widget, gets the tree book through the engine, and hands the pane
 * callbacks for looking up the book again and for ending book editing.
 */
#include "books/ui/tree_pane_install.h"

#include <QPointer>

#include "analysis/analysis_params.h"
#include "shell/app_params.h"
#include "shell/ui/app_shell.h"
#include "books/book_manager.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_book.h"
#include "books/ui/tree_nota_window.h"
#include "engines/chess_engine.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/notation_window.h"

namespace zh {

namespace {

// Each step passes null on, so a missing engine, a manager of another type or no current book all
// give null.
TreeBook* TreeBookOf(ChessEngine* engine) {
  auto* manager = engine != nullptr ? dynamic_cast<OpeningBookManager*>(engine->Book) : nullptr;
  OpeningBook* book = manager != nullptr ? manager->CurrentBook() : nullptr;
  return book != nullptr ? book->AsTreeBook() : nullptr;
}

constexpr int kBookEditCommand = 82;

}  // namespace

void InstallTreePane() {
  RegisterPanelPaneFactory(PanelPaneKind::kTree, [](QWidget* parent) -> QWidget* {
    auto* window = dynamic_cast<GameWindow*>(parent ? parent->parentWidget() : nullptr);
    GameManager* game = window ? window->Games() : nullptr;
    TreeBook* book = window ? TreeBookOf(window->Engine()) : nullptr;
    AppShell* app = AppShell::Instance();
    // A null result means no pane. Every object dereferenced below is checked here first, and the
    // tree must report status 0.
    if (!game || !book || !book->Tree() || book->Tree()->Status() != 0 || !app || !app->Tree()) return nullptr;
    auto* pane = new TreeNotaWindow(parent, *game, window->Notation(), *book->Tree(), *app->Tree(), book,
                                    app->App() ? &app->App()->fontTree : nullptr);
    // The engine's book may change under the pane (the book dialog removes it).
    QPointer<GameWindow> owner = window;
    // The QPointer turns null when the window is destroyed, so a late lookup yields no book
    // instead of following a dangling pointer.
    pane->SetBookSource([owner]() -> TreeBook* { return owner ? TreeBookOf(owner->Engine()) : nullptr; });
    // The title button's close cross ends the book editing that shows the pane.
    pane->SetChangeLink(CallbackLink(pane, [](void*, std::intptr_t) -> int32_t {
      if (GameWindow* current = GameWindow::Current()) current->OnMenuCommand(kBookEditCommand);
      return 0;
    }));
    return pane;
  });
}

}  // namespace zh
