// The system information: hash sizes by memory, the machine's memory and processor
// against `free` and `lscpu`, the tree file's drive by its file system, the time value.
#include "app/sys_info.h"

#include <gtest/gtest.h>

#include <sstream>

#include "shell/app_params.h"
#include "app/temp_folder.h"
#include "engines/book_manager.h"
#include "engines/chess_engine.h"
#include "support/pgn_corpus.h"

namespace zh {
namespace {

// Sources with a given engine (null: none) and memory, the table's hash and processor
// left out.
SysInfoSources Sources(ChessEngine* engine, int64_t memoryKb = -1) {
  SysInfoSources s;
  s.engine = engine;
  s.useCurrentEngine = false;
  s.memoryKb = memoryKb;
  s.hashKb = 0;
  s.processorName = "x";
  return s;
}

TEST(SysInfo, SuggestedHashSizesByMemory) {
  struct Case {
    uint32_t memory, first, second;
  };
  const Case cases[] = {
      {4096, 1024, 2048},      // the first threshold itself
      {5000, 1216, 2496},      // r = 122 of the lower threshold, rounded down to 64
      {8000, 3072, 4096},      // within 1024 of 8192: the table's values
      {12000, 4480, 5952},     // r = 146
      {131073, 131072, 131072},
      {4000000, 131072, 131072},
  };
  for (const Case& c : cases) {
    SysInfo info(Sources(nullptr, c.memory));
    EXPECT_EQ(info.suggestedHash1KB, c.first) << c.memory;
    EXPECT_EQ(info.suggestedHash2KB, c.second) << c.memory;
  }
}

TEST(SysInfo, MemoryAndProcessorAgreeWithTheSystemTools) {
  SysInfoSources sources = Sources(nullptr);
  sources.processorName.clear();
  SysInfo info(sources);
  std::istringstream free(test::RunCommand("free -k | awk '/^Mem:/ {print $2}'"));
  uint64_t total = 0;
  ASSERT_TRUE(free >> total);
  EXPECT_EQ(info.memoryKB, total);
  std::string model = test::RunCommand("lscpu | sed -n 's/^Model name: *//p' | head -n 1");
  while (!model.empty() && (model.back() == '\n' || model.back() == ' ')) model.pop_back();
  EXPECT_EQ(info.processorName, model.empty() ? "Unknown" : model);

  info.ReadProcessor("");
  EXPECT_EQ(info.processorName, "Unknown");
  // The machine's default name is the same.
  EXPECT_EQ(AppParams(ShellEnvironment{}).machine, "Unknown");
}

struct TreeBook final : BookManager {
  std::string path;
  bool tree = true;
  std::string FileName() const override { return path; }
  bool IsPositionTree() const override { return tree; }
};

TEST(SysInfo, TheTreeFilesDriveComesFromItsFileSystem) {
  test::TempFolder temp;
  TreeBook book;
  book.path = temp.Write("tree.ctg", "x");
  ChessEngine engine;
  engine.Params.BookOn = 1;
  engine.Book = &book;
  struct Case {
    int64_t magic;
    uint8_t fixed, writable;
  };
  const Case cases[] = {
      {0xEF53, 1, 1},      // ext4: a fixed disk, writable
      {0x6969, 0, 0},      // NFS
      {0xFF534D42, 0, 0},  // CIFS
      {0x01021997, 0, 0},  // 9P
      {0x65735546, 0, 0},  // FUSE
      {0x9660, 0, 0},      // ISO 9660
      {0x15013346, 0, 0},  // UDF
  };
  for (const Case& c : cases) {
    SysInfoSources sources = Sources(&engine, 8192);
    sources.fileSystem = [&](const std::string&) { return c.magic; };
    sources.factLearn = 401;
    SysInfo info(sources);
    EXPECT_EQ(info.bookPresent, 1);
    EXPECT_EQ(info.bookIsTree, 1);
    EXPECT_EQ(info.treeFile, book.path);
    EXPECT_EQ(info.treeOnFixedDisk, c.fixed) << std::hex << c.magic;
    EXPECT_EQ(info.treeWritable, c.writable) << std::hex << c.magic;
    EXPECT_EQ(info.strongLearning, 1);
  }
  EXPECT_EQ(ClassifyFileSystem(0x6969), DriveClass::kRemote);
  EXPECT_EQ(ClassifyFileSystem(0x9660), DriveClass::kCd);
  EXPECT_EQ(ClassifyFileSystem(0xEF53), DriveClass::kFixed);

  // A fixed disk where the file cannot be written: it is gone.
  book.path = temp / "gone.ctg";
  SysInfoSources fixed = Sources(&engine, 8192);
  fixed.fileSystem = [](const std::string&) { return int64_t{0xEF53}; };
  SysInfo missing(fixed);
  EXPECT_EQ(missing.treeOnFixedDisk, 1);
  EXPECT_EQ(missing.treeWritable, 0);
  EXPECT_EQ(missing.strongLearning, 1);  // the tree settings' default of 500

  // A book file, no book, or the book off: the tree flags stay clear.
  book.tree = false;
  SysInfo bookFile(Sources(&engine, 8192));
  EXPECT_EQ(bookFile.bookPresent, 1);
  EXPECT_EQ(bookFile.bookIsTree + bookFile.treeOnFixedDisk + bookFile.treeWritable + bookFile.strongLearning, 0);
  engine.Book = nullptr;
  SysInfo none(Sources(&engine, 8192));
  EXPECT_EQ(none.bookPresent + none.bookIsTree + none.treeOnFixedDisk + none.treeWritable + none.strongLearning, 0);
  EXPECT_EQ(none.bookOn, 1);
}

TEST(SysInfo, TimeValueTakesPeriodsNotInUseAsTheRestOfTheGame) {
  // 40 moves in 12 minutes: 18000 / 100 * 400.
  EXPECT_EQ(TimeValueOf(720000, 40, 0), 72000);
  EXPECT_EQ(TimeValueOf(720000, 600, 0), 4800);
  // The rest of the game, and counts that name no moves, share b / 60.
  for (int moves : {1000, 601, 0, -3}) EXPECT_EQ(TimeValueOf(720000, moves, 200), 12200 / 100 * 400) << moves;

  ChessEngine engine;
  TimePeriod first{24000, 200, 0, 3};
  engine.Clock.SetPeriod(first, 0);
  SysInfo info(Sources(&engine, 8192));
  EXPECT_EQ(info.timeValue, (24000 / 60 + 200) / 100 * 400);
  EXPECT_EQ(info.engineValue, 1);
}

}  // namespace
}  // namespace zh
