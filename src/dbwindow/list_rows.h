// The texts of one row of a database list, in its three layouts, and the layouts of
// the rows on the screen. The windows draw these texts at their columns.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zh {

class GameHeader;

// Row layouts: 0 the header columns, 1 names with moves, 2 moves only.
inline constexpr int kHeaderLayout = 0;
inline constexpr int kNamesMovesLayout = 1;
inline constexpr int kMovesLayout = 2;
// Moves drawn in a move layout at most, and the characters of their text.
inline constexpr int kMaxRowPlies = 50;
inline constexpr int kMaxMoveChars = 70;

// What the header layout shows of a record (UTF-8).
struct RowTexts {
  bool readError = false;  // then only `white` is set: "Read error" directly followed by the number
  bool deleted = false;    // drawn in the font for deleted games
  bool isGame = false;
  std::string white;       // the white name, or a text item's title
  int whiteElo = 0;
  std::string black;       // empty: no "-" and no black name
  int blackElo = 0;
  std::string tournament;  // the tournament column
  std::string flags;       // the flag letters
  std::string year;        // empty when the date is not set
  std::string eco;
  bool centreEco = false;  // an ECO text of four or more characters is centred
  std::string result;      // "Text" for a text item
  uint16_t medals = 0;
  int moves = 0;
};

struct RowOptions {
  int firstNameLength = 99;
  bool showSource = false;
  bool showAnnotator = true;
};

// The text of an unreadable record: "Read error" directly followed by its number.
std::string ReadErrorText(int64_t number);

// The header layout of a record whose header was read.
RowTexts HeaderRowTexts(const GameHeader& header, const RowOptions& options);

// The tournament column: the title, the round as " (r)", " (r.s)" or " [s]", the
// source after ";" and the annotator in brackets when switched on.
std::string TournamentColumn(const GameHeader& header, const RowOptions& options);

// The flag letters of the flag word F and its level word L.
std::string FlagLetters(uint32_t flags, uint32_t levels);

// Layout 1's line before the moves: "white-black", two blanks and the year, two
// blanks and the ECO text.
std::string NamesLine(const GameHeader& header, int firstNameLength);

// The layouts of the first 300 screen rows.
class RowLayouts {
 public:
  static constexpr int kRows = 300;

  RowLayouts() { layouts_.fill(kHeaderLayout); }
  // The layout of a screen row; -1 beyond the 300th (such a row is not drawn).
  int Of(int64_t screenRow) const;
  void Set(int64_t screenRow, int layout);
  void SetAll(int layout) { layouts_.fill(static_cast<uint16_t>(layout)); }
  // When at least one row has layout 0, all rows get it; otherwise nothing changes.
  void Reset();
  // The first row's layout steps 0 -> 2 -> 1 -> 0; all rows take it. The new layout.
  int CycleAll();
  // One row steps the same way (games list) or the other way (key list); false beyond
  // the 300th row.
  bool CycleRow(int64_t screenRow);
  bool CycleRowBack(int64_t screenRow);

 private:
  std::array<uint16_t, kRows> layouts_;
};

}  // namespace zh
