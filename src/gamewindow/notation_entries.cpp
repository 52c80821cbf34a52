#include "gamewindow/notation_entries.h"

#include <algorithm>

#include "database/game/annotation_set.h"
#include "database/game/annotation_values.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"

namespace zh {

namespace {

// A label carries slot bits beside its own; its own bit is the one no move has.
constexpr uint32_t kLabelBit = kNotaLabel & ~(kNotaSlot2 | kNotaSlot4 | 0x2000u);
constexpr uint32_t kNotAMove = kNotaBracket | kNotaClosing | kNotaPieceBefore | kNotaPieceAfter | kNotaTraining |
                               kNotaEval | kNotaResult | kNotaTextBefore | kNotaTextAfter | kNotaIconMask |
                               kNotaTime | kLabelBit | kNotaDiagram;
static_assert(kLabelBit == 0x4000000);
constexpr size_t kMaxNameLength = 99;

using Row = std::vector<NotaEntry>;

bool Ends(const NotaEntry& e) { return e.ply < 0; }

int EntryCount(const Row& row) {
  int n = 0;
  while (n < static_cast<int>(row.size()) && !Ends(row[n])) ++n;
  return n;
}

// An entry's left edge: the right edge of the one before, the row's indentation for
// the first.
int LeftOf(const FullNota& nota, const Row& row, int i) {
  if (i > 0) return row[i - 1].x;
  const NotaContext* context = ContextOf(nota, row[0]);
  return context ? context->indent : 0;
}

// A row walked up to x.
struct Walk {
  int taken = -1;       // the clicked move, a selected entry, or the last move passed
  int fell = -1;        // the first entry that x falls into
  bool selected = false;
};

Walk WalkRow(const FullNota& nota, const Row& row, int x, bool selectable) {
  Walk walk;
  int passed = -1;
  const int n = EntryCount(row);
  for (int i = 0; i < n; ++i) {
    const NotaEntry& e = row[i];
    const int left = LeftOf(nota, row, i);
    const bool inside = left <= x && x < e.x;
    if (inside && walk.fell < 0) walk.fell = i;
    if (IsMoveEntry(e) || IsStartEntry(e)) {
      if (left <= x) passed = i;
      if (inside) {
        walk.taken = i;
        return walk;
      }
    } else if (selectable && inside && (e.flags & kNotaTraining)) {
      walk.taken = i;
      walk.selected = true;
      return walk;
    }
  }
  walk.taken = passed;
  return walk;
}

// The path against the first `depth` lines of the stack.
bool SamePath(const CursorPath& path, const LineStack& lines, int depth) {
  if (static_cast<int>(path.steps.size()) != depth) return false;
  for (int i = 0; i < depth; ++i) {
    const LineStackEntry& entry = lines.Entry(i);
    if (path.steps[i].ply != entry.position.ply || path.steps[i].index != static_cast<int16_t>(entry.index))
      return false;
  }
  return true;
}

int Middle(const FullNota& nota, const Row& row, int i) { return (LeftOf(nota, row, i) + row[i].x) / 2; }

NotaStep Show(const FullNota& nota, const NotaView& view, int row, int i) {
  const Row& line = nota.Lines()[row];
  NotaStep step;
  step.found = true;
  step.row = row;
  step.top = view.top;
  step.firstColumn = view.firstColumn;
  if (row < view.top || row > view.top + view.visibleRows - 1) {
    // In the middle of the page, as far as the rows reach, never above the first.
    const int64_t count = static_cast<int64_t>(nota.Lines().size());
    step.top = std::max<int64_t>(0, std::min<int64_t>(row - view.visibleRows / 2, count - view.visibleRows + 1));
    step.scrolled |= kNotaScrolledRows;
  }
  if (i == 0) {
    step.x = 0;
    if (step.firstColumn != 0) step.scrolled |= kNotaScrolledColumns;
    step.firstColumn = 0;
    return step;
  }
  step.x = Middle(nota, line, i);
  const int column = step.x / std::max(1, view.charWidth);
  if (column < view.firstColumn || column >= view.firstColumn + view.visibleColumns) {
    const int by = view.visibleColumns < 4 ? 1 : view.visibleColumns / 2;
    int32_t first = view.firstColumn + (column < view.firstColumn ? -by : by);
    first = std::max(0, std::min(first, view.columnCount - by));
    if (first != view.firstColumn) step.scrolled |= kNotaScrolledColumns;
    step.firstColumn = first;
  }
  return step;
}

// The entry the x of a row stands on: the first whose right edge lies beyond x; the
// entry count when x lies beyond them all.
int EntryAt(const Row& row, int x) {
  const int n = EntryCount(row);
  for (int i = 0; i < n; ++i)
    if (x < row[i].x) return i;
  return n;
}

std::string Truncated(std::string text) {
  if (text.size() > kMaxNameLength) text.resize(kMaxNameLength);
  return text;
}

}  // namespace

bool IsMoveEntry(const NotaEntry& entry) {
  return entry.ply >= 0 && entry.ply != kNotaGameLevel && (entry.flags & kNotAMove) == 0;
}

const NotaContext* ContextOf(const FullNota& nota, const NotaEntry& entry) {
  int context = entry.ref;
  if (entry.flags & (kNotaPieceBefore | kNotaPieceAfter)) {
    if (entry.ref < 0 || entry.ref >= static_cast<int>(nota.Pieces().size())) return nullptr;
    context = nota.Pieces()[entry.ref].context;
  }
  if (context < 0 || context >= static_cast<int>(nota.Contexts().size())) return nullptr;
  return &nota.Contexts()[context];
}

std::optional<NotaPoint> FindCurrentEntry(const FullNota& nota, const GameCursor& cursor) {
  const auto& lines = nota.Lines();
  // At the start of a variation (before its first move) the board shows the position
  // where it branches: the last move played is the one of the line it branches from.
  const LineStack& stack = cursor.Lines();
  int depth = stack.Count();
  while (depth > 0 && stack.Entry(depth - 1).position.ply >= cursor.Ply()) --depth;
  // At the game's start the board shows no move played: where the layout has a start
  // entry, the place just left of it, which no entry covers, so that the mark covers
  // nothing (the zero-width start entry shares its x with the first move) and the next
  // entry is the first move.
  if (cursor.Ply() == 0 && !lines.empty() && EntryCount(lines[0]) > 0 && IsStartEntry(lines[0][0]))
    return NotaPoint{0, LeftOf(nota, lines[0], 0) - 1};
  if (cursor.Ply() == 0) depth = stack.Count();  // without a start entry: the first move of the path
  const int target = cursor.Ply() > 0 ? cursor.Ply() - 1 : 0;
  for (int r = 0; r < static_cast<int>(lines.size()); ++r) {
    const Row& row = lines[r];
    const int n = EntryCount(row);
    for (int i = 0; i < n; ++i) {
      const NotaEntry& e = row[i];
      if (e.ply != target || !IsMoveEntry(e)) continue;
      const NotaContext* context = ContextOf(nota, e);
      if (!context || !SamePath(context->path, stack, depth)) continue;
      return NotaPoint{r, i == 0 ? context->indent : Middle(nota, row, i)};
    }
  }
  return std::nullopt;
}

NotaSpan GetCursorSpan(const FullNota& nota, int row, int x, bool selectable) {
  if (row < 0 || row >= static_cast<int>(nota.Lines().size())) return {};
  const Row& line = nota.Lines()[row];
  const Walk walk = WalkRow(nota, line, x, selectable);
  if (walk.taken < 0 || !ContextOf(nota, line[walk.taken])) return {};
  const int left = LeftOf(nota, line, walk.taken);
  const int right = line[walk.taken].x;
  if (left >= right) return {};
  return NotaSpan{left, right - 1, false};
}

NotaClick GoToEntry(const FullNota& nota, GameCursor& cursor, int row, int x, bool allowFold, bool selectable) {
  if (row < 0 || row >= static_cast<int>(nota.Lines().size())) return NotaClick::kNothing;
  const Row& line = nota.Lines()[row];
  const Walk walk = WalkRow(nota, line, x, selectable);
  if (allowFold && walk.fell >= 0 && (line[walk.fell].flags & kNotaIconMask) == kNotaIconFold) {
    const NotaEntry& mark = line[walk.fell];
    const NotaContext* context = ContextOf(nota, mark);
    if (!context || context->path.Restore(cursor, mark.ply) != 0) return NotaClick::kNothing;
    GameMove* move = cursor.GetVariationsAt(mark.ply);
    if (!move || !move->variations) return NotaClick::kMoved;
    move->variations->flags ^= 1;
    return NotaClick::kFolded;
  }
  if (walk.taken < 0) return NotaClick::kNothing;
  const NotaEntry& e = line[walk.taken];
  if (IsStartEntry(e)) {
    cursor.Rewind();
    return NotaClick::kMoved;
  }
  const NotaContext* context = ContextOf(nota, e);
  if (!context) return NotaClick::kNothing;
  if (context->path.Restore(cursor, e.ply) != 0) return NotaClick::kNothing;
  if (!walk.selected) cursor.Forward();
  return NotaClick::kMoved;
}

NotaStep NextEntry(const FullNota& nota, const NotaView& view) {
  const auto& lines = nota.Lines();
  for (int r = std::max(0, view.row); r < static_cast<int>(lines.size()); ++r) {
    const Row& row = lines[r];
    const int from = r == view.row ? EntryAt(row, view.x) + 1 : 0;
    for (int i = from; i < EntryCount(row); ++i)
      if (IsMoveEntry(row[i])) return Show(nota, view, r, i);
  }
  return {};
}

NotaStep PreviousEntry(const FullNota& nota, const NotaView& view) {
  const auto& lines = nota.Lines();
  for (int r = std::min(view.row, static_cast<int>(lines.size()) - 1); r >= 0; --r) {
    const Row& row = lines[r];
    const int from = r == view.row ? EntryAt(row, view.x) - 1 : EntryCount(row) - 1;
    for (int i = from; i >= 0; --i)
      if (IsMoveEntry(row[i])) return Show(nota, view, r, i);
  }
  return {};
}

std::array<TitleLine, 2> NotationTitleLines(const TQGame& game) {
  const GameHeader& h = game.header;
  std::array<TitleLine, 2> lines;
  lines[0].push_back({Truncated(h.white.FullName()), 0});
  if (h.GetWhiteElo() != 0) lines[0].push_back({" " + std::to_string(h.GetWhiteElo()), 3});
  const std::string black = Truncated(h.black.FullName());
  if (!black.empty()) {
    lines[0].push_back({" - " + black, 0});
    if (h.GetBlackElo() != 0) lines[0].push_back({" " + std::to_string(h.GetBlackElo()), 3});
  }
  const std::string eco = h.GetEcoText();
  if (!eco.empty()) lines[1].push_back({eco + " ", 0});
  // A PGN game's Event that the title field could not hold is shown whole.
  const std::string event = h.EventText();
  lines[1].push_back({event != h.tournament.Title() ? event : h.tournament.DisplayText(), 3});
  if (h.GetDate() != 0) lines[1].push_back({" " + PackedDate{h.GetDate()}.Format(), 3});
  const std::string annotator = h.annotator.Name();
  if (!annotator.empty()) lines[1].push_back({" [" + annotator + "]", 2});
  return lines;
}

int CentredTitleX(int titleWidth, int textWidth, int scrollOffset) {
  return (textWidth < titleWidth ? (titleWidth - textWidth) / 2 : 0) - scrollOffset;
}

int NotationLayoutWidth(int outputWidth) { return outputWidth < 86 ? 60 : outputWidth - 25; }

bool NotationMenuRules::Enabled(int item) const {
  using namespace nota_menu;
  switch (item) {
    case kDeleteVariation:
    case kPromoteVariation:
      return inVariation;
    case kRemoveCommentary:
    case kRemoveTimes:
    case kCutBefore:
    case kCutRest:
    case kMoveSymbols:
    case kEvalSymbols:
    case kMoveColour:
      return lineHasMoves;
    default:
      return true;
  }
}

NotationMenuRules GetNotationMenuRules(const GameCursor& cursor, bool processRunning) {
  NotationMenuRules rules;
  rules.opens = !processRunning;
  rules.inVariation = cursor.Lines().Count() > 0;
  rules.lineHasMoves = cursor.LineEnd() > 0;
  return rules;
}

void RemoveCommentary(GameCursor& cursor) {
  TQGame* game = cursor.Game();
  if (!game) return;
  cursor.Rewind();
  game->body.RemoveAnnotations(-1, true);
  game->header.annotator.SetName("");
}

void RemoveTimesAndEvaluations(GameCursor& cursor) {
  TQGame* game = cursor.Game();
  if (!game) return;
  cursor.Rewind();
  game->body.RemoveAnnotations(kClockTimeAnnotation, false);
  game->body.RemoveAnnotations(kEngineEvalAnnotation, false);
}

}  // namespace zh
