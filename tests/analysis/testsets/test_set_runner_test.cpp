// The test-set run: the one-second check of the engine's line, the flow of a run,
// the stored results with their medals, the results list and the table.
#include <gtest/gtest.h>

#include "analysis/testsets/test_set_fixture.h"
#include <sstream>

#include "database/memory_database.h"
#include "shell/message_ids.h"

namespace zh {
namespace {

using test::Shown;

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// The opening position: e4 the solution, d4 the accepted second one.
const std::string kOpening = std::string(kStart) + " bm e4 d4; id \"Opening\";\n";

// Three positions for the runs of two engines.
const std::string kThree = std::string(kStart) + " bm e4; id \"Start\";\n" +
                           "4k3/8/8/3q4/4P3/8/8/4K3 w - - bm exd5; id \"Queen\";\n" +
                           "k7/8/1K6/8/8/8/8/7R w - - bm Rh8#; id \"Mate\";\n";
constexpr const char* kQueenKey = "4k3/8/8/3q4/4P3/8/8/4K3 w - -";
constexpr const char* kMateKey = "k7/8/1K6/8/8/8/8/7R w - -";

class TestSetRun : public test::TestSetTest {
 protected:
  // The log line of the position's verdict.
  std::string Verdict(int n) {
    for (const std::string& line : view.log)
      if (line.starts_with(std::to_string(n) + ". ")) return line.substr(line.find("   ") + 3);
    return "(no line)";
  }
};

TEST_F(TestSetRun, TheCheckJudgesTheLineTickByTick) {
  struct Case {
    const char* what;
    int testTime;
    int extraPly;
    std::vector<Shown> steps;
    const char* stored;  // the entry written for the result name "T"
  };
  const Case cases[] = {
      {"with no extra plies the first tick that sees it counts", 20, 0,
       {{1, "b1c3", 4}, {2, "e2e4", 5}}, "'T'   2s / 5\n"},
      {"an early find must still stand five seconds later", 20, 2,
       {{2, "e2e4", 5}, {4, "e2e4", 6}}, "'T'   2s / 5\n"},
      {"switching away resets the find and the full limit counts from the start", 6, 2,
       {{2, "e2e4", 5}, {3, "b1c3", 6}}, "'T'   >6s\n"},
      {"a later find again counts from its own second", 20, 2,
       {{2, "e2e4", 5}, {3, "b1c3", 6}, {4, "e2e4", 7}}, "'T'   4s / 7\n"},
      {"a late find waits for the depth to grow by the extra plies", 20, 2,
       {{8, "e2e4", 10}, {9, "e2e4", 11}, {11, "e2e4", 12}}, "'T'   8s / 10\n"},
      {"a late find that is lost before the depth is reached", 12, 2,
       {{8, "e2e4", 10}, {9, "g1f3", 11}}, "'T'   >12s\n"},
      // Lost a second after the find: only a decided find has counted by then.
      {"a mate score counts at once", 9, 3, {{3, "e2e4", 7, 4, true}, {4, "b1c3", 7}}, "'T'   3s / 7\n"},
      {"a decided value counts at once", 9, 3, {{3, "e2e4", 7, 10000}, {4, "b1c3", 7}}, "'T'   3s / 7\n"},
      {"a value below it does not", 9, 3, {{3, "e2e4", 7, 9999}, {4, "b1c3", 7}}, "'T'   >9s\n"},
      {"the alternative counts like the solution", 20, 0, {{3, "d2d4", 8}}, "'T'   3s / 8\n"},
      {"nothing shown", 2, 0, {}, "'T'   >2s\n"},
  };
  MakeDatabase(kOpening);
  UseHoldingEngine(kOpening, "a2a3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.log.clear();
    params.testTime = c.testTime;
    params.testExtraPly = static_cast<int16_t>(c.extraPly);
    Script(kStart, c.steps);
    runner->DeleteResults("");
    RunAs("T");
    EXPECT_EQ(ResultsText(1), c.stored);
  }
  EXPECT_EQ(timers.ActiveCount(), 0);
}

TEST_F(TestSetRun, ALateFindEndsWhenTheEngineStopsSearching) {
  MakeDatabase(kOpening);
  UseHoldingEngine(kOpening, "a2a3");
  params.testTime = 30;
  params.testExtraPly = 3;
  // A fixed-depth engine gets no deeper after the find: it ends its search.
  Script(kStart, {{7, "e2e4", 10}, {8, "stop"}});
  const uint64_t before = services.ticks;
  RunAs("T");
  EXPECT_EQ(ResultsText(1), "'T'   7s / 10\n");
  EXPECT_LT(services.ticks - before, 12000u);

  // An engine that stops at its own time limit (three quarters of the time) after a
  // late find that never deepens: solved once it has stopped.
  params.testTime = 10;
  Script(kStart, {{6, "e2e4", 10}});
  const uint64_t start = services.ticks;
  RunAs("T");
  EXPECT_EQ(ResultsText(1), "'T'   6s / 10\n");
  EXPECT_LT(services.ticks - start, 20000u);
}

TEST_F(TestSetRun, TwoRunsStoreTheResultsTextsAndTheMedals) {
  MakeDatabase(kThree);
  UseHoldingEngine(kThree, "h2h3");
  params.testTime = 3;
  // A: the opening at 3 s, nothing else.
  Script(kStart, {{3, "e2e4", 6}});
  RunAs("A");
  EXPECT_EQ(Verdict(1), std::string("solved in") + " 3s");
  EXPECT_EQ(Verdict(2), "> 3s.");
  EXPECT_EQ(Medals(1), 0);
  EXPECT_EQ(Medals(2), 0xA000);
  EXPECT_EQ(Medals(3), 0xA000);
  EXPECT_EQ(params.testPos, 0);  // the run went to the end

  // B: faster, and the queen as well.
  Script(kStart, {{1, "e2e4", 4}});
  Script(kQueenKey, {{2, "e4d5", 5}});
  view.log.clear();
  RunAs("B");
  const char* const expected[] = {
      "'A'   3s / 6,\n'B'   1s / 4     BEST\n",
      "'A'   >3s,\n'B'   2s / 5     BEST\n",
      "'A'   >3s,\n'B'   >3s\n",
  };
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(ResultsText(n), expected[n - 1]) << n;
  EXPECT_EQ(Medals(1), 0);
  EXPECT_EQ(Medals(2), 0);  // the last run solved it
  EXPECT_EQ(Medals(3), 0xA000);
  EXPECT_EQ(view.log.back(), FormatTestSummary(3, 2, 6, 3));

  Reopen();
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(ResultsText(n), expected[n - 1]) << n;

  runner->CopyResultsTable();
  EXPECT_EQ(view.clipboard,
            "(Paste it into Excel)\tA\tB\t\r\n"
            "Start\t3\t1\t\r\n"
            "Queen\t3\t2\t\r\n"
            "Mate\t3\t3\t\r\n"
            "\r\n"
            "Total time: \t9\t6\t\r\n"
            "Total solved: \t1\t2\t\r\n");

  // Deleting B leaves A alone: the queen is unsolved again.
  runner->DeleteResults("B");
  EXPECT_EQ(ResultsText(1), "'A'   3s / 6\n");
  EXPECT_EQ(ResultsText(2), "'A'   >3s\n");
  EXPECT_EQ(Medals(1), 0);
  EXPECT_EQ(Medals(2), 0x2000);
  EXPECT_EQ(Medals(3), 0x2000);  // the last run's mark is cleared
  // Deleting all also empties the text after the solution.
  TQGame g;
  ASSERT_EQ(database->ReadGame(1, g, true), 0);
  GetAnnotations(*g.body.mainLine.GetMove(0))->SetTextAfter("old result", 0, kAllLanguages);
  ASSERT_EQ(database->ReplaceGame(1, g), 0);
  runner->DeleteResults("");
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(ResultsText(n), "");
    EXPECT_EQ(Medals(n), 0);
  }
  ASSERT_EQ(database->ReadGame(1, g, true), 0);
  const GameMove* solution = g.body.mainLine.GetMove(0);
  EXPECT_TRUE(solution->annotations == nullptr || solution->annotations->GetTextAfter(kAllLanguages).empty());
}

TEST_F(TestSetRun, TheResultsListDeletesWhatItsLinesName) {
  MakeDatabase(kThree);
  UseHoldingEngine(kThree, "h2h3");
  Script(kStart, {{1, "e2e4", 4}});
  RunAs("A");
  RunAs("B");
  // Copy, then delete the name of the line selected ("--" of B), after a refusal.
  std::vector<std::vector<std::string>> shownLines;
  std::vector<TestResultsChoice> choices = {{TestResultsChoice::kCopyTable, -1},
                                            {TestResultsChoice::kDeleteSelected, 3},
                                            {TestResultsChoice::kDeleteSelected, 3}};
  view.resultsList = [&](const TestResultsModel& model) {
    shownLines.push_back(model.Lines());
    const TestResultsChoice c = choices.front();
    choices.erase(choices.begin());
    return c;
  };
  services.answers = {false, true};
  runner->ShowResults();
  ASSERT_EQ(shownLines.size(), 3u);
  EXPECT_EQ(shownLines[0], (std::vector<std::string>{"A", "--" + FormatTestSummary(3, 1, 7, 1), "B",
                                                      "--" + FormatTestSummary(3, 1, 7, 1)}));
  EXPECT_FALSE(view.clipboard.empty());
  EXPECT_EQ(services.CallsStartingWith("Ask").size(), 2u);
  EXPECT_EQ(ResultsText(1), "'A'   1s / 4\n");

  // The dialog's results button shows the list and runs nothing.
  view.dialog = [](TestSetDialogModel&) { return TestSetChoice::kShowResults; };
  view.resultsList = nullptr;
  const size_t searches = SearchLog(folder.string() + "/TableA.eng").size();
  runner->Run();
  EXPECT_EQ(SearchLog(folder.string() + "/TableA.eng").size(), searches);
  EXPECT_EQ(view.calls.back(), "ResultsList");
}

TEST_F(TestSetRun, WithoutADatabaseOrGamesNothingStarts) {
  runner->Run();
  MakeDatabase("");
  shown.Set(database.get());
  runner->Run();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"ErrorBox: No test database opened", "ErrorBox: Test database empty"}));
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(TestSetRun, ARefusedFinishOfTheCurrentGameStartsNothing) {
  MakeDatabase(kThree);
  // Twenty engine moves without a result: finishing asks for an adjudication, and the
  // window-less asker refuses.
  game.NewGame();
  std::istringstream line("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 "
                          "h2h3 c6b8 d2d4 b8d7");
  for (std::string m; line >> m;) {
    int from = 0, to = 0, promotion = 0;
    ASSERT_TRUE(test::ParseCoordinates(m, from, to, promotion));
    game.StorePendingMove(Move::FromSquares(from, to));
    game.PlayPendingEngineMove();
  }
  ASSERT_EQ(game.EngineMoves(), 20);
  runner->Run();
  EXPECT_TRUE(view.calls.empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ResultsText(1), "");
}

TEST_F(TestSetRun, TheProposalContinuesAfterTheLastCompletedPosition) {
  MakeDatabase(kThree);
  UseHoldingEngine(kThree, "h2h3");
  params.testTime = 2;
  // The user stops the run in the second position: nothing stored there.
  Script(kQueenKey, {{1, "user stop"}});
  RunAs("A");
  EXPECT_EQ(proposed->firstPosition, 1);
  EXPECT_EQ(params.testPos, 1);
  EXPECT_EQ(ResultsText(1), "'A'   >2s\n");
  EXPECT_EQ(ResultsText(2), "");
  EXPECT_EQ(ResultsText(3), "");
  EXPECT_NE(std::find(view.calls.begin(), view.calls.end(), "Title: Analysis stopped"), view.calls.end());
  EXPECT_EQ(view.log.back(), FormatTestSummary(1, 0, 2, 0));
  EXPECT_EQ(view.CurrentStopTarget(), nullptr);  // given back

  // The next run proposes the second position and goes to the end.
  scripts.clear();
  RunAs("A");
  EXPECT_EQ(proposed->firstPosition, 2);
  EXPECT_EQ(ResultsText(2), "'A'   >2s\n");
  EXPECT_EQ(ResultsText(3), "'A'   >2s\n");
  EXPECT_EQ(params.testPos, 0);
  RunAs("A");
  EXPECT_EQ(proposed->firstPosition, 1);
  // A stored position beyond the database proposes the first one.
  params.testPos = 7;
  view.dialog = [this](TestSetDialogModel& model) {
    proposed = std::make_unique<TestSetDialogModel>(model);
    return TestSetChoice::kCancel;
  };
  runner->Run();
  EXPECT_EQ(proposed->firstPosition, 1);
  EXPECT_EQ(proposed->lastPosition, 3);
  EXPECT_EQ(proposed->title, "Engine test set: set.tqh");
}

// The user stops the run in the second position after the first was solved: the
// stopped position is told as stopped (it did not run its time), counts nowhere and
// keeps no result; the summary counts the position that ran. The user's game, as the
// run found it, is the game window's again, with analysis off as it was.
TEST_F(TestSetRun, AStoppedPositionCountsNowhereAndTheUsersGameComesBack) {
  MakeDatabase(kThree);
  UseHoldingEngine(kThree, "h2h3");
  params.testTime = 5;
  game.NewGame();
  for (const char* move : {"g1f3", "g8f6"}) {
    int from = 0, to = 0, promotion = 0;
    ASSERT_TRUE(test::ParseCoordinates(move, from, to, promotion));
    game.StorePendingMove(Move::FromSquares(from, to));
    game.PlayPendingEngineMove();
  }
  Script(kStart, {{1, "e2e4", 4}});
  Script(kQueenKey, {{1, "e4d5", 5}, {2, "user stop"}});
  params.testExtraPly = 3;
  RunAs("A");
  EXPECT_EQ(Verdict(1), std::string("solved in") + " 1s");
  EXPECT_EQ(Verdict(2), GetMessageText(msg::M_ANALYSIS_STOPPED));
  EXPECT_EQ(ResultsText(2), "");
  EXPECT_EQ(view.log.back(), FormatTestSummary(1, 1, 1, 1));
  EXPECT_NE(std::find(view.calls.begin(), view.calls.end(), "Analysis off"), view.calls.end());
  ASSERT_EQ(game.Cursor().LineEnd(), 2);
  EXPECT_EQ(game.Cursor().Ply(), 2);
  EXPECT_EQ(game.Cursor().GetMove(0)->from, 6 * 8 + 0);
  EXPECT_EQ(game.Cursor().GetMove(1)->to, 5 * 8 + 5);
}

TEST_F(TestSetRun, TheLogsCancelStopsBeforeTheNextPosition) {
  MakeDatabase(kThree);
  UseHoldingEngine(kThree, "h2h3");
  params.testTime = 1;
  view.logCancelled = [this] { return !ResultsText(1).empty(); };
  RunAs("A");
  EXPECT_EQ(ResultsText(2), "");
  EXPECT_EQ(params.testPos, 1);
  EXPECT_EQ(view.log.back(), FormatTestSummary(1, 0, 1, 0));
}

TEST_F(TestSetRun, AnotherLongJobStartsNothingAndTheEngineIsGivenBack) {
  MakeDatabase(kThree);
  UseHoldingEngine(kThree, "h2h3");
  services.processRunning = true;
  RunAs("A");
  EXPECT_TRUE(SearchLog(folder.string() + "/TableA.eng").empty());
  EXPECT_EQ(ResultsText(1), "");
  EXPECT_EQ(Engine().AnalysisSeconds, 0);
  EXPECT_EQ(view.calls.back(), "Display on");
  EXPECT_NE(std::find(view.calls.begin(), view.calls.end(), "Display off"), view.calls.end());

  // A run sets the engine's time and gives it back as well; the dialog's time and
  // extra plies are stored.
  services.processRunning = false;
  params.machine = "Box";
  view.dialog = [this](TestSetDialogModel& model) {
    EXPECT_EQ(model.resultName, "TableA-" + std::to_string(Engine().GetActiveInstance()->HashKb() / 1024) + "MB/Box");
    model.testTime = 4;
    model.extraPly = 2;
    return TestSetChoice::kOk;
  };
  int32_t during = -1;
  view.logCancelled = [&] {
    during = Engine().AnalysisSeconds;
    return false;
  };
  Script(kStart, {{1, "e2e4"}});
  RunAs("A");
  EXPECT_EQ(during, 3);
  EXPECT_EQ(params.testTime, 4);
  EXPECT_EQ(params.testExtraPly, 2);
  EXPECT_EQ(Engine().AnalysisSeconds, 0);
  EXPECT_EQ(view.calls.back(), "Display on");
  EXPECT_EQ(Engine().Params.SearchType, kLevelInfinite);
  const std::vector<std::string> searches = SearchLog(folder.string() + "/TableA.eng");
  ASSERT_EQ(searches.size(), 3u);
  EXPECT_EQ(searches[0], std::string(kStart) + " | 0 | 1");  // analysis with one line
}

TEST_F(TestSetRun, AReadOnlyDatabaseLogsWriteErrorsAndGoesOn) {
  test::MemoryDatabase memory("memory");
  memory.AddGame("One", "e2e4 e7e5");
  memory.AddGame("Two", "d2d4 d7d5");
  shown.Set(&memory);
  UseHoldingEngine(std::string(kStart) + "\n", "e2e4");
  params.testTime = 1;
  RunAs("A");
  EXPECT_EQ(std::count(view.log.begin(), view.log.end(), "Write error"), 2);
  EXPECT_EQ(Verdict(1), std::string("solved in") + " 1s");
  EXPECT_EQ(Verdict(2), "> 1s.");
  EXPECT_EQ(view.log.back(), FormatTestSummary(2, 1, 2, 1));
}

TEST_F(TestSetRun, TypedNamesWithQuotesAndDamagedTexts) {
  MakeDatabase(kThree);
  UseHoldingEngine(kThree, "h2h3");
  params.testTime = 1;
  Script(kStart, {{1, "e2e4", 3}});
  RunAs("Sam's engine");
  EXPECT_EQ(ResultsText(1), "'Sam`s engine'   1s / 3\n");
  RunAs("Other");
  EXPECT_EQ(ResultsText(1), "'Sam`s engine'   1s / 3     BEST,\n'Other'   1s / 3\n");

  // A text edited by hand stays as it is, the run logs it and goes on.
  TQGame g;
  ASSERT_EQ(database->ReadGame(2, g, true), 0);
  const std::string damaged = "'Sam's engine'   1s\n";
  g.body.GetGameAnnotations()->SetTextAfter(damaged, 0, kAllLanguages);
  ASSERT_EQ(database->ReplaceGame(2, g), 0);
  view.log.clear();
  RunAs("Third");
  EXPECT_EQ(ResultsText(2), damaged);
  EXPECT_EQ(ResultsText(3), "'Sam`s engine'   >1s,\n'Other'   >1s,\n'Third'   >1s\n");
  EXPECT_NE(std::find(view.log.begin(), view.log.end(), "Results of position 2 not readable"), view.log.end());
  runner->DeleteResults("Other");
  EXPECT_EQ(ResultsText(2), damaged);
}

}  // namespace
}  // namespace zh
