// Databases whose stored counts disagree with their files, from the program's start-up.
// A header set whose openings key stores a node count below its file's nodes: Ctrl+O
// names the key as damaged, Ctrl+K lists its entries, and a saved game whose entry needs
// a new list node gets one after the file's last node, so that the node the count
// pointed at keeps the games of its entry. An old-format database whose index was cut:
// Ctrl+O says how many games it found behind the index and how many bytes it keeps as
// a game that cannot be read, the list shows them, and a save goes after them.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/toolbox/big_endian.h"
#include "database/database.h"
#include "database/file_database.h"
#include "database/keys/key_file.h"
#include "database/oldformat/tqf_database.h"
#include "database/pgn/pgn_reader.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow/ui/key_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "support/eco_lines.h"
#include "support/file_bytes.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// The names of this file's helpers meet those of its neighbours in a unity batch.
namespace stored_counts_program {

uint32_t Field(const std::vector<uint8_t>& key, uint32_t node, int offset) {
  return static_cast<uint32_t>(GetBigEndian(key.data() + uint64_t{node} * kKeyNodeSize + offset, 3));
}
uint8_t Type(const std::vector<uint8_t>& key, uint32_t node) { return key[uint64_t{node} * kKeyNodeSize]; }

// An entry of the key with a game: its number, its last list node, the highest node of
// its chain, a game it lists and the number of its items.
struct Entry {
  uint32_t entry = 0, last = 0, highest = 0, game = 0, items = 0;
};

Entry ReadEntry(const std::vector<uint8_t>& key, uint32_t n) {
  const auto nodes = static_cast<uint32_t>(key.size() / kKeyNodeSize);
  Entry e{n, Field(key, n, 8), n, 0, 0};
  for (uint32_t list = Field(key, n, 2), steps = 0; list != 0 && list < nodes && steps < nodes; ++steps) {
    e.highest = std::max(e.highest, list);
    for (int i = 0; i < kKeyItemsPerNode; ++i) {
      const uint32_t item = Field(key, list, 8 + 3 * i);
      if (item == 0) break;
      ++e.items;
      if (e.game == 0 && !(item & kSubEntryBit)) e.game = item;
    }
    list = Field(key, list, 2);
  }
  return e;
}

// The entry with a game whose list ends earliest in the file and has room in its
// last node.
Entry EarliestEntryWithRoom(const std::vector<uint8_t>& key) {
  const auto nodes = static_cast<uint32_t>(key.size() / kKeyNodeSize);
  Entry best;
  best.highest = nodes;
  for (uint32_t n = 2; n < nodes; ++n) {
    if (Type(key, n) != kKeyEntryNode) continue;
    const Entry e = ReadEntry(key, n);
    if (e.game != 0 && e.items % kKeyItemsPerNode != 0 && e.highest < best.highest) best = e;
  }
  return best;
}

}  // namespace stored_counts_program

TEST(ProgramStoredCounts, ALoweredNodeCountIsSaidAndASaveWritesNoNodeOver) {
  using namespace stored_counts_program;
  ProgramDbFixture f;
  const fs::path folder = f.config.folder.path();
  const fs::path pgn = folder / "eco.pgn", base = folder / "eco", tqh = folder / "eco.tqh", cko = folder / "eco.cko";
  WriteNumberedEco(pgn);
  CopyIntoHeaderSet(f.services, pgn, base);
  // A first run makes the openings key; copies of a game fill its entry's last list
  // node, so that the next copy takes a new node.
  Entry chosen;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, tqh, false);
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_NE(dynamic_cast<KeyListWindow*>(window.List()), nullptr);
    TQFileDatabase* set = window.GetDatabase()->AsFileDatabase();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->FlushKeys(), 0);
    chosen = EarliestEntryWithRoom(FileBytes(cko));
    ASSERT_NE(chosen.game, 0u);
    TQGame game;
    ASSERT_EQ(set->ReadGame(static_cast<int>(chosen.game), game, false), kDbDone);
    for (uint32_t i = chosen.items % kKeyItemsPerNode; i < kKeyItemsPerNode; ++i) {
      TQGame copy(game);
      ASSERT_EQ(set->AppendGame(copy), kDbDone);
    }
  });
  const int games = kEcoGames + static_cast<int>(kKeyItemsPerNode - chosen.items % kKeyItemsPerNode);
  std::vector<uint8_t> key = FileBytes(cko);
  ASSERT_EQ(key.size() % kKeyNodeSize, 0u);
  const auto nodes = static_cast<uint32_t>(key.size() / kKeyNodeSize);
  ASSERT_EQ(Field(key, 0, 11), nodes);
  ASSERT_EQ(Field(key, 0, 5), 0u) << "no freed nodes: a new node goes to the count";
  chosen = ReadEntry(key, chosen.entry);
  ASSERT_EQ(chosen.items % kKeyItemsPerNode, 0u);
  // The count lowered to the file's last node, which lists games of another entry.
  const uint32_t victim = nodes - 1;
  ASSERT_GT(victim, chosen.highest);
  ASSERT_EQ(Type(key, victim), kKeyListNode);
  PutBigEndian(key.data() + 11, 3, victim);
  WriteFileBytes(cko, key);

  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.services.calls.clear();
    f.Open(window, tqh, false);
    TQFileDatabase* set = window.GetDatabase()->AsFileDatabase();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_DB_FILE_END_WRONG) + " eco.cko\n" +
                                       set->GetFullFilePath()});
    // The key lists its entries, and the games of the node at the stored count.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    auto* keys = dynamic_cast<KeyListWindow*>(window.List());
    ASSERT_NE(keys, nullptr);
    EXPECT_NE(keys->RowText(0), GetMessageText(msg::M_DB_KEY_EMPTY));
    KeyFile* openings = set->Key(KeyListWindow::kOpeningsKind);
    ASSERT_NE(openings, nullptr);
    KeyNode node;
    EXPECT_EQ(openings->ReadNode(victim, node, kKeyListNode), 0);
    // Ctrl+S of a game of the full entry: the copy is filed after it, in a new node.
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(app.Games()->LoadGame(set, static_cast<int>(chosen.game), 0, false), 0);
    f.services.calls.clear();
    QTest::keyClick(app.GameWindow(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    ASSERT_EQ(set->GetCount(), games + 1);
  });
  const std::vector<uint8_t> after = FileBytes(cko);
  ASSERT_EQ(after.size(), key.size() + kKeyNodeSize);
  EXPECT_EQ(Field(after, 0, 11), nodes + 1);
  // Only the header, the entry and its last list node change; the new node follows it.
  for (uint32_t n = 1; n < nodes; ++n) {
    if (n == chosen.entry || n == chosen.last) continue;
    EXPECT_TRUE(std::equal(key.begin() + n * kKeyNodeSize, key.begin() + (n + 1) * kKeyNodeSize,
                           after.begin() + n * kKeyNodeSize))
        << "node " << n << (n == victim ? " (the node at the stored count)" : "");
  }
  EXPECT_EQ(Field(after, chosen.entry, 8), nodes);
  EXPECT_EQ(Field(after, chosen.last, 2), nodes);
  EXPECT_EQ(Type(after, nodes), kKeyListNode);
  EXPECT_EQ(Field(after, nodes, 5), chosen.last);
  EXPECT_EQ(Field(after, nodes, 8), static_cast<uint32_t>(games + 1));
}

TEST(ProgramStoredCounts, AnOldFormatIndexCutShortListsTheGamesBehindIt) {
  ProgramDbFixture f;
  const fs::path folder = f.config.folder.path();
  const fs::path base = folder / "old", tqf = folder / "old.tqf", tqi = folder / "old.tqi";
  constexpr int kGames = 12;
  {
    TqfDatabase old(base.string(), true);
    for (int i = 1; i <= kGames; ++i) {
      TQGame game;
      ASSERT_EQ(ReadPgnGame("[White \"White" + std::to_string(i) + "\"]\n[Black \"Black\"]\n\n1. e4 e5 2. Nf3 *", game,
                            {"t", 1, false}),
                0);
      ASSERT_EQ(old.AppendGame(game), kDbDone);
    }
  }
  // The index keeps nine games; the data file loses the last five bytes of game 12.
  std::vector<uint8_t> index = FileBytes(tqi);
  const auto entry = [&](size_t i) { return static_cast<uint32_t>(GetBigEndian(index.data() + 4 * i, 4)) - static_cast<uint32_t>(i) - 1; };
  const uint64_t lastGame = entry(kGames + 1) - entry(kGames);
  index.resize(4 * 11);
  PutBigEndian(index.data(), 4, 10);
  WriteFileBytes(tqi, index);
  std::vector<uint8_t> data = FileBytes(tqf);
  data.resize(data.size() - 5);
  WriteFileBytes(tqf, data);

  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(tqf, 4, "*.TQF")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    TQFileDatabase* old = window.GetDatabase()->AsFileDatabase();
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_DB_FILE_END_WRONG) + " old.tqi\n" +
                                       GetMessageText(msg::M_DB_INDEX_GAMES_FOUND) + " 2\n" +
                                       GetMessageText(msg::M_DB_INDEX_BYTES_KEPT) + " " +
                                       std::to_string(lastGame - 5) + "\n" + old->GetFullFilePath()});
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->RowCount(), kGames);
    ASSERT_EQ(app.Games()->LoadGame(old, 11, 0, false), 0);
    EXPECT_EQ(app.Games()->Game().header.white.FullName(), "White11");
    f.services.calls.clear();
    QTest::keyClick(app.GameWindow(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    ASSERT_EQ(old->GetCount(), kGames + 1);
    TQGame back;
    ASSERT_EQ(old->ReadGame(kGames + 1, back, false), kDbDone);
    EXPECT_EQ(back.header.white.FullName(), "White11");
  });
  const std::vector<uint8_t> after = FileBytes(tqf);
  ASSERT_GT(after.size(), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), after.begin()));
}

}  // namespace
}  // namespace zh::test
