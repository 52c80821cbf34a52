// PGN files that other programs touch or that come from elsewhere, from the program's
// start-up: a copy from a file cut while it is open logs its unreadable games once, by
// the file's own name; opening the shown file again reads it again; the commands a PGN
// file cannot take say so; a save after a last game left open is refused; a UTF-16
// file is refused on open with its encoding named; the database that another start of
// the program holds is in use.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTest>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/services.h"
#include "database/database.h"
#include "database/pgn/pgn_file.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "support/file_bytes.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

std::string Games(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "[Event \"game " + std::to_string(i) + "\"]\n[White \"W" + std::to_string(i) +
            "\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n";
  return text;
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The lines of the technical log that start with `head`.
std::vector<std::string> LogLines(const ProgramDbFixture& f, const std::string& head) {
  std::ifstream in(fs::path(f.config.folder.path()) / "zelkohome" / "protocol.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(head, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// F5 from a PGN file that another program cut after game 10 while the window shows it:
// the ten games go over, and the thirty that are gone take one line of the technical
// log, which names the file as it is on disk.
TEST(ProgramOutsideFiles, ACopyFromAPgnCutWhileItIsOpenLogsItsLostGamesOnceByTheFilesName) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "c1.pgn", copy = f.config.folder / "copy";
  Write(pgn, Games(40));
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(copy, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    f.Open(window, pgn, true);
    EXPECT_EQ(window.GetDatabase()->GetFilePath(), pgn.string());
    fs::resize_file(pgn, static_cast<uintmax_t>(FilePgn(pgn.string(), false).GetGameOffset(11)));
    window.List()->SelectAll();
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(copy.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_GAMES_NOT_COPIED) + " 30"});
    f.Open(window, copy.string() + ".tqh", false);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 10);
  });
  EXPECT_EQ(LogLines(f, "Load game error"),
            std::vector<std::string>{"Load game error: 11 to 40 (30 games) from " + pgn.string()});
}

// Another program appends two games to the PGN file that the window shows; Ctrl+O of
// the same file reads it again and lists all five.
TEST(ProgramOutsideFiles, OpeningTheShownPgnAgainShowsWhatAnotherProgramAdded) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "shared.pgn";
  Write(pgn, Games(3));
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, pgn, true);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 3);
    std::ofstream(pgn, std::ios::binary | std::ios::app) << Games(2);
    f.Open(window, pgn, true);
    list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->FoundCount(), 5);
    EXPECT_EQ(list->TextsOfRow(4).white, "W2");
  });
}

// Delete, W (the header), F2 (medals), Write ratings and Clear ratings on a PGN file:
// each says that it works only with the program's own kind of database, and the file
// stays as it was.
TEST(ProgramOutsideFiles, CommandsThatAPgnFileCannotTakeSaySo) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "club.pgn";
  Write(pgn, Games(3));
  const std::vector<uint8_t> before = FileBytes(pgn);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, pgn, true);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    list->GoToRow(1);
    f.services.calls.clear();
    QTest::keyClick(list->Rows(), Qt::Key_Delete);
    QTest::keyClick(list->Rows(), Qt::Key_W);
    QTest::keyClick(list->Rows(), Qt::Key_F2);
    for (const int item : {MenuGAMELIST::kWriteElos, MenuGAMELIST::kClearElos}) {
      f.services.answers = {true};
      list->RunMenuItem(item);
    }
    const std::string refusal = "ErrorBox: " + GetMessageText(msg::M_DB_NOT_OWN_KIND);
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"), std::vector<std::string>(5, refusal));
    EXPECT_TRUE(f.services.CallsStartingWith("AskOkCancel").empty());
  });
  EXPECT_TRUE(FileBytes(pgn) == before);
}

// A PGN file whose last game stops inside a comment, or inside a variation: Ctrl+S
// stores nothing, a box says why and names the file, the file stays as it was byte for
// byte and the list keeps its one game.
TEST(ProgramOutsideFiles, ASaveAfterALastGameLeftInsideACommentOrVariationIsRefused) {
  ProgramDbFixture f;
  const std::string open[] = {"{a note cut off", "(1... c5 2. Nf3"};
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    for (size_t i = 0; i < std::size(open); ++i) {
      SCOPED_TRACE(open[i]);
      const fs::path pgn = f.config.folder / ("cut" + std::to_string(i) + ".pgn");
      Write(pgn, "[Event \"one\"]\n[Result \"*\"]\n\n1. e4 e5 " + open[i]);
      const std::vector<uint8_t> before = FileBytes(pgn);
      f.Open(window, pgn, true);
      auto* list = dynamic_cast<GamesListWindow*>(window.List());
      ASSERT_NE(list, nullptr);
      GameManager& game = *app.Games();
      ASSERT_EQ(game.LoadGame(window.GetDatabase(), 1, 0, false), 0);
      game.gameModified = 1;
      f.services.calls.clear();
      QTest::keyClick(app.GameWindow(), Qt::Key_S, Qt::ControlModifier);
      EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"),
                std::vector<std::string>{"ErrorBox: " + GetMessageText(msg::M_PGN_LAST_GAME_OPEN) + "\n" +
                                         pgn.string()});
      EXPECT_TRUE(FileBytes(pgn) == before);
      EXPECT_EQ(list->FoundCount(), 1);
      EXPECT_EQ(game.gameModified, 1);
    }
  });
}

// Ctrl+O of a UTF-16 PGN file in either byte order: a box names the encoding and the
// file, the window keeps the database it shows, and the file stays as it was.
TEST(ProgramOutsideFiles, AUtf16PgnIsRefusedOnOpenWithItsEncodingNamed) {
  ProgramDbFixture f;
  const fs::path shown = f.config.folder / "shown.pgn";
  Write(shown, Games(2));
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, shown, true);
    const Database* kept = window.GetDatabase();
    for (const bool little : {true, false}) {
      const fs::path pgn = f.config.folder / (little ? "le.pgn" : "be.pgn");
      std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
      for (const char c : Games(2)) bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
      Write(pgn, bytes);
      f.services.calls.clear();
      f.services.fileDialogAnswers = {Chosen(pgn, 2, "*.PGN")};
      QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
      EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"),
                std::vector<std::string>{"ErrorBox: Cannot read a PGN file in UTF-16 (save it as UTF-8): " +
                                         pgn.string()});
      EXPECT_EQ(window.GetDatabase(), kept);
      std::ifstream in(pgn, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    }
  });
}

// A second start of the program while the first shows the user's database: the window
// says that the database is in use and stays empty, and no file of the database changes.
TEST(ProgramOutsideFiles, TheDatabaseThatAnotherStartHoldsIsInUse) {
  ProgramDbFixture f;
  std::string tqh;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    ASSERT_NE(window.GetDatabase(), nullptr);
    tqh = window.GetDatabase()->AsFileDatabase()->GetFullFilePath();
  });
  ASSERT_TRUE(fs::exists(tqh));
  const fs::path folder = fs::path(tqh).parent_path();
  std::vector<std::pair<fs::path, std::vector<uint8_t>>> before;
  for (const auto& entry : fs::directory_iterator(folder)) before.emplace_back(entry.path(), FileBytes(entry.path()));
  // The first program's lock on the header file, on a description of its own.
  const int held = open(tqh.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  f.services.calls.clear();
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    EXPECT_EQ(window.GetDatabase(), nullptr);
  });
  close(held);
  EXPECT_EQ(f.services.CallsStartingWith("ErrorBox: Database"),
            std::vector<std::string>{"ErrorBox: Database is in use by another program: " + tqh});
  for (const auto& [path, bytes] : before) EXPECT_TRUE(FileBytes(path) == bytes) << path;
}

}  // namespace
}  // namespace zh::test
