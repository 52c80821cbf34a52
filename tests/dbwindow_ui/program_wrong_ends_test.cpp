// Sets with damaged annotation files, from the program's start-up: an annotation file
// whose header was zeroed is named on open, and a save of a commented game goes after
// its last byte, so that every other game keeps its annotations; a game whose
// annotation block is damaged loads with its moves and a word, and F5 copies it.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/services.h"
#include "database/database.h"
#include "database/file_database.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "support/file_bytes.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

constexpr int kGames = 12;

// `count` games, game i between "White<i>" and "Black<i>" with the comment "note <i>"
// after 1.e4.
void WriteCommentedGames(const fs::path& path, int count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= count; ++i)
    out << "[Event \"club\"]\n[White \"White" << i << "\"]\n[Black \"Black" << i
        << "\"]\n[Result \"*\"]\n\n1. e4 {note " << i << "} e5 2. Nf3 Nc6 *\n\n";
}

struct NotesSetFixture : ProgramDbFixture {
  fs::path folder = config.folder.path();
  fs::path base = folder / "notes";
  fs::path tqa = folder / "notes.tqa";
  fs::path tqh = folder / "notes.tqh";
  NotesSetFixture() {
    const fs::path source = folder / "source.pgn";
    WriteCommentedGames(source, kGames);
    CopyIntoHeaderSet(services, source, base);
    services.calls.clear();
  }
};

// The comment after 1.e4 of game n as the list's Load puts it in the game window.
std::string LoadedNote(ZelkoApp& app, GamesListWindow& list, int n) {
  list.GoToRow(n - 1);
  QTest::keyClick(list.Rows(), Qt::Key_Return);
  const TQGame& game = app.Games()->Game();
  if (game.number != n || game.body.mainLine.Count() < 1) return "(not loaded)";
  return CommentAfter(*game.body.mainLine.GetMove(0));
}

// The first ten bytes of the annotation file zeroed: Ctrl+O says that the set is
// damaged and names the file; Ctrl+S of a loaded commented game appends its block
// after the file's last byte (every byte before stays), and each game loads with its
// own comment, the saved one too.
TEST(ProgramWrongEnds, ASaveIntoAZeroedAnnotationFileKeepsEveryOtherGamesNotes) {
  NotesSetFixture f;
  {
    std::fstream file(f.tqa, std::ios::in | std::ios::out | std::ios::binary);
    const std::string zeros(10, '\0');
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  const std::vector<uint8_t> before = FileBytes(f.tqa);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, f.tqh, false);
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_DB_FILE_END_WRONG) +
                                       " notes.tqa\n" +
                                       window.GetDatabase()->AsFileDatabase()->GetFullFilePath()});
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(LoadedNote(app, *list, 3), "note 3");
    f.services.calls.clear();
    app.Games()->gameModified = 1;
    QTest::keyClick(app.GameWindow(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    ASSERT_EQ(window.GetDatabase()->GetCount(), kGames + 1);
    list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    for (int n = 1; n <= kGames; ++n) EXPECT_EQ(LoadedNote(app, *list, n), "note " + std::to_string(n)) << n;
    EXPECT_EQ(LoadedNote(app, *list, kGames + 1), "note 3");
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty());
    EXPECT_TRUE(f.services.CallsStartingWith("WarningBox").empty());
  });
  const std::vector<uint8_t> after = FileBytes(f.tqa);
  ASSERT_GT(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin() + 10, before.end(), after.begin() + 10));
}

// The block of game 4 given another game's number: the list's Load shows the game's
// moves without its annotations and says so once; F5 of the game into a PGN file
// copies its moves.
TEST(ProgramWrongEnds, AGameWithADamagedAnnotationBlockLoadsItsMovesAndIsCopied) {
  NotesSetFixture f;
  const std::vector<uint8_t> tqa = FileBytes(f.tqa);
  // Blocks follow the ten-byte header in game order, each opened by its game's number.
  uint64_t at = 10;
  for (int n = 1; n < 4; ++n)
    at += uint64_t{tqa[at + 10]} << 24 | uint64_t{tqa[at + 11]} << 16 | uint64_t{tqa[at + 12]} << 8 | tqa[at + 13];
  ASSERT_EQ(tqa[at + 2], 4) << "the prolog of game 4";
  {
    std::fstream file(f.tqa, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at + 2));
    file.put(9);
  }
  const fs::path out = f.folder / "out";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(out, 3, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    f.Open(window, f.tqh, false);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    f.services.calls.clear();
    EXPECT_EQ(LoadedNote(app, *list, 4), "");
    EXPECT_EQ(app.Games()->Game().body.mainLine.Count(), 4);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty());
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_DB_GAME_NOTES_NOT_READ) + " 4\n" +
                                       window.GetDatabase()->AsFileDatabase()->GetFullFilePath()});

    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(out.string() + ".pgn", 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_TRUE(f.services.CallsStartingWith("WarningBox").empty()) << ::testing::PrintToString(f.services.calls);
  });
  std::ifstream in(out.string() + ".pgn");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[White \"White4\"]"), std::string::npos);
  EXPECT_NE(text.find("1. e4 e5 2. Nf3 Nc6"), std::string::npos) << text;
}

}  // namespace
}  // namespace zh::test
