/*
 * Collects facts about the computer and the engine in one run of the constructor. Memory comes
 * first, because the hash suggestions are computed from it; then follow the hash size, the engine
 * with its book, and the processor name. A source that is set takes the place of the system or the
 * running managers. Without an engine, the engine and book fields keep their zero defaults.
 */
#include "app/sys_info.h"

#include <sys/statfs.h>
#include <unistd.h>

#include <array>

#include "shell/app_params.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_table.h"

namespace zh {

namespace {

// The three tables go together: the first threshold not below the memory picks the entry, and the
// size tables have one entry more for memory above the last threshold.
constexpr std::array<uint32_t, 6> kThresholdKb = {4096, 8192, 16384, 32768, 65536, 131072};
constexpr std::array<uint32_t, 7> kFirstKb = {1024, 3072, 8192, 16384, 40960, 81920, 131072};
constexpr std::array<uint32_t, 7> kSecondKb = {2048, 4096, 10240, 20480, 49152, 102400, 131072};

// File system magics (linux/magic.h and the FUSE and SMB2 ones).
constexpr int64_t kNfs = 0x6969;
constexpr int64_t kSmb = 0x517B;
constexpr int64_t kCifs = 0xFF534D42;
constexpr int64_t kSmb2 = 0xFE534D42;
constexpr int64_t kNineP = 0x01021997;
constexpr int64_t kFuse = 0x65735546;
constexpr int64_t kIso9660 = 0x9660;
constexpr int64_t kUdf = 0x15013346;

constexpr uint32_t RoundDown64(uint32_t kb) { return kb / 64 * 64; }

constexpr int kMostMovesPerPeriod = 600;
constexpr int kRestOfGameMoves = 60;

}  // namespace

int64_t FileSystemTypeOf(const std::string& path) {
  struct statfs fs {};
  if (statfs(path.c_str(), &fs) != 0) return -1;
  // Going through 32 unsigned bits keeps a magic with its top bit set, such as 0xFF534D42, from
  // turning negative where f_type is signed.
  return static_cast<int64_t>(static_cast<uint32_t>(fs.f_type));
}

DriveClass ClassifyFileSystem(int64_t type) {
  switch (type) {
    case kNfs:
    case kSmb:
    case kCifs:
    case kSmb2:
    case kNineP:
    case kFuse:
      return DriveClass::kRemote;
    case kIso9660:
    case kUdf:
      return DriveClass::kCd;
    default:
      // The -1 of a failed probe ends here too and counts as fixed.
      return DriveClass::kFixed;
  }
}

int32_t TimeValueOf(int32_t base, int32_t moves, int32_t increment) {
  const int32_t perMove = moves >= 1 && moves <= kMostMovesPerPeriod ? base / moves : base / kRestOfGameMoves;
  // Dividing first drops what is below 100: base 300000, 40 moves and increment 50 give 7550, then
  // 75 * 400 = 30000.
  return (perMove + increment) / 100 * 400;
}

SysInfo::SysInfo(const SysInfoSources& sources) {
  memoryKB = static_cast<uint32_t>(sources.memoryKb >= 0 ? sources.memoryKb
                                                         : static_cast<int64_t>(PhysicalMemoryKb()));
  SuggestHashSizes();
  // A given 0 counts as set; with a negative value and no engine table, hashKB stays 0.
  if (sources.hashKb >= 0) {
    hashKB = static_cast<uint32_t>(sources.hashKb);
  } else if (EngineTable* table = EngineTable::Current()) {
    hashKB = static_cast<uint32_t>(table->DefaultHashKb());
  }
  ChessEngine* engine = sources.engine;
  if (engine == nullptr && sources.useCurrentEngine && EngineManager::Current() != nullptr)
    engine = EngineManager::Current()->Engine();
  ReadEngineData(engine, sources);
  ReadProcessor(sources.processorName.empty() ? ProcessorName() : sources.processorName);
}

void SysInfo::SuggestHashSizes() {
  const uint32_t m = memoryKB;
  suggestedHash1KB = kFirstKb[6];
  suggestedHash2KB = kSecondKb[6];
  size_t i = 0;
  while (i < kThresholdKb.size() && m > kThresholdKb[i]) ++i;
  if (i == kThresholdKb.size()) return;
  suggestedHash1KB = kFirstKb[i];
  suggestedHash2KB = kSecondKb[i];
  // Memory well below its threshold scales the previous entry by r percent. For 12000 KB, i is 2
  // and r is 146, so 3072 gives 4485, cut to 4480, and 4096 gives 5980, cut to 5952.
  if (i >= 1 && kThresholdKb[i] - m > 1024) {
    const uint64_t lower = kThresholdKb[i - 1];
    const uint64_t r = (lower / 2 + uint64_t{m} * 100) / lower;
    suggestedHash1KB = RoundDown64(static_cast<uint32_t>(kFirstKb[i - 1] * r / 100));
    suggestedHash2KB = RoundDown64(static_cast<uint32_t>(kSecondKb[i - 1] * r / 100));
  }
}

void SysInfo::ReadEngineData(ChessEngine* engine, const SysInfoSources& sources) {
  if (engine == nullptr) return;
  engineFlagB = engine->Params.SearchType == kLevelClock;
  engineFlagA = engine->Params.PermBrain != 0;
  bookOn = engine->Params.BookOn != 0;
  if (bookOn && engine->Book != nullptr) {
    bookPresent = 1;
    bookIsTree = engine->Book->IsPositionTree();
    if (bookIsTree) {
      treeFile = engine->Book->FileName();
      const FileSystemProbe probe = sources.fileSystem ? sources.fileSystem : FileSystemProbe(FileSystemTypeOf);
      const DriveClass drive = ClassifyFileSystem(probe(treeFile));
      treeOnFixedDisk = drive == DriveClass::kFixed;
      // Write access is asked for on a fixed disk only, so a tree on a remote or CD file system
      // always counts as not writable.
      treeWritable = treeOnFixedDisk && access(treeFile.c_str(), W_OK) == 0;
      const int16_t factLearn = sources.factLearn >= 0 ? sources.factLearn : TreeSettings{}.factLearn;
      strongLearning = factLearn > 400;
    }
  }
  engineValue = engine->NumberOfMainlines;
  TimePeriod first;
  engine->Clock.GetPeriod(first, 0);
  timeValue = TimeValueOf(first.Time, first.Moves, first.TimePerMove);
}

void SysInfo::ReadProcessor(const std::string& name) { processorName = name.empty() ? "Unknown" : name; }

}  // namespace zh
