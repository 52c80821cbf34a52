// From the program's start-up: Ctrl+Alt+Shift+F11 makes a new tree the engines' book
// with book editing on, Ctrl+Shift+F11 fills it from a PGN database of pgn-extract's
// opening lines, and every position of those lines within the length is then found
// with the number of games that a script counts from pgn-extract's positions.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "analysis/analysis_params.h"
#include "app/ui/feedback_dialog.h"
#include "shell/long_jobs.h"
#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "program/zelko_app.h"
#include "books/loaded_books.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_test_util.h"
#include "books/ui/tree_commands_install.h"
#include "books/ui/tree_fill_dialogs.h"
#include "books/ui/tree_nota_window.h"
#include "books/ui/tree_pane_install.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/start_up_support.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

constexpr char kEcoPgn[] = "/usr/share/pgn-extract/eco.pgn";
constexpr int kLength = 20;

// Games by position (board, side, castling, en passant) within kLength plies.
std::map<std::string, uint32_t> ScriptCounts(const std::string& folder) {
  const std::string command = std::string(ZH_PYTHON3) + " '" + ZH_SOURCE_DIR + "/tests/books_ui/tree_eco_counts.py' '" +
                              ZH_PGN_EXTRACT + "' '" + kEcoPgn + "' '" + ZH_MAKE_TREE + "' '" + folder + "' 11 " +
                              std::to_string(kLength);
  std::map<std::string, uint32_t> counts;
  std::istringstream rows(CommandOutput(command));
  for (std::string row; std::getline(rows, row);) {
    const size_t tab = row.find('\t');
    if (tab == std::string::npos) continue;
    counts[row.substr(0, tab)] = static_cast<uint32_t>(std::stoul(row.substr(tab + 1)));
  }
  return counts;
}

int GamesIn(const std::string& pgn) {
  std::istringstream text(CommandOutput("grep -c '^\\[Result ' '" + pgn + "'"));
  int n = 0;
  text >> n;
  return n;
}

FileDialogAnswer Chosen(const std::string& path) {
  FileDialogAnswer answer;
  answer.ok = true;
  answer.path = path;
  return answer;
}

uint32_t Games(const StatisticItem& s) { return s.whiteWins + s.draws + s.blackWins; }

// The import dialog's answer: length in plies, no variations.
void AnswerImportDialog(bool& seen) {
  QTimer::singleShot(0, [&seen] {
    auto* dialog = qobject_cast<ModalTREEIMPORT*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = true;
    dialog->ControlAs<QRadioButton>(ControlKind::RadioButton, 1)->setChecked(true);
    dialog->ControlAs<QSpinBox>(ControlKind::NumberField, 1)->setValue(kLength);
    dialog->ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(false);
    dialog->accept();
  });
}

TEST(TreeCommandsStartUp, NewTreeIsTheEnginesBookAndImportedGamesAreCountedInIt) {
  ConfigFolder config;
  RecordingServices services;
  InstallTreePane();
  ShellHooks hooks;
  InstallTreeCommands(hooks);
  const std::string folder = config.folder.path();
  const std::map<std::string, uint32_t> counts = ScriptCounts(folder);
  ASSERT_GT(counts.size(), 1000u);
  const std::string pgn = folder + "/games.pgn";
  const int games = GamesIn(pgn);
  ASSERT_GT(games, 1000);
  const std::string treePath = folder + "/Lines.CTG";
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    EngineManager* engines = EngineManager::Current();
    if (window == nullptr || engines == nullptr || app.Playing() == nullptr) {
      ADD_FAILURE() << "no game window";
      return;
    }
    services.calls.clear();
    Services scripted;
    scripted.fileDialogs = &services;
    ScopedServices fileDialogs(scripted);

    // F11 without a tree asks for one (command 81); cancelled, book editing stays off.
    QTest::keyClick(window, Qt::Key_F11);
    ASSERT_EQ(services.fileDialogRequests.size(), 1u);
    EXPECT_FALSE(services.fileDialogRequests[0].IsSave());
    EXPECT_FALSE(app.Playing()->bookEdit);
    services.fileDialogRequests.clear();

    // Ctrl+Alt+Shift+F11: a new tree, book editing on, an empty pane.
    services.fileDialogAnswers.push_back(Chosen(treePath));
    QTest::keyClick(window, Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_EQ(services.fileDialogRequests.size(), 1u);
    EXPECT_TRUE(services.fileDialogRequests[0].IsSave());
    EXPECT_TRUE(app.Playing()->bookEdit);
    auto* books = dynamic_cast<LoadedBookList*>(&engines->Books());
    ASSERT_TRUE(books != nullptr && books->Count() == 1);
    OpeningBookManager* attached = books->Get(0);
    EXPECT_TRUE(attached->IsPositionTree());
    EXPECT_TRUE(std::filesystem::equivalent(attached->GetPath(), folder + "/Lines.ctg"));
    EnginePool& pool = engines->Pool();
    ASSERT_GT(pool.Count(), 0);
    for (int i = 0; i < pool.Count(); ++i) EXPECT_EQ(pool.GetSession(i)->Book, attached) << i;
    auto* pane = dynamic_cast<TreeNotaWindow*>(window->RightArea().TreePane());
    ASSERT_TRUE(pane != nullptr) << "the panel shows the new tree";
    EXPECT_EQ(pane->Model().Tables().continuations.count, 0);
    OpeningTree& tree = pane->Model().Tree();
    EXPECT_EQ(tree.Files().Pages().PositionCount(), 0u);

    // Ctrl+Shift+F11: the database, the import dialog, the number of new positions.
    services.fileDialogAnswers.push_back(Chosen(pgn));
    bool dialogSeen = false;
    AnswerImportDialog(dialogSeen);
    const uint32_t before = tree.Files().Pages().PositionCount();
    QTest::keyClick(window, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(app.Tree()->length, kLength);
    EXPECT_FALSE(app.Tree()->ecoLength);
    const uint32_t added = tree.Files().Pages().PositionCount() - before;
    // Done as asked: an information box, not a warning.
    EXPECT_EQ(services.CallsStartingWith("InfoBox"),
              std::vector<std::string>{"InfoBox: " + std::to_string(added) + " new positions."});
    EXPECT_EQ(services.CallsStartingWith("WarningBox"), std::vector<std::string>{});
    EXPECT_EQ(services.CallsStartingWith("ErrorBox"), std::vector<std::string>{});

    int checked = 0;
    for (const auto& [fen, expected] : counts) {
      StatisticItem found;
      ASSERT_TRUE(tree.FindPosition(ParseFenForTest(fen + " 0 1"), &found)) << fen;
      EXPECT_EQ(Games(found), expected) << fen;
      ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(counts.size()));
    // The line below the board keeps the import's outcome, not the tree cache's note.
    EXPECT_EQ(window->BelowBoard().Messages().Line().Text().toStdString(), std::to_string(added) + " new positions.");
    // The tree menu names what its commands do, and they are enabled.
    window->OpenMenu(GameMenu::kTree, {10, 20});
    QMenu* menu = window->PopupMenu(GameMenu::kTree);
    ASSERT_TRUE(menu != nullptr);
    EXPECT_FALSE(menu->grab().isNull());
    std::map<std::string, bool> enabled;
    for (QAction* action : menu->actions())
      enabled[action->text().remove('&').section('\t', 0, 0).toStdString()] = action->isEnabled();
    for (const char* text : {"New tree...", "Learn from database...", "Clear learned values...",
                             "Import other books...", "Merge tree...", "Save tree as..."})
      EXPECT_TRUE(enabled.count(text) && enabled[text]) << text;
    menu->close();
    QTest::keyClick(window, Qt::Key_Home);
    pane->RefreshTree();
    EXPECT_EQ(Games(pane->Model().Tables().statistics), static_cast<uint32_t>(games));

    // A value edited just before another tree is attached goes into the old tree.
    const TreeMoveTable& rows = pane->Model().Tables().continuations;
    ASSERT_GT(rows.count, 0);
    Position after;
    after.DoGameMove(rows.moves[0]);
    pane->Model().SetValue(0, 30);
    services.fileDialogAnswers.push_back(Chosen(folder + "/Other.ctg"));
    QTest::keyClick(window, Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(app.Playing()->bookEdit);
    ASSERT_EQ(books->Count(), 1);
    EXPECT_TRUE(std::filesystem::equivalent(books->Get(0)->GetPath(), folder + "/Other.ctg"));
    OpeningTree old(folder + "/Lines");
    uint8_t zelko[2] = {};
    ASSERT_TRUE(old.FindPosition(after, nullptr, zelko));
    EXPECT_EQ(zelko[1], static_cast<uint8_t>(-30));
  });
  RegisterPanelPaneFactory(PanelPaneKind::kTree, nullptr);
  UninstallTreeCommands();
}

// A tree of over a hundred pages whose every position carries a learned value, and
// its positions.
std::vector<Position> MakeLearnedTree(const std::string& base) {
  OpeningTree tree(base);
  tree.EnableCache();
  std::vector<Position> positions;
  for (int seed = 0; seed < 160; ++seed) EXPECT_EQ(tree.AddGameToTree(WalkedGame(seed, 40, &positions)), 0);
  EXPECT_EQ(tree.DisableCache(), 0);
  const uint8_t learned[2] = {0x04 | 0x20, static_cast<uint8_t>(-3)};
  for (const Position& p : positions) EXPECT_EQ(tree.SetZelko(p, learned), 0);
  EXPECT_GT(tree.Files().Pages().PageCount(), 120u);
  return positions;
}

// Clear learned values from the tree menu clears every page of a tree, also when the
// user stopped an earlier job with its progress dialog's Stop: that dialog's stop
// flag, which outlives it, is not this job's.
TEST(TreeCommandsStartUp, ClearLearnedValuesClearsEveryPageAfterAnEarlierStoppedJob) {
  ConfigFolder config;
  RecordingServices services;
  InstallTreePane();
  ShellHooks hooks;
  InstallTreeCommands(hooks);
  const std::string base = config.folder.path() + "/Learned";
  const std::vector<Position> positions = MakeLearnedTree(base);
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_NE(window, nullptr);
    Services scripted;
    scripted.fileDialogs = &services;
    ScopedServices fileDialogs(scripted);

    // An earlier job stopped with its progress dialog's Stop.
    ASSERT_TRUE(app.Jobs().BeginProcess("Earlier job"));
    Progress().OpenFeedback(10, false);
    auto* feedback = dynamic_cast<FeedbackService*>(&Progress());
    ASSERT_TRUE(feedback != nullptr && feedback->Current() != nullptr);
    QTest::mouseClick(&feedback->Current()->StopButton(), Qt::LeftButton);
    Progress().Close();
    app.Jobs().EndProcess();

    // F11: the tree becomes the engines' book with book editing on.
    services.fileDialogAnswers.push_back(Chosen(base + ".ctg"));
    QTest::keyClick(window, Qt::Key_F11);
    ASSERT_TRUE(app.Playing()->bookEdit);
    auto* pane = dynamic_cast<TreeNotaWindow*>(window->RightArea().TreePane());
    ASSERT_TRUE(pane != nullptr);
    OpeningTree& tree = pane->Model().Tree();

    // The tree menu's Clear learned values..., and OK.
    window->OpenMenu(GameMenu::kTree, {10, 20});
    QMenu* menu = window->PopupMenu(GameMenu::kTree);
    ASSERT_TRUE(menu != nullptr);
    QAction* clear = nullptr;
    for (QAction* action : menu->actions())
      if (action->text().remove('&').startsWith(QStringLiteral("Clear learned values"))) clear = action;
    ASSERT_TRUE(clear != nullptr);
    services.answers = {true};
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(clear).center());
    EXPECT_FALSE(app.Jobs().IsProcessRunning());

    int learned = 0;
    for (const Position& p : positions) {
      uint8_t zelko[2] = {};
      ASSERT_TRUE(tree.FindPosition(p, nullptr, zelko));
      learned += (zelko[0] & 0x04) != 0 || zelko[1] != 0;
    }
    EXPECT_EQ(learned, 0) << "of " << positions.size() << " positions";
  });
  RegisterPanelPaneFactory(PanelPaneKind::kTree, nullptr);
  UninstallTreeCommands();
}

}  // namespace
}  // namespace zh::test
