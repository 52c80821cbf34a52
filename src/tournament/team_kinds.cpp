// The kinds between two groups: two teams where everyone meets everyone of the other,
// a simultaneous exhibition, and a team match of board pairs.
#include <algorithm>

#include "tournament/crosstable_kinds.h"
#include "tournament/crosstable_text.h"

namespace zh {

namespace {

// A linear search that keeps the order in which the slots were first added.
void AddOnce(std::vector<int32_t>& list, int32_t slot) {
  if (std::find(list.begin(), list.end(), slot) == list.end()) list.push_back(slot);
}

std::string RatingText(int elo, bool tabs) {
  return elo > 0 ? Printf(tabs ? "\t%d" : "  %d", elo) : (tabs ? "\txxxx" : "  xxxx");
}

}  // namespace

// --- Two teams ---------------------------------------------------------------------

MultiTournament::MultiTournament(CTourManager& manager) : Tournament(manager) {}

// Points are kept by row while the teams hold slots, so the slot is first turned into its current
// row.
int32_t MultiTournament::PointsOf(int32_t slot) const {
  return manager_.Row(RowOfPlayer(slot)).points;
}

// Cells lie by position in teamA_, then in teamB_, then by game: with 4 players in teamB_ and 2
// games per pairing, Cell(1, 2, 1) is entry (1 * 4 + 2) * 2 + 1 = 13. Changing the order of either
// team afterwards would make the cells point at other pairs.
const GridCell& MultiTournament::Cell(size_t a, size_t b, int k) const {
  return grid_[(a * teamB_.size() + b) * static_cast<size_t>(gamesPerPairing_) + static_cast<size_t>(k)];
}

void MultiTournament::ComputeOrder() {
  const auto& games = manager_.Games();
  // The order of the tests matters: the pair matrix is built before the opponent count is asked
  // for, and a count of zero must be caught before the division below.
  if (games.empty() || !manager_.BuildPairMatrix() || manager_.OpponentCount(0) == 0) {
    failed_ = true;
    return;
  }
  // Row 0 speaks for the whole field: 8 games against 4 opponents give 2 per pairing. The division
  // drops a remainder, and the lower bound of 1 keeps a cell for each pair.
  gamesPerPairing_ = std::max(1, manager_.GamesPlayed(0) / manager_.OpponentCount(0));
  const int32_t firstWhite = games[0].white, firstBlack = games[0].black;
  // The first game fixes the sides. Whoever met its white player joins teamA_ with the black one,
  // and whoever met the black player joins teamB_. This works because everyone meets everyone of
  // the other team; a player who met neither lands in no team.
  teamA_ = {firstBlack};
  teamB_ = {firstWhite};
  for (const GameEntry& g : games) {
    if (g.white == firstWhite) AddOnce(teamA_, g.black);
    if (g.black == firstWhite) AddOnce(teamA_, g.white);
    if (g.white == firstBlack) AddOnce(teamB_, g.black);
    if (g.black == firstBlack) AddOnce(teamB_, g.white);
  }
  for (auto* team : {&teamA_, &teamB_})
    for (size_t i = 0; i < team->size(); ++i)
      for (size_t j = i + 1; j < team->size(); ++j)
        if (PointsOf((*team)[j]) > PointsOf((*team)[i])) std::swap((*team)[i], (*team)[j]);
  grid_.assign(teamA_.size() * teamB_.size() * static_cast<size_t>(gamesPerPairing_), GridCell{});
  // Returns the team's size for a slot that is not in it, which the loop below uses as "not
  // found".
  auto indexIn = [](const std::vector<int32_t>& team, int32_t slot) {
    return static_cast<size_t>(std::find(team.begin(), team.end(), slot) - team.begin());
  };
  for (const GameEntry& g : games) {
    // Tries white in teamA_ and black in teamB_ first, then the reverse. The symbol is always seen
    // from the teamA_ player, so aWhite has to remember which way matched.
    size_t a = indexIn(teamA_, g.white), b = indexIn(teamB_, g.black);
    bool aWhite = true;
    if (a == teamA_.size() || b == teamB_.size()) {
      a = indexIn(teamA_, g.black);
      b = indexIn(teamB_, g.white);
      aWhite = false;
    }
    // Neither way matched, so the game is not between the two teams and has no cell.
    if (a == teamA_.size() || b == teamB_.size()) continue;
    const uint8_t symbol = !HasResult(g.result)      ? kNoSymbol
                           : g.result == kDraw       ? kDrawSymbol
                           : (g.result == kWhiteWon) == aWhite ? kWinSymbol
                                                               : kLossSymbol;
    for (int k = 0; k < gamesPerPairing_; ++k) {
      GridCell& cell = const_cast<GridCell&>(Cell(a, b, k));
      // A cell without a symbol counts as free: a game without a result can be replaced by a later
      // one, and games beyond the pairing's cells are dropped.
      if (cell.symbol != kNoSymbol) continue;
      cell = {symbol, g.marked};
      break;
    }
  }
  // One rated player is enough to give the team a rating column.
  for (int32_t s : teamA_) teamARated_ |= EloOfSlot(s) > 0;
  for (int32_t s : teamB_) teamBRated_ |= EloOfSlot(s) > 0;
}

// The teamB_ players stand above the table as a staircase, each joined by dashes to a column of
// bars that leads down to his results. The teamA_ players follow as ordinary rows below.
std::string MultiTournament::WriteTextTable(bool tabs) const {
  if (failed_) return {};
  const int w = WidestRowName();
  const int g = gamesPerPairing_;
  const int n = static_cast<int>(teamB_.size());
  // The number of games of one teamB_ player; a teamA_ player has n * g instead.
  const int total = static_cast<int>(teamA_.size()) * g;
  std::string text = TitleLine("  ");
  // A row below starts with 3 characters of number, the name, 2 blanks and 6 for the rating, hence
  // w + 11, or 6 less without ratings. Half the cell width is added so that the bar stands over
  // the middle of the games.
  const int indent = (g - 1) / 2 + w + (teamARated_ ? 0 : -6) + 11;
  auto ratingOf = [&](int32_t slot, bool teamRated) -> std::string {
    const int elo = EloOfSlot(slot);
    if (elo > 0) return Printf(tabs ? "%.4d\t" : "%.4d  ", elo);
    // In a rated team the blanks take the width of a four-digit rating and its gap, which keeps
    // the following cells in line.
    return teamRated ? (tabs ? "\t" : "      ") : "";
  };
  // The extra pass with i equal to n draws just the bars, without dashes or a name.
  for (int i = 0; i <= n; ++i) {
    text += tabs ? "\t" : Blanks(indent);
    for (int k = 0; k < i; ++k) text += "|" + (tabs ? std::string("\t") : Blanks(g + 1));
    // Each bar takes g + 2 columns, so the dashes shrink by that much per line and the names start
    // in one column: with n = 4 and g = 1 there are 11 dashes, then 8 after one bar. On the last
    // pass the value is negative and is raised to 0 below.
    const int dashes = (n - i) * (g + 2) - (g - 1) / 2 - 1;
    text += std::string(static_cast<size_t>(std::max(dashes, 0)), '-');
    if (i < n) {
      const int32_t slot = teamB_[static_cast<size_t>(i)];
      text += tabs ? " \t" + NameOfSlot(slot) + "\t" : "  " + PadRight(NameOfSlot(slot), w) + "  ";
      if (EloOfSlot(slot) > 0) text += ratingOf(slot, teamBRated_);
      text += Printf("%6.1f/%d", PointsOf(slot) / 2.0, total);
    }
    text += "\n";
  }
  for (size_t e = 0; e < teamA_.size(); ++e) {
    const int32_t slot = teamA_[e];
    text += tabs ? Printf("%2d\t", static_cast<int>(e + 1)) + NameOfSlot(slot) + "\t"
                 : Printf("%2d ", static_cast<int>(e + 1)) + PadRight(NameOfSlot(slot), w) + "  ";
    text += ratingOf(slot, teamARated_);
    for (size_t b = 0; b < teamB_.size(); ++b) {
      for (int k = 0; k < g; ++k) text += SymbolText(Cell(e, b, k).symbol);
      text += tabs ? "\t" : "  ";
    }
    text += Printf("%6.1f/%d\n", PointsOf(slot) / 2.0, n * g);
  }
  return text;
}

// --- Simultaneous exhibition -------------------------------------------------------

SimultanTournament::SimultanTournament(CTourManager& manager, int32_t giverRow, int32_t gamesPerOpponent)
    : Tournament(manager), giver_(manager.Row(giverRow).player), gamesPerOpponent_(gamesPerOpponent) {}

// Changes no order and only gathers what the layout needs. The giver is left out, since his name
// is the same on each line and needs no padding.
void SimultanTournament::ComputeOrder() {
  for (int32_t r = 0; r < manager_.RowCount(); ++r) {
    const int32_t slot = manager_.Row(r).player;
    if (slot == giver_) continue;
    opponentRated_ |= EloOfSlot(slot) > 0;
    widest_ = std::max(widest_, TextWidth(NameOfSlot(slot)));
  }
}

// Keeps the order of the manager's rows, which becomes the order of the lines.
std::vector<int32_t> SimultanTournament::Opponents() const {
  std::vector<int32_t> opponents;
  for (int32_t r = 0; r < manager_.RowCount(); ++r)
    if (manager_.Row(r).player != giver_) opponents.push_back(manager_.Row(r).player);
  return opponents;
}

std::string SimultanTournament::ResultAgainst(int32_t slot) const {
  // With a single game its result is shown as such, and a pair without a game gives an empty text.
  // Otherwise the games are added up to a score: a win and a draw for the giver read "1.5 - 0.5".
  if (gamesPerOpponent_ == 1) {
    for (const GameEntry& g : manager_.Games())
      if ((g.white == giver_ && g.black == slot) || (g.black == giver_ && g.white == slot))
        return ResultText(g.result, g.black == giver_);
    return {};
  }
  double giverPoints = 0, opponentPoints = 0;
  for (const GameEntry& g : manager_.Games()) {
    const bool giverWhite = g.white == giver_ && g.black == slot;
    if (!giverWhite && !(g.black == giver_ && g.white == slot)) continue;
    if (g.result == kDraw) {
      giverPoints += 0.5;
      // Games without a result add nothing to either side.
      opponentPoints += 0.5;
    } else if (HasResult(g.result)) {
      ((g.result == kWhiteWon) == giverWhite ? giverPoints : opponentPoints) += 1;
    }
  }
  return Printf("%.1f - %.1f", giverPoints, opponentPoints);
}

std::string SimultanTournament::WriteTextTable(bool tabs) const {
  if (failed_) return {};
  std::string text = TitleLine("  ");
  const std::string& giverName = NameOfSlot(giver_);
  for (int32_t slot : Opponents()) {
    text += tabs ? "\t" + giverName + "\t" : giverName + "  ";
    // The giver's rating is left out when he has none, whereas an unrated opponent shows "xxxx" as
    // soon as another opponent is rated.
    if (EloOfSlot(giver_) > 0) text += Printf(tabs ? "\t%d" : "  %d", EloOfSlot(giver_));
    text += tabs ? "\t-\t" : " - ";
    text += tabs ? "\t" + NameOfSlot(slot) + "\t" : PadRight(NameOfSlot(slot), widest_) + "  ";
    if (opponentRated_) text += RatingText(EloOfSlot(slot), tabs);
    text += tabs ? "\t" : "  ";
    text += (tabs ? "\t" : " ") + ResultAgainst(slot) + "\n";
  }
  return text;
}

// --- Team match of board pairs -----------------------------------------------------

TeamTournament::TeamTournament(CTourManager& manager) : Tournament(manager) {}

void TeamTournament::ComputeOrder() {
  // Indexed by slot and not by row: 0 not placed yet, 1 or 2 the side.
  std::vector<uint8_t> side(static_cast<size_t>(manager_.PlayerCapacity()), 0);
  for (const GameEntry& g : manager_.Games()) {
    uint8_t& w = side[static_cast<size_t>(g.white)];
    uint8_t& b = side[static_cast<size_t>(g.black)];
    // Both players already have a side, so the game brings in nobody new and is not counted in
    // boards_.
    if (w && b) continue;
    if (!w && !b) {
      w = 1;
      b = 2;
    } else if (!w) {
      // 3 - x gives the other side. After a game of X (1) against Y (2), a game of Y against a new
      // Z puts Z on side 3 - 2 = 1.
      w = static_cast<uint8_t>(3 - b);
    } else {
      b = static_cast<uint8_t>(3 - w);
    }
    ++boards_;
    // One of the two may have been listed by an earlier game, which is why AddOnce is needed.
    for (int32_t slot : {g.white, g.black}) {
      if (side[static_cast<size_t>(slot)] == 1) AddOnce(sideA_, slot);
      if (side[static_cast<size_t>(slot)] == 2) AddOnce(sideB_, slot);
    }
  }
  for (int32_t r = 0; r < manager_.RowCount(); ++r) {
    const int32_t slot = manager_.Row(r).player;
    anyRated_ |= EloOfSlot(slot) > 0;
    widest_ = std::max(widest_, TextWidth(NameOfSlot(slot)));
  }
}

// A copy of every row's opponent count serves as counter: each row with some left
// takes its first game against an opponent with some left.
std::vector<TeamTournament::Line> TeamTournament::Lines() const {
  std::vector<Line> lines;
  const int32_t n = manager_.RowCount();
  std::vector<int32_t> counter(static_cast<size_t>(n));
  for (int32_t r = 0; r < n; ++r) counter[static_cast<size_t>(r)] = manager_.OpponentCount(r);
  auto inB = [&](int32_t slot) { return std::find(sideB_.begin(), sideB_.end(), slot) != sideB_.end(); };
  for (int32_t r = 0; r < n; ++r) {
    // The opponent's counter was used up by an earlier row, so this pair already has its line.
    if (counter[static_cast<size_t>(r)] < 1) continue;
    const int32_t own = manager_.Row(r).player;
    const GameEntry* found = nullptr;
    for (const GameEntry& g : manager_.Games()) {
      if (g.white != own && g.black != own) continue;
      const int32_t opponentRow = RowOfPlayer(g.white == own ? g.black : g.white);
      if (counter[static_cast<size_t>(opponentRow)] > 0) {
        // Only the opponent's counter goes down. On a board of two players who met nobody else,
        // the first row takes the other's count from 1 to 0, and the second row is then passed
        // over.
        --counter[static_cast<size_t>(opponentRow)];
        found = &g;
        break;
      }
    }
    // A row whose counter is still positive but finds no game is left out.
    if (!found) continue;
    Line line;
    // Puts the sideB_ player first whatever colour he had, so that the sides stay in their
    // columns.
    line.first = inB(found->white) ? found->white : found->black;
    line.second = line.first == found->white ? found->black : found->white;
    // Collects the pair's games with either colour, in list order. The line keeps pointers into
    // the manager's list and must be used before that list changes.
    for (const GameEntry& g : manager_.Games())
      if ((g.white == line.first && g.black == line.second) || (g.white == line.second && g.black == line.first))
        line.games.push_back(&g);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string TeamTournament::WriteTextTable(bool tabs) const {
  if (failed_) return {};
  std::string text = TitleLine("  ");
  auto player = [&](int32_t slot) {
    std::string part = tabs ? "\t" + NameOfSlot(slot) + "\t" : PadRight(NameOfSlot(slot), widest_) + "  ";
    if (anyRated_) part += RatingText(EloOfSlot(slot), tabs);
    return part;
  };
  for (const Line& line : Lines()) {
    text += player(line.first) + (tabs ? "\t-\t" : " - ") + player(line.second) + (tabs ? "\t" : "  ");
    // The flag says that the line's first player had black, since colours may change from game to
    // game within a pair.
    for (const GameEntry* g : line.games) text += ResultText(g->result, g->black == line.first) + (tabs ? "\t" : " ");
    text += "\n";
  }
  return text;
}

}  // namespace zh
