/*
 * Runs the file dialog for picking a book or tree and changes the caller's path only once an
 * existing file was chosen.
 */
#include "books/ui/choose_book_file.h"

#include <filesystem>

#include "books/book_manager.h"
#include "core/services.h"

namespace fs = std::filesystem;

namespace zh {

namespace {

constexpr const char* kBothPatterns = "*.ctg;*.zbk";
// A proposal is only taken when its full name is longer than this.
constexpr size_t kShortestProposal = 4;

std::string Proposal(const std::string& path) {
  std::error_code ec;
  // With an error code `is_regular_file` returns false on a failure instead of throwing, so an
  // unreadable path falls back to the books folder.
  if (path.size() > kShortestProposal && fs::is_regular_file(path, ec)) return path;
  return (GetBooksFolder() / kBothPatterns).string();
}

}  // namespace

bool ChooseBookFile(std::string& path) {
  FileDialogRequest request;
  request.defaultExtension = kBothPatterns;
  request.filters = {{"Trees (*.ctg)", "*.ctg"}, {"Old books (*.zbk)", "*.zbk"}, {"Trees + old books", kBothPatterns}};
  request.fileName = Proposal(path);
  // Works for both kinds of proposal, since a file name and the pattern each have a folder in
  // front.
  request.initialDir = fs::path(request.fileName).parent_path().string();
  const FileDialogAnswer answer = RunFileDialog(request);
  if (!answer.ok) return false;
  std::error_code ec;
  if (!fs::is_regular_file(answer.path, ec)) {
    ErrorBox(kBookMissingText);
    return false;
  }
  path = answer.path;
  return true;
}

}  // namespace zh
