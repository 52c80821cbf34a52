// From the program's start-up: Ctrl+B loads the opening book into every engine
// object, F4 sets its style, the search display's book list then shows for positions along the opening
// lines exactly the moves the lines play from them (computed by pgn-extract), and a
// click on a line plays its move (the position checked against stockfish).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <set>
#include <sstream>

#include "program/zelko_app.h"
#include "books/loaded_books.h"
#include "books/ui/book_commands.h"
#include "books/ui/book_list_window.h"
#include "books/ui/book_load_dialog.h"
#include "books/ui/book_options_dialogs.h"
#include "books/tree/tree_book.h"
#include "analysis/analysis_params.h"
#include "database/game/game_cursor.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/game/game_manager.h"
#include "engines/ui/engine_dialog_links.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/game_window.h"
#include "program/game_window_startup.h"
#include "gamewindow/work_window_shell.h"
#include "gamewindow_ui/start_up_support.h"
#include "books_ui/load_dialog_script.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, at);)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string FourFields(const std::string& fen) {
  const std::vector<std::string> f = Split(fen, ' ');
  return f.size() < 4 ? fen : f[0] + " " + f[1] + " " + f[2] + " " + f[3];
}

Move CoordinateMove(const std::string& uci, const Position& position) {
  const int promotion = uci.size() > 4 ? std::string("..nbrq").find(uci[4]) : 0;
  Move move = Move::FromSquares(MakeSquare(uci[0] - 'a', uci[1] - '1'), MakeSquare(uci[2] - 'a', uci[3] - '1'),
                                promotion);
  move.Complete(position.board);
  return move;
}

struct LinePosition {
  std::vector<std::string> moves;
  std::set<std::string> next;
};

// The script's positions along the opening lines.
std::vector<LinePosition> LinePositions(const std::string& folder) {
  const std::string command = std::string(ZH_PYTHON3) + " '" + ZH_SOURCE_DIR + "/tests/books_ui/book_line_positions.py' '" +
                              ZH_PGN_EXTRACT + "' '" + ZH_OPENINGS_DIR + "' '" + folder + "' 20";
  std::vector<LinePosition> positions;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return positions;
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  for (const std::string& row : Split(out, '\n')) {
    const size_t tab = row.find('\t');
    if (tab == std::string::npos) continue;
    const std::vector<std::string> next = Split(row.substr(tab + 1), ',');
    positions.push_back({Split(row.substr(0, tab), ','), std::set<std::string>(next.begin(), next.end())});
  }
  return positions;
}

std::set<std::string> Shown(const BookListWindow& list) {
  std::set<std::string> moves;
  for (int i = 0; i < list.UsedLines(); ++i) moves.insert(UciMove(list.Row(i).entry));
  return moves;
}

TEST(BookListStartUp, CtrlBLoadsTheBookF4SetsItAndTheListShowsAndPlaysTheLinesMoves) {
  ConfigFolder config;
  RecordingServices services;
  InstallBookDialogs();
  const std::vector<LinePosition> positions = LinePositions(config.folder.path());
  ASSERT_EQ(positions.size(), 20u);
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    GameManager* games = app.Games();
    EngineManager* engines = EngineManager::Current();
    if (window == nullptr || games == nullptr || engines == nullptr || window->SearchDisplay() == nullptr) {
      ADD_FAILURE() << "no game window";
      return;
    }
    auto* list = dynamic_cast<BookListWindow*>(&window->SearchDisplay()->BookList());
    EXPECT_TRUE(list) << "the search display holds the books' list";

    // Ctrl+B: the add button takes the opening book from the scripted file dialog, OK
    // loads it.
    services.calls.clear();  // the start-up's boxes (no engine in the test's folder)
    Services scripted;
    scripted.fileDialogs = &services;
    ScopedServices fileDialogs(scripted);
    bool dialogSeen = false;
    AddOnNextLoadDialog(services, ZH_OPENINGS_BOOK, dialogSeen);
    QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(dialogSeen);
    auto* books = dynamic_cast<LoadedBookList*>(&engines->Books());
    EXPECT_TRUE(books != nullptr && books->Count() == 1);
    BookManager* loaded = books != nullptr && books->Count() == 1 ? books->Get(0) : nullptr;
    EXPECT_TRUE(loaded != nullptr);
    EnginePool* pool = EnginePool::Current();
    EXPECT_TRUE(pool != nullptr && pool->Count() > 0);
    for (int i = 0; pool != nullptr && i < pool->Count(); ++i) EXPECT_EQ(pool->GetSession(i)->Book, loaded) << i;
    EXPECT_EQ(services.CallsStartingWith("ErrorBox"), std::vector<std::string>{});

    // F4: the book file's options; a new style makes a new book object.
    auto* manager = dynamic_cast<OpeningBookManager*>(loaded);
    const OpeningBook* before = manager != nullptr ? manager->DefaultBook() : nullptr;
    bool optionsSeen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<ModalDialogBOOK_OPT*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      optionsSeen = true;
      dialog->ControlAs<QRadioButton>(ControlKind::RadioButton, ModalDialogBOOK_OPT::kFirstStyle + 2)->setChecked(true);
      dialog->accept();
    });
    QTest::keyClick(window, Qt::Key_F4);
    EXPECT_TRUE(optionsSeen);
    EXPECT_TRUE(manager != nullptr && manager->Options().type == 2 && manager->DefaultBook() != before);
    // The tree books weigh by the settings record that the tree options dialog writes.
    EXPECT_EQ(&TreeBookSettings(), static_cast<const TreeSettings*>(app.Tree()));

    // No engine answers the moves played here.
    games->settings.enginePlays = 0;
    UciEngine stockfish;
    EXPECT_TRUE(stockfish.IsRunning());
    for (size_t p = 0; list != nullptr && p < positions.size(); ++p) {
      const LinePosition& at = positions[p];
      games->NewGame();
      for (const std::string& m : at.moves) games->PlayMove(CoordinateMove(m, games->Cursor().GetPosition()));
      games->RefreshBookMoves(true);
      EXPECT_EQ(Shown(*list), at.next) << "position " << p;
      if (p % 5 != 0) continue;
      // A click on the first line plays its move.
      const std::string move = UciMove(list->Row(0).entry);
      QTest::mouseClick(&list->Line(0), Qt::LeftButton);
      std::vector<std::string> played = at.moves;
      played.push_back(move.substr(0, 4));
      stockfish.SetPosition(kStartFen, played);
      const std::optional<std::string> fen = stockfish.Fen();
      EXPECT_EQ(FourFields(FenForTest(games->Cursor().GetPosition())), FourFields(fen.value_or("none")))
          << "position " << p;
    }
  });
  SrchDisplWindow::SetBookListFactory(nullptr);
  CommandRegistry::Program().Unregister(79);
  CommandRegistry::Program().Unregister(80);
  InstalledEngineDialogLinks() = {};
}

}  // namespace
}  // namespace zh::test
