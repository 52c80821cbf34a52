// Reorganising an old-format database: the kept games are written into a new file set
// beside the database, batch by batch with their search-booster records, the keys
// renumbered on copies, and one file-set replacement
// puts the new files in place, so that a process killed at any moment leaves the old
// database or the new one.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/toolbox/system_helpers.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/keys/booster_criteria.h"
#include "database/storage/file_set_replacement.h"
#include "database/headerset/header_set_maintenance.h"
#include "database/keys/key_file.h"
#include "database/storage/paged_file.h"
#include "database/keys/position_tree.h"
#include "database/keys/search_booster.h"
#include "database/keys/theme_masks.h"
#include "database/oldformat/tqf_database.h"

namespace zh {

namespace fs = std::filesystem;

namespace {

// What one batch of records may take at most, whatever the memory budget.
constexpr uint64_t kBatchBytesLimit = uint64_t{256} << 20;

constexpr int32_t kKeyKinds[] = {4, 16, 32, 64, 128, 0x200000, 0x400000, 0x800000, 0x1000000};

}  // namespace

// The search booster's record of old game k for the new booster: its own record while
// it covers the game, else one traced from the game's main line (a kind that no scan
// reads gets an empty record).
void TqfDatabase::CarriedBoosterRecord(SearchBooster& booster, int64_t k, TQGame& work,
                                       uint8_t* bytes) {
  const auto game = static_cast<uint32_t>(k);
  if (game < booster.RecordCount() && booster.ReadRecord(game, bytes) == 0) return;
  std::fill(bytes, bytes + booster.RecordSize(), uint8_t{0});
  if (booster.Kind() != SearchBooster::kScanKind) return;
  BoosterRecordTrace trace;
  const bool traced = ReadGameTrace(static_cast<int>(k), trace, work, kPlyLimit) == kDbDone;
  booster.Pack(traced ? trace.Record() : OpenBoosterRecord(), bytes);
}

int TqfDatabase::WriteKeptGames(const std::vector<int32_t>& kept, const std::string& newBase,
                                SearchBooster* booster) {
  FileTqf out(newBase, true, true);
  if (out.GetError() != PagedFile::kCreated && out.GetError() != 0) return kDbWriteError;
  std::unique_ptr<SearchBooster> carried;
  if (booster) {
    carried = std::make_unique<SearchBooster>(newBase, "cgi", true, booster->Kind());
    // The old records go over as they are: an unmarked booster stays unmarked.
    if (carried->Status() != 0 || carried->TakeMarkFrom(*booster) != 0) return kDbWriteError;
  }
  const size_t recordSize = booster ? static_cast<size_t>(booster->RecordSize()) : 0;
  TQGame work;
  out.SetDeferredWrite(true);
  // Games per batch: what the memory budget holds of records of twice the average
  // size, with their booster records.
  const int64_t games = std::max(1, GetCount());
  const uint64_t average = 2 * static_cast<uint64_t>(std::max<int64_t>(file_->GetGameOffset(games + 1), 0)) /
                           static_cast<uint64_t>(games);
  const uint64_t budget = std::min<uint64_t>(GetMemoryBudget(80), kBatchBytesLimit);
  const size_t batchSize =
      static_cast<size_t>(std::max<uint64_t>(1, budget / (average + 16 + recordSize)));
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint8_t> boosterRecords;
  std::vector<size_t> order;
  size_t done = 0;
  for (size_t first = 0; first < kept.size(); first += batchSize) {
    const size_t n = std::min(batchSize, kept.size() - first);
    records.assign(n, {});
    boosterRecords.assign(n * recordSize, 0);
    // Read in file order, written in the order of the list.
    order.resize(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return kept[first + a] < kept[first + b]; });
    for (const size_t i : order) {
      const int64_t k = int64_t{kept[first + i]} + 1;
      if (file_->ReadRecord(k, records[i]) != 0) {
        // Only the header is unreadable: the stored bytes stay as they are.
        if (file_->ReadSpan(k, records[i]) != 0) return kDbReadError;
        LogLine(GetFilePath() + ": the header of game " + std::to_string(k) +
                " cannot be read; its stored bytes are copied as they are");
      }
      if (booster) CarriedBoosterRecord(*booster, k, work, &boosterRecords[i * recordSize]);
    }
    if (carried && carried->WriteRecords(static_cast<uint32_t>(done + 1), static_cast<uint32_t>(n),
                                         boosterRecords.data()) != 0)
      return kDbWriteError;
    for (size_t i = 0; i < n; ++i) {
      if (out.AppendRecord(records[i]) != 0) return kDbWriteError;
      if (++done % 10000 == 0) StepFeedback(static_cast<int64_t>(done));
    }
  }
  if (carried && carried->Flush() != 0) return kDbWriteError;
  out.SetDeferredWrite(false);
  return out.Flush() == 0 ? kDbDone : kDbWriteError;
}

void TqfDatabase::CloseFiles() {
  file_.reset();
  for (const int32_t kind : kKeyKinds) {
    if (auto* slot = KeySlot(kind)) slot->reset();
    if (auto* masks = MaskSlot(kind)) masks->reset();
  }
  openingsIndex_.reset();
  searchBooster_.reset();
}

int TqfDatabase::Reorganise(const std::vector<int32_t>& kept, bool, bool) {
  if (errorState_ != 0) return errorState_;
  if (!file_) return kDbNoSuchFile;
  const int count = GetCount();
  for (const int32_t index : kept)
    if (index < 0 || index >= count) return kDbReadError;
  SetFeedbackTitle("Reorganize " + basePath_);
  AddFeedbackLine("Generate New Database", 2 * static_cast<int64_t>(kept.size()));

  FileSetReplacement replacement(basePath_);
  const std::string newBase = replacement.Folder() + "/" + FileSetReplacement::kTemporaryStem;
  // Claimed first, so that every exit before the commit deletes what was written.
  // A booster that agrees with the games is carried; any other is dropped.
  SearchBooster* booster = OpenSearchBooster(false) == 0 ? searchBooster_.get() : nullptr;
  const std::string oldBooster = replacement.PathOf("cgi");
  if (booster) replacement.Replace(newBase + ".cgi", oldBooster);
  replacement.Replace(newBase + ".cxi", replacement.PathOf("tqi"));
  replacement.Replace(newBase + ".cxf", replacement.PathOf("tqf"));
  int rc = WriteKeptGames(kept, newBase, booster);
  if (rc == kDbDone) {
    std::vector<int32_t> map(static_cast<size_t>(count) + 1, -1);
    for (size_t i = 0; i < kept.size(); ++i)
      map[static_cast<size_t>(kept[i]) + 1] = static_cast<int32_t>(i + 1);
    HeaderSetFiles keys;
    keys.base = basePath_;
    keys.filePath = [this](const char* ext) { return basePath_ + "." + ext; };
    rc = RenumberKeyCopies(keys, replacement, map);
  }
  if (rc == kDbDone) {
    if (!booster && fs::exists(oldBooster)) replacement.Remove(oldBooster);
    file_->Flush();
    rc = replacement.Commit([this] { CloseFiles(); });
  }
  if (rc != kDbDone)
    LogLine(GetFilePath() + ": reorganising stopped with code " + std::to_string(rc));
  if (!file_) Open(false);
  return rc;
}

}  // namespace zh
