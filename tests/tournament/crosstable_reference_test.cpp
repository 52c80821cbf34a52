// Seeded events of every kind, written as PGN by an independent script and imported
// into a header-set database: the table's kind, standings figures and tab-filled text
// against the script's own count from the PGN.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "core/temp_dir.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_database.h"
#include "tournament/crosstable_builder.h"
#include "tournament/crosstable_events.h"

namespace zh {
namespace {

using test::ReferenceEvent;

// Runs one test for each reference event. All of them share a folder that is filled once, before
// the first, and deleted after the last.
class CrosstableReference : public ::testing::TestWithParam<ReferenceEvent> {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempDir;
    // A single run writes the events for the whole suite. Its output is not looked at, so a script
    // that failed shows up as a missing PGN in the tests.
    test::RunReferenceScript("generate " + folder_->Path().string());
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static test::TempDir* folder_;
};
test::TempDir* CrosstableReference::folder_ = nullptr;

TEST_P(CrosstableReference, KindFiguresAndTextAgreeWithTheScript) {
  const ReferenceEvent& event = GetParam();
  test::RecordingServices services;
  test::LoadEnglishMessages(services);
  const std::string base = (folder_->Path() / event.file).string();
  const std::string pgn = base + ".pgn";
  ASSERT_TRUE(std::filesystem::exists(pgn));

  TqgDatabase set(base + "-set", true);
  {
    // The block closes the PGN source once its games are copied; everything after it reads the
    // header set alone.
    PgnDatabase source(base, false, false);
    int last = source.GetCount();
    CopyOptions options;
    ASSERT_EQ(set.CopyGameRange(source, 1, last, options), kDbDone);
  }
  ASSERT_GT(set.GetCount(), 0);
  const CrosstableBuilder builder(set, GameNumberRange::FromRange(1, set.GetCount()), kStrictRoundRobin);
  ASSERT_NE(builder.Kind(), nullptr) << builder.Message();
  EXPECT_EQ(builder.Kind()->GetKind(), event.kind);

  // Per player: half points, games with a result, and the kind's tie-breaks.
  const CTourManager& m = builder.Manager();
  // Finds a standings row by player name, since the script's lines need not come in table order.
  std::map<std::string, const StandingRow*> rows;
  for (const StandingRow& row : m.Rows()) rows[m.Player(row.player).name] = &row;
  std::istringstream figures(test::RunReferenceScript("figures " + pgn));
  int players = 0;
  std::map<std::string, std::string> totals;
  for (std::string line; std::getline(figures, line);) {
    std::istringstream cells(line);
    std::string name;
    std::getline(cells, name, '\t');
    // These four names mark lines about the whole event, kept as text for the round robin check
    // below. Any other first cell is a player's name, followed by six whole numbers.
    if (name == "average" || name == "category" || name == "gm" || name == "im") {
      cells >> totals[name];
      continue;
    }
    int points, counted, sb, buchholz, extended, elo;
    cells >> points >> counted >> sb >> buchholz >> extended >> elo;
    ++players;
    // Must stop the test here: for an unknown name, rows[name] would insert a null pointer and the
    // next line would dereference it.
    ASSERT_TRUE(rows.count(name)) << name;
    const StandingRow& row = *rows[name];
    EXPECT_EQ(row.points, points) << name;
    EXPECT_EQ(row.gamesCounted, counted) << name;
    EXPECT_EQ(m.Player(row.player).elo, elo) << name;
    // The tie-break fields depend on the kind: tieBreak1 holds Sonneborn-Berger in a round robin
    // but Buchholz in an open, where tieBreak2 is the extended figure. For the other kinds they
    // are not compared.
    if (event.kind == kRoundRobinKind) {
      EXPECT_EQ(row.tieBreak1, sb) << name;
    }
    if (event.kind == kOpenKind) {
      EXPECT_EQ(row.tieBreak1, buchholz) << name;
      EXPECT_EQ(row.tieBreak2, extended) << name;
    }
  }
  // The loop shows that each player of the script is in the table; the equal count shows that the
  // table has no others.
  EXPECT_EQ(players, m.RowCount());
  if (event.kind == kRoundRobinKind) {
    const auto& rr = static_cast<const RibbenTournament&>(*builder.Kind());
    EXPECT_EQ(rr.Cycles(), 2);
    EXPECT_EQ(std::to_string(rr.Average()), totals["average"]);
    EXPECT_EQ(std::to_string(rr.Category()), totals["category"]);
    char gm[32], im[32];
    // The script's norms are compared as text, so they are written with two decimals here, such as
    // 2.28.
    std::snprintf(gm, sizeof gm, "%.2f", rr.GrandmasterNorm());
    std::snprintf(im, sizeof im, "%.2f", rr.MasterNorm());
    EXPECT_EQ(gm, totals["gm"]);
    EXPECT_EQ(im, totals["im"]);
  }
  // Only the round robin and the swiss event name a check; for the others the pointer is null and
  // the text is not compared.
  if (event.check) {
    const std::string table = base + ".txt";
    // The unnamed stream closes at the end of the statement, so the script finds the complete
    // file.
    std::ofstream(table) << builder.Kind()->WriteTextTable(true);
    EXPECT_EQ(test::RunReferenceScript(std::string("check ") + event.check + " " + pgn + " " + table), "ok\n");
  }
}

// The file name becomes the end of the test's name, as in ".../swiss". GoogleTest therefore needs
// these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Events, CrosstableReference, ::testing::ValuesIn(test::kReferenceEvents),
                         [](const auto& info) { return std::string(info.param.file); });

}  // namespace
}  // namespace zh
