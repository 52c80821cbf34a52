// The default book tree that the build writes from the opening lines: every line's
// positions are stored, each with the line's next move in its move list.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "books/book_manager.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_test_util.h"
#include "core/services.h"
#include "database/game/game_item.h"
#include "database/pgn/pgn_reader.h"

namespace zh {
namespace {

TEST(GeneralTreeTest, EveryOpeningLineIsFoundWithItsMoves) {
  OpeningTree tree(std::string(ZH_DATA_DIR) + "/General");
  ASSERT_EQ(tree.Status(), 0);
  size_t lines = 0, positions = 0;
  for (const char letter : std::string("abcde")) {
    std::ifstream in(std::string(ZH_OPENINGS_DIR) + "/" + letter + ".tsv", std::ios::binary);
    ASSERT_TRUE(in) << letter;
    std::string row;
    std::getline(in, row);  // the column names
    while (std::getline(in, row)) {
      const size_t tab = row.find('\t', row.find('\t') + 1);
      if (tab == std::string::npos) continue;
      TQGame game;
      ReadPgnGame(row.substr(tab + 1) + " *\n", game, PgnSource{}, true);
      ASSERT_GT(game.body.mainLine.Count(), 0) << row;
      Position p = game.body.start.start.position;
      for (const GameMove& m : game.body.mainLine) {
        TreeMoveList list;
        ASSERT_TRUE(tree.FindPosition(p, nullptr, nullptr, nullptr, &list)) << row;
        bool listed = false;
        for (int i = 0; i < list.count; ++i)
          listed |= list.moves[i].from == m.from && list.moves[i].to == m.to;
        // Lists hold 32 moves at most; the start position has more continuations.
        if (list.count < TreeMoveList::kCapacity) {
          EXPECT_TRUE(listed) << row << " " << m.LongText();
        }
        p.DoGameMove(m);
        ++positions;
      }
      EXPECT_TRUE(tree.FindPosition(p)) << row;
      ++lines;
    }
  }
  EXPECT_GT(lines, 3000u);
  EXPECT_GT(positions, 20000u);
}

// A seeded source for the book's draws.
class SeededRandom final : public RandomService {
 public:
  uint32_t Next() override { return static_cast<uint32_t>(engine_()); }

 private:
  std::mt19937 engine_{20261212};
};

GameMove MoveOf(const Position& p, const std::string& uci) {
  GameMove m = GameMove::FromSquares(MakeSquare(uci[0] - 'a', uci[1] - '1'),
                                     MakeSquare(uci[2] - 'a', uci[3] - '1'));
  m.Complete(p);
  return m;
}

std::string Uci(const Move& m) {
  if (m.IsNull()) return "none";
  return std::string{char('a' + FileOf(m.from)), char('1' + RankOf(m.from)), char('a' + FileOf(m.to)),
                     char('1' + RankOf(m.to))};
}

// The tree holds the opening lines without results: the book still prefers the moves
// that more lines go through, in proportion to their number of lines.
class GeneralBookChoiceTest : public ::testing::Test {
 protected:
  static constexpr int kDraws = 1000;

  // A copy of its own: another test process may hold the built tree's lock meanwhile.
  GeneralBookChoiceTest() : guard_(Installed()) {
    for (const char* extension : {"ctg", "cto", "ctb"})
      std::filesystem::copy_file(std::string(ZH_DATA_DIR) + "/General." + extension, scratch_.File(extension));
  }
  Services Installed() {
    Services s;
    s.random = &random_;
    return s;
  }

  Position After(const std::vector<std::string>& moves) {
    Position p;
    for (const std::string& m : moves) p.DoGameMove(MoveOf(p, m));
    return p;
  }

  // How often each move is chosen in kDraws choices, through a book manager made with
  // the default book's options at start: tournament style, tree mode 2, range books on.
  std::map<std::string, int> Choices(const Position& p) {
    OpeningBookManager manager(scratch_.Base() + ".ctg", 0, 2, true, false);
    std::map<std::string, int> chosen;
    for (int i = 0; i < kDraws; ++i) ++chosen[Uci(manager.BookMove(p))];
    return chosen;
  }

  // The number of lines through the position after each stored move (the book holds the
  // tree open, so this reads it by itself).
  std::map<std::string, double> Lines(const Position& p) {
    OpeningTree tree(scratch_.Base());
    TreeMoveList list;
    EXPECT_TRUE(tree.FindPosition(p, nullptr, nullptr, nullptr, &list));
    std::map<std::string, double> lines;
    for (int i = 0; i < list.count; ++i) {
      GameMove m = list.moves[i];
      m.Complete(p);
      Position next = p;
      next.DoGameMove(m);
      StatisticItem s;
      EXPECT_TRUE(tree.FindPosition(next, &s, nullptr, nullptr, nullptr));
      lines[Uci(m.ToMove())] = s.games;
    }
    return lines;
  }

  SeededRandom random_;
  ScopedServices guard_;
  test::ScratchFolder scratch_;
};

TEST_F(GeneralBookChoiceTest, MainLinesAreChosenByTheirShareOfLines) {
  struct Case {
    std::vector<std::string> before;
    std::vector<std::string> main;
    double least;                       // the share the main moves take together
    std::vector<std::string> never;
  };
  const Case cases[] = {
      {{}, {"e2e4", "d2d4", "c2c4", "g1f3"}, 0.90, {}},
      {{"e2e4"}, {"e7e5", "c7c5", "e7e6", "c7c6"}, 0.80, {"a7a6"}},
      {{"e2e4", "e7e5"}, {"g1f3"}, 0.0, {"e1e2"}},
  };
  for (const Case& c : cases) {
    const Position p = After(c.before);
    const std::map<std::string, double> lines = Lines(p);
    double total = 0;
    for (const auto& [move, n] : lines) total += n;
    ASSERT_GT(total, 0);
    std::map<std::string, int> chosen = Choices(p);
    EXPECT_EQ(chosen.count("none"), 0u);
    int main = 0;
    for (const std::string& m : c.main) {
      ASSERT_TRUE(lines.count(m)) << m;
      const double share = lines.at(m) / total;
      const double sigma = std::sqrt(kDraws * share * (1 - share));
      EXPECT_NEAR(chosen[m], kDraws * share, 4 * sigma) << m << " after " << c.before.size();
      main += chosen[m];
    }
    EXPECT_GE(main, c.least * kDraws) << c.before.size();
    for (const std::string& m : c.never) EXPECT_EQ(chosen[m], 0) << m;
  }
}

}  // namespace
}  // namespace zh
