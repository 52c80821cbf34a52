/*
 * Lays out a finished crosstable as positioned texts, lines, rows and columns in pixels; nothing
 * is painted here. LayOutTable makes a Builder and passes it to the layout function for the
 * table's kind. That function derives its columns from measured text widths, adds the texts from
 * top to bottom and ends with Finish, which sets the total size. Cell texts carry a game number,
 * by which GameAtPoint turns a position into a game. Positions are 64-bit, and the total size is
 * capped at kLargestExtent.
 */
#include "tournament/crosstable_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

#include "shell/message_ids.h"
#include "core/services.h"
#include "tournament/crosstable_kinds.h"
#include "tournament/crosstable_text.h"

namespace zh {

namespace {

// The least width given to Finish for a bracket, an empty one included.
constexpr int64_t kKnockOutWidth = 1200;
// Extra room in each bracket column; half of it lies right of the bracket's edge and holds the
// line to the next round.
constexpr int kKnockOutColumnExtra = 20;
// Above this many cycles a round-robin cell shows the two scores instead of symbols.
constexpr int kSymbolCycles = 7;

// A rating of 0 or less counts as none and gives an empty text.
std::string RatingOf(int elo) {
  return elo > 0 ? std::to_string(elo) : std::string();
}

// The columns before a table's cells: the number, the name and the rating.
struct LeadColumns {
  // Left edges of the columns; end is where the kind's own columns begin, and equals rating when
  // no ratings are shown.
  int64_t number = 0, name = 0, rating = 0, end = 0;
};

// The measures every kind shares, and the items laid out so far.
class Builder {
 public:
  Builder(const Tournament& kind, const TableMetrics& metrics, const TableCharacters& chars)
      : m_(kind.Manager()), metrics_(metrics), chars_(chars) {
    // At least 1, so that row heights and bracket bands built from it stay above zero.
    fh_ = std::max(1, metrics.Height());
    // In a proportional font the digits can differ in width; taking the widest lets the layout
    // reserve room by counting digits.
    for (char d = '0'; d <= '9'; ++d)
      digit_ = std::max(digit_, metrics.Width(TableFont::kBody, std::string(1, d)));
    cell_ = std::max(digit_, metrics.Width(TableFont::kBody, chars.draw));
    rowHeight_ = fh_ + 4;
    // With a font height of 16 a row is 20 high and the first starts at 76; the column heads stand
    // one row higher, at 56.
    firstRowTop_ = 4 * fh_ + 12;
  }

  // Adds a text; answers its width.
  int Add(int64_t x, int64_t y, std::string text, TableFont font = TableFont::kBody,
          int32_t game = kNotACell) {
    TableText t;
    t.x = x;
    t.y = y;
    // Measured before the text is moved away two lines down.
    t.width = metrics_.Width(font, text);
    t.height = font == TableFont::kTitle ? TitleHeight() : fh_;
    t.text = std::move(text);
    t.font = font;
    t.game = game;
    layout_.texts.push_back(std::move(t));
    return layout_.texts.back().width;
  }
  // A cell of one or more symbols, at least one cell wide.
  void AddCell(int64_t x, int64_t y, std::string text, bool marked, int32_t game, int width) {
    Add(x, y, std::move(text), marked ? TableFont::kMarked : TableFont::kBody, game);
    // Corrects the text that Add has just appended, so nothing may be added in between. The wider
    // box lets a narrow symbol be picked anywhere in its cell.
    layout_.texts.back().width = std::max(layout_.texts.back().width, width);
  }
  void AddLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    layout_.lines.push_back({x1, y1, x2, y2});
  }
  void AddRow(int64_t top, int64_t height) { layout_.rows.push_back({top, top + height}); }
  void AddColumn(int64_t left, int64_t width) { layout_.columns.push_back({left, left + width}); }

  // The title, three blanks and the year in the title font, then the count of the
  // games played (a tournament's scheduled games without a result do not count).
  void DrawTitle() {
    const std::string title = m_.GetTitle() + "   " + std::to_string(m_.GetYear());
    const int width = Add(fh_, fh_, title, TableFont::kTitle);
    // The count is in the smaller body font; this top makes its lower edge meet the title's, at
    // fh_ + TitleHeight().
    Add(fh_ + width, fh_ + TitleHeight() - fh_,
        " (" + std::to_string(m_.PlayedGameCount()) + " " + GetMessageTextPlain(msg::M_GAMES_COUNTED) +
            ")");
    layout_.titleBottom = fh_ + TitleHeight();
  }

  int Width(std::string_view text, TableFont font = TableFont::kBody) const {
    return metrics_.Width(font, text);
  }
  LeadColumns Lead(int32_t count, const std::vector<int32_t>& slots, bool rated) const {
    // Each column starts one digit after the widest entry of the one before. With font height 16,
    // digit 8, 12 players and a widest name of 100, the number is at 16, the name at 40 and the
    // rating at 148.
    LeadColumns c;
    c.number = fh_;
    c.name = c.number + NumberWidth(count) + digit_;
    c.rating = c.name + WidestName(slots) + digit_;
    c.end = c.rating + (rated ? RatingWidth() : 0);
    return c;
  }
  void AddLead(const LeadColumns& c, int64_t y, int64_t number, int32_t slot, bool rated) {
    Add(c.number, y, std::to_string(number));
    Add(c.name, y, m_.Player(slot).name, TableFont::kName);
    if (rated) Add(c.rating, y, RatingOf(m_.Player(slot).elo));
  }
  int WidestName(const std::vector<int32_t>& slots) const {
    int widest = 0;
    for (int32_t slot : slots)
      widest = std::max(widest, Width(m_.Player(slot).name, TableFont::kName));
    return widest;
  }
  std::vector<int32_t> RowSlots() const {
    std::vector<int32_t> slots;
    for (const StandingRow& row : m_.Rows()) slots.push_back(row.player);
    return slots;
  }
  // 9 players need one digit, 10 need two and 100 need three.
  int NumberWidth(int32_t count) const { return digit_ * (count > 99 ? 3 : count > 9 ? 2 : 1); }
  // Four digits and two cells.
  int RatingWidth() const { return 4 * digit_ + 2 * cell_; }
  int TitleHeight() const { return fh_ * kTitleScalePercent / 100; }
  std::string ColourText(bool white) const { return white ? chars_.white : chars_.black; }

  // Call this last: the layout is moved out, and the Builder holds none afterwards.
  TableLayout Finish(int64_t right, int64_t bottom) {
    layout_.width = std::clamp<int64_t>(right + fh_, 1, TableLayout::kLargestExtent);
    layout_.height = std::clamp<int64_t>(bottom + fh_, 1, TableLayout::kLargestExtent);
    // A text may run past the right edge the kind has named, such as a long title over a small
    // table, and the width grows to take it in.
    for (const TableText& t : layout_.texts)
      layout_.width =
          std::max(layout_.width, std::min(t.x + t.width + fh_, TableLayout::kLargestExtent));
    return std::move(layout_);
  }

  const CTourManager& m_;
  const TableMetrics& metrics_;
  const TableCharacters& chars_;
  TableLayout layout_;
  int fh_ = 1;
  int digit_ = 1;
  int cell_ = 1;
  int rowHeight_ = 5;
  int64_t firstRowTop_ = 16;
};

// The result text with the table's draw character.
std::string ResultOnScreen(std::string text, const TableCharacters& chars) {
  const std::string half = "\u00BD";
  // The search goes on behind the inserted text, so a draw character that contains the half sign
  // itself does not cause an endless loop.
  for (size_t at = text.find(half); at != std::string::npos;
       at = text.find(half, at + chars.draw.size()))
    text.replace(at, half.size(), chars.draw);
  return text;
}

// ---- round robin ----

TableLayout LayOutRoundRobin(Builder& b, const RibbenTournament& rr) {
  const CTourManager& m = b.m_;
  const int32_t n = m.RowCount();
  const int cycles = rr.Cycles();
  // Fewer than three players make a match, which has no performance column, no stars on the
  // diagonal and no category lines.
  const bool match = n < 3;
  const bool scores = cycles > kSymbolCycles && !match;
  b.DrawTitle();
  const LeadColumns lead = b.Lead(n, b.RowSlots(), rr.RatingShown());
  int64_t x = lead.end;
  const int64_t performanceX = x;
  if (rr.RatingShown() && !match) x += b.RatingWidth();
  // With symbols a column has one cell per cycle: 4 cycles of 10 pixels take 40.
  const int symbolsWidth = scores ? b.Width("00.0 - 00.0") : cycles * b.cell_;
  std::vector<int64_t> columnX(static_cast<size_t>(n));
  for (int32_t c = 0; c < n; ++c) {
    columnX[static_cast<size_t>(c)] = x;
    b.AddColumn(x, symbolsWidth);
    x += symbolsWidth + b.cell_;
  }
  const int64_t scoreX = x;
  int scoreWidth = 0;
  // Points are stored in half points, so 7 is printed as 3.5.
  for (const StandingRow& row : m.Rows())
    scoreWidth =
        std::max(scoreWidth, b.Width(Printf("%2.1f / %d", row.points / 2.0, row.gamesCounted)));
  const int64_t tieX = scoreX + scoreWidth + b.digit_;

  // Head: the players' numbers over their columns, as the rows number the players; a
  // match too has one column per player, so its head reads "1 2".
  const int64_t headY = b.firstRowTop_ - b.rowHeight_;
  // Only the last digit is shown, because a column may be just one cell wide: player 10 reads 0
  // and player 11 reads 1.
  for (int32_t c = 0; c < n; ++c) b.Add(columnX[static_cast<size_t>(c)], headY, std::to_string((c + 1) % 10));
  int64_t y = b.firstRowTop_;
  for (int32_t r = 0; r < n; ++r, y += b.rowHeight_) {
    const StandingRow& row = m.Row(r);
    const int elo = m.Player(row.player).elo;
    b.AddRow(y, b.rowHeight_);
    b.AddLead(lead, y, r + 1, row.player, rr.RatingShown());
    // Without a rating the performance place stays empty, but the column keeps its width.
    if (rr.RatingShown() && !match && elo > 0)
      b.Add(performanceX, y, Printf(row.performanceDelta > 0 ? "+%d" : "%d", row.performanceDelta));
    for (int32_t c = 0; c < n; ++c) {
      const int64_t cx = columnX[static_cast<size_t>(c)];
      if (c == r) {
        // A player has no games against himself; the stars carry -1, which GameAtPoint also
        // answers where it finds nothing.
        if (!match)
          b.AddCell(cx, y, std::string(static_cast<size_t>(cycles), '*'), false, -1, symbolsWidth);
        continue;
      }
      if (scores) {
        // Both sums are in half points. With 8 cycles of 3 wins, 4 draws and 1 loss, own is 10 and
        // other is 6, shown as "5.0 - 3.0". A cycle without a result adds to neither.
        int32_t own = 0, other = 0;
        for (int k = 0; k < cycles; ++k) {
          const uint8_t s = rr.Cell(r, c, k).symbol;
          own += s == kWinSymbol ? 2 : s == kDrawSymbol ? 1 : 0;
          other += s == kLossSymbol ? 2 : s == kDrawSymbol ? 1 : 0;
        }
        // The score is a single cell and can lead to one game only, the one found for cycle 1.
        b.AddCell(cx, y, Printf("%.1f - %.1f", own / 2.0, other / 2.0), false,
                  rr.FindGame(r, c, 1, true), symbolsWidth);
        continue;
      }
      for (int k = 0; k < cycles; ++k) {
        const GridCell& cell = rr.Cell(r, c, k);
        // Cell counts the cycles from 0 and FindGame from 1, hence k + 1. A cycle without a symbol
        // gets no game.
        const int32_t game = cell.symbol == kNoSymbol ? -1 : rr.FindGame(r, c, k + 1, true);
        b.AddCell(cx + k * b.cell_, y, SymbolOnScreen(cell.symbol, b.chars_), cell.marked != 0,
                  game, b.cell_);
      }
    }
    b.Add(scoreX, y, Printf("%2.1f / %d", row.points / 2.0, row.gamesCounted));
    // Only the neighbouring rows are compared, which relies on the rows being in order of points.
    const bool tied = (r > 0 && m.Row(r - 1).points == row.points) ||
                      (r + 1 < n && m.Row(r + 1).points == row.points);
    // The tie-break is stored in quarter points: 37 is printed as 9.25.
    if (tied) b.Add(tieX, y, Printf("%2.2f", row.tieBreak1 * 0.25));
  }
  y += b.rowHeight_;
  if (!match && rr.Category() >= 1) {
    b.Add(b.fh_, y,
          GetMessageTextPlain(msg::M_CROSSTABLE_AVERAGE) + " Elo: " + std::to_string(rr.Average()) +
              " <=> Cat: " + std::to_string(rr.Category()));
    y += b.rowHeight_;
    // Category 7 and above shows both norms, 5 and 6 only the second, and 1 to 4 just the average
    // line.
    if (rr.Category() >= 7) {
      b.Add(b.fh_, y, Printf("gm = %2.2f m = %2.2f", rr.GrandmasterNorm(), rr.MasterNorm()));
      y += b.rowHeight_;
    } else if (rr.Category() >= 5) {
      b.Add(b.fh_, y, Printf("m = %2.2f", rr.MasterNorm()));
      y += b.rowHeight_;
    }
  }
  // Five digits are kept for the tie-break column, whether or not a row shows one.
  return b.Finish(tieX + 5 * b.digit_, y);
}

// ---- open ----

TableLayout LayOutOpen(Builder& b, const OpenTournament& open) {
  const CTourManager& m = b.m_;
  const int32_t n = m.RowCount();
  const bool grid = open.HasGrid();
  // With a grid each row has two text lines, the result and below it the opponent's number: 2 × 16
  // + 4 = 36 pixels at font height 16.
  const int rowHeight = grid ? 2 * b.fh_ + 4 : b.rowHeight_;
  b.DrawTitle();
  const LeadColumns lead = b.Lead(n, b.RowSlots(), open.RatingShown());
  int64_t x = lead.end;
  const int64_t scoreX = x;
  int scoreWidth = 0;
  for (const StandingRow& row : m.Rows())
    scoreWidth =
        std::max(scoreWidth, b.Width(Printf("%d.5 / %d", row.points / 2, row.gamesCounted)));
  x += scoreWidth + b.digit_;
  const int64_t gridX = x;
  const int roundWidth = 5 * b.cell_;
  // The game of each player and round.
  std::map<std::pair<int32_t, int>, int32_t> gameOf;
  // Each game is filed under both of its players. emplace keeps the first entry, so if a player
  // has two games in one round the cell leads to the earlier in the list.
  for (const GameEntry& g : m.Games()) {
    gameOf.emplace(std::pair{g.white, int{g.round}}, g.gameNumber);
    gameOf.emplace(std::pair{g.black, int{g.round}}, g.gameNumber);
  }
  if (grid) {
    for (int i = 1; i <= open.Rounds(); ++i) {
      b.AddColumn(gridX + (i - 1) * roundWidth, roundWidth);
      b.Add(gridX + (i - 1) * roundWidth, b.firstRowTop_ - b.rowHeight_, std::to_string(i));
    }
  }
  int64_t y = b.firstRowTop_;
  for (int32_t r = 0; r < n; ++r, y += rowHeight) {
    const StandingRow& row = m.Row(r);
    b.AddRow(y, rowHeight);
    b.AddLead(lead, y, r + 1, row.player, open.RatingShown());
    // Splits the half points in integers: 7 gives "3" and ".5", 6 gives "3" and ".0".
    b.Add(scoreX, y,
          Printf("%d", row.points / 2) +
              Printf(".%c / %d", row.points % 2 ? '5' : '0', row.gamesCounted));
    if (!grid) continue;
    for (int i = 1; i <= open.Rounds(); ++i) {
      const OpenTournament::RoundCell& cell = open.Cell(r, i);
      if (cell.opponent == OpenTournament::kNoGame) continue;
      const int64_t cx = gridX + (i - 1) * roundWidth;
      // The result is read from the row player's side: kWhiteWon stands for his win, whichever
      // colour the cell shows for him.
      const uint8_t own = cell.result == kWhiteWon   ? kWinSymbol
                          : cell.result == kBlackWon ? kLossSymbol
                          : cell.result == kDraw     ? kDrawSymbol
                                                     : kNoSymbol;
      const auto it = gameOf.find({row.player, i});
      // The sign of opponent carries the colour and its size the number printed below: 12 shows
      // the white text over 12, -12 the black text over 12.
      b.AddCell(cx, y, b.ColourText(cell.opponent > 0) + " " + SymbolOnScreen(own, b.chars_),
                cell.marked != 0, it == gameOf.end() ? -1 : it->second, 3 * b.cell_);
      b.Add(cx, y + b.fh_, std::to_string(std::abs(cell.opponent)));
    }
  }
  return b.Finish(gridX + (grid ? open.Rounds() * roundWidth : 0), y);
}

// ---- knock-out ----

// The bracket from the lowest round that has pairings and fits to the final: round
// r's pairing in slot j takes a band of 3 font heights times 2^(r - lowest) rows.
TableLayout LayOutKnockOut(Builder& b, const KoSystemTournament& ko) {
  const CTourManager& m = b.m_;
  b.DrawTitle();
  // Bracket texts are added without game numbers, so GameAtPoint answers 0 for the whole table.
  b.layout_.pickGivesZero = true;
  const auto& rounds = ko.Rounds();  // the final first
  const int highest = static_cast<int>(rounds.size());
  const int64_t top = b.firstRowTop_;
  // Keeps the 100 pixels that are added below the bracket at the end.
  const int64_t room = TableLayout::kLargestExtent - top - 100;
  if (highest == 0) return b.Finish(kKnockOutWidth, top + 100);
  const int64_t finalSlots = std::max<int64_t>(1, static_cast<int64_t>(rounds[0].size()));
  // Each round further down doubles the bracket's height: the rounds that still fit.
  int shown = 0;
  // Counts the rounds whose doubled height still fits. At font height 16 and with one final, one
  // round needs 48 pixels, two need 96 and three need 192.
  for (int64_t need = int64_t{3} * b.fh_ * finalSlots; shown < highest && need <= room; need *= 2)
    ++shown;
  // The lowest shown round with pairings is the left column.
  while (shown > 1 && rounds[static_cast<size_t>(shown - 1)].empty()) --shown;
  // Not even the final fits, so only the title is shown.
  if (shown == 0) return b.Finish(kKnockOutWidth, top + 100);

  // Slots: the final's pairings in order; a lower round's pairing sits under the
  // slot of its player in the round above.
  std::vector<std::vector<int64_t>> slots(static_cast<size_t>(shown));
  // Tells for each player of the round above which slot his pairing takes in this round. The final
  // in slot 0 sends its players to slots 0 and 1; the pairing in slot 1 sends its own to 2 and 3.
  std::map<int32_t, int64_t> childSlot;
  for (int i = 0; i < shown; ++i) {
    const auto& pairings = rounds[static_cast<size_t>(i)];
    std::map<int32_t, int64_t> next;
    int64_t free = 0;
    // New slots start behind those already promised to a player, so a pairing without a known
    // player does not land on one of them.
    for (const auto& [player, slot] : childSlot) free = std::max(free, slot + 1);
    for (size_t p = 0; p < pairings.size(); ++p) {
      int64_t slot = static_cast<int64_t>(p);
      if (i > 0) {
        const auto a = childSlot.find(pairings[p].a), bb = childSlot.find(pairings[p].b);
        // One known player is enough to place the pairing, and a is asked before b.
        slot = a != childSlot.end() ? a->second : bb != childSlot.end() ? bb->second : free++;
      }
      slots[static_cast<size_t>(i)].push_back(slot);
      next[pairings[p].a] = 2 * slot;
      next[pairings[p].b] = 2 * slot + 1;
    }
    // Only the round directly above is kept; a player missing there counts as unknown in the next
    // round down.
    childSlot = std::move(next);
  }
  // The final's band times the number of finals. With font height 16 and three rounds the band is
  // 48 << 2 = 192.
  const int64_t bottom = top + finalSlots * (int64_t{3} * b.fh_ << (shown - 1));

  // Columns from the lowest shown round (left) to the final (right).
  int64_t x = b.fh_;
  for (int i = shown - 1; i >= 0; --i) {
    const auto& pairings = rounds[static_cast<size_t>(i)];
    std::vector<int32_t> players;
    for (const auto& p : pairings) players.push_back(p.a), players.push_back(p.b);
    const int width = b.WidestName(players) + 3 * b.digit_ + kKnockOutColumnExtra;
    b.AddColumn(x, width);
    // The left column has bands of three font heights and each column to the right doubles them,
    // which puts a pairing midway between the two that lead to it: bands of 48 have centres at 24
    // and 72, and the band of 96 beside them at 48.
    const int64_t band = int64_t{3} * b.fh_ << (shown - 1 - i);
    for (size_t p = 0; p < pairings.size(); ++p) {
      const int64_t bandTop = top + slots[static_cast<size_t>(i)][p] * band;
      // Pairings that were given a free slot can fall below the bracket; they are left out.
      if (bandTop + band > bottom) continue;
      const int64_t centre = bandTop + band / 2;
      // Sets the two names a quarter of the font height above and below the centre. With height 16
      // and centre 48, a runs from 28 to 44 and b starts at 52.
      const int64_t yA = centre - b.fh_ - b.fh_ / 4, yB = centre + b.fh_ / 4;
      for (auto [slot, score, y] : {std::tuple{pairings[p].a, pairings[p].scoreA, yA},
                                    std::tuple{pairings[p].b, pairings[p].scoreB, yB}}) {
        const int nameWidth = b.Add(x, y, m.Player(slot).name, TableFont::kName);
        b.Add(x + nameWidth + b.digit_, y, Printf("%.1f", score));
      }
      const int64_t right = x + width - kKnockOutColumnExtra / 2;
      // Underlines both names and joins the lines at the right edge.
      b.AddLine(x, yA + b.fh_, right, yA + b.fh_);
      b.AddLine(x, yB + b.fh_, right, yB + b.fh_);
      b.AddLine(right, yA + b.fh_, right, yB + b.fh_);
      // Leads on to the next round; the final, at index 0, has none.
      if (i > 0) b.AddLine(right, centre, x + width, centre);
    }
    x += width;
  }
  return b.Finish(std::max(kKnockOutWidth, x), bottom + 100);
}

// ---- two teams ----

TableLayout LayOutMulti(Builder& b, const MultiTournament& multi) {
  const int g = multi.GamesPerPairing();
  const auto& teamA = multi.TeamA();
  const auto& teamB = multi.TeamB();
  b.DrawTitle();
  // Both teams share the lead columns, so the names of both and the size of the larger one set the
  // widths.
  std::vector<int32_t> everyone = teamA;
  everyone.insert(everyone.end(), teamB.begin(), teamB.end());
  const bool rated = multi.TeamARated() || multi.TeamBRated();
  const LeadColumns lead =
      b.Lead(static_cast<int32_t>(std::max(teamA.size(), teamB.size())), everyone, rated);
  int64_t x = lead.end;
  const int columnWidth = g * b.cell_;
  std::vector<int64_t> columnX;
  for (size_t c = 0; c < teamB.size(); ++c) {
    columnX.push_back(x);
    b.AddColumn(x, columnWidth);
    b.Add(x, b.firstRowTop_ - b.rowHeight_, std::to_string((c + 1) % 10));
    x += columnWidth + b.cell_;
  }
  const int64_t scoreX = x;
  // The games scheduled for each player of the first team, not those played: 4 opponents at 2
  // games each give 8.
  const int32_t total = static_cast<int32_t>(teamB.size()) * g;
  int64_t y = b.firstRowTop_;
  for (size_t a = 0; a < teamA.size(); ++a, y += b.rowHeight_) {
    const int32_t slot = teamA[a];
    b.AddRow(y, b.rowHeight_);
    b.AddLead(lead, y, static_cast<int64_t>(a + 1), slot, rated);
    for (size_t c = 0; c < teamB.size(); ++c)
      for (int k = 0; k < g; ++k) {
        const GridCell& cell = multi.Cell(a, c, k);
        // Here FindGame takes player slots and false, whereas the round robin passes row numbers
        // and true.
        const int32_t game =
            cell.symbol == kNoSymbol ? -1 : multi.FindGame(slot, teamB[c], k + 1, false);
        b.AddCell(columnX[c] + k * b.cell_, y, SymbolOnScreen(cell.symbol, b.chars_),
                  cell.marked != 0, game, b.cell_);
      }
    b.Add(scoreX, y, Printf("%6.1f/%d", multi.PointsOf(slot) / 2.0, total));
  }
  // The second team under the grid, numbered as its columns.
  y += b.rowHeight_;
  const int32_t totalB = static_cast<int32_t>(teamA.size()) * g;
  for (size_t c = 0; c < teamB.size(); ++c, y += b.rowHeight_) {
    const int32_t slot = teamB[c];
    // No row is recorded for the second team, so RowAt does not find these lines.
    b.AddLead(lead, y, static_cast<int64_t>(c + 1), slot, rated);
    // These players have no cells of their own, so the score stands under the first grid column.
    b.Add(columnX.empty() ? lead.end : columnX[0], y,
          Printf("%6.1f/%d", multi.PointsOf(slot) / 2.0, totalB));
  }
  return b.Finish(scoreX + b.Width("0000.0/000"), y);
}

// ---- simul and team match: one line per opponent or board ----

struct LineColumns {
  int64_t first, firstRating, dash, second, secondRating, result;
};

// Room for "(0000)" is kept on both sides even when a player has no rating, so that the dashes and
// results line up.
LineColumns PairColumns(Builder& b, int firstWidth, int secondWidth) {
  LineColumns c{};
  c.first = b.fh_;
  c.firstRating = c.first + firstWidth + b.digit_;
  c.dash = c.firstRating + b.Width("(0000)") + b.digit_;
  c.second = c.dash + b.Width("-") + b.digit_;
  c.secondRating = c.second + secondWidth + b.digit_;
  c.result = c.secondRating + b.Width("(0000) ") + b.digit_;
  return c;
}

void AddPair(Builder& b, const LineColumns& c, int64_t y, int32_t first, int32_t second) {
  const CTourManager& m = b.m_;
  b.AddRow(y, b.rowHeight_);
  b.Add(c.first, y, m.Player(first).name, TableFont::kName);
  if (m.Player(first).elo > 0) b.Add(c.firstRating, y, Printf("(%d)", m.Player(first).elo));
  b.Add(c.dash, y, "-");
  b.Add(c.second, y, m.Player(second).name, TableFont::kName);
  if (m.Player(second).elo > 0) b.Add(c.secondRating, y, Printf("(%d) ", m.Player(second).elo));
}

TableLayout LayOutSimul(Builder& b, const SimultanTournament& simul) {
  b.DrawTitle();
  const std::vector<int32_t> opponents = simul.Opponents();
  const LineColumns c = PairColumns(b, b.WidestName({simul.Giver()}), b.WidestName(opponents));
  int resultWidth = 0;
  int64_t y = b.firstRowTop_;
  for (int32_t slot : opponents) {
    AddPair(b, c, y, simul.Giver(), slot);
    const int32_t game = simul.FindGame(simul.Giver(), slot, 1, false);
    // A minimum width of 0 leaves the cell as wide as its text. The text covers all games against
    // this opponent, but the cell leads to the first one only.
    b.AddCell(c.result, y, ResultOnScreen(simul.ResultAgainst(slot), b.chars_), false, game, 0);
    resultWidth = std::max(resultWidth, b.layout_.texts.back().width);
    y += b.rowHeight_;
  }
  // Added after the loop, because the widest result is known only then.
  b.AddColumn(c.result, resultWidth);
  return b.Finish(c.result + resultWidth, y);
}

TableLayout LayOutTeam(Builder& b, const TeamTournament& team) {
  b.DrawTitle();
  const std::vector<TeamTournament::Line> lines = team.Lines();
  std::vector<int32_t> firsts, seconds;
  for (const auto& line : lines) firsts.push_back(line.first), seconds.push_back(line.second);
  const LineColumns c = PairColumns(b, b.WidestName(firsts), b.WidestName(seconds));
  // Each game gets a fixed width, that of a star and a draw plus one digit, so that the games of
  // all boards stand below each other.
  const int resultWidth = b.Width("*" + ResultOnScreen("\u00BD-\u00BD", b.chars_)) + b.digit_;
  size_t columns = 0;
  int64_t y = b.firstRowTop_;
  for (const auto& line : lines) {
    AddPair(b, c, y, line.first, line.second);
    for (size_t k = 0; k < line.games.size(); ++k) {
      const GameEntry& g = *line.games[k];
      // ResultText is told whether the line's first player had Black, so that the result can
      // follow the order of the names.
      b.AddCell(c.result + static_cast<int64_t>(k) * resultWidth, y,
                ResultOnScreen(ResultText(g.result, g.black == line.first), b.chars_),
                g.marked != 0, g.gameNumber, 0);
    }
    // The board with the most games decides how many columns there are.
    columns = std::max(columns, line.games.size());
    y += b.rowHeight_;
  }
  for (size_t k = 0; k < columns; ++k)
    b.AddColumn(c.result + static_cast<int64_t>(k) * resultWidth, resultWidth);
  return b.Finish(c.result + static_cast<int64_t>(columns) * resultWidth, y);
}

// A span includes its begin but not its end, so touching rows do not share a pixel. A position in
// the gap between two columns gives -1.
int32_t SpanAt(const std::vector<TableSpan>& spans, int64_t v) {
  for (size_t i = 0; i < spans.size(); ++i)
    if (v >= spans[i].begin && v < spans[i].end) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

std::string SymbolOnScreen(uint8_t symbol, const TableCharacters& characters) {
  return symbol == kDrawSymbol ? characters.draw : SymbolText(symbol);
}

int32_t TableLayout::RowAt(int64_t y) const {
  return SpanAt(rows, y);
}

int32_t TableLayout::ColumnAt(int64_t x) const {
  return SpanAt(columns, x);
}

int32_t TableLayout::GameAtPoint(int64_t x, int64_t y) const {
  if (pickGivesZero) return 0;
  // Texts are tried in the order they were added and the first hit answers. -1 can mean that no
  // cell is there or that the cell has no game.
  for (const TableText& t : texts)
    if (t.IsCell() && x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height)
      return t.game;
  return -1;
}

const TableText* TableLayout::Title() const {
  for (const TableText& t : texts)
    if (t.font == TableFont::kTitle) return &t;
  // Reached for the empty layout of a table that failed.
  return nullptr;
}

TableLayout LayOutTable(const Tournament& kind, const TableMetrics& metrics,
                        const TableCharacters& characters) {
  // A failed table gives an empty layout, without even a title.
  if (kind.Failed()) return {};
  Builder b(kind, metrics, characters);
  // The casts are unchecked and rely on GetKind matching the object's real class; a new kind needs
  // its own case here, or it is laid out as nothing.
  switch (kind.GetKind()) {
    case kRoundRobinKind:
      return LayOutRoundRobin(b, static_cast<const RibbenTournament&>(kind));
    case kOpenKind:
      return LayOutOpen(b, static_cast<const OpenTournament&>(kind));
    case kKnockOutKind:
      return LayOutKnockOut(b, static_cast<const KoSystemTournament&>(kind));
    case kMultiKind:
      return LayOutMulti(b, static_cast<const MultiTournament&>(kind));
    case kSimulKind:
      return LayOutSimul(b, static_cast<const SimultanTournament&>(kind));
    case kTeamKind:
      return LayOutTeam(b, static_cast<const TeamTournament&>(kind));
    default:
      return {};
  }
}

}  // namespace zh
