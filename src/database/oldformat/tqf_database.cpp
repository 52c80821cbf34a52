/*
 * Opens an old-format file set and carries out flag changes, game replacement, range copies and
 * the end-of-file reports on it. The constructor runs Open, which sets the file_ and errorState_
 * that the other methods rely on. file_ stays null when Open fails early, so the methods that use
 * it test it first. Game numbers are 1-based here, while the list from CollectDeleted is 0-based,
 * the form Reorganise takes.
 */
#include "database/oldformat/tqf_database.h"

#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/services.h"
#include "shell/message_ids.h"
#include "database/storage/file_set_replacement.h"
#include "database/keys/search_booster.h"
#include "database/storage/paged_file.h"

namespace zh {

TqfDatabase::TqfDatabase(std::string basePath, bool create, bool workingCopy)
    : GameFileDatabase(std::move(basePath), kOldFormat), workingCopy_(workingCopy) {
  Open(create);
}

namespace {

// 1 for a number outside the games (nothing changes), else the flag change's result.
template <class Change>
int ChangeFlags(FileTqf* file, int n, Change change) {
  if (!file || n < 1 || n > file->GameCount()) return kDbNoSuchFile;
  bool marked = false, deleted = false;
  // SetFlags takes both flags at once, so both are read first and the one the change leaves alone
  // goes back with its stored value. A failed read returns before anything is written.
  if (const int rc = file->GetFlags(n, marked, deleted)) return rc;
  change(marked, deleted);
  return file->SetFlags(n, marked, deleted);
}

}  // namespace

int TqfDatabase::SetDeleted(int n, bool on) {
  return ChangeFlags(file_.get(), n, [on](bool&, bool& deleted) { deleted = on; });
}

int TqfDatabase::ToggleMark(int n) {
  return ChangeFlags(file_.get(), n, [](bool& marked, bool&) { marked = !marked; });
}

int TqfDatabase::ToggleDeleted(int n) {
  return ChangeFlags(file_.get(), n, [](bool&, bool& deleted) { deleted = !deleted; });
}

// Of four games with game 2 deleted, the list becomes 0, 2, 3. A newly created file reports
// kCreated, which counts as usable here; with another error the list stays empty.
int TqfDatabase::CollectDeleted(std::vector<int32_t>& kept, PathList&) {
  kept.clear();
  if (!file_ || (file_->GetError() != 0 && file_->GetError() != PagedFile::kCreated))
    return kDbDone;
  const int count = GetCount();
  SetFeedbackTitle("Delete All " + basePath_);
  AddFeedbackLine("Generate Sortorder", count);
  for (int n = 1; n <= count; ++n) {
    bool marked = false, deleted = false;
    if (file_->GetFlags(n, marked, deleted) != 0) {
      LogLine(GetFilePath() + ": the header of game " + std::to_string(n) +
              " cannot be read; the game is kept as it is stored");
      kept.push_back(n - 1);
    } else if (!deleted) {
      kept.push_back(n - 1);
    }
    if (n % 10000 == 0) StepFeedback(n);
  }
  return kDbDone;
}

void TqfDatabase::Open(bool create) {
  // A replacement that a killed process left half done is finished first.
  if (const int rc = FileSetReplacement::CompletePending(basePath_)) {
    errorState_ = rc;
    return;
  }
  file_.reset(new (std::nothrow) FileTqf(basePath_, create, workingCopy_));
  const int state = file_ ? file_->GetError() : kDbNoMemory;
  // kCreated only tells that the files are new, so it becomes 0; otherwise a fresh database would
  // count as failed in FlushAll and Reorganise.
  errorState_ = state == PagedFile::kCreated ? 0 : state;
}

int TqfDatabase::ReplaceGame(int n, TQGame& game) {
  // Tested before the base call, against the count as it stood before the change.
  const bool replaces = n > 0 && n <= GetCount();
  const int rc = GameFileDatabase::ReplaceGame(n, game);
  // The booster loses its records from the replaced game on. It is opened here without
  // the check that a search or a reorganisation runs, so it is closed again: the next
  // user opens it with that check.
  if (replaces && OpenSearchBoosterFile(false, false) == 0) {
    // The booster covers game k while k is below its record count, so n = 5 leaves games 1 to 4
    // covered. Search then tests the later games one by one. This happens whatever rc says.
    searchBooster_->LowerRecordCount(static_cast<uint32_t>(n));
    searchBooster_.reset();
  }
  return rc;
}

std::vector<std::string> TqfDatabase::FilesWithWrongEnd() {
  std::vector<std::string> files;
  if (!file_) return files;
  if (file_->EndDisagrees())
    files.push_back(std::filesystem::path(basePath_ + (workingCopy_ ? ".cxi" : ".tqi")).filename().string());
  for (std::string& name : SideFilesWithWrongCount()) files.push_back(std::move(name));
  return files;
}

std::vector<std::string> TqfDatabase::WrongEndDetails() {
  std::vector<std::string> lines;
  if (!file_) return lines;
  const FileTqf::EndRepair& repair = file_->Repair();
  auto line = [&](int64_t n, int id) {
    // A count of zero adds no line.
    if (n > 0) lines.push_back(GetMessageText(id) + " " + std::to_string(n));
  };
  line(repair.foundGames, msg::M_DB_INDEX_GAMES_FOUND);
  line(repair.keptBytes, msg::M_DB_INDEX_BYTES_KEPT);
  line(repair.gamesPastEnd, msg::M_DB_INDEX_PAST_END);
  return lines;
}

void TqfDatabase::FlushAll() {
  if (errorState_ == 0 && file_) file_->Flush();
}

void TqfDatabase::SetDeferredWrite(bool on) {
  if (file_) file_->SetDeferredWrite(on);
}

int TqfDatabase::CopyFromTqf(Database& source, int first, int& last, CopyOptions&) {
  TqfDatabase* from = source.AsTqfDatabase();
  if (!file_ || !from || !from->file_ || first > last) return kDbNoSuchFile;
  // Any failure of the append is reported as kDbNoSuchFile, and last is left unchanged.
  return file_->AppendRange(*from->file_, first, last) == 0 ? kDbDone : kDbNoSuchFile;
}

}  // namespace zh
