// The screen layout of the crosstables with a font of fixed width: the measures of the
// head and the rows, and the agreement of the hit tests with what is laid out.
#include "tournament/crosstable_geometry.h"

#include <gtest/gtest.h>

#include "tournament/crosstable_builder.h"
#include "tournament/crosstable_events.h"
#include "tournament/crosstable_text.h"

namespace zh {
namespace {

using test::EventDatabase;

// Every character 10 pixels wide, names 12; the font 20 pixels high.
class FixedMetrics final : public TableMetrics {
 public:
  int Width(TableFont font, std::string_view text) const override {
    return TextWidth(text) * (font == TableFont::kName ? 12 : 10);
  }
  int Height() const override { return 20; }
};

struct Built {
  explicit Built(EventDatabase& e)
      : builder(e.db, GameNumberRange::FromRange(1, e.Count()), kStrictRoundRobin) {
    if (builder.Kind()) layout = LayOutTable(*builder.Kind(), FixedMetrics(), TableCharacters{});
  }
  CrosstableBuilder builder;
  TableLayout layout;
};

TEST(CrosstableGeometry, RoundRobinRowsColumnsAndHitsAgree) {
  test::RecordingServices services;
  test::LoadEnglishMessages(services);
  EventDatabase e("Four Cup", 2021);
  const char* p[] = {"Ann, A", "Bob, B", "Cid, C", "Dan, D"};
  int round = 0;
  for (int cycle = 0; cycle < 2; ++cycle)
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        e.Add({p[cycle ? j : i], p[cycle ? i : j], (i + j + cycle) % 3, ++round, 2400, 2300});
  Built t(e);
  ASSERT_EQ(t.builder.Kind()->GetKind(), kRoundRobinKind);
  const TableLayout& l = t.layout;
  // Rows of font height + 4 from 4 font heights + 12; the title in the large font.
  ASSERT_EQ(l.rows.size(), 4u);
  for (size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(l.rows[r].begin, 92 + 24 * static_cast<int64_t>(r));
    EXPECT_EQ(l.rows[r].end - l.rows[r].begin, 24);
  }
  ASSERT_TRUE(l.Title());
  EXPECT_EQ(l.Title()->text, "Four Cup   2021");
  EXPECT_EQ(l.Title()->x, 20);
  EXPECT_EQ(l.Title()->height, 34);
  // Number (1 digit) and name (5 characters of 12) columns, then the rating and the
  // performance (4 digits and 2 cells each): the first cell column.
  const int64_t firstColumn = 20 + 10 + 10 + 60 + 10 + 60 + 60;
  ASSERT_EQ(l.columns.size(), 4u);
  EXPECT_EQ(l.columns[0].begin, firstColumn);
  EXPECT_EQ(l.columns[0].end - l.columns[0].begin, 2 * 10);
  EXPECT_EQ(l.columns[1].begin, firstColumn + 30);
  int cells = 0;
  for (const TableText& text : l.texts) {
    if (!text.IsCell()) continue;
    ++cells;
    const int64_t x = text.x + text.width / 2, y = text.y + text.height / 2;
    EXPECT_EQ(l.GameAtPoint(x, y), text.game);
    EXPECT_EQ(l.RowAt(y), (text.y - 92) / 24);
    EXPECT_GE(l.ColumnAt(x), 0);
  }
  EXPECT_EQ(cells, 4 * 3 * 2 + 4);  // two symbols a pair and row, the diagonals
  EXPECT_EQ(l.GameAtPoint(0, 0), -1);
  EXPECT_EQ(l.RowAt(91), -1);
  EXPECT_EQ(l.ColumnAt(firstColumn - 1), -1);
}

// A tournament whose last scheduled game is not played yet: the title counts the two
// games played, not the three scheduled.
TEST(CrosstableGeometry, TheTitleCountsThePlayedGames) {
  test::RecordingServices services;
  test::LoadEnglishMessages(services);
  EventDatabase e("Trio Cup", 2026);
  e.Add({"Ann, A", "Bob, B", 2, 1, 0, 0});
  e.Add({"Cid, C", "Ann, A", 1, 2, 0, 0});
  e.Add({"Bob, B", "Cid, C", 3, 3, 0, 0});
  Built t(e);
  ASSERT_NE(t.builder.Kind(), nullptr);
  int counts = 0;
  for (const TableText& text : t.layout.texts)
    if (text.text.find("games)") != std::string::npos) {
      ++counts;
      EXPECT_EQ(text.text, " (2 games)");
    }
  EXPECT_EQ(counts, 1);
}

TEST(CrosstableGeometry, KnockOutBracketFitsTheLargestScrollArea) {
  test::RecordingServices services;
  test::LoadEnglishMessages(services);
  for (const int final : {4, 120}) {
    SCOPED_TRACE(final);
    EventDatabase e("Cup");
    std::vector<std::string> alive;
    for (int i = 0; i < 16; ++i) alive.push_back("K" + std::to_string(i) + ", K");
    if (final == 120) e.Add({alive[0], alive[1], 2, 1});
    for (int round = final - 3; alive.size() > 1; ++round) {
      std::vector<std::string> next;
      for (size_t i = 0; i < alive.size(); i += 2) {
        e.Add({alive[i], alive[i + 1], 0, round});
        next.push_back(alive[i + 1]);
      }
      alive = next;
    }
    Built t(e);
    ASSERT_EQ(t.builder.Kind()->GetKind(), kKnockOutKind);
    const TableLayout& l = t.layout;
    // Four columns; the 16 players of the lowest round in bands of 3 font heights.
    ASSERT_EQ(l.columns.size(), 4u);
    EXPECT_EQ(l.height, 92 + 8 * 60 + 100 + 20);
    EXPECT_GE(l.width, 1200);
    int names = 0;
    for (const TableText& text : l.texts) names += text.font == TableFont::kName;
    EXPECT_EQ(names, 16 + 8 + 4 + 2);
    EXPECT_EQ(l.GameAtPoint(l.texts.back().x, l.texts.back().y), 0);
  }
}

}  // namespace
}  // namespace zh
