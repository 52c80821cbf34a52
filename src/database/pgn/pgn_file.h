// A PGN file as a game file: games numbered from 1 in file order, read on demand
// through an index of 64-bit game offsets that lives in memory only (nothing is
// written beside the user's file, so a file in a read-only folder opens and files
// over 4 GiB work), and games written as PGN text appended or put in place of one.
//
// Another program may write the same file between two saves. Every write takes the
// file's lock and first checks that the file still ends where the index ends (its
// identity, size, change time and last bytes as this object last saw them): a save
// never writes over bytes that it did not index. A file that only grew by whole games
// after that end has them indexed and the game appended after them; any other change
// refuses the write, and the file is indexed again as it now stands. A file whose last
// game ends inside a comment, a variation or its tags gets no game after it: that game
// would be read as part of the last one.
//
// Games are read with pread from a descriptor of the file as indexed, never through a
// map: another program may cut or rewrite the file at any moment, and a game that is
// no longer there then reads short, as a read error.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "database/pgn/pgn_game_finder.h"

namespace zh {

class GameHeader;
class PagedFile;
class TQGame;

class FilePgn {
 public:
  // Opens (or, with create, makes) the file and indexes its games.
  FilePgn(std::string path, bool writable, bool create = false);
  ~FilePgn();
  FilePgn(const FilePgn&) = delete;
  FilePgn& operator=(const FilePgn&) = delete;

  // 0 opened, 2 created, else the open error (kDbUtf16Text for a UTF-16 text, which
  // is neither indexed nor written).
  int GetError() const { return state_; }
  const std::string& Path() const { return path_; }
  int64_t GameCount() const { return static_cast<int64_t>(offsets_.size()) - 2; }
  // Games read whole that lost something on the way (each also has a log line).
  int64_t LossyGameCount() const { return static_cast<int64_t>(lossyGames_.size()); }
  bool IsLossy(int64_t k) const { return lossyGames_.count(k) != 0; }
  // Entry 0 is the number of games + 1, entry k the start of game k, the entry after
  // the last game the file size; -1 outside.
  int64_t GetGameOffset(int64_t k) const;
  int SetGameOffset(int64_t k, int64_t offset);

  // 0, or 1 for a number outside 1..GameCount().
  int ReadHeader(int64_t k, GameHeader& header);
  int ReadGame(int64_t k, TQGame& game);
  // Header and main line only.
  int ReadGameBody(int64_t k, TQGame& game);
  // 0 missing, 1 read-only (or opened for reading), 3 read and write.
  int GetAccess() const;
  // Bytes of the file as indexed, appended games included.
  int64_t FileSize() const { return static_cast<int64_t>(size_); }
  // The text of game k as it stands in the file.
  std::string GameText(int64_t k) const;

  // Renders the game into the scratch text, in the line ends of the file's text (CR LF
  // for a file without any); its length.
  int64_t RenderGame(const TQGame& game);
  // Appends the game after the last one (after the games that another program appended
  // meanwhile); 0, 1 when the file cannot be written, 7 when another program holds it,
  // 13 when another program changed it otherwise, 15 when its last game ends inside a
  // comment, a variation or its tags (nothing written), or 11 when the write fails, the
  // file then cut back to what it was.
  int AppendGame(const TQGame& game);
  // The text before the first game (comments, '%' lines; no game holds it) as UTF-8,
  // without the byte-order mark; empty when there are only blanks.
  std::string LeadingText() const;
  // Text that the next AppendGame writes before its game (from a line start; the game
  // then starts after it), as the leading text of a copied file; cleared by that append
  // and by EndAppends.
  void SetTextBeforeNextGame(std::string text) { textBefore_ = std::move(text); }
  // Indexes the file again when another program changed it since it was indexed.
  void Refresh();
  // A run of appends keeps the file open (and locked) between games, so that an
  // export is one sequential write; EndAppends closes it again. Each game is still
  // written when it is appended.
  void BeginAppends() { holdOpen_ = true; }
  void EndAppends();
  // Puts the game in place of game k (k past the last appends): a longer text moves the
  // later games, a shorter one leaves its span padded with blanks and a line end. 0, 1
  // when the file cannot be written, 7 or 13 as for AppendGame (any change by another
  // program refuses), 12 when the old game cannot be read, or 11 when the write fails:
  // the old game then stands as it was. With `readFromIt`, the game is the one this file's
  // game k was read into: when game k still has the text it was read from, the text
  // written keeps what the file held for it and the program did not change (tags outside
  // the reader's table, values longer than the game record's fields, characters outside
  // its code page, the FEN as written; see pgn_write_back.h).
  int ReplaceGame(int64_t k, const TQGame& game, bool readFromIt = false);

 private:
  // Opens the file under its lock for a write and checks it against the index (see
  // the top of this file); 0, or the refusal's code with the file closed again unless
  // a run of appends holds it.
  int OpenToWrite(bool appending);
  // The index after Index() keeps the old games where they were and the file only grew
  // by whole games (or blanks) after the old end.
  bool GrewByGames(const std::vector<uint64_t>& old, uint64_t oldEnd, const std::string& oldTail) const;
  // Takes the file's identity and change time while this object holds its lock after
  // its own write; the index then describes the file.
  void Restamp();
  void Remember(const struct stat& st);
  // Writes the scratch text at the offset of entry k and leaves the file open.
  int WriteScratch(int64_t k);
  std::set<int64_t> lossyGames_;
  // Opens the file for reading and finds its games again.
  void Index();
  // Reads the file from its start, chunk by chunk, into the index; false for a UTF-16
  // text.
  bool IndexText(uint64_t size, PgnGameFinder& finder);
  // Bytes [from, to) of the file as indexed; false when they cannot all be read.
  bool ReadBytes(uint64_t from, uint64_t to, std::string& bytes) const;
  // Game k's text as UTF-8 in `text`: its bytes, converted when they are not UTF-8;
  // false when they can no longer be read whole.
  bool GameUtf8(int64_t k, std::string& text);
  // Notes the bytes that game k was read from.
  void NoteRead(int64_t k, std::string_view bytes);
  void CloseReader();

  std::string path_;
  bool writable_;
  int state_ = 0;
  bool bom_ = false;
  // The first bytes hold NULs: the file is read, never written.
  bool nulStart_ = false;
  int reader_ = -1;  // the file as indexed, open for reading
  // How the file's text ends: a game appended after an open comment, variation or tag
  // section would not be read back.
  PgnGameFinder::Ending ending_ = PgnGameFinder::Ending::kClosed;
  std::string text_;  // the game read last
  // A hash of the bytes that each game was last read from (0: not read); cleared when
  // the file is indexed anew after another program changed it.
  std::vector<uint64_t> readFrom_;
  bool holdOpen_ = false;
  bool heldChecked_ = false;  // a run of appends checked the file under its lock
  uint64_t size_ = 0;              // the indexed end of the file
  bool endsWithLineEnd_ = true;    // the last byte is CR or LF, or the file is empty
  std::string lineEnd_ = "\r\n";    // the line end of the file's text
  std::vector<uint64_t> offsets_;  // games + 1, each game's start, the file size
  // The file as the index describes it: identity, change time and the bytes before
  // the indexed end.
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  int64_t changed_ = 0;  // ns
  std::string tail_;
  std::string scratch_;
  std::string textBefore_;  // see SetTextBeforeNextGame
  std::unique_ptr<PagedFile> file_;
};

}  // namespace zh
