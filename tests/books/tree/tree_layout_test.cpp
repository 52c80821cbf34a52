// The bytes of new tree files, and headers that must be refused.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "books/tree/tree_damage.h"
#include "books/tree/tree_files.h"
#include "books/tree/tree_test_util.h"
#include "support/file_bytes.h"

namespace zh {
namespace {

// Extraction skips white space, so the double spaces in the layout string only group the bytes.
// The loop ends at the first token that is not hex or at the end of the text.
std::vector<uint8_t> Hex(const std::string& text) {
  std::istringstream in(text);
  std::vector<uint8_t> bytes;
  for (unsigned v; in >> std::hex >> v;) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

// The file is `parts` (offset, hex bytes) with zeros everywhere else.
void ExpectFile(const std::filesystem::path& path, size_t size,
                const std::vector<std::pair<size_t, std::string>>& parts) {
  std::vector<uint8_t> expected(size, 0);
  for (const auto& [offset, hex] : parts) {
    const auto bytes = Hex(hex);
    // The copy has no bounds check, so every part has to end within `size`. The later comparison
    // covers the whole file and so also catches a wrong length.
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(offset));
  }
  EXPECT_EQ(test::FileBytes(path), expected) << path;
}

// Big-endian 16-bit words: the second one, 5, counts the pairs that follow, giving 4 + 5 * 4 = 24
// bytes. The last three pairs carry 30, 2 and 1, which make up the fixed total of 33.
const char kLayout[] = "00 01 00 05  00 01 7F FF  00 03 7F FF  00 05 00 1E  00 06 00 02  00 07 00 01";

void ExpectNewTree(const test::ScratchFolder& dir) {
  // 8192 is a 4096-byte header area plus one page of 4096. The page starts with a count of 0 and 4
  // used bytes, its own header.
  ExpectFile(dir.File("ctg"), 8192,
             {{0, "00 20 10 00 00 01 00 01 00 00 10 00 7F FF 7F FF"
                  " 00 00 00 01 FF FF FF FF 00 00 00 00 00 00 00 00"},
              {1024, kLayout},
              {4096, "00 00 00 04"}});
  // A 16-byte header and one 4-byte entry, which sends index 0 to page 0.
  ExpectFile(dir.File("cto"), 20, {{0, "00 10 00 01 00 00 00 01 00 00 00 00 00 00 00 00"}});
  ExpectFile(dir.File("ctb"), 12, {{0, "00 0C 00 01"}});
}

TEST(TreeLayout, NewFilesByteForByte) {
  test::ScratchFolder dir;
  {
    TreeFiles tree(dir.Base());
    ASSERT_EQ(tree.Status(), 2);
    // Checked while the tree is still open and again after Close: creation alone has to put the
    // bytes on disk, and Close must not change them.
    ExpectNewTree(dir);
    // Starts at 1 so that the 0 below must come from GetEntry.
    uint32_t page = 1;
    EXPECT_EQ(tree.Index().GetEntry(0, page), 0);
    EXPECT_EQ(page, 0u);
    EXPECT_EQ(tree.Close(), 0);
  }
  ExpectNewTree(dir);
  TreeFiles again(dir.Base());
  EXPECT_EQ(again.Status(), 0);
  EXPECT_EQ(again.Pages().PageCount(), 1u);
  EXPECT_EQ(again.Pages().FirstFree(), TreePageFile::kNoPage);
  EXPECT_EQ(again.Pages().Layout(), WordPairList::TreeDefault());
  EXPECT_EQ(again.Pages().Layout().FixedTotal(), 33u);
}

TEST(TreeLayout, NewMarkFile) {
  test::ScratchFolder dir;
  {
    TreePageFile marks(dir.File("ct0").string(), TreePageFile::kMarks);
    ASSERT_EQ(marks.Status(), 2);
  }
  // The page size here is 0x14 = 20: the 4-byte page header and 16 bytes of marks, which hold 16 *
  // 8 = 128 marks, numbered 0 to 127.
  ExpectFile(dir.File("ct0"), 4096 + 20,
             {{0, "00 20 10 00 00 01 00 04 00 00 00 14 7F FF 7F FF"
                  " 00 00 00 01 FF FF FF FF"},
              {1024, kLayout},
              {4096, "00 00 00 04"}});
  TreePageFile marks(dir.File("ct0").string(), TreePageFile::kMarks);
  ASSERT_EQ(marks.Status(), 0);
  bool set = true;
  EXPECT_EQ(marks.TestMark(0, 127, set), 0);
  EXPECT_FALSE(set);
  EXPECT_EQ(marks.SetMark(0, 9), 0);
  EXPECT_EQ(marks.SetMark(0, 127), 0);
  // Mark 128 is one past the page's last mark and answers 14; a page that does not exist answers
  // 15.
  EXPECT_EQ(marks.SetMark(0, 128), 14);
  EXPECT_EQ(marks.TestMark(0, 128, set), 14);
  EXPECT_EQ(marks.TestMark(1, 0, set), 15);
  marks.Close();
  // Marks fill each byte from its lowest bit. Mark 9 is bit 1 of the second mark byte (02), and
  // mark 127 is bit 7 of the sixteenth (80).
  ExpectFile(dir.File("ct0"), 4096 + 20,
             {{0, "00 20 10 00 00 01 00 04 00 00 00 14 7F FF 7F FF"
                  " 00 00 00 01 FF FF FF FF"},
              {1024, kLayout},
              {4096, "00 00 00 04 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 80"}});
}

TEST(TreeLayout, WordPairListReadsOnlyWhatItHas) {
  WordPairList list;
  uint8_t bytes[128] = {};
  EXPECT_EQ(WordPairList::TreeDefault().Write(bytes), 24);
  EXPECT_EQ(list.Read(bytes, sizeof bytes), 24);
  EXPECT_EQ(list, WordPairList::TreeDefault());
  EXPECT_EQ(list.Read(bytes, 23), -1);
  // This is the low byte of the pair count. 31 pairs need 4 + 31 * 4 = 128 bytes and just fit the
  // buffer; 32 would need 132 and are refused.
  bytes[3] = 31;
  EXPECT_EQ(list.Read(bytes, sizeof bytes), 128);
  bytes[3] = 32;
  EXPECT_EQ(list.Read(bytes, sizeof bytes), -1);
  // The third pair in the buffer carries 30, so a total of 0 shows that Resize does not keep old
  // pairs.
  list.Resize(3);
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.FixedTotal(), 0u);
}

// A byte patch of one of the three files, and the status it gives the tree.
struct Damage {
  const char* name;
  const char* extension;
  size_t offset;
  std::string hex;
  // 0 means the patched tree must still open normally; other values are the expected refusal.
  int status;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

class TreeHeaderDamage : public testing::TestWithParam<Damage> {};

TEST_P(TreeHeaderDamage, OpenAnswersTheStatus) {
  const Damage& d = GetParam();
  test::ScratchFolder dir;
  {
    // The inner scope destroys the tree before its files are patched.
    TreeFiles tree(dir.Base());
    ASSERT_EQ(tree.Status(), 2);
  }
  auto bytes = test::FileBytes(dir.File(d.extension));
  const auto patch = Hex(d.hex);
  if (bytes.size() < d.offset + patch.size()) bytes.resize(d.offset + patch.size());
  std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<long>(d.offset));
  test::WriteFileBytes(dir.File(d.extension), bytes);
  const auto before = test::FileBytes(dir.File(d.extension));
  {
    TreeFiles tree(dir.Base());
    EXPECT_EQ(tree.Status(), d.status);
    if (d.status != 0) {
      const test::Key key = test::GeneratedKeys(1, 3)[0];
      TreeLocation at;
      EXPECT_FALSE(tree.Locate(key.data(), at));
      // `at` comes from a failed Locate, so the refusal has to come from the tree's status.
      EXPECT_NE(tree.Insert(test::RecordOf(key).data(), at), 0);
    }
  }
  // A refused open, lookup and insert must leave the damaged file as it was. Accepted patches are
  // not compared.
  if (d.status != 0) {
    EXPECT_EQ(test::FileBytes(dir.File(d.extension)), before);
  }
}

// Several cases sit right on a limit. Three pages would need 4096 + 3 * 4096 = 16384 bytes in a
// file of 8192. A first page at 0x1001 = 4097 ends at 8193, one byte past the end. 0x40000000
// index entries of 4 bytes make 2^32, which would wrap to 0 in 32-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Headers, TreeHeaderDamage,
    testing::Values(
        Damage{"PageSizeZero", "ctg", 10, "00 00", 15},
        Damage{"PageSizeOther", "ctg", 10, "04 00", 15},
        Damage{"FirstPageInsideHeader", "ctg", 2, "00 64", 15},
        Damage{"LayoutCountPastItsArea", "ctg", 1026, "00 20", 15},
        Damage{"LayoutTailNot33", "ctg", 1038, "00 1F", 15},
        Damage{"PagesPastTheFile", "ctg", 16, "00 00 00 03", kTreeCountBeyondFile},
        Damage{"LayoutNeverWritten", "ctg", 1024, "00 00 00 00", 0},
        Damage{"LastPageCutByShift", "ctg", 2, "10 01", kTreeTruncatedPage},
        Damage{"BitmapMarkAboveEnd", "ctb", 4, "00 00 00 10 00 00 00 08", kTreeCountBeyondFile},
        Damage{"BitmapEndPastFile", "ctb", 8, "7F FF FF F8", kTreeCountBeyondFile},
        Damage{"BitmapHeaderLength", "ctb", 0, "00 0D", 6},
        Damage{"IndexCountPastFile", "cto", 4, "40 00 00 00", kTreeCountBeyondFile},
        Damage{"IndexFirstStoredAboveCount", "cto", 8, "00 00 00 02", 15}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zh
