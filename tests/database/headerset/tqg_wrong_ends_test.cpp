// Files of a database whose stored end or count disagrees with their size: the open
// names them, and a save goes after each file's last byte, never over another game's
// moves, annotations or header record. The old format's index is held to the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/rules/fen.h"
#include "core/temp_dir.h"
#include "core/toolbox/big_endian.h"
#include "core/toolbox/int_array.h"
#include "database/database.h"
#include "database/game/annotation_set.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/headerset/tqg_database.h"
#include "database/masks/search_mask.h"
#include "support/search_masks.h"
#include "database/oldformat/tqf_database.h"
#include "database/pgn/pgn_reader.h"
#include "database/random_trees.h"
#include "support/file_bytes.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

constexpr int kGames = 4;

// Game i: 1.e4 e5 with the comment "note <i>" after 1.e4 and the game-level comment
// "game <i>".
TQGame CommentedGame(int i) {
  TQGame game = test::EnteredGame("e2e4 e7e5 g1f3", nullptr, i);
  game.header.record = HeaderRecord::Game();
  game.header.white = TQPlayer("White" + std::to_string(i), "");
  GetAnnotations(*game.body.mainLine.GetMove(0))->SetTextAfter("note " + std::to_string(i), 0, 7);
  game.body.AddGameComment("game " + std::to_string(i));
  return game;
}

void MakeSet(const std::string& base) {
  TqgDatabase set(base, true);
  for (int i = 1; i <= kGames; ++i) {
    TQGame game = CommentedGame(i);
    ASSERT_EQ(set.AppendGame(game), kDbDone);
  }
}

// Writes bytes at an offset of a file, in place.
void Patch(const fs::path& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> BigEndian32(uint32_t value) {
  std::vector<uint8_t> bytes(4);
  PutBigEndian(bytes.data(), 4, value);
  return bytes;
}

// Every game of the set reads with its moves and both comments; the game saved into
// the damaged set (number 5) as well.
void ExpectGamesRead(TqgDatabase& set, int count) {
  for (int n = 1; n <= count; ++n) {
    TQGame back;
    ASSERT_EQ(set.ReadGame(n, back, false), kDbDone) << n;
    ASSERT_EQ(back.body.mainLine.Count(), 3) << n;
    EXPECT_FALSE(back.body.annotationsLost) << n;
    EXPECT_EQ(CommentAfter(*back.body.mainLine.GetMove(0)), "note " + std::to_string(n)) << n;
    ASSERT_NE(back.body.GetGameAnnotations(), nullptr) << n;
  }
}

// The annotation or game file's header zeroed (the stored end becomes 10), its end
// lowered into the last block, or raised past the file: the open names the file, a
// save of a commented game leaves every byte of every file as it was and appends
// after the real ends, and all five games read with their annotations.
TEST(TqgWrongEnds, ASaveNeverWritesBelowARealEnd) {
  struct Case {
    const char* name;
    const char* extension;
    // Patches the header of a file of `size` bytes.
    std::vector<uint8_t> (*header)(uint64_t size);
  } cases[] = {
      {"tqa zeroed", "tqa", [](uint64_t) { return std::vector<uint8_t>(10, 0); }},
      {"tqa end lowered", "tqa",
       [](uint64_t size) {
         std::vector<uint8_t> h = {0, 10};
         const auto end = BigEndian32(static_cast<uint32_t>(size - 20));
         h.insert(h.end(), end.begin(), end.end());
         return h;
       }},
      {"tqa end past the file", "tqa",
       [](uint64_t size) {
         std::vector<uint8_t> h = {0, 10};
         const auto end = BigEndian32(static_cast<uint32_t>(size + 500));
         h.insert(h.end(), end.begin(), end.end());
         return h;
       }},
      {"tqg zeroed", "tqg", [](uint64_t) { return std::vector<uint8_t>(10, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingServices services;
    test::TempDir dir;
    const fs::path folder = fs::weakly_canonical(dir.Path());
    const std::string base = (folder / "notes").string();
    MakeSet(base);
    const fs::path damaged = base + "." + c.extension;
    const uint64_t size = fs::file_size(damaged);
    Patch(damaged, 0, c.header(size));
    std::vector<std::pair<fs::path, std::vector<uint8_t>>> before;
    for (const auto& entry : fs::directory_iterator(folder))
      before.emplace_back(entry.path(), test::FileBytes(entry.path()));

    TqgDatabase set(base, false);
    ASSERT_EQ(set.ErrorState(), 0);
    EXPECT_EQ(set.FilesWithWrongEnd(), std::vector<std::string>{"notes." + std::string(c.extension)});
    EXPECT_EQ(services.CallsStartingWith("Log: " + damaged.string()).size(), 1u);
    TQGame game = CommentedGame(kGames + 1);
    ASSERT_EQ(set.AppendGame(game), kDbDone);
    set.FlushAll();
    // Past the damage the header holds the real end again.
    EXPECT_TRUE(set.FilesWithWrongEnd().empty());
    // The moves and annotations of the games before stay byte for byte behind the
    // ten-byte headers, which take the new ends; the header file and the names' trees
    // are written in place and checked by the reads below.
    for (const auto& [path, bytes] : before) {
      if (path.extension() != ".tqg" && path.extension() != ".tqa") continue;
      const std::vector<uint8_t> after = test::FileBytes(path);
      ASSERT_GT(after.size(), bytes.size()) << path;
      EXPECT_TRUE(std::equal(bytes.begin() + 10, bytes.end(), after.begin() + 10)) << path;
    }
    ExpectGamesRead(set, kGames + 1);
  }
}

// The header file's count lowered to two games of four: the open names the file, and
// the save goes after the last whole record; the records behind the count stay and
// are items again.
TEST(TqgWrongEnds, AHeaderFileCountBelowItsRecordsKeepsThem) {
  test::RecordingServices services;
  test::TempDir dir;
  const fs::path folder = fs::weakly_canonical(dir.Path());
  const std::string base = (folder / "notes").string();
  MakeSet(base);
  const fs::path tqh = base + ".tqh";
  const std::vector<uint8_t> records = test::FileBytes(tqh);
  Patch(tqh, 7, {0, 0, 3});  // next record number 3: two items
  TqgDatabase set(base, false);
  ASSERT_EQ(set.GetCount(), 2);
  EXPECT_EQ(set.FilesWithWrongEnd(), std::vector<std::string>{"notes.tqh"});
  TQGame game = CommentedGame(kGames + 1);
  ASSERT_EQ(set.AppendGame(game), kDbDone);
  set.FlushAll();
  EXPECT_EQ(game.number, kGames + 1);
  EXPECT_EQ(set.GetCount(), kGames + 1);
  const std::vector<uint8_t> after = test::FileBytes(tqh);
  EXPECT_TRUE(std::equal(records.begin() + 46, records.end(), after.begin() + 46));
  ExpectGamesRead(set, kGames + 1);
}

// The old format's index lost its last game (count lowered by one): its end of the
// games lies before the data file's end. The open names the index and lists the
// hidden game again, and a save goes after the data file's last byte.
TEST(TqgWrongEnds, AnOldFormatIndexShortOfItsDataKeepsTheData) {
  test::RecordingServices services;
  test::TempDir dir;
  const fs::path folder = fs::weakly_canonical(dir.Path());
  const std::string base = (folder / "old").string();
  {
    TqfDatabase old(base, true);
    for (int i = 1; i <= kGames; ++i) {
      TQGame game = CommentedGame(i);
      ASSERT_EQ(old.AppendGame(game), kDbDone);
    }
  }
  const fs::path tqf = base + ".tqf";
  const std::vector<uint8_t> data = test::FileBytes(tqf);
  Patch(base + ".tqi", 0, BigEndian32(kGames));  // entry 0: games + 1
  TqfDatabase old(base, false);
  ASSERT_EQ(old.GetCount(), kGames);
  EXPECT_EQ(old.FilesWithWrongEnd(), std::vector<std::string>{"old.tqi"});
  TQGame game = CommentedGame(kGames + 1);
  ASSERT_EQ(old.AppendGame(game), kDbDone);
  old.FlushAll();
  EXPECT_TRUE(old.FilesWithWrongEnd().empty());
  const std::vector<uint8_t> after = test::FileBytes(tqf);
  ASSERT_GT(after.size(), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), after.begin()));
  for (const int n : {kGames, kGames + 1}) {
    TQGame back;
    ASSERT_EQ(old.ReadGame(n, back, false), kDbDone);
    EXPECT_EQ(back.header.white.FullName(), "White" + std::to_string(n));
    EXPECT_EQ(back.body.mainLine.Count(), 3);
  }
}

// A rook ending from a set-up start whose FEN gives the half-move clock 7 at move 30.
TQGame RookEndingGame() {
  TQGame game;
  EXPECT_EQ(ReadPgnGame("[SetUp \"1\"]\n[FEN \"4k2r/8/8/8/8/8/8/R3K3 w - - 7 30\"]\n\n1. Kd2 Kd7 *", game,
                        {"t", 1, false}),
            0);
  return game;
}

// The header file cut inside its sixth record of eight: a rook ending saved into the
// set goes in as game 5, where the file ends, and a material search finds it (the
// search booster, whose records run past the cut, is not trusted for it). Its FEN's
// counters come back as they were.
TEST(TqgWrongEnds, AGameSavedWhereAHeaderFileWasCutIsFoundByAMaterialSearch) {
  test::RecordingServices services;
  test::TempDir dir;
  const fs::path folder = fs::weakly_canonical(dir.Path());
  const std::string base = (folder / "notes").string();
  MakeSet(base);
  {
    TqgDatabase set(base, false);
    for (int i = kGames + 1; i <= 8; ++i) {
      TQGame game = CommentedGame(i);
      ASSERT_EQ(set.AppendGame(game), kDbDone);
    }
  }
  fs::resize_file(base + ".tqh", 5 * 46 + 7);
  TqgDatabase set(base, false);
  EXPECT_EQ(set.FilesWithWrongEnd(), std::vector<std::string>{"notes.tqh"});
  TQGame ending = RookEndingGame();
  ASSERT_EQ(set.AppendGame(ending), kDbDone);
  ASSERT_EQ(ending.number, 5);
  SearchMask mask = test::RookEndingMask();
  const auto hits = set.Search(mask, nullptr);
  ASSERT_NE(hits, nullptr);
  EXPECT_EQ(std::vector<int32_t>(hits->Data(), hits->Data() + hits->Count()), std::vector<int32_t>{5});
  TQGame back;
  ASSERT_EQ(set.ReadGame(5, back, false), kDbDone);
  EXPECT_EQ(FormatFen(back.body.start), "4k2r/8/8/8/8/8/8/R3K3 w - - 7 30");
}

}  // namespace
}  // namespace zh
