// The blunder check's referee: stockfish's own answers at a fixed depth give the moves
// that a check at that depth must mark, with their "?" or "??"; and the marks a
// checked game carries.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/rules/position.h"
#include "database/game/move_tree.h"
#include "database/game_test_util.h"
#include "core/rules/movelist.h"
#include "support/uci_engine.h"

namespace zh::test {

inline std::vector<std::string> Split(const std::string& moves) {
  std::istringstream in(moves);
  std::vector<std::string> list;
  for (std::string m; in >> m;) list.push_back(m);
  return list;
}

// Stockfish's answer at the depth after "ucinewgame": the comparable score from
// white's view and its best move.
struct Answer {
  int white = 0;
  std::string best;
};

// Stockfish at a fixed depth, a fresh game for every search.
class Referee {
 public:
  Referee() {
    uci.Send("setoption name Threads value 1");
    uci.Send("setoption name Hash value 16");
    uci.Sync();
  }
  bool Ready() const { return uci.IsRunning(); }

  std::optional<Answer> Search(const std::vector<std::string>& moves, size_t ply) {
    uci.Send("ucinewgame");
    uci.Sync();
    std::string line = "position startpos";
    if (ply > 0) line += " moves";
    for (size_t i = 0; i < ply; ++i) line += " " + moves[i];
    uci.Send(line);
    uci.Send("go depth " + std::to_string(depth));
    const auto lines = uci.ReadUntil("bestmove", std::chrono::seconds(120));
    if (!lines) return std::nullopt;
    Answer answer;
    int score = 0;
    bool mate = false;
    for (const std::string& text : *lines) {
      if (!text.starts_with("info ") || text.find(" pv ") == std::string::npos) continue;
      std::istringstream words(text);
      for (std::string w; words >> w;)
        if (w == "score") {
          std::string kind;
          words >> kind >> score;
          mate = kind == "mate";
        }
    }
    std::istringstream last(lines->back());
    std::string word;
    last >> word >> answer.best;
    // The score is the mover's; mate in n counts 20000 - n.
    int value = ply % 2 == 0 ? score : -score;
    if (mate) value = value > 0 ? 20000 - value : -20000 - value;
    answer.white = value;
    return answer;
  }

  test::UciEngine uci;
  int depth = 12;
};

// "<ply><symbol>" of each marked move: "?", "??" or "" for none.
using MarkSet = std::map<int, std::string>;

inline std::string Describe(const MarkSet& marks) {
  std::string out;
  for (const auto& [ply, symbol] : marks) out += std::to_string(ply) + symbol + " ";
  return out;
}

// What stockfish's own answers give for every move of the game (threshold 60).
inline MarkSet ExpectedMarks(Referee& referee, const std::vector<std::string>& moves, std::vector<Answer>& answers) {
  answers.clear();
  Position position;
  for (size_t p = 0; p <= moves.size(); ++p) {
    MoveList legal;
    if (legal.GenerateLegal(position) == 0) break;
    const auto answer = referee.Search(moves, p);
    EXPECT_TRUE(answer.has_value()) << p;
    if (!answer) break;
    answers.push_back(*answer);
    if (p < moves.size()) {
      int from = 0, to = 0, promotion = 0;
      ParseCoordinates(moves[p], from, to, promotion);
      position.MakeMoveSquares(from, to, promotion);
    }
  }
  MarkSet marks;
  for (size_t p = 0; p + 1 < answers.size() && p < moves.size(); ++p) {
    const int now = answers[p].white;
    const int fall = (now - answers[p + 1].white) * (p % 2 == 0 ? 1 : -1);
    if (fall > 60 && fall * 10 > 3 * std::abs(now) && answers[p].best != moves[p])
      marks[static_cast<int>(p)] = fall > 150 ? (fall >= 251 && std::abs(now) <= 249 ? "??" : "?") : "";
  }
  return marks;
}


// The marked moves of a line: a comment after the move or a variation at it.
inline MarkSet FoundMarks(const MoveLine& line) {
  MarkSet marks;
  int ply = 0;
  for (const GameMove& m : line) {
    const bool marked = (m.annotations && !CommentAfter(m).empty()) || (m.variations && m.variations->Count() > 0);
    const int symbol = GetSymbols(m).move;
    if (marked) marks[ply] = symbol == 2 ? "?" : symbol == 4 ? "??" : "";
    ++ply;
  }
  return marks;
}


}  // namespace zh::test
