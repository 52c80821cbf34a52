// A header set that may not be written, from the program's start-up: Delete, Save,
// Replace, Reorganise and F5 into it each keep their heading and say that the file
// cannot be written, naming it, and no file of the set changes.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/services.h"
#include "database/database.h"
#include "database/game/game_header.h"
#include "database/storage/header_record.h"
#include "dbwindow/ui/db_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "support/file_bytes.h"
#include "support/unwritable_file.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

void WriteLockedSetGames(const fs::path& path, int count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= count; ++i)
    out << "[Event \"club\"]\n[White \"W" << i << "\"]\n[Black \"B" << i
        << "\"]\n[Result \"*\"]\n\n1. e4 c5 2. Nf3 d6 3. d4 cxd4 *\n\n";
}

std::map<std::string, std::vector<uint8_t>> LockedSetFiles(const fs::path& folder, const std::string& stem) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().stem() == stem)
      files[entry.path().filename().string()] = FileBytes(entry.path());
  return files;
}

// The one error box since the calls were cleared: its heading, then the words for a
// file that cannot be written with a file of the set `base`.
void ExpectSaidNotWritable(RecordingServices& services, const std::string& heading, const fs::path& base) {
  const std::vector<std::string> errors = services.CallsStartingWith("ErrorBox");
  ASSERT_EQ(errors.size(), 1u) << heading << ::testing::PrintToString(services.calls);
  const std::string start = "ErrorBox: " + heading + "\n" + GetMessageText(msg::M_FILE_NOT_WRITABLE) + ": " +
                            base.string() + ".tq";
  EXPECT_EQ(errors[0].rfind(start, 0), 0u) << errors[0];
  services.calls.clear();
}

TEST(ProgramReadOnlySet, EveryWriteIntoASetThatMayNotBeWrittenSaysSoAndChangesNothing) {
  ProgramDbFixture f;
  const fs::path folder = fs::path(f.config.folder.path()) / "sets";
  fs::create_directories(folder);
  const fs::path base = folder / "club", pgn = folder / "six.pgn";
  WriteLockedSetGames(folder / "three.pgn", 3);
  CopyIntoHeaderSet(f.services, folder / "three.pgn", base);
  WriteLockedSetGames(pgn, 6);
  const auto before = LockedSetFiles(folder, "club");
  ASSERT_GE(before.size(), 3u);
  std::vector<std::unique_ptr<ScopedUnwritableFile>> locked;
  for (const auto& [name, bytes] : before) {
    locked.push_back(std::make_unique<ScopedUnwritableFile>((folder / name).string()));
    ASSERT_TRUE(locked.back()->Active()) << name;
  }
  const std::string tqh = base.string() + ".tqh";

  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, tqh, false);
    ASSERT_EQ(window.GetDatabase()->GetCount(), 3);
    f.services.calls.clear();

    // Delete on the first row: the box, and no mark.
    window.SelectRow(0);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 26));
    ExpectSaidNotWritable(f.services, GetMessageText(msg::M_DB_DELETE_ERROR) + " 1", base);
    GameHeader header;
    ASSERT_EQ(window.GetDatabase()->ReadHeader(1, header), 0);
    EXPECT_FALSE(header.record.IsDeleted());

    GameManager& game = *app.Games();
    QWidget* gameWindow = app.GameWindow();
    ASSERT_EQ(game.LoadGame(window.GetDatabase(), 2, 0, false), 0);
    game.gameModified = 1;
    QTest::keyClick(gameWindow, Qt::Key_S, Qt::ControlModifier);
    ExpectSaidNotWritable(f.services, "Save error", base);

    window.SelectRow(0);
    f.services.answers = {true};
    QTest::keyClick(gameWindow, Qt::Key_R, Qt::ControlModifier);
    ExpectSaidNotWritable(f.services, "Replace error", base);

    ASSERT_TRUE(ClickButton(window.ButtonBar(), 35));
    ExpectSaidNotWritable(f.services, GetMessageText(msg::M_REORG_ERROR), base);
    ASSERT_NE(window.GetDatabase(), nullptr);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 3);

    // F5 of a PGN file's games into the set.
    f.Open(window, pgn, true);
    window.List()->SelectAll();
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(tqh, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_F5);
    ExpectSaidNotWritable(f.services, "Save game error\ngame no 1", base);

    f.Open(window, tqh, false);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 3);
  });
  EXPECT_TRUE(LockedSetFiles(folder, "club") == before);
}

}  // namespace
}  // namespace zh::test
