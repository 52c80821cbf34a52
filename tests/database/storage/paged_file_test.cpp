/*
 * Tests PagedFile, which reads and writes a file through a movable window of set size and can hold
 * written bytes back until the window moves, is resized or the file is closed. FileBytes and
 * WriteFileBytes go around the class, so a test can compare what the object answers with what the
 * disk holds. With write-behind on, the two may differ until a write-back, so tests close or
 * destroy the object before they compare the whole file. The constructor leaves the file closed,
 * and the first access opens it and holds it.
 */
#include "database/storage/paged_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/temp_dir.h"
#include "support/recording_services.h"

namespace zh {
namespace {

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes on return, so a PagedFile opened afterwards sees the whole content.
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Neighbouring bytes differ by 7 and the pattern repeats after 256 bytes, so data shifted by a
// distance that is not a multiple of 256 compares unequal.
std::vector<uint8_t> Counting(size_t n, int seed = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed);
  return v;
}

// The window size, the part of it kept before the requested position, and whether writes are held
// back.
struct ModelCase {
  uint32_t buffer;
  uint32_t lookBack;
  bool writeBehind;
};

// Random reads and writes against a byte vector: every read answers what the model
// holds (or fails past its end), and the file equals the model after closing and
// after reopening.
class PagedFileModel : public testing::TestWithParam<ModelCase> {};

TEST_P(PagedFileModel, MatchesMemoryByteForByte) {
  const ModelCase c = GetParam();
  test::TempDir dir;
  const auto path = dir / "model.bin";
  // The seed comes from the case, so each case repeats its own sequence.
  std::mt19937 rng(c.buffer * 31 + c.writeBehind);
  // Three windows and 17 bytes, so the file spans several windows and does not end on a window
  // boundary.
  std::vector<uint8_t> model = Counting(3 * c.buffer + 17, 3);
  WriteFileBytes(path, model);

  // The model is shared between runs, so each run continues from the state the last one left. A
  // failed ASSERT inside leaves just this lambda, not the test.
  auto run = [&](PagedFile& f, int operations) {
    if (c.writeBehind) f.EnableWriteBehind();
    uint64_t walk = model.size();
    for (int i = 0; i < operations; ++i) {
      // Up to twice the window, so some transfers cannot fit in it; length 0 occurs as well.
      const uint32_t maxLength = 2 * c.buffer;
      const auto length = static_cast<int32_t>(rng() % (maxLength + 1));
      const int op = static_cast<int>(rng() % 10);
      if (op < 4) {  // write, sometimes past the end
        // The offset may lie up to half a window and one byte past the end.
        const uint64_t offset = rng() % (model.size() + c.buffer / 2 + 2);
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        ASSERT_EQ(f.Write(bytes.data(), offset, length), 0);
        // A write past the end fills the gap with zeros, and the file must do the same. An empty
        // write there must not extend it.
        if (!bytes.empty() && offset + bytes.size() > model.size()) model.resize(offset + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<long>(offset));
      } else {
        uint64_t offset;
        int32_t n = length;
        if (op < 7) {  // a backward walk in small steps
          n = static_cast<int32_t>(rng() % 60 + 1);
          // At the start of the file the walk begins again from the current end, which also keeps
          // the unsigned subtraction below from wrapping.
          if (walk < static_cast<uint64_t>(n)) walk = model.size();
          walk -= static_cast<uint64_t>(n);
          offset = walk;
        } else {
          offset = rng() % (model.size() + 8);
        }
        std::vector<uint8_t> got(static_cast<size_t>(n), 0xEE);
        const int result = f.Read(got.data(), offset, n);
        // A read that reaches past the end fails as a whole instead of giving a partial result. A
        // read of length 0 succeeds even past the end.
        if (n > 0 && offset + static_cast<uint64_t>(n) > model.size()) {
          ASSERT_EQ(result, -1) << "read past the end at " << offset;
          continue;
        }
        ASSERT_EQ(result, 0) << "offset " << offset << " length " << n;
        ASSERT_TRUE(std::equal(got.begin(), got.end(), model.begin() + static_cast<long>(offset)))
            << "offset " << offset << " length " << n;
      }
      // The size must include bytes that are still held in the window.
      ASSERT_EQ(f.GetSize(), model.size());
    }
  };
  {
    PagedFile f(path.string(), false, c.buffer, c.lookBack, PagedFile::kRandom);
    ASSERT_EQ(f.State(), PagedFile::kOpened);
    run(f, 1000);
    ASSERT_EQ(f.Close(), 0);
    ASSERT_EQ(FileBytes(path), model);
    // Close does not retire the object: the next access opens the file again.
    run(f, 250);
  }
  // Here the destructor has to write back what the second run left in the window.
  ASSERT_EQ(FileBytes(path), model);
  PagedFile again(path.string(), false, c.buffer, c.lookBack);
  run(again, 250);
}

// Look-back is none, three quarters of the window (12 of 16, 75 of 100) or nine tenths (20700 of
// 23000), with write-behind both on and off.
INSTANTIATE_TEST_SUITE_P(Buffers, PagedFileModel,
                         testing::Values(ModelCase{16, 0, false}, ModelCase{16, 12, true},
                                         ModelCase{100, 75, true}, ModelCase{100, 0, false},
                                         ModelCase{4096, 3072, true},
                                         ModelCase{65536, 0, true},
                                         ModelCase{65536, 49152, false},
                                         ModelCase{23000, 20700, true}));

TEST(PagedFile, OpenStatesAndCreation) {
  test::TempDir dir;
  const std::string missing = (dir / "missing").string();
  // Without the create flag a missing file gives a valid object whose reads fail, and nothing is
  // created on disk: the next object still finds the file missing and creates it.
  PagedFile absent(missing, false, 64);
  EXPECT_EQ(absent.State(), PagedFile::kMissing);
  EXPECT_EQ(absent.GetAccess(), PagedFile::kNoAccess);
  uint8_t b[4];
  EXPECT_EQ(absent.Read(b, 0, 4), -1);

  PagedFile made(missing, true, 64);
  EXPECT_EQ(made.State(), PagedFile::kCreated);
  EXPECT_FALSE(made.IsOpen());  // closed again after construction
  EXPECT_EQ(made.GetAccess(), PagedFile::kReadWrite);
  EXPECT_EQ(made.GetSize(), 0u);
  EXPECT_EQ(made.Read(b, 0, 0), 0);  // nothing to read touches no byte
  EXPECT_EQ(made.Read(b, 0, 1), -1);
}

TEST(PagedFile, SecondWritableOpenFailsWhileTheFirstHoldsTheFile) {
  test::TempDir dir;
  const std::string path = (dir / "locked").string();
  PagedFile first(path, true, 64);
  const uint8_t data[3] = {1, 2, 3};
  // The write is what opens the file and takes hold of it; construction alone would leave it free.
  ASSERT_EQ(first.Write(data, 0, 3), 0);
  ASSERT_TRUE(first.IsOpen());
  // The held file is there: it cannot be opened, and is not missing.
  EXPECT_TRUE(FileHeldElsewhere(path));
  PagedFile second(path, false, 64);
  EXPECT_EQ(second.State(), PagedFile::kCannotOpen);
  EXPECT_EQ(second.EnsureOpen(), PagedFile::kCannotOpen);
  // With the create flag the held file is neither opened nor emptied.
  PagedFile third(path, true, 64);
  EXPECT_EQ(third.State(), PagedFile::kCannotOpen);
  // Three bytes show that the create flag did not empty the held file.
  EXPECT_EQ(first.GetSize(), 3u);
  first.Close();
  EXPECT_FALSE(FileHeldElsewhere(path));
  // The same object can try again once the file is free; 0 means it is open now.
  EXPECT_EQ(second.EnsureOpen(), 0);
}

TEST(PagedFile, ReadOnlyFilesShareTheirHandle) {
  test::TempDir dir;
  const auto path = dir / "ro";
  WriteFileBytes(path, Counting(10));
  // Without write permission the file is opened for reading, and two objects may then use it
  // together, unlike the writable files in the test above.
  chmod(path.c_str(), 0444);
  PagedFile a(path.string(), false, 64), b(path.string(), false, 64);
  uint8_t x[10], y[10];
  ASSERT_EQ(a.Read(x, 0, 10), 0);
  ASSERT_EQ(b.Read(y, 0, 10), 0);
  EXPECT_EQ(a.GetAccess(), PagedFile::kReadOnly);
}

TEST(PagedFile, LongReadSeesDataHeldByWriteBehind) {
  test::TempDir dir;
  const auto path = dir / "f";
  WriteFileBytes(path, std::vector<uint8_t>(200, 0));
  PagedFile f(path.string(), false, 32);
  f.EnableWriteBehind();
  const uint8_t data[4] = {9, 8, 7, 6};
  ASSERT_EQ(f.Write(data, 100, 4), 0);
  EXPECT_EQ(FileBytes(path)[100], 0);  // still held
  std::vector<uint8_t> all(200);
  // 200 bytes do not fit in the 32-byte window, yet the read must not take stale bytes from the
  // disk: positions 100 to 103 are still held in the window.
  ASSERT_EQ(f.Read(all.data(), 0, 200), 0);
  EXPECT_EQ(all[100], 9);
  EXPECT_EQ(all[103], 6);
}

TEST(PagedFile, WriteBackFailureKeepsTheWindowAndFailsTheMove) {
  test::RecordingServices services;
  {
    // On Linux /dev/full opens normally but fails each write as if the disk were full, so a
    // write-back error can be produced at will.
    PagedFile full("/dev/full", false, 64);
    ASSERT_EQ(full.State(), PagedFile::kOpened);
    full.EnableWriteBehind();
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(full.Write(data, 0, 8), 0);
    EXPECT_EQ(full.WriteBack(), PagedFile::kWriteError);
    // The bytes stay marked as modified, so they are not taken for written and a later write-back
    // tries again.
    EXPECT_TRUE(full.Flags() & PagedFile::kModified);
    uint8_t got[8];
    EXPECT_EQ(full.Read(got, 1000, 8), -1);   // the window would move
    EXPECT_EQ(full.Write(data, 1000, 8), -1);
    EXPECT_EQ(full.Read(got, 0, 8), 0);  // what the window holds stays readable
    EXPECT_EQ(got[7], 8);
    EXPECT_EQ(full.Close(), PagedFile::kWriteError);
  }
  // The inner scope has ended, so the destructor is counted too. Several write-backs failed, but
  // the object logs the error once.
  const auto logged = services.CallsStartingWith("Log:");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("/dev/full"), std::string::npos);
}

TEST(PagedFile, MoveTailUpAndDown) {
  test::TempDir dir;
  const auto path = dir / "tail";
  const auto old = Counting(1000);
  WriteFileBytes(path, old);
  {
    PagedFile f(path.string(), false, 64);
    // A positive distance opens a gap: bytes 400 to 999 move to 500 to 1099, and the file grows by
    // 100.
    EXPECT_EQ(f.MoveTail(400, 100), 0);
  }
  auto now = FileBytes(path);
  ASSERT_EQ(now.size(), 1100u);
  EXPECT_TRUE(std::equal(old.begin(), old.begin() + 400, now.begin()));
  EXPECT_TRUE(std::equal(old.begin() + 400, old.end(), now.begin() + 500));

  // A tail longer than the transfer buffer, shifted down over a gap of 1000 bytes.
  const auto big = Counting(200000, 5);
  WriteFileBytes(path, big);
  {
    PagedFile f(path.string(), false, 64);
    // Moving byte 500 down by 600 would put it before the start of the file, so the call is
    // refused with 247.
    EXPECT_EQ(f.MoveTail(500, -600), 247);
    // The tail moves from 3000 to 2000. The file is not shortened, so its last 1000 bytes then
    // appear twice.
    EXPECT_EQ(f.MoveTail(3000, -1000), 0);
    // Source and target overlap here, so an upward move has to start from the end or it would
    // overwrite bytes not yet copied.
    EXPECT_EQ(f.MoveTail(10, 70000), 0);
  }
  now = FileBytes(path);
  ASSERT_EQ(now.size(), 270000u);
  // The state after the downward move: 2000 bytes, then 197000 moved ones, then the old last 1000,
  // 200000 in all.
  std::vector<uint8_t> expect(big.begin(), big.begin() + 2000);
  expect.insert(expect.end(), big.begin() + 3000, big.end());
  expect.insert(expect.end(), big.end() - 1000, big.end());  // the old end stays
  std::vector<uint8_t> shifted(expect.begin(), expect.begin() + 10);
  shifted.resize(70010, 0);
  std::copy(expect.begin() + 10, expect.end(), std::back_inserter(shifted));
  // What lies in the gap is not compared: the checks below cover bytes 0 to 9 and those from 70010
  // on.
  std::copy(expect.begin() + 10, expect.begin() + 70010, shifted.begin() + 10);
  EXPECT_TRUE(std::equal(shifted.begin() + 70010, shifted.end(), now.begin() + 70010));
  EXPECT_TRUE(std::equal(expect.begin(), expect.begin() + 10, now.begin()));
}

TEST(PagedFile, CopyFromAnotherFile) {
  test::TempDir dir;
  const auto source = Counting(150000, 1);
  WriteFileBytes(dir / "src", source);
  PagedFile from((dir / "src").string(), false, 1000);
  PagedFile to((dir / "dst").string(), true, 1000);
  to.EnableWriteBehind();
  // The target offset comes first, then the source offset and the length: source bytes from 5 land
  // at 10, so the new file has 140010 bytes.
  EXPECT_EQ(to.CopyFrom(from, 10, 5, 140000), 0);
  to.Close();
  const auto copy = FileBytes(dir / "dst");
  ASSERT_EQ(copy.size(), 140010u);
  EXPECT_TRUE(std::equal(copy.begin() + 10, copy.end(), source.begin() + 5));
  // The source ends at 150000, 90 bytes short of this range, and the copy fails with 254.
  EXPECT_EQ(to.CopyFrom(from, 0, 149990, 100), 254);
}

TEST(PagedFile, FileTimeIsUtcBothWays) {
  test::TempDir dir;
  const auto path = dir / "t";
  PagedFile f(path.string(), true, 64);
  // The date is year, month, day in decimal digits; the time is 13:45:00 followed by two digits
  // for the fraction of a second.
  ASSERT_EQ(f.SetFileTime(20010315, 13450000), 0);
  int32_t date = 0, time = 0;
  ASSERT_EQ(f.GetFileTime(date, time), 0);
  EXPECT_EQ(date, 20010315);
  EXPECT_EQ(time, 13450000);
  f.Close();
  // An outside tool checks the stored time, because a local-time shift made in both directions
  // would cancel out in the round trip above.
  const std::string command = "TZ=UTC stat -c %y '" + path.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
  pclose(pipe);
  // 29 characters are the date, the time and nine decimals; the zone that follows is cut off.
  EXPECT_EQ(std::string(line).substr(0, 29), "2001-03-15 13:45:00.000000000");
}

// A dot in a directory name does not count, and neither does the leading dot of ".hidden", which
// is part of the name.
TEST(PagedFile, ExtensionIsReplacedOnlyInTheLastComponent) {
  const struct {
    const char* base;
    const char* expected;
  } cases[] = {
      {"/x/.cfg/base", "/x/.cfg/base.tqh"},
      {"/x/.cfg/base.old", "/x/.cfg/base.tqh"},
      {"/home/u/.config/zelkohome/autosave", "/home/u/.config/zelkohome/autosave.tqh"},
      {"relative.tqg", "relative.tqh"},
      {"/x/.hidden", "/x/.hidden.tqh"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathWithExtension(c.base, "tqh"), c.expected);
  test::TempDir dir;
  auto f = PagedFileForExtension((dir / "base").string(), "tqh", true, 64);
  EXPECT_EQ(f->State(), PagedFile::kCreated);
  EXPECT_TRUE(std::filesystem::exists(dir / "base.tqh"));
}

TEST(PagedFile, BufferResizeKeepsData) {
  test::TempDir dir;
  PagedFile f((dir / "r").string(), true, 100);
  f.EnableWriteBehind();
  const auto data = Counting(50);
  ASSERT_EQ(f.Write(data.data(), 0, 50), 0);
  // The new window replaces the old one, so the 50 held bytes must reach the disk first or they
  // would be lost. The look-back follows the size at three quarters: 300 of 400, and 75 of 100
  // once restored.
  ASSERT_EQ(f.SetBufferSize(400), 0);
  EXPECT_EQ(f.LookBack(), 300u);
  EXPECT_EQ(FileBytes(dir / "r"), data);  // written back before the switch
  ASSERT_EQ(f.RestoreBuffer(), 0);
  EXPECT_EQ(f.BufferSize(), 100u);
  EXPECT_EQ(f.LookBack(), 75u);
}

}  // namespace
}  // namespace zh
