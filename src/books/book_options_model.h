// What the two book options dialogs show and store: for a book file the no-book or
// style choice, the range-book switches and "CheckBook"; for a tree the book flag,
// "CheckBook", strictness and the tree settings that weigh its moves.
#pragma once

#include "core/services.h"
#include "engines/book_manager.h"
#include "engines/search_params.h"

namespace zh {

struct BookOptionsModel {
  // 0 no book, 1 + the style (tournament, general, gambit).
  int choice = 1;
  bool useEcoBooks = false;
  bool alwaysByEco = true;
  bool checkBook = false;

  static BookOptionsModel Fill(const SearchParams& search, bool checkBook, const BookOptions& options);
  // OK: the book flag and "CheckBook" always, the options only for a book (`hasBook`).
  void Store(SearchParams& search, bool& checkBook, BookOptions& options, bool hasBook) const;
};

struct TreeBookOptionsModel {
  static constexpr int kWidthBase = 300;
  static constexpr int kMaxWidth = 300, kMaxFactStat = 100, kMaxFactLearn = 500;

  bool bookOn = true;
  bool checkBook = false;
  bool strict = true;
  int width = kWidthBase - 220;  // 300 - "StatWidth"
  int factStat = 100;
  int factLearn = 500;
  int minGames = 2;

  static TreeBookOptionsModel Fill(const SearchParams& search, bool checkBook, const BookOptions& options,
                                   const TreeSettings& tree);
  // The defaults button.
  void SetDefaults();
  // OK: style 0 when strict, else 1; the tree mode always 2.
  void Store(SearchParams& search, bool& checkBook, BookOptions& options, TreeSettings& tree) const;
};

}  // namespace zh
