// A header set with an openings key, in a fresh start of the program whose key is not
// yet open: a game saved with Ctrl+S, a game replaced with Ctrl+R and a game copied in
// with F5 are each filed under their entry of the key, which then lists them.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/keys/key_file.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow/ui/key_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "support/eco_lines.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// Whether the set's open openings key lists the game under the entry.
bool Lists(TQFileDatabase& set, int32_t entry, uint32_t game) {
  KeyFile* key = set.Key(KeyListWindow::kOpeningsKind);
  std::vector<uint32_t> items;
  if (key == nullptr || key->ReadItems(static_cast<uint32_t>(entry), items) != 0) return false;
  return std::find(items.begin(), items.end(), game) != items.end();
}

// The entry the key files the game manager's game under.
int32_t EntryOfGame(TQFileDatabase& set, GameManager& game) {
  TQGame copy(game.Game());
  GameCursor cursor(&copy);
  return set.FindKeyEntry(cursor);
}

TEST(ProgramKeyFiling, SavedReplacedAndCopiedGamesAreFiledInTheKey) {
  ConfigFolder config;
  RecordingServices services;
  const fs::path pgn = config.folder / "eco.pgn";
  const fs::path base = config.folder / "eco";
  WriteNumberedEco(pgn);
  CopyIntoHeaderSet(services, pgn, base);
  const std::string tqh = base.string() + ".tqh";
  const AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
  // A first run makes the openings key.
  RunWithDatabaseWindow(options, services, [&](ZelkoApp&, DBWindow& window) {
    services.fileDialogAnswers = {Chosen(tqh, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_NE(dynamic_cast<KeyListWindow*>(window.List()), nullptr);
  });
  ASSERT_TRUE(fs::exists(base.string() + ".cko"));

  // A fresh start: the set is opened as a games list, its key stays closed.
  RunWithDatabaseWindow(options, services, [&](ZelkoApp& app, DBWindow& window) {
    services.fileDialogAnswers = {Chosen(tqh, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    TQFileDatabase* set = window.GetDatabase()->AsFileDatabase();
    ASSERT_NE(set, nullptr);
    GameManager& game = *app.Games();
    QWidget* gameWindow = app.GameWindow();
    services.calls.clear();

    // Ctrl+S of game 1500: the new game is filed where game 1500 is, and Ctrl+C shows
    // it in its entry.
    ASSERT_EQ(game.LoadGame(set, 1500, 0, false), 0);
    QTest::keyClick(gameWindow, Qt::Key_S, Qt::ControlModifier);
    const int saved = kEcoGames + 1;
    ASSERT_EQ(set->GetCount(), saved);
    ASSERT_NE(set->Key(KeyListWindow::kOpeningsKind), nullptr) << "the save opened the key";
    const int32_t entry = EntryOfGame(*set, game);
    ASSERT_GT(entry, 0);
    EXPECT_TRUE(Lists(*set, entry, 1500));
    EXPECT_TRUE(Lists(*set, entry, static_cast<uint32_t>(saved)));
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    auto* keys = dynamic_cast<KeyListWindow*>(window.List());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->CurrentEntry(), entry);
    EXPECT_EQ(keys->RowToGame(keys->CursorRow()), saved);

    // Ctrl+R of game 10 with game 1500's moves: game 10 leaves its entry for 1500's.
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(game.LoadGame(set, 10, 0, false), 0);
    const int32_t before = EntryOfGame(*set, game);
    ASSERT_GT(before, 0);
    ASSERT_NE(before, entry);
    ASSERT_TRUE(Lists(*set, before, 10));
    ASSERT_EQ(game.LoadGame(set, 1500, 0, false), 0);
    list->GoToRow(9);
    services.answers = {true};
    QTest::keyClick(gameWindow, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(Lists(*set, before, 10));
    EXPECT_TRUE(Lists(*set, entry, 10));

    // F5 of game 10 of the PGN file into the set: filed under game 10's first entry.
    services.fileDialogAnswers = {Chosen(pgn, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.List(), nullptr);
    window.List()->GoToRow(9);
    services.fileDialogAnswers = {Chosen(tqh, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_F5);
    services.fileDialogAnswers = {Chosen(tqh, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    set = window.GetDatabase()->AsFileDatabase();
    ASSERT_EQ(set->GetCount(), saved + 1);
    ASSERT_TRUE(set->EnsureKeyOpen(KeyListWindow::kOpeningsKind));
    EXPECT_TRUE(Lists(*set, before, static_cast<uint32_t>(saved + 1)));
    EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(services.calls);
  });
}

}  // namespace
}  // namespace zh::test
