// A tree of a few thousand games written by make_tree, damaged in each of its three
// files: cut, removed, header bytes flipped, body bytes flipped, blocks made random.
// Every damaged tree either opens with a status of its own, writes nothing and makes
// nothing anew, or reads every position of every game as the whole tree does and
// takes further games.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "books/tree/opening_tree.h"
#include "books/tree/tree_test_util.h"
#include "database/pgn/pgn_writer.h"
#include "database/random_trees.h"
#include "support/file_bytes.h"
#include "support/recording_services.h"
#include "support/test_paths.h"

namespace zh {
namespace {

constexpr int kTableGames = 1500;
// These games are numbered from kTableGames upward, so they are different from the ones the tree
// was built from.
constexpr int kFurther = 20;
const char* const kFiles[] = {"ctg", "ctb", "cto"};

// The game depends on the seed alone. The fixture relies on this: it generates each game once for
// the PGN and again to walk its positions, and the two must agree.
TQGame TableGame(uint32_t seed) {
  TQGame game;
  test::RandomTreeOptions options;
  options.nullMoves = false;
  // Without branches the main line is the whole game, so walking mainLine reaches every position
  // that was written.
  options.branchPercent = 0;
  // Lengths run from 12 to 35, and the results below cycle through the codes 0 to 3.
  options.mainLength = 12 + static_cast<int>(seed % 24);
  test::GrowRandomGame(game, 7 * seed + 1, options);
  game.header.SetResult(static_cast<int>(seed % 4));
  return game;
}

// What one lookup answers.
struct Lookup {
  bool found = false;
  StatisticItem statistics;
  uint8_t zelko[2] = {};
  uint8_t eval = 0;
  TreeMoveList moves;
};

Lookup Find(OpeningTree& tree, const Position& position) {
  Lookup l;
  l.found = tree.FindPosition(position, &l.statistics, l.zelko, &l.eval, &l.moves);
  return l;
}

bool Same(const Lookup& a, const Lookup& b) {
  // The move counts are compared first, so the loop below can use one count for both lists. The
  // order of the moves matters too: the same moves in another order are a difference.
  if (a.found != b.found || !(a.statistics == b.statistics) || a.zelko[0] != b.zelko[0] ||
      a.zelko[1] != b.zelko[1] || a.eval != b.eval || a.moves.count != b.moves.count)
    return false;
  for (int i = 0; i < a.moves.count; ++i)
    if (a.moves.moves[i].from != b.moves.moves[i].from ||
        a.moves.moves[i].to != b.moves.moves[i].to || a.moves.values[i] != b.moves.values[i] ||
        a.moves.flags[i] != b.moves.flags[i])
      return false;
  return true;
}

using Bytes = std::vector<uint8_t>;

// One damage: the file, what is done to its bytes (or removal), and a name.
struct TableDamage {
  // The meaning of amount depends on the kind, and a removal uses neither amount nor seed.
  std::string name;
  int file;  // index into kFiles
  enum Kind { kCut, kRemoved, kHeaderBytes, kBodyBytes, kRandomBlock, kLearnedValue, kMoveFlags } kind;
  uint32_t amount;  // bytes kept, bytes flipped, block size or records changed
  uint32_t seed;
};

uint32_t HeaderSize(int file) {
  return file == 0 ? 32 : file == 1 ? 12 : 16;
}

// The body of a page file starts behind its 4096-byte header area.
uint32_t BodyStart(int file) {
  // For the other two files the body follows directly behind the header.
  return file == 0 ? 4096 : HeaderSize(file);
}

uint32_t Big16(const Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The byte of a record of the page file that the damage changes: the learned value, or
// the value byte of the record's first move (a record with moves is taken).
size_t RecordItemByte(const TableDamage& d, const Bytes& bytes, std::mt19937& random) {
  constexpr size_t kPage = 4096;
  // Only whole pages behind the header area are counted. The search repeats until it meets a
  // suitable record, so the bytes must come from a tree that has some.
  const size_t pages = (bytes.size() - kPage) / kPage;
  for (;;) {
    const size_t page = kPage + kPage * (random() % pages);
    // A page begins with its number of records in two bytes, and the records start at offset 4.
    const uint32_t count = Big16(bytes, page);
    if (count == 0) continue;
    size_t at = page + 4;
    // Records vary in length, so they have to be walked from the first. The low five bits of the
    // first byte give the length of the position part, the next byte the length of the move list,
    // and a fixed tail follows. With 10 and 5 the next record starts 15 bytes plus the tail
    // further on.
    for (uint32_t i = random() % count; i > 0; --i) at += (bytes[at] & 31) + bytes[at + (bytes[at] & 31)] + kTreeRecordTail;
    const size_t list = at + (bytes[at] & 31);
    // The list's length byte counts itself, so adding it leads to the tail, where the learned
    // value lies at offset 31.
    if (d.kind == TableDamage::kLearnedValue) return list + bytes[list] + 30 + 1;
    // A length of 1 means an empty list, and another record is drawn. Otherwise the first move
    // starts at list + 1 and its value byte follows.
    if (bytes[list] > 1) return list + 2;
  }
}

void Apply(const TableDamage& d, Bytes& bytes) {
  // The generator is seeded from the damage, so a failing row gives the same bytes again on the
  // next run.
  std::mt19937 random(d.seed);
  // Picks from the range from up to but not including to. An empty range yields from, which avoids
  // a division by zero.
  const auto pick = [&](uint64_t from, uint64_t to) {
    return from + random() % (to > from ? to - from : 1);
  };
  switch (d.kind) {
    case TableDamage::kCut:
      // The minimum keeps a cut from ever lengthening the file.
      bytes.resize(std::min<size_t>(bytes.size(), d.amount));
      break;
    // There are no bytes to change: the test leaves the file out when it writes the folder.
    case TableDamage::kRemoved:
      break;
    case TableDamage::kHeaderBytes:
      // The mask is 1 to 255, never 0, so each flip changes its byte. Places are drawn
      // independently and the same byte may be hit twice.
      for (uint32_t i = 0; i < d.amount; ++i)
        bytes[pick(0, HeaderSize(d.file))] ^= static_cast<uint8_t>(1 + random() % 255);
      break;
    case TableDamage::kBodyBytes:
      for (uint32_t i = 0; i < d.amount; ++i)
        bytes[pick(BodyStart(d.file), bytes.size())] ^= static_cast<uint8_t>(1 + random() % 255);
      break;
    case TableDamage::kLearnedValue:
    case TableDamage::kMoveFlags:
      // Bits that no writer sets: the sign of an unlearned value (0 becomes -128), and
      // one of a move's flag bits.
      for (uint32_t i = 0; i < d.amount; ++i) {
        const size_t at = RecordItemByte(d, bytes, random);
        // The shift is 0, 1 or 2, so the flipped flag bit is 0x20, 0x40 or 0x80.
        bytes[at] ^= d.kind == TableDamage::kLearnedValue ? 0x80 : static_cast<uint8_t>(0x20 << random() % 3);
      }
      break;
    case TableDamage::kRandomBlock: {
      // The start is chosen so that the block fits inside the file. For a file smaller than the
      // block it falls back to the body's start, and the loop's bound stops at the end.
      const uint64_t at = pick(BodyStart(d.file), bytes.size() - std::min<size_t>(bytes.size(), d.amount));
      for (uint64_t i = at; i < std::min<uint64_t>(bytes.size(), at + d.amount); ++i)
        bytes[i] = static_cast<uint8_t>(random());
      break;
    }
  }
}

std::vector<TableDamage> TableDamages(const Bytes* sizes) {
  std::vector<TableDamage> out;
  // Each file gets 17 damages: five cuts or removals, four to the header, six to the body and two
  // random blocks. With the four record damages below the table has 55 rows.
  for (int f = 0; f < 3; ++f) {
    const std::string file = kFiles[f];
    const auto size = static_cast<uint32_t>(sizes[f].size());
    out.push_back({file + " cut to nothing", f, TableDamage::kCut, 0, 0});
    out.push_back({file + " cut inside its header", f, TableDamage::kCut, HeaderSize(f) / 2, 0});
    out.push_back({file + " cut to half", f, TableDamage::kCut, size / 2, 0});
    out.push_back({file + " cut by one byte", f, TableDamage::kCut, size - 1, 0});
    out.push_back({file + " removed", f, TableDamage::kRemoved, 0, 0});
    for (uint32_t seed = 1; seed <= 4; ++seed)
      out.push_back({file + " header bytes " + std::to_string(seed), f, TableDamage::kHeaderBytes,
                     1 + seed % 3, 100 * static_cast<uint32_t>(f) + seed});
    for (const uint32_t flips : {1u, 8u, 64u})
      for (uint32_t seed = 1; seed <= 2; ++seed)
        out.push_back({file + " " + std::to_string(flips) + " body bytes " + std::to_string(seed),
                       f, TableDamage::kBodyBytes, flips, 1000 * flips + 10 * static_cast<uint32_t>(f) + seed});
    for (uint32_t seed = 1; seed <= 2; ++seed)
      out.push_back({file + " random block " + std::to_string(seed), f, TableDamage::kRandomBlock,
                     512, 7000 + 10 * static_cast<uint32_t>(f) + seed});
  }
  // Only the page file holds records, so these damages apply to ctg alone. The seed also serves as
  // the number of records changed.
  for (uint32_t seed = 1; seed <= 2; ++seed) {
    out.push_back({"ctg learned value " + std::to_string(seed), 0, TableDamage::kLearnedValue, seed, 8000 + seed});
    out.push_back({"ctg move flags " + std::to_string(seed), 0, TableDamage::kMoveFlags, seed, 9000 + seed});
  }
  return out;
}

class TreeDamageTable : public testing::Test {
 protected:
  // Building the tree is costly, so it is done once. The tests only read the shared members and
  // work on copies of the files.
  static void SetUpTestSuite() {
    test::RecordingServices quiet;
    folder_ = new test::ScratchFolder;
    const std::string pgn = (folder_->Path() / "games.pgn").string();
    {
      std::ofstream out(pgn, std::ios::binary);
      for (int i = 0; i < kTableGames; ++i) out << RenderPgnGame(TableGame(static_cast<uint32_t>(i))) << "\n";
    }
    const std::string command =
        std::string(ZH_MAKE_TREE) + " '" + folder_->Base() + "' '" + pgn + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    positions_ = new std::vector<Position>;
    expected_ = new std::vector<Lookup>;
    OpeningTree tree(folder_->Base());
    ASSERT_EQ(tree.Status(), 0);
    for (int i = 0; i < kTableGames; ++i) {
      // The games are generated again instead of being read back, which gives the positions
      // independently of the PGN and the tree.
      const TQGame game = TableGame(static_cast<uint32_t>(i));
      Position p = game.body.start.start.position;
      positions_->push_back(p);
      for (const GameMove& m : game.body.mainLine) {
        p.DoGameMove(m);
        positions_->push_back(p);
      }
    }
    // The answers of the undamaged tree are the reference, so the test checks that damage changes
    // nothing, not that the answers are right in themselves.
    for (const Position& p : *positions_) expected_->push_back(Find(tree, p));
    for (int f = 0; f < 3; ++f) whole_[f] = test::FileBytes(folder_->File(kFiles[f]));
  }
  static void TearDownTestSuite() {
    // Deleting a null pointer does nothing, so this also works when the setup stopped at an early
    // assertion.
    delete expected_;
    delete positions_;
    delete folder_;
  }

  static test::ScratchFolder* folder_;
  static std::vector<Position>* positions_;
  static std::vector<Lookup>* expected_;
  static Bytes whole_[3];
};

test::ScratchFolder* TreeDamageTable::folder_ = nullptr;
std::vector<Position>* TreeDamageTable::positions_ = nullptr;
std::vector<Lookup>* TreeDamageTable::expected_ = nullptr;
Bytes TreeDamageTable::whole_[3];

TEST_F(TreeDamageTable, EachDamageOpensWithAStatusOrReadsEveryPositionRight) {
  // With too small a tree, random damage would fall on the same few pages again and again.
  ASSERT_GT(whole_[0].size(), 300u * 4096) << "a tree of some hundreds of pages";
  int reported = 0, harmless = 0;
  for (const TableDamage& d : TableDamages(whole_)) {
    SCOPED_TRACE(d.name);
    test::RecordingServices services;
    test::ScratchFolder dir;
    // Each row starts from fresh copies in a folder of its own, so damages do not add up.
    Bytes files[3] = {whole_[0], whole_[1], whole_[2]};
    if (d.kind != TableDamage::kRemoved) Apply(d, files[d.file]);
    for (int f = 0; f < 3; ++f)
      if (d.kind != TableDamage::kRemoved || f != d.file) test::WriteFileBytes(dir.File(kFiles[f]), files[f]);
    // The status is declared outside the block because the files are examined only after the tree
    // has been closed, when anything it writes on closing would show.
    int status = 0;
    {
      OpeningTree tree(dir.Base());
      status = tree.Status();
      if (status == 0) {
        // Wrong answers are counted and reported once, since one bad page could otherwise print
        // thousands of failures.
        size_t wrong = 0;
        for (size_t i = 0; i < positions_->size(); ++i)
          if (!Same(Find(tree, (*positions_)[i]), (*expected_)[i])) ++wrong;
        EXPECT_EQ(wrong, 0u) << "positions read wrong with status 0";
        for (int i = 0; i < kFurther; ++i)
          EXPECT_EQ(tree.AddGameToTree(TableGame(static_cast<uint32_t>(kTableGames + i))), 0);
        ++harmless;
      } else {
        EXPECT_FALSE(tree.FindPosition(positions_->front()));
        EXPECT_NE(tree.AddGameToTree(TableGame(1)), 0);
        // Even an explicit flush must leave the files of a refused tree as they were.
        tree.Flush();
        ++reported;
      }
    }
    // A tree that opened well has just taken further games, so its files have rightly changed and
    // cannot be compared.
    if (status == 0) continue;
    // Nothing was written or made anew.
    for (int f = 0; f < 3; ++f) {
      if (d.kind == TableDamage::kRemoved && f == d.file) {
        EXPECT_FALSE(std::filesystem::exists(dir.File(kFiles[f])));
      } else {
        EXPECT_TRUE(test::FileBytes(dir.File(kFiles[f])) == files[f]) << kFiles[f] << " was changed";
      }
    }
    // Counting the folder's entries also catches a file under some other name, which the
    // comparison above would miss.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              d.kind == TableDamage::kRemoved ? 2 : 3);
  }
  // How many damages are reported and how many are harmless is only recorded. Either outcome is
  // acceptable for a row, so no split is demanded.
  RecordProperty("reported", reported);
  RecordProperty("harmless", harmless);
}

}  // namespace
}  // namespace zh
