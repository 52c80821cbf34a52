/*
 * Turns the edits made in the book load dialog into changes to the list of loaded books. Fill
 * copies the loaded books into entries, Add and Toggle change only those entries, and nothing
 * reaches the list until ApplyChoice walks them. An entry without a loaded book is a file still to
 * be opened. Paths are compared in their full normalised form, so both sides must go through
 * FullBookPath.
 */
#include "books/book_load_model.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "books/loaded_books.h"
#include "core/services.h"
#include "engines/chess_engine.h"
#include "engines/engine_pool.h"

namespace fs = std::filesystem;

namespace zh {

std::string FullBookPath(std::string_view path) {
  std::error_code ec;
  fs::path full = fs::absolute(fs::path(path), ec);
  if (ec) return std::string(path);
  // "..", "." and doubled separators spell the same book.
  return full.lexically_normal().string();
}

// The extension includes its dot, and a name that is just ".zbk" has none, so it is refused, while
// "Games.CTG" passes.
bool IsBookFileName(std::string_view path) {
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".zbk" || extension == ".ctg";
}

BookLoadModel::BookLoadModel(LoadedBookList& books) : books_(books) {
  load = [this](const std::string& path, const BookOptions& options) { return books_.AddBook(path, options); };
}

void BookLoadModel::Fill() {
  entries_.clear();
  for (int i = 0; i < books_.Count(); ++i)
    if (OpeningBookManager* book = books_.Get(i)) entries_.push_back({book, false, book->GetPath()});
  selected_ = entries_.empty() ? -1 : 0;
}

// A marked entry still counts, so a book about to be removed cannot be added again before OK.
bool BookLoadModel::InUse(const std::string& full) const {
  for (int i = 0; i < books_.Count(); ++i)
    if (OpeningBookManager* book = books_.Get(i); book && FullBookPath(book->GetPath()) == full) return true;
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const BookLoadEntry& e) { return FullBookPath(e.path) == full; });
}

// Compares addresses only, so an entry's pointer can be tested even when its book has already left
// the list.
bool BookLoadModel::Holds(const OpeningBookManager* book) const {
  for (int i = 0; i < books_.Count(); ++i)
    if (books_.Get(i) == book) return true;
  return false;
}

bool BookLoadModel::Add(std::string_view path) {
  if (!IsBookFileName(path)) {
    ErrorBox(kNotABookText);
    return false;
  }
  const std::string full = FullBookPath(path);
  if (InUse(full)) {
    ErrorBox(kBookInUseText);
    return false;
  }
  // Fill may already have listed more than the limit, hence >= and not equality.
  if (Count() >= kMaxEntries) {
    ErrorBox(kTooManyBooksText);
    return false;
  }
  entries_.push_back({nullptr, false, full});
  selected_ = Count() - 1;
  return true;
}

void BookLoadModel::Toggle(int line) {
  if (line < 0 || line >= Count()) return;
  selected_ = line;
  entries_[static_cast<size_t>(line)].marked = !entries_[static_cast<size_t>(line)].marked;
}

std::string BookLoadModel::LineText(int line) const {
  const BookLoadEntry& e = Entry(line);
  return e.marked ? "*" + e.path : e.path;
}

void BookLoadModel::ApplyChoice(ChessEngine* engine, bool toAll, const std::function<void()>& bookEditOff) {
  // Copied once before the loop, so the loads and removals in it do not change what later new
  // books receive.
  const BookOptions options = engine != nullptr && engine->Book != nullptr ? engine->Book->Options() : BookOptions{};
  for (int i = 0; i < Count(); ++i) {
    const BookLoadEntry& e = Entry(i);
    if (e.loaded == nullptr) {
      // A new file that is marked is dropped without ever being opened.
      if (e.marked) continue;
      // The target settings steer this one load and are put back to all engines and no target,
      // whether or not it succeeded.
      books_.SetToAllEngines(toAll);
      books_.SetTarget(engine);
      if (load(e.path, options) < 0) ErrorBox(kCouldNotLoadText);
      books_.SetToAllEngines(true);
      books_.SetTarget(nullptr);
    } else if (e.marked) {
      // By the manager itself: an earlier removal has moved the later books up.
      if (!books_.Remove(e.loaded)) ErrorBox(kCouldNotRemoveText);
    } else if (toAll && i == selected_ && Holds(e.loaded)) {
      if (EnginePool* pool = EnginePool::Current()) pool->AttachBook(e.loaded);
    }
  }
  if (books_.Count() == 0 && bookEditOff) bookEditOff();
}

}  // namespace zh
