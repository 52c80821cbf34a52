/*
 * Keeps games as records one behind another in a data file, with an index of 32-bit entries giving
 * each start and, in one entry more, the end of the last game. When an existing index is opened,
 * that end is compared with the data file's size; if they differ, a corrected tail is worked out
 * in memory, serves the reads, and is written down before the index is next changed. A record that
 * outgrows its span pushes the later data and entries back, a smaller one leaves spare bytes.
 * Appends write the data, then the new end, then entry 0.
 */
#include "database/oldformat/old_format_file.h"

#include <algorithm>
#include <cstring>

#include "core/rules/byte_key.h"
#include "core/rules/move_coding_tables.h"
#include "core/services.h"
#include "database/game/game_item.h"
#include "database/game/game_header.h"

namespace zh {

namespace {

constexpr int64_t kEntryLimit = 0xFFFFFFFFll;

}  // namespace

GameOffsetIndex::GameOffsetIndex(const std::string& path, bool create)
    : file_(path, create, 2048, 1024) {
  // Entry 0 is the number of the next game, so 1 means no games yet; entry 1 is a start plus 1, so
  // 1 means offset 0.
  if (file_.State() == PagedFile::kCreated) {
    Set(0, 1);
    Set(1, 1);
  } else if (create && file_.State() == PagedFile::kOpened && file_.GetSize() < 8) {
    Set(0, 1);
    Set(1, 1);
  }
}

// Answers -1 when the entry cannot be read. A stored number smaller than i also comes out
// negative, so callers test for any value below 0.
int64_t GameOffsetIndex::Get(uint32_t i) {
  uint8_t b[4];
  if (file_.Read(b, uint64_t{i} * 4, 4) != 0) return -1;
  const int64_t stored = int64_t{b[0]} << 24 | b[1] << 16 | b[2] << 8 | b[3];
  return stored - i;
}

int GameOffsetIndex::Set(uint32_t i, int64_t value) {
  const int64_t stored = value + i;
  if (value < 0 || stored > kEntryLimit) return -1;
  const uint8_t b[4] = {static_cast<uint8_t>(stored >> 24), static_cast<uint8_t>(stored >> 16),
                        static_cast<uint8_t>(stored >> 8), static_cast<uint8_t>(stored)};
  return file_.Write(b, uint64_t{i} * 4, 4) == 0 ? 0 : -1;
}

int GameOffsetIndex::AddToRange(uint32_t first, uint32_t last, int64_t delta) {
  for (uint32_t i = first; i <= last; ++i) {
    const int64_t v = Get(i);
    if (v < 0 || Set(i, v + delta) != 0) return 6;
    // Leaves before ++i can wrap from the highest number to 0, which would keep the loop running.
    if (i == UINT32_MAX) break;
  }
  return 0;
}

FileTqf::FileTqf(const std::string& base, bool create, bool workingCopy)
    : data_(PathWithExtension(base, workingCopy ? "cxf" : "tqf"), create, 10240, 9216) {
  if (data_.State() == PagedFile::kOpened || data_.State() == PagedFile::kCreated) {
    index_ = std::make_unique<GameOffsetIndex>(PathWithExtension(base, workingCopy ? "cxi" : "tqi"),
                                               create || data_.State() == PagedFile::kCreated);
    // An index that did not open is dropped, so that later calls find index_ null and fail. One
    // just created has no earlier games to compare.
    if (index_->State() != PagedFile::kOpened && index_->State() != PagedFile::kCreated) index_.reset();
    else if (index_->State() == PagedFile::kOpened) CheckEnds();
  }
}

// Works out the corrected tail without writing anything. Say the index has 3 games starting at 0,
// 300 and 600 and ending at 900, but the data file has 1250 bytes. All 3 are listed and the walk
// starts at 900; a whole record of 200 bytes leads to 1100, and the last 150 bytes form none. Then
// foundGames is 1, keptBytes is 150 and pending_ is {900, 1100, 1250}, the offsets for entries 4
// to 6, which makes 5 games.
void FileTqf::CheckEnds() {
  const int64_t stored = index_->Get(0);
  if (stored < 1) return;
  const uint64_t size = data_.GetSize();
  // The entries an index can number (its entries are numbered in 32 bits).
  const uint64_t entries = std::min<uint64_t>(index_->Entries(), uint64_t{kEntryLimit} + 1);
  // The games whose entries the index holds.
  int64_t count = stored - 1;
  if (entries < 2) count = 0;
  else if (static_cast<uint64_t>(count) + 2 > entries) count = static_cast<int64_t>(entries - 2);
  const int64_t end = entries >= 2 ? index_->Get(static_cast<uint32_t>(count + 1)) - 1 : -1;
  if (count == stored - 1 && end >= 0 && static_cast<uint64_t>(end) == size) return;
  // Listed from the index: the games whose spans run in order inside the data file.
  int64_t listed = 0;
  int64_t base = entries >= 2 ? index_->Get(1) - 1 : -1;
  // Without a usable start of game 1, no game is taken from the index and the walk over the
  // records begins at byte 0.
  if (base < 0 || static_cast<uint64_t>(base) > size) {
    base = 0;
  } else {
    for (int64_t k = 1; k <= count; ++k) {
      const int64_t next = index_->Get(static_cast<uint32_t>(k + 1)) - 1;
      // An empty span, with next equal to base, still passes; the first end that runs backwards or
      // past the data stops the list, and later entries are not used.
      if (next < base || static_cast<uint64_t>(next) > size) break;
      base = next;
      listed = k;
    }
  }
  // Whole records behind it (each header gives its length) are games again; the bytes
  // behind the last of them are one more game, which cannot be read but keeps them.
  std::vector<int64_t> ends{base};
  uint64_t at = static_cast<uint64_t>(base);
  while (at + kTqfHeaderSize <= size) {
    uint8_t header[kTqfHeaderSize];
    TqfRecord record;
    if (data_.Read(header, at, kTqfHeaderSize) != 0 || UnpackTqfHeader(header, record) != 0) break;
    const int length = record.RecordSize();
    // A record must cover at least its own header, which also keeps the walk moving forward, and
    // must end inside the file.
    if (length < kTqfHeaderSize || at + static_cast<uint64_t>(length) > size) break;
    at += static_cast<uint64_t>(length);
    ends.push_back(static_cast<int64_t>(at));
  }
  repair_.foundGames = static_cast<int64_t>(ends.size()) - 1;
  if (at < size) {
    repair_.keptBytes = static_cast<int64_t>(size - at);
    ends.push_back(static_cast<int64_t>(size));
  }
  repair_.gamesPastEnd = std::max<int64_t>(0, stored - 1 - listed - repair_.foundGames);
  listed_ = listed;
  pending_ = std::move(ends);
  unsettled_ = true;
}

// Writes the pending tail into the index, entry 0 last. It calls index_->Set directly because
// SetGameOffset would call Settle again. unsettled_ is cleared only after the last write, so after
// a failure reads still use pending_ and a later call starts over.
int FileTqf::Settle() {
  if (!unsettled_) return 0;
  if (listed_ + static_cast<int64_t>(pending_.size()) > kEntryLimit) return -1;
  for (size_t i = 0; i < pending_.size(); ++i)
    if (index_->Set(static_cast<uint32_t>(listed_ + 1 + static_cast<int64_t>(i)), pending_[i] + 1) != 0) return -1;
  if (index_->Set(0, listed_ + static_cast<int64_t>(pending_.size())) != 0) return -1;
  unsettled_ = false;
  pending_.clear();
  return 0;
}

bool FileTqf::EndDisagrees() {
  // The index's end of the last game is where the data file ends, unless one of them
  // is damaged.
  if (!index_) return false;
  if (unsettled_) return true;
  // Entry 0 also names the entry that holds the end: with 3 games it is 4, and entry 4 is the end
  // of game 3.
  const int64_t end = GetGameOffset(GetGameOffset(0));
  return end < 0 || static_cast<uint64_t>(end) != data_.GetSize();
}

// Takes the number of the next game and answers where its data goes, or -1. If the index ends at
// 900 and the file at 950, entry n moves to 950, so the 50 bytes fall into the span of the game
// before, if there is one.
int64_t FileTqf::AppendStart(int64_t n) {
  const int64_t start = GetGameOffset(n);
  if (n < 1 || start < 0) return -1;
  // Bytes past the indexed end are kept: the next game goes after the file's last byte.
  const uint64_t size = data_.GetSize();
  if (static_cast<uint64_t>(start) >= size) return start;
  if (SetGameOffset(n, static_cast<int64_t>(size)) != 0) return -1;
  return static_cast<int64_t>(size);
}

int FileTqf::GetError() const {
  if (data_.State() != PagedFile::kOpened && data_.State() != PagedFile::kCreated) return data_.State();
  if (!index_) return 5;
  return index_->State();
}

int64_t FileTqf::GetGameOffset(int64_t k) {
  if (!index_ || k < 0 || k > kEntryLimit) return -1;
  // Until Settle has run, entry 0 and the entries above listed_ come from memory, because those in
  // the index file may be wrong; lower ones are still read from the file.
  if (unsettled_) {
    const int64_t last = listed_ + static_cast<int64_t>(pending_.size());
    if (k == 0) return last;
    if (k > last) return -1;
    if (k > listed_) return pending_[static_cast<size_t>(k - listed_ - 1)];
  }
  const int64_t v = index_->Get(static_cast<uint32_t>(k));
  if (v < 0) return -1;
  return k == 0 ? v : v - 1;
}

// The tail is settled before the new value is written; otherwise pending_ would hide that value
// from reads and a later Settle could overwrite it.
int FileTqf::SetGameOffset(int64_t k, int64_t offset) {
  if (!index_ || k < 0 || k > kEntryLimit || offset < 0 || Settle() != 0) return -1;
  return index_->Set(static_cast<uint32_t>(k), k == 0 ? offset : offset + 1);
}

int FileTqf::ReadRecord(int64_t k, std::vector<uint8_t>& bytes, TqfRecord* out) {
  if (k < 1 || k > GameCount()) return 1;
  const int64_t at = GetGameOffset(k);
  if (at < 0) return 12;
  uint8_t header[kTqfHeaderSize];
  if (data_.Read(header, static_cast<uint64_t>(at), kTqfHeaderSize) != 0) return 12;
  TqfRecord r;
  if (UnpackTqfHeader(header, r)) return 1;
  // A record longer than its span runs into the next game's bytes: it is damaged.
  const int64_t end = GetGameOffset(k + 1);
  // For the last game, end is the entry behind it. A record shorter than its span is accepted,
  // since ReplaceRecord leaves spare bytes when a game shrinks.
  if (end >= 0 && at + r.RecordSize() > end) return 1;
  bytes.resize(static_cast<size_t>(r.RecordSize()));
  if (data_.Read(bytes.data(), static_cast<uint64_t>(at), r.RecordSize()) != 0) return 12;
  if (out) *out = r;
  return 0;
}

int FileTqf::ReadHeader(int64_t k, GameHeader& header) {
  std::vector<uint8_t> bytes;
  if (const int rc = ReadRecord(k, bytes)) return rc;
  return DecodeTqfHeader(bytes.data(), bytes.size(), header);
}

int FileTqf::ReadGame(int64_t k, TQGame& game) {
  std::vector<uint8_t> bytes;
  if (const int rc = ReadRecord(k, bytes)) return rc;
  const int rc = DecodeTqfGame(bytes.data(), bytes.size(), game);
  // The number is set even when decoding fails, but not when the record could not be read.
  game.number = static_cast<int32_t>(k);
  return rc;
}

int FileTqf::ReadGameBody(int64_t k, TQGame& game) {
  std::vector<uint8_t> bytes;
  if (const int rc = ReadRecord(k, bytes)) return rc;
  const int rc = DecodeTqfGame(bytes.data(), bytes.size(), game, true);
  game.number = static_cast<int32_t>(k);
  return rc;
}

int FileTqf::StoreGame(int64_t k, const TQGame& game) {
  lastRecordSize_ = 0;
  const int64_t at = GetGameOffset(k);
  if (at < 0) return 1;
  std::vector<uint8_t> bytes;
  std::string error;
  if (EncodeTqfGame(game, bytes, &error) != 0) {
    LogLine(data_.Path() + ": game " + std::to_string(k) + " not stored: " + error);
    return 1;
  }
  if (data_.Write(bytes.data(), static_cast<uint64_t>(at), static_cast<int32_t>(bytes.size())) != 0) return 11;
  lastRecordSize_ = static_cast<int>(bytes.size());
  return 0;
}

int FileTqf::AppendGame(const TQGame& game) {
  const int64_t n = GetGameOffset(0);
  const int64_t start = AppendStart(n);
  if (n < 1 || start < 0) return 1;
  std::vector<uint8_t> probe;
  if (EncodeTqfGame(game, probe) == 0 && start + int64_t(probe.size()) + 1 + n + 1 > kEntryLimit) {
    LogLine(data_.Path() + ": the index has no room for another game");
    return 1;
  }
  // StoreGame must come first: it sets lastRecordSize_, from which the new end is computed. Entry
  // 0 follows last, so a failure before it leaves the number of games unchanged.
  if (StoreGame(n, game) != 0 || lastRecordSize_ <= 0) return 1;
  if (SetGameOffset(n + 1, start + lastRecordSize_) != 0 || SetGameOffset(0, n + 1) != 0) return 1;
  return 0;
}

int FileTqf::SetFlags(int64_t k, bool marked, bool deleted) {
  std::vector<uint8_t> bytes;
  if (const int rc = ReadRecord(k, bytes)) return rc;
  // Only the two flag bits and the check byte change.
  uint8_t* b = bytes.data();
  ScrambleTqf(b, kTqfHeaderSize, move_coding::kOldHeaderSeed, move_coding::kOldTextFactor);
  b[10] = static_cast<uint8_t>((b[10] & 0x3F) | (marked ? 0x40 : 0) | (deleted ? 0x80 : 0));
  // The check byte covers bytes 0 to 12 of the unscrambled header, so it is computed after the
  // flags in byte 10 and before the header is scrambled again.
  b[13] = ByteKey().CheckByte(b, 13);
  ScrambleTqf(b, kTqfHeaderSize, move_coding::kOldHeaderSeed, move_coding::kOldTextFactor);
  return data_.Write(b, static_cast<uint64_t>(GetGameOffset(k)), kTqfHeaderSize) == 0 ? 0 : 11;
}

int FileTqf::GetFlags(int64_t k, bool& marked, bool& deleted) {
  std::vector<uint8_t> bytes;
  TqfRecord r;
  if (const int rc = ReadRecord(k, bytes, &r)) return rc;
  marked = r.marked;
  deleted = r.deleted;
  return 0;
}

// With headerOnly just the header bytes are overwritten in place. Otherwise the record is rebuilt
// from the new header, the new texts and everything behind the old texts, copied unchanged; if the
// texts grow from 18 to 22 bytes, the record grows by 4.
int FileTqf::WriteHeader(int64_t k, const GameHeader& header, bool headerOnly) {
  std::vector<uint8_t> bytes;
  TqfRecord r;
  if (const int rc = ReadRecord(k, bytes, &r)) return rc;
  // Taken before r is changed, because the old text lengths are needed to find where the rest of
  // the record starts.
  const size_t oldTextEnd = size_t(kTqfHeaderSize) + r.playerLength + r.tournamentLength;
  SetTqfHeaderFields(header, r);
  std::vector<uint8_t> record(kTqfHeaderSize);
  if (headerOnly) {
    PackTqfHeader(r, record.data());
    return data_.Write(record.data(), static_cast<uint64_t>(GetGameOffset(k)), kTqfHeaderSize) == 0 ? 0 : 11;
  }
  std::string players, tournament;
  EncodeTqfTexts(header, players, tournament);
  r.playerLength = static_cast<uint8_t>(players.size());
  r.tournamentLength = static_cast<uint8_t>(tournament.size());
  r.storedConversion = true;
  PackTqfHeader(r, record.data());
  std::vector<uint8_t> texts(players.begin(), players.end());
  texts.insert(texts.end(), tournament.begin(), tournament.end());
  // Both texts are scrambled as one block, with a seed that depends on their joint length.
  ScrambleTqf(texts.data(), int(texts.size()), TqfTextSeed(int(texts.size())), move_coding::kOldTextFactor);
  record.insert(record.end(), texts.begin(), texts.end());
  record.insert(record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(oldTextEnd), bytes.end());
  return ReplaceRecord(k, record);
}

// Puts a new record in the span of game k. With starts 0, 300 and 600 and the end at 900, 350
// bytes for game 2 move the data from 600 on by 50 and turn entries 3 and 4 into 650 and 950. With
// 280 bytes nothing moves, and 20 old bytes stay at the end of the span.
int FileTqf::ReplaceRecord(int64_t k, const std::vector<uint8_t>& bytes) {
  const int64_t count = GameCount();
  if (k < 1 || k > count) return 1;
  const int64_t start = GetGameOffset(k), end = GetGameOffset(k + 1);
  if (start < 0 || end < start) return 1;
  const int64_t growth = static_cast<int64_t>(bytes.size()) - (end - start);
  if (growth > 0) {
    const int64_t dataEnd = GetGameOffset(count + 1);
    if (dataEnd < 0 || dataEnd + growth + count + 1 > kEntryLimit) return 1;
    // AddToRange works on the index file itself, so the pending tail must be there first.
    if (Settle() != 0) return 6;
    if (data_.MoveTail(static_cast<uint64_t>(end), growth) != 0) return 1;
    // Stored entries are the offset + 1; the range addition works on the stored values.
    if (const int rc = index_->AddToRange(static_cast<uint32_t>(k + 1), static_cast<uint32_t>(count + 1), growth))
      return rc;
  }
  if (data_.Write(bytes.data(), static_cast<uint64_t>(start), static_cast<int32_t>(bytes.size())) != 0) return 11;
  lastRecordSize_ = static_cast<int>(bytes.size());
  return 0;
}

int FileTqf::ReplaceGame(int64_t k, const TQGame& game) {
  if (k < 1) return 1;
  // A number past the last game appends, whatever its size: with 5 games, k = 99 stores game 6.
  if (k > GameCount()) return AppendGame(game);
  std::vector<uint8_t> bytes;
  std::string error;
  if (EncodeTqfGame(game, bytes, &error) != 0) {
    LogLine(data_.Path() + ": game " + std::to_string(k) + " not stored: " + error);
    return 1;
  }
  return ReplaceRecord(k, bytes);
}

// Reads everything from the game's start to the next one, spare bytes included, without looking at
// the header, so it also works for a game that does not decode. An empty span gives no bytes and
// answers 0.
int FileTqf::ReadSpan(int64_t k, std::vector<uint8_t>& bytes) {
  if (k < 1 || k > GameCount()) return 1;
  const int64_t start = GetGameOffset(k), end = GetGameOffset(k + 1);
  if (start < 0 || end < start || end - start > INT32_MAX) return 12;
  bytes.resize(static_cast<size_t>(end - start));
  if (bytes.empty()) return 0;
  return data_.Read(bytes.data(), static_cast<uint64_t>(start), static_cast<int32_t>(bytes.size())) == 0 ? 0 : 12;
}

// Takes the bytes as they are, without checking or encoding them; an empty vector adds a game with
// an empty span.
int FileTqf::AppendRecord(const std::vector<uint8_t>& bytes) {
  const int64_t n = GetGameOffset(0);
  const int64_t start = AppendStart(n);
  if (n < 1 || start < 0) return 1;
  const int64_t end = start + static_cast<int64_t>(bytes.size());
  if (end + n + 1 > kEntryLimit) return 1;
  if (!bytes.empty() &&
      data_.Write(bytes.data(), static_cast<uint64_t>(start), static_cast<int32_t>(bytes.size())) != 0)
    return 11;
  if (SetGameOffset(n + 1, end) != 0 || SetGameOffset(0, n + 1) != 0) return 11;
  return 0;
}

int FileTqf::AppendRange(FileTqf& source, int64_t first, int64_t last) {
  if (first < 1 || last < first || last > source.GameCount()) return 1;
  const int64_t from = source.GetGameOffset(first), to = source.GetGameOffset(last + 1);
  const int64_t n = GetGameOffset(0), at = AppendStart(n);
  if (from < 0 || to < from || n < 1 || at < 0) return 1;
  const int64_t games = last - first + 1;
  if (at + (to - from) + n + games > kEntryLimit) return 1;
  if (data_.CopyFrom(source.data_, static_cast<uint64_t>(at), static_cast<uint64_t>(from),
                     static_cast<uint64_t>(to - from)) != 0)
    return 11;
  // Each end keeps its distance from the first copied byte. If source games 3 and 4 lie at 1000 to
  // 1300 and 1300 to 1500, and n is 6 with at 5000, entries 7 and 8 become 5300 and 5500, and
  // entry 0 then becomes 8.
  for (int64_t i = 1; i <= games; ++i) {
    const int64_t next = source.GetGameOffset(first + i);
    if (next < 0) return 1;
    if (SetGameOffset(n + i, at + (next - from)) != 0) return 11;
  }
  return SetGameOffset(0, n + games) == 0 ? 0 : 11;
}

void FileTqf::SetDeferredWrite(bool on) {
  if (on) data_.EnableWriteBehind();
  else data_.DisableWriteBehind();
  if (index_) index_->SetDeferredWrite(on);
}

// The index is written back even if the data file fails; the data file's error is the one reported
// first.
int FileTqf::Flush() {
  const int a = data_.WriteBack();
  const int b = index_ ? index_->WriteBack() : 0;
  return a ? a : b;
}

}  // namespace zh
