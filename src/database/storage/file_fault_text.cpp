#include "database/storage/file_fault_text.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/services.h"
#include "core/toolbox/file_fault.h"
#include "database/storage/file_set_replacement.h"
#include "shell/message_ids.h"

namespace zh {

namespace {

namespace fs = std::filesystem;

// The file as named, or with its extension in upper case.
bool FileThere(const fs::path& base, const std::string& ext) {
  std::error_code ec;
  if (fs::is_regular_file(fs::path(base.string() + ext), ec)) return true;
  std::string upper = ext;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return fs::is_regular_file(fs::path(base.string() + upper), ec);
}

// The file a fault is said of: the one it was noted on, but for a working file of a
// set's replace or reorganisation (the temporary "__TMP$..." files, the scratch
// ".cy?" and ".cx?" files), which the user never named: then the set's own `path`.
std::string ShownPath(const std::string& noted, const std::string& path) {
  if (noted.empty()) return path;
  const fs::path file(noted);
  const std::string name = file.filename().string();
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const bool working = name.rfind(FileSetReplacement::kTemporaryPrefix, 0) == 0 ||
                       (ext.size() == 4 && (ext.rfind(".cy", 0) == 0 || ext.rfind(".cx", 0) == 0));
  return working && !path.empty() ? path : noted;
}

// The words for the system's error `error` (0: none) on the file `where`.
std::string CauseWords(int error, const std::string& where) {
  switch (error) {
    case 0: return {};
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return GetMessageText(msg::M_FILE_NO_SPACE) + ": " + where;
    case ENAMETOOLONG: return GetMessageText(msg::M_FILE_NAME_TOO_LONG) + ": " + where;
    case EACCES:
    case EPERM:
    case EROFS: return GetMessageText(msg::M_FILE_NOT_WRITABLE) + ": " + where;
    default: return GetMessageText(msg::M_FILE_WRITE_FAILED) + " (" + std::strerror(error) + "): " + where;
  }
}

// FileFaultText; an open (not `writing`) names only a full disk, a long name and a
// missing file.
std::string DatabaseFaultText(const std::string& path, bool writing) {
  const FileFault fault = TakeFileFault();
  std::error_code ec;
  const fs::path folder = fs::absolute(path, ec).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec))
    return GetMessageText(msg::M_FILE_FOLDER_GONE) + ": " + folder.string();
  // The longest name of the database's files is its main file's (".tqh", ".pgn", ...).
  const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (fs::path(path).filename().string().size() > static_cast<size_t>(nameMax > 0 ? nameMax : 255))
    return GetMessageText(msg::M_FILE_NAME_TOO_LONG) + ": " + path;
  const std::string where = ShownPath(fault.path, path);
  if (fault.error == ENOENT) return GetMessageText(msg::M_FILE_OF_DATABASE_MISSING) + ": " + where;
  const bool known = fault.error == ENOSPC || fault.error == EFBIG || fault.error == EDQUOT ||
                     fault.error == ENAMETOOLONG;
  return writing || known ? CauseWords(fault.error, where) : std::string();
}

}  // namespace

std::string FileFaultText(const std::string& path) { return DatabaseFaultText(path, true); }

std::string WriteFaultText(const std::string& path) {
  const FileFault fault = TakeFileFault();
  if (fault.error == 0) return {};
  const std::string where = ShownPath(fault.path, path);
  std::error_code ec;
  const fs::path folder = fs::absolute(where, ec).parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec))
    return GetMessageText(msg::M_FILE_FOLDER_GONE) + ": " + folder.string();
  return CauseWords(fault.error, where);
}

std::string WithWriteFault(std::string_view heading, const std::string& path, std::string_view fallback) {
  const std::string cause = WriteFaultText(path);
  if (cause.empty()) return std::string(fallback.empty() ? heading : fallback);
  return std::string(heading) + "\n" + cause;
}

std::string OpenFaultText(const std::string& path, int kind) {
  static const std::vector<std::string> headerSet = {".tqh", ".tqg", ".tqa", ".tqp", ".tqt", ".tqs", ".tqc"};
  static const std::vector<std::string> oldFormat = {".tqf", ".tqi"};
  const std::vector<std::string>* files = kind == 1 ? &headerSet : kind == 2 ? &oldFormat : nullptr;
  const fs::path base = fs::path(path).replace_extension();
  std::error_code ec;
  if (files && fs::is_directory(fs::absolute(path, ec).parent_path(), ec))
    for (const std::string& ext : *files)
      if (!FileThere(base, ext)) {
        TakeFileFault();
        return GetMessageText(msg::M_FILE_OF_DATABASE_MISSING) + ": " + base.string() + ext;
      }
  return DatabaseFaultText(path, false);
}

}  // namespace zh
