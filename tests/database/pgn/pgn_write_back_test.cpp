// A game written back into the PGN file it was read from keeps what the file held for
// it that the program did not change: tags outside the reader's table, values longer
// than the game record holds, characters outside its code page, the FEN as written and
// the movetext as written; pgn-extract reads the file written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/temp_dir.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/pgn/pgn_database.h"
#include "support/pgn_corpus.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWriteBackFirst = "[Event \"one\"]\n[Result \"*\"]\n\n1. e4 e5 *\n\n";
// Tags the reader has no room for, or keeps only in part, and a FEN with its clocks.
constexpr const char* kWriteBackSecondTags =
    "[Event \"The Hundred and Twenty-Third Open Championship of the Club\"]\n"
    "[Site \"Saint Petersburg, Russian Federation\"]\n"
    "[Date \"2017.01.31\"]\n"
    "[Round \"3\"]\n"
    "[White \"Ivanov, Petr\"]\n"
    "[Black \"Smith \xF0\x9F\x98\x80, Anna\"]\n"
    "[Result \"*\"]\n"
    "[UTCDate \"2017.01.31\"]\n"
    "[UTCTime \"22:23:15\"]\n"
    "[Variant \"From Position\"]\n"
    "[SetUp \"1\"]\n"
    "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 7 40\"]\n"
    "[Opening \"King and pawn \xF0\x9F\x98\x80\"]\n";
constexpr const char* kWriteBackSecondMoves = "\n40. e4 {a comment \xF0\x9F\x98\x80} Kd7 *\n\n";
constexpr const char* kWriteBackThird = "[Event \"three\"]\n[Result \"1-0\"]\n\n1. d4 d5 1-0\n";

std::string WriteBackFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string WriteBackReplaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class PgnWriteBack : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = (scratch_.Path() / "games").string();
    original_ = std::string(kWriteBackFirst) + kWriteBackSecondTags + kWriteBackSecondMoves + kWriteBackThird;
    std::ofstream(base_ + ".pgn", std::ios::binary) << original_;
  }
  std::string File() const { return WriteBackFileText(base_ + ".pgn"); }

  test::RecordingServices services_;
  test::TempDir scratch_;
  std::string base_;
  std::string original_;
};

TEST_F(PgnWriteBack, WhatTheUserDidNotChangeStaysAsTheFileHadIt) {
  PgnDatabase db(base_, false);
  ASSERT_EQ(db.GetCount(), 3);
  TQGame game;
  ASSERT_EQ(db.ReadGame(2, game, true), kDbDone);

  // Unchanged: the file stays byte for byte.
  ASSERT_EQ(db.ReplaceGame(2, game), kDbDone);
  EXPECT_EQ(File(), original_);

  // A changed name: its tag alone is written anew.
  game.header.white.SetLastName("Petrov");
  ASSERT_EQ(db.ReplaceGame(2, game), kDbDone);
  const std::string renamed = WriteBackReplaced(original_, "[White \"Ivanov, Petr\"]", "[White \"Petrov, Petr\"]");
  EXPECT_EQ(File(), renamed);

  // A game comment (a test set's results): it goes before the movetext as the file has it.
  game.body.GetGameAnnotations()->SetTextAfter("'Engine'  3s / 12\n", 0, kAllLanguages);
  ASSERT_EQ(db.ReplaceGame(2, game), kDbDone);
  const std::string commented = WriteBackReplaced(renamed, "\n\n40. e4", "\n\n{'Engine' 3s / 12}\n40. e4");
  EXPECT_EQ(File(), commented);
  EXPECT_EQ(db.GetCount(), 3);

  // The game read again from what was written has the comment and the new name.
  TQGame again;
  ASSERT_EQ(db.ReadGame(2, again, true), kDbDone);
  EXPECT_EQ(again.header.white.LastName(), "Petrov");
}

TEST_F(PgnWriteBack, NewMovesAreTheWritersAndTheTagsStay) {
  PgnDatabase db(base_, false);
  TQGame game;
  ASSERT_EQ(db.ReadGame(2, game, true), kDbDone);
  GameCursor cursor(&game);
  while (cursor.Advance()) {
  }
  ASSERT_EQ(cursor.AddMove(4 * 8 + 3, 4 * 8 + 4, 0, 1), 0);  // e4-e5
  ASSERT_EQ(db.ReplaceGame(2, game), kDbDone);
  const std::string file = File();
  // Every tag of the file, the FEN with its clocks; the ply count the writer adds.
  const std::string tags = kWriteBackSecondTags;
  const std::string expectedTags =
      WriteBackReplaced(tags, "[Opening", "[PlyCount \"3\"]\n[Opening");
  EXPECT_NE(file.find(std::string(kWriteBackFirst) + expectedTags), std::string::npos) << file;
  // The writer's movetext keeps what it cannot spell in ASCII as it was read.
  EXPECT_NE(file.find("40. e4 {a comment \xF0\x9F\x98\x80} 40... Kd7 41. e5 *"), std::string::npos) << file;
  EXPECT_TRUE(file.ends_with(kWriteBackThird));

  // pgn-extract reads three games, the second with all its tags and three plies.
  const std::string out = test::RunCommand(std::string(ZH_PGN_EXTRACT) + " -s -Wuci " + base_ + ".pgn 2>&1");
  size_t games = 0;
  for (size_t at = out.find("[Event "); at != std::string::npos; at = out.find("[Event ", at + 1)) ++games;
  EXPECT_EQ(games, 3u) << out;
  for (const char* kept : {"[UTCDate \"2017.01.31\"]", "[UTCTime \"22:23:15\"]", "[Variant \"From Position\"]",
                           "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 7 40\"]", "[Site \"Saint Petersburg, Russian Federation\"]",
                           "e2e4 e8d7 e4e5"})
    EXPECT_NE(out.find(kept), std::string::npos) << kept << "\n" << out;
}

TEST_F(PgnWriteBack, AnotherGameInItsPlaceIsWrittenAsTheProgramHasIt) {
  PgnDatabase db(base_, false);
  TQGame third;
  ASSERT_EQ(db.ReadGame(3, third, true), kDbDone);
  ASSERT_EQ(db.ReplaceGame(2, third), kDbDone);
  const std::string file = File();
  EXPECT_EQ(file.find("UTCDate"), std::string::npos) << file;
  EXPECT_NE(file.find("[Event \"three\"]\n[Site \"?\"]"), std::string::npos) << file;
}

// An 8-bit game (a Latin-1 tag outside the table) given a comment that only UTF-8
// holds: the game's text is written back as UTF-8 throughout, so the tag and the
// comment both read back as they were.
TEST(PgnWriteBackEncoding, An8BitGameTakesUtf8WhenItsNewTextNeedsIt) {
  test::RecordingServices services;
  test::TempDir scratch;
  const std::string base = (scratch.Path() / "latin").string();
  std::ofstream(base + ".pgn", std::ios::binary) << "[Event \"x\"]\n[Opening \"M\xFCller\"]\n\n1. e4 e5 *\n";
  PgnDatabase db(base, false);
  TQGame game;
  ASSERT_EQ(db.ReadGame(1, game, true), kDbDone);
  AddComment(*game.body.mainLine.GetMove(0), "\xD0\x94\xD0\xB0 \xF0\x9F\x92\x8E", true, 0);
  ASSERT_EQ(db.ReplaceGame(1, game), kDbDone);
  TQGame again;
  ASSERT_EQ(db.ReadGame(1, again, true), kDbDone);
  ASSERT_EQ(again.header.extraTags.size(), 1u);
  EXPECT_EQ(again.header.extraTags[0].second, "M\xC3\xBCller");
  EXPECT_EQ(GetAnnotations(*again.body.mainLine.GetMove(0))->GetTextAfter(kAllLanguages),
            "\xD0\x94\xD0\xB0 \xF0\x9F\x92\x8E");
}

}  // namespace
}  // namespace zh
