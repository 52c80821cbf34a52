// The move entries of laid-out games, read in line order, against pgn-extract's SAN of
// the same games: the ECO file's lines and games with nested variations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rules/notation.h"
#include "database/game_test_util.h"
#include "database/notation_layout.h"
#include "support/pgn_corpus.h"

namespace zh {
namespace {

constexpr char kEcoFile[] = "/usr/share/pgn-extract/eco.pgn";

// Width goes by bytes, not characters, so a three-byte figurine counts 15. This shifts only the
// line breaks, which the comparison does not look at.
class WideMetrics : public NotationMetrics {
 public:
  int TextWidth(int, std::string_view utf8) override { return 5 * static_cast<int>(utf8.size()); }
  int FontHeight(int) override { return 10; }
  int TextHeight() override { return 10; }
  void IconSize(int& w, int& h) override { w = h = 10; }
};

void CheckFile(const std::string& file, size_t games) {
  NotationSettings english;
  english.SetEnglishLetters();
  ScopedNotationSettings guard(english);
  WideMetrics metrics;
  test::CompareMovesWithPgnExtract(ZH_PGN_EXTRACT, file, games, [&metrics](const std::string& moves) {
    TQGame game;
    GameCursor cursor(&game);
    test::Enter(cursor, moves);
    FullNota nota(metrics, cursor);
    // Sixty bytes fit in a line, so longer games spread over several lines and are joined again
    // below.
    nota.lineWidth = 300;
    nota.Layout(true);
    // Only moves are gathered: an entry with a flag beyond these three, such as a bracket, is
    // skipped, while one with no flag at all is a move and stays.
    std::vector<std::string> laid;
    for (const auto& line : nota.Lines())
      for (const NotaEntry& e : line)
        if (e.ply != kNotaLineEnd && (e.flags & ~(kNotaSlot2 | kNotaSlot5 | kNotaMoveNumber)) == 0)
          laid.push_back(test::BareSan(nota.EntryText(e)));
    return laid;
  });
}

TEST(NotationLayoutPgn, EcoLinesGiveTheSanOfPgnExtract) { CheckFile(kEcoFile, 2014); }

// Entries are compared in reading order, so a variation laid out in the wrong place fails here
// too.
TEST(NotationLayoutPgn, NestedVariationsGiveTheSanOfPgnExtract) {
  CheckFile(std::string(ZH_SOURCE_DIR) + "/tests/database/data/nested_variations.pgn", 4);
}

}  // namespace
}  // namespace zh
