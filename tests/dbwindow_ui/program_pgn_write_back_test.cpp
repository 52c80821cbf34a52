// A game written back into the PGN file it was read from, in the running program: Ctrl+R
// on a real game keeps the tags the file held for it that the program has no room for,
// writes what the user changed, and leaves every other game byte for byte; pgn-extract
// reads the file written.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "database/game/game_item.h"
#include "database/pgn/pgn_file.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "program/zelko_app.h"
#include "support/pgn_corpus.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

std::string ReplacedPgnText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Game 343 of the corpus: tags outside the reader's table (UTCDate, UTCTime, Variant,
// Opening) in the file's own order. The user loads it, renames White, and replaces it.
TEST(ProgramPgnWriteBack, ReplaceKeepsWhatTheFileHeldForTheGame) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "pychess.pgn";
  fs::copy_file(std::string(ZH_SOURCE_DIR) + "/tests/data/pychess_games.pgn", pgn);
  const std::string before = ReplacedPgnText(pgn);
  int64_t start = 0, end = 0, games = 0;
  std::string old;
  {
    FilePgn file(pgn.string(), false);
    games = file.GameCount();
    ASSERT_GE(games, 343);
    start = file.GetGameOffset(343);
    end = file.GetGameOffset(344);
    old = file.GameText(343);
  }
  ASSERT_NE(old.find("[UTCDate \"2017.01.31\"]"), std::string::npos) << old;
  const auto movetexts = PgnExtractMovetexts(ZH_PGN_EXTRACT, "-Wsan", pgn.string());
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, pgn, true);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    GameManager& game = *app.Games();
    ASSERT_EQ(game.LoadGame(window.GetDatabase(), 343, 0, false), 0);
    game.Game().header.white = TQPlayer("Lindqvist", "Eva");
    list->GoToRow(342);
    f.services.calls.clear();
    f.services.answers = {true};
    QTest::keyClick(app.GameWindow(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(list->FoundCount(), games);
  });
  const std::string after = ReplacedPgnText(pgn);
  // Every other game byte for byte.
  ASSERT_GT(after.size(), static_cast<size_t>(start));
  EXPECT_EQ(after.substr(0, static_cast<size_t>(start)), before.substr(0, static_cast<size_t>(start)));
  const std::string tail = before.substr(static_cast<size_t>(end));
  ASSERT_GE(after.size(), tail.size());
  EXPECT_EQ(after.substr(after.size() - tail.size()), tail);
  // The game as the file had it, but for the name the user changed.
  const std::string written = after.substr(static_cast<size_t>(start), after.size() - tail.size() - static_cast<size_t>(start));
  std::string expected = old;
  const std::string white = "[White \"Magnus Carlsen\"]";
  ASSERT_NE(expected.find(white), std::string::npos) << old;
  expected.replace(expected.find(white), white.size(), "[White \"Lindqvist, Eva\"]");
  EXPECT_EQ(written.substr(0, expected.size()), expected);
  for (const char* kept : {"[UTCDate \"2017.01.31\"]\n[UTCTime \"22:23:15\"]\n[Variant \"Standard\"]\n",
                           "[Opening \"Sicilian Defense: Scheveningen Variation, Classical Variation\"]\n"})
    EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
  // pgn-extract reads the same games with the same moves, this one with its tags.
  EXPECT_EQ(PgnExtractMovetexts(ZH_PGN_EXTRACT, "-Wsan", pgn.string()), movetexts);
  const std::string out = RunCommand(std::string(ZH_PGN_EXTRACT) + " -s -TwLindqvist " + pgn.string() + " 2>/dev/null");
  for (const char* tag : {"[UTCDate \"2017.01.31\"]", "[UTCTime \"22:23:15\"]", "[Variant \"Standard\"]",
                          "[Opening \"Sicilian Defense: Scheveningen Variation, Classical Variation\"]"})
    EXPECT_NE(out.find(tag), std::string::npos) << tag << "\n" << out;
}

}  // namespace
}  // namespace zh::test
