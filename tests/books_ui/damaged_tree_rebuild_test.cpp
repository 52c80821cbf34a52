// From the program's start-up with a damaged default tree (its index file lost): the
// box that names the tree offers to rebuild it from a database. Declined, the tree's
// files stay as they are and the game goes on without a book; accepted, the user picks
// a database and the import dialog, and the tree then holds that database's games, is
// the engines' book and shows in the tree pane.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "program/zelko_app.h"
#include "board/ui/board_window_2d.h"
#include "books/loaded_books.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_book.h"
#include "books/tree/tree_test_util.h"
#include "books/ui/tree_commands_install.h"
#include "books/ui/tree_fill_dialogs.h"
#include "books/ui/tree_nota_window.h"
#include "books/ui/tree_pane_install.h"
#include "core/rules/board.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"
#include "database/game/game_cursor.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// Three games: two open with 1.e4, one with 1.d4.
constexpr char kRebuildGames[] =
    "[Event \"a\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n"
    "[Event \"b\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"1/2-1/2\"]\n\n1. e4 c5 2. Nf3 d6 1/2-1/2\n\n"
    "[Event \"c\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"0-1\"]\n\n1. d4 d5 2. c4 e6 0-1\n";

// A missing file reads as "(none)" and not as empty text, so a snapshot tells a lost file from one
// that exists with no bytes. Binary mode keeps the comparison exact.
std::string ContentsOf(const fs::path& path) {
  if (!fs::exists(path)) return "(none)";
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The user's tree of split buckets, then its index file lost.
std::string MakeDamagedTree(const fs::path& books) {
  // Builds the tree in an inner block, so the tree object is gone before its .cto file is removed.
  // The returned base has no extension; callers append the one they need.
  fs::create_directories(books);
  const std::string base = (books / "General").string();
  {
    OpeningTree tree(base);
    for (int seed = 0; seed < 60; ++seed) EXPECT_EQ(tree.AddGameToTree(WalkedGame(seed, 16)), 0);
    EXPECT_GT(tree.Files().Pages().PageCount(), 4u) << "a tree of split buckets";
  }
  fs::remove(base + ".cto");
  return base;
}

std::map<std::string, std::string> SnapshotOfTree(const std::string& base) {
  std::map<std::string, std::string> files;
  for (const char* e : {".ctg", ".ctb", ".cto", ".tqj"}) files[e] = ContentsOf(base + e);
  return files;
}

// Counts lines, not occurrences: the bool from find adds at most 1 per line, so a line naming the
// path twice counts once. A missing log yields 0.
int LinesNaming(const fs::path& log, const std::string& path) {
  std::istringstream text(ContentsOf(log));
  int n = 0;
  for (std::string line; std::getline(text, line);) n += line.find(path) != std::string::npos;
  return n;
}

// Returns the tree only if the engines have exactly one loaded book and it is a position tree;
// otherwise null. The tests use null both as the proof of playing without a book and as the
// condition to wait on. The pointer is borrowed from the running program, so fetch it inside the
// RunProgramOnce callback and do not keep it.
OpeningTree* EnginesTree() {
  EngineManager* engines = EngineManager::Current();
  auto* books = engines ? dynamic_cast<LoadedBookList*>(&engines->Books()) : nullptr;
  if (books == nullptr || books->Count() != 1 || !books->Get(0)->IsPositionTree()) return nullptr;
  TreeBook* book = books->Get(0)->DefaultBook()->AsTreeBook();
  return book ? book->Tree() : nullptr;
}

// Prepares the damaged tree and the program-wide tree hooks before each test starts the program.
// The tests read the recorded boxes, the log and the files afterwards through the helpers here.
class DamagedDefaultTreeRebuild : public testing::Test {
 protected:
  // The order matters: base_ must exist before path_ is derived from it, and before_ is taken
  // after the index is lost, so its .cto entry is "(none)".
  DamagedDefaultTreeRebuild() {
    InstallTreePane();
    InstallTreeCommands(hooks_);
    books_ = fs::path(config_.folder.path()) / "Books";
    base_ = MakeDamagedTree(books_);
    path_ = base_ + ".ctg";
    before_ = SnapshotOfTree(base_);
  }
  // The pane factory and the commands are registered outside this object, so they are withdrawn
  // here to keep them from reaching later tests. This runs while hooks_ still exists.
  ~DamagedDefaultTreeRebuild() override {
    UninstallTreeCommands();
    RegisterPanelPaneFactory(PanelPaneKind::kTree, nullptr);
  }
  // Naming the damaged .ctg as the default book is what makes the start-up try to open it and come
  // to the offer.
  AppStartOptions Options() {
    AppStartOptions options = StartOptions(config_, services_, QSize(1280, 1024));
    options.defaultBook = path_;
    return options;
  }
  // The prefix includes the path, so a question about another file is not counted.
  std::vector<std::string> Offers() const {
    return services_.CallsStartingWith("AskYesNo: " + std::string(TreeBook::kCannotOpenText) + path_);
  }
  // Lists temporary files in the Books folder by their "__TMP$" prefix; rfind with position 0
  // matches only at the start of the name. Subfolders are not searched.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(books_))
      if (entry.path().filename().string().rfind("__TMP$", 0) == 0) names.push_back(entry.path().filename().string());
    return names;
  }
  // The boxes about the tree (the test's program has no engine, which it also says).
  std::vector<std::string> TreeErrors() const {
    std::vector<std::string> errors = services_.CallsStartingWith("ErrorBox: Cannot open");
    for (const std::string& e : services_.CallsStartingWith("ErrorBox: The tree")) errors.push_back(e);
    return errors;
  }
  fs::path Log() const { return fs::path(config_.folder.path()) / "zelkohome" / "protocol.txt"; }

  ConfigFolder config_;
  RecordingServices services_;
  ShellHooks hooks_;
  fs::path books_;
  std::string base_, path_;
  std::map<std::string, std::string> before_;
};

TEST_F(DamagedDefaultTreeRebuild, DeclinedTheFilesStayAndTheGameGoesOnWithoutABook) {
  // The answer has to be queued before the start, because the offer comes during start-up, before
  // the callback runs.
  services_.answers.push_back(false);
  int plies = 0;
  bool withoutTree = false;
  RunProgramOnce(Options(), [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    auto* board = window ? dynamic_cast<BoardWindow2D*>(window->BoardWidget()) : nullptr;
    // A failed ASSERT leaves only the callback. The checks after RunProgramOnce still run, on the
    // initial values of the locals.
    ASSERT_TRUE(board != nullptr);
    // The window gets its size and is shown, and pending events are handled, so that the board is
    // laid out before the mouse drag.
    window->resize(1280, 1024);
    app.Frame()->show();
    QCoreApplication::processEvents();
    withoutTree = EnginesTree() == nullptr;
    // A square is file * 8 + rank, both from zero: e is file 4, so e2 is 4 * 8 + 1 = 33 and e4 is
    // 4 * 8 + 3 = 35.
    DragMove(*board, 4 * 8 + 1, 4 * 8 + 3);  // e2-e4
    QCoreApplication::processEvents();
    plies = app.Games()->Cursor().LineEnd();
  });
  ASSERT_EQ(Offers().size(), 1u);
  EXPECT_EQ(Offers()[0], "AskYesNo: Cannot open\n" + path_ +
                             "\n\nThe tree is damaged. Rebuild it from the games of a database?\n"
                             "Its damaged files stay until the new tree is complete.");
  EXPECT_EQ(TreeErrors(), std::vector<std::string>{});
  EXPECT_TRUE(services_.fileDialogRequests.empty()) << "no database asked for";
  EXPECT_EQ(LinesNaming(Log(), path_), 1);
  EXPECT_TRUE(withoutTree);
  EXPECT_EQ(plies, 1);
  // Compared inside EXPECT_TRUE so that a failure does not print the binary contents of the files.
  EXPECT_TRUE(SnapshotOfTree(base_) == before_);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(DamagedDefaultTreeRebuild, AcceptedTheTreeHoldsTheChosenDatabasesGamesAndIsTheEnginesBook) {
  const std::string pgn = config_.folder.path() + "/games.pgn";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program reads it.
  std::ofstream(pgn) << kRebuildGames;
  services_.answers.push_back(true);
  bool dialogSeen = false, dialogBeforeLoop = false, rebuilt = false;
  uint32_t startGames = 0, paneGames = 0, e4Games = 0, e4WhiteWins = 0;
  std::string attached;
  bool bookEdit = false;
  RunProgramOnce(Options(), [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_TRUE(window != nullptr);
    // Nothing was asked beyond the offer while the program started.
    dialogBeforeLoop = !services_.fileDialogRequests.empty();
    // File dialogs go to the recorder only while fileDialogs lives. It is set up, and the answer
    // queued, before the event loop runs below, since the database is asked for there.
    Services scripted;
    scripted.fileDialogs = &services_;
    ScopedServices fileDialogs(scripted);
    FileDialogAnswer chosen;
    chosen.ok = true;
    chosen.path = pgn;
    services_.fileDialogAnswers.push_back(chosen);
    // The import dialog: whole games up to 20 plies, no variations.
    auto answerImport = [&dialogSeen] {
      // With no modal widget, or a different one, the cast gives null and the next tick tries
      // again.
      auto* dialog = qobject_cast<ModalTREEIMPORT*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      dialogSeen = true;
      dialog->ControlAs<QRadioButton>(ControlKind::RadioButton, 1)->setChecked(true);
      dialog->ControlAs<QSpinBox>(ControlKind::NumberField, 1)->setValue(20);
      dialog->ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(false);
      dialog->accept();
    };
    // A zero-interval timer fires on each pass of the event loop, a modal dialog's nested loop
    // included. A single shot could fire before the dialog is up and leave it unanswered.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, answerImport);
    poll.start(0);
    rebuilt = QTest::qWaitFor([] { return EnginesTree() != nullptr; }, 60000);
    poll.stop();
    OpeningTree* tree = EnginesTree();
    if (tree == nullptr) return;
    // The results are copied into locals here, because the tree belongs to the program and the
    // checks run after it has ended.
    attached = tree->GetPath();
    bookEdit = app.Playing()->bookEdit;
    Position start;
    StatisticItem found;
    // A position's number of games is the sum of its three results. At the start position that is
    // 1 + 1 + 1 = 3.
    if (tree->FindPosition(start, &found)) startGames = found.whiteWins + found.draws + found.blackWins;
    MoveList legal;
    legal.GenerateLegal(start);
    for (int i = 0; i < legal.Count(); ++i)
      if (SquareName(legal.At(i).from) == "e2" && SquareName(legal.At(i).to) == "e4") {
        // The move is built from its squares alone, so it is completed against the position before
        // it is played. After 1.e4 the tree should hold games a (1-0) and b (draw): 2 games, 1
        // White win.
        GameMove e4 = GameMove::FromSquares(legal.At(i).from, legal.At(i).to);
        e4.Complete(start);
        Position after = start;
        after.DoGameMove(e4);
        if (tree->FindPosition(after, &found)) {
          e4Games = found.whiteWins + found.draws + found.blackWins;
          e4WhiteWins = found.whiteWins;
        }
      }
    if (auto* pane = dynamic_cast<TreeNotaWindow*>(window->RightArea().TreePane())) {
      pane->RefreshTree();
      const StatisticItem& shown = pane->Model().Tables().statistics;
      paneGames = shown.whiteWins + shown.draws + shown.blackWins;
    }
  });
  EXPECT_FALSE(dialogBeforeLoop);
  ASSERT_TRUE(rebuilt) << "the rebuilt tree is the engines' book";
  EXPECT_EQ(Offers().size(), 1u);
  EXPECT_TRUE(dialogSeen);
  EXPECT_EQ(TreeErrors(), std::vector<std::string>{});
  // Compares the files themselves, so a different spelling of the same path still passes.
  EXPECT_TRUE(fs::equivalent(attached, path_));
  EXPECT_TRUE(bookEdit);
  EXPECT_EQ(startGames, 3u);
  EXPECT_EQ(e4Games, 2u);
  EXPECT_EQ(e4WhiteWins, 1u);
  EXPECT_EQ(paneGames, 3u);
  // The tree stays rebuilt: opened again it holds the same games, with its index back.
  EXPECT_TRUE(fs::exists(base_ + ".cto"));
  EXPECT_NE(ContentsOf(base_ + ".ctg"), before_[".ctg"]);
  OpeningTree again(base_);
  EXPECT_EQ(again.Status(), 0);
  // The start position, then 6, 4 and 4 plies, less the one position after 1.e4 that two games
  // reach: 14. All the games are shorter than the 20-ply limit, so none is cut.
  EXPECT_EQ(again.Files().Pages().PositionCount(), 1u + 6 + 4 + 4 - 1);  // 1.e4 is shared
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zh::test
