// Header sets whose header file was damaged: zeroed records and records of a foreign
// kind are read errors, never items; a copy skips them, counts them and gives no game
// another game's names; a save into a header file cut short goes where it ends.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/temp_dir.h"
#include "database/database.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_database.h"
#include "database/pgn/pgn_file.h"
#include "shell/message_ids.h"
#include "support/file_bytes.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDamagedRecordSize = 46;

// A set of `count` games, game i played by "White<i>" and "Black<i>", 1.e4 e5 and
// i further knight moves.
void MakeNamedSet(const std::string& base, int count) {
  TqgDatabase set(base, true);
  for (int i = 1; i <= count; ++i) {
    TQGame game;
    game.header.record = HeaderRecord::Game();
    game.header.white = TQPlayer("White" + std::to_string(i), "");
    game.header.black = TQPlayer("Black" + std::to_string(i), "");
    ASSERT_EQ(set.AppendGame(game), kDbDone);
  }
}

// Overwrites records first..last of the header file with `kind` and zeros.
void OverwriteRecords(const fs::path& tqh, int first, int last, uint8_t kind) {
  std::fstream file(tqh, std::ios::in | std::ios::out | std::ios::binary);
  for (int n = first; n <= last; ++n) {
    std::string record(kDamagedRecordSize, '\0');
    record[0] = static_cast<char>(kind);
    file.seekp(static_cast<std::streamoff>(n * kDamagedRecordSize));
    file.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
}

std::map<std::string, std::vector<uint8_t>> SetFiles(const fs::path& folder, const std::string& stem) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().stem() == stem) files[entry.path().filename().string()] = test::FileBytes(entry.path());
  return files;
}

// Zeroed records and records of kind 2 in the middle of the set: each reads as an
// error (so the list shows "Read error"), and a copy of all items into a PGN file
// writes the other games with their own names, and counts the damaged ones among the
// games not copied. The set's files stay as they were.
TEST(TqgDamagedRecords, ZeroedAndForeignRecordsAreReadErrorsThatNoCopyWrites) {
  test::RecordingServices services;
  test::TempDir dir;
  const fs::path folder = fs::weakly_canonical(dir.Path());
  const std::string base = (folder / "damaged").string();
  MakeNamedSet(base, 8);
  OverwriteRecords(base + ".tqh", 3, 4, 0x00);
  OverwriteRecords(base + ".tqh", 6, 6, 0x02);
  const auto before = SetFiles(folder, "damaged");

  TqgDatabase set(base, false);
  ASSERT_EQ(set.GetCount(), 8);
  for (int n = 1; n <= 8; ++n) {
    const bool damaged = n == 3 || n == 4 || n == 6;
    GameHeader header;
    EXPECT_EQ(set.ReadHeader(n, header) != kDbDone, damaged) << n;
    TQGame game;
    EXPECT_EQ(set.ReadGame(n, game, false) != kDbDone, damaged) << n;
  }

  PgnDatabase pgn((folder / "out").string(), true);
  int last = set.GetCount();
  CopyOptions options;
  pgn.CopyGameRange(set, 1, last, options);
  pgn.FlushAll();
  ASSERT_EQ(pgn.GetCount(), 5);
  const std::vector<int> kept = {1, 2, 5, 7, 8};
  for (int k = 1; k <= pgn.GetCount(); ++k) {
    TQGame game;
    ASSERT_EQ(pgn.ReadGame(k, game, false), kDbDone);
    const std::string i = std::to_string(kept[static_cast<size_t>(k - 1)]);
    EXPECT_EQ(game.header.white.LastName(), "White" + i);
    EXPECT_EQ(game.header.black.LastName(), "Black" + i);
  }
  EXPECT_EQ(services.CallsStartingWith("WarningBox"),
            std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_GAMES_NOT_COPIED) + " 3"});
  EXPECT_TRUE(SetFiles(folder, "damaged") == before);

  // Item by item into another header set: the same five games.
  TqgDatabase copy((folder / "copy").string(), true);
  last = set.GetCount();
  copy.CopyGeneric(set, 1, last, options);
  ASSERT_EQ(copy.GetCount(), 5);
  for (int k = 1; k <= copy.GetCount(); ++k) {
    GameHeader header;
    ASSERT_EQ(copy.ReadHeader(k, header), kDbDone);
    EXPECT_EQ(header.white.LastName(), "White" + std::to_string(kept[static_cast<size_t>(k - 1)]));
  }
}

// A header file cut inside its sixth record of eight: a game saved into the set goes
// in as item 6, right after the last whole record, and every item of the set reads
// again; the games before keep their records and bodies.
TEST(TqgDamagedRecords, ASaveIntoAHeaderFileCutShortGoesWhereItEnds) {
  test::RecordingServices services;
  test::TempDir dir;
  const fs::path folder = fs::weakly_canonical(dir.Path());
  const std::string base = (folder / "cut").string();
  MakeNamedSet(base, 8);
  fs::resize_file(base + ".tqh", 6 * kDamagedRecordSize + 20);
  const auto before = SetFiles(folder, "cut");
  {
    TqgDatabase set(base, false);
    ASSERT_EQ(set.GetCount(), 8);
    TQGame game;
    game.header.record = HeaderRecord::Game();
    game.header.white = TQPlayer("Saved", "");
    game.header.black = TQPlayer("Later", "");
    ASSERT_EQ(set.AppendGame(game), kDbDone);
    EXPECT_EQ(game.number, 6);
    EXPECT_EQ(set.GetCount(), 6);
  }
  TqgDatabase set(base, false);
  ASSERT_EQ(set.GetCount(), 6);
  for (int n = 1; n <= 6; ++n) {
    TQGame game;
    ASSERT_EQ(set.ReadGame(n, game, false), kDbDone) << n;
    EXPECT_EQ(game.header.white.LastName(), n == 6 ? "Saved" : "White" + std::to_string(n));
  }
  const auto after = SetFiles(folder, "cut");
  const auto prefix = [](const std::vector<uint8_t>& bytes, uint64_t from, uint64_t length) {
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
  };
  EXPECT_EQ(prefix(after.at("cut.tqh"), kDamagedRecordSize, 5 * kDamagedRecordSize),
            prefix(before.at("cut.tqh"), kDamagedRecordSize, 5 * kDamagedRecordSize));
  for (const char* file : {"cut.tqg", "cut.tqa"}) {
    const std::vector<uint8_t>& old = before.at(file);
    const std::vector<uint8_t>& now = after.at(file);
    ASSERT_GE(now.size(), old.size()) << file;
    // The file's own header (its end and counts) changes; what lies behind it stays.
    EXPECT_EQ(prefix(now, 10, old.size() - 10), prefix(old, 10, old.size() - 10)) << file;
  }
}

}  // namespace
}  // namespace zh
