// Any rating file: the first two bytes are the version word, then every 64 bytes of the
// input give one record, its bytes repeated over the record's whole length. Loading
// keeps at most 100 records with counts of 0 to 4999 and names of at most 48
// characters; statistics and new games stay within them; a save loads again to the
// same records.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tournament/rating_file.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "zh-rating-fuzz-XXXXXX").string();
    if (!mkdtemp(name.data())) abort();
    return std::filesystem::path(name);
  }();
  return folder;
}

constexpr size_t kChunk = 64;
constexpr size_t kMaxRecords = 120;

size_t Characters(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

void Check(const zh::RatingFile& file) {
  if (file.Count() > zh::RatingFile::kMaxPlayers) abort();
  for (int i = 0; i < file.Count(); ++i) {
    const zh::RatingRecord& r = file.Record(i);
    if (r.games < 0 || r.games > zh::RatingRecord::kMaxGames || Characters(r.name) > 48) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), std::min<size_t>(size, 2));
  for (size_t at = 2, n = 0; at < size && n < kMaxRecords; at += kChunk, ++n) {
    const size_t length = std::min(kChunk, size - at);
    for (size_t i = 0; i < zh::RatingFile::kRecordBytes; ++i) bytes += static_cast<char>(data[at + i % length]);
  }
  // Each input starts alone: a file that cannot be read is set aside beside it on the
  // save, and those left by earlier inputs would fill every free name.
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) std::filesystem::remove(entry.path());
  std::ofstream(Folder() / zh::RatingFile::kFileName, std::ios::binary | std::ios::trunc) << bytes;

  zh::RatingFile file(Folder());
  file.Load();
  Check(file);
  for (int i = 0; i < file.Count(); ++i) {
    const std::string name = file.Record(i).name;
    const zh::RatingStatistics s = file.Statistics(name);
    if (s.won < 0 || s.drawn < 0 || s.lost < 0 || s.Counted() > zh::RatingRecord::kMaxGames) abort();
    zh::AwardTitle(zh::AwardLevel(s.Counted(), s.performance));
    file.RecordGame(name, i & 1, s.average, i % 4, false, s.balance);
    file.DropLastGame(name);
  }
  file.RecordGame("fuzz", 1, 2000, 0, false, 99);
  Check(file);
  if (!file.Save()) abort();
  zh::RatingFile again(Folder());
  again.Load();
  if (again.Count() != file.Count()) abort();
  for (int i = 0; i < file.Count(); ++i) {
    const zh::RatingRecord& a = file.Record(i);
    const zh::RatingRecord& b = again.Record(i);
    if (a.games != b.games || a.balance != b.balance || a.performance != b.performance || a.entries != b.entries)
      abort();
  }
  return 0;
}
