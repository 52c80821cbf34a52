// The rows of one screen of a key list: the up row (value 0 in row 0, on every screen
// but the root), the entry's sub-entries (their entry numbers with kSubEntryBit) and
// its games, each with the ply at which a filtered game matched; at most 6000 rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/keys/key_file.h"

namespace zh {

class Database;
class SearchCriteria;
class TQFileDatabase;

class KeyListRows {
 public:
  static constexpr int kMaxRows = 6000;
  // The games of an entry are counted up to this number.
  static constexpr int32_t kCountLimit = 9999;
  // Rows between two polls of the stop question while filtering.
  static constexpr int kPollRows = 20;

  KeyListRows();

  // Lists an entry: the up row when entry >= 1, the sub-entries, then (unless
  // entriesOnly) the games, cut at kMaxRows. 0, or the key's error (the rows empty).
  int List(KeyFile& key, uint32_t entry, bool entriesOnly);
  // Keeps the up and sub-entry rows and the game rows for which `match` answers a ply
  // (kNoMatchingPly drops the game), in order; `stop` is asked every kPollRows game
  // rows and ends the pass (the rows not yet tested are dropped). `progress` hears the
  // number of rows kept after each kept game. False when stopped.
  bool Filter(const std::function<int32_t(uint32_t game)>& match, const std::function<bool()>& stop,
              const std::function<void(int kept)>& progress = {});

  // The game whose moves title the openings key's screen: of the game rows at odd row
  // indexes, the first six are examined; the one with the lowest classification ply
  // below 999 (the first on a tie). `sameEco` tells whether all examined games carry
  // one ECO code. row -1 when no game qualifies.
  struct TitleChoice {
    int row = -1;
    int ply = 0;
    bool sameEco = true;
  };
  TitleChoice ChooseTitleGame(const std::function<int(uint32_t game)>& classificationPly,
                              const std::function<uint16_t(uint32_t game)>& eco) const;

  // The root's lone sub-entry that is shown at once in its place, or -1: only for
  // entry 0 whose one row is a sub-entry, and only before any entry was shown.
  int64_t LoneRootEntry(uint32_t entry, bool shownBefore) const;

  // The next game row after (forward) or before `row`; past the last game row the
  // first one (and back from the first the last), with `wrapped` set. -1 without games.
  int StepGame(int row, bool forward, bool& wrapped) const;
  // The row of a sub-entry, or -1.
  int RowOfEntry(uint32_t entry) const;

  int Count() const { return static_cast<int>(rows_.size()); }
  uint32_t Value(int row) const { return row >= 0 && row < Count() ? rows_[static_cast<size_t>(row)] : 0; }
  int32_t Ply(int row) const { return row >= 0 && row < Count() ? plies_[static_cast<size_t>(row)] : 0; }
  bool HasUpRow() const { return upRow_; }
  bool IsUpRow(int row) const { return upRow_ && row == 0; }
  bool IsEntryRow(int row) const { return !IsUpRow(row) && (Value(row) & kSubEntryBit) != 0; }
  bool IsGameRow(int row) const { return row >= 0 && row < Count() && !IsUpRow(row) && !IsEntryRow(row); }
  uint32_t EntryOf(int row) const { return Value(row) & ~kSubEntryBit; }
  size_t Capacity() const { return rows_.capacity(); }

  // What follows an entry's title when counts are shown: " (n)", or " (n..)" when the
  // entry has sub-entries of its own; n counted up to kCountLimit.
  static std::string CountText(KeyFile& key, uint32_t entry);

 private:
  std::vector<uint32_t> rows_;
  std::vector<int32_t> plies_;
  bool upRow_ = false;
};

// The openings key's kind.
inline constexpr int32_t kOpeningsKeyKind = 4;
// A classification ply for a game that reaches no key position.
inline constexpr int kNoKeyPly = 999;

// The ply at which a game reaches its position in the openings key: 1 for other kinds
// and without a position index, kNoKeyPly when it reaches none or cannot be read.
int KeyClassificationPly(TQFileDatabase& file, int32_t kind, int32_t game);

// The title line of an openings-key screen for its chosen game: the ECO text and three
// blanks when all examined games shared it, then the moves up to the ply; "" when the
// game cannot be read.
std::string KeyTitleLine(Database& database, uint32_t game, const KeyListRows::TitleChoice& choice);

// What an entry row shows before its count: the entry's title, and after a title that
// is an opening code alone ("B20") the name of that code's opening.
std::string KeyEntryLabel(const std::string& title);

// The ply a key-list game is loaded at: the larger of the match ply (filtered screens)
// and the move plies; on the openings key a result of 1 asks `classificationPly`.
int32_t KeyLoadPly(int32_t matchPly, int32_t movePlies, bool openingsKey, const std::function<int()>& classificationPly);

// The filter pass of a screen against a mask as the one long job named `job`: false
// (nothing filtered) when the job is refused. `stop` is asked at each poll besides the
// application; `kept` hears the rows kept and whether a redraw is due.
bool FilterKeyRows(KeyListRows& rows, Database& database, SearchCriteria& mask, const std::string& job,
                   const std::function<bool()>& stop, const std::function<void(int kept, bool redraw)>& kept);

}  // namespace zh
