/*
 * Opens an opening book file, picks the book that answers for a position or game, and fills the
 * user's book folder from the shipped files. Init settles path, kind and options in that order,
 * makes the default book and scans the folder for range files, whose books are made only when a
 * switch first needs them. The select methods set current_, a plain pointer into default_ or into
 * an entry, and inUse_, the path shown for it. Code that destroys a book must therefore also see
 * to current_.
 */
#include "books/book_manager.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <new>

#include "books/book_styles.h"
#include "books/tree/tree_book.h"
#include "core/services.h"
#include "core/toolbox/user_folder.h"
#include "database/eco_text.h"
#include "database/game/game_cursor.h"

namespace fs = std::filesystem;

namespace zh {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

int16_t KindOf(const fs::path& path) {
  const std::string extension = Lower(path.extension().string());
  if (extension == ".ctg") return kTreeBookKind;
  if (extension == ".zbk") return kBookFileKind;
  return kOtherBookFile;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An opening code as a file name spells it: a letter A to E (either case), up to two
// digits, optionally "/" and digits.
bool IsEcoText(std::string_view text) {
  if (text.empty()) return false;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (letter < 'A' || letter > 'E') return false;
  // At most two digits are taken: "C42" ends at i = 3 and is accepted, "C421" has a '1' where only
  // '/' may stand, and "C42/" fails for want of digits after the slash.
  size_t i = 1;
  while (i < text.size() && i < 3 && IsDigit(text[i])) ++i;
  if (i == text.size()) return true;
  if (text[i] != '/' || i + 1 == text.size()) return false;
  for (++i; i < text.size(); ++i)
    if (!IsDigit(text[i])) return false;
  return true;
}

// Copies a shipped file into the user's folder through a temporary name, so that an
// interrupted copy never leaves a file that looks complete.
void CopyWhenMissing(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::exists(to, ec) || !fs::is_regular_file(from, ec)) return;
  fs::path part = to;
  part += ".part";
  if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec)) return;
  fs::rename(part, to, ec);
  if (ec) fs::remove(part, ec);
}

// The user's file is missing or holds the same bytes as the shipped one.
bool ShippedOrMissing(const fs::path& shipped, const fs::path& user) {
  std::error_code ec;
  if (!fs::exists(user, ec)) return true;
  // A failed file_size returns the largest value, so one failure shows up as a difference and two
  // failures as a set ec.
  if (fs::file_size(user, ec) != fs::file_size(shipped, ec) || ec) return false;
  std::ifstream a(shipped, std::ios::binary);
  std::ifstream b(user, std::ios::binary);
  return a && b &&
         std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
}

}  // namespace

void ParseBookFileName(std::string_view name, EcoBookEntry& entry) {
  entry.name = std::string(name);
  entry.first = entry.last = 0;
  const std::string_view stem = name.substr(0, name.find('.'));
  const size_t dash = stem.find('-');
  const std::string_view low = stem.substr(0, dash);
  // A single code serves as both ends: "C42.zbk" gives "C42" for low and high. Only the first dash
  // splits, so "A00-B99-C10" leaves "B99-C10" as high, which is no code, and the range stays
  // empty.
  const std::string_view high = dash == std::string_view::npos ? low : stem.substr(dash + 1);
  if (!IsEcoText(low) || !IsEcoText(high)) return;
  entry.first = TextToEco(low, false);
  entry.last = TextToEco(high, true);
  // A zero first means no range, so a half-converted range is cleared as a whole.
  if (entry.first == 0 || entry.last == 0) entry.first = entry.last = 0;
}

fs::path GetBooksFolder() {
  const fs::path folder = UserConfigFolder() / "Books";
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string& program = Settings().programFolder;
  if (program.empty()) return folder;
  const fs::path data = fs::path(program) / "data";
  for (fs::directory_iterator it(data / "Books", ec), end; !ec && it != end; it.increment(ec))
    CopyWhenMissing(it->path(), folder / it->path().filename());
  // The default tree with its companion files, the tree file last: a tree file is
  // only there when the others are. Companions that are not the shipped ones belong to
  // the user's own tree that lost its tree file: nothing is put beside them.
  if (!fs::exists(folder / "General.ctg", ec) && fs::is_regular_file(data / "General.ctg", ec) &&
      ShippedOrMissing(data / "General.ctb", folder / "General.ctb") &&
      ShippedOrMissing(data / "General.cto", folder / "General.cto")) {
    for (const char* extension : {".ctb", ".cto", ".ctg"}) {
      const std::string name = std::string("General") + extension;
      CopyWhenMissing(data / name, folder / name);
    }
  }
  return folder;
}

OpeningBookManager::OpeningBookManager(std::string_view path, const BookOptions& options) {
  Init(path, options);
}

OpeningBookManager::OpeningBookManager(std::string_view path, int16_t style, int16_t treeMode,
                                       bool useEcoBooks, bool alwaysByEco) {
  BookOptions options;
  options.type = style;
  options.mode = treeMode;
  options.multiOn = useEcoBooks;
  options.earlySwitch = alwaysByEco;
  Init(path, options);
}

OpeningBookManager::~OpeningBookManager() {
  // default_ is emptied before Reset, which then closes the range books and leaves current_ null.
  current_ = nullptr;
  default_.reset();
  Reset();
  entries_.clear();
}

void OpeningBookManager::Init(std::string_view path, const BookOptions& options) {
  std::error_code ec;
  path_ = fs::absolute(fs::path(path), ec);
  if (ec) path_ = fs::path(path);
  inUse_ = path_;
  // Normalized and CreateBook read kind_, and CreateBook also reads options_, so both must be set
  // before the book is made.
  kind_ = KindOf(path_);
  options_ = Normalized(options);
  default_ = CreateBook(path_);
  current_ = default_.get();
  ScanBookFolder();
}

// The style of a book file is cast to BookStyle, so it must lie in 0 to 2; a 7 becomes 0. A tree
// keeps any value, since only being 0 or not matters there.
BookOptions OpeningBookManager::Normalized(BookOptions options) const {
  if (kind_ != kTreeBookKind && (options.type < 0 || options.type > 2)) options.type = 0;
  return options;
}

// Gives null when memory runs out, and callers must then do without the book; other exceptions
// pass through.
std::unique_ptr<OpeningBook> OpeningBookManager::CreateBook(const fs::path& path) const {
  try {
    if (kind_ == kTreeBookKind) {
      auto tree = std::make_unique<TreeBook>(path.string());
      tree->strict = options_.type == 0;
      tree->SetMode(options_.mode);
      return tree;
    }
    return MakeZbkBook(static_cast<BookStyle>(options_.type), path.string());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void OpeningBookManager::ScanBookFolder() {
  entries_.clear();
  if (kind_ != kBookFileKind) return;
  std::error_code ec;
  const fs::path folder = path_.parent_path();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (Lower(it->path().extension().string()) != ".zbk" || !it->is_regular_file(ec)) continue;
    EcoBookEntry& entry = entries_.emplace_back();
    // A file name longer than 15 characters still gets an entry, but with an empty name and first
    // 0, so FindEcoEntry skips it.
    if (name.size() >= 1 && name.size() <= EcoBookEntry::kMaxName) ParseBookFileName(name, entry);
  }
  // Directory order varies between file systems; the names give a stable one.
  std::sort(entries_.begin(), entries_.end(),
            [](const EcoBookEntry& a, const EcoBookEntry& b) { return a.name < b.name; });
}

// For a query of 120 to 120, the ranges 100 to 299 and 100 to 199 both hold it, and the second
// wins with a width of 99 against 199. Among equally narrow ranges the first in name order stays,
// because the comparison is strict.
EcoBookEntry* OpeningBookManager::FindEcoEntry(uint16_t first, uint16_t last) {
  EcoBookEntry* best = nullptr;
  for (EcoBookEntry& e : entries_) {
    if (e.first == 0) continue;
    if (e.first == first && e.last == last) return &e;
    if (e.first <= first && e.last >= last && (best == nullptr || e.last - e.first < best->last - best->first))
      best = &e;
  }
  return best;
}

// Sets inUse_ but not current_, which the select methods assign from the result. inUse_ starts at
// the loaded file so that the early returns of the default book leave the matching name.
OpeningBook* OpeningBookManager::SwitchBookByEco(uint16_t ecoCode) {
  inUse_ = path_;
  if (ecoCode == 0) return default_.get();
  // Going through text turns one code into a lower and an upper bound, built the same way as the
  // bounds read from file names.
  const std::string text = EcoToText(ecoCode);
  EcoBookEntry* entry = FindEcoEntry(TextToEco(text, false), TextToEco(text, true));
  if (entry == nullptr) return default_.get();
  inUse_ = path_.parent_path() / entry->name;
  if (!entry->book) entry->book = CreateBook(inUse_);
  if (!entry->book) {
    inUse_ = path_;
    return default_.get();
  }
  return entry->book.get();
}

// Without earlySwitch the current book, even a range book, is kept as long as it has a move to
// play here; once it has none, the opening code decides. Up to ply 1, or without multiOn, the
// loaded book answers. The result is null only when the default book could not be made.
OpeningBook* OpeningBookManager::SelectBookForGame(const GameCursor& cursor, uint16_t ecoCode) {
  if (options_.multiOn && kind_ == kBookFileKind && cursor.Ply() > 1) {
    if (!options_.earlySwitch && current_ != nullptr &&
        !current_->ChooseMoveForPlay(cursor.GetPosition()).IsNull())
      return current_;
    current_ = SwitchBookByEco(ecoCode);
    if (current_ != nullptr) return current_;
  }
  current_ = default_.get();
  inUse_ = path_;
  return current_;
}

// Unlike the game variant this has no ply condition, and it asks ChooseMove instead of
// ChooseMoveForPlay.
OpeningBook* OpeningBookManager::SelectBookForPosition(const Position& position, uint16_t ecoCode) {
  if (options_.multiOn && kind_ == kBookFileKind) {
    if (!options_.earlySwitch && current_ != nullptr && !current_->ChooseMove(position).IsNull())
      return current_;
    current_ = SwitchBookByEco(ecoCode);
    if (current_ != nullptr) return current_;
  }
  current_ = default_.get();
  inUse_ = path_;
  return current_;
}

// An open tree takes the new options in place. A book file closes its range books, which were made
// with the old style, and is itself made anew, so book pointers obtained earlier become invalid.
// Unchanged options return early and keep everything open.
void OpeningBookManager::SetOptions(const BookOptions& wanted) {
  const BookOptions options = Normalized(wanted);
  if (options.type == options_.type && options.mode == options_.mode &&
      options.multiOn == options_.multiOn && options.earlySwitch == options_.earlySwitch)
    return;
  const bool tree = default_ != nullptr && default_->AsTreeBook() != nullptr;
  if (!tree) Reset();
  options_ = options;
  if (!tree) {
    // Cleared first so that current_ does not point at the book default_ is about to destroy.
    // options_ must already be set, because CreateBook reads it.
    current_ = nullptr;
    default_ = CreateBook(path_);
    current_ = default_.get();
  }
  if (current_ != nullptr) {
    if (TreeBook* book = current_->AsTreeBook()) {
      book->strict = options_.type == 0;
      book->SetMode(options_.mode);
    }
  }
}

void OpeningBookManager::Reset() {
  for (EcoBookEntry& e : entries_) e.book.reset();
  current_ = default_.get();
  inUse_ = path_;
}

std::string OpeningBookManager::GetBookName() const { return inUse_.filename().string(); }

Move OpeningBookManager::BookMove(const Position& position) {
  // With code 0 a switch can only lead back to the loaded book.
  OpeningBook* book = SelectBookForPosition(position, 0);
  return book != nullptr ? book->ChooseMoveForPlay(position) : NoBookMove();
}

Move OpeningBookManager::GameBookMove(const GameCursor& cursor, uint16_t ecoCode) {
  OpeningBook* book = SelectBookForGame(cursor, ecoCode);
  return book != nullptr ? book->ChooseMoveForGame(cursor) : NoBookMove();
}

bool OpeningBookManager::HasMoves(const Position& position) {
  // Asks without switching, so the answer concerns the book chosen last.
  OpeningBook* book = current_ != nullptr ? current_ : default_.get();
  return book != nullptr && book->HasMoves(position);
}

bool OpeningBookManager::IsPositionTree() const { return kind_ == kTreeBookKind; }

}  // namespace zh
