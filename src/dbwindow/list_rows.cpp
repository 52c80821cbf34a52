/*
 * Turns a game header into the texts of one list row and keeps the layout number of each screen
 * row. HeaderRowTexts is the main path: it fills the columns and calls on TournamentColumn and
 * FlagLetters for the two composed ones. Entries that are not games take a shorter way, with their
 * text in the white column and "Text" as result. RowLayouts stands apart from the headers and is
 * addressed by screen position, not by game number.
 */
#include "dbwindow/list_rows.h"

#include "core/rules/symbols.h"
#include "database/game/game_header.h"

namespace zh {

std::string ReadErrorText(int64_t number) { return "Read error" + std::to_string(number); }

std::string TournamentColumn(const GameHeader& header, const RowOptions& options) {
  // A PGN game's Event as read, whole: the column shows what its width allows.
  std::string text = header.EventText();
  if (header.IsGame()) {
    // Round 5 with sub-round 2 gives "Open (5.2)", round 5 alone "Open (5)", and sub-round 2
    // without a round "Open [2]".
    const int round = header.GetRound(), sub = header.GetSubRound();
    if (round != 0) {
      text += " (" + std::to_string(round);
      if (sub != 0) text += "." + std::to_string(sub);
      text += ")";
    } else if (sub != 0) {
      text += " [" + std::to_string(sub) + "]";
    }
  } else if (header.GetRound() != 0) {
    text += " (" + std::to_string(header.GetRound()) + ")";
  }
  if (options.showSource && header.IsGame()) {
    const std::string source = header.source.Title();
    if (!source.empty()) text += ";" + source;
  }
  if (options.showAnnotator && header.IsGame()) {
    const std::string annotator = header.annotator.Name();
    if (!annotator.empty()) {
      if (!text.empty()) text += " ";
      text += "[" + annotator + "]";
    }
  }
  return text;
}

// `f` decides which letters appear and `l` which form they take. With f = 7 and l = 5 the result
// is "PVC": P from bit 1, V because l & 3 is 1, and a capital C from bit 4 of l.
std::string FlagLetters(uint32_t f, uint32_t l) {
  std::string s;
  if (f & 1) s += 'P';
  if (f & 2) {
    static constexpr char kVariation[] = {'v', 'V', 'r', 'R'};
    s += kVariation[l & 3];
  }
  // One place serves both letters: when bits 4 and 8 are both set, only the C form shows.
  if (f & 4)
    s += (l & 4) ? 'C' : 'c';
  else if (f & 8)
    s += (l & 8) ? 'S' : 's';
  if (f & 0x300030) s += (l & 0x300030) ? 'A' : 'a';
  if (f & 0x200) s += (l & 0x200) ? 'T' : 't';
  if (f & 0x70000) s += 'M';
  if (f & 0x1000000) s += 'I';
  if (f & 0x80000) s += 'G';
  if (f & 0x2000000) s += 'F';
  return s;
}

RowTexts HeaderRowTexts(const GameHeader& header, const RowOptions& options) {
  RowTexts row;
  row.deleted = header.record.IsDeleted();
  row.isGame = header.IsGame();
  if (row.isGame) {
    row.white = header.white.DisplayText(options.firstNameLength);
    row.whiteElo = header.GetWhiteElo();
    row.black = header.black.DisplayText(options.firstNameLength);
    row.blackElo = header.GetBlackElo();
  } else {
    row.white = header.text;
  }
  row.tournament = TournamentColumn(header, options);
  row.flags = FlagLetters(header.GetContentFlags(), header.GetWord43());
  if (row.isGame) {
    // The year lies above the low nine bits of the date; a zero date leaves the column empty
    // instead of showing "0".
    if (header.GetDate() != 0) row.year = std::to_string(header.GetDate() >> 9);
    row.eco = header.GetEcoText();
    row.centreEco = row.eco.size() >= 4;
    row.result = header.GetGameResult().ShortText().ToUtf8();
    row.medals = header.GetMedals();
    row.moves = header.GetMoveCount();
  } else {
    row.result = "Text";
  }
  return row;
}

std::string NamesLine(const GameHeader& header, int firstNameLength) {
  if (!header.IsGame()) return header.text;
  std::string line = header.white.DisplayText(firstNameLength) + "-" + header.black.DisplayText(firstNameLength);
  if (header.GetDate() != 0) line += "  " + std::to_string(header.GetDate() >> 9);
  const std::string eco = header.GetEcoText();
  if (!eco.empty()) line += "  " + eco;
  return line;
}

// The -1 for a row outside the table is what the row cycling methods test before they change
// anything.
int RowLayouts::Of(int64_t screenRow) const {
  if (screenRow < 0 || screenRow >= kRows) return -1;
  return layouts_[static_cast<size_t>(screenRow)];
}

void RowLayouts::Set(int64_t screenRow, int layout) {
  if (screenRow >= 0 && screenRow < kRows) layouts_[static_cast<size_t>(screenRow)] = static_cast<uint16_t>(layout);
}

// A single row in kHeaderLayout brings all rows to it; when no row has it, the layouts stay as
// they are.
void RowLayouts::Reset() {
  for (const uint16_t layout : layouts_)
    if (layout == kHeaderLayout) {
      SetAll(kHeaderLayout);
      return;
    }
}

int RowLayouts::CycleAll() {
  // Adding 2 modulo 3 steps down by one: 0, 2, 1, 0. Screen row 0 sets the pace, so rows cycled
  // singly before agree again afterwards.
  const int next = (layouts_[0] + 2) % 3;
  SetAll(next);
  return next;
}

bool RowLayouts::CycleRow(int64_t screenRow) {
  if (Of(screenRow) < 0) return false;
  Set(screenRow, (Of(screenRow) + 2) % 3);
  return true;
}

bool RowLayouts::CycleRowBack(int64_t screenRow) {
  if (Of(screenRow) < 0) return false;
  // Adding 1 undoes one CycleRow: from 2 that goes to 1, and this brings it back to 2.
  Set(screenRow, (Of(screenRow) + 1) % 3);
  return true;
}

}  // namespace zh
