#include "database/file_database.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <string>
#include <utility>

#include "shell/message_ids.h"
#include "core/services.h"
#include "database/pgn/pgn_database.h"
#include "core/toolbox/code_pages.h"
#include "core/toolbox/file_fault.h"
#include "core/toolbox/paged_file.h"
#include "core/toolbox/system_helpers.h"
#include "database/game/format_loss.h"
#include "database/game/game_item.h"
#include "database/keys/key_file.h"
#include "database/keys/position_tree.h"
#include "database/keys/search_booster.h"
#include "database/keys/theme_masks.h"
#include "database/storage/annotation_record.h"
#include "database/storage/file_fault_text.h"

namespace zh {

namespace {

// Bytes per item that a header set needs on disk, for the space estimate.
constexpr int64_t kGameBytesEstimate = 220;

// A text item read as a game becomes a game header: its title read as White's name,
// Black and the text empty; date, rounds, content flags and the tournament,
// annotator and source kept.
void MakeGameHeaderOfText(GameHeader& h) {
  const HeaderRecord text = h.record;
  h.record = HeaderRecord::Game();
  h.record.date = text.date;
  h.record.round = text.round;
  h.record.subRound = text.subRound;
  h.record.contentFlags = text.contentFlags;
  h.record.tournament = text.tournament;
  h.record.annotator = text.annotator;
  h.record.source = text.source;
  h.record.resultByte = kNoResult;
  h.white = TQPlayer::FromText(h.text);
  h.black = TQPlayer();
  h.text.clear();
}

// M_GAMES_NOT_COPIED, followed by the number of games.
constexpr int kGamesNotCopiedText = 901;

std::string SkippedText(int skipped) {
  return GetMessageText(kGamesNotCopiedText) + " " + std::to_string(skipped);
}

// Games that cannot be read one after the other (a source cut short, a damaged
// stretch) take one line of the technical log together.
class UnreadableRun {
 public:
  explicit UnreadableRun(const Database& source) : source_(source) {}
  ~UnreadableRun() { Log(); }
  UnreadableRun(const UnreadableRun&) = delete;
  UnreadableRun& operator=(const UnreadableRun&) = delete;

  void Add(int n) {
    if (first_ != 0 && n != last_ + 1) Log();
    if (first_ == 0) first_ = n;
    last_ = n;
  }
  void Log() {
    if (first_ == 0) return;
    const std::string games = first_ == last_ ? std::to_string(first_)
                                              : std::to_string(first_) + " to " + std::to_string(last_) + " (" +
                                                    std::to_string(last_ - first_ + 1) + " games)";
    LogLine("Load game error: " + games + " from " + source_.GetFilePath());
    first_ = last_ = 0;
  }

 private:
  const Database& source_;
  int first_ = 0, last_ = 0;
};

}  // namespace

void MainLineTrace::Start(const Board& board) {
  start = board;
  moves.clear();
  sides.clear();
  men = static_cast<int>(std::count_if(std::begin(board.squares), std::end(board.squares),
                                       [](uint8_t square) { return square != 0; }));
}

void MainLineTrace::AppendMove(const GameMove& move, int sideToMove) {
  moves.push_back(move);
  sides.push_back(sideToMove);
  if (move.IsCapture()) --men;
}

TQFileDatabase::TQFileDatabase(std::string basePath, int32_t kind)
    : Database(std::move(basePath)), kind_(kind) {}

TQFileDatabase::~TQFileDatabase() = default;

void TQFileDatabase::EndUpdate() {
  updateFlag_ = 0;
  FlushAll();
}

TQFileDatabase* TQFileDatabase::AsFileDatabase() {
  return this;
}
bool TQFileDatabase::CapabilityD() const {
  return false;
}
std::unique_ptr<std::vector<int32_t>> TQFileDatabase::Sort(int) {
  return nullptr;
}
int TQFileDatabase::Reorganise(const std::vector<int32_t>&, bool, bool) { return kDbNotSupported; }
int TQFileDatabase::ReservedCheck(int, int, int, int) {
  return 1;
}

uint64_t TQFileDatabase::FreeDiskSpaceKB() const {
  return GetFreeDiskSpaceKB(basePath_);
}

std::unique_ptr<TQGame> TQFileDatabase::MakeWorkGame() const {
  return std::unique_ptr<TQGame>(new (std::nothrow) TQGame());
}

std::unique_ptr<TraceSink> TQFileDatabase::MakeWorkTrace() const {
  return std::unique_ptr<TraceSink>(new (std::nothrow) MainLineTrace());
}

int TQFileDatabase::CheckDiskSpace(Database&, int count) {
  if (updateFlag_) return 0;
  updateFlag_ = 1;
  if (static_cast<int64_t>(FreeDiskSpaceKB()) < (EstimateSize(count) >> 10) &&
      !AskOkCancel("M_PROBABLY_NOT_ENOUGH_SPACE"))
    return 1;
  return 0;
}

int TQFileDatabase::CopyGameRange(Database& source, int first, int& last, CopyOptions& options) {
  TQFileDatabase* from = source.AsFileDatabase();
  if (!from) return kDbDone;
  bool began = false;
  if (!updateFlag_) {
    if (const int rc = CheckDiskSpace(source, last - first + 1)) return rc;
    began = true;
  }
  int result;
  FilePgn* pgn = source.AsPgnDatabase() ? source.AsPgnDatabase()->GetFile() : nullptr;
  const int64_t lossyBefore = pgn ? pgn->LossyGameCount() : 0;
  // Only a PGN target keeps the text before a PGN file's first game.
  const bool leadingTextLost = pgn && kind_ != kPgn && first <= 1 && !pgn->LeadingText().empty();
  cutCopies_ = 0;
  {
    // The copied games go into the set's keys after the copy, which may store them
    // in blocks; a game that cannot be filed is told once for the whole copy.
    KeyFilingBatch filing(*this);
    const int countBefore = GetCount();
    if (from->GetKind() != kind_) result = CopyGeneric(source, first, last, options);
    else if (source.AsTqfDatabase()) result = CopyFromTqf(source, first, last, options);
    else if (source.AsTqgDatabase()) result = CopyFromTqg(source, first, last, options);
    else if (source.AsPgnDatabase()) result = CopyFromPgn(source, first, last, options);
    else result = CopyGeneric(source, first, last, options);
    FileStoredGames(countBefore + 1, GetCount());
    if (leadingTextLost && GetCount() > countBefore) formatLosses_ |= kLostLeadingText;
  }
  if (began && !inListCopy_) EndUpdate();
  // Games stored with something cut: each has its log line, the summary counts them.
  if (const int64_t lossy = (pgn ? pgn->LossyGameCount() - lossyBefore : 0) + cutCopies_; lossy > 0) {
    LogLine("Import of " + source.GetFilePath() + ": " + std::to_string(lossy) +
            " games not stored whole");
    WarningBox(GetMessageText(msg::M_GAMES_NOT_STORED_WHOLE) + " " + std::to_string(lossy));
  }
  return result;
}

int TQFileDatabase::CopyFromTqg(Database& source, int first, int& last, CopyOptions& options) {
  return CopyGeneric(source, first, last, options);
}
int TQFileDatabase::CopyFromTqf(Database& source, int first, int& last, CopyOptions& options) {
  return CopyGeneric(source, first, last, options);
}
int TQFileDatabase::CopyFromPgn(Database& source, int first, int& last, CopyOptions& options) {
  return CopyGeneric(source, first, last, options);
}

void TQFileDatabase::ForgetPreviousItem(TQGame& game) {
  game.header = GameHeader();
  game.number = -1;
  game.body.ClearMoves();
  game.body.FreeGameAnnotations();
  game.body.SetStandardStart();
}

void TQFileDatabase::NoteCutTexts(int cut, int n) {
  lastCutTexts_ = cut;
  if (cut > 0)
    LogLine(GetFullFilePath() + ": game " + std::to_string(n) + " not stored whole: " +
            (cut == 1 ? std::string("a comment") : std::to_string(cut) + " comments") + " cut to the stored length");
}

void TQFileDatabase::NoteFormatLosses(const TQGame& game, Database& source, int n) {
  // A game that its reading already counted as cut is counted once.
  const FilePgn* pgn = source.AsPgnDatabase() ? source.AsPgnDatabase()->GetFile() : nullptr;
  if (lastCutTexts_ > 0 && !(pgn && pgn->IsLossy(n))) ++cutCopies_;
  uint32_t lost = FormatLosses(game);
  const GameHeader& h = game.header;
  if (kind_ != kPgn) {
    // The whole Event and Site as read, and comments, against the set's code page and
    // fields; a PGN target writes them as read.
    bool eventLossy = false, siteLossy = false;
    const std::string event = Utf8ToDisplay(h.wholeEvent, &eventLossy);
    const std::string site = Utf8ToDisplay(h.wholeSite, &siteLossy);
    if (event.size() > TQTournament::kTitleLength || site.size() > TQTournament::kPlaceLength) {
      lost |= kLostEventSite;
      ++eventSiteGames_;
    }
    if (eventLossy || siteLossy || !TextCharactersLost(game).empty()) {
      lost |= kLostCharacters;
      ++characterGames_;
    }
  }
  if (!h.droppedTags.empty()) lost |= kLostReadTags;
  formatLosses_ |= lost;
  const auto note = [](std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const std::string& name : h.droppedTags) note(droppedTagNames_, name);
  if (lost & kLostTags)
    for (const auto& tag : h.extraTags) note(lostTagNames_, tag.first);
}

TQFileDatabase::ItemCopy TQFileDatabase::CopyItem(Database& source, int n, TQGame& game) {
  ForgetPreviousItem(game);
  if (source.ReadGame(n, game, false) != kDbDone) return ItemCopy::kUnreadable;
  // Only a game or a text is stored; anything else read is no item.
  if (!game.header.IsGame() && !game.header.IsText()) return ItemCopy::kUnreadable;
  if (game.header.record.Kind() == kTextRecord) MakeGameHeaderOfText(game.header);
  refusal_ = AppendGame(game);
  if (refusal_ == kDbDone) NoteFormatLosses(game, source, n);
  return refusal_ == kDbDone ? ItemCopy::kCopied : ItemCopy::kNotStored;
}

int TQFileDatabase::CopyGeneric(Database& source, int first, int& last, CopyOptions&) {
  const bool feedback = IsFeedbackEnabled();
  std::unique_ptr<WaitCursor> wait;
  if (first != last && feedback) wait = std::make_unique<WaitCursor>();
  const std::unique_ptr<TQGame> game = MakeWorkGame();
  if (!game) return kDbNoMemory;

  SetDeferredWrite(true);
  refusal_ = kDbDone;
  TakeFileFault();
  int failedAt = 0, skipped = 0, copied = 0, result = kDbDone;
  // A database that may not be written takes none of the games: the first one says so.
  if (const int refusal = WriteRefusal(GetFullFilePath())) {
    NoteFileFault(refusal, GetFullFilePath());
    failedAt = first;
  }
  UnreadableRun unreadable(source);
  for (int n = first; n <= last && failedAt == 0; ++n) {
    const ItemCopy done = CopyItem(source, n, *game);
    if (done == ItemCopy::kUnreadable) {
      // Damaged games as well: logged, skipped, counted for one box at the end.
      unreadable.Add(n);
      ++skipped;
    } else if (done == ItemCopy::kNotStored) {
      failedAt = n;
    } else {
      unreadable.Log();
      ++copied;
    }
    if (feedback && n % 100 == 0) {
      ShowStatusMessage(std::to_string(n));
      if (ProcessShouldStop() && n < last) {
        last = n;
        result = kDbStopped;
      }
    }
  }
  SetDeferredWrite(false);
  unreadable.Log();
  if (failedAt) {
    // A file that another program holds or changed, or one that takes no game after
    // its last, says so with its name.
    // A full disk, a folder gone: the cause with the file that did not take the game.
    const std::string why = DatabaseResultText(refusal_);
    const std::string cause = why.empty() ? FileFaultText(GetFullFilePath()) : why + "\n" + GetFullFilePath();
    ErrorBox("Save game error\ngame no " + std::to_string(failedAt) + (cause.empty() ? std::string() : "\n" + cause));
    result = kDbWriteError;
  }
  if (skipped) WarningBox(SkippedText(skipped));
  if (copied > 1) CloseFeedbackIfEnabled();
  return result;
}

int64_t HeaderSetSizeEstimate(int count) {
  return static_cast<int64_t>(count) * kGameBytesEstimate;
}

}  // namespace zh
