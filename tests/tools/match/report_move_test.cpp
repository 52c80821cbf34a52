// The referee's reading of the moves in a module's reports.
#include "report_move.h"

#include <gtest/gtest.h>

namespace zh::match {
namespace {

TEST(ReportMove, ReadsBoardMovesAndRefusesTheRest) {
  struct Case {
    eng::ReportMove move;
    const char* text;
  };
  const Case cases[] = {
      {{4 * 8 + 1, 4 * 8 + 3, 0, 0}, "e2e4"},
      {{0, 63, 0, 0}, "a1h8"},
      {{4 * 8 + 6, 4 * 8 + 7, 0, 2}, "e7e8q"},
      {{4 * 8 + 6, 3 * 8 + 7, 0, 5}, "e7d8r"},
      // Off the board: not the square that its low bits name.
      {{64 + 12, 28, 0, 0}, ""},
      {{12, 255, 0, 0}, ""},
      // A promotion to no piece (1 would be a king, 6 a pawn).
      {{4 * 8 + 6, 4 * 8 + 7, 0, 1}, ""},
      {{4 * 8 + 6, 4 * 8 + 7, 0, 6}, ""},
      {{4 * 8 + 6, 4 * 8 + 7, 0, 200}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReportMoveText(c.move), c.text) << int{c.move.from} << " " << int{c.move.to} << " " << int{c.move.promotion};
}

}  // namespace
}  // namespace zh::match
