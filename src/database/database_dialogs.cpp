// The database manager's operations that talk to the user about database files:
// opening and creating by extension, copying between databases, the openings key,
// reorganisation and archives.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "shell/message_ids.h"
#include "core/careful_question.h"
#include "core/info_box.h"
#include "core/services.h"
#include "core/toolbox/file_fault.h"
#include "core/toolbox/int_array.h"
#include "core/toolbox/paged_file.h"
#include "core/toolbox/path_list.h"
#include "core/toolbox/profile_file.h"
#include "core/toolbox/system_helpers.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/format_loss.h"
#include "database/game/game_item.h"
#include "database/headerset/archive.h"
#include "database/headerset/tqg_database.h"
#include "database/keys/key_file.h"
#include "database/oldformat/old_format_record.h"
#include "database/pgn/pgn_database.h"
#include "database/storage/file_fault_text.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// The extension without the dot, as the path's last component has it.
std::string ExtensionOf(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  return ext.empty() ? ext : ext.substr(1);
}
std::string WithoutExtension(const std::string& path) {
  return fs::path(path).replace_extension().string();
}

// Every file that a database of the program's own kinds or of the old format may
// have beside its main file.
constexpr const char* kDatabaseFileExtensions[] = {
    "tqh", "tqg", "tqa", "tqp", "tqt", "tqs", "tqc", "tqb", "tqo", "cko", "cpo", "ckn", "cpn",
    "ck1", "cp1", "ck2", "cp2", "ck3", "cp3", "tqf", "tqi", "cgi"};

// The file as written, or with the extension in lower or upper case.
std::string ExistingAnyCase(const std::string& base, const std::string& ext) {
  std::error_code ec;
  for (const std::string& e : {ext, Lower(ext), Upper(ext)})
    if (fs::is_regular_file(base + e, ec)) return base + e;
  return {};
}
bool ExistsAnyCase(const std::string& base, const std::string& ext) {
  return !ExistingAnyCase(base, ext).empty();
}

// The file of a folder whose name matches without regard to case.
std::string FindIgnoringCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (fs::is_regular_file(folder / name, ec)) return (folder / name).string();
  const std::string wanted = Lower(name);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (Lower(it->path().filename().string()) == wanted && it->is_regular_file(ec))
      return it->path().string();
  return {};
}

struct ExtensionSet {
  uint32_t bit;
  std::vector<const char*> extensions;
};
const std::vector<ExtensionSet>& ExtensionSets() {
  static const std::vector<ExtensionSet> sets = {
      {0x1, {".tqf"}},          {0x2, {".tqi"}},          {0x4, {".cko"}},
      {0x8, {".cpo"}},          {0x10, {".ckm"}},         {0x20, {".ckp"}},
      {0x40, {".cke"}},         {0x80, {".cku"}},         {0x200000, {".ckn", ".cpn"}},
      {0x400000, {".ck1", ".cp1"}}, {0x800000, {".ck2", ".cp2"}}, {0x1000000, {".ck3", ".cp3"}},
      {0x400, {".cgi"}},        {0x2000, {".doc", ".rep"}}, {0x800, {".pgn"}},
      {0x4000, {".tqh"}},       {0x8000, {".tqg"}},       {0x10000, {".tqa"}},
      {0x20000, {".tqp"}},      {0x40000, {".tqt"}},      {0x80000, {".tqs"}},
      {0x100000, {".tqc"}},     {0x2000000, {".tqb"}},    {0x4000000, {".tqd"}},
      {0x8000000, {".tqq"}},
  };
  return sets;
}
constexpr uint32_t kTreeMask = 0x10000000;
// The kind GetItemKind answers for an item whose record cannot be read.
constexpr int kUnreadableItemKind = 5;

// The masks of the files deleted before a new database of a kind is made.
uint32_t NewDatabaseMask(int kind) {
  switch (kind) {
    case DatabaseManager::kOldFormat: return 0x282026FF;
    case DatabaseManager::kPgn: return 0x20000800;
    default: return 0x2FFFE2FC;
  }
}

const std::vector<std::string>& KindFiles(int kind) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> files[] = {
      {".TQH", ".TQT", ".TQP", ".TQS", ".TQC"}, {".TQF", ".TQI"}, {".PGN"}, {".CTG", ".CTO", ".CTB"}};
  return kind >= 1 && kind <= 4 ? files[kind - 1] : none;
}

std::string FolderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

// The files that DeleteDatabaseFiles(base, mask) would delete and that hold bytes.
std::vector<std::string> FilesHoldingData(const std::string& base, uint32_t mask) {
  std::vector<std::string> found;
  auto add = [&](const char* ext) {
    std::error_code ec;
    for (const std::string& e : {std::string(ext), Upper(ext)})
      if (fs::is_regular_file(base + e, ec) && fs::file_size(base + e, ec) > 0 && !ec &&
          std::find(found.begin(), found.end(), base + e) == found.end())
        found.push_back(base + e);
  };
  for (const ExtensionSet& set : ExtensionSets())
    if (mask & set.bit)
      for (const char* ext : set.extensions) add(ext);
  return found;
}

// The kind that a typed extension names, as the new-database dialog makes it: "tqh"
// (also for "tqg", the set's game file), "tqf" or "pgn"; empty for any other.
std::string KnownNewExtension(const std::string& typed) {
  if (typed == "tqh" || typed == "tqg") return "tqh";
  if (typed == "tqf" || typed == "pgn") return typed;
  return {};
}

// True when the file name, less an extension of a database kind, holds more than
// dots and blanks: "....", ".tqh" or a name of blanks would make hidden files, or
// files of different stems, that no dialog opens again.
bool HasDatabaseStem(const std::string& path) {
  std::string stem = fs::path(path).filename().string();
  for (const char* ext : {".tqh", ".tqf", ".pgn"})
    if (stem.size() >= 4 && Lower(stem.substr(stem.size() - 4)) == ext) {
      stem.resize(stem.size() - 4);
      break;
    }
  return std::any_of(stem.begin(), stem.end(),
                     [](unsigned char c) { return c != '.' && !std::isspace(c); });
}

std::string Text(int id) { return GetMessageText(id); }

// The openings key pair of a base path: key and position file.
struct KeyPair {
  std::string key;
  std::string positions;
};

// The standard key of `which` and its position file; empty when either is missing.
KeyPair FindStandardKey(int which) {
  const char* name = which == 0 ? "ECOVARS.CKO" : which == 1 ? "ECONAMES.CKO" : "STANDARD.CKO";
  const std::string program = Settings().programFolder;
  const std::string start = (fs::path(program) / "DEFAULT.CKO").string();
  KeyPair pair;
  std::string found = SearchDataFile(start, name);
  std::error_code ec;
  if (found == start || !fs::is_regular_file(found, ec)) {
    found = FindIgnoringCase(program, name);
    if (found.empty()) found = FindIgnoringCase(fs::path(program) / "data", name);
  }
  pair.key = found.empty() ? (fs::path(program) / name).string() : found;
  const fs::path keyPath(pair.key);
  const std::string stem = keyPath.stem().string();
  std::string positions = FindIgnoringCase(keyPath.parent_path(), stem + ".CPO");
  pair.positions = positions.empty() ? fs::path(keyPath).replace_extension(".CPO").string() : positions;
  return pair;
}

// Copies `from` to `to`; a failure is noted as one of `named` (the file that `to`
// stands in for until it is whole).
bool CopyFileTo(const std::string& from, const std::string& to, const std::string& named) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    NoteFileFault(errno, from);
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    NoteFileFault(errno, named);
    ::close(in);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  while (ok) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) NoteFileFault(errno, from);
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      // A write that stores nothing without an error has no room left.
      if (put <= 0) {
        NoteFileFault(put < 0 ? errno : ENOSPC, named);
        ok = false;
      }
      done += std::max<ssize_t>(put, 0);
    }
  }
  if (::close(out) != 0 && ok) {
    NoteFileFault(errno, named);
    ok = false;
  }
  ::close(in);
  return ok;
}

// A box's first line: the heading of a text whose further lines guess at a cause.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

void DatabaseManager::DeleteDatabaseFiles(const std::string& base, uint32_t mask) {
  std::error_code ec;
  auto remove = [&](const char* ext) {
    for (const std::string& e : {std::string(ext), Upper(ext)}) fs::remove(base + e, ec);
  };
  if (mask == kTreeMask) {
    for (const char* ext : {".ctg", ".ctb", ".cto"}) remove(ext);
    return;
  }
  for (const ExtensionSet& set : ExtensionSets())
    if (mask & set.bit)
      for (const char* ext : set.extensions) remove(ext);
}

int DatabaseManager::DatabaseFilesExist(const std::string& path, int kind) {
  const std::vector<std::string>& files = KindFiles(kind);
  if (files.empty()) return 0;
  const std::string base = WithoutExtension(path);
  for (const std::string& ext : files)
    if (!ExistsAnyCase(base, ext)) return 0;
  return 1;
}

bool DatabaseManager::HasOpeningsKeyFiles(const Database& database, int kind) {
  if (kind != 4) return false;
  const std::string& base = database.BasePath();
  return ExistsAnyCase(base, ".CKO") && ExistsAnyCase(base, ".CPO");
}

bool DatabaseManager::WriteDescription(const std::string& path, int type, int kind,
                                       const std::string& title) {
  const char* group = kind == kHeaderSet ? "DescrTQG"
                      : kind == kPgn     ? "DescrPGN"
                      : kind == kOpeningTree ? "DescrCTG"
                                             : "Descr";
  ProfileFile file;
  if (!file.Open(WithoutExtension(path) + ".ini")) return false;
  file.SelectGroup(group);
  bool ok = file.WriteInt("Type", type);
  if (!title.empty()) ok = file.WriteText("Title", title) && ok;
  return file.Flush() && ok;
}

bool DatabaseManager::EnsureKeyOpen(TQFileDatabase& database, int kind) {
  if (database.GetKind() != kHeaderSet && database.GetKind() != kOldFormat) return false;
  return database.EnsureKeyOpen(kind);
}

namespace {
// A database whose files' stored ends disagree with their sizes says so once on open.
void SayWrongEnds(TQFileDatabase& database) {
  const std::vector<std::string> files = database.FilesWithWrongEnd();
  if (files.empty()) return;
  std::string names;
  for (const std::string& file : files) names += (names.empty() ? "" : ", ") + file;
  std::string details;
  for (const std::string& line : database.WrongEndDetails()) details += "\n" + line;
  WarningBox(Text(msg::M_DB_FILE_END_WRONG) + " " + names + details + "\n" + database.GetFullFilePath());
}
}  // namespace

TQFileDatabase* DatabaseManager::OpenWithDialog(const std::string& title) {
  FileDialogRequest request;
  request.title = title;
  request.filters = {{"TQH files  (*.TQH)", "*.TQH"},  {"PGN files  (*.PGN)", "*.PGN"},
                     {"Trees      (*.CTG)", "*.CTG"},  {"Old format (*.TQF)", "*.TQF"},
                     {"Archives (*.TQV)", "*.TQV"},    {"TQH+TQV+TQF+PGN", "*.TQH;*.TQV;*.PGN;*.TQF"}};
  request.fileName = "*.TQH;*.TQV;*.PGN;*.TQF";
  request.initialDir = Settings().databaseFolder;
  FileDialogAnswer answer = RunFileDialog(request);
  if (!answer.ok || answer.path.empty()) return nullptr;
  Settings().lastOpenFolder = FolderOf(answer.path);
  if (Upper(ExtensionOf(answer.path)) == "TQV") return OpenArchive(answer.path);
  // An open database is shared: the same object with its use count raised.
  TakeFileFault();
  TQFileDatabase* database = Open(answer.path, KindOfPath(answer.path));
  // A PGN file that is open already is read again when another program changed it
  // since: opening it shows the file as it is.
  if (PgnDatabase* pgn = database ? database->AsPgnDatabase() : nullptr) pgn->Refresh();
  // A damaged set says once how many of its items cannot be read; the list shows each.
  if (database && database->GetKind() == kHeaderSet) {
    int unreadable = 0;
    // Items counted past the header file's end are said with the damaged file's ends.
    auto* set = dynamic_cast<TqgDatabase*>(database);
    const int count = database->GetCount() - static_cast<int>(set ? set->ItemsPastHeaderEnd() : 0);
    for (int n = 1; n <= count; ++n)
      if (database->GetItemKind(n) == kUnreadableItemKind) ++unreadable;
    if (unreadable > 0)
      WarningBox(Text(msg::M_DB_RECORDS_NOT_READ) + " " + std::to_string(unreadable) + "\n" +
                 database->GetFullFilePath());
  }
  if (database) SayWrongEnds(*database);
  if (!database) {
    // Files that another program holds are named as such; anything else has the
    // general text.
    // So are a missing file of the database and a known cause of the failure, with
    // the path they concern.
    const std::string why = DatabaseResultText(LastOpenError());
    const std::string cause = why.empty() ? OpenFaultText(answer.path, KindOfPath(answer.path)) : std::string();
    if (!cause.empty())
      ErrorBox(cause);
    else
      ErrorBox((why.empty() ? Text(msg::M_DATABASE_NOT_OPENED) : why + ":") + " " + answer.path);
  }
  return database;
}

TQFileDatabase* DatabaseManager::NewDatabaseDialog() {
  const std::string label = Text(msg::M_DATABASE_FILES);
  FileDialogRequest request;
  request.style = FileDialogRequest::kSave | FileDialogRequest::kNoOverwritePrompt;
  request.title = Text(msg::M_NEW_DATABASE);
  request.filters = {{label + " (*.TQH)", "*.TQH"},
                     {label + " (*.TQF)", "*.TQF"},
                     {label + " (*.PGN)", "*.PGN"},
                     {"All", "*.TQH;*.TQF;*.PGN"}};
  request.fileName = "NEWBASE.TQH";
  request.initialDir = Settings().databaseFolder;
  FileDialogAnswer answer = RunFileDialog(request);
  if (!answer.ok || answer.path.empty()) return nullptr;
  if (!HasDatabaseStem(answer.path)) {
    ErrorBox(Text(msg::M_DATABASE_NAME_EMPTY) + " " + answer.path);
    return nullptr;
  }

  std::string path = answer.path;
  const std::string typed = Lower(ExtensionOf(path));
  if (answer.filterIndex > 0) {
    // A typed extension that names a kind decides it, under any filter; otherwise
    // the filter's kind, "tqh" for "All".
    std::string ext = KnownNewExtension(typed);
    const std::string& pattern = answer.filterPattern;
    if (ext.empty() && pattern.find(';') == std::string::npos && !pattern.empty())
      ext = Lower(ExtensionOf(pattern));
    if (ext.empty()) ext = "tqh";
    path = fs::path(path).replace_extension(ext).string();
  }
  if (ExtensionOf(path).size() < 3) path = fs::path(path).replace_extension("tqh").string();

  const int kind = KindOfPath(path) == kUnknown ? kHeaderSet : KindOfPath(path);
  const std::string base = WithoutExtension(path);
  std::error_code ec;
  // A database of the other own kind on the same base owns key files that the
  // new kind's clean-up would delete.
  const bool otherKind = (kind == kHeaderSet && (ExistsAnyCase(base, ".tqf") ||
                                                 DatabaseFilesExist(path, kOldFormat))) ||
                         (kind == kOldFormat && (ExistsAnyCase(base, ".tqh") ||
                                                 DatabaseFilesExist(path, kHeaderSet)));
  if (fs::exists(path, ec) || otherKind) {
    ShowStatusMessage(Text(msg::M_FILE_EXISTS) + " " + path);
    return nullptr;
  }
  // Files of the name that outlived their database (a header file deleted, an index
  // without its games file) still hold what they hold: they are emptied only when the
  // user says so.
  if (const std::vector<std::string> held = FilesHoldingData(base, NewDatabaseMask(kind)); !held.empty()) {
    std::string question = Text(msg::M_NEW_DATABASE_EMPTIES_FILES);
    for (const std::string& file : held) question += "\n" + file;
    if (!AskYesNoDefaultNo(question + "\n" + Text(msg::M_NEW_DATABASE_EMPTY_THEM))) return nullptr;
  }
  DeleteDatabaseFiles(base, NewDatabaseMask(kind));
  TakeFileFault();
  TQFileDatabase* database = Enter(NormalisedPath(path, kind), kind, true);
  if (!database) {
    // A name too long or a folder gone is named as such.
    const std::string cause = FileFaultText(path);
    ErrorBox(cause.empty() ? Text(msg::M_DATABASE_NOT_OPENED) + " " + path : cause);
    return nullptr;
  }
  if (kind != kPgn && ExistsAnyCase(base, ".CKO")) {
    WaitCursor wait;
    if (database->OpenKey(4) == 0)
      if (KeyFile* key = database->Key(4)) key->TruncateGames(0, 0, KeyFile::kTruncateRecursive);
  }
  // The database is made; its description file only is not: said, with its cause.
  TakeFileFault();
  if (!WriteDescription(path, 1, kind, path)) {
    const std::string heading = Text(msg::M_SETTINGS_FILE_NOT_WRITTEN);
    const std::string description = WithoutExtension(path) + ".ini";
    WarningBox(WithWriteFault(heading, description, heading + "\n" + description));
  }
  return database;
}

bool DatabaseManager::CopyGamesTo(Database& source, SortedLONGArr* list) {
  TQFileDatabase* target = OpenWithDialog();
  if (!target) return false;
  if (target != &source && BeginProcess(Text(msg::M_COPY_GAMES))) {
    CopyOptions options;
    const int before = target->GetCount();
    int result;
    if (list) {
      result = target->CopyGameList(source, *list, options);
    } else {
      int last = source.GetCount();
      result = target->CopyGameRange(source, 1, last, options);
    }
    EndProcess();
    TellCopied(*target, target->GetCount() - before, result == kDbStopped, nullptr, result != 0 && result != kDbStopped);
  }
  return Release(target);
}

bool DatabaseManager::CopyAllGamesOut(Database& source) {
  TQFileDatabase* target = OpenWithDialog(Text(msg::M_COPY_ALL_TARGET));
  if (!target) return false;
  if (target == &source) {
    ErrorBox(Text(msg::M_COPY_INTO_ITSELF) + " " + target->GetFilePath());
  } else if (BeginProcess(Text(msg::M_COPY_GAMES))) {
    CopyOptions options;
    const int before = target->GetCount();
    int last = source.GetCount();
    const int result = last > 0 ? target->CopyGameRange(source, 1, last, options) : 1;
    EndProcess();
    TellCopied(*target, target->GetCount() - before, result == kDbStopped, &source, result != 0 && result != kDbStopped);
  }
  Release(target);
  return true;
}

// The last word of a copy: how many games went where, and whether the user stopped it.
void DatabaseManager::TellCopied(Database& target, int copied, bool stopped, const Database* source,
                                 bool failed) {
  const auto pathOf = [](const Database& database) {
    std::string path = database.GetFilePath();
    return path.empty() ? database.BasePath() : path;
  };
  const std::string count = std::to_string(std::max(copied, 0)) + " ";
  std::string text = source ? count + Text(msg::M_COPY_GAMES_COPIED_FROM) + " " + pathOf(*source) + " " +
                                  Text(msg::M_COPY_GAMES_INTO) + " " + pathOf(target)
                            : count + Text(msg::M_COPY_GAMES_COPIED) + " " + pathOf(target);
  // A copy that failed before it kept a game says so in words, not as a count of none.
  if (failed && copied <= 0) text = Text(msg::M_COPY_NONE_COPIED) + " " + pathOf(target);
  // What the target's format could not keep of the copied games, by kind.
  TQFileDatabase* file = target.AsFileDatabase();
  const uint32_t lost = file ? file->TakeFormatLosses() : 0;
  const std::vector<std::string> tags = file ? file->TakeLostTagNames() : std::vector<std::string>();
  const std::vector<std::string> dropped = file ? file->TakeDroppedTagNames() : std::vector<std::string>();
  const auto [eventSiteGames, characterGames] = file ? file->TakeTextLossGames() : std::pair<int64_t, int64_t>();
  // A file of many kinds names the first ones.
  const auto listNames = [](const std::vector<std::string>& names) {
    constexpr size_t kNamed = 12;
    std::string list;
    for (size_t i = 0; i < names.size() && i < kNamed; ++i) list += (i ? ", " : "") + names[i];
    if (names.size() > kNamed) list += ", ... (" + std::to_string(names.size()) + ")";
    return list;
  };
  // Games that a failed copy took back lost nothing in the target.
  if (lost && copied > 0) {
    static constexpr std::pair<uint32_t, int> kKinds[] = {
        {kLostSite, msg::M_LOST_SITE},       {kLostMonthDay, msg::M_LOST_MONTH_DAY},
        {kLostTexts, msg::M_LOST_TEXTS},     {kLostSymbols, msg::M_LOST_SYMBOLS},
        {kLostRange, msg::M_LOST_RANGE},       {kLostClock, msg::M_LOST_CLOCK}};
    std::string kinds;
    for (const auto& [bit, id] : kKinds)
      if (lost & bit) kinds += (kinds.empty() ? "" : ", ") + Text(id);
    if (lost & kLostTags) kinds += (kinds.empty() ? "" : ", ") + Text(msg::M_LOST_TAGS) + " " + listNames(tags);
    const auto counted = [&](uint32_t bit, int id, int64_t games) {
      if (lost & bit)
        kinds += (kinds.empty() ? "" : ", ") + Text(id) + " " + std::to_string(games) + " " + Text(msg::M_LOST_IN_GAMES);
    };
    counted(kLostEventSite, msg::M_LOST_EVENT_SITE, eventSiteGames);
    counted(kLostCharacters, msg::M_LOST_CHARACTERS, characterGames);
    if (lost & kLostLeadingText) kinds += (kinds.empty() ? "" : ", ") + Text(msg::M_LOST_LEADING_TEXT);
    if (!kinds.empty()) text += "\n" + Text(msg::M_COPY_FORMAT_LOST) + " " + kinds;
    if (lost & kLostReadTags) text += "\n" + Text(msg::M_READ_TAGS_NOT_KEPT) + " " + listNames(dropped);
  }
  InfoBox(stopped ? Text(msg::M_COPY_STOPPED) + " " + text : text);
}

int DatabaseManager::CopyGamesFrom(Database& target) {
  TQFileDatabase* source = OpenWithDialog();
  if (!source) return 1;
  int result = 1;
  if (source != &target && BeginProcess(Text(msg::M_COPY_GAMES))) {
    CopyOptions options;
    const int before = target.GetCount();
    int last = source->GetCount();
    result = last > 0 ? target.CopyGameRange(*source, 1, last, options) : 1;
    EndProcess();
    TellCopied(target, target.GetCount() - before, result == kDbStopped, nullptr, result != 0 && result != kDbStopped);
  }
  Release(source);
  return result;
}

bool DatabaseManager::CreateOpeningsKey(TQFileDatabase& database, int which) {
  keyBuildStopped_ = false;
  const std::string& base = database.BasePath();
  const std::string existingKey = ExistingAnyCase(base, ".cko");
  const std::string existingPositions = ExistingAnyCase(base, ".cpo");
  if (!existingKey.empty() && !existingPositions.empty() &&
      !AskOkCancel(Text(msg::M_REPLACE_OPENINGS_KEY)))
    return false;
  const KeyPair source = FindStandardKey(which);
  std::error_code ec;
  if (!fs::is_regular_file(source.key, ec) || !fs::is_regular_file(source.positions, ec)) {
    ErrorBox((fs::is_regular_file(source.key, ec) ? source.positions : source.key) + " " +
             Text(msg::M_NOT_FOUND) + " ");
    return false;
  }
  // Both copies go to temporary names first; the old key stays until both are whole.
  const std::string key = existingKey.empty() ? base + ".cko" : existingKey;
  const std::string positions = existingPositions.empty() ? base + ".cpo" : existingPositions;
  const std::string keyTemp = key + ".new";
  const std::string positionsTemp = positions + ".new";
  {
    WaitCursor wait;
    // A full disk or a folder that takes no file: the heading with the cause and the
    // file; the old words only where the cause is not known.
    const std::string heading = Text(msg::M_CANNOT_CREATE_OPENINGS_KEY);
    TakeFileFault();
    if (!CopyFileTo(source.key, keyTemp, key)) {
      fs::remove(keyTemp, ec);
      ErrorBox(WithWriteFault(FirstLine(heading), key, heading));
      return false;
    }
    if (!CopyFileTo(source.positions, positionsTemp, positions)) {
      fs::remove(keyTemp, ec);
      fs::remove(positionsTemp, ec);
      ErrorBox(WithWriteFault(FirstLine(heading), positions, Text(msg::M_FILE_ERROR) + "\n" + positions));
      return false;
    }
    database.CloseKey(4);
    fs::rename(keyTemp, key, ec);
    if (!ec) fs::rename(positionsTemp, positions, ec);
    if (ec) {
      NoteFileFault(ec.value(), positions);
      fs::remove(keyTemp, ec);
      fs::remove(positionsTemp, ec);
      ErrorBox(WithWriteFault(FirstLine(heading), positions, Text(msg::M_FILE_ERROR) + "\n" + positions));
      return false;
    }
  }
  return ClassifyAllGames(database) == 0;
}

int DatabaseManager::ClassifyAllGames(TQFileDatabase& database) {
  keyBuildStopped_ = false;
  if (!EnsureKeyOpen(database, 4)) return 0;
  WaitCursor wait;
  if (!BeginProcess(Text(msg::M_CLASSIFYING_GAMES))) return 0;
  KeyFile* key = database.Key(4);
  const std::string& base = database.BasePath();
  ShowStatusMessage(Text(msg::M_EMPTYING_OPENINGS_KEY));
  if (key) key->TruncateGames(0, 0, KeyFile::kTruncateRecursive);
  ShowStatusMessage(Text(msg::M_CLASSIFYING_GAMES) + ": " + base);
  const int count = database.GetCount();
  const int plies = database.KeyIndexPlies();
  OpenFeedback(count, false);

  int classified = 0;
  bool stopped = false;
  for (int n = 1; n <= count; ++n) {
    // The stop is the job's own request (the dialog's Stop makes it too); the bar
    // counts the games gone through and stays in step with its figures.
    if (n % 20 == 0 && ProcessShouldStop()) {
      stopped = true;
      break;
    }
    if (n % 100 == 0) StepFeedback(n);
    TQGame game;
    int result = database.ReadGameBody(n, game, plies < 0 ? 600 : plies, false);
    if (result == 0) {
      result = database.ClassifyGame(game, n);
      if (result >= 0) ++classified;
    } else {
      result = -result;
      if (result >= 0) result = -1;
    }
    if (result < 0) {
      if (result >= -100)
        LogLine(Text(msg::M_FILE_ERROR) + ": " + Text(msg::M_GAME_WORD) + " " + std::to_string(n) +
                " " + std::to_string(result));
      else
        LogLine(Text(msg::M_OPENINGS_KEY_ERROR));
    }
  }
  CloseFeedback();
  EndProcess();
  if (stopped) {
    // A key that holds only the games before the stop would show wrong counts as if
    // whole: it is not kept, and the next Key makes it anew from the first game.
    database.CloseKey(4);
    std::error_code ec;
    for (const char* ext : {".cko", ".cpo"}) {
      const std::string file = ExistingAnyCase(base, ext);
      if (!file.empty()) fs::remove(file, ec);
    }
    keyBuildStopped_ = true;
    WarningBox(Text(msg::M_KEY_STOPPED_NOT_KEPT));
    return 1;
  }
  if (KeyFile* k = database.Key(4)) k->SetGameBound(static_cast<uint32_t>(classified));
  database.CloseKey(4);
  database.OpenKey(4);
  return 0;
}

void DatabaseManager::ReorganiseDatabase(TQFileDatabase& database) {
  WaitCursor wait;
  const std::string& base = database.BasePath();
  // The new files take the place of every file of the database: one that may not be
  // written stops the reorganisation before anything is made, as its save would.
  TakeFileFault();
  for (const char* ext : kDatabaseFileExtensions) {
    const std::string file = ExistingAnyCase(base, std::string(".") + ext);
    if (const int refusal = file.empty() ? 0 : WriteRefusal(file)) {
      NoteFileFault(refusal, file);
      ErrorBox(WithWriteFault(Text(msg::M_REORG_ERROR), file));
      return;
    }
  }
  std::vector<int32_t> kept;
  PathList media(2000);
  if (database.CollectDeleted(kept, media) != 0) return;
  TakeFileFault();
  int result = database.Reorganise(kept, true, true);
  if (result != 0) {
    // The cause with the file that could not be written; without one the set's path.
    const std::string path = database.GetFullFilePath();
    ErrorBox(WithWriteFault(Text(msg::M_REORG_ERROR), path, Text(msg::M_REORG_ERROR) + "\n" + path));
    return;
  }
  // Only a finished reorganisation frees the deleted games' media.
  std::error_code ec;
  if (database.GetKind() != kHeaderSet) return;
  fs::remove(base + ".scn", ec);
  for (int32_t i = 0; i < media.Count(); ++i) {
    const fs::path& file = media.At(i);
    if (file.is_absolute()) {
      fs::remove(file, ec);
      continue;
    }
    for (const char* folder : {".wav", ".bmp", ".avi"}) fs::remove(fs::path(base + folder) / file, ec);
  }
}

bool DatabaseManager::CreateArchive(const std::string& databasePath) {
  const std::string base = WithoutExtension(databasePath);
  FileDialogRequest request;
  request.style = FileDialogRequest::kSave;
  request.filters = {{"Archives", "*.tqv"}};
  request.defaultExtension = "tqv";
  request.initialDir = Settings().archiveFolder.empty() ? FolderOf(databasePath) : Settings().archiveFolder;
  request.fileName = fs::path(base).filename().string();
  FileDialogAnswer answer = RunFileDialog(request);
  if (!answer.ok || answer.path.empty()) return false;
  Settings().archiveFolder = FolderOf(answer.path);

  PathList files(100);
  std::error_code ec;
  for (const char* ext : {"tqh", "tqg", "tqa", "tqp", "tqt", "tqs", "tqc", "cko", "cpo", "ckn",
                          "cpn", "ck1", "cp1", "ck2", "cp2", "ck3", "cp3", "ini"}) {
    std::string file = ExistingAnyCase(base, std::string(".") + ext);
    if (!file.empty()) files.Add(file, 1);
  }
  // Every media file, however many: Store refuses what it cannot hold.
  for (const char* folder : {".wav", ".bmp", ".avi"}) {
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(base + folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) found.push_back(it->path());
    std::sort(found.begin(), found.end());
    for (const fs::path& f : found) files.Add(f, 0);
  }
  WaitCursor wait;
  Archive archive(answer.path);
  int16_t ratio = 0;
  TakeFileFault();
  if (archive.Store(files, fs::path(base).parent_path(), ratio) != 0) {
    ErrorBox(WithWriteFault(Text(msg::M_ARCHIVE_FAILED), answer.path));
    return false;
  }
  WarningBox(Text(msg::M_ARCHIVE_WRITTEN) + " = " + std::to_string(ratio) + "%");
  return true;
}

TQFileDatabase* DatabaseManager::OpenArchive(const std::string& chosen) {
  std::string path = chosen;
  if (path.empty()) {
    FileDialogRequest request;
    request.filters = {{"Archives", "*.tqv"}};
    request.initialDir = Settings().archiveFolder.empty() ? Settings().databaseFolder : Settings().archiveFolder;
    FileDialogAnswer answer = RunFileDialog(request);
    if (!answer.ok || answer.path.empty()) return nullptr;
    path = answer.path;
    Settings().archiveFolder = FolderOf(path);
  }
  Archive archive(path);
  int64_t total = 0;
  if (archive.TotalUnpackedSize(total) != 0) {
    ErrorBox(Text(msg::M_BAD_ARCHIVE));
    return nullptr;
  }
  const std::string folder = FolderOf(fs::absolute(path).string());
  const uint64_t free = freeSpace_ ? freeSpace_(folder) : GetFreeDiskSpaceKB(folder);
  if (static_cast<uint64_t>(total / 1024) >= free) {
    ErrorBox(Text(msg::M_NOT_ENOUGH_DISK_SPACE) + " " + folder);
    return nullptr;
  }
  // The database inside: the first header set, else any database file it held.
  std::string database;
  for (int32_t i = 0; database.empty() && !archive.EntryName(i).empty(); ++i) {
    const std::string name = archive.EntryName(i);
    const int kind = KindOfPath(name);
    if (kind == kHeaderSet || kind == kOldFormat || kind == kPgn)
      database = (fs::path(folder) / name).string();
  }
  if (database.empty()) {
    ErrorBox(Text(msg::M_BAD_ARCHIVE));
    return nullptr;
  }
  // An open database would go on with the files it holds, whatever the archive puts
  // in their place.
  if (Find(database)) {
    ErrorBox(Text(msg::M_DB_HELD_ELSEWHERE));
    return nullptr;
  }
  WaitCursor wait;
  const int result = archive.Extract(folder);
  if (result != 0) {
    if (result == 17) ErrorBox(Text(msg::M_CRC_ERROR));
    else if (result == 20 || result == 4) ErrorBox(Text(msg::M_BAD_ARCHIVE));
    else ErrorBox(Text(msg::M_ARCHIVE_NOT_UNPACKED) + " " + path);
    return nullptr;
  }
  // An archive holds no boosters: those beside the unpacked files were made for other
  // games (the set as it was changed after it was packed).
  const std::string base = WithoutExtension(database);
  std::error_code ec;
  for (const char* ext : {".tqb", ".tqo", ".cgi"})
    for (std::string file = ExistingAnyCase(base, ext); !file.empty(); file = ExistingAnyCase(base, ext)) {
      if (!fs::remove(file, ec)) break;
    }
  TQFileDatabase* opened = Open(database, KindOfPath(database));
  if (!opened) {
    ErrorBox(Text(msg::M_DATABASE_NOT_OPENED) + " " + database);
    return nullptr;
  }
  fs::remove(path, ec);
  // The unpacked games get their search booster as every new header set has one.
  if (TqgDatabase* set = opened->AsTqgDatabase()) set->CompleteSearchBooster(true);
  return opened;
}

}  // namespace zh
