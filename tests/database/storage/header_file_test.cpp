/*
 * Checks FileTqh against real files in a temporary directory, either grown through AppendRecord or
 * laid out byte by byte with HeaderBytes and WriteBytes. Record 0 holds the file header with the
 * record size and the next record number, so item n starts at n times the record size and the item
 * count is one less than the next number. Sizes on disk are checked after the object has been
 * closed or destroyed, and a second object then shows what a reopened file reports.
 */
#include "database/storage/header_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/temp_dir.h"

namespace zh {
namespace {

// The temporary stream closes at the end of the statement, so the bytes are written before a test
// opens the path. An existing file is emptied first, which lets the loops below reuse one name.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file header with the given record size, and one record of that size.
std::vector<uint8_t> HeaderBytes(int size) {
  std::vector<uint8_t> b(128, 0);
  b[2] = 36;
  // The record size is stored high byte first: 1000 is 0x03E8 and gives 3 and 232.
  b[3] = static_cast<uint8_t>(size >> 8);
  b[4] = static_cast<uint8_t>(size);
  b[5] = 1;
  b[9] = 2;
  return b;
}

TEST(FileTqh, NewFileAppendsAndReads) {
  test::TempDir dir;
  const std::string base = (dir / "base").string();
  {
    FileTqh file(base, "tqh", true);
    ASSERT_FALSE(file.HasError());
    EXPECT_EQ(file.NextRecord(), 1u);
    // Closing brings the disk up to date: one 46-byte record, the file header. The appends below
    // use the same object, which opens its file again.
    file.File().Close();
    EXPECT_EQ(std::filesystem::file_size(dir / "base.tqh"), 46u);

    HeaderRecord game = HeaderRecord::Game();
    for (uint32_t i = 1; i <= 3; ++i) {
      game.white = i;
      game.date = 20010315;
      ASSERT_EQ(file.AppendRecord(game), 0);
    }
    EXPECT_EQ(file.NextRecord(), 4u);
    EXPECT_EQ(file.ItemCount(), 3u);
  }
  // Header plus three items: 4 * 46 = 184.
  EXPECT_EQ(std::filesystem::file_size(dir / "base.tqh"), 184u);
  FileTqh again(base, "tqh", false);
  ASSERT_FALSE(again.HasError());
  EXPECT_EQ(again.NextRecord(), 4u);
  HeaderRecord read;
  ASSERT_EQ(again.ReadRecord(2, read), 0);
  EXPECT_TRUE(read.IsGame());
  EXPECT_EQ(read.white, 2u);
  EXPECT_EQ(again.ReadRecord(4, read), 12);  // past the end
  EXPECT_EQ(again.File().GetAccess(), PagedFile::kReadWrite);
}

TEST(FileTqh, RecordZeroRefreshesTheFileHeader) {
  test::TempDir dir;
  FileTqh file((dir / "b").string(), "tqh", true);
  HeaderRecord header = file.FileHeader();
  header.header32[1] = 7;  // audio objects
  header.header32[0] = 9;
  // Writing record 0 must also replace the values the object answers from: header32[0] becomes the
  // next record number and header32[1] the count for media kind 0, without reopening.
  ASSERT_EQ(file.WriteRecord(0, header), 0);
  EXPECT_EQ(file.MediaCount(0), 7u);
  EXPECT_EQ(file.NextRecord(), 9u);
}

TEST(FileTqh, UnknownKindsAndRecordSizes) {
  test::TempDir dir;
  const auto path = dir / "k.tqh";
  auto bytes = HeaderBytes(46);
  // Two whole 46-byte records, so the refusal below comes from the kind and not from a short file.
  bytes.resize(92);
  bytes[46] = 2;  // record 1 of kind 2
  WriteBytes(path, bytes);
  {
    FileTqh file((dir / "k").string(), "tqh", false);
    ASSERT_FALSE(file.HasError());
    HeaderRecord r;
    EXPECT_EQ(file.ReadRecord(1, r), 12);
  }
  // 46 and 64 are accepted further down, so 45 and 65 lie just outside the two ends of the range.
  // With size 0, record 1 would start at byte 0.
  for (int size : {0, 45, 65, 1000}) {
    WriteBytes(path, HeaderBytes(size));
    FileTqh file((dir / "k").string(), "tqh", false);
    EXPECT_TRUE(file.HasError()) << size;
    HeaderRecord r = HeaderRecord::Game();
    EXPECT_NE(file.WriteRecord(1, r), 0) << size;  // nothing lands over record 0
  }
  for (int size : {46, 64}) {
    WriteBytes(path, HeaderBytes(size));
    FileTqh file((dir / "k").string(), "tqh", false);
    EXPECT_FALSE(file.HasError()) << size;
    EXPECT_EQ(file.RecordSize(), size);
  }
  FileTqh missing((dir / "none").string(), "tqh", false);
  EXPECT_TRUE(missing.HasError());
}

TEST(FileTqh, AppendStopsBeforeTheCountWraps) {
  test::TempDir dir;
  FileTqh file((dir / "full").string(), "tqh", true);
  // The limit is set by hand instead of appending that many records. The refused append must leave
  // both the count and the 46-byte file as they were.
  file.SetNextRecord(FileTqh::kMaxNextRecord);
  ASSERT_EQ(file.WriteFileHeader(), 0);
  EXPECT_EQ(file.AppendRecord(HeaderRecord::Game()), 1);
  EXPECT_EQ(file.NextRecord(), FileTqh::kMaxNextRecord);
  file.File().Close();
  EXPECT_EQ(std::filesystem::file_size(dir / "full.tqh"), 46u);
}

TEST(FileTqh, ExtensionGoesOnTheLastComponent) {
  test::TempDir dir;
  // A cut at the last dot of the whole path would be wrong for a base name without a dot: it would
  // hit the directory name.
  std::filesystem::create_directory(dir / ".cfg");
  FileTqh file((dir / ".cfg" / "base").string(), "tqh", true);
  EXPECT_EQ(file.File().Path(), (dir / ".cfg" / "base.tqh").string());
  EXPECT_TRUE(std::filesystem::exists(dir / ".cfg" / "base.tqh"));
}

// A record of an item zeroed (kind 0, the file header's kind) or of a kind other than
// game and text cannot be read, deleted or not; the whole record 0 stays the file's.
TEST(FileTqh, OnlyGamesAndTextsAreItemRecords) {
  test::TempDir dir;
  const auto path = dir / "z.tqh";
  auto bytes = HeaderBytes(46);  // next record 2: one item
  bytes.resize(92);
  // The top bit marks a deleted item, so 0x81 and 0x83 read like 0x01 and 0x03, while 0x80 is
  // still kind 0.
  for (const auto& [kind, readable] : std::vector<std::pair<uint8_t, bool>>{
           {0x00, false}, {0x80, false}, {0x02, false}, {0x05, false}, {0x7F, false},
           {0x01, true}, {0x81, true}, {0x03, true}, {0x83, true}}) {
    bytes[46] = kind;
    WriteBytes(path, bytes);
    FileTqh file((dir / "z").string(), "tqh", false);
    ASSERT_FALSE(file.HasError());
    HeaderRecord r;
    EXPECT_EQ(file.ReadRecord(1, r), readable ? 0 : 12) << int{kind};
    uint8_t packed[kHeaderRecordBuffer];
    EXPECT_EQ(file.ReadPacked(1, packed) != nullptr, readable) << int{kind};
    EXPECT_EQ(file.ReadRecord(0, r), 0);
    EXPECT_EQ(r.Kind(), kFileHeaderRecord);
  }
}

// A header file that lost its last records (cut inside record 4 of 5): the next append
// goes where the file really ends, over the cut record, and leaves no gap; the whole
// records before it keep their bytes.
TEST(FileTqh, AnAppendIntoAFileCutShortGoesWhereTheFileEnds) {
  test::TempDir dir;
  const std::string base = (dir / "cut").string();
  const auto path = dir / "cut.tqh";
  {
    FileTqh file(base, "tqh", true);
    HeaderRecord game = HeaderRecord::Game();
    for (uint32_t i = 1; i <= 5; ++i) {
      game.white = i;
      ASSERT_EQ(file.AppendRecord(game), 0);
    }
  }
  // 194 bytes remain: record 0, items 1 to 3 and ten bytes of item 4. Record 0 still gives 6 as
  // the next number, which is why ItemCount below answers 5.
  std::filesystem::resize_file(path, 46 * 4 + 10);
  std::ifstream in(path, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), {});
  {
    FileTqh file(base, "tqh", false);
    ASSERT_EQ(file.ItemCount(), 5u);
    HeaderRecord game = HeaderRecord::Game();
    game.white = 77;
    ASSERT_EQ(file.AppendRecord(game), 0);
    // The count drops back: the append takes number 4, at byte 4 * 46 = 184, so 5 is next.
    EXPECT_EQ(file.NextRecord(), 5u);
  }
  EXPECT_EQ(std::filesystem::file_size(path), 46u * 5);
  std::ifstream again(path, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(again)), {});
  // Record 0 is left out because the append changes its next record number; the 138 bytes after it
  // are items 1 to 3.
  EXPECT_EQ(after.substr(46, 46 * 3), before.substr(46, 46 * 3));
  FileTqh file(base, "tqh", false);
  EXPECT_EQ(file.ItemCount(), 4u);
  for (uint32_t n = 1; n <= 4; ++n) {
    HeaderRecord r;
    ASSERT_EQ(file.ReadRecord(n, r), 0) << n;
    EXPECT_EQ(r.white, n == 4 ? 77u : n);
  }
}

}  // namespace
}  // namespace zh
