// A copy into a header set that a killed process left unfinished, from the program's
// start-up: the open rolls the unfinished batch back and says how many games the set
// holds now; a set closed in good order says nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/services.h"
#include "database/database.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/killed_child.h"
#include "database/pgn/pgn_database.h"
#include "dbwindow/ui/db_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

void WriteCutCopyGames(const fs::path& path, int count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= count; ++i)
    out << "[Event \"club\"]\n[White \"W" << i << "\"]\n[Black \"B" << i
        << "\"]\n[Result \"*\"]\n\n1. e4 c5 2. Nf3 d6 3. d4 cxd4 *\n\n";
}

TEST(ProgramUnfinishedCopy, OpeningASetWhoseCopyWasCutShortSaysWhatItHolds) {
  ProgramDbFixture f;
  const fs::path folder = fs::path(f.config.folder.path()) / "sets";
  fs::create_directories(folder);
  const fs::path cut = folder / "cut", whole = folder / "whole";
  WriteCutCopyGames(folder / "three.pgn", 3);
  WriteCutCopyGames(folder / "six.pgn", 6);
  CopyIntoHeaderSet(f.services, folder / "three.pgn", cut);
  CopyIntoHeaderSet(f.services, folder / "three.pgn", whole);
  // A process copies the six games into the set, one batch open and its pages on disk,
  // and ends without closing anything, as a kill leaves it.
  const ChildOutcome child = RunChild([&](const std::function<void(int)>& report) {
    PgnDatabase source((folder / "six").string(), false);
    TqgDatabase set(cut.string(), false);
    if (set.ErrorState() != 0 || set.CheckDiskSpace(source, 6) != 0) _exit(4);
    for (int n = 1; n <= 6; ++n) {
      TQGame game;
      if (source.ReadGame(n, game, false) != 0 || set.AppendGame(game) != 0) _exit(5);
      report(n);
    }
    set.FlushAll();
    _exit(0);
  });
  ASSERT_TRUE(child.ok);
  ASSERT_EQ(child.reported, 6);
  ASSERT_TRUE(fs::exists(cut.string() + ".tqj"));

  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.services.calls.clear();
    f.Open(window, whole.string() + ".tqh", false);
    EXPECT_TRUE(f.services.CallsStartingWith("WarningBox").empty()) << ::testing::PrintToString(f.services.calls);

    f.Open(window, cut.string() + ".tqh", false);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 3);
    const std::vector<std::string> warnings = f.services.CallsStartingWith("WarningBox");
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(warnings[0], "WarningBox: " + GetMessageText(msg::M_DB_COPY_CUT_SHORT) + " 3 " +
                               GetMessageText(msg::M_DB_COPY_CUT_SHORT_GAMES) + "\n" +
                               window.GetDatabase()->AsFileDatabase()->GetFullFilePath());
  });
  EXPECT_FALSE(fs::exists(cut.string() + ".tqj"));
}

}  // namespace
}  // namespace zh::test
