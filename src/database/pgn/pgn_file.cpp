#include "database/pgn/pgn_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "database/database.h"
#include "database/game/game_item.h"
#include "database/pgn/pgn_reader.h"
#include "database/pgn/pgn_write_back.h"
#include "database/pgn/pgn_writer.h"
#include "database/storage/paged_file.h"

namespace zh {

namespace {

// The line end of the file's first line: written games follow it. A file without a
// line end yet takes CR LF.
std::string FileLineEnd(std::string_view text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return "\r\n";
  if (text[at] == '\n') return "\n";
  return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

// Bytes before the indexed end that every write compares with the file on disk.
constexpr size_t kTailBytes = 4096;

std::string TailOf(std::string_view text) {
  return std::string(text.substr(text.size() - std::min(text.size(), kTailBytes)));
}

int64_t ChangeTime(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Bytes read at a time while the file is indexed.
constexpr size_t kIndexChunk = size_t{1} << 20;

// Bytes at the file's start that tell a UTF-16 text from an 8-bit one.
constexpr size_t kJudgedStart = 1024;

// A UTF-16 text: its byte-order mark, or, without one, a start whose NULs stand nearly
// all on odd places (little-endian) or on even places (big-endian) and are no stray few:
// at least one code unit in kUtf16NulShare. A letter of the 8-bit range pairs with a
// NUL, a letter beyond it mostly does not (Cyrillic "Ж" is 16 04 little-endian), so a
// text that opens with such letters still shows its NULs within the first kilobyte on
// one side, where the tags' letters stand; an 8-bit text with a NUL or two in a comment
// is none.
constexpr size_t kUtf16NulShare = 16;
bool IsUtf16Text(std::string_view head) {
  if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF") return true;
  const size_t n = std::min(head.size(), kJudgedStart) & ~size_t{1};
  size_t even = 0, odd = 0;
  for (size_t i = 0; i < n; ++i)
    if (head[i] == '\0') ++(i % 2 ? odd : even);
  const size_t nuls = even + odd, side = std::max(even, odd);
  return nuls > 0 && side * 10 >= nuls * 9 && side * kUtf16NulShare >= std::max<size_t>(n / 2, 4 * kUtf16NulShare);
}

// NULs in the start: no 8-bit text holds them, so nothing is written into such a file.
bool HasNulStart(std::string_view head) {
  return head.substr(0, kJudgedStart).find('\0') != std::string_view::npos;
}

uint64_t TextHash(std::string_view bytes) {
  // Never 0, which stands for a game not read.
  return std::hash<std::string_view>{}(bytes) | 1;
}

}  // namespace

FilePgn::FilePgn(std::string path, bool writable, bool create)
    : path_(std::move(path)), writable_(writable || create) {
  struct stat st;
  const bool exists = stat(path_.c_str(), &st) == 0;
  if (!exists && !create) {
    state_ = PagedFile::kMissing;
    offsets_ = {1, 0};
    return;
  }
  if (writable_) {
    file_ = std::make_unique<PagedFile>(path_, !exists, 10240, 9216);
    if (file_->State() == PagedFile::kOpened || file_->State() == PagedFile::kCreated) {
      state_ = exists ? 0 : 2;
      file_->Close();
    } else if (exists) {
      // A file that cannot be written now (another program holds it, a read-only
      // mount) still opens for reading.
      file_.reset();
      writable_ = false;
    } else {
      state_ = file_->State();
      offsets_ = {1, 0};
      return;
    }
  }
  Index();
}

FilePgn::~FilePgn() {
  EndAppends();
  CloseReader();
}

void FilePgn::EndAppends() {
  textBefore_.clear();
  holdOpen_ = false;
  heldChecked_ = false;
  if (!file_) return;
  if (file_->IsOpen()) Restamp();
  file_->Close();
}

void FilePgn::CloseReader() {
  if (reader_ >= 0) close(reader_);
  reader_ = -1;
}

void FilePgn::Index() {
  offsets_.clear();
  readFrom_.clear();
  size_ = 0;
  endsWithLineEnd_ = true;
  tail_.clear();
  bom_ = false;
  nulStart_ = false;
  ending_ = PgnGameFinder::Ending::kClosed;
  CloseReader();
  reader_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (reader_ < 0 || fstat(reader_, &st) != 0) {
    CloseReader();
    if (state_ == 0) state_ = PagedFile::kCannotOpen;
    offsets_ = {1, 0};
    device_ = inode_ = 0;
    return;
  }
  Remember(st);
  PgnGameFinder finder;
  if (!IndexText(static_cast<uint64_t>(st.st_size), finder)) {
    // No game is read from a UTF-16 text, and none is written into it (every write
    // asks for the state).
    CloseReader();
    state_ = kDbUtf16Text;
    size_ = 0;
    tail_.clear();
    offsets_ = {1, 0};
    return;
  }
  ending_ = finder.End();
  const std::vector<uint64_t> starts = finder.Finish();
  offsets_.reserve(starts.size() + 1);
  offsets_.push_back(starts.size());  // the number of games + 1
  offsets_.insert(offsets_.end(), starts.begin(), starts.end());
}

bool FilePgn::IndexText(uint64_t size, PgnGameFinder& finder) {
  // The file as it is while it is read: a file that another program cuts meanwhile
  // ends where the reading ended.
  std::string chunk(static_cast<size_t>(std::min<uint64_t>(size, kIndexChunk)), '\0');
  bool lineEndFound = false;
  while (size_ < size) {
    const int64_t n = ReadFileAt(reader_, chunk.data(), size_, std::min<uint64_t>(size - size_, chunk.size()));
    if (n <= 0) break;
    const std::string_view piece(chunk.data(), static_cast<size_t>(n));
    if (size_ == 0) {
      if (IsUtf16Text(piece)) return false;
      nulStart_ = HasNulStart(piece);
      bom_ = piece.substr(0, 3) == "\xEF\xBB\xBF";
    }
    if (!lineEndFound && piece.find_first_of("\r\n") != std::string_view::npos) {
      lineEndFound = true;
      // A CR that ends the chunk is told from CR LF by the byte after it.
      std::string around(piece.substr(piece.find_first_of("\r\n")));
      char next = 0;
      if (around.size() == 1 && ReadFileAt(reader_, &next, size_ + static_cast<uint64_t>(n), 1) == 1) around += next;
      lineEnd_ = FileLineEnd(around);
    }
    finder.Feed(piece);
    tail_ = piece.size() >= kTailBytes ? std::string(piece.substr(piece.size() - kTailBytes))
                                       : TailOf(tail_ + std::string(piece));
    size_ += static_cast<uint64_t>(n);
  }
  if (!lineEndFound) lineEnd_ = "\r\n";
  endsWithLineEnd_ = tail_.empty() || tail_.back() == '\n' || tail_.back() == '\r';
  return true;
}

void FilePgn::Refresh() {
  struct stat st;
  if (stat(path_.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_dev) != device_ ||
      static_cast<uint64_t>(st.st_ino) != inode_ || static_cast<uint64_t>(st.st_size) != size_ ||
      ChangeTime(st) != changed_) {
    EndAppends();
    Index();
  }
}

int FilePgn::GetAccess() const {
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) return 0;
  return writable_ && file_ && access(path_.c_str(), W_OK) == 0 ? 3 : 1;
}

int64_t FilePgn::GetGameOffset(int64_t k) const {
  if (k < 0 || k >= static_cast<int64_t>(offsets_.size())) return -1;
  return static_cast<int64_t>(offsets_[static_cast<size_t>(k)]);
}

int FilePgn::SetGameOffset(int64_t k, int64_t offset) {
  if (k < 0 || offset < 0) return -1;
  if (k >= static_cast<int64_t>(offsets_.size())) offsets_.resize(static_cast<size_t>(k) + 1, 0);
  offsets_[static_cast<size_t>(k)] = static_cast<uint64_t>(offset);
  return 0;
}

bool FilePgn::ReadBytes(uint64_t from, uint64_t to, std::string& bytes) const {
  bytes.clear();
  if (reader_ < 0 || to < from) return false;
  bytes.resize(static_cast<size_t>(to - from));
  const int64_t n = ReadFileAt(reader_, bytes.data(), from, to - from);
  return n >= 0 && static_cast<uint64_t>(n) == to - from;
}

std::string FilePgn::GameText(int64_t k) const {
  std::string bytes;
  const int64_t a = GetGameOffset(k), b = GetGameOffset(k + 1);
  if (k < 1 || k > GameCount() || a < 0 || b < a ||
      !ReadBytes(static_cast<uint64_t>(a), static_cast<uint64_t>(b), bytes))
    return {};
  return bytes;
}

void FilePgn::NoteRead(int64_t k, std::string_view bytes) {
  if (k < 1) return;
  if (readFrom_.size() <= static_cast<size_t>(k)) readFrom_.resize(static_cast<size_t>(k) + 1, 0);
  readFrom_[static_cast<size_t>(k)] = TextHash(bytes);
}

bool FilePgn::GameUtf8(int64_t k, std::string& text) {
  const int64_t a = GetGameOffset(k), b = GetGameOffset(k + 1);
  if (k < 1 || k > GameCount() || a < 0 || b <= a ||
      !ReadBytes(static_cast<uint64_t>(a), static_cast<uint64_t>(b), text))
    return false;
  NoteRead(k, text);
  if (!PgnTextIsUtf8(text, bom_)) text = PgnTextToUtf8(text, bom_);
  return true;
}

int FilePgn::ReadHeader(int64_t k, GameHeader& header) {
  if (k < 1 || k > GameCount()) return 1;
  if (!GameUtf8(k, text_)) return kDbReadError;
  ReadPgnHeader(text_, header);
  return 0;
}

int FilePgn::ReadGame(int64_t k, TQGame& game) {
  if (k < 1 || k > GameCount()) return 1;
  int lost = 0;
  if (!GameUtf8(k, text_)) return kDbReadError;
  ReadPgnGame(text_, game, {path_, k, bom_}, false, &lost);
  if (lost) lossyGames_.insert(k);
  game.number = static_cast<int32_t>(k);
  return 0;
}

int FilePgn::ReadGameBody(int64_t k, TQGame& game) {
  if (k < 1 || k > GameCount()) return 1;
  if (!GameUtf8(k, text_)) return kDbReadError;
  ReadPgnGame(text_, game, {path_, k, bom_}, true);
  game.number = static_cast<int32_t>(k);
  return 0;
}

int64_t FilePgn::RenderGame(const TQGame& game) {
  scratch_ = RenderPgnGame(game);
  if (lineEnd_ != "\r\n") {
    std::string own;
    own.reserve(scratch_.size());
    for (size_t i = 0; i < scratch_.size(); ++i) {
      if (scratch_.compare(i, 2, "\r\n") == 0) {
        own += lineEnd_;
        ++i;
      } else {
        own += scratch_[i];
      }
    }
    scratch_.swap(own);
  }
  return static_cast<int64_t>(scratch_.size());
}

void FilePgn::Remember(const struct stat& st) {
  device_ = static_cast<uint64_t>(st.st_dev);
  inode_ = static_cast<uint64_t>(st.st_ino);
  changed_ = ChangeTime(st);
}

void FilePgn::Restamp() {
  struct stat st;
  // A file whose size is not the index's is left to the next write's check.
  if (stat(path_.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) == size_) Remember(st);
  else device_ = inode_ = 0;
}

int FilePgn::OpenToWrite(bool appending) {
  // A file that opens with NULs is no 8-bit text: 8-bit games would mix encodings in it.
  if (nulStart_) return kDbNulBytes;
  // A run of appends holds the lock from its first check on: no writer of this program
  // comes between its games.
  if (heldChecked_ && file_->IsOpen()) return 0;
  if (file_->EnsureOpen() != 0) return FileHeldElsewhere(path_) ? kDbInUse : PagedFile::kWriteError;
  struct stat st;
  std::string disk(tail_.size(), '\0');
  const bool same = stat(path_.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == device_ &&
                    static_cast<uint64_t>(st.st_ino) == inode_ && static_cast<uint64_t>(st.st_size) == size_ &&
                    ChangeTime(st) == changed_ &&
                    (disk.empty() || file_->ReadDirect(disk.data(), size_ - disk.size(),
                                                       static_cast<int32_t>(disk.size())) == 0) &&
                    disk == tail_;
  heldChecked_ = holdOpen_;
  if (same) return 0;
  // Another program wrote the file: read it as it now stands (under the lock, so that
  // no writer of this program changes it meanwhile).
  const std::vector<uint64_t> old = offsets_;
  const uint64_t oldEnd = size_, oldDevice = device_, oldInode = inode_;
  const std::string oldTail = tail_;
  Index();
  const bool sameFile = (state_ == 0 || state_ == 2) && device_ == oldDevice && inode_ == oldInode;
  if (appending && sameFile && GrewByGames(old, oldEnd, oldTail)) return 0;
  heldChecked_ = false;
  if (!holdOpen_) file_->Close();
  return kDbChangedElsewhere;
}

bool FilePgn::GrewByGames(const std::vector<uint64_t>& old, uint64_t oldEnd, const std::string& oldTail) const {
  if (old.size() < 2 || offsets_.size() < old.size() || size_ < oldEnd || oldTail.size() > oldEnd) return false;
  // The old games start where they started, and end as they ended.
  if (!std::equal(old.begin() + 1, old.end() - 1, offsets_.begin() + 1)) return false;
  // Between the old end and the first new game (or the end) only blanks and line ends.
  const size_t games = old.size() - 2;
  const uint64_t next = static_cast<int64_t>(games) < GameCount() ? offsets_[games + 1] : size_;
  std::string bytes;
  if (next < oldEnd || !ReadBytes(oldEnd - oldTail.size(), next, bytes) ||
      bytes.compare(0, oldTail.size(), oldTail) != 0)
    return false;
  return bytes.find_first_not_of(" \t\r\n", oldTail.size()) == std::string::npos;
}

std::string FilePgn::LeadingText() const {
  const uint64_t from = bom_ ? 3 : 0;
  const uint64_t to = GameCount() > 0 ? offsets_[1] : size_;
  std::string bytes;
  if (to <= from || !ReadBytes(from, to, bytes) || bytes.find_first_not_of(" \t\r\n") == std::string::npos)
    return {};
  return PgnTextIsUtf8(bytes, bom_) ? bytes : PgnTextToUtf8(bytes, bom_);
}

int FilePgn::WriteScratch(int64_t k) {
  const int64_t at = GetGameOffset(k);
  if (!file_ || at < 0) return 1;
  return file_->Write(scratch_.data(), static_cast<uint64_t>(at), static_cast<int32_t>(scratch_.size())) == 0
             ? 0
             : PagedFile::kWriteError;
}

int FilePgn::AppendGame(const TQGame& game) {
  if (!file_ || (state_ != 0 && state_ != 2)) return 1;
  if (const int rc = OpenToWrite(true)) return rc;
  if (ending_ != PgnGameFinder::Ending::kClosed) {
    // The game would be read as part of the last one: the file stays as it is.
    heldChecked_ = false;
    if (!holdOpen_) file_->Close();
    return kDbLastGameOpen;
  }
  RenderGame(game);
  // A file that does not end its last line gets a line end first.
  uint64_t start = size_;
  std::string before = std::exchange(textBefore_, {});
  if (!before.empty() && before.back() != '\n' && before.back() != '\r') before += lineEnd_;
  if (!endsWithLineEnd_) before.insert(0, lineEnd_);
  scratch_.insert(0, before);
  start += before.size();
  const int64_t n = GameCount() + 1;
  int rc = WriteScratch(n);
  if (rc != 0) {
    // What was written of the game is cut off again: the file stays as it was.
    file_->SetSize(size_);
  } else {
    // The new game runs from its first tag to the end of the file; the map follows
    // when the file is read next.
    size_ += scratch_.size();
    if (!scratch_.empty()) endsWithLineEnd_ = scratch_.back() == '\n' || scratch_.back() == '\r';
    tail_ += scratch_;
    if (tail_.size() > kTailBytes) tail_.erase(0, tail_.size() - kTailBytes);
    offsets_[static_cast<size_t>(n)] = start;
    offsets_.push_back(size_);
    offsets_[0] = static_cast<uint64_t>(n + 1);
    ending_ = PgnGameFinder::Ending::kClosed;
  }
  if (holdOpen_) return rc;
  Restamp();
  if (file_->Close() != 0 && rc == 0) rc = PagedFile::kWriteError;
  return rc;
}

int FilePgn::ReplaceGame(int64_t k, const TQGame& game, bool readFromIt) {
  if (!file_ || k <= 0) return 1;
  if (k > GameCount()) return AppendGame(game);
  if (const int rc = OpenToWrite(false)) return rc;
  const int64_t start = GetGameOffset(k), end = GetGameOffset(k + 1);
  const int64_t old = end - start;
  // The old text goes back in when the new one cannot be written.
  const std::string oldText = GameText(k);
  if (start < 0 || old < 0 || static_cast<int64_t>(oldText.size()) != old) {
    if (!holdOpen_) file_->Close();
    return PagedFile::kReadError;
  }
  const uint64_t size = size_;
  int64_t length = RenderGame(game);
  const bool sameText = readFromIt && static_cast<size_t>(k) < readFrom_.size() &&
                        readFrom_[static_cast<size_t>(k)] == TextHash(oldText);
  if (sameText) {
    // The game as the program reads the old text: what the write-back compares with.
    TQGame asRead;
    const std::string utf8 = PgnTextIsUtf8(oldText, bom_) ? oldText : PgnTextToUtf8(oldText, bom_);
    ReadPgnGame(utf8, asRead, {path_, k, bom_, true});
    // Characters that only UTF-8 holds make the game's text UTF-8 throughout: an
    // 8-bit old text is written back converted, else the game would read as 8-bit.
    const bool wide = std::any_of(scratch_.begin(), scratch_.end(),
                                  [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
    scratch_ = RenderPgnGameInPlace(wide ? std::string_view(utf8) : std::string_view(oldText), asRead, game,
                                    lineEnd_);
    length = static_cast<int64_t>(scratch_.size());
  }
  const int64_t growth = length > old ? length - old : 0;
  int rc = 0;
  if (growth > 0) {
    if (const uint16_t moved = file_->MoveTail(static_cast<uint64_t>(end), growth)) {
      // The file grows before anything moves: when the disk is full the cut leaves it
      // as it was. A read or write error while the tail moves leaves it where it got.
      if (moved == 253 || moved == 252) file_->SetSize(size);
      rc = PagedFile::kWriteError;
    }
  } else if (length < old) {
    // Blanks and a line end keep the file a valid PGN text for other readers.
    std::string pad(static_cast<size_t>(old - length), ' ');
    if (pad.size() >= lineEnd_.size()) pad.replace(pad.size() - lineEnd_.size(), lineEnd_.size(), lineEnd_);
    scratch_ += pad;
  }
  if (rc == 0 && (rc = WriteScratch(k)) != 0) {
    scratch_ = oldText;
    WriteScratch(k);
    if (growth > 0 && file_->MoveTail(static_cast<uint64_t>(end + growth), -growth) == 0) file_->SetSize(size);
  }
  // The file is indexed again while this object still holds its lock. The games keep
  // their numbers and, but for game k, their texts.
  if (file_->WriteBack() != 0 && rc == 0) rc = PagedFile::kWriteError;
  std::vector<uint64_t> readFrom = std::move(readFrom_);
  Index();
  readFrom_ = std::move(readFrom);
  if (static_cast<size_t>(k) < readFrom_.size()) readFrom_[static_cast<size_t>(k)] = 0;
  if (rc == 0 && sameText) NoteRead(k, GameText(k));
  heldChecked_ = false;
  if (!holdOpen_) file_->Close();
  return rc;
}

}  // namespace zh
