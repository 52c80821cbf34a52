// The books the user has loaded, one manager each. A new book goes to every engine
// object (or to one chosen object) and its name to the search display; a removed one
// is taken from every engine object that holds it.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "books/book_manager.h"
#include "engines/book_manager.h"

namespace zh {

class ChessEngine;

class LoadedBookList final : public LoadedBooks {
 public:
  LoadedBookList() = default;
  ~LoadedBookList() override;
  LoadedBookList(const LoadedBookList&) = delete;
  LoadedBookList& operator=(const LoadedBookList&) = delete;

  // Loads the book and hands it to the engines; its index, -1 when no manager could be
  // made. A file that cannot be read still gives a manager whose book finds nothing.
  int AddBook(std::string_view path, const BookOptions& options);
  int AddBook(std::string_view path) override { return AddBook(path, BookOptions{}); }
  int AddBookWithOptions(std::string_view path, const BookOptions& options) override {
    return AddBook(path, options);
  }
  int AddBookWithOptions(std::string_view path, int16_t style, int16_t treeMode, bool useEcoBooks,
                         bool alwaysByEco);
  // Appends a manager made elsewhere; with every engine as target it goes to them all
  // and its name to the search display. 0.
  int InsertBook(std::unique_ptr<OpeningBookManager> manager);
  // Removes the book; an engine object that used it goes on with the last book still
  // loaded (with `fallBack`) or with none (the caller attaches another at once).
  bool RemoveAt(int index, bool fallBack = true);
  bool Remove(const OpeningBookManager* manager);
  // The first manager of the full path; -1 when none.
  int FindByName(std::string_view path) const;
  void ResetAll() override;

  BookManager* At(int index) override { return Get(index); }
  OpeningBookManager* Get(int index) const;
  int Count() const override { return static_cast<int>(books_.size()); }

  // New books go to every engine object (the default) or to `target` alone.
  void SetTarget(ChessEngine* target) { target_ = target; }
  void SetToAllEngines(bool all) { toAllEngines_ = all; }
  bool ToAllEngines() const { return toAllEngines_; }

 private:
  int Append(std::unique_ptr<OpeningBookManager> manager);

  ChessEngine* target_ = nullptr;
  std::vector<std::unique_ptr<OpeningBookManager>> books_;
  bool toAllEngines_ = true;
};

}  // namespace zh
