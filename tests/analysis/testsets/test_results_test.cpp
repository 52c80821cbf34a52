// The results text of a test position, the columns over a database and the table.
#include "analysis/testsets/test_results.h"

#include <gtest/gtest.h>

#include "analysis/testsets/test_set_models.h"
#include "shell/message_ids.h"
#include "engines/engine_fixture.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// The fourth value is the notSolved flag. An unsolved entry carries depth 0 because its text has
// no place for a depth.
TestResult Solved(std::string name, int32_t time, int16_t depth) { return {std::move(name), time, depth, 0, 0}; }
TestResult Unsolved(std::string name, int32_t time) { return {std::move(name), time, 0, 1, 0}; }

TEST(TestResults, WrittenTextsReadBackAsTheirEntries) {
  struct Case {
    std::vector<TestResult> entries;
    int32_t testTime;
    const char* text;
  };
  // Entries are joined by a comma and a line end, and the last one ends with the line end alone.
  // The mark belongs to its entry and so stands before the comma: in the first case B's 1s beats
  // A's 3s, both within the 3 seconds allowed.
  const Case cases[] = {
      {{Solved("A", 3, 12), Solved("B", 1, 9)}, 3, "'A'   3s / 12,\n'B'   1s / 9     BEST\n"},
      {{Unsolved("A", 3), Solved("B", 2, 7)}, 3, "'A'   >3s,\n'B'   2s / 7     BEST\n"},
      // The fastest is unsolved: no mark.
      {{Unsolved("A", 3), Unsolved("B", 3)}, 3, "'A'   >3s,\n'B'   >3s\n"},
      // One entry is never the best; depth 0 is not written.
      {{Solved("A", 1, 0)}, 3, "'A'   1s\n"},
      // Times above the time per position do not compete; the first of equal times wins.
      {{Solved("A", 8, 5), Solved("B", 2, 4), Solved("C", 2, 6)}, 3, "'A'   8s / 5,\n'B'   2s / 4     BEST,\n'C'   2s / 6\n"},
      {{}, 3, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteResults(c.entries, c.testTime), c.text);
    std::vector<TestResult> read;
    ASSERT_TRUE(ReadResults(c.text, read)) << c.text;
    std::vector<TestResult> expected = c.entries;
    // An unsolved entry is written as its time behind ">" and nothing more, so a depth could not
    // come back from the text.
    for (TestResult& e : expected)
      if (e.notSolved) e.depth = 0;
    EXPECT_EQ(read, expected) << c.text;
  }
}

TEST(TestResults, UpdateReplacesByNameKeepsAHundredAndStoresTheTimeForUnsolved) {
  std::string text;
  // The answer has three states: no value when the old text does not read, otherwise whether a
  // solved entry is left in the new text. Adding the unsolved B below still gives true, since A is
  // solved.
  EXPECT_EQ(UpdateResults(text, Solved("A", 7, 11), 10), std::optional<bool>(true));
  EXPECT_EQ(UpdateResults(text, Unsolved("B", -1), 10), std::optional<bool>(true));
  EXPECT_EQ(text, "'A'   7s / 11     BEST,\n'B'   >10s\n");
  // The same name again replaces its entry; nothing solved is left.
  EXPECT_EQ(UpdateResults(text, Unsolved("A", -1), 10), std::optional<bool>(false));
  EXPECT_EQ(text, "'A'   >10s,\n'B'   >10s\n");

  text.clear();
  // ASSERT_TRUE on the optional asks only that it holds a value. The call for E100 passes too,
  // though the full list leaves that name out.
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(UpdateResults(text, Solved("E" + std::to_string(i), 5, 3), 10));
  std::vector<TestResult> entries;
  ASSERT_TRUE(ReadResults(text, entries));
  ASSERT_EQ(entries.size(), kMaxTestResults);
  EXPECT_EQ(entries.back().name, "E99");
  // A known name still updates when the list is full.
  ASSERT_TRUE(UpdateResults(text, Solved("E0", 1, 2), 10));
  ASSERT_TRUE(ReadResults(text, entries));
  // The new entry takes the place of the old one at the front and does not move to the end.
  EXPECT_EQ(entries.front(), Solved("E0", 1, 2));
}

TEST(TestResults, TextsThatDoNotReadAreLeftAsTheyWere) {
  const char* const damaged[] = {
      "'Sam's engine'   3s\n",        // a quote inside the name
      "'A'   3s,\n",                  // a comma with nothing behind it
      "'A'   3\n",                    // no seconds
      "'A'   3s / \n",                // no depth
      "'A'   3s garbage\n",
      "A   3s\n",                     // no quoted name
      "'A'   >s\n",
      "'A'   3s / 99999999999999\n",  // a number out of range
      "'Sam",                          // an unterminated name
      "'A'   3s\n'B",                 // a new entry without its comma and end
  };
  // Text that does not read may be something a user wrote, so both edits must refuse it with no
  // value and leave every character. That differs from false, which is a successful edit with
  // nothing solved left.
  for (const char* text : damaged) {
    std::vector<TestResult> entries;
    EXPECT_FALSE(ReadResults(text, entries)) << text;
    std::string kept = text;
    EXPECT_EQ(UpdateResults(kept, Solved("B", 1, 1), 10), std::nullopt) << text;
    EXPECT_EQ(kept, text);
    EXPECT_EQ(RemoveResult(kept, "A", 10), std::nullopt) << text;
    EXPECT_EQ(kept, text);
  }
}

TEST(TestResults, AQuoteInANameIsStoredAsABackquote) {
  std::string text;
  // The quote delimits names in the text, so a name must be converted before it is stored. The
  // second update below has to read the first one's text and would fail on a raw quote.
  const std::string name = StorableResultName("Sam's 'big' engine");
  EXPECT_EQ(name, "Sam`s `big` engine");
  ASSERT_TRUE(UpdateResults(text, Solved(name, 2, 8), 10));
  ASSERT_TRUE(UpdateResults(text, Solved("Other", 4, 8), 10));
  std::vector<TestResult> entries;
  ASSERT_TRUE(ReadResults(text, entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, name);
}

TEST(TestResults, RemoveTakesTheFirstEntryOfTheName) {
  std::string text = "'A'   2s / 4,\n'B'   >10s,\n'A'   3s\n";
  // The later entry of A stays and now earns the mark: 3s is within the 10 allowed, and the
  // unsolved B does not compete.
  EXPECT_EQ(RemoveResult(text, "A", 10), std::optional<bool>(true));
  EXPECT_EQ(text, "'B'   >10s,\n'A'   3s     BEST\n");
  EXPECT_EQ(RemoveResult(text, "A", 10), std::optional<bool>(false));
  EXPECT_EQ(text, "'B'   >10s\n");
  // An unknown name also gives false, so false does not tell whether an entry was removed.
  EXPECT_EQ(RemoveResult(text, "Nobody", 10), std::optional<bool>(false));
  EXPECT_EQ(text, "'B'   >10s\n");
}

TEST(TestResults, FiftyColumnsAtMost) {
  ResultColumns columns;
  std::vector<TestResult> entries;
  for (int i = 0; i < 51; ++i) entries.push_back(Solved("N" + std::to_string(i), i, 1));
  columns.Add(1, entries);
  // N3 has a column, so its 10 seconds join the 3 from the first position: 13 in total, 3 of them
  // solved. N50 found no room before and gets no column now.
  columns.Add(2, {Unsolved("N3", 10), Solved("N50", 1, 1)});
  ASSERT_EQ(columns.Columns().size(), ResultColumns::kMaxColumns);
  EXPECT_TRUE(columns.Overflowed());
  EXPECT_EQ(columns.Columns().back().name, "N49");
  const ResultColumn& n3 = columns.Columns()[3];
  EXPECT_EQ(n3.totalTime, 13);
  EXPECT_EQ(n3.solvedTime, 3);
  EXPECT_EQ(n3.entries, 2);
  EXPECT_EQ(n3.solvedEntries, 1);
  EXPECT_EQ(n3.TimeAt(2), 10);
  // -2 stands for a position without an entry in this column.
  EXPECT_EQ(n3.TimeAt(3), -2);

  test::RecordingServices services;
  test::LoadEnglishTexts(services);
  const TestResultsModel model(columns);
  // Fifty columns give a name and a summary line each, and the note about the overflow makes 101.
  // The note, at index 100, has no name to delete.
  ASSERT_EQ(model.Lines().size(), 101u);
  EXPECT_EQ(model.Lines().back(), "More results not shown");
  EXPECT_EQ(model.NameToDelete(100), std::nullopt);
}

TEST(TestResults, SummaryListAndSelection) {
  test::RecordingServices services;
  test::LoadEnglishTexts(services);
  const std::string solved = services.texts[msg::M_TESTSET_SOLVED];
  // The first average is over the solved positions, 25 / 12, and the second over all of them, 60 /
  // 16. Both are cut to whole seconds, giving 2 and 3. With nothing solved the averages are left
  // out.
  EXPECT_EQ(FormatTestSummary(16, 12, 60, 25),
            solved + ": 12 of 16 = 75%. Average time = 2s / 3 s");
  EXPECT_EQ(FormatTestSummary(3, 0, 30, 0), solved + ": 0 of 3 = 0%.");
  EXPECT_EQ(FormatTestSummary(0, 0, 0, 0), "");

  ResultColumns columns;
  columns.Add(1, {Solved("A", 3, 5), Solved("B", 1, 4)});
  columns.Add(2, {Unsolved("A", 10)});
  const TestResultsModel model(columns);
  // A counts both positions: 3 seconds solved plus 10 unsolved make 13 in total, with 3 solved.
  EXPECT_EQ(model.Lines(), (std::vector<std::string>{"A", "--" + FormatTestSummary(2, 1, 13, 3), "B",
                                                      "--" + FormatTestSummary(1, 1, 1, 1)}));
  EXPECT_EQ(model.NameToDelete(0), "A");
  EXPECT_EQ(model.NameToDelete(1), "A");  // a summary line stands for the name above it
  EXPECT_EQ(model.NameToDelete(3), "B");
  EXPECT_EQ(model.NameToDelete(4), std::nullopt);
  EXPECT_EQ(model.NameToDelete(-1), std::nullopt);
}

TEST(TestResults, TableLabelsEmptyCellsAndTotals) {
  ResultColumns columns;
  columns.Add(1, {Solved("A", 3, 5)});
  // B comes first here, yet A keeps the first column: columns stand in the order their names first
  // appeared.
  columns.Add(2, {Solved("B", 4, 5), Unsolved("A", 10)});
  columns.Add(3, {});
  const std::vector<PositionLabel> labels = {
      {1, "Kasparov, Garry", "Karpov, Anatoly", "Moscow"},
      {2, "", "Karpov, Anatoly", "Moscow"},  // no white player: the tournament
      {3, "", "", ""},
  };
  // An unsolved time is shown as a plain number and counts in the total time, but not in the
  // solved count. A position without results keeps its row, and one without names or tournament is
  // labelled by its number.
  EXPECT_EQ(ResultsTable(columns, labels),
            "(Paste it into Excel)\tA\tB\t\r\n"
            "Kasparov, Garry - Karpov, Anatoly\t3\t\t\r\n"
            "Moscow\t10\t4\t\r\n"
            "Pos 3\t\t\t\r\n"
            "\r\n"
            "Total time: \t13\t4\t\r\n"
            "Total solved: \t1\t1\t\r\n");
}

TEST(TestResults, ProposedNameFromEngineHashAndMachine) {
  // The hash size comes in kilobytes and is cut to whole megabytes: 65536 gives 64, 2047 gives 1
  // and 512 gives 0. Without a machine name the slash is dropped too.
  EXPECT_EQ(TestSetDialogModel::ProposedName("Sam's Engine 2", 65536, ""), "Sam`s Engine 2-64MB");
  EXPECT_EQ(TestSetDialogModel::ProposedName("Quillon", 2047, "Box 'one'"), "Quillon-1MB/Box 'one'");
  EXPECT_EQ(TestSetDialogModel::ProposedName("", 512, "M"), "-0MB/M");
}

}  // namespace
}  // namespace zh
