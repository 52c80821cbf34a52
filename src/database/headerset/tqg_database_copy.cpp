// The fast copy between two header sets: the source's game-file bytes of a run of
// items go over as one block and the records are appended with their library numbers
// translated; then the annotation blocks go over one by one with the new game number
// and each record gets its block. The whole copy is one change of the set; library
// counts are written as each record goes in.
// Items with media references go over as the copy's media mode says: a game's
// annotations then set by set, a text rewritten with its links treated. When the fast
// copy cannot be had, items go over one by one, texts as texts.
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "shell/message_ids.h"
#include "core/services.h"
#include "core/toolbox/file_fault.h"
#include "database/game/annotation_set.h"
#include "database/game/game_item.h"
#include "database/headerset/media_copy.h"
#include "database/keys/search_booster.h"
#include "database/storage/annotation_file.h"
#include "database/storage/file_fault_text.h"
#include "database/storage/game_file.h"
#include "database/storage/header_file.h"
#include "database/headerset/header_library.h"
#include "database/headerset/tqg_database.h"

namespace zh {

namespace {

// Records per run of bodies; the stop query is asked between runs.
constexpr size_t kRunLength = 100;
// Records between progress steps while the headers and while the annotations go over.
constexpr size_t kHeadersStep = 1000;
constexpr size_t kNotesStep = 500;
constexpr uint32_t kMediaFlags = 0x70000;
constexpr uint32_t kTextFlag = 0x4;  // the game holds texts after moves

// A message text without its menu accelerator mark.
std::string PlainText(int id) {
  std::string text = GetMessageText(id);
  std::erase(text, '~');
  return text;
}

}  // namespace

struct TqgDatabase::CopyRun {
  HeaderRecord record;
  int source = 0;            // the item's number in the source
  uint32_t bodyLength = 0;   // 0 for an item without a body
  uint32_t notesLength = 0;  // 0 without an annotation block
  uint32_t sourceNotes = 0;  // the block's offset in the source
  int target = 0;            // the item's number here, once appended
};

bool TqgDatabase::BlockCopyPossible(TqgDatabase& from, int first, int last, bool treatMedia,
                                    std::vector<CopyRun>& runs) {
  if (!from.header_ || !from.game_ || !from.annotations_ || !from.players_ || !players_ ||
      &from == this)
    return false;
  try {
    runs.assign(static_cast<size_t>(last - first + 1), CopyRun());
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint64_t previousEnd = FileTqg::kHeaderSize;
  for (int n = first; n <= last; ++n) {
    CopyRun& run = runs[static_cast<size_t>(n - first)];
    HeaderRecord& r = run.record;
    run.source = n;
    if (from.header_->ReadRecord(static_cast<uint32_t>(n), r) != 0) return false;
    if (!r.IsGame() && !r.IsText()) return false;
    if (r.tqgOffset != 0) {
      // Bodies must lie one after another for the block to hold exactly them.
      const int64_t length = from.game_->RecordLength(r.tqgOffset);
      if (r.tqgOffset < previousEnd || length < FileTqg::kRecordHeaderSize ||
          r.tqgOffset + length > from.game_->GetEnd())
        return false;
      run.bodyLength = static_cast<uint32_t>(length);
      previousEnd = r.tqgOffset + static_cast<uint64_t>(length);
    }
    if (r.IsGame() && r.tqaOffset != 0) {
      const int64_t length = from.annotations_->BlockLength(r.tqaOffset);
      if (length <= 0 || r.tqaOffset + length > from.annotations_->End()) return false;
      // A block read set by set must be one of this game.
      if (treatMedia && (r.contentFlags & kMediaFlags) &&
          from.annotations_->BeginRead(r.tqaOffset, static_cast<uint32_t>(n)) != 0)
        return false;
      run.notesLength = static_cast<uint32_t>(length);
      run.sourceNotes = r.tqaOffset;
    }
  }
  return true;
}

// A known source entry counts one game more at once; an unknown one is added (as
// "Unreadable" when it cannot be read or lies beyond the map) and remembered.
int TqgDatabase::TranslateName(TqgDatabase& from, int lib, std::vector<int32_t>& map,
                               uint32_t& number, int newNumber) {
  HeaderLib& own = *Library(lib);
  const bool mapped = number < map.size();
  if (mapped && map[number] >= 0) {
    const int32_t entry = map[number];
    int32_t firstGame = 0, games = 0;
    if (const int rc = own.GetGameRange(entry, firstGame, games)) return rc;
    if (const int rc = own.RewriteCounts(entry, std::min(firstGame, newNumber), games + 1))
      return rc;
    number = static_cast<uint32_t>(entry);
    return kDbDone;
  }
  HeaderLib& source = *from.Library(lib);
  std::unique_ptr<HeaderLibItem> item = source.NewItem();
  if (!mapped || source.ReadEntry(*item, static_cast<int32_t>(number)) != 0)
    AssignUnreadableName(lib, *item);
  int32_t entry = -1;
  if (const int rc = own.AddGame(*item, entry, newNumber)) return rc;
  if (mapped) map[number] = entry;
  number = static_cast<uint32_t>(entry);
  return kDbDone;
}

// A game's annotations set by set, its media references treated on the way; the
// record gets the new block and the media bits of what is left, and bit 2 when a
// comment tells of a loss.
int TqgDatabase::CopyNotesTreatingMedia(TqgDatabase& from, const CopyRun& run, int n, MediaCopy& media,
                                        HeaderRecord& r) {
  FileTqa& source = *from.annotations_;
  FileTqa& own = *annotations_;
  media.BeginItem();
  if (source.BeginRead(run.sourceNotes, static_cast<uint32_t>(run.source)) != 0) return kDbReadError;
  if (own.BeginBlock(static_cast<uint32_t>(n)) != 0) return kDbWriteError;
  for (;;) {
    AnnotationSet set;
    int32_t key = -1;
    if (const int rc = source.ReadNextSet(set, key)) return rc;
    if (key < 0) break;
    media.TreatSet(set);
    if (const int rc = own.WriteSet(set, static_cast<uint32_t>(key))) return rc;
  }
  uint32_t offset = 0;
  if (const int rc = own.FinishBlock(offset)) return rc;
  r.tqaOffset = offset;
  r.contentFlags = (r.contentFlags & ~kMediaFlags) | (offset ? own.KindFlags() & kMediaFlags : 0) |
                   (media.ItemLost() ? kTextFlag : 0);
  return kDbDone;
}

// A text's links treated, the text written again in its place.
int TqgDatabase::RewriteTextTreatingMedia(int n, MediaCopy& media) {
  TQTextItem item;
  if (const int rc = ReadText(n, item)) return rc;
  media.BeginItem();
  media.TreatText(item);
  return WriteText(n, item);
}

// The bodies of runs a..b as one block, from the first body to the end of the last,
// then their records with the names translated; annotations follow in CopyNotes.
int TqgDatabase::CopyHeaders(TqgDatabase& from, std::vector<CopyRun>& runs, size_t a, size_t b,
                             std::vector<int32_t> (&maps)[4], MediaCopy& media) {
  uint64_t blockStart = 0, blockEnd = 0, used = 0;
  for (size_t i = a; i < b; ++i)
    if (runs[i].bodyLength) {
      if (!blockStart) blockStart = runs[i].record.tqgOffset;
      blockEnd = runs[i].record.tqgOffset + uint64_t{runs[i].bodyLength};
      used += runs[i].bodyLength;
    }
  const uint64_t ownEnd = game_->GetEnd();
  if (blockStart) {
    const uint64_t length = blockEnd - blockStart;
    if (ownEnd + length > game_->endLimit) return kDbWriteError;
    if (game_->File().CopyFrom(from.game_->File(), ownEnd, blockStart, length) != 0)
      return kDbLibraryDefect;
    if (const int rc = game_->SetEnd(static_cast<uint32_t>(ownEnd + length))) return rc;
    if (length > used)
      if (const int rc = game_->SetWaste(game_->GetWaste() + static_cast<uint32_t>(length - used)))
        return rc;
  }
  for (size_t i = a; i < b; ++i) {
    HeaderRecord r = runs[i].record;
    const int n = static_cast<int>(std::max<uint32_t>(header_->AppendNumber(), 1));
    runs[i].target = n;
    if (r.IsGame()) {
      if (int rc = TranslateName(from, 0, maps[0], r.white, n)) return rc;
      if (int rc = TranslateName(from, 0, maps[0], r.black, n)) return rc;
    }
    if (int rc = TranslateName(from, 1, maps[1], r.tournament, n)) return rc;
    if (int rc = TranslateName(from, 2, maps[2], r.annotator, n)) return rc;
    if (int rc = TranslateName(from, 3, maps[3], r.source, n)) return rc;
    // An offset of 0 (no body) stays 0.
    if (r.tqgOffset) r.tqgOffset = static_cast<uint32_t>(r.tqgOffset - blockStart + ownEnd);
    if (r.IsGame()) {
      r.tqaOffset = 0;  // set when the block is copied
      // Media bits without references go.
      if (!runs[i].notesLength && media.Treats()) r.contentFlags &= ~kMediaFlags;
    }
    runs[i].record = r;
    if (const int rc = header_->AppendRecord(r)) return rc;
  }
  return kDbDone;
}

// The annotation block of a copied item, its media treated as the mode says, and the
// item's record written again with the block.
int TqgDatabase::CopyNotes(TqgDatabase& from, const CopyRun& run, MediaCopy& media) {
  HeaderRecord r = run.record;
  const int n = run.target;
  const bool treat = media.Treats() && (r.contentFlags & kMediaFlags);
  if (r.IsText()) return treat ? RewriteTextTreatingMedia(n, media) : kDbDone;
  if (!run.notesLength) return kDbDone;
  if (treat) {
    if (const int rc = CopyNotesTreatingMedia(from, run, n, media, r)) return rc;
  } else {
    const uint32_t at = annotations_->End();
    if (annotations_->File().CopyFrom(from.annotations_->File(), at, run.sourceNotes, run.notesLength) != 0)
      return kDbLibraryDefect;
    if (const int rc = annotations_->SetEnd(at + run.notesLength)) return rc;
    if (const int rc = annotations_->SetBlockGameNumber(at, static_cast<uint32_t>(n))) return rc;
    r.tqaOffset = at;
  }
  return header_->WriteRecord(static_cast<uint32_t>(n), r);
}

int TqgDatabase::FillCopiedBoosterRecords(TqgDatabase& from, const std::vector<CopyRun>& runs,
                                          size_t copied) {
  if (copied == 0) return kDbDone;
  if (!searchBooster_ && !boosterLooked_) {
    boosterLooked_ = true;
    OpenSearchBooster(false);
  }
  SearchBooster* own = searchBooster_.get();
  if (!own || own->Status() != 0 || own->Kind() != SearchBooster::kScanKind ||
      own->RecordCount() != static_cast<uint32_t>(runs[0].target))
    return kDbDone;
  from.OpenSearchBooster(false);
  SearchBooster* source = from.GetSearchBooster();
  // Another writer's records (an unmarked source) would be read as material classes
  // in a marked booster: the copied games are traced instead.
  if (source && (source->Status() != 0 || source->Kind() != own->Kind() ||
                 (own->ClassesMarked() && !source->ClassesMarked())))
    source = nullptr;
  const std::unique_ptr<TQGame> work = MakeWorkGame();
  if (!work) return kDbNoMemory;
  const size_t size = static_cast<size_t>(own->RecordSize());
  std::vector<uint8_t> records(size * copied);
  for (size_t i = 0; i < copied; ++i) {
    uint8_t* bytes = &records[i * size];
    // The source's record describes the same moves; a game it does not cover is traced.
    if (!source || source->ReadRecord(static_cast<uint32_t>(runs[i].source), bytes) != 0)
      ItemBoosterRecord(runs[i].target, *work, bytes);
  }
  // A booster that cannot be written stays behind; the copy stands.
  own->WriteRecords(static_cast<uint32_t>(runs[0].target), static_cast<uint32_t>(copied), records.data());
  return kDbDone;
}

TQFileDatabase::ItemCopy TqgDatabase::CopyItem(Database& source, int n, TQGame& game) {
  if (!itemMedia_) return TQFileDatabase::CopyItem(source, n, game);
  itemMedia_->BeginItem();
  int rc;
  if (source.GetItemKind(n) == kTextRecord) {
    TQTextItem text;
    if (source.ReadText(n, text) != kDbDone) return ItemCopy::kUnreadable;
    itemMedia_->TreatText(text);
    rc = AppendText(text);
  } else {
    ForgetPreviousItem(game);
    if (source.ReadGame(n, game, false) != kDbDone || !game.header.IsGame()) return ItemCopy::kUnreadable;
    itemMedia_->TreatGame(game);
    rc = AppendGame(game);
    if (rc == kDbDone) NoteFormatLosses(game, source, n);
  }
  return rc == kDbDone ? ItemCopy::kCopied : ItemCopy::kNotStored;
}

int TqgDatabase::CopyItemByItem(TqgDatabase& from, int first, int& last, CopyOptions& options) {
  itemMedia_ = std::make_unique<MediaCopy>(from, *this, options.mediaMode);
  const int rc = CopyGeneric(from, first, last, options);
  itemMedia_.reset();
  return rc;
}

int TqgDatabase::CopyFromTqg(Database& source, int first, int& last, CopyOptions& options) {
  TqgDatabase* from = source.AsTqgDatabase();
  if (!from) return CopyGeneric(source, first, last, options);
  first = std::max(first, 1);
  last = std::min(last, from->GetCount());
  if (first > last) return kDbDone;
  std::vector<CopyRun> runs;
  if (!BlockCopyPossible(*from, first, last, options.mediaMode != 2, runs))
    return CopyItemByItem(*from, first, last, options);
  // Source entry number -> own number, sized by the source's node counts: a larger
  // number is no entry and reads as "Unreadable".
  std::vector<int32_t> maps[4];
  try {
    if (Fault("name maps")) throw std::bad_alloc();
    for (int lib = 0; lib < 4; ++lib)
      maps[lib].assign(static_cast<size_t>(std::max(from->Library(lib)->NodeCount(), 0)), -1);
  } catch (const std::bad_alloc&) {
    return CopyItemByItem(*from, first, last, options);
  }
  const size_t total = runs.size();
  const std::string range = std::to_string(first) + "-" + std::to_string(last);
  // A copy of more than one item shows its headers and then its annotations as two
  // lines of the progress dialog.
  const bool feedback = first != last && IsFeedbackEnabled();
  if (first != last) ShowStatusMessage(PlainText(msg::M_GAMES) + ": " + range);
  if (feedback) {
    OpenFeedbackIfEnabled(static_cast<int64_t>(total), 0);
    AddFeedbackLine(PlainText(msg::M_GAMES), static_cast<int64_t>(total));
  }
  MediaCopy media(*from, *this, options.mediaMode);
  size_t copied = 0;
  bool stopped = false;
  // The whole copy is one change: a copy cut short leaves no record without its
  // annotations.
  TakeFileFault();
  int rc = RunChange([&] {
    for (size_t a = 0; a < total && !stopped; a += kRunLength) {
      const size_t b = std::min(total, a + kRunLength);
      if (const int err = CopyHeaders(*from, runs, a, b, maps, media)) return err;
      copied = b;
      if (b % kHeadersStep == 0) {
        ShowStatusMessage(std::to_string(first + static_cast<int>(b) - 1));
        StepFeedbackIfEnabled(static_cast<int64_t>(b));
      }
      stopped = b < total && ProcessShouldStop();
    }
    ShowStatusMessage(PlainText(msg::M_ANNOTATIONS) + ": " + std::to_string(first) + "-" +
                      std::to_string(first + static_cast<int>(copied) - 1));
    if (feedback) AddFeedbackLine(PlainText(msg::M_ANNOTATIONS), static_cast<int64_t>(copied));
    for (size_t i = 0; i < copied; ++i) {
      if (const int err = CopyNotes(*from, runs[i], media)) return err;
      if ((i + 1) % kNotesStep == 0) StepFeedbackIfEnabled(static_cast<int64_t>(i + 1));
    }
    return FillCopiedBoosterRecords(*from, runs, copied);
  });
  if (rc == 0) rc = CommitBatch();
  if (feedback) CloseFeedbackIfEnabled();
  if (rc != 0) {
    // The cause and the file that took no more; without a known cause the set's path.
    const std::string heading = "Library error during import";
    ErrorBox(WithWriteFault(heading, GetFullFilePath(), heading + "\n" + GetFullFilePath()));
    return kDbWriteError;
  }
  if (stopped) {
    last = first + static_cast<int>(copied) - 1;
    return kDbStopped;
  }
  return kDbDone;
}

}  // namespace zh
