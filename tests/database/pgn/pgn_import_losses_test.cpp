// Importing PGN whose games exceed what a stored game holds: every game is stored, and
// each one that loses something is named in the log and counted in the summary.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "database/game/annotation_set.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_database.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// Writes PGN files that mix ordinary games with an overlong one, a hugely commented one and one
// with an impossible position, then copies them with CopyGameRange. The results are judged twice:
// by reading the target's games back and by searching the messages that RecordingServices
// collected. One test copies into a TqgDatabase, which cuts the long comment, the other into a PGN
// file, which keeps it. Ordinary games stand between the damaged ones, so a loss that spilled over
// would show in a neighbour.
std::string Ordinary(int n) {
  return "[Event \"ordinary " + std::to_string(n) + "\"]\n\n1. e4 {open} e5 2. Nf3 (2. f4 exf4) Nc6 3. Bb5 a6 *\n\n";
}

// The header's move count is added behind a bar, so one comparison covers both moves and header.
// An ordinary game has six plies and ends in "|3".
std::string MainLine(Database& db, int n) {
  TQGame game;
  EXPECT_EQ(db.ReadGame(n, game, false), kDbDone);
  std::string s;
  for (const GameMove& m : game.body.mainLine) s += m.LongText() + " ";
  return s + "|" + std::to_string(game.header.GetMoveCount());
}

TEST(PgnImportLosses, EveryGameIsStoredAndEachLossIsReported) {
  test::TempDir dir;
  std::string longGame = "[Event \"long\"]\n\n";
  // Both knights return to their squares after four plies, so each round is legal from the same
  // position. 25000 rounds make 100000 plies.
  for (int i = 0; i < 25000; ++i) longGame += "Nf3 Nf6 Ng1 Ng8 ";
  longGame += "*\n\n";
  const std::string hugeComment =
      "[Event \"comment\"]\n\n1. d4 {" + std::string(10 << 20, 'c') + "} d5 *\n\n";
  // Eight white kings on the eighth rank and one on h1 make the FEN invalid.
  const std::string nineKings =
      "[Event \"kings\"]\n[SetUp \"1\"]\n[FEN \"KKKKKKKK/8/8/8/8/8/8/k6K w - - 0 1\"]\n\n1. Kb2 *\n\n";
  {
    // The block closes the stream, so the whole text is written before the database opens it.
    std::ofstream out((dir / "in.pgn").string(), std::ios::binary);
    out << Ordinary(1) << longGame << Ordinary(3) << hugeComment << Ordinary(5) << nineKings
        << Ordinary(7);
  }
  test::RecordingServices services;
  // Gives the summary a recognisable text; the loss count follows it, as in "cut: 3".
  services.texts[903] = "cut:";
  PgnDatabase pgn((dir / "in").string(), false, false);
  ASSERT_EQ(pgn.ErrorState(), 0);
  ASSERT_EQ(pgn.GetCount(), 7);
  TqgDatabase db((dir / "out").string(), true);
  ASSERT_EQ(db.ErrorState(), 0);
  int last = 7;
  CopyOptions options;
  ASSERT_EQ(db.CopyGameRange(pgn, 1, last, options), kDbDone);
  ASSERT_EQ(db.GetCount(), 7);

  for (int n : {1, 3, 5, 7}) EXPECT_EQ(MainLine(db, n), MainLine(pgn, n)) << "game " << n;
  TQGame game;
  ASSERT_EQ(db.ReadGame(2, game, false), kDbDone);
  // Of the 100000 plies 600 are stored, and the copy still counts as done.
  EXPECT_EQ(game.body.mainLine.Count(), 600) << "the stored game keeps what the format holds";

  // Games 2, 4 and 6 each lose something, which makes the three of the summary.
  std::string log;
  for (const std::string& line : services.calls) log += line + "\n";
  for (const char* expected : {"game 2 not stored whole: moves past the ply limit",
                               "game 4 not stored whole: a comment cut",
                               "game 6: invalid FEN",
                               "3 games not stored whole", "cut: 3"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log.substr(0, 2000);
  for (const char* quiet : {"game 1 ", "game 3 ", "game 5 ", "game 7 "})
    EXPECT_EQ(log.find(quiet), std::string::npos) << quiet;
}

// A copy into PGN cuts no comment: the ten-megabyte comment arrives whole and only the
// losses of the reading itself (the ply limit, the FEN) are said.
TEST(PgnImportLosses, APgnTargetHoldsTheLongCommentAndSaysNoCut) {
  test::TempDir dir;
  const std::string comment(10 << 20, 'c');
  const std::string nineKings =
      "[Event \"kings\"]\n[SetUp \"1\"]\n[FEN \"KKKKKKKK/8/8/8/8/8/8/k6K w - - 0 1\"]\n\n1. Kb2 *\n\n";
  std::ofstream((dir / "in.pgn").string(), std::ios::binary)
      << Ordinary(1) << "[Event \"comment\"]\n\n1. d4 {" << comment << "} d5 *\n\n" << nineKings;
  // Leaves an empty file behind, because the target is opened as an existing database and a
  // missing file would be an error.
  std::ofstream((dir / "out.pgn").string(), std::ios::binary).flush();
  test::RecordingServices services;
  services.texts[903] = "cut:";
  PgnDatabase pgn((dir / "in").string(), false, false);
  PgnDatabase out((dir / "out").string(), false);
  ASSERT_EQ(pgn.GetCount(), 3);
  int last = 3;
  CopyOptions options;
  ASSERT_EQ(out.CopyGameRange(pgn, 1, last, options), kDbDone);
  ASSERT_EQ(out.GetCount(), 3);
  TQGame game;
  ASSERT_EQ(out.ReadGame(2, game, false), kDbDone);
  // Guards the access to move 0, which carries the comment written after 1. d4.
  ASSERT_GT(game.body.mainLine.Count(), 0);
  EXPECT_EQ(GetAnnotations(*game.body.mainLine.GetMove(0))->GetTextAfter(kAllLanguages), comment);
  // Exactly one warning with a count of 1: the invalid position is the single loss, and the long
  // comment adds none.
  EXPECT_EQ(services.CallsStartingWith("WarningBox"), std::vector<std::string>{"WarningBox: cut: 1"});
  for (const std::string& line : services.calls) EXPECT_EQ(line.find("game 2 "), std::string::npos) << line;
}

}  // namespace
}  // namespace zh
