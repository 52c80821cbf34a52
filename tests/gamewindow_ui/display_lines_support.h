// What the search display shows, read as the user reads it: each line it shows (the
// rows of its visible list, or its fixed text) and the move it searches, checked
// against the position on the board as moves played from there in order, with the
// game's move numbers.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/string_list_window.h"
#include "core/rules/game_move.h"
#include "core/rules/position.h"
#include "database/game/game_cursor.h"
#include "database/pgn/pgn_reader.h"
#include "gamewindow/search_display_model.h"
#include "gamewindow/ui/search_display_window.h"

namespace zh::test {

// The figurines of the display's fonts as the letters of a SAN token.
inline std::string WithPieceLetters(const std::string& text) {
  static const char* const kFigurines[][2] = {
      {"\u2654", "K"}, {"\u2655", "Q"}, {"\u2656", "R"}, {"\u2657", "B"}, {"\u2658", "N"}, {"\u2659", ""},
      {"\u265A", "K"}, {"\u265B", "Q"}, {"\u265C", "R"}, {"\u265D", "B"}, {"\u265E", "N"}, {"\u265F", ""}};
  std::string out = text;
  for (const auto& [figurine, letter] : kFigurines)
    for (size_t at = out.find(figurine); at != std::string::npos; at = out.find(figurine, at))
      out.replace(at, std::string(figurine).size(), letter);
  return out;
}

// The texts of the display that name moves: the rows of the list it shows (or its
// fixed text) and its current-move line.
inline std::vector<std::string> ShownLines(SrchDisplWindow& display) {
  const SearchDisplayTexts& t = display.Model().Texts();
  std::vector<std::string> shown;
  auto rows = [&](StringListWindow& list) {
    for (int64_t i = 0; i < list.Count(); ++i) shown.push_back(list.GetEntry(i));
  };
  if (t.area == MainArea::Lines) rows(display.LineList());
  if (t.area == MainArea::Scroll) rows(display.ScrollList());
  if (t.area == MainArea::Fixed && !t.fixed.empty()) shown.push_back(t.fixed.substr(0, t.fixed.find('\n')));
  if (!t.currentMove.empty()) shown.push_back(t.currentMove);
  return shown;
}

// Empty when `line` is a line of the cursor's position: every move in it ("Nf3",
// "6...Nxh5", "7.Qd1") is legal where it stands, played in order from the board's
// position, and every move number is the one the game gives that move. Other words
// (scores, times, depths, counts) are passed over. Else what is wrong, with the line.
inline std::string NotALineOf(const GameCursor& board, const std::string& line) {
  static const std::regex numbered(R"(^(\d+)(\.\.\.|\.)(.*)$)");
  static const std::regex san(R"(^([KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](=?[QRBN])?|O-O(-O)?)[+#]?[!?]*$)");
  Position position = board.GetPosition();
  const StartRecord& start = board.GetStartRecord();
  int ply = board.Ply();
  std::istringstream words(WithPieceLetters(line));
  for (std::string word; words >> word;) {
    std::smatch parts;
    if (std::regex_match(word, parts, numbered)) {
      const int number = std::stoi(parts[1]);
      const bool black = parts[2] == "...";
      if (number != start.MoveNumberAt(ply) || black != (position.side == 1))
        return "the move number " + parts[1].str() + parts[2].str() + " is not the game's in \"" + line + "\"";
      word = parts[3];
      if (word.empty()) continue;
    }
    if (!std::regex_match(word, san)) continue;
    int from = 0, to = 0, promotion = 0;
    if (MatchSan(position, word, kPgnPieceLetters, from, to, promotion) != kSanMove)
      return word + " is no move there in \"" + line + "\"";
    position.MakeMoveSquares(from, to, promotion);
    ++ply;
  }
  return {};
}

// What the display shows of a position that is not the cursor's; empty when nothing.
// An evaluation without a line of its own counts as one of another position.
inline std::string ShownOfAnotherPosition(SrchDisplWindow& display, const GameCursor& board) {
  std::string wrong;
  bool withLine = false;
  for (const std::string& line : ShownLines(display)) {
    withLine = withLine || line != display.Model().Texts().currentMove;
    const std::string fault = NotALineOf(board, line);
    if (!fault.empty()) wrong += fault + "\n";
  }
  const SearchDisplayTexts& t = display.Model().Texts();
  if (t.hashColour == kColourGrey && !t.hash.empty()) wrong += "the pondered move " + t.hash + "\n";
  if (!withLine && !t.evaluation.empty()) wrong += "the evaluation " + t.evaluation + " without its line\n";
  return wrong;
}

}  // namespace zh::test
