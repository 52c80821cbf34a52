// The common base of the file databases (header set, old single-file format, PGN). It
// owns a database's classification keys, search boosters and theme-mask companions,
// and carries the generic copy of item ranges between any two formats and the generic
// search loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/rules/board.h"
#include "core/rules/game_move.h"
#include "database/database.h"
#include "database/search_mask.h"

namespace zh {

class GameCursor;
class KeyFile;
class OpeningsBooster;
class PositionTree;
class SearchBooster;
class ThemeMasks;

// What a header set estimates for count more items: 220 bytes each, in 64 bits.
int64_t HeaderSetSizeEstimate(int count);

// The trace the generic search fills: the start board, then each main-line move with
// the side that made it (0 White).
class MainLineTrace final : public TraceSink {
 public:
  void Start(const Board& board) override;
  void AppendMove(const GameMove& move, int sideToMove) override;
  bool WantsMore() const override { return men >= menFloor; }

  Board start;
  int men = 0;  // on the board after the traced moves
  std::vector<GameMove> moves;
  std::vector<int> sides;
};

// The position criteria on a traced main line: the combined test, or the material,
// motif and manoeuvre tests that are on, each needing a ply, keeping the smallest.
int MatchTracedPositions(const SearchCriteria& mask, const TraceSink& trace);
// The final-position test on the position after the main line's last move; no match
// for a game without moves.
int MatchFinalPosition(const SearchCriteria& mask, TQGame& game);

class TQFileDatabase : public Database {
 public:
  enum Kind : int32_t { kHeaderSet = 1, kOldFormat = 2, kPgn = 3 };

  TQFileDatabase(std::string basePath, int32_t kind);
  ~TQFileDatabase() override;

  // Clears the update flag, then flushes.
  void EndUpdate() override;
  // Checks the disk at the start of an update, then copies by the source's format:
  // different kinds always item by item (CopyGeneric).
  int CopyGameRange(Database& source, int first, int& last, CopyOptions& options) override;
  TQFileDatabase* AsFileDatabase() override;
  bool CapabilityD() const override;
  std::unique_ptr<std::vector<int32_t>> Sort(int criterion) override;
  int Reorganise(const std::vector<int32_t>& kept, bool compactLibraries,
                 bool countLibraryReferences) override;
  // The search loop: SearchBegin, SearchNext per candidate (polling every 250), SearchEnd.
  std::unique_ptr<SortedLONGArr> Search(SearchCriteria& mask, const SortedLONGArr* list) override;

  virtual int AppendHeader(int& n, GameHeader& header) = 0;
  virtual int AppendGame(TQGame& game) = 0;
  virtual int ReplaceGame(int n, TQGame& game) = 0;
  // 0 missing, 1 read-only, 3 read and write.
  virtual int GetAccess() = 0;
  virtual int ReservedCheck(int a, int b, int c, int d);
  virtual void FlushAll() = 0;
  // FlushAll, then makes the stored items durable (they survive a power loss once
  // this answers 0); the user's single saves call it. A format that keeps no such
  // promise only flushes.
  virtual int SyncToDisk() {
    FlushAll();
    return 0;
  }
  virtual int64_t TotalFileSize() = 0;
  virtual std::string GetFullFilePath() const = 0;
  // The names of the database's files whose stored end or count disagreed with the
  // file's size when they were opened (damage: nothing is written below such a file's
  // real end); empty when all agree.
  virtual std::vector<std::string> FilesWithWrongEnd() { return {}; }
  // The keys, position trees and boosters beside the database whose stored count
  // disagrees with their file (a booster: only a count past the file).
  std::vector<std::string> SideFilesWithWrongCount();
  // Lines that say what the open made of such damage (the games it listed again);
  // empty when there is nothing to say.
  virtual std::vector<std::string> WrongEndDetails() { return {}; }
  // Kinds of data (a format's own bits) that the games appended by copies since the
  // last call could not keep in this format; cleared by the call.
  uint32_t TakeFormatLosses() { return std::exchange(formatLosses_, 0u); }
  // The names of the tags (kLostTags) that those games held, each once, in the order
  // met; cleared by the call.
  std::vector<std::string> TakeLostTagNames() { return std::exchange(lostTagNames_, {}); }
  // The names of the tags (kLostReadTags) that the reader did not keep of those games.
  std::vector<std::string> TakeDroppedTagNames() { return std::exchange(droppedTagNames_, {}); }
  // How many of those games lost their Event or Site in part (kLostEventSite), and how
  // many had characters stored as '?' (kLostCharacters); cleared by the call.
  std::pair<int64_t, int64_t> TakeTextLossGames() {
    return {std::exchange(eventSiteGames_, 0), std::exchange(characterGames_, 0)};
  }
  // The comments of the game stored last (appended or replaced) that the format held
  // only in part; each such game has its line in the technical log.
  int CutTextsOfLastStored() const { return lastCutTexts_; }
  virtual int CopyFromTqg(Database& source, int first, int& last, CopyOptions& options);
  virtual int CopyFromTqf(Database& source, int first, int& last, CopyOptions& options);
  virtual int CopyFromPgn(Database& source, int first, int& last, CopyOptions& options);
  // One item at a time between any two formats; unreadable items are logged and
  // skipped, a failed append stops with 11.
  virtual int CopyGeneric(Database& source, int first, int& last, CopyOptions& options);
  virtual void SetDeferredWrite(bool on) = 0;

  // At the start of an update: asks whether to go on when the drive seems too small
  // for count more items. 0 go on, 1 cancelled.
  int CheckDiskSpace(Database& source, int count);
  int32_t GetKind() const { return kind_; }
  bool IsUpdating() const { return updateFlag_ != 0; }

  // Keys (file_database_keys.cpp). Kinds: 4 openings key with its position index,
  // 0x200000 theme, 0x400000 strategy, 0x800000 tactics, 0x1000000 endgame, and 16, 32,
  // 64, 128. OpenKey closes the slot, then opens the key: 0, 4 for another kind, 5 out
  // of memory, else the key's own status (the slot stays null).
  int OpenKey(int32_t kind);
  // Only kind 4 closes anything (the openings key and its index); 0.
  int CloseKey(int32_t kind);
  // True when the key (for kind 4 with its index) is open, or both of its files exist
  // and it opens; false for other kinds and databases without keys.
  bool EnsureKeyOpen(int32_t kind);
  // 4 when kinds asks for the openings key and it is open, with its index, and holds
  // entries; else 0.
  int GetUsableKeys(int kinds) override;
  // After a reorganisation: `kept` lists the 0-based indexes of the items kept, in
  // their new order; every existing key renumbers its games. 0.
  int RenumberKeys(const std::vector<int32_t>& kept);
  // The open key of a kind, null while closed.
  KeyFile* Key(int32_t kind);
  PositionTree* OpeningsIndex() { return openingsIndex_.get(); }
  // Writes back every open key, index and booster; the first failure code.
  int FlushKeys();

  // Boosters: .tqb (.cgi in the old format) and .tqo (header sets). 0, or 9 when the
  // file cannot be had; an open booster stays. A search booster found on disk is
  // opened only when it agrees with the games (SearchBooster::AgreesWith): one that
  // does not is left alone and the searches go without it.
  int OpenSearchBooster(bool create);
  int OpenOpeningsBooster(bool create);
  SearchBooster* GetSearchBooster() { return searchBooster_.get(); }
  OpeningsBooster* GetOpeningsBooster() { return openingsBooster_.get(); }

  // Files game n under the deepest openings-key entry its main line reaches, from the
  // line's end (the game read to the index depth) or from `ply` of the cursor's line.
  // The result of adding it, 1 when no position is in the key, -100 without key or
  // index, -102 a lookup error, -103 an entry error; 16 bits.
  int ClassifyGame(TQGame& game, int n);
  int ClassifyGame(GameCursor& cursor, int ply, int n);
  // The entry of the deepest known position of the cursor's line: -100 without key,
  // -101 when the index depth cannot be read, -102, -103, or -1 when none.
  int FindKeyEntry(GameCursor& cursor);
  // The plies a game is read to for classifying: the index depth, the whole main line
  // (600) for depth 0; -101 without an index.
  int KeyIndexPlies();
  // A game just stored as item n (appended, or in place of item n when `replaced`):
  // when the set has an openings key (both of its files), the game is filed under its
  // entry, the key being opened when it is closed; a replaced game first leaves the
  // entries it was filed in. 0 when filed, when no position of it is in the key or
  // when the set has no key; otherwise the failure's code, and the user is told: at
  // once, or during a copy (KeyFilingBatch) once for all games of the copy.
  int FileStoredGame(TQGame& game, int n, bool replaced);
  // Items first to last as stored by a copy, read back to the key's depth and filed.
  void FileStoredGames(int first, int last);
  // While one is held, the failures of FileStoredGame are counted and said once, when
  // the last is let go.
  class KeyFilingBatch {
   public:
    explicit KeyFilingBatch(TQFileDatabase& database);
    ~KeyFilingBatch();
    KeyFilingBatch(const KeyFilingBatch&) = delete;
    KeyFilingBatch& operator=(const KeyFilingBatch&) = delete;

   private:
    TQFileDatabase& database_;
  };

 protected:
  // What became of one item of an item-by-item copy.
  enum class ItemCopy { kCopied, kUnreadable, kNotStored };
  // Reads item n of the source into the work game and appends it; a text becomes a
  // game. An append that fails leaves its code in `refusal_`.
  virtual ItemCopy CopyItem(Database& source, int n, TQGame& game);
  // The work game emptied of the previous item before the next is read into it: an
  // item that fails half-way keeps nothing of another.
  static void ForgetPreviousItem(TQGame& game);
  // Free space in KiB of the drive holding the database.
  virtual uint64_t FreeDiskSpaceKB() const;
  // The work objects of a copy or search; null when no memory is left.
  virtual std::unique_ptr<TQGame> MakeWorkGame() const;
  virtual std::unique_ptr<TraceSink> MakeWorkTrace() const;
  // The trace of one scan: the mask's own when position criteria are on and it gives
  // one, else the work trace.
  std::unique_ptr<TraceSink> MakeSearchTrace(const SearchCriteria& mask) const;
  // OpenSearchBooster, with the check of a found booster when `checked`.
  int OpenSearchBoosterFile(bool create, bool checked);
  // The cheap check of a search booster against the games: their count, and the first
  // and last record against the main lines of their games.
  bool SearchBoosterAgrees(SearchBooster& booster);
  // Runs a change of the file set as one transaction; a derived class with a journal
  // rolls back on a non-zero code. Here: the change alone.
  virtual int RunFileChange(const std::function<int()>& change);
  // Whether the openings key's file is on disk, its extension in any case.
  bool OpeningsKeyOnDisk();

  // The slot of a key kind and of its theme masks; null for other kinds. A theme-mask
  // set is made and edited only by an editor of theme keys, which the program does not
  // have: nothing fills the mask slots, and reopening or closing a key closes what a
  // slot holds (writing unwritten changes).
  std::unique_ptr<KeyFile>* KeySlot(int32_t kind);
  std::unique_ptr<ThemeMasks>* MaskSlot(int32_t kind);

  int32_t kind_;
  // Keys, in this order: openings key and its position index, a reserved slot, the key
  // of kind 32, the theme, strategy, tactics and endgame keys, the keys of kinds 64, 16
  // and 128. Null while closed.
  std::unique_ptr<KeyFile> openingsKey_;
  std::unique_ptr<PositionTree> openingsIndex_;
  void* reservedKey_ = nullptr;
  std::unique_ptr<KeyFile> key32_;
  std::unique_ptr<KeyFile> themeKey_;
  std::unique_ptr<KeyFile> strategyKey_;
  std::unique_ptr<KeyFile> tacticsKey_;
  std::unique_ptr<KeyFile> endgameKey_;
  std::unique_ptr<KeyFile> key64_;
  std::unique_ptr<KeyFile> key16_;
  std::unique_ptr<KeyFile> key128_;
  // The change time (ns) of the set's folder when a look found no openings key in it
  // long enough after that change; -1 when no such look is known.
  int64_t keylessFolderTime_ = -1;
  // Boosters: .tqb (.cgi for the old format) and .tqo, opened on demand.
  std::unique_ptr<SearchBooster> searchBooster_;
  std::unique_ptr<OpeningsBooster> openingsBooster_;
  // The theme-mask sets beside the theme, strategy, tactics and endgame keys.
  std::unique_ptr<ThemeMasks> themeMasks_;
  std::unique_ptr<ThemeMasks> strategyMasks_;
  std::unique_ptr<ThemeMasks> tacticsMasks_;
  std::unique_ptr<ThemeMasks> endgameMasks_;
  int32_t reservedFile_ = 0;
  int32_t updateFlag_ = 0;  // set by CheckDiskSpace, cleared by EndUpdate
  // Key filing during a copy: the batches held, the games not filed, the first of them
  // and its code.
  int keyFilingBatches_ = 0;
  int keyFilingFailures_ = 0;
  int firstUnfiledGame_ = 0;
  int firstUnfiledCode_ = 0;
  int refusal_ = kDbDone;   // why the last append of a copy failed
  uint32_t formatLosses_ = 0;  // see TakeFormatLosses
  std::vector<std::string> lostTagNames_;  // see TakeLostTagNames
  std::vector<std::string> droppedTagNames_;  // see TakeDroppedTagNames
  int64_t eventSiteGames_ = 0;   // see TakeTextLossGames
  int64_t characterGames_ = 0;
  int lastCutTexts_ = 0;                  // see CutTextsOfLastStored
  int64_t cutCopies_ = 0;                 // copied games stored with a comment cut
  // Adds what the format could not keep of game n of `source`, just stored.
  void NoteFormatLosses(const TQGame& game, Database& source, int n);
  // Sets CutTextsOfLastStored for game n and logs a cut.
  void NoteCutTexts(int cut, int n);
  // What the format would lose of a game; 0 where it keeps everything.
  virtual uint32_t FormatLosses(const TQGame&) { return 0; }
};

}  // namespace zh
