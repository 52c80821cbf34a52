// The words of a failed save, New or Open in the database window, from the program's
// start-up: each names its cause with the path it concerns (a full disk, a folder that
// is gone, a name too long, a file of the database missing), and every file stays as
// it was.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/services.h"
#include "database/database.h"
#include "database/file_database.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

void WriteSmallPgn(const fs::path& path, int count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= count; ++i)
    out << "[Event \"club\"]\n[White \"W" << i << "\"]\n[Black \"B" << i
        << "\"]\n[Result \"*\"]\n\n1. d4 d5 2. c4 e6 *\n\n";
}

std::map<std::string, std::vector<uint8_t>> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = FileBytes(entry.path());
  return files;
}

// Ctrl+S into a header set on a full disk: the box says that no space is left, with
// the file that could not grow, and the set's files read as before: the game is not
// in the set.
TEST(ProgramErrorWords, ASaveOnAFullDiskSaysNoSpaceIsLeftWithThePath) {
  ProgramDbFixture f;
  const fs::path folder = fs::path(f.config.folder.path()) / "sets";
  fs::create_directories(folder);
  const fs::path pgn = folder / "club.pgn", base = folder / "club";
  WriteSmallPgn(pgn, 6);
  CopyIntoHeaderSet(f.services, pgn, base);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, base.string() + ".tqh", false);
    GameManager& game = *app.Games();
    ASSERT_EQ(game.LoadGame(window.GetDatabase(), 2, 0, false), 0);
    f.services.calls.clear();
    game.gameModified = 1;
    {
      // No file may grow: the game's body is the first thing that does not fit.
      ScopedFileSizeLimit full(fs::file_size(base.string() + ".tqg"));
      ASSERT_TRUE(full.Active());
      QTest::keyClick(app.GameWindow(), Qt::Key_S, Qt::ControlModifier);
    }
    const std::vector<std::string> errors = f.services.CallsStartingWith("ErrorBox");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(f.services.calls);
    const std::string head = "ErrorBox: Save error\n" + GetMessageText(msg::M_FILE_NO_SPACE) + ": " + folder.string() + "/club.";
    EXPECT_EQ(errors[0].rfind(head, 0), 0u) << errors[0];
    EXPECT_EQ(window.GetDatabase()->GetCount(), 6);
  });
}

// New with a name longer than the file system takes, and Ctrl+O of a set whose players
// file is gone: each box names its cause with the path, and nothing is made.
TEST(ProgramErrorWords, NewWithANameTooLongAndOpenWithAFileMissingNameTheirCause) {
  ProgramDbFixture f;
  const fs::path folder = fs::path(f.config.folder.path()) / "sets";
  fs::create_directories(folder);
  const fs::path pgn = folder / "club.pgn", base = folder / "club";
  WriteSmallPgn(pgn, 3);
  CopyIntoHeaderSet(f.services, pgn, base);
  fs::remove(base.string() + ".tqp");
  const auto before = FolderFiles(folder);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    const fs::path longName = folder / std::string(300, 'n');
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(longName, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    std::vector<std::string> errors = f.services.CallsStartingWith("ErrorBox");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(errors[0].rfind("ErrorBox: " + GetMessageText(msg::M_FILE_NAME_TOO_LONG) + ": " + longName.string(), 0), 0u)
        << errors[0];

    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(base.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"),
              std::vector<std::string>{"ErrorBox: " + GetMessageText(msg::M_FILE_OF_DATABASE_MISSING) + ": " +
                                       base.string() + ".tqp"});
  });
  EXPECT_TRUE(FolderFiles(folder) == before);
}

// The set's folder removed while the window shows it: Ctrl+S says that the folder does
// not exist, naming it.
TEST(ProgramErrorWords, ASaveIntoAFolderThatIsGoneSaysSo) {
  ProgramDbFixture f;
  const fs::path folder = fs::path(f.config.folder.path()) / "gone";
  fs::create_directories(folder);
  const fs::path pgn = folder / "club.pgn";
  WriteSmallPgn(pgn, 3);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, pgn, true);
    GameManager& game = *app.Games();
    ASSERT_EQ(game.LoadGame(window.GetDatabase(), 2, 0, false), 0);
    fs::remove_all(folder);
    f.services.calls.clear();
    game.gameModified = 1;
    QTest::keyClick(app.GameWindow(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"),
              std::vector<std::string>{"ErrorBox: Save error\n" + GetMessageText(msg::M_FILE_FOLDER_GONE) + ": " +
                                       folder.string()});
  });
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace zh::test
