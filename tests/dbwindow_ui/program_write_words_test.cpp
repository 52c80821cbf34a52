// The words of the database window's writes on a full disk, from the program's
// start-up: F5 into a header set, the openings key (Ctrl+K) and an archive (Ctrl+Z)
// each keep their heading and say after it that no space is left, with the file that
// could not grow; the set keeps its games, and the key and the archive leave every file
// as it was.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/services.h"
#include "database/database.h"
#include "dbwindow/ui/db_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

void WriteGames(const fs::path& path, int count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= count; ++i)
    out << "[Event \"club\"]\n[White \"W" << i << "\"]\n[Black \"B" << i
        << "\"]\n[Result \"*\"]\n\n1. e4 c5 2. Nf3 d6 3. d4 cxd4 *\n\n";
}

std::map<std::string, std::vector<uint8_t>> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = FileBytes(entry.path());
  return files;
}

// A header set `base` of three games beside a PGN file of six, in a folder of its own.
struct FullDiskFixture : ProgramDbFixture {
  FullDiskFixture() {
    fs::create_directories(folder);
    WriteGames(folder / "three.pgn", 3);
    CopyIntoHeaderSet(services, folder / "three.pgn", base);
    WriteGames(pgn, 6);
  }
  std::string NoSpace(const std::string& file) const { return GetMessageText(msg::M_FILE_NO_SPACE) + ": " + file; }

  fs::path folder = fs::path(config.folder.path()) / "sets";
  fs::path base = folder / "club";
  fs::path pgn = folder / "six.pgn";
};

// The box names the game that did not fit, and the set holds its own three games only:
// the copy's games before it went with the failed write.
TEST(ProgramWriteWords, F5IntoAHeaderSetOnAFullDiskSaysNoSpaceAfterItsHeading) {
  FullDiskFixture f;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, f.pgn, true);
    window.List()->SelectAll();
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(f.base.string() + ".tqh", 1, "*.TQH")};
    {
      // No file of the set may grow: the smallest of them is the limit.
      uintmax_t smallest = UINTMAX_MAX;
      for (const auto& [name, bytes] : FolderFiles(f.folder))
        if (name.rfind("club.", 0) == 0) smallest = std::min<uintmax_t>(smallest, bytes.size());
      ScopedFileSizeLimit full(smallest);
      ASSERT_TRUE(full.Active());
      QTest::keyClick(&window, Qt::Key_F5);
    }
    const std::vector<std::string> errors = f.services.CallsStartingWith("ErrorBox");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(f.services.calls);
    const std::smatch words = [&] {
      std::smatch m;
      std::regex_match(errors[0], m, std::regex("ErrorBox: Save game error\ngame no (\\d+)\n(.*)"));
      return m;
    }();
    ASSERT_EQ(words.size(), 3u) << errors[0];
    EXPECT_EQ(words[2].str().rfind(f.NoSpace(f.base.string() + ".tq"), 0), 0u) << errors[0];
    EXPECT_GE(std::stoi(words[1].str()), 1);
    f.Open(window, f.base.string() + ".tqh", false);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 3);
  });
}

// From one header set into another the games go over in blocks: on a full disk the
// copy's heading is followed by the cause with the file that could not grow, the last
// word says that no game was copied, and the set keeps its own three games.
TEST(ProgramWriteWords, F5FromOneHeaderSetIntoAnotherOnAFullDiskSaysNoSpaceAfterItsHeading) {
  FullDiskFixture f;
  const fs::path source = f.config.folder.path() / fs::path("six");
  CopyIntoHeaderSet(f.services, f.pgn, source);
  const auto before = FolderFiles(f.folder);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, source.string() + ".tqh", false);
    window.List()->SelectAll();
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(f.base.string() + ".tqh", 1, "*.TQH")};
    {
      uintmax_t smallest = UINTMAX_MAX;
      for (const auto& [name, bytes] : before)
        if (name.rfind("club.", 0) == 0) smallest = std::min<uintmax_t>(smallest, bytes.size());
      ScopedFileSizeLimit full(smallest);
      ASSERT_TRUE(full.Active());
      QTest::keyClick(&window, Qt::Key_F5);
    }
    const std::vector<std::string> errors = f.services.CallsStartingWith("ErrorBox");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(f.services.calls);
    const std::string start = "ErrorBox: Library error during import\n" + f.NoSpace(f.base.string() + ".tq");
    EXPECT_EQ(errors[0].rfind(start, 0), 0u) << errors[0];
    // No game was kept: the last word says so, not "0 games copied".
    const std::vector<std::string> infos = f.services.CallsStartingWith("InfoBox");
    ASSERT_EQ(infos.size(), 1u) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(infos[0].rfind("InfoBox: " + GetMessageText(msg::M_COPY_NONE_COPIED) + " ", 0), 0u) << infos[0];
    f.Open(window, f.base.string() + ".tqh", false);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 3);
  });
}

// Ctrl+R of a game of a header set on a full disk: the replace's first write goes into a
// working file beside the set, which the user never named; the box names the set.
TEST(ProgramWriteWords, AReplaceOnAFullDiskNamesTheSetNotItsWorkingFile) {
  FullDiskFixture f;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, f.base.string() + ".tqh", false);
    GameManager& game = *app.Games();
    ASSERT_EQ(game.LoadGame(window.GetDatabase(), 2, 0, false), 0);
    game.gameModified = 1;
    window.SelectRow(1);
    f.services.calls.clear();
    f.services.answers = {true};
    {
      ScopedFileSizeLimit full(1);
      ASSERT_TRUE(full.Active());
      QTest::keyClick(app.GameWindow(), Qt::Key_R, Qt::ControlModifier);
    }
    const std::vector<std::string> errors = f.services.CallsStartingWith("ErrorBox");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(errors[0].rfind("ErrorBox: Replace error\n" + f.NoSpace(f.base.string() + "."), 0), 0u) << errors[0];
    EXPECT_EQ(errors[0].find(".cy"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("__TMP"), std::string::npos) << errors[0];
    EXPECT_EQ(window.GetDatabase()->GetCount(), 3);
  });
}

TEST(ProgramWriteWords, TheOpeningsKeyAndAnArchiveOnAFullDiskSayNoSpaceAfterTheirHeadings) {
  FullDiskFixture f;
  const auto before = FolderFiles(f.folder);
  const std::string archive = (f.folder / "club.tqv").string();
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, f.base.string() + ".tqh", false);
    f.services.calls.clear();
    {
      // The standard key is far larger than this.
      ScopedFileSizeLimit full(64);
      ASSERT_TRUE(full.Active());
      QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    }
    std::vector<std::string> errors = f.services.CallsStartingWith("ErrorBox");
    ASSERT_FALSE(errors.empty()) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(errors[0], "ErrorBox: Cannot create openings key\n" + f.NoSpace(f.base.string() + ".cko"));

    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(archive, 1, "*.tqv")};
    {
      ScopedFileSizeLimit full(64);
      ASSERT_TRUE(full.Active());
      QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    }
    errors = f.services.CallsStartingWith("ErrorBox");
    EXPECT_EQ(errors, std::vector<std::string>{"ErrorBox: " + GetMessageText(msg::M_ARCHIVE_FAILED) + "\n" +
                                               f.NoSpace(archive)})
        << ::testing::PrintToString(f.services.calls);
  });
  EXPECT_TRUE(FolderFiles(f.folder) == before);
}

}  // namespace
}  // namespace zh::test
