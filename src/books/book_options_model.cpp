/*
 * Translates between the stored book settings and the values of two sets of options, one for book
 * files and one for trees. Fill reads the settings into a model and Store writes the model back;
 * SetDefaults touches only the model. Store limits the tree numbers again, so values changed after
 * Fill still end up in range.
 */
#include "books/book_options_model.h"

#include <algorithm>

namespace zh {

namespace {

constexpr int kStyles = 3;
constexpr int16_t kTreeMode = 2;

int Clamp(int value, int high) { return std::clamp(value, 0, high); }

}  // namespace

BookOptionsModel BookOptionsModel::Fill(const SearchParams& search, bool checkBook, const BookOptions& options) {
  BookOptionsModel m;
  // Choice 0 stands for no book, so the styles move up by one: style 2 becomes choice 3.
  m.choice = search.BookOn == 0 ? 0 : 1 + std::clamp<int>(options.type, 0, kStyles - 1);
  m.useEcoBooks = options.multiOn;
  m.alwaysByEco = options.earlySwitch;
  m.checkBook = checkBook;
  return m;
}

void BookOptionsModel::Store(SearchParams& search, bool& checkBook, BookOptions& options, bool hasBook) const {
  search.BookOn = choice != 0 ? 1 : 0;
  checkBook = this->checkBook;
  if (!hasBook) return;
  // Choice 0 leaves the type alone, so switching the book off does not lose its style.
  if (choice >= 1 && choice <= kStyles) options.type = static_cast<int16_t>(choice - 1);
  options.multiOn = useEcoBooks;
  options.earlySwitch = alwaysByEco;
}

TreeBookOptionsModel TreeBookOptionsModel::Fill(const SearchParams& search, bool checkBook,
                                                const BookOptions& options, const TreeSettings& tree) {
  TreeBookOptionsModel m;
  m.bookOn = search.BookOn != 0;
  m.checkBook = checkBook;
  m.strict = options.type == 0;
  // Width runs against statWidth: a larger width means a smaller stored value, and Store undoes
  // this with the same subtraction.
  m.width = Clamp(kWidthBase - tree.statWidth, kMaxWidth);
  m.factStat = Clamp(tree.factStat, kMaxFactStat);
  m.factLearn = Clamp(tree.factLearn, kMaxFactLearn);
  m.minGames = static_cast<int>(std::min<uint32_t>(tree.minGames, 0x7FFFFFFF));
  return m;
}

// checkBook is left as it was.
void TreeBookOptionsModel::SetDefaults() {
  width = 80;
  factStat = 100;
  factLearn = 500;
  bookOn = true;
  strict = true;
  minGames = 2;
}

void TreeBookOptionsModel::Store(SearchParams& search, bool& checkBook, BookOptions& options,
                                 TreeSettings& tree) const {
  search.BookOn = bookOn ? 1 : 0;
  checkBook = this->checkBook;
  // Every type other than 0 reads as not strict and is written back as 1, so a loaded 2 is not
  // kept.
  options.type = strict ? 0 : 1;
  options.mode = kTreeMode;
  tree.statWidth = static_cast<int16_t>(kWidthBase - Clamp(width, kMaxWidth));
  tree.factStat = static_cast<int16_t>(Clamp(factStat, kMaxFactStat));
  tree.factLearn = static_cast<int16_t>(Clamp(factLearn, kMaxFactLearn));
  tree.minGames = static_cast<uint32_t>(std::max(minGames, 0));
}

}  // namespace zh
