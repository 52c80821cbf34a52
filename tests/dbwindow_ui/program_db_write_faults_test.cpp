// The database window in the running program when a file fails it: a save or a replace
// into a PGN file on a full disk says so and leaves the file as it was, a save into a
// PGN file keeps the file's line ends, a save into a PGN file that another program
// changed keeps every game or says so, and a stored game that cannot be read is not
// loaded and the user is told.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/services.h"
#include "database/file_database.h"
#include "database/database.h"
#include "database/game/game_item.h"
#include "database/pgn/pgn_database.h"
#include "database/pgn/pgn_file.h"
#include "database/pgn/pgn_reader.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/pgn_corpus.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// pgn-extract's count of the file's games; its complaints go to `errors`.
size_t PgnExtractGames(const fs::path& file, std::string& errors) {
  errors = PgnExtractErrors(ZH_PGN_EXTRACT, file.string());
  return PgnExtractMovetexts(ZH_PGN_EXTRACT, "-Wsan", file.string()).size();
}

// On a full disk Ctrl+S and Ctrl+R into a PGN file (written with LF line ends) show
// their errors, each naming the full disk and the file, and the file stays as it was,
// byte for byte, with as many games in the list. With room again the save goes in, in
// the file's LF line ends.
TEST(ProgramDbWriteFaults, ASaveOrReplaceOnAFullDiskSaysSoAndLeavesThePgnFileAsItWas) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "eco.pgn";
  ASSERT_EQ(WriteNumberedEco(pgn).size(), static_cast<size_t>(kEcoGames));
  // The game with the longest text goes in place of the one with the shortest: the
  // replace has to make room.
  int64_t longest = 1, shortest = 1;
  {
    FilePgn file(pgn.string(), false);
    ASSERT_EQ(file.GameCount(), kEcoGames);
    for (int64_t k = 1; k <= kEcoGames; ++k) {
      if (file.GameText(k).size() > file.GameText(longest).size()) longest = k;
      if (file.GameText(k).size() < file.GameText(shortest).size()) shortest = k;
    }
  }
  const std::vector<uint8_t> before = FileBytes(pgn);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, pgn, true);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    GameManager& game = *app.Games();
    QWidget* gameWindow = app.GameWindow();
    ASSERT_EQ(game.LoadGame(window.GetDatabase(), static_cast<int>(longest), 0, false), 0);
    list->GoToRow(shortest - 1);
    f.services.calls.clear();
    {
      // Room for a few bytes of the game: the write stops inside it.
      ScopedFileSizeLimit full(before.size() + 40);
      ASSERT_TRUE(full.Active());
      QTest::keyClick(gameWindow, Qt::Key_S, Qt::ControlModifier);
      f.services.answers = {true};
      QTest::keyClick(gameWindow, Qt::Key_R, Qt::ControlModifier);
    }
    // Each names its cause with the file.
    const std::string full = GetMessageText(msg::M_FILE_NO_SPACE) + ": " + pgn.string();
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"),
              (std::vector<std::string>{"ErrorBox: Save error\n" + full, "ErrorBox: Replace error\n" + full}));
    EXPECT_TRUE(FileBytes(pgn) == before);
    EXPECT_EQ(list->FoundCount(), kEcoGames);
    EXPECT_EQ(window.GetDatabase()->GetCount(), kEcoGames);

    f.services.calls.clear();
    game.gameModified = 1;
    QTest::keyClick(gameWindow, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(list->FoundCount(), kEcoGames + 1);
  });
  const std::vector<uint8_t> after = FileBytes(pgn);
  ASSERT_GT(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  EXPECT_EQ(std::count(after.begin(), after.end(), '\r'), 0);
  std::string errors;
  EXPECT_EQ(PgnExtractGames(pgn, errors), static_cast<size_t>(kEcoGames + 1));
  EXPECT_EQ(errors.find("Missing"), std::string::npos) << errors;
}

// A UTF-8 PGN file of three games with two NUL bytes in a comment lists its games; a
// loaded game's Ctrl+S and Ctrl+R say that the file holds NUL bytes and takes no game,
// with the file, and the file stays as it was.
TEST(ProgramDbWriteFaults, ASaveOrReplaceIntoAPgnFileWithNulBytesSaysSoAndLeavesItAsItWas) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "nul.pgn";
  const std::string text = std::string("[Event \"Café\"]\n\n1. e4 {a NUL ") + '\0' + " and " + '\0' +
                           " here} e5 *\n\n[Event \"two\"]\n\n1. d4 d5 *\n\n[Event \"three\"]\n\n1. c4 *\n";
  std::ofstream(pgn, std::ios::binary) << text;
  const std::vector<uint8_t> before = FileBytes(pgn);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, pgn, true);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 3);
    GameManager& game = *app.Games();
    QWidget* gameWindow = app.GameWindow();
    ASSERT_EQ(game.LoadGame(window.GetDatabase(), 2, 0, false), 0);
    list->GoToRow(1);
    f.services.calls.clear();
    QTest::keyClick(gameWindow, Qt::Key_S, Qt::ControlModifier);
    f.services.answers = {true};
    QTest::keyClick(gameWindow, Qt::Key_R, Qt::ControlModifier);
    const std::string cause = GetMessageText(msg::M_PGN_NUL_BYTES) + "\n" + pgn.string();
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"),
              (std::vector<std::string>{"ErrorBox: Save error\n" + cause, "ErrorBox: Replace error\n" + cause}));
    EXPECT_EQ(list->FoundCount(), 3);
  });
  EXPECT_TRUE(FileBytes(pgn) == before);
}

// Another program saves a game into the PGN file shown in the window: Ctrl+S then
// stores the game after it, and the list shows both. After an editor cut the file's
// last game off, Ctrl+S stores nothing: a box names the file, the file stays as the
// editor left it, the game stays in the game window, and the list shows the file as it
// now is.
TEST(ProgramDbWriteFaults, ASaveIntoAPgnFileThatAnotherProgramChangedKeepsEveryGameOrSaysSo) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "shared.pgn";
  std::ofstream(pgn, std::ios::binary) << "[Event \"one\"]\n\n1. e4 e5 *\n\n[Event \"two\"]\n\n1. d4 d5 2. c4 *\n\n"
                                          "[Event \"three\"]\n\n1. c4 *\n";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, pgn, true);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 3);
    GameManager& game = *app.Games();
    QWidget* gameWindow = app.GameWindow();
    ASSERT_EQ(game.LoadGame(window.GetDatabase(), 2, 0, false), 0);
    {
      PgnDatabase other((pgn.parent_path() / "shared").string(), false);
      TQGame theirs;
      ReadPgnGame("[Event \"theirs\"]\n1. Nf3 Nf6 *", theirs, {"t", 1, false});
      ASSERT_EQ(other.AppendGame(theirs), kDbDone);
    }
    const std::vector<uint8_t> theirs = FileBytes(pgn);
    f.services.calls.clear();
    game.gameModified = 1;
    QTest::keyClick(gameWindow, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(list->FoundCount(), 5);
    const std::vector<uint8_t> both = FileBytes(pgn);
    ASSERT_GT(both.size(), theirs.size());
    EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), both.begin()));
    const auto moves = PgnExtractMovetexts(ZH_PGN_EXTRACT, "-Wsan", pgn.string());
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(moves[3], (std::vector<std::string>{"Nf3", "Nf6"}));
    EXPECT_EQ(moves[4], (std::vector<std::string>{"d4", "d5", "c4"}));

    // An editor cuts the last game off.
    const int64_t fifth = FilePgn(pgn.string(), false).GetGameOffset(5);
    ASSERT_GT(fifth, 0);
    fs::resize_file(pgn, static_cast<uintmax_t>(fifth));
    const std::vector<uint8_t> cut = FileBytes(pgn);
    f.services.calls.clear();
    game.gameModified = 1;
    QTest::keyClick(gameWindow, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"),
              (std::vector<std::string>{"ErrorBox: " + GetMessageText(msg::M_DB_CHANGED_ELSEWHERE) + "\n" +
                                        pgn.string()}));
    EXPECT_TRUE(FileBytes(pgn) == cut);
    EXPECT_EQ(game.gameModified, 1);
    EXPECT_EQ(game.Game().body.mainLine.Count(), 3);
    EXPECT_EQ(list->FoundCount(), 4);
  });
}

// A header set whose game file was cut in half and whose header file lost its last
// records: the list shows "Read error" and the number for a header that cannot be
// read, and Load on a game whose moves are gone keeps the game in the game window and
// says that the game cannot be read.
TEST(ProgramDbWriteFaults, LoadingAGameThatCannotBeReadKeepsTheGameAndSaysSo) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "eco.pgn", base = f.config.folder / "eco";
  ASSERT_EQ(WriteNumberedEco(pgn).size(), static_cast<size_t>(kEcoGames));
  CopyIntoHeaderSet(f.services, pgn, base);
  const fs::path tqh = base.string() + ".tqh", tqg = base.string() + ".tqg";
  fs::resize_file(tqg, fs::file_size(tqg) / 2);
  // Record n of the header file starts at n record sizes; record 0 is the file's header.
  const uintmax_t recordSize = fs::file_size(tqh) / (kEcoGames + 1);
  fs::resize_file(tqh, recordSize * 2000 + 1);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, tqh, false);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), kEcoGames);
    EXPECT_EQ(list->TextsOfRow(1999).white, "Read error2000");
    EXPECT_TRUE(list->TextsOfRow(1999).readError);
    EXPECT_FALSE(list->TextsOfRow(1998).readError);

    GameManager& game = *app.Games();
    ASSERT_EQ(game.LoadGame(window.GetDatabase(), 5, 0, false), 0);
    const int plies = game.Game().body.mainLine.Count();
    f.services.calls.clear();
    f.services.numberAnswers = {1300};
    QTest::keyClick(list->Rows(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(list->CursorRow(), 1299);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 23));
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"),
              (std::vector<std::string>{"ErrorBox: " + GetMessageText(msg::M_DB_GAME_NOT_READ) + " 1300\n" +
                                        window.GetDatabase()->AsFileDatabase()->GetFullFilePath()}));
    EXPECT_EQ(game.Game().number, 5);
    EXPECT_EQ(game.Game().body.mainLine.Count(), plies);
    // A game before the cut loads as before.
    f.services.numberAnswers = {20};
    QTest::keyClick(list->Rows(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 23));
    EXPECT_EQ(game.Game().number, 20);
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox").size(), 1u);
  });
}

}  // namespace
}  // namespace zh::test
