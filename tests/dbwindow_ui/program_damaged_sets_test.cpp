// Header sets with damaged or missing files, from the program's start-up: New over a
// set whose header file is gone asks before it empties the games that remain; zeroed
// header records list as read errors and F5 copies the other games, each with its own
// names, counting the damaged ones; a save into a set whose header file lost its end
// goes where the file ends; a typed extension of a kind decides what New makes.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/services.h"
#include "database/database.h"
#include "database/file_database.h"
#include "database/game/game_item.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "support/file_bytes.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kSetRecordSize = 46;

// `count` games, game i between "White<i>" and "Black<i>".
void WriteNamedGames(const fs::path& path, int count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= count; ++i)
    out << "[Event \"club\"]\n[White \"White" << i << "\"]\n[Black \"Black" << i
        << "\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n";
}

// The files of a folder whose stem is `stem`, with their bytes.
std::map<std::string, std::vector<uint8_t>> FilesOf(const fs::path& folder, const std::string& stem) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().stem() == stem) files[entry.path().filename().string()] = FileBytes(entry.path());
  return files;
}

struct DamagedSetFixture : ProgramDbFixture {
  fs::path folder = config.folder.path();
  fs::path base = folder / "club";
  fs::path tqh = folder / "club.tqh";
  // A set of 20 games made from a PGN file through New and a copy.
  DamagedSetFixture() {
    const fs::path source = folder / "source.pgn";
    WriteNamedGames(source, 20);
    CopyIntoHeaderSet(services, source, base);
    services.calls.clear();
  }
};

// The header file deleted, New with the set's name: the question names the game file,
// No keeps every file as it was and nothing is opened; Yes then makes the empty set.
TEST(ProgramDamagedSets, NewOverASetWithoutItsHeaderFileAsksAndNoKeepsItsGames) {
  DamagedSetFixture f;
  fs::remove(f.tqh);
  const auto before = FilesOf(f.folder, "club");
  ASSERT_GT(before.at("club.tqg").size(), 100u);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    Database* shown = window.GetDatabase();
    f.services.answers = {false};
    f.services.fileDialogAnswers = {Chosen(f.base, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    const std::vector<std::string> asked = f.services.CallsStartingWith("AskYesNo");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(GetMessageText(msg::M_NEW_DATABASE_EMPTIES_FILES)), std::string::npos);
    for (const char* name : {"club.tqg", "club.tqa", "club.tqp"})
      EXPECT_NE(asked[0].find((f.folder / name).string()), std::string::npos) << name;
    EXPECT_EQ(window.GetDatabase(), shown);
    EXPECT_TRUE(FilesOf(f.folder, "club") == before);

    f.services.calls.clear();
    f.services.answers = {true};
    f.services.fileDialogAnswers = {Chosen(f.base, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 0);
    EXPECT_TRUE(fs::exists(f.tqh));
  });
}

// Records 5-8 of the header file zeroed and record 12 of kind 2: the open says that
// five items cannot be read, and the list shows them as read errors; F5 of all rows into a new PGN file writes the 15 other games, each with
// its own players, and the box counts the five among the games not copied. Load on a
// damaged row says that the game cannot be read. The set's files stay as they were.
TEST(ProgramDamagedSets, ZeroedRecordsAreReadErrorsThatACopyCountsAndNeverWrites) {
  DamagedSetFixture f;
  {
    std::fstream file(f.tqh, std::ios::in | std::ios::out | std::ios::binary);
    for (int n : {5, 6, 7, 8, 12}) {
      std::string record(kSetRecordSize, '\0');
      if (n == 12) record[0] = 2;
      file.seekp(static_cast<std::streamoff>(n * kSetRecordSize));
      file.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
  }
  const auto before = FilesOf(f.folder, "club");
  const fs::path out = f.folder / "out";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(out, 3, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    f.services.calls.clear();
    f.Open(window, f.tqh, false);
    // The open says once how many items cannot be read.
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_DB_RECORDS_NOT_READ) + " 5\n" +
                                       window.GetDatabase()->AsFileDatabase()->GetFullFilePath()});
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 20);
    for (int row = 0; row < 20; ++row) {
      const bool damaged = row == 4 || row == 5 || row == 6 || row == 7 || row == 11;
      EXPECT_EQ(list->TextsOfRow(row).readError, damaged) << row;
    }
    GameManager& game = *app.Games();
    f.services.calls.clear();
    EXPECT_NE(game.LoadGame(window.GetDatabase(), 6, 0, false), 0);

    window.List()->SelectAll();
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(out.string() + ".pgn", 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_GAMES_NOT_COPIED) + " 5"});
  });
  EXPECT_TRUE(FilesOf(f.folder, "club") == before);
  std::vector<std::string> whites;
  std::ifstream in(out.string() + ".pgn");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[White \"", 0) == 0) whites.push_back(line.substr(8, line.find('"', 8) - 8));
  std::vector<std::string> expected;
  for (int i = 1; i <= 20; ++i)
    if (i < 5 || (i > 8 && i != 12)) expected.push_back("White" + std::to_string(i));
  EXPECT_EQ(whites, expected);
}

// The header file's stored count raised from 20 to 50 items: the open says it in one
// box, the damaged file with the 30 items counted past its end, and no box of items
// that cannot be read.
TEST(ProgramDamagedSets, AHeaderCountRaisedPastTheFileIsSaidInOneBox) {
  DamagedSetFixture f;
  {
    std::fstream file(f.tqh, std::ios::in | std::ios::out | std::ios::binary);
    const char next[3] = {0, 0, 51};  // the stored next record number, big-endian
    file.seekp(7);
    file.write(next, 3);
  }
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.services.calls.clear();
    f.Open(window, f.tqh, false);
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_DB_FILE_END_WRONG) + " club.tqh\n" +
                                       GetMessageText(msg::M_DB_ITEMS_PAST_HEADER_END) + " 30\n" +
                                       window.GetDatabase()->AsFileDatabase()->GetFullFilePath()});
  });
}

// The header file cut inside its 15th record: the list shows rows 15-20 as read
// errors; Ctrl+S of a loaded game goes in as game 15, where the file ends, and the
// list then shows 15 games that all read.
TEST(ProgramDamagedSets, ASaveIntoAHeaderFileCutShortGoesWhereTheFileEnds) {
  DamagedSetFixture f;
  fs::resize_file(f.tqh, 15 * kSetRecordSize + 7);
  const std::vector<uint8_t> records = FileBytes(f.tqh);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, f.tqh, false);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 20);
    EXPECT_TRUE(list->TextsOfRow(14).readError);
    GameManager& game = *app.Games();
    ASSERT_EQ(game.LoadGame(window.GetDatabase(), 3, 0, false), 0);
    f.services.calls.clear();
    game.gameModified = 1;
    QTest::keyClick(app.GameWindow(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 15);
    f.services.calls.clear();
    f.Open(window, f.tqh, false);
    EXPECT_TRUE(f.services.CallsStartingWith("WarningBox").empty());
    list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 15);
    for (int row = 0; row < 15; ++row) EXPECT_FALSE(list->TextsOfRow(row).readError) << row;
    EXPECT_EQ(list->TextsOfRow(14).white, list->TextsOfRow(2).white);
  });
  const std::vector<uint8_t> after = FileBytes(f.tqh);
  ASSERT_EQ(after.size(), 16 * kSetRecordSize);
  EXPECT_TRUE(std::equal(records.begin() + kSetRecordSize, records.begin() + 15 * kSetRecordSize,
                         after.begin() + kSetRecordSize));
}

// Ctrl+X with "export.pgn" typed under the default filter (the program's own sets):
// a PGN file is made, and no set of that name.
TEST(ProgramDamagedSets, NewWithATypedPgnExtensionMakesAPgnFile) {
  ProgramDbFixture f;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.config.folder / "export.pgn", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    EXPECT_EQ(window.GetDatabase()->AsFileDatabase()->GetKind(), TQFileDatabase::kPgn);
  });
  EXPECT_TRUE(fs::exists(f.config.folder / "export.pgn"));
  for (const auto& entry : fs::directory_iterator(f.config.folder.path()))
    EXPECT_NE(entry.path().extension().string().rfind(".tq", 0), 0u) << entry.path();
}

}  // namespace
}  // namespace zh::test
