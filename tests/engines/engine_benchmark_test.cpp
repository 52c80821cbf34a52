// The engine benchmark: its runs paced by a fake timer on the scripted module, its
// marks and display texts, a missing module, and the real module on the built-in
// positions checked against stockfish.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/temp_folder.h"
#include "core/rules/board.h"
#include "core/rules/fen.h"
#include "engines/chess_engine.h"
#include "engines/engine_benchmark.h"
#include "engines/engine_fixture.h"
#include "engines/engine_manager.h"
#include "enginemodule/interface/records.h"
#include "support/fake_timers.h"
#include "support/test_paths.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

class BenchmarkTest : public EngineTest {
 protected:
  BenchmarkTest() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldConfig_ = old ? old : "";
    hadConfig_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    manager.SetEngine(manager.Pool().GetSession(manager.Pool().CreateSession()));
  }
  ~BenchmarkTest() override {
    manager.ReleaseAll();
    unsetenv("ZH_STUB_SCRIPT");
    unsetenv("ZH_STUB_LOG");
    if (hadConfig_)
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

  // A program folder whose "ZelkoHome2.eng" is the scripted module.
  std::string ScriptedProgramFolder() {
    const std::string dir = folder.MakeFolder("program");
    fs::copy_file(std::string(ZH_BRIDGE_FOLDER) + "/solver/mate2.eng", dir + "/ZelkoHome2.eng",
                  fs::copy_options::overwrite_existing);
    std::ofstream(folder / "script.txt") << "cp 10\n";
    setenv("ZH_STUB_SCRIPT", (folder / "script.txt").c_str(), 1);
    setenv("ZH_STUB_LOG", (folder / "searches.log").c_str(), 1);
    return dir;
  }

  std::vector<std::string> LoggedSearches() {
    std::ifstream in(folder / "searches.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // One run: the timer fires, the search takes `ms` on the fake clock, and the reports
  // are handled until the session has taken the search's end. A search that goes on
  // reporting is waited for however slowly it runs (a starved processor); one that
  // stays silent for a minute has stalled.
  bool RunFor(BenchmarkSession& session, int32_t ms) {
    const auto before = std::make_tuple(session.WarmUpCounter(), session.SkipNext(), session.Times().size());
    timers.Advance(BenchmarkSession::kPauseMs);
    services.ticks += static_cast<uint64_t>(ms);
    size_t reports = hooks.codes.size();
    auto silentUntil = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < silentUntil) {
      inbox.Drain();
      if (std::make_tuple(session.WarmUpCounter(), session.SkipNext(), session.Times().size()) != before) return true;
      if (hooks.codes.size() != reports) {
        reports = hooks.codes.size();
        silentUntil = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  TempFolder config, folder;
  FakeTimers timers{services.ticks};
  EngineManager manager{token};

 private:
  std::string oldConfig_;
  bool hadConfig_ = false;
};

std::string Python(const std::string& program) {
  const std::string command = std::string(ZH_PYTHON3) + " -c '" + program + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char buffer[256];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(BenchmarkTest, WarmUpsAreNotStoredAndEverySecondRunIs) {
  EngineBenchmark benchmark(manager, ScriptedProgramFolder());
  int updates = 0;
  std::unique_ptr<BenchmarkSession> session = benchmark.Run([&] { ++updates; });
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(benchmark.HashKb(), manager.Table().DefaultHashKb());
  session->Start();
  EXPECT_EQ(session->WarmUpCounter(), 2);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(RunFor(*session, 5000));
  EXPECT_EQ(session->WarmUpCounter(), -1);
  EXPECT_TRUE(session->Times().empty());

  // Measured runs: the first of each pair is skipped.
  const std::vector<int32_t> runs = {9999, 1600, 9999, 99, 9999, 1650, 9999, 1950, 9999, 1234, 9999, 5000};
  for (size_t i = 0; i < runs.size(); ++i) {
    ASSERT_TRUE(RunFor(*session, runs[i])) << i;
    if (i == 1) {
      EXPECT_EQ(session->LastTimeText(), "1.6   (4395)");
    }
    if (i == 3) {
      EXPECT_EQ(session->LastTimeText(), "0.099   (71022)");  // under 100 ms too
    }
    if (i == 5) {
      EXPECT_EQ(session->LastTimeText(), "1.7   (4261)");
    }
    if (i == 7) {
      EXPECT_EQ(session->LastTimeText(), "2.0   (3606)");
    }
  }
  const std::vector<int32_t> stored = {1600, 99, 1650, 1950, 1234, 5000};
  EXPECT_EQ(session->Times(), stored);
  EXPECT_EQ(updates, 6);

  // The mean of the runs' marks and their spread as Python's statistics computes them.
  const std::string expected = Python(
      "import math, statistics\n"
      "marks = [math.floor(7031200 / ms + 0.5) for ms in [1600, 99, 1650, 1950, 1234, 5000]]\n"
      "print(math.floor(statistics.mean(marks) + 0.5), math.floor(statistics.pstdev(marks) + 0.5))");
  EXPECT_EQ(std::to_string(session->MeanMark()) + " " + std::to_string(session->Spread()), expected);

  // Warm-ups to depth 6, measured runs to depth 10 (the box is set); one line each.
  const std::vector<std::string> searches = LoggedSearches();
  ASSERT_EQ(searches.size(), 3 + runs.size());
  EXPECT_EQ(searches[0], "2 6 0");
  EXPECT_EQ(searches[2], "2 6 0");
  EXPECT_EQ(searches[3], "2 10 0");

  // A stop: no further run, a fresh engine.
  const int32_t oldId = benchmark.Instance()->Id();
  session->Stop();
  timers.Advance(10 * BenchmarkSession::kPauseMs);
  EXPECT_EQ(LoggedSearches().size(), searches.size());
  ASSERT_NE(benchmark.Instance(), nullptr);
  EXPECT_NE(benchmark.Instance()->Id(), oldId);
}

// The figures shown after each stored run, against the table module whose searches of
// the measured position report known node counts: quick runs (depth 4, 42,180 nodes),
// then full runs (depth 10, 5,000,000 nodes) in the same dialog. The full runs' mean
// and spread are over the full runs alone.
TEST_F(BenchmarkTest, EachFigureFollowsFromTheRunsOfItsOwnSettings) {
  const std::string dir = folder.MakeFolder("program");
  fs::copy_file(std::string(ZH_TABLE_FOLDER) + "/TableA.eng", dir + "/ZelkoHome2.eng");
  StartRecord record;
  record.start.position = BenchmarkSession::BuiltInPosition(-1);
  std::istringstream fen(FormatFen(record));
  std::string a, b, c, d;
  fen >> a >> b >> c >> d;
  const std::string key = a + " " + b + " " + c + " " + d;
  std::ofstream(dir + "/ZelkoHome2.eng.lines") << key << " | 4 | 4 42180 | cp 10 c5c4\n"
                                               << key << " | 10 | 10 5000000 | cp 10 c5c4\n";
  EngineBenchmark benchmark(manager, dir);
  std::unique_ptr<BenchmarkSession> session = benchmark.Run();
  ASSERT_NE(session, nullptr);

  struct Shown {
    int32_t ms;  // the stored run's time; the skipped run before it takes 9,999 ms
    const char* lastRun;
    const char* mean;
    size_t runs;
    const char* rate;
  };
  const auto play = [&](bool quick, const std::vector<Shown>& shown) {
    session->quickMode = quick;
    session->checkBox = true;
    session->Start();
    for (int32_t ms : {1340, 604, 300}) ASSERT_TRUE(RunFor(*session, ms));
    for (const Shown& s : shown) {
      ASSERT_TRUE(RunFor(*session, 9999));
      ASSERT_TRUE(RunFor(*session, s.ms));
      SCOPED_TRACE(s.ms);
      EXPECT_EQ(session->LastTimeText(), s.lastRun);
      EXPECT_EQ(std::to_string(session->MeanMark()) + " +- " + std::to_string(session->Spread()), s.mean);
      EXPECT_EQ(session->Times().size(), s.runs);
      EXPECT_EQ(session->NodeRateText(), s.rate);
    }
    session->Stop();
  };
  // Marks 70312 over the tenths: 150 ms -> 46875, 40 ms -> 175780, 260 ms -> 27043;
  // their mean 83233, spread sqrt(((46875 - m)^2 + (175780 - m)^2 + (27043 - m)^2) / 3)
  // = 65940.
  play(true, {{150, "0.2   (46875)", "46875 +- 0", 1, "281 kN/s"},
              {40, "0.040   (175780)", "111328 +- 64453", 2, "1054 kN/s"},
              {260, "0.3   (27043)", "83233 +- 65940", 3, "162 kN/s"}});
  // 11,150 ms -> 631 and 11,000 ms -> 639; their mean 635, spread 4.
  play(false, {{11150, "11.2   (631)", "631 +- 0", 1, "448 kN/s"},
               {11000, "11.0   (639)", "635 +- 4", 2, "454 kN/s"}});
  // The same settings again continue the series: 11,100 ms -> 633, mean 634, spread 3.
  play(false, {{11100, "11.1   (633)", "634 +- 3", 3, "450 kN/s"}});
  ASSERT_EQ(session->Times(), (std::vector<int32_t>{11150, 11000, 11100}));
}

TEST_F(BenchmarkTest, MissingModuleGivesNoSession) {
  EngineBenchmark benchmark(manager, folder.MakeFolder("empty"));
  EXPECT_EQ(benchmark.Run(), nullptr);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ErrorBox: Could not load\n" + folder / "empty/ZelkoHome2.eng"});
}

TEST(BenchmarkMarks, TimesAndMarks) {
  struct Case {
    int32_t ms;
    bool checked;
    const char* text;
  };
  // Marks from the exact time: the constant over the tenths, rounded. Runs under a
  // tenth of a second show their milliseconds, never "0.0".
  const Case cases[] = {
      {0, true, "<0.001   (0)"},      {1, true, "0.001   (7031200)"}, {9, true, "0.009   (781244)"},
      {10, true, "0.010   (703120)"}, {40, true, "0.040   (175780)"},  {40, false, "0.040   (565000)"},
      {99, true, "0.099   (71022)"},  {100, true, "0.1   (70312)"},
      {1400, true, "1.4   (5022)"},    {1600, true, "1.6   (4395)"},    {1650, true, "1.7   (4261)"},
      {1950, true, "2.0   (3606)"},    {1699, false, "1.7   (13302)"},   {60000, false, "60.0   (377)"},
  };
  for (const Case& c : cases) EXPECT_EQ(BenchmarkSession::TimeText(c.ms, c.checked), c.text) << c.ms;
}

// The mean is the mean of the runs' marks, and the spread is taken about it.
TEST(BenchmarkMarks, MeanAndSpreadOfTheSameMarks) {
  struct Case {
    std::vector<int32_t> times;
    bool checked;
    int32_t mean, spread;
  };
  const Case cases[] = {
      {{}, true, 0, 0},
      {{40, 40, 40}, true, 175780, 0},  // quick runs get marks, not 0
      {{50, 60, 70}, true, 119419, 16478},
      {{1000, 2000}, true, 5274, 1758},  // the mark of the mean time would be 4687
      {{1000, 2000}, false, 16950, 5650},
      {{11150, 11000, 11100}, true, 634, 3},
  };
  for (const Case& c : cases) {
    const MarkSummary summary = BenchmarkSession::Summarise(c.times, c.checked);
    EXPECT_EQ(summary.mean, c.mean) << c.times.size() << " " << c.checked;
    EXPECT_EQ(summary.spread, c.spread) << c.times.size() << " " << c.checked;
  }
}

// The built-in positions are legal and stockfish reads them as we do.
TEST(BenchmarkPositions, StockfishAcceptsTheBuiltInPositions) {
  UciEngine stockfish;
  ASSERT_TRUE(stockfish.IsRunning());
  for (int counter : {0, 1, 2, -1}) {
    const Position position = BenchmarkSession::BuiltInPosition(counter);
    EXPECT_EQ(ValidateBoard(position.board, counter < 0), 0) << counter;
    EXPECT_EQ(position.IsBlackToMove(), counter < 0);
    std::string fen = FenForTest(position);
    // The kings stand off their squares: the castling rights mean nothing here.
    std::istringstream fields(fen);
    std::string placement, side, castling, ep;
    fields >> placement >> side >> castling >> ep;
    fen = placement + " " + side + " - " + ep + " 0 1";
    stockfish.SetPosition(fen);
    const std::optional<std::string> echoed = stockfish.Fen();
    ASSERT_TRUE(echoed.has_value()) << fen;
    EXPECT_EQ(echoed->substr(0, echoed->find(' ')), placement) << counter;
    const std::optional<std::vector<std::string>> checkers = stockfish.Checkers();
    ASSERT_TRUE(checkers.has_value());
    EXPECT_TRUE(checkers->empty()) << counter;
  }
}

TEST_F(BenchmarkTest, RealModuleFindsALegalMoveInQuickMode) {
  EngineBenchmark benchmark(manager, fs::path(ZH_ZELKOHOME2_MODULE).parent_path().string());
  ASSERT_EQ(fs::path(benchmark.ModulePath()).filename(), "ZelkoHome2.eng");
  // The module starts on the real clock, as in the program: on the fake one a starved
  // processor outlasts the start's bound.
  const std::function<void(int32_t)> fakeClock = services.waitScript;
  RunOnTheRealClock(5);
  std::unique_ptr<BenchmarkSession> session = benchmark.Run();
  services.waitScript = fakeClock;
  ASSERT_NE(session, nullptr);
  session->quickMode = true;
  session->Start();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(RunFor(*session, 1000)) << i;
  EXPECT_FALSE(session->SkipNext());  // the first measured run has ended
  EXPECT_GT(benchmark.Nodes(), 0);
  EXPECT_EQ(benchmark.NodesPerMs(), benchmark.Nodes() / 1000);
  const eng::ReportMove best = manager.Engine()->Kept().line[0];
  const std::string uci = std::string{static_cast<char>('a' + best.from / 8), static_cast<char>('1' + best.from % 8),
                                      static_cast<char>('a' + best.to / 8), static_cast<char>('1' + best.to % 8)};
  // The reload after the stop waits for the old engine's end and the new one's start
  // on the real clock too.
  RunOnTheRealClock(5);
  session->Stop();

  UciEngine stockfish;
  std::string fen = FenForTest(BenchmarkSession::BuiltInPosition(-1));
  std::istringstream fields(fen);
  std::string placement, side;
  fields >> placement >> side;
  stockfish.SetPosition(placement + " " + side + " - - 0 1");
  const auto perft = stockfish.Perft(1);
  ASSERT_TRUE(perft.has_value());
  EXPECT_TRUE(perft->perMove.contains(uci)) << uci;
}

}  // namespace
}  // namespace zh::test
