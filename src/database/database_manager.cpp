/*
 * Keeps a table of open databases keyed by normalised path, so that different spellings of one
 * file meet in one entry. Open and OpenConfiguredDatabase settle the kind and path and pass them
 * to Enter, which raises the count of an entry that Find returns, or has Make build a database
 * through a factory and Add store it. Release undoes one use and, at the last, takes the entry out
 * before it tells the observers. Make leaves the reason for a failure in lastOpenError_.
 */
#include "database/database_manager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/services.h"
#include "database/database.h"
#include "database/file_database.h"

namespace zh {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The kind whose database a path opens: old format and PGN by name, all else a header set.
int OpeningKind(int kind) {
  return kind == DatabaseManager::kOldFormat || kind == DatabaseManager::kPgn
             ? kind
             : DatabaseManager::kHeaderSet;
}

}  // namespace

DatabaseManager::~DatabaseManager() {
  while (!entries_.empty()) {
    // Forcing the count to 1 makes the one Release below remove the entry however many uses are
    // left, so the loop ends and observers still hear of each database.
    entries_.back().uses = 1;
    Release(entries_.back().database.get());
  }
}

void DatabaseManager::SetFactory(int kind, Factory factory) {
  // Slot 0 stays empty, and other kinds are ignored. Setting an empty factory brings the default
  // back, as Make tests the slot.
  if (kind >= kHeaderSet && kind <= kPgn) factories_[kind] = std::move(factory);
}

int DatabaseManager::AddReleaseObserver(ReleaseObserver observer) {
  observers_.emplace_back(nextObserverId_, std::move(observer));
  return nextObserverId_++;
}

void DatabaseManager::RemoveReleaseObserver(int id) {
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                  [id](const auto& o) { return o.first == id; }),
                   observers_.end());
}

int DatabaseManager::KindOfPath(const std::string& path) {
  const std::string ext = Upper(fs::path(path).extension().string());
  if (ext == ".TQG" || ext == ".TQH") return kHeaderSet;
  if (ext == ".TQF") return kOldFormat;
  if (ext == ".PGN") return kPgn;
  if (ext == ".CTG") return kOpeningTree;
  return kUnknown;
}

int DatabaseManager::KindOfDatabase(const Database* database) {
  if (!database) return kUnknown;
  const TQFileDatabase* file = const_cast<Database*>(database)->AsFileDatabase();
  return file ? file->GetKind() : kUnknown;
}

std::string DatabaseManager::NormalisedPath(const std::string& path, int kind) {
  static constexpr const char* kExtensions[] = {"", "tqh", "tqf", "pgn"};
  fs::path p(path);
  if (p.empty()) return {};
  std::error_code ec;
  fs::path absolute = fs::weakly_canonical(fs::absolute(p, ec), ec);
  if (ec) absolute = fs::absolute(p, ec).lexically_normal();
  if (ec) absolute = p.lexically_normal();
  // OpeningKind folds 0 and 4 into 1, which keeps the index within kExtensions. So /db/a.TQG,
  // /db/a.tqh and /db/a all become /db/a.tqh and share an entry, while /db/a.pgn has its own.
  // Normalising a result again leaves its extension as it is, which lets Enter pass one to Find.
  const int k = OpeningKind(kind != kUnknown ? kind : KindOfPath(path));
  absolute.replace_extension(kExtensions[k]);
  return absolute.string();
}

// The result points into entries_, so it holds only until an entry is added or erased; the
// Database pointers themselves outlast such moves.
DatabaseManager::Entry* DatabaseManager::EntryOf(const Database* database) {
  for (Entry& e : entries_)
    if (database && e.database.get() == database) return &e;
  return nullptr;
}

const DatabaseManager::Entry* DatabaseManager::EntryOf(const Database* database) const {
  return const_cast<DatabaseManager*>(this)->EntryOf(database);
}

Database* DatabaseManager::Find(const std::string& path) const {
  const std::string wanted = NormalisedPath(path);
  for (const Entry& e : entries_)
    if (!wanted.empty() && e.path == wanted) return e.database.get();
  return nullptr;
}

bool DatabaseManager::Contains(const Database* database) const {
  return EntryOf(database) != nullptr;
}

int DatabaseManager::UseCount(const Database* database) const {
  const Entry* e = EntryOf(database);
  return e ? e->uses : 0;
}

Database* DatabaseManager::Add(std::unique_ptr<Database> database, const std::string& path) {
  if (!database) return nullptr;
  // The table already owns this object, so the second owner must let go of it or it would be
  // deleted twice. The use count is not raised.
  if (Contains(database.get())) return database.release();
  const int kind = KindOfDatabase(database.get());
  entries_.push_back({std::move(database), NormalisedPath(path, kind), 1});
  return entries_.back().database.get();
}

bool DatabaseManager::AddUse(const std::string& path) {
  return AddUse(Find(path));
}

bool DatabaseManager::AddUse(const Database* database) {
  Entry* e = EntryOf(database);
  if (e) ++e->uses;
  return e != nullptr;
}

bool DatabaseManager::Release(Database* database) {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return database && e.database.get() == database;
  });
  // The count is lowered only when an entry was found: 2 becomes 1 and the database stays, 1
  // becomes 0 and the removal goes on.
  if (it == entries_.end() || --it->uses > 0) return false;
  // Moved out first, because erasing the entry would delete the database. Observers then get a
  // live object that Find and Contains no longer know, and it is deleted on return.
  std::unique_ptr<Database> released = std::move(it->database);
  entries_.erase(it);
  // Copied first: an observer may remove itself.
  const auto observers = observers_;
  // An observer removed during this round is still called, since the loop runs over the copy.
  for (const auto& [id, observer] : observers) observer(*released);
  return true;
}

std::unique_ptr<TQFileDatabase> DatabaseManager::Make(int kind, const std::string& path,
                                                      bool create) {
  const Factory factory = factories_[OpeningKind(kind)] ? factories_[OpeningKind(kind)]
                                                         : DefaultFactory(OpeningKind(kind));
  lastOpenError_ = 0;
  if (!factory) return nullptr;
  // Factories take the path without its extension: /db/a.tqh is passed as /db/a.
  auto database = factory(fs::path(path).replace_extension().string(), create);
  if (database && database->ErrorState() != 0) {
    // The error is saved before the object goes. When the factory itself returns null, the code
    // stays 0.
    lastOpenError_ = database->ErrorState();
    database.reset();
  }
  return database;
}

TQFileDatabase* DatabaseManager::Enter(const std::string& normalised, int kind, bool create) {
  lastOpenError_ = 0;
  if (normalised.empty()) return nullptr;
  if (Database* open = Find(normalised)) {
    TQFileDatabase* file = open->AsFileDatabase();
    // An open database that is not a file database yields null, so its count must not rise: the
    // caller would have nothing to release.
    if (file) AddUse(open);
    return file;
  }
  auto database = Make(kind, normalised, create);
  if (!database) return nullptr;
  TQFileDatabase* file = database.get();
  Add(std::move(database), normalised);
  return file;
}

TQFileDatabase* DatabaseManager::Open(const std::string& path, int kind) {
  const int k = kind != kUnknown ? kind : KindOfPath(path);
  // Kind 4 is opened as a header set, so tree.ctg leads to tree.tqh.
  return Enter(NormalisedPath(path, k), k, false);
}

TQFileDatabase* DatabaseManager::OpenConfiguredDatabase(int which) {
  const AppSettings& s = Settings();
  const std::string* paths[] = {&s.autosaveDatabase, &s.engineMatchDatabase,
                                &s.engineTournamentDatabase};
  if (which < 0 || which > 2 || paths[which]->empty()) return nullptr;
  const std::string normalised = NormalisedPath(*paths[which], kHeaderSet);
  std::error_code ec;
  // Folders that already exist are no error here.
  fs::create_directories(fs::path(normalised).parent_path(), ec);
  return ec ? nullptr : Enter(normalised, kHeaderSet, true);
}

namespace {
// Not owned: installing another manager deletes nothing, and destroying a manager does not reset
// this pointer.
DatabaseManager* gCurrentDatabaseManager = nullptr;
}  // namespace

DatabaseManager* CurrentDatabaseManager() { return gCurrentDatabaseManager; }
void SetCurrentDatabaseManager(DatabaseManager* value) { gCurrentDatabaseManager = value; }

}  // namespace zh
