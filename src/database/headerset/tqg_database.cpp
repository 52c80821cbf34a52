/*
 * Keeps a header set, a group of files under one base path: header records, game and text bodies,
 * annotations and four name libraries, with keys and boosters beside them. An append stores the
 * body first, enters the names in the libraries, puts their entry numbers into the record and
 * writes the record last; reading starts at the record and follows its numbers and offset back.
 * The append and write methods pass through RunChange, which makes an outermost change a journal
 * transaction of its own or, during an update, part of a batch that CommitBatch closes. A failed
 * change ends in Reload, which rolls back and replaces the file objects, so no pointer or
 * reference to them may be kept across it. Errors of opening are left in errorState_.
 */
#include "database/headerset/tqg_database.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "core/services.h"
#include "shell/message_ids.h"
#include "database/game/format_loss.h"
#include "database/storage/annotation_file.h"
#include "database/storage/file_set_journal.h"
#include "database/storage/file_set_replacement.h"
#include "database/storage/game_file.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/storage/header_file.h"
#include "database/storage/start_position_record.h"
#include "database/headerset/header_library.h"
#include "database/headerset/header_set_guard.h"
#include "database/headerset/media_copy.h"
#include "database/keys/booster_criteria.h"
#include "database/keys/key_file.h"
#include "database/headerset/name_filter.h"
#include "database/keys/position_tree.h"
#include "database/keys/search_booster.h"
#include "database/keys/theme_masks.h"

namespace zh {

namespace fs = std::filesystem;

namespace {

// Scratch files of a replacement: outside every transaction, removed at opening.
const std::vector<std::string> kScratchExtensions = {"cyg", "cya"};
// MediaIndex gives the position in this array, and mediaFolders_, mediaPresent_ and the media
// counters of the header file are indexed the same way, so the order must stay in step with it.
constexpr const char* kMediaExtensions[3] = {"wav", "bmp", "avi"};

// A kind that is neither picture nor video falls to 0, the audio slot, so a caller that has to
// refuse unknown kinds must test them first.
int MediaIndex(int kind) {
  return kind == TqgDatabase::kPicture ? 1 : kind == TqgDatabase::kVideo ? 2 : 0;
}

// The sizes are compared first because std::equal is given no end for b and would read past it
// when b is shorter.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts are needed since std::tolower is undefined for negative values, which a
           // plain char can give for bytes above 0x7F.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The library number and the type of the item must agree, otherwise the item is left as it is. The
// numbers are those of Library(): 0 players, 1 tournaments, 2 annotators, 3 sources. Each branch
// assigns a new object first, so nothing of a half-read entry stays in the other fields.
void AssignUnreadableName(int lib, HeaderLibItem& item) {
  constexpr const char* kName = "Unreadable";
  if (auto* p = dynamic_cast<TQPlayer*>(&item); p && lib == 0) {
    *p = TQPlayer(kName, "");
  } else if (auto* t = dynamic_cast<TQTournament*>(&item); t && lib == 1) {
    *t = TQTournament();
    t->SetTitle(kName);
    t->date = 1996u << 9;
  } else if (auto* a = dynamic_cast<TQAnnotator*>(&item); a && lib == 2) {
    *a = TQAnnotator();
    a->SetName(kName);
  } else if (auto* s = dynamic_cast<TQSource*>(&item); s && lib == 3) {
    *s = TQSource();
    s->SetTitle(kName);
  }
}

// Nothing is returned for a failed opening: every early return but the temporary one sets
// errorState_ first, and the main files are then not open.
TqgDatabase::TqgDatabase(std::string base, bool create, bool temporary)
    : TQFileDatabase(std::move(base), kHeaderSet), temporary_(temporary) {
  for (int i = 0; i < 3; ++i) {
    mediaFolders_[i] = PathWithExtension(basePath_, kMediaExtensions[i]);
    std::error_code ec;
    mediaPresent_[i] = fs::is_directory(mediaFolders_[i], ec);
  }
  // A temporary set gets no journal. With journal_ null, RunChange runs its operation directly,
  // and a failure there is not rolled back.
  if (temporary_) {
    OpenFiles(create);
    return;
  }
  // Nothing of a set that another program holds is touched: its journal is live.
  if (HeaderSetHeldElsewhere(basePath_)) {
    errorState_ = kDbInUse;
    return;
  }
  // This has to come before the test for existing files, or the leftovers of a creation that was
  // cut short would count as a present set.
  if (RemoveHalfMadeHeaderSet(basePath_) != 0) {
    errorState_ = kDbWriteError;
    return;
  }
  std::error_code ec;
  // One of the two files is enough for the set to count as present. A set that has lost the other
  // is then not put under the creation marker, whose unfinished end would remove the files that
  // are left.
  const bool present =
      fs::exists(MainFilePath("tqh"), ec) || fs::exists(MainFilePath("tqg"), ec);
  if (!present && !create) {
    errorState_ = kDbNoSuchFile;
    return;
  }
  // A new set is made under the marker, which goes once every file is complete.
  std::unique_ptr<HeaderSetCreation> creation;
  if (!present) {
    creation = std::make_unique<HeaderSetCreation>(basePath_);
    if (!creation->Started()) {
      creation.reset();
      // Another program may have taken the set since the first test, so the question is asked
      // again to tell a set in use from a failed write.
      errorState_ = HeaderSetHeldElsewhere(basePath_) ? kDbInUse : kDbWriteError;
      return;
    }
  }
  // A committed replacement of the set is finished first, then a left journal.
  bool undone = false;
  // When finishing the replacement fails, the journal is not looked at, and in either case the set
  // stays closed instead of being opened half restored.
  if (FileSetReplacement::CompletePending(basePath_) != 0 ||
      FileSetJournal::Recover(basePath_, kScratchExtensions, &undone) != 0) {
    errorState_ = kDbLibraryDefect;
    return;
  }
  journal_ = std::make_unique<FileSetJournal>(basePath_, kScratchExtensions);
  OpenFiles(create);
  if (!creation) {
    NoteWrongEnds();
    // A copy or save cut short by a kill left its journal: its unfinished batch is gone,
    // and the user, who saw a higher count last, learns what the set holds now.
    if (undone && errorState_ == 0)
      WarningBox(GetMessageText(msg::M_DB_COPY_CUT_SHORT) + " " + std::to_string(GetCount()) + " " +
                 GetMessageText(msg::M_DB_COPY_CUT_SHORT_GAMES) + "\n" + GetFullFilePath());
    return;
  }
  // Every new set has a search booster from its first game on.
  if (errorState_ == 0 && CompleteSearchBooster(true) != 0) errorState_ = kDbWriteError;
  // All files must be written before Finish is called, since without the marker the set counts as
  // complete at the next opening.
  if (errorState_ == 0) errorState_ = FlushNewSet();
  if (errorState_ == 0) {
    creation->Finish();
  } else {
    // The files are closed here because creation goes out of scope right after, and by then none
    // of them should still be held open.
    CloseFiles();  // the creation's end removes the files
  }
}

// Gives bare file names without their folder. The list is also empty when one of the three main
// files is not open, so an empty list alone does not prove that the ends agree.
std::vector<std::string> TqgDatabase::FilesWithWrongEnd() {
  std::vector<std::string> files;
  if (!game_ || !header_ || !annotations_) return files;
  auto note = [&](bool wrong, const char* extension) {
    if (wrong) files.push_back(fs::path(MainFilePath(extension)).filename().string());
  };
  note(header_->CountDisagrees(), "tqh");
  note(game_->EndDisagrees(), "tqg");
  note(annotations_->EndDisagrees(), "tqa");
  const char* libraries[4] = {"tqp", "tqt", "tqc", "tqs"};
  for (int i = 0; i < 4; ++i)
    if (Library(i) && Library(i)->Tree()) note(Library(i)->Tree()->CountDisagrees(), libraries[i]);
  for (std::string& name : SideFilesWithWrongCount()) files.push_back(std::move(name));
  return files;
}

// Tells how many counted items have no whole record in the file. With records of 46 bytes and a
// file of 468 bytes, the division gives 10 whole records, 9 of them items; a stored count of 12
// then answers 3. A cut-off record at the end is dropped by the division and counts as not
// present.
uint32_t TqgDatabase::ItemsPastHeaderEnd() {
  if (!header_ || header_->HasError() || header_->RecordSize() == 0) return 0;
  // Record 0 is the file's own header; the items are the records after it.
  const uint64_t whole = header_->File().GetSize() / header_->RecordSize();
  const uint64_t inFile = whole > 0 ? whole - 1 : 0;
  const uint64_t counted = header_->ItemCount();
  return counted > inFile ? static_cast<uint32_t>(counted - inFile) : 0;
}

std::vector<std::string> TqgDatabase::WrongEndDetails() {
  std::vector<std::string> lines;
  if (const uint32_t past = ItemsPastHeaderEnd(); past > 0)
    lines.push_back(GetMessageText(msg::M_DB_ITEMS_PAST_HEADER_END) + " " + std::to_string(past));
  return lines;
}

// A mismatch is written to the log and does not touch errorState_, so the set still opens.
void TqgDatabase::NoteWrongEnds() {
  if (errorState_ != 0) return;
  for (const std::string& file : FilesWithWrongEnd())
    LogLine((fs::path(basePath_).parent_path() / file).string() +
            ": the stored end or count does not match the file's size");
}

// Runs the steps of a commit in the same order but without a journal, and stops at the first
// error. It is meant for a set still under its creation marker, where a failure removes the files
// instead of rolling them back.
int TqgDatabase::FlushNewSet() {
  for (const auto& step : WriteBacks())
    if (const int rc = step()) return rc;
  return 0;
}

// The commit comes first because its steps write through the open file objects. Should it fail, it
// reopens the files through Reload, and CloseFiles then closes those.
TqgDatabase::~TqgDatabase() {
  CommitBatch();
  CloseFiles();
}

// Looks for the exact name first and then for one that differs in case, which matters where the
// file system tells cases apart: for "games.tqh" a file "Games.TQH" is found and returned in its
// own spelling. When there is no match, the wanted name comes back, so a new file gets that one.
std::string TqgDatabase::MainFilePath(const char* extension) const {
  const std::string wanted = PathWithExtension(basePath_, extension);
  const fs::path path(wanted);
  std::error_code ec;
  if (fs::exists(path, ec)) return wanted;
  const std::string name = path.filename().string();
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (SameIgnoringCase(it->path().filename().string(), name))
      return (path.parent_path() / it->path().filename()).string();
  // Reached also when the folder cannot be read, since an error in ec ends the loop without
  // throwing.
  return wanted;
}

void TqgDatabase::OpenFiles(bool create) {
  // The extension as found on disk: FileTq* take base and extension apart.
  auto extension = [this](const char* lower) {
    // Takes off the leading dot. MainFilePath answers a path with an extension in every case, so
    // there is a character to drop.
    return fs::path(MainFilePath(lower)).extension().string().substr(1);
  };
  // Starts afresh because Reload comes through here too: afterwards the state tells the result of
  // this opening and not of an earlier one.
  errorState_ = 0;
  try {
    const char* names[3] = {"tqg", "tqh", "tqa"};
    if (temporary_) names[0] = "cxg", names[1] = "cxh", names[2] = "cxa";
    game_ = std::make_unique<FileTqg>(basePath_, extension(names[0]), create);
    header_ = std::make_unique<FileTqh>(basePath_, extension(names[1]), create);
    annotations_ = std::make_unique<FileTqa>(basePath_, extension(names[2]), create);
    if (game_->HasError() || header_->HasError() || annotations_->HasDefect())
      errorState_ = kDbLibraryDefect;
    // A temporary set has no name libraries. Their pointers stay null, which is why ReadHeader
    // stops after the record for such a set and RegisterNames refuses it.
    if (temporary_) return;
    const int mode = create ? DiskTree::kOpenOrCreate : DiskTree::kOpenExisting;
    players_ = std::make_unique<PlayerLib>(basePath_, mode);
    tournaments_ = std::make_unique<TournamentLib>(basePath_, mode);
    annotators_ = std::make_unique<AnnotatorLib>(basePath_, mode);
    sources_ = std::make_unique<SourceLib>(basePath_, mode);
    for (int i = 0; i < 4; ++i)
      if (Library(i)->Status() != 0) errorState_ = kDbLibraryDefect;
    // The file objects are new, so the write-behind mode chosen before a Reload has to be set on
    // them again.
    if (deferredWrite_) SetDeferredWrite(true);
  } catch (const std::bad_alloc&) {
    errorState_ = kDbNoMemory;
  }
}

void TqgDatabase::CloseFiles() {
  game_.reset();
  header_.reset();
  annotations_.reset();
  players_.reset();
  tournaments_.reset();
  annotators_.reset();
  sources_.reset();
  // Keys, indexes and boosters reopen on demand.
  for (auto* key : {&openingsKey_, &key32_, &themeKey_, &strategyKey_, &tacticsKey_, &endgameKey_,
                    &key64_, &key16_, &key128_})
    key->reset();
  openingsIndex_.reset();
  for (auto* masks : {&themeMasks_, &strategyMasks_, &tacticsMasks_, &endgameMasks_}) masks->reset();
  searchBooster_.reset();
  openingsBooster_.reset();
  // Lets the next append look for a booster again, as the one found before has just been closed.
  boosterLooked_ = false;
}

// Brings the set back to its last committed state, losing the open batch if there is one. All file
// objects are replaced.
void TqgDatabase::Reload() {
  batchOpen_ = false;
  batched_ = 0;
  // Whatever the stale objects write while they close is undone by the rollback.
  const bool undo = journal_ && (journal_->Active() || journal_->Begin() == 0);
  // The closing must lie between Begin and Rollback. Objects closed after the rollback could still
  // write their held data over the restored contents.
  CloseFiles();
  if (undo) journal_->Rollback();
  OpenFiles(false);
}

// Any number outside 0 to 2 gives the sources. The answer is null while the libraries are not
// open, as in a temporary set, so callers test it.
HeaderLib* TqgDatabase::Library(int which) {
  switch (which) {
    case 0: return players_.get();
    case 1: return tournaments_.get();
    case 2: return annotators_.get();
    default: return sources_.get();
  }
}

// Gives the steps that bring held data into the files, in the order a commit must run them: bodies
// and annotations, then names and keys, then the records that refer to them, and the header file's
// own header at the end. The steps are run after the list is made and use the file objects of that
// moment, so the files must stay open in between.
std::vector<std::function<int()>> TqgDatabase::WriteBacks() {
  std::vector<std::function<int()>> steps;
  if (game_)
    steps.emplace_back([this] {
      if (const int rc = game_->FlushHeader()) return rc;
      return game_->File().WriteBack();
    });
  if (annotations_)
    steps.emplace_back([this] {
      if (const int rc = annotations_->FlushHeader()) return rc;
      return annotations_->File().WriteBack();
    });
  steps.emplace_back([this] {
    for (int i = 0; i < 4; ++i) {
      HeaderLib* lib = Library(i);
      // A library with an error status is passed over, so that its tree is not written from a
      // state that could not be read properly.
      if (!lib || !lib->Tree() || lib->Status() != 0) continue;
      if (const int rc = lib->Tree()->FlushNodes()) return rc;
      if (const int rc = lib->Tree()->FlushHeader()) return rc;
    }
    return FlushKeys();
  });
  if (header_) {
    steps.emplace_back([this] { return header_->File().WriteBack(); });
    // A step of its own after the records, so that the file header does not reach the file ahead
    // of the records it counts.
    steps.emplace_back([this] {
      if (const int rc = header_->WriteFileHeader()) return rc;
      return header_->File().WriteBack();
    });
  }
  return steps;
}

// Runs an operation so that it takes effect as a whole or not at all, where 0 means success. There
// are three ways: directly when nested or without a journal, as a transaction of its own, or as
// part of the open batch of an update. After any other result than 0 from the last two, the set
// may have been reloaded, so the caller must drop what it held of the file objects.
int TqgDatabase::RunChange(const std::function<int()>& operation) {
  // Nested calls belong to the change that runs them.
  if (!journal_ || depth_ > 0) return operation();
  // The destructor counts down even when the operation throws. A depth left above 0 would make
  // later changes run as nested ones, outside any transaction.
  struct Depth {
    int& d;
    explicit Depth(int& depth) : d(depth) { ++d; }
    ~Depth() { --d; }
  };
  // An open batch takes the change even when no update is running any more, because its
  // transaction is still active and a second one cannot be run beside it.
  if (!batchOpen_ && !IsUpdating()) {
    int rc;
    {
      Depth depth(depth_);
      rc = journal_->Run(operation, WriteBacks());
    }
    if (rc != 0) Reload();
    return rc;
  }
  // In an update the changes are committed in batches; a failure loses the batch.
  if (!batchOpen_) {
    // Nothing has been changed yet at this point, so a failed start needs no Reload.
    if (journal_->Begin() != 0) return kDbWriteError;
    batchOpen_ = true;
    batched_ = 0;
  }
  int rc;
  {
    Depth depth(depth_);
    rc = operation();
  }
  if (rc != 0) {
    Reload();
    return rc;
  }
  // A failed batch commit rolls the batch back, this change with it.
  if (++batched_ >= kBatchSize) return CommitBatch();
  return kDbDone;
}

// Does nothing and answers success when no batch is open, so it can be called at any time outside
// a change. The batch is marked closed before the commit, whatever its result.
int TqgDatabase::CommitBatch() {
  if (!journal_ || !batchOpen_) return kDbDone;
  batchOpen_ = false;
  batched_ = 0;
  const int rc = journal_->Commit(WriteBacks());
  if (rc != 0) Reload();
  return rc;
}

void TqgDatabase::EndUpdate() {
  // EndUpdate answers nothing: a batch that could not be committed is rolled back and
  // logged.
  if (const int rc = CommitBatch())
    LogLine(GetFilePath() + ": the last changes could not be committed (code " +
            std::to_string(rc) + ")");
  TQFileDatabase::EndUpdate();
}

// ---- reading -------------------------------------------------------------------

std::string TqgDatabase::GetFilePath() const {
  return MainFilePath(temporary_ ? "cxh" : "tqh");
}

std::string TqgDatabase::GetFullFilePath() const {
  std::error_code ec;
  const fs::path full = fs::absolute(GetFilePath(), ec);
  return ec ? GetFilePath() : full.lexically_normal().string();
}

// Answers 0 when no header file is open, so the range tests against it then refuse every number.
int TqgDatabase::GetCount() {
  return header_ ? static_cast<int>(header_->ItemCount()) : 0;
}

// Items are numbered from 1. Only the record is read: the names in the header object stay as they
// were, possibly those of another item, and need ReadHeader.
int TqgDatabase::ReadHeaderRecord(int n, GameHeader& header) {
  if (!header_) return kDbNoSuchFile;
  if (n < 1 || n > GetCount()) return kDbReadError;
  // A set has no place for other tags: none of an item read before stays.
  header.extraTags.clear();
  return header_->ReadRecord(static_cast<uint32_t>(n), header.record);
}

// Reads the record and then the names its entry numbers lead to. A name that fails does not fail
// the call, but a record that is neither game nor text does. For a text the title comes from its
// stored body, so the game file is read as well.
int TqgDatabase::ReadHeader(int n, GameHeader& header) {
  if (const int rc = ReadHeaderRecord(n, header)) return rc;
  const HeaderRecord& r = header.record;
  if (temporary_) return kDbDone;
  // A name that cannot be read shows as "Unreadable", as a fast copy stores it.
  auto read = [](HeaderLib& lib, int which, HeaderLibItem& item, uint32_t entry) {
    if (lib.ReadEntry(item, static_cast<int32_t>(entry)) != 0)
      AssignUnreadableName(which, item);
  };
  if (r.IsGame()) {
    read(*players_, 0, header.white, r.white);
    read(*players_, 0, header.black, r.black);
  } else if (r.IsText()) {
    // A text has no players; without this a header object used before for a game would go on
    // showing them.
    header.white = TQPlayer();
    header.black = TQPlayer();
  } else {
    return kDbReadError;  // neither a game nor a text
  }
  read(*annotators_, 2, header.annotator, r.annotator);
  read(*tournaments_, 1, header.tournament, r.tournament);
  read(*sources_, 3, header.source, r.source);
  if (r.IsText()) {
    TQTextItem item;
    item.header = header;
    if (const int rc = game_->ReadText(item)) return rc;
    header.text = item.Title(Settings().titleLanguage);
  }
  return kDbDone;
}

// A game record without a body (offset 0) reads as a game without moves.
bool TqgDatabase::NoBody(TQGame& game) {
  // Answers true when it has supplied the body itself and the game file need not be read. The
  // moves are cleared because a game object is often reused and would keep those of the item
  // before.
  if (!game.header.IsGame() || game.header.record.tqgOffset != 0) return false;
  game.body.ClearMoves();
  game.body.SetStandardStart();
  return true;
}

int TqgDatabase::ReadGame(int n, TQGame& game, bool moveTexts) {
  if (!game_) return kDbNoSuchFile;
  if (const int rc = ReadHeader(n, game.header)) return rc;
  // Set before the test for a missing body, so that a game without moves also knows its database
  // and number.
  game.database = this;
  game.number = n;
  if (NoBody(game)) return kDbDone;
  return game_->ReadGame(game, annotations_.get(), moveTexts);
}

// The shorter way to the moves: the names are not looked up and the annotations file is not passed
// on, so the header's name fields must not be relied on afterwards.
int TqgDatabase::ReadGameBody(int n, TQGame& game, int plyLimit, bool moveTexts) {
  if (!game_) return kDbNoSuchFile;
  if (const int rc = ReadHeaderRecord(n, game.header)) return rc;
  game.database = this;
  game.number = n;
  if (NoBody(game)) return kDbDone;
  return game_->ReadBody(game, plyLimit, moveTexts);
}

int TqgDatabase::ReadGameTrace(int n, TraceSink& trace, TQGame& game, int plyLimit) {
  if (!game_) return kDbNoSuchFile;
  if (const int rc = ReadHeaderRecord(n, game.header)) return rc;
  game.database = this;
  game.number = n;
  return game_->ReadTrace(game, trace, plyLimit);
}

// Reads the moves from the offset alone, through a made-up game record. The header file is not
// read, and the game's number and database stay as the caller left them.
int TqgDatabase::ReadGameTraceAt(uint32_t offset, TraceSink& trace, TQGame& game, int plyLimit) {
  if (!game_) return kDbNoSuchFile;
  game.header.record = HeaderRecord::Game();
  game.header.extraTags.clear();
  game.header.SetTqgOffset(offset);
  return game_->ReadTrace(game, trace, plyLimit);
}

int TqgDatabase::ReadText(int n, TQTextItem& text) {
  if (!game_) return kDbNoSuchFile;
  if (const int rc = ReadHeader(n, text.header)) return rc;
  if (!text.header.IsText()) return kDbReadError;
  text.database = this;
  text.number = n;
  return game_->ReadText(text);
}

// The mask keeps the low seven bits, so a type of 0x81 answers 1. The value 5 means that the
// record could not be read, which includes a number out of range.
int TqgDatabase::GetItemKind(int n) {
  GameHeader header;
  if (ReadHeaderRecord(n, header) != 0) return 5;
  return header.record.type & 0x7F;
}

FileTqa* TqgDatabase::SearchAnnotations() {
  return annotations_.get();
}

// ---- names ---------------------------------------------------------------------

int TqgDatabase::RegisterNames(int n, GameHeader& header) {
  // Enters each name for item n in its library and puts the entry number that comes back into the
  // record. It stops at the first error with the earlier names already entered, and so relies on
  // running inside RunChange, whose rollback takes them out again.
  if (!players_) return kDbNoSuchFile;
  int32_t entry = 0;
  // The setter is passed as a member pointer so that one routine serves all the fields. A null
  // text for the log, as the text items pass it, keeps an error out of the log but still returns
  // it.
  auto add = [&](HeaderLib& lib, HeaderLibItem& item, const char* what, auto set) {
    const int rc = lib.AddGame(item, entry, n);
    if (rc != 0) {
      if (what) LogLine(std::string("Lib error ") + what);
      return rc;
    }
    (header.*set)(static_cast<uint32_t>(entry));
    return 0;
  };
  if (header.IsGame()) {
    if (int rc = add(*players_, header.white, "white", &GameHeader::SetWhite)) return rc;
    if (int rc = add(*players_, header.black, "black", &GameHeader::SetBlack)) return rc;
    if (int rc = add(*tournaments_, header.tournament, "tournament", &GameHeader::SetTournament))
      return rc;
    if (int rc = add(*sources_, header.source, "source", &GameHeader::SetSource)) return rc;
    return add(*annotators_, header.annotator, "annotator", &GameHeader::SetAnnotator);
  }
  if (header.IsText()) {
    if (int rc = add(*tournaments_, header.tournament, nullptr, &GameHeader::SetTournament))
      return rc;
    if (int rc = add(*sources_, header.source, nullptr, &GameHeader::SetSource)) return rc;
    return add(*annotators_, header.annotator, nullptr, &GameHeader::SetAnnotator);
  }
  return kDbDone;
}

// Takes the item out of the libraries by the names in the header object, not by the entry numbers
// of its record, so the header must have been filled by ReadHeader and not by ReadHeaderRecord
// alone.
int TqgDatabase::ReleaseHeaderNames(GameHeader& header) {
  if (!players_) return kDbNoSuchFile;
  int result = 0;
  auto remove = [&](HeaderLib& lib, const HeaderLibItem& item) {
    const int rc = lib.RemoveGame(item);
    // An error does not stop the removal of the other names; the first one is kept as the result.
    if (result == 0) result = rc;
  };
  if (header.IsGame()) {
    remove(*players_, header.white);
    remove(*players_, header.black);
  }
  if (header.IsGame() || header.IsText()) {
    remove(*tournaments_, header.tournament);
    remove(*annotators_, header.annotator);
  }
  remove(*sources_, header.source);
  return result;
}

// ---- writing -------------------------------------------------------------------

int TqgDatabase::AppendHeaderNow(int& n, GameHeader& header) {
  if (!header_) return kDbNoSuchFile;
  // The libraries need the number before the record exists, so it is worked out ahead, and nothing
  // may be appended between here and AppendRecord. Number 0 is the file's own header, hence at
  // least 1.
  n = static_cast<int>(std::max<uint32_t>(header_->AppendNumber(), 1));
  if (const int rc = RegisterNames(n, header)) return rc;
  return header_->AppendRecord(header.record);
}

int TqgDatabase::AppendHeader(int& n, GameHeader& header) {
  return RunChange([&] {
    if (const int rc = AppendHeaderNow(n, header)) return rc;
    FillBoosterRecord(n, nullptr);
    return static_cast<int>(kDbDone);
  });
}

// The search booster gets the record of each item appended while it covers every
// item before it. A booster that has fallen behind (after a replaced game) stays
// behind until a reorganisation makes it again: the games past its records go to the
// plain search. A record that cannot be written leaves the booster behind too, and
// never fails the append. The openings booster is not filled: the program ships no
// structure classes, so no record could name one.
void TqgDatabase::FillBoosterRecord(int n, TQGame* game) {
  // The booster is looked for once until the files are closed again, so a set without one does not
  // pay for a search at every append.
  if (!searchBooster_ && !boosterLooked_) {
    boosterLooked_ = true;
    OpenSearchBooster(false);
  }
  SearchBooster* booster = searchBooster_.get();
  if (!booster || booster->Status() != 0 || booster->Kind() != SearchBooster::kScanKind ||
      heldBoosterItem_ != 0)
    return;
  // One record behind, as a kill between an append's commit and its record leaves it
  // (or a replaced last game): the stored item's record first.
  if (n >= 2 && booster->RecordCount() == static_cast<uint32_t>(n - 1)) {
    if (const std::unique_ptr<TQGame> work = MakeWorkGame()) {
      uint8_t bytes[SearchBooster::kRecordSizes[SearchBooster::kScanKind]];
      ItemBoosterRecord(n - 1, *work, bytes);
      booster->WriteRecords(static_cast<uint32_t>(n - 1), 1, bytes);
    }
  }
  // Stops here when the gap is larger than one record or the missing one could not be written.
  // Writing record n now would leave a hole before it.
  if (booster->RecordCount() != static_cast<uint32_t>(n)) return;
  static_assert(sizeof heldBoosterRecord_ == SearchBooster::kRecordSizes[SearchBooster::kScanKind]);
  // Without a game there are no moves to describe, and the item gets the open record, which rules
  // out nothing in a search.
  booster->Pack(game ? BoosterRecordOf(*game) : OpenBoosterRecord(), heldBoosterRecord_);
  if (holdBoosterRecord_)
    heldBoosterItem_ = n;
  else
    booster->WriteRecords(static_cast<uint32_t>(n), 1, heldBoosterRecord_);
}

// Must follow every append that may hold a record, failed ones too, because it clears the held
// item; one left standing would stop FillBoosterRecord for later items. After a failure Reload has
// also closed the booster, so the pointer is tested.
void TqgDatabase::WriteHeldBoosterRecord(bool committed) {
  const int n = heldBoosterItem_;
  heldBoosterItem_ = 0;
  holdBoosterRecord_ = false;
  SearchBooster* booster = searchBooster_.get();
  // Only onto the records it was made behind: nothing changed the booster meanwhile.
  if (!committed || n == 0 || !booster || booster->Status() != 0 ||
      booster->RecordCount() != static_cast<uint32_t>(n))
    return;
  booster->WriteRecords(static_cast<uint32_t>(n), 1, heldBoosterRecord_);
}

void TqgDatabase::ItemBoosterRecord(int n, TQGame& work, uint8_t* bytes) {
  // The caller must have searchBooster_ open and give room for one packed record. The order of the
  // tests matters: the trace is read only for a record that was read, is a game and has a body;
  // everything else gets the open record.
  BoosterRecordTrace trace;
  // A game that cannot be read refuses nothing.
  const bool traced = ReadHeaderRecord(n, work.header) == kDbDone && work.header.IsGame() &&
                      !NoBody(work) && game_->ReadTrace(work, trace, kPlyLimit) == 0;
  searchBooster_->Pack(traced ? trace.Record() : OpenBoosterRecord(), bytes);
}

// Makes the records that are missing between the booster's end and the last item, so a call on a
// complete booster only writes it back.
int TqgDatabase::CompleteSearchBooster(bool create) {
  if (!header_ || !game_) return kDbNoSuchFile;
  if (OpenSearchBoosterFile(create, false) != 0) return kDbBoosterError;
  // A RunChange that fails closes the booster through Reload and leaves this reference dangling,
  // which is why each failure below returns at once.
  SearchBooster& booster = *searchBooster_;
  // A kind that no scan reads answers every game as it is.
  if (booster.Kind() != SearchBooster::kScanKind) return kDbDone;
  const auto count = static_cast<uint32_t>(GetCount());
  // Records beyond the items, or records of other games: none of them is trusted.
  if (!SearchBoosterAgrees(booster))
    if (const int rc = RunChange([&] { return booster.LowerRecordCount(1); })) return rc;
  const uint32_t from = booster.RecordCount();
  if (from > count) return RunChange([&] { return booster.File().WriteBack(); });
  const std::unique_ptr<TQGame> work = MakeWorkGame();
  if (!work) return kDbNoMemory;
  constexpr uint32_t kBatch = 1000;
  constexpr uint32_t kStatusFrom = 5000;
  const size_t size = static_cast<size_t>(booster.RecordSize());
  std::vector<uint8_t> records(size * kBatch);
  // With the next record 1001 and 2500 items, the first round writes 1001 to 2000 and the second
  // the 500 from 2001 to 2500. Outside an update each round is a change of its own, so rounds
  // finished before an error stay and a later call goes on behind them.
  for (uint32_t first = from; first <= count; first += kBatch) {
    const uint32_t n = std::min(kBatch, count - first + 1);
    for (uint32_t i = 0; i < n; ++i) ItemBoosterRecord(static_cast<int>(first + i), *work, &records[i * size]);
    if (const int rc = RunChange([&] { return booster.WriteRecords(first, n, records.data()); }))
      return rc;
    const uint32_t done = first + n - from;
    // Shown for 5000 missing records or more, at each full 5000 and at the end: for 12000 after
    // 5000, 10000 and 12000.
    if (count - from + 1 >= kStatusFrom && (done % kStatusFrom == 0 || first + n > count))
      ShowStatusMessage(GetMessageText(msg::M_SEARCH_BOOSTER_FILL) + ": " + std::to_string(done) + "/" +
                        std::to_string(count - from + 1));
  }
  return RunChange([&] { return booster.File().WriteBack(); });
}

// Enters the names of the new header for item n but does not take out those it had before; that is
// the work of ReleaseHeaderNames.
int TqgDatabase::WriteHeader(int n, GameHeader& header) {
  if (!header_) return kDbNoSuchFile;
  if (n < 1 || n > GetCount()) return kDbNotSupported;
  return RunChange([&] {
    if (const int rc = RegisterNames(n, header)) return rc;
    return header_->WriteRecord(static_cast<uint32_t>(n), header.record);
  });
}

// Writes the record as it stands, without touching the libraries, so its entry numbers must
// already be right.
int TqgDatabase::WriteHeaderRecord(int n, GameHeader& header) {
  if (!header_) return kDbNoSuchFile;
  if (n < 1 || n > GetCount()) return kDbNotSupported;
  return RunChange([&] { return header_->WriteRecord(static_cast<uint32_t>(n), header.record); });
}

int TqgDatabase::AppendHeaderRecord(int& n, GameHeader& header) {
  if (!header_) return kDbNoSuchFile;
  // Neither names nor a booster record are made here, so the booster falls behind by this item.
  return RunChange([&] {
    n = static_cast<int>(std::max<uint32_t>(header_->AppendNumber(), 1));
    return header_->AppendRecord(header.record);
  });
}

// The body and annotations go first, then the names, then the record: a change cut
// short leaves no record pointing at missing data (and the journal undoes it anyway).
int TqgDatabase::AppendGameNow(TQGame& game, int& cutTexts) {
  if (!game_ || !header_ || !annotations_) return kDbNoSuchFile;
  if (game.header.record.Kind() != kGameRecord || game.header.record.type == kEmptyRecord)
    game.header.record.type = kGameRecord;
  // AppendHeaderNow works out the same number again later, which holds because no record is
  // appended in between.
  game.number = static_cast<int32_t>(std::max<uint32_t>(header_->AppendNumber(), 1));
  // The answer is dropped on purpose: it clears what earlier games left, so that the count taken
  // after the append belongs to this game alone.
  annotations_->TakeCutTexts();
  if (const int rc = game_->AppendGame(game, annotations_.get())) return rc;
  cutTexts = annotations_->TakeCutTexts();
  if (annotations_->HasDefect()) {
    DumpText("Annotations file (TQA) defect");
    return kDbLibraryDefect;
  }
  if (const int rc = Fault("names")) return rc;
  int n = 0;
  if (const int rc = AppendHeaderNow(n, game.header)) return rc;
  FillBoosterRecord(n, &game);
  return kDbDone;
}

int TqgDatabase::AppendGame(TQGame& game) {
  if (!game_) return kDbNoSuchFile;
  // Kept because the append sets a new number before it is known to succeed; after a failure the
  // game must again point to where it came from.
  Database* const database = game.database;
  const int32_t number = game.number;
  int cutTexts = 0;
  // Outside an update the append is a change of its own: its booster record is
  // written once the change is committed.
  holdBoosterRecord_ = depth_ == 0 && !batchOpen_ && !IsUpdating();
  heldBoosterItem_ = 0;
  const int rc = RunChange([&] { return AppendGameNow(game, cutTexts); });
  WriteHeldBoosterRecord(rc == 0);
  NoteCutTexts(rc == 0 ? cutTexts : 0, game.number);
  if (rc != 0) {
    game.database = database;
    game.number = number;
    return rc;
  }
  game.database = this;
  // The keys are filed after the change and not within it. While keyFilingBatches_ is above 0 this
  // is left out for each single game.
  if (keyFilingBatches_ == 0) FileStoredGame(game, game.number, false);
  return kDbDone;
}

// Tells as bits what this format cannot keep of a game: tags beyond the header's fields, and a
// halfmove clock above kMaxClock, which counts only for a game with a set-up position. 0 means
// neither applies.
uint32_t TqgDatabase::FormatLosses(const TQGame& game) {
  uint32_t lost = game.header.extraTags.empty() ? 0u : uint32_t{kLostTags};
  if (game.body.IsSetUp() && game.body.start.halfmoveClock > StartPositionRecord::kMaxClock) lost |= kLostClock;
  return lost;
}

int TqgDatabase::AppendTextNow(TQTextItem& item) {
  if (!game_ || !header_) return kDbNoSuchFile;
  if (!item.header.IsText()) item.header.record.type = kTextRecord;
  if (const int rc = game_->AppendText(item)) return rc;
  int n = 0;
  if (const int rc = AppendHeaderNow(n, item.header)) return rc;
  FillBoosterRecord(n, nullptr);
  item.number = n;
  return kDbDone;
}

int TqgDatabase::AppendText(TQTextItem& item) {
  const int rc = RunChange([&] { return AppendTextNow(item); });
  if (rc == 0) item.database = this;
  return rc;
}

// Reads, alters and writes the record within one change. The number is checked by
// ReadHeaderRecord, and names and bodies are not touched.
int TqgDatabase::ChangeRecord(int n, const std::function<void(HeaderRecord&)>& change) {
  if (!header_) return kDbNoSuchFile;
  return RunChange([&] {
    GameHeader header;
    if (const int rc = ReadHeaderRecord(n, header)) return rc;
    change(header.record);
    return header_->WriteRecord(static_cast<uint32_t>(n), header.record);
  });
}

// Only the bit in the record changes; body, annotations and library entries stay, so a deletion
// can be taken back by clearing it.
int TqgDatabase::SetDeleted(int n, bool deleted) {
  return ChangeRecord(n, [deleted](HeaderRecord& r) {
    r.type = static_cast<uint16_t>(deleted ? (r.type | kDeletedBit) : (r.type & ~kDeletedBit));
  });
}

int TqgDatabase::ToggleDeleted(int n) {
  return ChangeRecord(n, [](HeaderRecord& r) { r.type ^= kDeletedBit; });
}

int TqgDatabase::ToggleMark(int n) {
  // Flips the top bit of the medals and keeps the rest: 0x0003 becomes 0x8003 and then 0x0003
  // again. A text is written back unchanged and the call still succeeds.
  return ChangeRecord(n, [](HeaderRecord& r) {
    if (r.IsGame()) r.medals ^= 0x8000;
  });
}

// ---- files ---------------------------------------------------------------------

int TqgDatabase::GetAccess() {
  return game_ ? game_->File().GetAccess() : 0;
}

// Hands held data to the files and drops any errors. It does not commit an open batch; SyncToDisk
// does that before calling it.
void TqgDatabase::FlushAll() {
  if (errorState_ != 0) return;
  for (int i = 0; i < 4; ++i)
    if (HeaderLib* lib = Library(i); lib && lib->Tree() && lib->Status() == 0) {
      lib->Tree()->FlushNodes();
      lib->Tree()->FlushHeader();
    }
  if (game_) game_->File().WriteBack();
  if (annotations_) annotations_->File().WriteBack();
  if (header_) header_->File().WriteBack();
}

int TqgDatabase::SyncToDisk() {
  if (errorState_ != 0 || !journal_) return kDbWriteError;
  // The changes of an update's open batch are committed first.
  if (const int rc = CommitBatch()) return rc;
  // A transaction still active after the commit belongs to a change that is running right now, and
  // its half-done state must not be made lasting.
  if (journal_->Active()) return kDbWriteError;
  FlushAll();
  int rc = 0;
  // After the first error the remaining files are skipped, and the journal is then not touched
  // either.
  auto sync = [&rc](PagedFile& file) {
    if (rc == 0 && file.IsOpen()) rc = file.Sync();
  };
  for (int i = 0; i < 4; ++i)
    if (HeaderLib* lib = Library(i); lib && lib->Tree() && lib->Status() == 0) sync(lib->Tree()->File());
  if (game_) sync(game_->File());
  if (annotations_) sync(annotations_->File());
  if (header_) sync(header_->File());
  if (rc == 0) rc = journal_->SyncCut();
  return rc == 0 ? kDbDone : kDbWriteError;
}

// Adds up the three main files and the libraries; keys, boosters and media are not included.
int64_t TqgDatabase::TotalFileSize() {
  uint64_t total = 0;
  if (header_) total += header_->File().GetSize();
  if (annotations_) total += annotations_->File().GetSize();
  if (game_) total += game_->File().GetSize();
  for (int i = 0; i < 4; ++i)
    if (HeaderLib* lib = Library(i); lib && lib->Tree()) total += lib->Tree()->File().GetSize();
  return static_cast<int64_t>(total);
}

// Switches the three main files; the libraries are not affected. The wish is kept in
// deferredWrite_ for files opened later.
void TqgDatabase::SetDeferredWrite(bool on) {
  deferredWrite_ = on;
  // File headers held back while writing behind go out before the windows do.
  if (!on) {
    if (game_) game_->FlushHeader();
    if (annotations_) annotations_->FlushHeader();
    if (header_) header_->FlushFileHeader();
  }
  PagedFile* files[3] = {game_ ? &game_->File() : nullptr, header_ ? &header_->File() : nullptr,
                         annotations_ ? &annotations_->File() : nullptr};
  for (PagedFile* f : files) {
    if (!f) continue;
    if (on)
      f->EnableWriteBehind();
    else
      f->DisableWriteBehind();
  }
}

// ---- media ---------------------------------------------------------------------

const std::string& TqgDatabase::MediaFolder(int kind) const {
  return mediaFolders_[MediaIndex(kind)];
}

std::string TqgDatabase::MediaFilePath(const std::string& name, int kind) const {
  return (fs::path(MediaFolder(kind)) / (name + "." + kMediaExtensions[MediaIndex(kind)])).string();
}

// Makes the media folder when it is first needed and picks a free name with the help of the
// counter. The counter itself is not raised here but by CountMediaObject. When the answer is
// false, path and name are unchanged.
bool TqgDatabase::LocateMediaFile(std::string& path, std::string& name, int kind) {
  const int i = MediaIndex(kind);
  if (!mediaPresent_[i]) {
    std::error_code ec;
    fs::create_directories(mediaFolders_[i], ec);
    mediaPresent_[i] = fs::is_directory(mediaFolders_[i], ec);
  }
  if (!mediaPresent_[i] || !header_) return false;
  name = FreeMediaName(mediaFolders_[i], header_->MediaCount(i), kMediaExtensions[i]);
  path = MediaFilePath(name, kind);
  return true;
}

int TqgDatabase::CountMediaObject(int kind) {
  if (kind < kAudio || kind > kVideo) return kDbNotSupported;
  if (!header_) return kDbNoSuchFile;
  // If the file header cannot be written, Reload reads it again, which also drops the count raised
  // in memory.
  return RunChange([&] {
    ++header_->MediaCount(MediaIndex(kind));
    return header_->WriteFileHeader();
  });
}

}  // namespace zh
