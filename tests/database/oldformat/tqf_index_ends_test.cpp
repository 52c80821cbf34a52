// An old-format database whose index and games file disagree: the games that the
// data file holds are listed, a save goes after the data file's last byte, and a
// reorganisation that keeps every game writes the data file's bytes again as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "core/toolbox/big_endian.h"
#include "core/toolbox/path_list.h"
#include "database/database.h"
#include "database/game/game_item.h"
#include "database/oldformat/tqf_database.h"
#include "database/random_trees.h"
#include "support/file_bytes.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

// The names of this file's helpers meet those of its neighbours in a unity batch.
namespace index_ends {

constexpr int kGames = 6;

TQGame NamedGame(int i) {
  TQGame game = test::EnteredGame("e2e4 e7e5 g1f3 b8c6", nullptr, i);
  game.header.record = HeaderRecord::Game();
  game.header.white = TQPlayer("White" + std::to_string(i), "");
  return game;
}

// The stored index entry i: its value plus i (plus 1 for the offsets of games).
void PutEntry(std::vector<uint8_t>& index, size_t i, uint32_t stored) {
  if (index.size() < 4 * (i + 1)) index.resize(4 * (i + 1), 0);
  PutBigEndian(index.data() + 4 * i, 4, stored);
}

uint32_t GetEntry(const std::vector<uint8_t>& index, size_t i) {
  return static_cast<uint32_t>(GetBigEndian(index.data() + 4 * i, 4));
}

struct Damage {
  const char* name;
  // Changes the index and the data file of six games, whose record k starts at
  // start[k - 1] (start[6] is the data's end).
  void (*apply)(std::vector<uint8_t>& index, std::vector<uint8_t>& data, const std::vector<uint32_t>& start);
  // The white players of the games listed after the open ("" for a game that cannot
  // be read), and what the open says it made of the damage.
  std::vector<std::string> listed;
  int64_t found;
  // The bytes behind the last whole record, by the records' starts.
  int64_t (*keptBytes)(const std::vector<uint32_t>& start);
  int64_t pastEnd;
};

int64_t None(const std::vector<uint32_t>&) { return 0; }

std::vector<std::string> Whites(TqfDatabase& db) {
  std::vector<std::string> names;
  for (int n = 1; n <= db.GetCount(); ++n) {
    TQGame game;
    names.push_back(db.ReadGame(n, game, false) == kDbDone ? game.header.white.FullName() : "");
  }
  return names;
}

}  // namespace index_ends

// The index cut or lowered, its count raised past its entries, the data file cut: the
// open names the index and lists every game or part of one that the data file holds;
// a save and a reorganisation keeping every game drop none of the data file's bytes.
TEST(TqfIndexEnds, EveryRecordOfTheDataFileIsListedAndKept) {
  using namespace index_ends;
  const std::vector<std::string> all = {"White1", "White2", "White3", "White4", "White5", "White6"};
  const Damage cases[] = {
      {"count lowered, entries kept",
       [](std::vector<uint8_t>& index, std::vector<uint8_t>&, const std::vector<uint32_t>&) { PutEntry(index, 0, 4); },
       all, 3, None, 0},
      {"index cut after game 3",
       [](std::vector<uint8_t>& index, std::vector<uint8_t>&, const std::vector<uint32_t>&) {
         PutEntry(index, 0, 4);
         index.resize(5 * 4);
       },
       all, 3, None, 0},
      {"index cut, the last record cut inside",
       [](std::vector<uint8_t>& index, std::vector<uint8_t>& data, const std::vector<uint32_t>&) {
         PutEntry(index, 0, 4);
         index.resize(5 * 4);
         data.resize(data.size() - 5);
       },
       {"White1", "White2", "White3", "White4", "White5", ""}, 2,
       [](const std::vector<uint32_t>& start) { return int64_t{start[6] - start[5] - 5}; }, 0},
      {"count raised past the index's entries",
       [](std::vector<uint8_t>& index, std::vector<uint8_t>&, const std::vector<uint32_t>&) { PutEntry(index, 0, 10); },
       all, 0, None, 3},
      {"data file cut inside game 5",
       [](std::vector<uint8_t>&, std::vector<uint8_t>& data, const std::vector<uint32_t>& start) {
         data.resize(start[4] + 7);
       },
       {"White1", "White2", "White3", "White4", ""}, 0, [](const std::vector<uint32_t>&) { return int64_t{7}; }, 2},
      {"the index's end past the data file's end",
       [](std::vector<uint8_t>& index, std::vector<uint8_t>&, const std::vector<uint32_t>&) {
         PutEntry(index, 7, GetEntry(index, 7) + 5000);  // game 6 would end far behind the file
       },
       all, 1, None, 0},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingServices services;
    test::TempDir dir;
    const std::string base = (fs::weakly_canonical(dir.Path()) / "old").string();
    {
      TqfDatabase db(base, true);
      for (int i = 1; i <= kGames; ++i) {
        TQGame game = NamedGame(i);
        ASSERT_EQ(db.AppendGame(game), kDbDone);
      }
    }
    std::vector<uint8_t> index = test::FileBytes(base + ".tqi"), data = test::FileBytes(base + ".tqf");
    std::vector<uint32_t> start;
    for (size_t k = 1; k <= kGames + 1; ++k) start.push_back(GetEntry(index, k) - static_cast<uint32_t>(k) - 1);
    ASSERT_EQ(start.back(), data.size());
    const int64_t keptBytes = c.keptBytes(start);
    c.apply(index, data, start);
    test::WriteFileBytes(base + ".tqi", index);
    test::WriteFileBytes(base + ".tqf", data);

    TqfDatabase db(base, false);
    ASSERT_EQ(db.ErrorState(), 0);
    EXPECT_EQ(db.FilesWithWrongEnd(), std::vector<std::string>{"old.tqi"});
    EXPECT_EQ(db.GetFile()->Repair().foundGames, c.found);
    EXPECT_EQ(db.GetFile()->Repair().keptBytes, keptBytes);
    EXPECT_EQ(db.GetFile()->Repair().gamesPastEnd, c.pastEnd);
    EXPECT_EQ(Whites(db), c.listed);

    TQGame saved = NamedGame(7);
    ASSERT_EQ(db.AppendGame(saved), kDbDone);
    db.FlushAll();
    EXPECT_TRUE(db.FilesWithWrongEnd().empty());
    const std::vector<uint8_t> afterSave = test::FileBytes(base + ".tqf");
    ASSERT_GT(afterSave.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), afterSave.begin()));

    std::vector<int32_t> kept;
    PathList media;
    ASSERT_EQ(db.CollectDeleted(kept, media), kDbDone);
    ASSERT_EQ(kept.size(), c.listed.size() + 1);
    ASSERT_EQ(db.Reorganise(kept, false, false), kDbDone);
    EXPECT_EQ(test::FileBytes(base + ".tqf"), afterSave);
    std::vector<std::string> expected = c.listed;
    expected.push_back("White7");
    EXPECT_EQ(Whites(db), expected);
  }
}

}  // namespace
}  // namespace zh
