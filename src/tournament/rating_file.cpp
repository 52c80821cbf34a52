/*
 * Keeps the users' rated games in memory and in one file: a two-byte version word, then one
 * fixed-size record per user. Load fills the list, RecordGame and DropLastGame change it and mark
 * it unsaved, and Save writes the whole list again through a replacing file. A file that Load
 * could not fully read is renamed before Save writes a new one, so its contents are kept.
 * Statistics turns a user's entries into a performance, from which AwardLevel and AwardTitle
 * derive the title.
 */
#include "tournament/rating_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include "shell/message_ids.h"
#include "core/rules/rating_performance.h"
#include "core/services.h"
#include "core/toolbox/code_pages.h"
#include "core/toolbox/file_fault.h"
#include "core/toolbox/replacing_file.h"
#include "core/toolbox/user_folder.h"
#include "database/storage/file_fault_text.h"

namespace zh {
namespace {

// Records are copied to and from the file as raw bytes; only the version word is put together byte
// by byte.
static_assert(std::endian::native == std::endian::little, "records are stored in the machine's order");

#pragma pack(push, 1)
struct FileEntry {
  int16_t rating;
  uint8_t colour;
  uint8_t result;
};
// The layout is the file format, so no field may move or change size. The asserted offsets leave
// 20060 - 64 = 19996 bytes for entries, which is 4999 games of 4 bytes.
struct FileRecord {
  char name[52];
  int32_t games;
  int32_t performance;
  int32_t balance;
  FileEntry entries[RatingRecord::kMaxGames];
  uint8_t unused[4];
};
#pragma pack(pop)

static_assert(sizeof(FileEntry) == 4);
static_assert(sizeof(FileRecord) == RatingFile::kRecordBytes);
static_assert(offsetof(FileRecord, games) == 52);
static_assert(offsetof(FileRecord, performance) == 56);
static_assert(offsetof(FileRecord, balance) == 60);
static_assert(offsetof(FileRecord, entries) == 64);
static_assert(offsetof(FileRecord, unused) == 20060);

void FromFile(const FileRecord& in, RatingRecord& out) {
  // A name that fills its field has no terminating zero, so the search stops at kNameChars.
  const char* end = std::find(in.name, in.name + RatingRecord::kNameChars, '\0');
  out.name = Windows1252ToUtf8(std::string_view(in.name, static_cast<size_t>(end - in.name)));
  // games is later used to index entries, so a count from the file is forced into the array's
  // range.
  out.games = std::clamp<int32_t>(in.games, 0, RatingRecord::kMaxGames);
  out.performance = in.performance;
  out.balance = in.balance;
  for (size_t i = 0; i < out.entries.size(); ++i)
    out.entries[i] = {in.entries[i].rating, in.entries[i].colour, in.entries[i].result};
}

void ToFile(const RatingRecord& in, FileRecord& out) {
  // Save uses one buffer for all records; clearing it keeps the end of a longer name from the
  // previous record out of this one.
  std::memset(&out, 0, sizeof out);
  const std::string name = RatingFile::StoredName(in.name);
  std::memcpy(out.name, name.data(), name.size());
  out.games = in.games;
  out.performance = in.performance;
  out.balance = in.balance;
  for (size_t i = 0; i < in.entries.size(); ++i)
    out.entries[i] = {in.entries[i].opponentRating, in.entries[i].colour, in.entries[i].result};
}

// D(p) for p = 50..100.
int32_t Difference(int32_t p) { return RatingPerformance::Difference(std::clamp(p, 50, 100) - 50); }

}  // namespace

RatingFile::RatingFile(const std::filesystem::path& folder)
    : path_((folder.empty() ? UserConfigFolder() : folder) / kFileName) {}

// Gives the name as the file holds it. The cut comes after the conversion, when each character is
// one byte, so it can't split a character.
std::string RatingFile::StoredName(std::string_view name) {
  std::string bytes = Utf8ToWindows1252(name);
  const size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  if (bytes.size() > RatingRecord::kNameChars) bytes.resize(RatingRecord::kNameChars);
  return bytes;
}

void RatingFile::Load() {
  records_.clear();
  unsaved_ = false;
  unreadable_ = false;
  std::error_code error;
  // Asked before opening, to tell a missing file, which is a normal first start, from one that
  // exists but can't be opened.
  const bool exists = std::filesystem::exists(path_, error);
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    unreadable_ = exists;
    return;
  }
  unsigned char version[2] = {0, 0};
  if (!in.read(reinterpret_cast<char*>(version), 2) || ((version[0] << 8) | version[1]) != kVersion) {
    // Another version, or a file cut inside its version word: its records stay in it.
    // An empty file holds nothing to keep.
    unreadable_ = in.gcount() > 0;
    return;
  }
  auto raw = std::make_unique<FileRecord>();
  // At a clean end the last read fails with gcount 0; after a cut record gcount is the number of
  // bytes left, which the test below relies on.
  while (records_.size() < kMaxPlayers && in.read(reinterpret_cast<char*>(raw.get()), sizeof(FileRecord))) {
    FromFile(*raw, records_.emplace_back());
  }
  // A record cut short stays in the file that is set aside.
  if (records_.size() < kMaxPlayers && in.gcount() > 0) unreadable_ = true;
}

// Tries ".unreadable", then "-2" up to "-999". If all are taken the last one is returned, so the
// caller must test the name again.
std::filesystem::path RatingFile::AsideName() const {
  std::filesystem::path aside = path_;
  aside += ".unreadable";
  std::error_code error;
  for (int n = 2; std::filesystem::exists(aside, error) && n < 1000; ++n) {
    aside = path_;
    aside += ".unreadable-" + std::to_string(n);
  }
  return aside;
}

// Returns true when the path is free for a new file. On failure unreadable_ stays set, so each
// later Save tries again, but the warning is not repeated.
bool RatingFile::SetAside() {
  std::error_code error;
  if (!std::filesystem::exists(path_, error)) {
    // Gone meanwhile: nothing to keep.
    unreadable_ = false;
    return true;
  }
  const std::filesystem::path aside = AsideName();
  // A rename may replace an existing target, so a taken name counts as a failure before the rename
  // is tried.
  if (std::filesystem::exists(aside, error) || (std::filesystem::rename(path_, aside, error), error)) {
    // The file stays as it is and the new ratings are not saved; the user hears it once.
    if (!toldUnreadable_) WarningBox(GetMessageText(msg::M_RATING_FILE_NOT_SET_ASIDE) + path_.string());
    toldUnreadable_ = true;
    return false;
  }
  unreadable_ = false;
  WarningBox(GetMessageText(msg::M_RATING_FILE_SET_ASIDE) + aside.string());
  return true;
}

bool RatingFile::WriteBytes(ReplacingFile& file, const void* data, size_t size) { return file.Write(data, size); }

bool RatingFile::Save() {
  // A file that could not be read is never written over.
  if (unreadable_ && !SetAside()) return false;
  ReplacingFile file;
  TakeFileFault();
  // After the first failure ok skips the remaining writes and the Commit.
  bool ok = file.Create(path_);
  // High byte first, as Load puts it together.
  const unsigned char version[2] = {static_cast<unsigned char>(kVersion >> 8), static_cast<unsigned char>(kVersion)};
  ok = ok && WriteBytes(file, version, sizeof version);
  auto raw = std::make_unique<FileRecord>();
  for (size_t i = 0; ok && i < records_.size(); ++i) {
    ToFile(records_[i], *raw);
    ok = WriteBytes(file, raw.get(), sizeof(FileRecord));
  }
  ok = ok && file.Commit(0644);
  // A full disk or a folder that takes no file: the cause after the heading.
  if (!ok) LogLine(WithWriteFault(GetMessageText(msg::M_RATING_FILE_NOT_SAVED) + path_.string(), path_.string()));
  // Cleared only on success, so a failed save is tried again when the manager is destroyed.
  if (ok) unsaved_ = false;
  return ok;
}

RatingRecord* RatingFile::Find(std::string_view name) {
  return const_cast<RatingRecord*>(std::as_const(*this).Find(name));
}

const RatingRecord* RatingFile::Find(std::string_view name) const {
  // Names are held cut to what the file keeps, so a long name finds its record again.
  const std::string wanted = Windows1252ToUtf8(StoredName(name));
  for (const RatingRecord& r : records_)
    if (r.name == wanted) return &r;
  return nullptr;
}

// Colours alternate: the user gets Black if the last entry was White (0). Without any game the
// user starts with White.
bool RatingFile::NextColourIsBlack(std::string_view name) const {
  const RatingRecord* r = Find(name);
  if (r == nullptr || r->games <= 0) return false;
  return r->entries[static_cast<size_t>(r->games - 1)].colour == 0;
}

// Adds a game or rewrites the last one, creating the user's record when needed. With the list of
// players full, a new user's game is not recorded.
void RatingFile::RecordGame(std::string_view name, int32_t userColour, int32_t opponentRating, int32_t result,
                            bool replaceLast, int32_t balance) {
  RatingRecord* r = Find(name);
  if (r == nullptr) {
    if (Count() >= kMaxPlayers) return;
    r = &records_.emplace_back();
    r->name = Windows1252ToUtf8(StoredName(name));
  }
  // With all entries in use the count stays and the newest game overwrites the last entry.
  if (!replaceLast && r->games < RatingRecord::kMaxGames) ++r->games;
  // Replacing in a record without games still needs an entry; otherwise the index below would be
  // -1.
  if (r->games == 0) r->games = 1;
  // The result is stored from the user's side: a Black win (0) with the user playing Black becomes
  // 2, while a draw stays 1.
  if (userColour != 0) {
    if (result == 0)
      result = 2;
    else if (result == 2)
      result = 0;
  }
  RatedGameEntry& e = r->entries[static_cast<size_t>(r->games - 1)];
  e.opponentRating = static_cast<int16_t>(opponentRating);
  e.colour = userColour != 0 ? 1 : 0;
  e.result = static_cast<uint8_t>(result);
  r->balance = balance;
  unsaved_ = true;
}

// Only the count shrinks; the old entry is overwritten by the next game. The balance is left to
// the caller.
void RatingFile::DropLastGame(std::string_view name) {
  if (RatingRecord* r = Find(name); r != nullptr && r->games > 0) {
    --r->games;
    unsaved_ = true;
  }
}

RatingStatistics RatingFile::Statistics(std::string_view name) {
  RatingStatistics s;
  RatingRecord* r = Find(name);
  if (r == nullptr) return s;
  int64_t sum = 0;
  for (int32_t i = 0; i < r->games; ++i) {
    const RatedGameEntry& e = r->entries[static_cast<size_t>(i)];
    switch (e.result) {
      case kUserWon: ++s.won; break;
      case kUserDrew: ++s.drawn; break;
      case kUserLost: ++s.lost; break;
      default: continue;  // neither a column nor the rating sum
    }
    sum += e.opponentRating;
  }
  const int32_t counted = s.Counted();
  s.average = counted > 0 ? static_cast<int32_t>(sum / counted) : 0;
  // A performance needs at least five counted games and a positive average. Three wins, a draw and
  // a loss give p = (6 + 1) * 50 / 5 = 70 percent; without a single half-point the performance
  // keeps its default.
  if (counted >= 5 && s.average > 0) {
    const int32_t p = (2 * s.won + s.drawn) * 50 / counted;
    if (p > 0) s.performance = PerformanceFor(p, s.average);
  }
  r->performance = s.performance;
  s.balance = r->balance;
  return s;
}

// Difference covers only 50 to 100 percent, so lower scores are mirrored: 30 percent gives the
// average minus Difference(70).
int32_t PerformanceFor(int32_t p, int32_t average) {
  if (p <= 0) return average - 800;
  if (p <= 50) return average - Difference(100 - p);
  return average + Difference(p);
}

// Tests run from the best title to the lowest and the first match wins, so their order matters.
// With too low a performance for its number of games, a player falls through to the easier tests.
int32_t AwardLevel(int32_t games, int32_t performance) {
  if (performance > 3000 && games > 50) return 0;
  // Limits run from 2800 down to 2400: 45 games at 2650 fail 2800 and 2700 but pass 2600, which is
  // level 3.
  if (games > 40)
    for (int32_t level = 1; level <= 5; ++level)
      if (performance > 2900 - 100 * level) return level;
  // Limits run from 2300 down to 1900: 35 games at 2150 give level 8, whose limit is 2100.
  if (games > 30)
    for (int32_t level = 6; level <= 10; ++level)
      if (performance > 2900 - 100 * (level - 5) - 500) return level;
  if (games >= 29) {
    if (performance > 1800) return 11;
    if (performance > 1700) return 12;
  }
  if (games > 24 && performance > 1600) return 13;
  // From here on many games are enough without the performance: 81 games give at least level 14,
  // 41 at least level 15.
  if ((games > 24 && performance > 1500) || games > 80) return 14;
  if ((games > 20 && performance > 1350) || games > 40) return 15;
  if ((games > 16 && performance > 1300) || games > 30) return 16;
  if ((games > 10 && performance > 1200) || games > 20) return 17;
  if (games >= 6) return 18;
  return 19;
}

std::string AwardTitle(int32_t level) {
  if (level < 0 || level > 18) return GetMessageText(msg::M_RATED_UNTITLED);
  // The title messages are numbered downwards, so level 3 is M_TITLE_0 - 3.
  return GetMessageText(msg::M_TITLE_0 - level);
}

}  // namespace zh
