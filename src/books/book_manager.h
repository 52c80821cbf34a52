// One loaded opening book: a book file (*.zbk) or a position tree (*.ctg). It owns the
// book made for the file and its options and tells the engine which book to ask. Beside
// a book file it knows the book files of the same folder named by opening-code ranges
// ("A00-B99.zbk", "C42.zbk") and can switch to the narrowest one that holds the
// game's opening code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "books/opening_book.h"
#include "engines/book_manager.h"

namespace zh {

// The fields of BookOptions, in the book's own words: `type` is the style
// (0 tournament, 1 general, 2 gambit; for a tree 0 makes it strict), `mode` the tree
// mode, `multiOn` switches among the range books of the folder, `earlySwitch` goes by
// the opening code at once instead of first asking the current book.

// Book kinds by the file's extension.
inline constexpr int16_t kOtherBookFile = 0;

// One book file of the folder and the opening-code range its name gives.
struct EcoBookEntry {
  static constexpr size_t kMaxName = 15;
  uint16_t first = 0;  // 0: the entry takes part in no range
  uint16_t last = 0;
  std::string name;    // with extension
  std::unique_ptr<OpeningBook> book;  // made on first use
};

// Fills the entry's range from a name such as "A00-B99.zbk" or "C42.zbk"; a name whose
// parts are not opening codes leaves the range empty. The name is kept either way.
void ParseBookFileName(std::string_view name, EcoBookEntry& entry);

// The user's folder of books, created on first use, with the program's shipped books
// copied into it when missing.
std::filesystem::path GetBooksFolder();

class OpeningBookManager final : public BookManager {
 public:
  OpeningBookManager(std::string_view path, const BookOptions& options);
  OpeningBookManager(std::string_view path, int16_t style, int16_t treeMode, bool useEcoBooks,
                     bool alwaysByEco);
  ~OpeningBookManager() override;
  OpeningBookManager(const OpeningBookManager&) = delete;
  OpeningBookManager& operator=(const OpeningBookManager&) = delete;

  // The book to ask for the cursor's position in a game of the opening code.
  OpeningBook* SelectBookForGame(const GameCursor& cursor, uint16_t ecoCode);
  OpeningBook* SelectBookForPosition(const Position& position, uint16_t ecoCode);
  // The book of the narrowest range file holding the code; the loaded book otherwise.
  OpeningBook* SwitchBookByEco(uint16_t ecoCode);
  // The entry whose range equals (first, last), else the narrowest holding it.
  EcoBookEntry* FindEcoEntry(uint16_t first, uint16_t last);
  // Closes the range books; the loaded book is current again.
  void Reset();

  // File name of the book in use (the loaded one or the range file switched to).
  std::string GetBookName() const;
  // The loaded file's full path.
  std::string GetPath() const { return path_.string(); }
  int16_t Kind() const { return kind_; }
  OpeningBook* DefaultBook() { return default_.get(); }
  OpeningBook* CurrentBook() { return current_; }
  const std::vector<EcoBookEntry>& Entries() const { return entries_; }

  // BookManager.
  Move BookMove(const Position& position) override;
  Move GameBookMove(const GameCursor& cursor, uint16_t ecoCode) override;
  bool HasMoves(const Position& position) override;
  void Stop() override {}
  std::string FileName() const override { return GetPath(); }
  bool IsPositionTree() const override;
  BookOptions Options() const override { return options_; }
  void SetOptions(const BookOptions& options) override;

 private:
  void Init(std::string_view path, const BookOptions& options);
  // A style outside 0..2 of a book file counts as the tournament style.
  BookOptions Normalized(BookOptions options) const;
  std::unique_ptr<OpeningBook> CreateBook(const std::filesystem::path& path) const;
  void ScanBookFolder();

  std::filesystem::path path_;   // the loaded file
  std::filesystem::path inUse_;  // the loaded file or the range file switched to
  BookOptions options_;
  std::unique_ptr<OpeningBook> default_;
  OpeningBook* current_ = nullptr;
  std::vector<EcoBookEntry> entries_;
  int16_t kind_ = kOtherBookFile;
};

}  // namespace zh
