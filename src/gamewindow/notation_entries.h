// Reading the laid-out notation as the notation window does: which entries are
// moves, where the current move stands, the span of the cursor mark, what a click
// on an entry does to the game, the cursor keys with their scrolling, the title
// lines and the context menu's rules.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/notation_layout.h"

namespace zh {

class TQGame;

// Not a move are brackets, labels, texts and their pieces, evaluations, times, the
// result, icons (fold marks among them), diagram marks and the game's start entry.
bool IsMoveEntry(const NotaEntry& entry);
// The zero-width entry of the game's start that the window's layout puts first.
inline bool IsStartEntry(const NotaEntry& entry) { return entry.ply == kNotaGameLevel && entry.flags == 0; }

// The context (with its variation path and indentation) an entry refers to.
const NotaContext* ContextOf(const FullNota& nota, const NotaEntry& entry);

struct NotaPoint {
  int row = 0;
  int x = 0;
  bool operator==(const NotaPoint&) const = default;
};

// The entry of the move last played on the board: the cursor's last move on exactly
// the cursor's variation path, or at the start of a variation (before its first move)
// the last move of the line it branches from. Its row and the x the list cursor takes
// (the row's indentation for a row's first entry, else the entry's middle). At the
// game's start, where the layout has a start entry, the place just left of it, where
// the mark covers nothing; without a start entry the first move of the path.
std::optional<NotaPoint> FindCurrentEntry(const FullNota& nota, const GameCursor& cursor);

// Where the cursor mark of a row and x is drawn: the last move entry whose left edge
// is not beyond x, up to a move or selectable entry that x falls into.
struct NotaSpan {
  int left = 0;
  int right = 0;  // inclusive
  bool empty = true;
};
NotaSpan GetCursorSpan(const FullNota& nota, int row, int x, bool selectable = true);

// What a click at x in a row did.
enum class NotaClick { kNothing, kMoved, kFolded };
// Moves the game to the clicked move (so that it is the last move played), to the
// move before a clicked number, text or bracket, before a selectable entry, or to the
// start; with `allowFold`, a click on a fold mark puts the game before that move and
// folds or unfolds its variations.
NotaClick GoToEntry(const FullNota& nota, GameCursor& cursor, int row, int x, bool allowFold,
                    bool selectable = true);

// The list as the cursor keys see it.
struct NotaView {
  int64_t top = 0;
  int visibleRows = 1;
  int32_t firstColumn = 0;
  int visibleColumns = 1;
  int32_t columnCount = 1;
  int charWidth = 1;
  int row = 0;
  int x = 0;  // layout x
};
// Bits of NotaStep::scrolled.
inline constexpr int kNotaScrolledRows = 1;
inline constexpr int kNotaScrolledColumns = 2;
struct NotaStep {
  bool found = false;
  int row = 0;
  int x = 0;
  int64_t top = 0;
  int32_t firstColumn = 0;
  int scrolled = 0;
};
// The next and the previous move entry from the view's row and x, across rows, with
// the top row and first column that show it: a row out of view comes to the middle
// of the page (as far as the rows reach); an x out of view moves the first column by
// one step, 1 below 4 visible columns, else half of them; a row's first entry puts x
// and the first column at 0.
NotaStep NextEntry(const FullNota& nota, const NotaView& view);
NotaStep PreviousEntry(const FullNota& nota, const NotaView& view);

// The two title lines as pieces of text, each in a row font of the list (0 bold,
// 2 the italic font in colour 2, 3 plain).
struct TitlePiece {
  std::string text;
  int font = 0;
  bool operator==(const TitlePiece&) const = default;
};
using TitleLine = std::vector<TitlePiece>;
std::array<TitleLine, 2> NotationTitleLines(const TQGame& game);
// The left edge of a centred title line.
int CentredTitleX(int titleWidth, int textWidth, int scrollOffset);

// The layout width for the window's output width.
int NotationLayoutWidth(int outputWidth);

// The context menu's items.
namespace nota_menu {
inline constexpr int kSearchPosition = 1;
inline constexpr int kDeleteVariation = 2;
inline constexpr int kPromoteVariation = 3;
inline constexpr int kRemoveCommentary = 4;
inline constexpr int kRemoveTimes = 5;
inline constexpr int kCutBefore = 6;
inline constexpr int kCutRest = 7;
inline constexpr int kEditTextBefore = 8;
inline constexpr int kEditTextAfter = 9;
inline constexpr int kMoveSymbols = 10;
inline constexpr int kEvalSymbols = 11;
inline constexpr int kMoveColour = 13;
inline constexpr int kDiagramMark = 14;
inline constexpr int kMaterial = 15;
inline constexpr int kFont = 17;
}  // namespace nota_menu

// When the menu opens and which items it enables.
struct NotationMenuRules {
  bool opens = true;
  bool inVariation = false;
  bool lineHasMoves = false;
  bool Enabled(int item) const;
};
NotationMenuRules GetNotationMenuRules(const GameCursor& cursor, bool processRunning);

// Item 4: to the start; every annotation and variation removed, the annotator's name
// emptied. Item 5: to the start; clock times and engine evaluations removed.
void RemoveCommentary(GameCursor& cursor);
void RemoveTimesAndEvaluations(GameCursor& cursor);

}  // namespace zh
