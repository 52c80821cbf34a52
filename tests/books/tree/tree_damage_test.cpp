// Damaged trees: each damage opens with its own status, no file is written or made
// anew, lookups and writes are refused without a crash, and a tree book over it says
// so in an error box with the path and one line of the technical log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "books/tree/opening_tree.h"
#include "books/tree/tree_book.h"
#include "books/tree/tree_damage.h"
#include "books/tree/tree_test_util.h"
#include "core/toolbox/big_endian.h"
#include "database/random_trees.h"
#include "support/file_bytes.h"
#include "support/recording_services.h"

namespace zh {
namespace {

using DamageBytes = std::vector<uint8_t>;

constexpr uint32_t kPage = 4096;

TQGame Game(uint32_t seed) {
  TQGame game;
  test::RandomTreeOptions options;
  options.nullMoves = false;
  options.branchPercent = 0;
  options.mainLength = 30;
  test::GrowRandomGame(game, seed, options);
  return game;
}

// The files of a tree large enough for many pages and split buckets.
struct TreeFilesBytes {
  DamageBytes ctg, ctb, cto;
};

void SetWord(DamageBytes& bytes, size_t at, uint32_t value) {
  PutBigEndian(bytes.data() + at, 4, value);
}

uint32_t Word(const DamageBytes& bytes, size_t at) {
  return GetBigEndian(bytes.data() + at, 4);
}

struct Damage {
  const char* name;
  std::function<void(TreeFilesBytes&)> apply;
  const char* missing;  // the extension of a file the damage removes, or null
  int status;
  int otherStatus = 0;  // a second status the damage may show instead
};

// The first record of page p: its offset in the page file.
size_t FirstRecord(uint32_t p) {
  return kPage + static_cast<size_t>(p) * kPage + 4;
}

// The statistics of the record at `at`.
size_t StatisticsOf(const DamageBytes& ctg, size_t at) {
  const size_t key = ctg[at] & 31;
  return at + key + ctg[at + key];
}

// The index entry of a leaf bucket other than the one at `except`, as an offset.
size_t LeafEntry(const TreeFilesBytes& f, size_t except) {
  for (size_t at = f.cto.size() - 4; at >= 16; at -= 4)
    if (at != except && Word(f.cto, at) != 0xFFFFFFFF) return at;
  return 0;
}

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"CountBeyondTheFile",
       [](TreeFilesBytes& f) { SetWord(f.ctg, 16, Word(f.ctg, 16) + 5); }, nullptr,
       kTreeCountBeyondFile},
      {"TruncatedPage", [](TreeFilesBytes& f) { f.ctg.resize(f.ctg.size() - 100); }, nullptr,
       kTreeTruncatedPage},
      {"MissingBitmap", [](TreeFilesBytes&) {}, "ctb", kTreeMissingBitmap},
      {"MissingIndex", [](TreeFilesBytes&) {}, "cto", kTreeMissingIndex},
      {"IndexEntryPastThePages",
       [](TreeFilesBytes& f) {
         const uint32_t pages = static_cast<uint32_t>((f.ctg.size() - kPage) / kPage);
         for (size_t at = f.cto.size() - 4; at >= 16; at -= 4)
           if (Word(f.cto, at) != 0xFFFFFFFF) {
             SetWord(f.cto, at, pages + 3);
             return;
           }
       },
       nullptr, kTreeEntryOutsidePages},
      {"SplitBitPastTheIndex",
       [](TreeFilesBytes& f) {
         // Bytes behind the stored end count; the last bit's children lie far beyond.
         f.ctb.resize(f.ctb.size() + 16, 0);
         f.ctb.back() = 0x80;
       },
       nullptr, kTreeSplitOutsideIndex},
      {"RecordCountBeyondItsPage",
       [](TreeFilesBytes& f) { PutBigEndian(f.ctg.data() + 2 * kPage, 2, 200); }, nullptr,
       kTreeRecordsBeyondPage},
      {"UsedLengthBeyondItsPage",
       [](TreeFilesBytes& f) { PutBigEndian(f.ctg.data() + 2 * kPage + 2, 2, kPage + 1); },
       nullptr, kTreeRecordsBeyondPage},
      {"MissingPageFile", [](TreeFilesBytes&) {}, "ctg", kTreeMissingPages},
      {"EmptiedPageFile", [](TreeFilesBytes& f) { f.ctg.clear(); }, nullptr, kTreeMissingPages},
      {"FirstLiveEntryRaised",
       [](TreeFilesBytes& f) { SetWord(f.cto, 12, Word(f.cto, 12) + 0x01000000); }, nullptr,
       kTreeIndexHeaderMismatch},
      {"FirstStoredEntryRaised",
       [](TreeFilesBytes& f) { SetWord(f.cto, 8, Word(f.cto, 4) - 1); }, nullptr,
       kTreeIndexHeaderMismatch},
      {"AllOnesMarkRaised",
       [](TreeFilesBytes& f) { SetWord(f.ctb, 4, Word(f.ctb, 4) + 8); }, nullptr,
       kTreeBitmapHeaderMismatch},
      {"FreeChainIntoAPageInUse", [](TreeFilesBytes& f) { SetWord(f.ctg, 20, 0); }, nullptr,
       kTreeFreeChainInUse},
      {"DrawsAboveGames",
       [](TreeFilesBytes& f) {
         const size_t at = StatisticsOf(f.ctg, FirstRecord(1));
         PutBigEndian(f.ctg.data() + at + 9, 3, GetBigEndian(f.ctg.data() + at, 3) + 1);
       },
       nullptr, kTreeRecordDamaged},
      {"PointsAboveTheGames",
       [](TreeFilesBytes& f) {
         const size_t at = StatisticsOf(f.ctg, FirstRecord(2));
         PutBigEndian(f.ctg.data() + at + 12, 4, 10 * GetBigEndian(f.ctg.data() + at, 3) + 1);
       },
       nullptr, kTreeRecordDamaged},
      {"KeyByteFlipped", [](TreeFilesBytes& f) { f.ctg[FirstRecord(3) + 5] ^= 0x24; }, nullptr,
       kTreeRecordOutsideBucket, kTreeRecordDamaged},
      {"TwoBucketsOnePage",
       [](TreeFilesBytes& f) {
         const size_t a = LeafEntry(f, 0);
         SetWord(f.cto, LeafEntry(f, a), Word(f.cto, a));
       },
       nullptr, kTreeBucketPageMismatch},
  };
  return damages;
}

class TreeDamageTest : public testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    OpeningTree tree(dir_.Base());
    ASSERT_EQ(tree.Status(), 0);
    for (uint32_t seed = 3; seed < 3 * 120; seed += 3) ASSERT_EQ(tree.AddGameToTree(Game(seed)), 0);
    ASSERT_GT(tree.Files().Pages().PageCount(), 20u);
    ASSERT_GT(tree.Files().Bitmap().AllOnesMark(), 8u);
  }
  test::RecordingServices services_;
  test::ScratchFolder dir_;
};

TEST_P(TreeDamageTest, OpensWithItsStatusAndWritesNothing) {
  const Damage& d = GetParam();
  TreeFilesBytes files{test::FileBytes(dir_.File("ctg")), test::FileBytes(dir_.File("ctb")),
                       test::FileBytes(dir_.File("cto"))};
  d.apply(files);
  test::WriteFileBytes(dir_.File("ctg"), files.ctg);
  test::WriteFileBytes(dir_.File("ctb"), files.ctb);
  test::WriteFileBytes(dir_.File("cto"), files.cto);
  if (d.missing) std::filesystem::remove(dir_.File(d.missing));
  int status = 0;
  {
    OpeningTree tree(dir_.Base());
    status = d.otherStatus && tree.Status() == d.otherStatus ? d.otherStatus : d.status;
    EXPECT_EQ(tree.Status(), status);
    EXPECT_EQ(tree.GetStatus(), status);
    const TQGame game = Game(3);
    EXPECT_FALSE(tree.FindPosition(game.body.start.start.position));
    EXPECT_NE(tree.AddGameToTree(game), 0);
    EXPECT_NE(tree.AddPosition(game.body.start.start.position, nullptr), 0);
    tree.Flush();
  }
  {
    TreeBook book(dir_.Base() + ".ctg");
    EXPECT_EQ(book.GetStatus(), status);
    MoveList moves;
    EXPECT_EQ(book.FindMoves(0, Game(3).body.start.start.position, moves), 0);
  }
  // Nothing was made anew or written.
  if (d.missing) {
    EXPECT_FALSE(std::filesystem::exists(dir_.File(d.missing)));
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "tree.tqj"));
  const std::pair<const char*, const DamageBytes*> expected[] = {
      {"ctg", &files.ctg}, {"ctb", &files.ctb}, {"cto", &files.cto}};
  for (const auto& [extension, bytes] : expected) {
    if (!d.missing || std::string(d.missing) != extension) {
      EXPECT_EQ(test::FileBytes(dir_.File(extension)), *bytes) << extension;
    }
  }
  // The book said so once: the box with the path, one line in the log.
  const std::string path = dir_.File("ctg").string();
  EXPECT_EQ(services_.CallsStartingWith("ErrorBox: "),
            std::vector<std::string>{"ErrorBox: Cannot open\n" + path});
  EXPECT_EQ(services_.CallsStartingWith("Log: "),
            std::vector<std::string>{"Log: " + path + ": damaged tree: " +
                                     std::string(TreeDamageText(status))});
}

INSTANTIATE_TEST_SUITE_P(Damages, TreeDamageTest, testing::ValuesIn(Damages()),
                         [](const testing::TestParamInfo<Damage>& info) {
                           return std::string(info.param.name);
                         });

TEST(TreeDamage, EveryDamageHasItsOwnStatusAndText) {
  std::vector<int> seen;
  for (const Damage& d : Damages()) {
    EXPECT_FALSE(TreeDamageText(d.status).empty()) << d.name;
    seen.push_back(d.status);
  }
  std::sort(seen.begin(), seen.end());
  // Damages of one kind share their status (two of a page header, two of a missing or
  // emptied page file, two of the index header, two of the counts); all others differ.
  EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 14);
  EXPECT_TRUE(TreeDamageText(0).empty());
}

}  // namespace
}  // namespace zh
