/*
 * Derives the program's folders from the executable path and turns stored drive-letter paths into
 * paths on this system. ResolveDataPath chains the two main steps: MapStoredPath rewrites the text
 * without touching the disk, then FindPathIgnoringCase walks the result component by component to
 * find the real spelling. File system calls here take an error_code, so a failed query counts as
 * "not found" instead of throwing.
 */
#include "shell/locations.h"

#include "core/toolbox/user_folder.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace zh {
namespace fs = std::filesystem;
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The entry of `folder` that matches `name` exactly, else without regard to case.
std::optional<std::string> FindEntry(const std::string& folder, const std::string& name) {
  std::error_code ec;
  // The exact test comes first, so it wins over entries differing only in case. It also lets "."
  // and ".." through, which a directory iterator does not list.
  if (fs::exists(fs::path(folder) / name, ec)) return name;
  // An empty folder means the current directory. An unreadable folder sets ec and ends the loop;
  // among several case variants, the first one listed wins.
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (EqualIgnoringCase(entry, name)) return entry;
  }
  return std::nullopt;
}

}  // namespace

Locations Locations::ForExecutable(std::string_view executablePath) {
  Locations l;
  l.programFolder = fs::path(executablePath).parent_path().string();
  l.dataFolder = JoinPath(l.programFolder, "data");
  l.userFolder = UserConfigFolder().string();
  return l;
}

Locations Locations::ForThisProcess() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the program folder becomes "." and the data folder "./data".
  return ForExecutable(ec ? std::string("./program") : exe.string());
}

std::string JoinPath(std::string_view a, std::string_view b) {
  // An empty side adds no slash, so joining "" and "a" stays relative. Otherwise "data/" and "//x"
  // give "data/x".
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (out.back() != '/') out += '/';
  while (!b.empty() && b.front() == '/') b.remove_prefix(1);
  out += b;
  return out;
}

std::string MapStoredPath(std::string_view stored, std::string_view cdDrive,
                          std::string_view dataFolder) {
  std::string p(stored);
  for (char& c : p)
    if (c == '\\') c = '/';
  bool hasDrive = p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
  if (hasDrive) {
    // Drives are compared by first letter only, so "X" and "x:" both match. With drive x,
    // "x:\talk.cht" becomes talk.cht in the data folder; "c:games" becomes "/games".
    bool isCd = !cdDrive.empty() && EqualIgnoringCase(p.substr(0, 1), cdDrive.substr(0, 1));
    std::string rest = p.substr(2);
    return isCd ? JoinPath(dataFolder, rest) : (rest.empty() || rest[0] != '/' ? "/" + rest : rest);
  }
  // This tests the original text, because after the conversion a leading backslash would look the
  // same as a real absolute path starting with '/', which must stay as it is.
  if (!stored.empty() && stored[0] == '\\') return JoinPath(dataFolder, p);
  return p;
}

std::optional<std::string> FindPathIgnoringCase(std::string_view path) {
  std::string p(path);
  std::error_code ec;
  if (fs::exists(p, ec)) return p;
  // Absolute paths start from the root; relative ones start empty, which FindEntry searches as the
  // current directory.
  std::string found = !p.empty() && p[0] == '/' ? "/" : "";
  size_t start = found.size();
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(start, end - start);
    // Doubled and trailing slashes yield empty parts, which are skipped.
    if (!part.empty()) {
      auto entry = FindEntry(found, part);
      if (!entry) return std::nullopt;
      found = JoinPath(found, *entry);
    }
    start = end + 1;
  }
  return found;
}

std::string ResolveDataPath(std::string_view stored, std::string_view cdDrive,
                            std::string_view dataFolder) {
  std::string mapped = MapStoredPath(stored, cdDrive, dataFolder);
  return FindPathIgnoringCase(mapped).value_or(mapped);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace zh
