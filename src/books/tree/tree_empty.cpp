// Emptying a tree: an empty tree is written beside it and its files are renamed over
// the tree's, so that a tree cut off at any moment is either the old one or empty.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "books/tree/opening_tree.h"
#include "books/tree/tree_cache.h"
#include "core/toolbox/paged_file.h"
#include "database/storage/file_set_replacement.h"

namespace zh {

namespace {

constexpr const char* kTreeExtensions[] = {"ctb", "cto", "ctg"};  // the page file last

// A free temporary base in the tree's folder; its name has no dot, so that the
// extensions are added to it and do not replace part of it.
std::string TemporaryBase(const std::string& folder) {
  std::string path = FileSetReplacement::UniqueTemporaryPath(folder, "empty");
  const size_t slash = path.find_last_of('/');
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(slash + 1), path.end(), '.', '_');
  return path;
}

void RemoveTemporary(const std::string& base) {
  std::error_code ignored;
  for (const char* e : kTreeExtensions) std::filesystem::remove(PathWithExtension(base, e), ignored);
}

}  // namespace

int OpeningTree::MakeEmpty() {
  if (status_ != 0 || !files_) return status_ ? status_ : 1;
  if (readOnly_ || GetAccess() != PagedFile::kReadWrite) return PagedFile::kWriteError;
  if (IsBusy()) return kBusy;
  if (cache_) cache_.reset();
  DeleteMarkFile();
  std::string folder = std::filesystem::path(path_).parent_path().string();
  if (folder.empty()) folder = ".";
  const std::string temporary = TemporaryBase(folder);
  {
    OpeningTree empty(temporary);
    if (const int code = empty.Status()) {
      RemoveTemporary(temporary);
      return code;
    }
  }
  FileSetReplacement replacement(path_);
  for (const char* e : kTreeExtensions)
    replacement.Replace(PathWithExtension(temporary, e), PathWithExtension(path_, e));
  const int committed = replacement.Commit([this] { files_->Close(); });
  RemoveTemporary(temporary);
  const int reopened = Reopen();
  return committed ? committed : reopened;
}

}  // namespace zh
