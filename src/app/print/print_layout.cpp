/*
 * Lays games, game lists and single diagrams out on printed pages. A job starts with NewPage and
 * StartColumns; after that x_ and y_ are the pen, moved down the column by whatever is drawn, and
 * NextColumn turns the page after the last column. Boards that do not fit wait in pending_ and are
 * drawn at the top of a later column or after the game's last line. Layout is in points, while
 * boards are drawn in device pixels, so their heights are converted back and rounded up to whole
 * lines.
 */
#include "app/print/print_layout.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <string_view>

#include "shell/app_params.h"
#include "shell/gui_tables.h"
#include "shell/message_ids.h"
#include "core/rules/notation.h"
#include "core/services.h"
#include "database/database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/storage/file_fault_text.h"
#include "core/toolbox/file_fault.h"

namespace zh {
namespace {

std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[128];
  const size_t n = std::strftime(buffer, sizeof buffer, "%x", &local);
  return std::string(buffer, n);
}

// "DD.MM.YYYY"; a part that is not known prints as question marks.
std::string DateText(uint32_t date) {
  const unsigned day = date & 31, month = (date >> 5) & 15, year = date >> 9;
  const auto part = [](unsigned value, size_t width) {
    if (value == 0) return std::string(width, '?');
    const std::string digits = std::to_string(value);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
  };
  return part(day, 2) + "." + part(month, 2) + "." + part(year, 4);
}

}  // namespace

// Picks the bitmap set and whole-number enlargement for a board of n pixels. Boards can be
// multiples of 256, 320 or 512 pixels, and the smallest remainder wins; the added 16 or 20 lets a
// size just short of a multiple round up. For n = 650 the remainders are 154, 30 and 154, so the
// 40 pixel set is doubled to squares of 80, a board of 640. When 256 and 512 tie, the larger
// bitmap is taken. Below 128 pixels no bitmap fits, and callers draw nothing for a negative set.
DiagramScale ChooseDiagramScale(int n) {
  if (n < 128) return {};
  if (n < 256) return {0, 1, 16};
  const int r256 = (n + 16) % 256, r320 = (n + 20) % 320, r512 = (n + 16) % 512;
  if (r512 <= r320 && r512 <= r256) return {3, (n + 16) / 512, 64 * ((n + 16) / 512)};
  if (r256 < r320) return {1, (n + 16) / 256, 32 * ((n + 16) / 256)};
  return {2, (n + 20) / 320, 40 * ((n + 20) / 320)};
}

PrintLayout::PrintLayout(PrintDevice& device, const AppParams& app) : device_(device), app_(app) {
  ComputePageGeometry();
  SetPrintFont(app.fontNota);
}

void PrintLayout::SetPrintFont(const FontSpec& font) {
  printFont_ = PrintFont{std::string(DisplayFace(font.face)), font.height > 0 ? font.height : 10};
  device_.SetFont(printFont_);
  indent = static_cast<int16_t>(device_.TextWidth(" "));
  // At least 1, because RoundUpToLine divides by it.
  lineHeight = static_cast<int16_t>(std::max(1, device_.LineHeight()));
  // The title and page-number rows are reserved in lines of this font.
  ComputePageGeometry();
}

// The font is set again because indent and line height are measured on the device, and another
// printer may give other values.
void PrintLayout::AfterPrinterSetup() {
  ComputePageGeometry();
  SetPrintFont(FontSpec{printFont_.face, 0, printFont_.height});
}

// Works out the text area in coordinates of the printable area. Top and bottom start from the
// margins on each call, so repeated calls do not add up the rows reserved for titles and page
// numbers.
void PrintLayout::ComputePageGeometry() {
  const PaperGeometry g = device_.Geometry();
  PageLayout& p = page;
  p.paperWidth = static_cast<int16_t>(g.paperWidth);
  p.paperHeight = static_cast<int16_t>(g.paperHeight);
  int textWidth = g.printableWidth, textHeight = g.printableHeight;
  const int ox = g.offsetX, oy = g.offsetY;
  // Margins count from the paper's edge but drawing starts at the printable area, so its offset is
  // taken off. With paper 595 wide, offset 12, printable width 571 and margins of 50, left is 38,
  // right is 50 and the text width is 595 - 38 - 12 - 50 = 495.
  p.left = static_cast<int16_t>(std::max(0, p.marginLeft - ox));
  p.top = static_cast<int16_t>(std::max(0, p.marginTop - oy));
  p.right = static_cast<int16_t>(std::max<int>(p.marginRight, p.paperWidth - ox - textWidth));
  p.bottom = static_cast<int16_t>(std::max<int>(p.marginBottom, p.paperHeight - textHeight - oy));
  textWidth = std::min(textWidth, p.paperWidth - p.left - ox - p.right);
  textHeight = std::min(textHeight, p.paperHeight - p.top - p.bottom - oy);
  // Two lines are taken from the text for each decorated edge: one for the title or number and one
  // for the gap with the rule. NewPage draws into these rows using the same masks, so both places
  // must change together.
  if (p.decoration & 0x310) p.top = static_cast<int16_t>(p.top + 2 * lineHeight), textHeight -= 2 * lineHeight;
  if (p.decoration & 0xC20) p.bottom = static_cast<int16_t>(p.bottom + 2 * lineHeight), textHeight -= 2 * lineHeight;
  p.textWidth = static_cast<int16_t>(textWidth);
  p.textHeight = static_cast<int16_t>(textHeight);
  p.columns = std::max<int16_t>(1, p.columns);
  // The gaps come off before the division: 495 points with two columns and a gap of 15 give
  // columns of 240.
  p.columnWidth = static_cast<int16_t>(
      p.columns > 1 ? (textWidth - (p.columns - 1) * p.columnGap) / p.columns : textWidth);
  // Eight elevenths of the smaller side, in whole points per square; the rest stays free around
  // the board. A column of 240 gives 21 per square and a board of 168.
  style.boardSize = static_cast<int16_t>(
      8 * (std::min<int>(p.paperHeight - p.top - p.bottom, p.columnWidth) / 11));
  device_.SetFont(printFont_);
}

std::string PrintLayout::ExpandTitle() const {
  const std::string& title = app_.printTitle;
  std::string out;
  for (size_t i = 0; i < title.size(); ++i) {
    // "@D" becomes the date and "@N" the user's name; any other character after "@" stands for
    // itself, so "@@" prints one "@". A lone "@" at the end is printed as it is.
    if (title[i] != '@' || i + 1 >= title.size()) {
      out += title[i];
      continue;
    }
    const char c = title[++i];
    if (c == 'D')
      out += TodayText();
    else if (c == 'N')
      out += app_.christName + " " + app_.surName;
    else
      out += c;
  }
  return out;
}

PrintFont PrintLayout::Styled(bool bold, bool italic) const {
  PrintFont f = printFont_;
  f.bold = bold, f.italic = italic, f.underline = false;
  return f;
}

// Both bits together mean centred, the right bit alone means right, and anything else left. Text
// wider than the page has no free space and starts at the left edge.
void PrintLayout::DrawAligned(int y, std::string_view text, uint16_t alignment, uint16_t leftBit,
                              uint16_t rightBit) {
  const int free = std::max(0, page.textWidth - device_.TextWidth(text));
  int x = page.left;
  if (alignment == (leftBit | rightBit))
    x += free / 2;
  else if (alignment == rightBit)
    x += free;
  device_.DrawText(x, y, text);
}

// Starts a page and draws its titles, number and rules into the rows that ComputePageGeometry left
// free. The ordinal is raised first, so a job must set it to 0 before its first page. The column
// state is left to the caller.
void PrintLayout::NewPage() {
  device_.StartPage();
  ++pageOrdinal_;
  device_.SetFont(Styled(false));
  const PageLayout& p = page;
  if (p.decoration & 0x310) {
    // Without alignment bits the title is left out, but the rule below it is still drawn.
    if (uint16_t a = p.decoration & kTitleTopAlign)
      DrawAligned(p.top - 2 * lineHeight, ExpandTitle(), a, kTitleTopLeft, kTitleTopRight);
    device_.DrawLine(p.left, p.top - lineHeight + 1, p.left + p.textWidth, p.top - lineHeight + 1);
  }
  if (p.decoration & 0x30) {
    const int y = (p.decoration & kNumberBottom) ? p.top + p.textHeight + lineHeight : p.top - 2 * lineHeight;
    if (uint16_t a = p.decoration & kNumberAlign)
      DrawAligned(y, std::to_string(pageOrdinal_ + p.firstPageNumber - 1), a, kNumberLeft, kNumberRight);
  }
  if (p.decoration & 0xC20) {
    if (uint16_t a = p.decoration & kTitleBottomAlign)
      DrawAligned(p.top + p.textHeight + lineHeight, ExpandTitle(), a, kTitleBottomLeft, kTitleBottomRight);
    device_.DrawLine(p.left, p.top + p.textHeight + lineHeight - 1, p.left + p.textWidth,
                     p.top + p.textHeight + lineHeight - 1);
  }
  device_.SetFont(printFont_);
}

void PrintLayout::StartColumns() {
  column_ = 0;
  usedColumns_ = 1;
  // x_ lies one indent left of the column, so text is drawn at x_ + indent to start exactly on the
  // column's edge.
  x_ = page.left - indent;
  y_ = page.top;
}

// Moves the pen to the top of the next column. After the last one it finishes the page, and the
// rules must be drawn before EndPage because they belong to the page being closed. Waiting
// diagrams are not drawn here; the callers that hold them do that.
void PrintLayout::NextColumn() {
  if (++column_ >= page.columns) {
    DrawColumnRules(Bottom());
    device_.EndPage();
    NewPage();
    column_ = 0;
    // Zero only for a moment: the maximum below raises it to 1 for the first column of the new
    // page.
    usedColumns_ = 0;
  }
  usedColumns_ = std::max(usedColumns_, column_ + 1);
  x_ = (page.columnWidth + page.columnGap) * column_ + page.left - indent;
  y_ = page.top;
}

void PrintLayout::DrawColumnRules(int toY) {
  if (page.columns <= 1 || !(page.flags & 1)) return;
  for (int i = 1; i < page.columns; ++i) {
    // The middle of the gap: with left 38, columns of 240 and a gap of 15, the first rule is at 38
    // - 7 + 255 = 286.
    const int x = page.left - page.columnGap / 2 + i * (page.columnWidth + page.columnGap);
    device_.DrawLine(x, page.top, x, toY);
  }
}

// On the last page the rules stop at the pen when only the first column was used; otherwise they
// run the full height, as on full pages. Call it before EndPage.
void PrintLayout::EndJobRules() { DrawColumnRules(usedColumns_ > 1 ? Bottom() : y_); }

// ---- Games ----

int PrintLayout::HeaderHeight(const TQGame& game) const {
  // The tests here must match those in PrintGameHeader line for line. PrintGameBody moves the pen
  // by this height, so a line added in one place only would make the moves overlap the header or
  // leave a hole.
  const GameHeader& h = game.header;
  const uint32_t o = notationOptions.flags;
  int lines = 0;
  if (((o & kHeaderNumber) && game.number >= 1) || ((o & kHeaderEco) && h.GetEco() != 0)) ++lines;
  const bool white = !h.white.IsEmpty(), black = !h.black.IsEmpty();
  lines += white && black ? 2 : (white || black ? 1 : 0);
  if ((o & kHeaderTournament) && !h.tournament.Title().empty()) ++lines;
  if ((o & kHeaderAnnotator) && !h.annotator.Name().empty()) ++lines;
  return lines * lineHeight;
}

void PrintLayout::DrawPlayerLine(int x, int y, int right, const std::string& name, int rating, bool black) {
  // The mark leaves 2 points free above and below it in the line; in a font too small for that it
  // is left out.
  const int side = lineHeight - 4;
  if (side > 0) device_.DrawMark(x, y + 2, side, black);
  const int nameX = x + 2 * std::max(0, side);
  device_.DrawTextClipped(nameX, y, name, right);
  // The rating is printed only when the name was not cut at the right edge.
  if ((notationOptions.flags & kHeaderElo) && rating != 0 && nameX + device_.TextWidth(name) <= right) {
    const std::string r = std::to_string(rating);
    device_.DrawText(right - device_.TextWidth(r), y, r);
  }
}

void PrintLayout::PrintGameHeader(const TQGame& game, int x, int y) {
  const GameHeader& h = game.header;
  const uint32_t o = notationOptions.flags;
  const int right = x + page.columnWidth;
  device_.SetFont(Styled(true));
  // Number and opening code share one line, the number at the left and the code at the right, so y
  // moves on once if either was drawn.
  bool first = false;
  if ((o & kHeaderNumber) && game.number >= 1) {
    device_.DrawText(x, y, std::to_string(game.number));
    first = true;
  }
  if ((o & kHeaderEco) && h.GetEco() != 0) {
    const std::string eco = h.GetEcoText();
    device_.DrawText(right - device_.TextWidth(eco), y, eco);
    first = true;
  }
  if (first) y += lineHeight;
  const bool white = !h.white.IsEmpty(), black = !h.black.IsEmpty();
  if (white && black) {
    DrawPlayerLine(x, y, right, h.white.FullName(), h.GetWhiteElo(), false);
    DrawPlayerLine(x, y + lineHeight, right, h.black.FullName(), h.GetBlackElo(), true);
    y += 2 * lineHeight;
  } else if (white || black) {
    // A single player gets one line without colour mark or rating.
    device_.DrawTextClipped(x, y, white ? h.white.FullName() : h.black.FullName(), right);
    y += lineHeight;
  }
  device_.SetFont(Styled(false));
  if ((o & kHeaderTournament) && !h.tournament.Title().empty()) {
    const std::string title = h.tournament.Title();
    device_.DrawTextClipped(x, y, title, right);
    // As with the rating, the date gives way to a title that had to be cut.
    if (h.GetDate() != 0 && x + device_.TextWidth(title) <= right) {
      const std::string date = DateText(h.GetDate());
      device_.DrawText(right - device_.TextWidth(date), y, date);
    }
    y += lineHeight;
  }
  if ((o & kHeaderAnnotator) && !h.annotator.Name().empty()) {
    device_.SetFont(Styled(false, true));
    device_.DrawTextClipped(x, y, "[" + h.annotator.Name() + "]", right);
  }
  device_.SetFont(printFont_);
}

// Lines are drawn from the column's text edge (x + indent), so they are laid out in
// the column's width: with the indent added they would reach into the gap.
int PrintLayout::NotationWidth() const { return page.columnWidth; }

// Prints one game from the pen's place on: the header, an empty line, then the notation with its
// diagrams. The pen ends below the last thing drawn, from where a list goes on with the next game.
void PrintLayout::PrintGameBody(PrintNotation& nota, const TQGame& game) {
  pending_.clear();
  const int headerHeight = HeaderHeight(game);
  // The header is kept together with the first moves: it needs its own height and three more
  // lines, or it starts in a new column.
  if (y_ + 3 * lineHeight + headerHeight >= Bottom()) NextColumn();
  PrintGameHeader(game, x_ + indent, y_);
  y_ += headerHeight + lineHeight;
  const int n = nota.LineCount();
  for (int i = 0; i < n; ++i) {
    // When two lines are left, both must fit, so that the game's last line does not stand alone at
    // the top of a column. With 10 lines this test applies at i = 8.
    if (y_ + lineHeight > Bottom() || (n - i == 2 && y_ + 2 * lineHeight > Bottom())) {
      NextColumn();
      // Boards waiting from the column before come first in the new one, ahead of the moves that
      // follow.
      FlushPendingDiagrams();
    }
    device_.SetFont(printFont_);
    nota.DrawLine(i, x_ + indent, y_);
    y_ += lineHeight;
    GameCursor at;
    if (nota.DiagramAt(i, at)) {
      PrintedDiagram diagram = style;
      FillDiagram(diagram, at);
      PlaceDiagram(diagram);
    }
  }
  FlushPendingDiagrams();
}

// Fills in what depends on the position; size and the other flags stay as the caller set them. The
// move texts are made only if their flag is set, and are cleared first because the diagram is a
// copy that may carry old ones.
void PrintLayout::FillDiagram(PrintedDiagram& diagram, const GameCursor& at) const {
  const Position& position = at.GetPosition();
  diagram.flags = static_cast<uint16_t>((diagram.flags & ~kBlackToMove) | (position.IsBlackToMove() ? kBlackToMove : 0));
  diagram.board = position.board;
  if (const TQGame* game = at.Game()) {
    diagram.whiteName = game->header.white.FullName();
    diagram.blackName = game->header.black.FullName();
  }
  diagram.lastMove.clear();
  diagram.nextMove.clear();
  NotationFormatter formatter(&at.GetStartRecord());
  if ((diagram.flags & kNextMoveBelow) && at.Ply() < at.LineEnd()) {
    if (const GameMove* move = at.GetMove(at.Ply()))
      diagram.nextMove = formatter.FormatMoveString(position, *move, at.Ply()).ToUtf8();
  }
  if ((diagram.flags & kLastMoveBelow) && at.Ply() > 0) {
    // A move is written from the position before it, so a copy of the cursor steps back and the
    // caller's stays where it is.
    GameCursor before = at;
    before.Back(false);
    if (const GameMove* move = before.GetMove(before.Ply()))
      diagram.lastMove = formatter.FormatMoveString(before.GetPosition(), *move, before.Ply()).ToUtf8();
  }
}

void PrintLayout::SetDiagramSizeStep(int step) {
  const int base = std::min<int>(page.columnWidth, page.paperHeight - page.marginTop - page.marginBottom) / 11;
  // The even part of an eleventh, less 2 for each step: a column of 240 gives 21, so 20 at step 0
  // and 16 at step 2.
  diagramFontHeight = (base & ~1) - 2 * step;
}

// Keeps the text after a diagram on the line grid: with lines of 12, a height of 100 becomes 108.
int PrintLayout::RoundUpToLine(int height) const { return (height + lineHeight - 1) / lineHeight * lineHeight; }

// Draws the diagram at the pen if it fits in the column. Otherwise the diagram joins the queue for
// FlushPendingDiagrams, and a short reference to it is printed in its place if there is room for
// one.
void PrintLayout::PlaceDiagram(const PrintedDiagram& source) {
  PrintedDiagram diagram = source;
  diagram.sizeStep = 0;
  diagram.flags = static_cast<uint16_t>((diagram.flags & (kNumbered | 0x7F)) | kCentred);
  SetDiagramSizeStep(0);
  // Shrinks the board until ten squares and one line fit in a full column, since a taller one
  // would not fit after a column change either. The lower limit ends the loop on a very low page.
  while (page.textHeight < lineHeight + 10 * diagramFontHeight && diagramFontHeight > 2)
    SetDiagramSizeStep(++diagram.sizeStep);
  diagram.boardSize = static_cast<int16_t>(8 * std::max(0, diagramFontHeight));
  const int e = RoundUpToLine(DiagramHeight(diagram));
  if (y_ + e < Bottom()) {
    DrawBitmapDiagram(diagram, x_, y_);
    y_ += e;
    return;
  }
  const size_t before = pending_.size();
  pending_.push_back(diagram);
  if (y_ + lineHeight < Bottom()) {
    y_ += lineHeight;
    std::string text = "(" + GetMessageText(msg::M_SEE_DIAGRAM);
    // Numbers are given out when a board is drawn, so the boards already waiting are added: with 4
    // as the next number and one board waiting, the text says 5.
    if (diagram.flags & kNumbered) text += " " + std::to_string(diagramNumber + before);
    text += ")";
    device_.SetFont(Styled(false));
    device_.DrawText(x_ + indent + (page.columnWidth - device_.TextWidth(text)) / 2, y_, text);
    y_ += 2 * lineHeight;
  }
}

void PrintLayout::FlushPendingDiagrams() {
  std::vector<PrintedDiagram> pending;
  pending.swap(pending_);
  for (const PrintedDiagram& diagram : pending) {
    // The board's size was fixed in PlaceDiagram and travels in the diagram, so this reset does
    // not change it.
    SetDiagramSizeStep(0);
    const int e = RoundUpToLine(DiagramHeight(diagram));
    if (Bottom() < y_ + e) NextColumn();
    DrawBitmapDiagram(diagram, x_, y_);
    y_ += e;
  }
}

// ---- Diagrams ----

int PrintLayout::CaptionLinesAbove(const PrintedDiagram& s) const {
  // Names take the place of the caption: with the names flag set and both names empty there is no
  // line, even if a caption exists.
  if (s.flags & kNamesAbove) {
    const int names = !s.whiteName.empty() + !s.blackName.empty();
    return names;
  }
  return (s.flags & kCaptionAbove) && !s.captionAbove.empty() ? 1 : 0;
}

int PrintLayout::CaptionLinesBelow(const PrintedDiagram& s) const {
  // Move texts go before the caption and the last move before the next one. CaptionBelow chooses
  // its text in the same order, and the two must agree.
  if (s.flags & (kLastMoveBelow | kNextMoveBelow))
    return !((s.flags & kLastMoveBelow) ? s.lastMove : s.nextMove).empty() ? 1 : 0;
  return (s.flags & kCaptionBelow) && !s.captionBelow.empty() ? 1 : 0;
}

int PrintLayout::DiagramHeight(const PrintedDiagram& diagram) const {
  const double ppp = device_.PixelsPerPoint();
  const DiagramScale d = ChooseDiagramScale(static_cast<int>(diagram.boardSize * ppp));
  if (d.set < 0) return 0;
  // Eight squares of board, one above and one below for the coordinates, and 4 pixels for the
  // frame, rounded up to points. A board of 160 points at 4 pixels per point gets squares of 80
  // pixels, so (800 + 4) / 4 = 201 points.
  const int board = static_cast<int>(std::ceil((10.0 * d.square + 4) / ppp));
  return (CaptionLinesAbove(diagram) + CaptionLinesBelow(diagram)) * lineHeight + board;
}

int PrintLayout::CaptionAbove(const PrintedDiagram& s, int x, int y) {
  const int lines = CaptionLinesAbove(s);
  if (!lines) return 0;
  const int width = static_cast<int>(8 * ChooseDiagramScale(static_cast<int>(s.boardSize * device_.PixelsPerPoint()))
                                             .square / device_.PixelsPerPoint());
  device_.SetFont(Styled(true));
  auto centred = [&](const std::string& text) {
    device_.DrawTextClipped(x + std::max(0, (width - device_.TextWidth(text)) / 2), y, text, x + width);
  };
  if ((s.flags & kNamesAbove) && lines == 2) {
    // The rating is passed as 0, which DrawPlayerLine leaves out.
    DrawPlayerLine(x, y, x + width, s.whiteName, 0, false);
    DrawPlayerLine(x, y + lineHeight, x + width, s.blackName, 0, true);
  } else {
    centred((s.flags & kNamesAbove) ? (s.whiteName.empty() ? s.blackName : s.whiteName) : s.captionAbove);
  }
  return lines * lineHeight;
}

int PrintLayout::CaptionBelow(const PrintedDiagram& s, int x, int y) {
  if (!CaptionLinesBelow(s)) return 0;
  const int width = static_cast<int>(8 * ChooseDiagramScale(static_cast<int>(s.boardSize * device_.PixelsPerPoint()))
                                             .square / device_.PixelsPerPoint());
  std::string text = (s.flags & (kLastMoveBelow | kNextMoveBelow))
                         ? ((s.flags & kLastMoveBelow) ? s.lastMove : s.nextMove)
                         : s.captionBelow;
  device_.SetFont(Styled(true));
  device_.DrawTextClipped(x + std::max(0, (width - device_.TextWidth(text)) / 2), y, text, x + width);
  return lineHeight;
}

// Draws captions, frame and squares, and returns the same height that DiagramHeight promised; the
// callers have used that height to test the room, so the two must stay in step.
int PrintLayout::DrawBitmapDiagram(const PrintedDiagram& diagram, int x, int y) {
  const double ppp = device_.PixelsPerPoint();
  const DiagramScale d = ChooseDiagramScale(static_cast<int>(diagram.boardSize * ppp));
  if (d.set < 0) return 0;
  const int q = d.square;
  const double qPt = q / ppp;
  double x0 = x + ((diagram.flags & kIndented) ? diagram.indentX : 0);
  if (diagram.flags & kCentred) {
    x0 += (page.columnWidth - 8 * qPt) / 2;
    // Moves the board a quarter square left to balance the mark or number at its right.
    if (diagram.flags & (kSideMark | kNumbered)) x0 -= qPt / 4;
  } else {
    x0 += qPt / 4;
  }
  const int startY = y;
  y += CaptionAbove(diagram, static_cast<int>(x0), y);
  const double boardTop = y + qPt;
  // Rounded to pixels once for the corner; the squares then follow in whole steps of q, which
  // leaves no seams between them.
  const int bx = static_cast<int>(std::lround(x0 * ppp)), by = static_cast<int>(std::lround(boardTop * ppp));
  DrawBoardFrame(diagram, bx, by, d);
  const bool flipped = diagram.flags & kFromBlack;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      // The first square drawn is a8 from White's side and h1 from Black's. Both are light, so the
      // square colour below needs no flipped case.
      const int rank = flipped ? row : 7 - row, file = flipped ? 7 - column : column;
      const int code = diagram.board[MakeSquare(file, rank)];
      device_.SquarePx(d.set, TypeOf(code), ColourOf(code) ? 1 : 0, (row + column) % 2, bx + column * q,
                       by + row * q, q);
    }
  device_.SetFont(printFont_);
  const int belowY = startY + CaptionLinesAbove(diagram) * lineHeight +
                     static_cast<int>(std::ceil((10.0 * q + 4) / ppp));
  CaptionBelow(diagram, static_cast<int>(x0), belowY);
  return DiagramHeight(diagram);
}

void PrintLayout::DrawBoardFrame(const PrintedDiagram& diagram, int bx, int by, const DiagramScale& d) {
  const int q = d.square, t = d.scale, fh = q / 2;
  const bool flipped = diagram.flags & kFromBlack;
  device_.FramePx(bx, by, 8 * q, 8 * q, t);
  for (int i = 0; i < 8; ++i) {
    const std::string letter(1, static_cast<char>(flipped ? 'h' - i : 'a' + i));
    const std::string digit(1, static_cast<char>(flipped ? '1' + i : '8' - i));
    const int lx = bx + i * q + 7 * q / 16;
    if (diagram.flags & kCoordsTop) device_.TextPx(lx, by - q / 4 - fh - t, fh, false, letter);
    // 33 * q / 4 is the board's eight squares and a quarter square of space.
    if (diagram.flags & kCoordsBottom) device_.TextPx(lx, by + t + 33 * q / 4, fh, false, letter);
    const int dy = by + i * q + (q - fh) / 2;
    if (diagram.flags & kCoordsLeft) device_.TextPx(bx - fh - t, dy, fh, false, digit);
    if (diagram.flags & kCoordsRight) device_.TextPx(bx + 8 * q + fh / 2 + t, dy, fh, false, digit);
  }
  // The side-to-move mark and the number stand right of the coordinates.
  const int markX = bx + 8 * q + t + 3 * q / 4;
  if (diagram.flags & kSideMark) {
    const bool blackToMove = diagram.flags & kBlackToMove;
    const bool atBottom = blackToMove == flipped;  // White sits at the bottom unless flipped
    device_.MarkPx(markX, by + q / 4 + (atBottom ? 7 * q : 0), q / 2, blackToMove, t);
  }
  // The number is counted up only here, when a numbered board is really drawn; the reference text
  // in PlaceDiagram relies on that.
  if (diagram.flags & kNumbered) device_.TextPx(markX, by + q + q / 4, fh, true, std::to_string(diagramNumber++));
}

// ---- Jobs ----

namespace {

// Starts a job; a refused one is said, with the cause that the device noted (a PDF
// file that cannot be made).
bool StartJobOrSay(PrintDevice& device, std::string_view name) {
  TakeFileFault();
  if (device.StartJob(name)) return true;
  ErrorBox(WithWriteFault(GetMessageText(msg::M_PRINT_REFUSED), device.PrinterName()));
  return false;
}

}  // namespace

// Returns -1 without a printer. A refused job has already been reported to the user and returns 0,
// like a printed one.
int16_t PrintLayout::PrintGame(const GameCursor& cursor) {
  if (device_.PrinterName().empty()) return -1;
  if (!StartJobOrSay(device_, GetMessageText(msg::M_GAME_WORD))) return 0;
  diagramNumber = 1;
  pageOrdinal_ = 0;
  NewPage();
  StartColumns();
  std::unique_ptr<PrintNotation> nota =
      device_.MakeNotation(cursor, printFont_, NotationWidth(), notationOptions.flags);
  static const TQGame kNoGame;
  PrintGameBody(*nota, cursor.Game() ? *cursor.Game() : kNoGame);
  EndJobRules();
  device_.EndPage();
  device_.EndJob();
  return 0;
}

void PrintLayout::PrintDiagram(const GameCursor& cursor, int size) {
  if (device_.PrinterName().empty()) return;
  size = std::clamp(size, 1, 10);
  PrintedDiagram diagram = style;
  FillDiagram(diagram, cursor);
  const int side = std::min(page.textWidth, page.textHeight);
  // Size 10 gives about eight elevenths of the shorter side, and the divisions round down to a
  // multiple of 8: a side of 495 gives 360 at size 10 and 32 at size 1.
  diagram.boardSize = static_cast<int16_t>(side * size * 8 * 2 / 55 / 4 / 8 * 8);
  // Centring would use the column's width; a single diagram stands at the page's left edge
  // instead.
  diagram.flags = static_cast<uint16_t>(diagram.flags & ~kCentred);
  if (!StartJobOrSay(device_, GetMessageText(msg::M_PRINT_DIAGRAM_JOB))) return;
  diagramNumber = 1;
  pageOrdinal_ = 0;
  NewPage();
  StartColumns();
  SetDiagramSizeStep(0);
  DrawBitmapDiagram(diagram, page.left, page.top);
  device_.EndPage();
  device_.EndJob();
}

// Prints the games in rising number order, whatever order they were chosen in. The whole-games
// flag is set for this run only, so each way out after it must put the saved flags back.
int16_t PrintLayout::PrintGameList(Database& database, std::vector<int32_t> selection) {
  if (device_.PrinterName().empty()) return -1;
  std::sort(selection.begin(), selection.end());
  const uint32_t savedFlags = notationOptions.flags;
  notationOptions.flags |= kWholeGames;
  TQGame game;
  game.SetStandardStart();
  GameCursor cursor(&game);
  const std::string name = GetMessageText(msg::M_PRINT_LIST_JOB);
  if (!BeginProcess(name)) {
    notationOptions.flags = savedFlags;
    return 0;
  }
  // The job starts with the first game that reads: a selection without one prints no
  // page and makes no file.
  bool started = false;
  std::unique_ptr<PrintNotation> nota;
  for (int32_t number : selection) {
    // A stop ends the loop but not the job: the pages begun so far are still finished below.
    if (ProcessShouldStop()) break;
    // A game that cannot be read is skipped and the list goes on.
    if (database.ReadGame(number, game, true) != 0) continue;
    if (!started) {
      if (!StartJobOrSay(device_, name)) {
        EndProcess();
        notationOptions.flags = savedFlags;
        return 0;
      }
      started = true;
      diagramNumber = 1;
      pageOrdinal_ = 0;
      NewPage();
      StartColumns();
      nota = device_.MakeNotation(cursor, printFont_, NotationWidth(), notationOptions.flags);
    }
    // Each game is read into the same object, so a new cursor is made and rewound for it before
    // the notation is laid out again.
    GameCursor at(&game);
    at.Rewind();
    nota->SetGame(at);
    PrintGameBody(*nota, game);
    y_ += 2 * lineHeight;
    if (y_ >= Bottom()) NextColumn();
  }
  if (started) {
    EndJobRules();
    device_.EndPage();
    device_.EndJob();
  }
  EndProcess();
  notationOptions.flags = savedFlags;
  // Reached also when the user stops before the first game was read; the result then says that
  // nothing was printed.
  return started ? 0 : kNothingPrinted;
}

}  // namespace zh
