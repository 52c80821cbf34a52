/*
 * Tests a balanced search tree kept in a file, where a node's index is its lasting identity and
 * must survive inserts, deletes, reopening and repair. Some tests read the file's bytes or damage
 * them while no tree is open, then open it again and compare status codes, log lines and key
 * positions. A Python script serves as a second reader of the result. A random run against
 * std::map covers both file formats, and the last test checks the balanced linking by itself,
 * without a file.
 */
#include "core/toolbox/disk_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/toolbox/little_endian.h"
#include "core/python_runner.h"
#include "core/temp_dir.h"
#include "support/file_bytes.h"
#include "support/recording_services.h"

namespace zh {
namespace {

constexpr uint16_t kKeyLength = 4;

// Keys are 4-byte big-endian numbers, so byte order is number order.
AVLKey Key(uint32_t v) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  return AVLKey(b, kKeyLength, CompareKeyBytes);
}

// The inverse of Key, so that a walk through the tree can be compared with the numbers in the map.
uint32_t Value(const AVLKey& k) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | k.Bytes()[i];
  return v;
}

using test::FileBytes;
using test::WriteFileBytes;

// An empty file in the old format: 20-byte header, no user value.
void WriteOldFormatFile(const std::filesystem::path& path, uint16_t keyLength) {
  // The zero fill supplies the entry count at offset 0. Offset 8 holds 7 where a new file holds
  // 1234567890, and the file ends at 20, before the user value and the extra length of the
  // extended header.
  std::vector<uint8_t> h(20, 0);
  PutLE32(h.data() + 4, 0);
  PutLE32(h.data() + 8, 7);
  PutLittleEndian(h.data() + 12, 2, keyLength);
  PutLE32(h.data() + 16, -1);
  WriteFileBytes(path, h);
}

// The independent reader's verdict on a tree file of 4-byte keys.
std::string ReadTree(const std::filesystem::path& path, const std::vector<int32_t>& used = {}) {
  // The indexes go as one argument, such as --used=0,1,2. An empty list still gives the argument,
  // with nothing after the equals sign.
  std::string list;
  for (int32_t u : used) list += (list.empty() ? "" : ",") + std::to_string(u);
  std::string out;
  const int rc = test::RunPythonScript("../tools/tree_reader.py",
                                       {path.string(), "--key-length", "4", "--used=" + list}, &out);
  // On failure the script's own words are returned, so a comparison with "ok" prints the reason.
  return rc == 0 ? "ok" : out;
}

// Uses EXPECT because the ASSERT macros need a function that returns void. After a failed insert
// the caller may get the start value, -1.
int32_t Insert(DiskTree& tree, uint32_t v) {
  int32_t index = -1;
  EXPECT_EQ(tree.Insert(Key(v), index), 0);
  return index;
}

TEST(DiskTreeFile, NewFileIsHeaderOnlyAndNodesTakeLinkPlusKey) {
  test::TempDir dir;
  const auto path = dir / "names.tqp";
  {
    DiskTree tree(path.string(), 30, CompareKeyBytes, DiskTree::kOpenOrCreate);
    ASSERT_EQ(tree.GetStatus(), 0);
    EXPECT_TRUE(tree.WasCreated());
    // 39 bytes are two 4-byte links, one byte of balance and the 30-byte key.
    EXPECT_EQ(tree.NodeSize(), 39u);
  }
  std::vector<uint8_t> bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(GetLE32(bytes.data()), 0);                 // entry count
  EXPECT_EQ(GetLE32(bytes.data() + 8), 1234567890);    // extended format
  EXPECT_EQ(GetLittleEndian(bytes.data() + 12, 2), 30u);
  EXPECT_EQ(GetLE32(bytes.data() + 16), -1);           // no free node
  EXPECT_EQ(GetLE32(bytes.data() + 20), 999);          // user value
  EXPECT_EQ(GetLE32(bytes.data() + 24), 0);            // no extra header bytes
  {
    DiskTree tree(path.string(), 30, CompareKeyBytes, DiskTree::kOpenExisting);
    ASSERT_EQ(tree.GetStatus(), 0);
    EXPECT_FALSE(tree.WasCreated());
    const std::string name(30, 'a');
    int32_t index = -1;
    ASSERT_EQ(tree.Insert(AVLKey(name.data(), 30, CompareKeyBytes), index), 0);
    EXPECT_EQ(index, 0);
    // Nodes may still sit in the cache, so the flush has to come before the file's size is
    // measured.
    ASSERT_EQ(tree.FlushNodes(), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 28u + 39u);
  }
}

TEST(DiskTreeFile, OldFormatKeepsItsHeaderAndWideLinks) {
  test::TempDir dir;
  const auto path = dir / "old.tqp";
  WriteOldFormatFile(path, kKeyLength);
  {
    DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenExisting);
    ASSERT_EQ(tree.GetStatus(), 0);
    EXPECT_FALSE(tree.IsCompact());
    EXPECT_EQ(tree.HeaderSize(), 20u);
    EXPECT_EQ(tree.NodeSize(), 16u);
    for (uint32_t v : {10, 5, 1}) Insert(tree, v);  // 5 ends at the root, 1 has balance -1
  }
  const std::vector<uint8_t> bytes = FileBytes(path);
  // Three nodes of 16 bytes, each with 12 bytes of links and balance before its 4-byte key, follow
  // the 20-byte header.
  ASSERT_EQ(bytes.size(), 20u + 3 * 16u);
  // Inserting 10, 5, 1 in falling order forces a rotation. Node indexes follow the order of
  // insertion, so 5 is node 1 and 10 is node 0, now a leaf with balance 0.
  EXPECT_EQ(GetLE32(bytes.data() + 4), 1);      // root: the node of 5
  EXPECT_EQ(GetLE32(bytes.data() + 20 + 8), 0);  // balances are 4 bytes wide
  EXPECT_EQ(ReadTree(path), "ok");
}

// Headers that do not fit their file or the caller make the tree unusable.
TEST(DiskTreeFile, DamagedHeadersAreRefused) {
  struct Case {
    const char* name;
    int offset;     // 4-byte field to overwrite, -1 to cut the file
    int32_t value;  // the new field value, or the length to cut to
    int32_t status;
  };
  // Offset 24 holds the length of the extra header bytes. A file of 18 bytes is too short for
  // either header, while 24 bytes would hold the old one of 20 but not the extended one of 28.
  const Case cases[] = {
      {"negative extra length", 24, -5, 6},
      {"extra length beyond the file", 24, 1 << 30, 6},
      {"header cut short", -1, 18, 6},
      {"extended header cut short", -1, 24, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const auto path = dir / "t.tqt";
    { DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenOrCreate); }
    std::vector<uint8_t> bytes = FileBytes(path);
    if (c.offset >= 0)
      PutLE32(bytes.data() + c.offset, c.value);
    else
      bytes.resize(static_cast<uint32_t>(c.value));
    WriteFileBytes(path, bytes);
    test::RecordingServices services;
    DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenExisting);
    EXPECT_EQ(tree.GetStatus(), c.status);
    int32_t index;
    EXPECT_NE(tree.Insert(Key(1), index), 0);
  }
  test::TempDir dir;
  const auto path = dir / "t.tqt";
  { DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenOrCreate); }
  DiskTree other(path.string(), 8, CompareKeyBytes, DiskTree::kOpenExisting);
  EXPECT_EQ(other.GetStatus(), 9);  // the caller's key length differs
  DiskTree missing((dir / "none").string(), 8, CompareKeyBytes, DiskTree::kOpenExisting);
  // Status 9 is also what Find and Delete return for a key that is absent, while 6 stands for
  // damaged content.
  EXPECT_EQ(missing.GetStatus(), 9);
}

// A count far beyond the file neither sizes the cache nor survives the length check:
// the open takes the file's nodes and says the count disagrees.
TEST(DiskTreeFile, HugeCountIsCutToTheFile) {
  test::TempDir dir;
  const auto path = dir / "t.tqt";
  {
    DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenOrCreate);
    for (uint32_t v = 0; v < 10; ++v) Insert(tree, v);
  }
  std::vector<uint8_t> bytes = FileBytes(path);
  // Offset 0 is the entry count. The ten nodes behind the header stay as they are, so the file's
  // length tells the true number.
  PutLE32(bytes.data(), 0x7FFFFFF0);
  WriteFileBytes(path, bytes);
  test::RecordingServices services;
  DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenExisting);
  ASSERT_EQ(tree.GetStatus(), 0);
  EXPECT_TRUE(tree.CountDisagrees());
  EXPECT_EQ(tree.GetEntryCount(), 10);
  // The bound comes from the ten nodes that the file holds, so a table sized by the stated count
  // would fail here.
  EXPECT_LE(tree.Cache()->TableSize(), 10u + 256u);
  std::vector<int32_t> usage;
  CheckRecord check{.repair = true, .report = true};
  // While the count disagrees, the check refuses to run. CheckLength has to settle the count
  // first, after which CountDisagrees turns false.
  EXPECT_EQ(tree.CheckAndRepair(check, usage), 6);  // the length check comes first
  EXPECT_EQ(tree.BuildOrderTable(), 0);
  EXPECT_EQ(tree.CheckLength(check), 23);
  EXPECT_FALSE(tree.CountDisagrees());
  EXPECT_EQ(tree.GetEntryCount(), 10);
  // The tree is still open at this point, so the corrected count must already be in the file and
  // not wait for the destructor.
  EXPECT_EQ(ReadTree(path), "ok");
}

// The tree against std::map over random inserts, deletes and finds, in both formats,
// with a cache budget so small that most stores are refused and nodes go to the file.
class DiskTreeModel : public testing::TestWithParam<bool> {};

TEST_P(DiskTreeModel, MatchesMapWithStableIndexesAndLastFreedFirst) {
  const bool oldFormat = GetParam();
  test::TempDir dir;
  const auto path = dir / "model.tqp";
  if (oldFormat) WriteOldFormatFile(path, kKeyLength);
  NodeCacheBudget budget(24 * 1024);
  std::map<uint32_t, int32_t> model;  // key -> node index
  // Works as a stack: a delete pushes its index and the next new key must take the last one
  // pushed. After deletes of nodes 4 and 9, the next new key gets 9.
  std::vector<int32_t> freed;         // the free list, head last
  // The next index that has not been used yet. It grows only when an insert finds no freed node,
  // and so equals the number of nodes in the file.
  int32_t slots = 0;
  std::mt19937 rng(7);
  constexpr int kOps = 100000;
  constexpr uint32_t kKeys = 6000;
  auto tree = std::make_unique<DiskTree>(path.string(), kKeyLength, CompareKeyBytes,
                                         DiskTree::kOpenOrCreate, &budget);
  for (int op = 0; op < kOps; ++op) {
    if (op % 25000 == 24999) {  // reopen: everything must have reached the file
      // The old tree must be gone before the new one is made, because the assignment alone would
      // destroy it only after the new one had opened the same file. The free list has to survive
      // as well, since the expected indexes go on from the old state.
      tree.reset();
      tree = std::make_unique<DiskTree>(path.string(), kKeyLength, CompareKeyBytes,
                                        DiskTree::kOpenExisting, &budget);
      ASSERT_EQ(tree->GetStatus(), 0);
    }
    const uint32_t v = rng() % kKeys;
    // Looked up before the operation, so it tells the state that the result has to match.
    const auto it = model.find(v);
    int32_t index = -1;
    switch (rng() % 3) {
      case 0:  // insert: a new key takes the last freed slot, else grows the file
        ASSERT_EQ(tree->Insert(Key(v), index), 0);
        if (it != model.end()) {
          // Inserting a key that is present succeeds and returns the index it already has, without
          // taking a slot.
          ASSERT_EQ(index, it->second);
        } else if (!freed.empty()) {
          ASSERT_EQ(index, freed.back()) << "op " << op;
          freed.pop_back();
          model[v] = index;
        } else {
          ASSERT_EQ(index, slots++);
          model[v] = index;
        }
        break;
      case 1:  // delete: only the deleted key's slot is freed
        // Removing a node with two children must relink nodes instead of moving another key into
        // its place, or the indexes of other keys would change.
        ASSERT_EQ(tree->Delete(Key(v)), it == model.end() ? 9 : 0);
        if (it != model.end()) {
          freed.push_back(it->second);
          model.erase(it);
        }
        break;
      default: {
        AVLKey nearest;
        ASSERT_EQ(tree->Find(Key(v), &nearest, index, true), it == model.end() ? 9 : 0);
        ASSERT_EQ(index, it == model.end() ? -1 : it->second);
      }
    }
  }
  EXPECT_LT(budget.Free(), 256u * tree->NodeSize());  // the cache did refuse stores
  // The entry count covers free nodes too, so it is compared with the slots and not with the size
  // of the map.
  EXPECT_EQ(tree->GetEntryCount(), slots);
  EXPECT_EQ(tree->FreeHead(), freed.empty() ? -1 : freed.back());
  // Every key sits at the index it was given, in order.
  auto expected = model.begin();
  ASSERT_EQ(tree->ForEach([&](int32_t i, const AVLKey& key) {
    // The test for the end comes first, since expected must not be read once the map is used up.
    // Returning 1 makes ForEach report something other than 0, and the check after the walk
    // catches a tree that ends early.
    if (expected == model.end() || Value(key) != expected->first || i != expected->second)
      return 1;
    ++expected;
    return 0;
  }),
            0);
  EXPECT_EQ(expected, model.end());
  // The budget is read after the tree is destroyed, which must have given back what its cache
  // took.
  tree.reset();
  EXPECT_EQ(budget.Used(), 0u);
  EXPECT_EQ(ReadTree(path), "ok");
}

INSTANTIATE_TEST_SUITE_P(BothFormats, DiskTreeModel, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Old" : "Extended"; });

// A tree of 20 keys with 5 of them deleted again: nodes 3, 7, 11, 15 and 19 are free.
class DiskTreeRepair : public testing::Test {
 protected:
  void SetUp() override {
    DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenOrCreate);
    // Indexes are handed out in order, so node i holds key 10 * i, which the helpers below rely
    // on.
    for (uint32_t v = 0; v < 20; ++v) Insert(tree, v * 10);
    // Deleting in rising order makes 19 the head of the free list, which then runs 19, 15, 11, 7,
    // 3.
    for (uint32_t v = 3; v < 20; v += 4) ASSERT_EQ(tree.Delete(Key(v * 10)), 0);
    // Both sizes are kept because the helpers find nodes in the raw bytes when no tree is open.
    header = tree.HeaderSize();
    nodeSize = tree.NodeSize();
  }

  // One number for each node: -1 for a node that nothing refers to, or 100 + i for a live node i,
  // the number that a log line such as "first game=102" quotes. The list takes the length asked
  // for, so nodes added behind the first 20 count as unused.
  std::vector<int32_t> Usage(int32_t count) const {
    std::vector<int32_t> usage(static_cast<uint32_t>(std::max(count, 0)), -1);
    for (int32_t i = 0; i < 20 && i < count; ++i)
      if (i % 4 != 3) usage[static_cast<size_t>(i)] = 100 + i;
    return usage;
  }
  // Offset 0 in a node is the left link and 4 the right one. In a free node the right link leads
  // to the next free node, so the same offset serves for damage to the free list.
  int32_t Field(const std::vector<uint8_t>& b, int32_t node, int offset) const {
    return GetLE32(b.data() + header + node * nodeSize + offset);
  }
  void SetField(std::vector<uint8_t>& b, int32_t node, int offset, int32_t value) const {
    PutLE32(b.data() + header + node * nodeSize + offset, value);
  }
  // The live nodes (and those of `more`) keep their keys at their indexes.
  void ExpectEntriesKept(DiskTree& tree, int32_t upTo = 20) const {
    // Finds by key and compares the index, because a repair may change links and balances but must
    // leave a key at its node.
    for (int32_t i = 0; i < upTo; ++i) {
      if (i % 4 == 3) continue;
      int32_t index = -1;
      EXPECT_EQ(tree.Find(Key(static_cast<uint32_t>(i) * 10), nullptr, index, true), 0) << i;
      EXPECT_EQ(index, i);
    }
  }
  std::vector<int32_t> UsedList(int32_t upTo = 20) const {
    std::vector<int32_t> used;
    for (int32_t i = 0; i < upTo; ++i)
      if (i % 4 != 3) used.push_back(i);
    return used;
  }

  // Must stay before path, whose initial value is made from it.
  test::TempDir dir;
  std::filesystem::path path = dir / "lib.tqp";
  uint32_t header = 0;
  uint32_t nodeSize = 0;
};

TEST_F(DiskTreeRepair, SoundTreePassesWithoutLines) {
  // The recorder is not handed to the tree. It has to be alive while the tree works, so it is
  // declared first.
  test::RecordingServices services;
  DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenExisting);
  CheckRecord check{.repair = true, .report = true, .detail = true};
  std::vector<int32_t> usage = Usage(20);
  EXPECT_EQ(tree.CheckLength(check), 0);
  EXPECT_EQ(tree.CheckAndRepair(check, usage), 0);
  EXPECT_EQ(check.defects, 0);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(services.calls.empty()) << services.calls.front();
}

// One kind of damage and the repair expected of it. The damage function edits the bytes of a
// closed file, lengthResult is what CheckLength then returns (23 for a corrected length, 0 for a
// fitting one), and lines is the log in its exact order, without the prefix.
struct RepairCase {
  const char* name;
  void (*damage)(DiskTreeRepair& t, std::vector<uint8_t>& bytes);
  int32_t lengthResult;
  std::vector<std::string> lines;
  int32_t liveUpTo;  // live nodes below this index keep their entries
};

// The using declarations make protected members of the fixture public, so that the damage
// functions can reach them. The functions receive the base type and cast it to this class, which
// is valid because the parameterized tests run on objects derived from it.
class DiskTreeRepairCases : public DiskTreeRepair,
                            public testing::WithParamInterface<RepairCase> {
 public:
  using DiskTreeRepair::Field;
  using DiskTreeRepair::SetField;
  uint32_t NodeBytes() const { return nodeSize; }
};

TEST_P(DiskTreeRepairCases, ReportsRepairsAndKeepsEntryIndexes) {
  const RepairCase& c = GetParam();
  std::vector<uint8_t> bytes = FileBytes(path);
  c.damage(*this, bytes);
  WriteFileBytes(path, bytes);
  test::RecordingServices services;
  {
    DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenExisting);
    ASSERT_EQ(tree.GetStatus(), 0);
    CheckRecord check{.repair = true, .report = true, .detail = true};
    // Goes first because it may change the entry count, from which the usage list on the next line
    // takes its length.
    EXPECT_EQ(tree.CheckLength(check), c.lengthResult);
    std::vector<int32_t> usage = Usage(tree.GetEntryCount());
    for (int32_t i = c.liveUpTo; i < 20 && i < tree.GetEntryCount(); ++i)
      usage[static_cast<size_t>(i)] = -1;
    // A successful repair returns 0, so the count of defects is what tells a mended tree from a
    // sound one.
    EXPECT_EQ(tree.CheckAndRepair(check, usage), 0);
    EXPECT_GT(check.defects, 0);
    std::vector<std::string> logged = services.CallsStartingWith("Log: ");
    for (auto& line : logged) line.erase(0, 5);
    EXPECT_EQ(logged, c.lines);
    ExpectEntriesKept(tree, c.liveUpTo);
    // A second check finds nothing left to mend.
    CheckRecord again{.report = true};
    usage = Usage(tree.GetEntryCount());
    for (int32_t i = c.liveUpTo; i < 20 && i < tree.GetEntryCount(); ++i)
      usage[static_cast<size_t>(i)] = -1;
    // Repair is off in this second pass, so a defect left behind is counted instead of being
    // mended quietly.
    EXPECT_EQ(tree.CheckLength(again), 0);
    EXPECT_EQ(tree.CheckAndRepair(again, usage), 0);
    EXPECT_EQ(again.defects, 0);
  }
  EXPECT_EQ(ReadTree(path, UsedList(c.liveUpTo)), "ok");
  // A fresh tree reads the entries from the file, which shows that the repair did not live in the
  // cache alone.
  DiskTree reopened(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenExisting);
  ExpectEntriesKept(reopened, c.liveUpTo);
}

using T = DiskTreeRepairCases;
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DiskTreeRepairCases,
    testing::Values(
        // The last node (19, the free list's head) is cut in half.
        RepairCase{"CutInsideNode",
                   [](DiskTreeRepair& t, std::vector<uint8_t>& b) {
                     // A node takes 13 bytes, so 6 are cut and 7 remain of node 19. The count
                     // drops to the 19 whole nodes, and with the head gone the rest of the free
                     // list can't be reached, which gives the four lines on nodes 3 to 15.
                     b.erase(b.end() - static_cast<T&>(t).NodeBytes() / 2, b.end());
                   },
                   23,
                   {"file length error", "reset number of entries (19)", "free list error: head=19",
                    "free list error (3): not used but not in free bucket list",
                    "free list error (7): not used but not in free bucket list",
                    "free list error (11): not used but not in free bucket list",
                    "free list error (15): not used but not in free bucket list"},
                   20},
        // Node 18, a live leaf, is cut inside as well: its entry is lost with it.
        RepairCase{"CutInsideLiveNode",
                   [](DiskTreeRepair& t, std::vector<uint8_t>& b) {
                     // 13 * 3 / 2 = 19 bytes go: node 19 and 6 bytes of node 18. Node 17 then
                     // points at a node beyond the new count of 18, so the tree has to be rebuilt
                     // too.
                     b.erase(b.end() - static_cast<T&>(t).NodeBytes() * 3 / 2, b.end());
                   },
                   23,
                   {"file length error", "reset number of entries (18)",
                    "tree (17): pointer error right=18", "tree (17): balance error=0",
                    "rebuild tree...", "free list error: head=19",
                    "free list error (3): not used but not in free bucket list",
                    "free list error (7): not used but not in free bucket list",
                    "free list error (11): not used but not in free bucket list",
                    "free list error (15): not used but not in free bucket list"},
                   18},
        RepairCase{"WholeExtraNodes",
                   [](DiskTreeRepair& t, std::vector<uint8_t>& b) {
                     // Zeroed nodes do not carry the mark of a free node. Nothing uses them and
                     // the free list does not reach them, so the repair has to add nodes 20 and 21
                     // to it.
                     b.resize(b.size() + 2 * static_cast<T&>(t).NodeBytes(), 0);
                   },
                   23,
                   {"file length error", "reset number of entries (22)",
                    "free list error (20): not used but not in free bucket list",
                    "free list error (21): not used but not in free bucket list"},
                   20},
        RepairCase{"BadLeftLink",
                   [](DiskTreeRepair& t, std::vector<uint8_t>& b) {
                     // Node 8 was the left child of 9 and is cut off by this. The number in a
                     // balance line is the stored one: without a left child, right height minus
                     // left height can't be the -1 that is logged for node 9.
                     static_cast<T&>(t).SetField(b, 9, 0, 5000);
                   },
                   0,
                   {"tree (9): pointer error left=5000", "tree (9): balance error=-1",
                    "tree (10): balance error=0", "tree (8): used but not in tree",
                    "rebuild tree..."},
                   20},
        // The free list's last node (3) leads on to the live node 2.
        RepairCase{"UsedNodeOnFreeList",
                   [](DiskTreeRepair& t, std::vector<uint8_t>& b) {
                     // The list now reaches a node that the usage list gives to 102. The tree's
                     // own links are intact, so no rebuild is logged.
                     static_cast<T&>(t).SetField(b, 3, 4, 2);
                   },
                   0,
                   {"free list error (2): first game=102"},
                   20},
        // The free list ends after its first two nodes: 11 and 7... are left out.
        RepairCase{"FreeNodeOutsideList",
                   [](DiskTreeRepair& t, std::vector<uint8_t>& b) {
                     // The nodes before the cut, 19 and 15, stay on the list and are not reported.
                     static_cast<T&>(t).SetField(b, 15, 4, -1);
                   },
                   0,
                   {"free list error (3): not used but not in free bucket list",
                    "free list error (7): not used but not in free bucket list",
                    "free list error (11): not used but not in free bucket list"},
                   20},
        // The first leaf's left link points back at the root (6).
        RepairCase{"CyclicLink",
                   [](DiskTreeRepair& t, std::vector<uint8_t>& b) {
                     auto& c = static_cast<T&>(t);
                     // Offset 4 of the file is the root's index. A walk that followed this link
                     // without noting the nodes it had met would not end.
                     c.SetField(b, 0, 0, GetLE32(b.data() + 4));
                   },
                   0,
                   {"tree (6): reached twice", "rebuild tree..."},
                   20},
        // The root's subtrees change sides: every link is in range, the order is not.
        RepairCase{"SwappedSubtrees",
                   [](DiskTreeRepair& t, std::vector<uint8_t>& b) {
                     auto& c = static_cast<T&>(t);
                     const int32_t root = GetLE32(b.data() + 4);
                     // Saved first, because the next line overwrites it.
                     const int32_t left = c.Field(b, root, 0);
                     c.SetField(b, root, 0, c.Field(b, root, 4));
                     c.SetField(b, root, 4, left);
                   },
                   0,
                   {"tree (6): key out of order", "tree (0): key out of order",
                    "tree (6): balance error=1", "rebuild tree..."},
                   20}),
    [](const auto& info) { return std::string(info.param.name); });

// A free head on a live node is dropped before a new node could overwrite the entry.
TEST_F(DiskTreeRepair, FreeHeadOnLiveNodeLeavesTheEntryIntact) {
  std::vector<uint8_t> bytes = FileBytes(path);
  // Offset 16 is the head of the free list, and node 5 holds key 50.
  PutLE32(bytes.data() + 16, 5);
  WriteFileBytes(path, bytes);
  test::RecordingServices services;
  DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenExisting);
  // Index 20 shows that the insert took neither node 5 nor one of the five free nodes, which can't
  // be found once the head is dropped.
  EXPECT_EQ(Insert(tree, 1000), 20);  // grows at the end
  EXPECT_EQ(services.CallsStartingWith("Log: free list error: head 5").size(), 1u);
  ExpectEntriesKept(tree);
  EXPECT_EQ(tree.FreeHead(), -1);
}

TEST_F(DiskTreeRepair, OrderTableGivesKeyPositionsAndRefusesCycles) {
  {
    DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenExisting);
    // The table gives a node's place in key order. With 15 live nodes the places run from 0 to 14,
    // and free nodes have -1.
    ASSERT_EQ(tree.BuildOrderTable(), 0);
    int32_t position = 0;
    for (int32_t i = 0; i < 20; ++i)
      EXPECT_EQ(tree.OrderTable()->Order(i), i % 4 == 3 ? -1 : position++) << i;
  }
  std::vector<uint8_t> bytes = FileBytes(path);
  // Makes a loop from node 0 back to the root, to which the table builder must answer with status
  // 6 and no table.
  SetField(bytes, 0, 0, GetLE32(bytes.data() + 4));
  WriteFileBytes(path, bytes);
  DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenExisting);
  EXPECT_EQ(tree.BuildOrderTable(), 6);
  EXPECT_EQ(tree.OrderTable(), nullptr);
}

TEST_F(DiskTreeRepair, FindParentMatchesTheLinks) {
  DiskTree tree(path.string(), kKeyLength, CompareKeyBytes, DiskTree::kOpenExisting);
  std::map<int32_t, int32_t> parent;
  AVLNode node;
  for (int32_t i = 0; i < 20; ++i) {
    ASSERT_EQ(tree.ReadNode(node, i), 0);
    // A free node's right link names the next free node, not a child, and would put false parents
    // in the map.
    if (node.left == AVLNode::kFree) continue;
    if (node.left >= 0) parent[node.left] = i;
    if (node.right >= 0) parent[node.right] = i;
  }
  for (int32_t i = 0; i < 20; ++i) {
    if (i % 4 == 3) continue;
    // A live node that no link names is the root, for which -1 is expected.
    EXPECT_EQ(tree.FindParent(i), parent.count(i) ? parent[i] : -1) << i;
  }
}

TEST(LinkBalanced, UpperMiddleRootsGiveTrueBalances) {
  struct Written {
    int32_t position, left, right, balance;
  };
  std::vector<Written> written;
  int32_t rc = 0;
  auto write = [&](int32_t p, int32_t l, int32_t r, int8_t b) {
    written.push_back({p, l, r, b});
    return 0;
  };
  // The root of a range is its middle, rounded up: 2 for 0 to 4, then 1 for 0 to 1 and 4 for 3 to
  // 4. Children are written before their parent, so the root comes last in the order checked
  // below.
  EXPECT_EQ(LinkBalanced(0, 4, write, rc), 2);
  std::vector<int32_t> order;
  for (const auto& w : written) order.push_back(w.position);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 3, 4, 2}));
  EXPECT_EQ(written[1].left, 0);  // 1 over 0
  EXPECT_EQ(written[1].balance, -1);
  EXPECT_EQ(written[4].balance, 0);
  // An empty range gives -1, the value that stands for an absent child.
  EXPECT_EQ(LinkBalanced(0, -1, write, rc), -1);
  // Heights from the links agree with the balances for every size up to 300.
  for (int32_t n = 1; n <= 300; ++n) {
    written.assign(static_cast<uint32_t>(n), {});
    auto store = [&](int32_t p, int32_t l, int32_t r, int8_t b) {
      // Stored by position, so that the links can be followed as indexes.
      written[static_cast<size_t>(p)] = {p, l, r, b};
      return 0;
    };
    const int32_t root = LinkBalanced(0, n - 1, store, rc);
    // Measures the height from the links and, on the way back up, compares the right height minus
    // the left with the stored balance. For two nodes, position 1 sits over 0 and the result is 0
    // - 1 = -1.
    std::function<int(int32_t)> height = [&](int32_t p) -> int {
      if (p < 0) return 0;
      const Written& w = written[static_cast<size_t>(p)];
      const int hl = height(w.left), hr = height(w.right);
      EXPECT_EQ(w.balance, hr - hl) << n << " " << p;
      return 1 + std::max(hl, hr);
    };
    // Called for the checks made inside it. The height it returns is not needed.
    height(root);
  }
}

}  // namespace
}  // namespace zh
