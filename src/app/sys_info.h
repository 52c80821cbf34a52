// What the program knows about the computer and the engine setup: memory, hash
// sizes, facts about the current engine and its book, and the processor name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zh {

class ChessEngine;

// Where a file lies, by the kind of its file system.
enum class DriveClass : int { kFixed = 3, kRemote = 4, kCd = 5 };

// The file system magic of a path (statfs's f_type); -1 when it cannot be asked.
using FileSystemProbe = std::function<int64_t(const std::string& path)>;
int64_t FileSystemTypeOf(const std::string& path);
// NFS, CIFS/SMB, 9P and FUSE are remote; ISO 9660 and UDF are CD; the rest fixed.
DriveClass ClassifyFileSystem(int64_t type);

// What the constructor reads, each replaceable for tests.
struct SysInfoSources {
  ChessEngine* engine = nullptr;  // default: the engine manager's current one
  bool useCurrentEngine = true;   // false: `engine` even when null
  int64_t memoryKb = -1;          // -1: the machine's physical memory
  int32_t hashKb = -1;            // -1: the engine table's
  std::string processorName;      // empty: /proc/cpuinfo
  FileSystemProbe fileSystem;     // default: statfs
  int16_t factLearn = -1;         // -1: the tree settings'
};

struct SysInfo {
  static constexpr int kThresholds = 6;

  explicit SysInfo(const SysInfoSources& sources = {});

  // Two hash sizes for `memoryKB`.
  void SuggestHashSizes();
  void ReadEngineData(ChessEngine* engine, const SysInfoSources& sources);
  void ReadProcessor(const std::string& name);

  uint32_t memoryKB = 0;
  uint32_t hashKB = 0;
  uint32_t suggestedHash1KB = 0;
  uint32_t suggestedHash2KB = 0;
  int32_t timeValue = 0;
  std::string treeFile;
  int16_t engineValue = 0;
  uint8_t engineFlagA = 0;
  uint8_t bookOn = 0;
  uint8_t bookPresent = 0;
  uint8_t bookIsTree = 0;
  uint8_t treeWritable = 0;
  uint8_t treeOnFixedDisk = 0;
  uint8_t strongLearning = 0;
  uint8_t engineFlagB = 0;
  std::string processorName;
};

// The time value of a first period: base b over n moves (n from 1 to 600; any other
// n counts as the rest of the game, b / 60), plus the increment, as (v + inc) / 100 * 400.
int32_t TimeValueOf(int32_t base, int32_t moves, int32_t increment);

}  // namespace zh
