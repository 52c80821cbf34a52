// The list of the book load dialog: one entry per loaded book and per file added in
// the dialog, each with its mark ('*' in front of its line), and what OK does with
// them: new unmarked files are loaded, marked loaded books removed, and the selected
// loaded book given to every engine object.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engines/book_manager.h"

namespace zh {

class ChessEngine;
class LoadedBookList;
class OpeningBookManager;

// The error texts of the dialog.
inline constexpr std::string_view kNotABookText = "Not an openings book!";
inline constexpr std::string_view kBookInUseText = "Book already in use!";
inline constexpr std::string_view kTooManyBooksText = "Too many books loaded!";
inline constexpr std::string_view kCouldNotLoadText = "Could not load book!";
inline constexpr std::string_view kCouldNotRemoveText = "Could not remove book!";

struct BookLoadEntry {
  // The loaded book the entry stands for; null for a file added in the dialog.
  OpeningBookManager* loaded = nullptr;
  bool marked = false;
  std::string path;  // the full path
};

class BookLoadModel {
 public:
  // Files may be added while fewer entries than this are listed.
  static constexpr int kMaxEntries = 20;

  explicit BookLoadModel(LoadedBookList& books);

  // One entry per loaded book, in order (however many there are); the first line selected.
  void Fill();
  // Adds a chosen file after the checks; false with the error box when one fails.
  bool Add(std::string_view path);
  // A click, Space or Enter on a line: the line becomes the selected one and its mark flips.
  void Toggle(int line);
  void Select(int line) { selected_ = line; }
  int Selected() const { return selected_; }

  int Count() const { return static_cast<int>(entries_.size()); }
  const BookLoadEntry& Entry(int line) const { return entries_[static_cast<size_t>(line)]; }
  // The line's text: the path, with a leading '*' while marked.
  std::string LineText(int line) const;

  // After OK: loads, removes and hands over as the entries say. The options of new
  // books are those of the engine object's book, else the defaults. `engine` null with
  // `toAll` set: the game window's list. With no book left, `bookEditOff` runs.
  void ApplyChoice(ChessEngine* engine, bool toAll, const std::function<void()>& bookEditOff);

  // Loads a book into the list (the list's AddBook; tests inject failures).
  std::function<int(const std::string& path, const BookOptions& options)> load;

 private:
  bool InUse(const std::string& full) const;
  bool Holds(const OpeningBookManager* book) const;

  LoadedBookList& books_;
  std::vector<BookLoadEntry> entries_;
  int selected_ = -1;
};

// The full form in which loaded books keep their paths.
std::string FullBookPath(std::string_view path);
// The path names a book file or a tree by its extension (in any case).
bool IsBookFileName(std::string_view path);

}  // namespace zh
