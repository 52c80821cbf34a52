// The rating list's iterative calculation over 200,000 games of 4,000 players stored
// in a header-set database. Each iteration reads the header records of all games (the
// part the calculation cannot avoid) and, separately, runs the whole calculation,
// which reads them again; "x headers" is the calculation's time over the headers'
// time minus one, the share that the calculation adds to reading. The goal is at most
// 1. "peak MB" is the growth of the resident set during one calculation, beside its
// budget of 64 bytes a game and 1 KB a player. Times are thread CPU times; "best x
// headers" compares the fastest iteration of each.
//
// Build with the release preset and run build/release/bin/elo_calculation_bench.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/toolbox/int_array.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "tournament/elo_rating_list.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

constexpr int kPlayers = 4000;
constexpr int kGames = 200000;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A field of the process's status file in KiB ("VmRSS", "VmHWM").
long StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return 0;
}

// Games of players with hidden ratings, results drawn from the logistic expectation.
TqgDatabase& Games() {
  static TqgDatabase* db = [] {
    const fs::path folder = fs::temp_directory_path() / "zh-elo-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto* set = new TqgDatabase((folder / "games").string(), true);
    std::mt19937 rng(4000);
    std::normal_distribution<double> spread(2300, 200);
    std::vector<double> hidden(kPlayers);
    for (double& h : hidden) h = spread(rng);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int g = 0; g < kGames; ++g) {
      const int white = static_cast<int>(rng() % kPlayers);
      const int black = (white + 1 + static_cast<int>(rng() % (kPlayers - 1))) % kPlayers;
      const double expected = 1 / (1 + std::pow(10.0, (hidden[size_t(black)] - hidden[size_t(white)]) / 418));
      const double u = unit(rng);
      TQGame game;
      game.header.record = HeaderRecord::Game();
      game.header.Clear();
      game.header.white = TQPlayer("Player" + std::to_string(white), "Bench");
      game.header.black = TQPlayer("Player" + std::to_string(black), "Bench");
      game.header.SetResult(u < expected - 0.15 ? kWhiteWon : u < expected + 0.15 ? kDraw : kBlackWon);
      game.header.SetWhiteElo(g % 3 ? 0 : static_cast<int>(hidden[size_t(white)]));
      game.header.tournament.SetTitle("Bench " + std::to_string(g / 1000));
      game.header.SetDate(2024u << 9);
      if (set->AppendGame(game) != kDbDone) std::abort();
    }
    set->EndUpdate();
    return set;
  }();
  return *db;
}

void Calculate(benchmark::State& state) {
  TqgDatabase& db = Games();
  SortedLONGArr games(kGames);
  for (int n = 1; n <= db.GetCount(); ++n) games.Append(n);
  double headerSeconds = 0, calcSeconds = 0, bestHeaders = 1e9, bestCalc = 1e9;
  long peakKb = 0;
  size_t rows = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak resident set
    const long before = StatusKb("VmRSS");
    const double start = CpuSeconds();
    for (int n = 1; n <= db.GetCount(); ++n) {
      GameHeader header;
      db.ReadHeaderRecord(n, header);
      benchmark::DoNotOptimize(header);
    }
    const double read = CpuSeconds();
    EloRatingList list;
    if (list.Calculate(db, games) != EloRatingList::kDone) std::abort();
    const double done = CpuSeconds();
    rows = list.rankings.size();
    peakKb = std::max(peakKb, StatusKb("VmHWM") - before);
    headerSeconds += read - start;
    calcSeconds += done - read;
    bestHeaders = std::min(bestHeaders, read - start);
    bestCalc = std::min(bestCalc, done - read);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["games"] = kGames;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["headers ms"] = 1000 * headerSeconds / iterations;
  state.counters["calculation ms"] = 1000 * calcSeconds / iterations;
  state.counters["x headers"] = headerSeconds > 0 ? calcSeconds / headerSeconds - 1 : 0;
  // The fastest iteration of each: on a loaded machine the neighbours slow the others.
  state.counters["best x headers"] = bestCalc / bestHeaders - 1;
  state.counters["peak MB"] = static_cast<double>(peakKb) / 1024;
  state.counters["budget MB"] = (64.0 * kGames + 1024.0 * kPlayers) / (1024 * 1024);
}

BENCHMARK(Calculate)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace zh

BENCHMARK_MAIN();
