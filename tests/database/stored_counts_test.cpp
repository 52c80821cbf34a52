// Every file of a database that stores its own count or end, that count lowered and
// raised: the open names the file, and a save into the set writes every file as the
// same save into the undamaged set does (a file the save does not write stays as it
// was). Nothing is written over a live record, node or block, and no gap is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "core/toolbox/big_endian.h"
#include "core/toolbox/little_endian.h"
#include "database/database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game_test_util.h"
#include "database/headerset/tqg_database.h"
#include "database/keys/key_file.h"
#include "database/keys/position_tree.h"
#include "database/keys/search_booster.h"
#include "database/oldformat/tqf_database.h"
#include "database/random_trees.h"
#include "support/file_bytes.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

// The names of this file's helpers meet those of its neighbours in a unity batch.
namespace stored_counts {
using Files = std::map<std::string, std::vector<uint8_t>>;

// Game i with its own names in each of the four libraries and a comment.
TQGame NamedGame(int i, std::string_view moves) {
  TQGame game = test::EnteredGame(moves, nullptr, i);
  game.header.record = HeaderRecord::Game();
  const std::string n = std::to_string(i);
  game.header.white = TQPlayer("White" + n, "");
  game.header.black = TQPlayer("Black" + n, "");
  game.header.tournament.SetTitle("Event " + n);
  game.header.annotator.SetName("Annotator " + n);
  game.header.source.SetTitle("Source " + n);
  game.body.AddGameComment("game " + n);
  return game;
}

// A header set of four 1.d4 games with an openings key (entries 1.e4 at node 2 and
// 1.d4 at node 3, whose games fill list node 4), the four theme keys and an openings
// booster; or an old-format database of four games.
void MakeFixture(const std::string& base, bool oldFormat) {
  if (oldFormat) {
    TqfDatabase old(base, true);
    for (int i = 1; i <= 4; ++i) {
      TQGame game = NamedGame(i, "d2d4 d7d5");
      ASSERT_EQ(old.AppendGame(game), kDbDone);
    }
    return;
  }
  {
    KeyFile key(base, true, KeyFile::kWriteBack, 4);
    PositionTree tree(base, true, 2, 4);
    for (const char* line : {"e2e4", "d2d4"}) {
      uint32_t entry = 0, node = 0;
      ASSERT_EQ(key.AddEntry(0, line, entry), 0);
      TQGame game;
      GameCursor cursor(&game);
      test::Enter(cursor, line);
      ASSERT_EQ(tree.AddPosition(cursor.GetPosition().board, static_cast<int32_t>(entry), node), 0);
    }
    for (const int32_t kind : {0x200000, 0x400000, 0x800000, 0x1000000}) {
      KeyFile theme(base, true, KeyFile::kWriteBack, kind);
      uint32_t entry = 0;
      ASSERT_EQ(theme.AddEntry(0, "Theme", entry), 0);
    }
    OpeningsBooster openings(base, "tqo", true);
  }
  TqgDatabase set(base, true);
  ASSERT_EQ(set.ErrorState(), 0);
  for (int i = 1; i <= 4; ++i) {
    TQGame game = NamedGame(i, "d2d4 d7d5");
    ASSERT_EQ(set.AppendGame(game), kDbDone);
  }
}

Files ReadFiles(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = test::FileBytes(entry.path());
  return files;
}

// Opens the database, notes the files it names as damaged, saves a 1.e4 game (filed
// under the key's first entry, which gets its first list node) and closes it.
std::vector<std::string> OpenAndSave(const std::string& base, bool oldFormat) {
  std::unique_ptr<TQFileDatabase> db;
  if (oldFormat) db = std::make_unique<TqfDatabase>(base, false);
  else db = std::make_unique<TqgDatabase>(base, false);
  EXPECT_EQ(db->ErrorState(), 0);
  std::vector<std::string> named = db->FilesWithWrongEnd();
  TQGame game = NamedGame(5, "e2e4 e7e5 g1f3");
  EXPECT_EQ(db->AppendGame(game), kDbDone);
  EXPECT_EQ(game.number, 5);
  db->FlushAll();
  return named;
}

struct Field {
  const char* extension;
  int offset, width;
  bool littleEndian;
  // The stored value against the file's size, for the lowered and raised count.
  uint32_t (*lowered)(uint32_t stored, uint64_t size);
  uint32_t (*raised)(uint32_t stored, uint64_t size);
  // Whether the open names the file with a lowered count (a booster's count below its
  // records is what replacing a game leaves, so only a count past the file is damage).
  bool loweredSaid = true;
  bool oldFormat = false;
};

uint32_t OneLess(uint32_t stored, uint64_t) { return stored - 1; }
uint32_t ThreeMore(uint32_t stored, uint64_t) { return stored + 3; }
uint32_t EndInside(uint32_t, uint64_t size) { return static_cast<uint32_t>(size - 6); }
uint32_t EndPast(uint32_t, uint64_t size) { return static_cast<uint32_t>(size + 500); }

}  // namespace stored_counts

TEST(StoredCounts, ASaveIntoADamagedSetWritesWhatItWritesIntoASoundOne) {
  using namespace stored_counts;
  const Field fields[] = {
      {"tqh", 7, 3, false, OneLess, ThreeMore},
      {"tqg", 2, 4, false, EndInside, EndPast},
      {"tqa", 2, 4, false, EndInside, EndPast},
      {"tqp", 0, 4, true, OneLess, ThreeMore},
      {"tqt", 0, 4, true, OneLess, ThreeMore},
      {"tqc", 0, 4, true, OneLess, ThreeMore},
      {"tqs", 0, 4, true, OneLess, ThreeMore},
      {"cko", 11, 3, false, OneLess, ThreeMore},
      {"cpo", 7, 3, false, OneLess, ThreeMore},
      {"ckn", 11, 3, false, OneLess, ThreeMore},
      {"ck1", 11, 3, false, OneLess, ThreeMore},
      {"ck2", 11, 3, false, OneLess, ThreeMore},
      {"ck3", 11, 3, false, OneLess, ThreeMore},
      {"tqb", 0, 4, false, OneLess, ThreeMore, false},
      {"tqo", 2, 4, false, OneLess, ThreeMore, false},
      {"tqi", 0, 4, false, OneLess, ThreeMore, true, true},
  };
  test::RecordingServices services;
  services.settings.keyNodeCacheLimit = 100;
  test::TempDir dir;
  const fs::path root = fs::weakly_canonical(dir.Path());
  // The fixtures, and what a save into each does when nothing is damaged.
  Files made[2], sound[2];
  for (const bool oldFormat : {false, true}) {
    const fs::path folder = root / (oldFormat ? "old" : "set");
    fs::create_directory(folder);
    MakeFixture((folder / "games").string(), oldFormat);
    made[oldFormat] = ReadFiles(folder);
    const fs::path copy = root / (oldFormat ? "old-sound" : "set-sound");
    fs::copy(folder, copy);
    EXPECT_TRUE(OpenAndSave((copy / "games").string(), oldFormat).empty());
    sound[oldFormat] = ReadFiles(copy);
  }
  int run = 0;
  for (const Field& f : fields) {
    for (const bool raise : {false, true}) {
      const std::string damaged = "games." + std::string(f.extension);
      SCOPED_TRACE(damaged + (raise ? " raised" : " lowered"));
      ASSERT_TRUE(made[f.oldFormat].count(damaged));
      const fs::path folder = root / ("run" + std::to_string(run++));
      fs::copy(root / (f.oldFormat ? "old" : "set"), folder);
      std::vector<uint8_t> bytes = made[f.oldFormat].at(damaged);
      uint8_t* field = bytes.data() + f.offset;
      const uint32_t stored = static_cast<uint32_t>(f.littleEndian ? GetLittleEndian(field, f.width)
                                                                   : GetBigEndian(field, f.width));
      const uint32_t value = (raise ? f.raised : f.lowered)(stored, bytes.size());
      if (f.littleEndian) PutLittleEndian(field, f.width, value);
      else PutBigEndian(field, f.width, value);
      test::WriteFileBytes(folder / damaged, bytes);

      const std::vector<std::string> named = OpenAndSave((folder / "games").string(), f.oldFormat);
      const bool said = raise || f.loweredSaid;
      EXPECT_EQ(std::count(named.begin(), named.end(), damaged), said ? 1 : 0);
      EXPECT_EQ(named.size(), said ? 1u : 0u);
      const Files after = ReadFiles(folder);
      const Files& expected = sound[f.oldFormat];
      ASSERT_EQ(after.size(), expected.size());
      for (const auto& [name, content] : after) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(expected.count(name));
        if (name != damaged) {
          EXPECT_TRUE(content == expected.at(name));
          continue;
        }
        // The damaged file: as the sound save wrote it, or (not written by the save)
        // as it was, its count still wrong.
        EXPECT_TRUE(content == expected.at(name) || content == bytes)
            << content.size() << " bytes against " << expected.at(name).size();
      }
    }
  }
}

}  // namespace
}  // namespace zh
