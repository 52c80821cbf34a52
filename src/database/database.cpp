/*
 * Supplies what a database format answers when it overrides nothing, the user's texts for result
 * codes, and the list copy. CopyGameList splits a list of numbers into consecutive runs and hands
 * each to the format's CopyGameRange, between one BeginCopy and one EndUpdate.
 */
#include "database/database.h"

#include <utility>

#include "shell/message_ids.h"
#include "core/toolbox/int_array.h"
#include "core/services.h"
#include "database/database_link.h"

namespace zh {

// An empty answer makes OpenWithDialog look for a file fault and then use its general text.
std::string DatabaseResultText(int code) {
  switch (code) {
    case kDbChangedElsewhere: return GetMessageText(msg::M_DB_CHANGED_ELSEWHERE);
    case kDbInUse: return GetMessageText(msg::M_DATABASE_IN_USE);
    case kDbUtf16Text: return GetMessageText(msg::M_PGN_UTF16);
    case kDbNulBytes: return GetMessageText(msg::M_PGN_NUL_BYTES);
    case kDbLastGameOpen: return GetMessageText(msg::M_PGN_LAST_GAME_OPEN);
    default: return std::string();
  }
}

Database::Database(std::string basePath) : basePath_(std::move(basePath)) {}

// Links share this cell rather than the plain pointer, so clearing it shows them that the database
// is gone.
Database::~Database() {
  *linkCell_ = nullptr;
}

DatabaseLink::DatabaseLink(Database* database) {
  if (database) cell_ = database->LinkCell();
}

int Database::ReadText(int, TQTextItem&) {
  return kDbNotSupported;
}
int Database::GetItemKind(int) {
  return 1;
}
int Database::ReleaseHeaderNames(GameHeader&) {
  return kDbDone;
}
int Database::BeginCopy(Database&, int) {
  return kDbDone;
}
void Database::EndUpdate() {}

TQFileDatabase* Database::AsFileDatabase() {
  return nullptr;
}
Database* Database::AsReservedKindA() {
  return nullptr;
}
TqfDatabase* Database::AsTqfDatabase() {
  return nullptr;
}
TqgDatabase* Database::AsTqgDatabase() {
  return nullptr;
}
PgnDatabase* Database::AsPgnDatabase() {
  return nullptr;
}
Database* Database::AsReservedKindB() {
  return nullptr;
}
bool Database::SupportsMedals() const {
  return false;
}
bool Database::SupportsKeys() const {
  return false;
}
bool Database::CapabilityB() const {
  return true;
}
int Database::SearchBegin(SearchCriteria&) {
  return 1;
}
void Database::SearchEnd() {}
int Database::ReservedQueryA(int) {
  return 0;
}
int Database::GetUsableKeys(int) {
  return 0;
}
void Database::ReservedNotifyA(int) {}
void Database::ReservedNotifyB(int) {}
std::unique_ptr<SortedLONGArr> Database::GamesOfTournament(int) {
  return nullptr;
}
int Database::TournamentEdge(int, int) {
  return 0;
}
FileTqa* Database::SearchAnnotations() {
  return nullptr;
}

// The numbers 3, 4, 5, 9 are copied as 3 to 5 and 9 to 9. When BeginCopy fails, its code is
// returned and EndUpdate is not called.
int Database::CopyGameList(Database& source, SortedLONGArr& numbers, CopyOptions& options) {
  const uint32_t count = numbers.Count();
  if (count == 0) return kDbDone;
  // Runs are found by comparing neighbours, so the order matters; this sorts the caller's own
  // list.
  if (!options.listIsSorted) numbers.Sort();
  if (const int rc = BeginCopy(source, static_cast<int>(count))) return rc;

  int result = kDbDone;
  for (uint32_t i = 0; i < count && result == kDbDone;) {
    uint32_t j = i;
    while (j + 1 < count && numbers.Get(j + 1) == numbers.Get(j) + 1) ++j;
    const int first = numbers.Get(i);
    // CopyGameRange may lower last when it stops, which is why the loop advances from j instead.
    int last = numbers.Get(j);
    // Runs before the last leave the update open; the last run keeps the feedback
    // setting of the one before it.
    const bool lastRun = j + 1 == count;
    // Feedback is on from 1002 items: 1 to 1001 differ by just 1000.
    if (!lastRun) EnableFeedback(last - first > 1000);
    inListCopy_ = lastRun ? 0 : 1;
    result = CopyGameRange(source, first, last, options);
    inListCopy_ = 0;
    i = j + 1;
  }
  EnableFeedback(true);
  // Reached after a failed run too, so the update is closed before that run's code is returned.
  EndUpdate();
  return result;
}

}  // namespace zh
