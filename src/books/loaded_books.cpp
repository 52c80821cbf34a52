/*
 * Owns the loaded opening books and lends raw pointers to them to the engine sessions of the
 * current pool. A book is stored before it is attached, and sessions are taken off it before it is
 * destroyed, so that none is left with a dangling pointer. There may be no pool; then only the
 * list changes.
 */
#include "books/loaded_books.h"

#include <filesystem>
#include <new>

#include "engines/chess_engine.h"
#include "engines/engine_pool.h"
#include "engines/engine_views.h"

namespace zh {

LoadedBookList::~LoadedBookList() {
  // No engine object may keep a book that goes away.
  if (EnginePool* pool = EnginePool::Current())
    for (const auto& book : books_) pool->DetachBook(book.get());
}

// Answers the new book's index, or -1 for a null manager. With toAllEngines_ set, target_ is not
// looked at.
int LoadedBookList::Append(std::unique_ptr<OpeningBookManager> manager) {
  if (!manager) return -1;
  OpeningBookManager* book = manager.get();
  books_.push_back(std::move(manager));
  if (EnginePool* pool = EnginePool::Current()) {
    if (toAllEngines_)
      pool->AttachBook(book);
    else if (target_ != nullptr)
      AttachBookToSession(book, *target_);
  }
  return Count() - 1;
}

int LoadedBookList::AddBook(std::string_view path, const BookOptions& options) {
  std::unique_ptr<OpeningBookManager> manager;
  try {
    manager = std::make_unique<OpeningBookManager>(path, options);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return Append(std::move(manager));
}

int LoadedBookList::AddBookWithOptions(std::string_view path, int16_t style, int16_t treeMode,
                                       bool useEcoBooks, bool alwaysByEco) {
  std::unique_ptr<OpeningBookManager> manager;
  try {
    manager = std::make_unique<OpeningBookManager>(path, style, treeMode, useEcoBooks, alwaysByEco);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return Append(std::move(manager));
}

// Unlike Append, this pays no heed to target_, shows the book's name once attached, and answers 0
// whether or not a book was stored.
int LoadedBookList::InsertBook(std::unique_ptr<OpeningBookManager> manager) {
  if (!manager) return 0;
  OpeningBookManager* book = manager.get();
  books_.push_back(std::move(manager));
  EnginePool* pool = EnginePool::Current();
  if (toAllEngines_ && pool != nullptr) {
    pool->AttachBook(book);
    SearchDisplay().ShowBookName(book->GetBookName());
  }
  return 0;
}

bool LoadedBookList::RemoveAt(int index, bool fallBack) {
  if (index < 0 || index >= Count()) return false;
  // Kept alive in a local until the function returns, because the sessions are still compared with
  // its address below. The erase comes before next is chosen, so back() cannot be the removed
  // book: of A, B and C, removing C falls back to B, and removing A to C.
  std::unique_ptr<OpeningBookManager> book = std::move(books_[static_cast<size_t>(index)]);
  books_.erase(books_.begin() + index);
  EnginePool* pool = EnginePool::Current();
  if (pool == nullptr) return true;
  // An engine object that used the book goes on with the last book still loaded, with
  // that book's own options; the name line names the book the engine now uses.
  OpeningBookManager* next = books_.empty() || !fallBack ? nullptr : books_.back().get();
  bool held = false;
  for (int i = 0; i < pool->Count(); ++i) {
    ChessEngine* engine = pool->GetSession(i);
    if (engine == nullptr || engine->Book != book.get()) continue;
    held = true;
    engine->Book = nullptr;
    AttachBookToSession(next, *engine);
  }
  // The display changes only when some session was really using the book.
  if (held && fallBack) {
    if (next != nullptr)
      SearchDisplay().ShowBookName(next->GetBookName());
    else
      GameWindowDisplay().ShowEngineName();
  }
  return true;
}

bool LoadedBookList::Remove(const OpeningBookManager* manager) {
  for (int i = 0; i < Count(); ++i)
    if (books_[static_cast<size_t>(i)].get() == manager) return RemoveAt(i);
  return false;
}

// Compares exact text once the path is absolute, so letter case and any ".." in it still count. If
// that conversion fails, the path is compared as given.
int LoadedBookList::FindByName(std::string_view path) const {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec) full = std::filesystem::path(path);
  for (int i = 0; i < Count(); ++i)
    if (books_[static_cast<size_t>(i)]->GetPath() == full.string()) return i;
  return -1;
}

void LoadedBookList::ResetAll() {
  for (const auto& book : books_) book->Reset();
}

// The pointer is borrowed: it ends when the book is removed or the list goes.
OpeningBookManager* LoadedBookList::Get(int index) const {
  return index >= 0 && index < Count() ? books_[static_cast<size_t>(index)].get() : nullptr;
}

}  // namespace zh
