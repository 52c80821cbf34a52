// The search booster's worth on 100,000 real games: the 1,319 games of
// tests/data/pychess_games.pgn appended again and again into a header set. Each
// position search runs on the same set with its booster and with the booster file put
// aside (the plain path), and must find the same games both ways: a rook ending (a
// typical material search), two queens and two rooks for White (material that only
// a promotion gives) and White's castled king (a motif). The appends measure what the booster
// adds to each: 20,000 games appended one by one, each committed, into a new set with
// and without its booster.
//
// The machine's load moves each figure by more than the booster's share: the paired
// benchmarks (*BoostedOverPlain) time both ways in short turns, the first way
// alternating, and report the median of the turns' ratios, each taken under the load
// that both ways of its turn saw: of the wall clock ("ratio") and of the thread's
// processor time ("cpu_ratio", which leaves out the waits for a busy machine).
//
// Build with the release preset and run build/release/bin/search_booster_bench.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/board.h"
#include "core/toolbox/int_array.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/keys/search_booster.h"
#include "database/masks/search_mask.h"
#include "database/pgn/pgn_database.h"
#include "support/search_masks.h"

namespace zh {
namespace {

using test::RookEndingMask;

namespace fs = std::filesystem;

constexpr int kGames = 100000;
constexpr int kAppended = 20000;

fs::path Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "zh-search-booster-bench";
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// The real games, read once.
const std::vector<std::unique_ptr<TQGame>>& RealGames() {
  static const auto games = [] {
    std::vector<std::unique_ptr<TQGame>> out;
    const fs::path copy = Folder() / "real.pgn";
    fs::copy_file(fs::path(ZH_SOURCE_DIR) / "tests/data/pychess_games.pgn", copy);
    PgnDatabase pgn((Folder() / "real").string(), false, false);
    if (pgn.ErrorState() != 0) std::abort();
    for (int n = 1; n <= pgn.GetCount(); ++n) {
      auto game = std::make_unique<TQGame>();
      if (pgn.ReadGame(n, *game, false) == 0) out.push_back(std::move(game));
    }
    if (out.size() < 1000) std::abort();
    return out;
  }();
  return games;
}

// Appends `count` games from the `first`th on, the real games over and over.
void Append(TqgDatabase& db, int count, int first = 0) {
  const auto& games = RealGames();
  for (int i = first; i < first + count; ++i) {
    TQGame game = *games[static_cast<size_t>(i) % games.size()];
    if (db.AppendGame(game) != 0) std::abort();
  }
}

// The searched set, made once with its booster.
std::string SearchedBase() {
  static const std::string base = [] {
    const std::string b = (Folder() / "searched").string();
    TqgDatabase db(b, true);
    if (db.ErrorState() != 0) std::abort();
    Append(db, kGames);
    if (!db.GetSearchBooster() || db.GetSearchBooster()->RecordCount() != kGames + 1u) std::abort();
    return b;
  }();
  return base;
}

// Hits of the searches with the booster, to check the plain path against.
std::vector<int32_t>& BoostedHits(int which) {
  static std::vector<int32_t> hits[3];
  return hits[which];
}

// Two queens and two rooks for White: more major pieces than the start has.
SearchMask TwoQueensMask() {
  SearchMask m;
  m.materialOn = 1;
  MaterialMask& mm = m.material;
  mm.requiredPlies = 1;
  mm.ranges[MaterialMask::kQueens] = {2, 0, 9, 9};
  mm.ranges[MaterialMask::kRooks] = {2, 0, 10, 10};
  for (auto g : {MaterialMask::kBishops, MaterialMask::kKnights}) mm.ranges[g] = {0, 0, 10, 10};
  mm.ranges[MaterialMask::kPawns] = {0, 0, 8, 8};
  mm.ranges[MaterialMask::kMinors] = {0, 0, 16, 16};
  mm.ranges[MaterialMask::kPieces] = {0, 0, 16, 16};
  return m;
}

SearchMask CastledKingMask() {
  SearchMask m;
  m.motifOn = 1;
  m.motif.firstMove = 1;
  m.motif.lastMove = kMotifWholeGameLastMove;
  m.motif.Set(MotifMask::kWhiteRequired, kKing) = uint64_t{1} << (6 * 8 + 0);
  m.motif.Set(MotifMask::kWhiteRequired, kPawn) =
      uint64_t{1} << (5 * 8 + 1) | uint64_t{1} << (6 * 8 + 1) | uint64_t{1} << (7 * 8 + 1);
  m.motif.Recompute();
  return m;
}

SearchMask MaskOf(int which) {
  return which == 0 ? RookEndingMask() : which == 1 ? TwoQueensMask() : CastledKingMask();
}

// One search of mask `which`, with the booster or with its file put aside.
void Search(benchmark::State& state, int which, bool boosted) {
  const std::string base = SearchedBase();
  const std::string booster = base + ".tqb", aside = base + ".tqb.aside";
  if (!boosted) fs::rename(booster, aside);
  std::vector<int32_t> hits;
  int refused = 0;
  {
    TqgDatabase db(base, false);
    if (db.ErrorState() != 0 || db.GetCount() != kGames) std::abort();
    SearchMask mask = MaskOf(which);
    for (auto _ : state) {
      const auto found = db.Search(mask, nullptr);
      hits.assign(found->Count(), 0);
      for (uint32_t i = 0; i < found->Count(); ++i) hits[i] = found->Get(i);
    }
    refused = db.GetSearchCounters().boosterRefused;
  }
  if (!boosted) fs::rename(aside, booster);
  state.counters["hits"] = static_cast<double>(hits.size());
  state.counters["refused"] = refused;
  if (boosted) BoostedHits(which) = hits;
  else if (hits != BoostedHits(which)) state.SkipWithError("the plain search finds other games");
}

// The time of one turn of one way: wall clock, and the processor time of the thread
// (user and system), which the waits for a busy machine's processors leave out.
struct Turn {
  double wall = 0;
  double cpu = 0;
};

double ThreadCpuMillis() {
  struct timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The turn that `work` takes.
template <class Work>
Turn Timed(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ThreadCpuMillis();
  work();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
          ThreadCpuMillis() - cpu};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The counters of a paired benchmark: mean wall milliseconds of each way per iteration,
// and the medians of the turns' ratios, which a burst of load in one turn does not
// move: of the wall clock ("ratio") and of the processor time ("cpu_ratio").
void PairCounters(benchmark::State& state, const std::vector<Turn>& boosted, const std::vector<Turn>& plain) {
  std::vector<double> ratios, cpuRatios;
  double boostedSum = 0, plainSum = 0;
  for (size_t i = 0; i < boosted.size() && i < plain.size(); ++i) {
    boostedSum += boosted[i].wall;
    plainSum += plain[i].wall;
    if (plain[i].wall > 0) ratios.push_back(boosted[i].wall / plain[i].wall);
    if (plain[i].cpu > 0) cpuRatios.push_back(boosted[i].cpu / plain[i].cpu);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["boosted_ms"] = boostedSum / iterations;
  state.counters["plain_ms"] = plainSum / iterations;
  state.counters["ratio"] = Median(ratios);
  state.counters["cpu_ratio"] = Median(cpuRatios);
}

// One search of mask `which` on the searched set as it is; its hits.
std::vector<int32_t> SearchOnce(int which, Turn& turn) {
  TqgDatabase db(SearchedBase(), false);
  if (db.ErrorState() != 0 || db.GetCount() != kGames) std::abort();
  SearchMask mask = MaskOf(which);
  std::vector<int32_t> hits;
  turn = Timed([&] {
    const auto found = db.Search(mask, nullptr);
    hits.assign(found->Data(), found->Data() + found->Count());
  });
  return hits;
}

// The search of mask `which` with the booster and with its file put aside, in turn.
void SearchPair(benchmark::State& state, int which) {
  const std::string booster = SearchedBase() + ".tqb", aside = booster + ".aside";
  std::vector<Turn> boosted, plain;
  bool boostedFirst = true;
  for (auto _ : state) {
    for (const bool withBooster : {boostedFirst, !boostedFirst}) {
      if (!withBooster) fs::rename(booster, aside);
      Turn turn;
      const std::vector<int32_t> hits = SearchOnce(which, turn);
      if (!withBooster) fs::rename(aside, booster);
      (withBooster ? boosted : plain).push_back(turn);
      if (withBooster) BoostedHits(which) = hits;
      else if (hits != BoostedHits(which)) state.SkipWithError("the plain search finds other games");
    }
    boostedFirst = !boostedFirst;
  }
  PairCounters(state, boosted, plain);
}

void RookEndingBoosted(benchmark::State& s) { Search(s, 0, true); }
void RookEndingPlain(benchmark::State& s) { Search(s, 0, false); }
void TwoQueensBoosted(benchmark::State& s) { Search(s, 1, true); }
void TwoQueensPlain(benchmark::State& s) { Search(s, 1, false); }
void CastledKingBoosted(benchmark::State& s) { Search(s, 2, true); }
void CastledKingPlain(benchmark::State& s) { Search(s, 2, false); }
BENCHMARK(RookEndingBoosted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(RookEndingPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(TwoQueensBoosted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(TwoQueensPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CastledKingBoosted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CastledKingPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
void CastledKingBoostedOverPlain(benchmark::State& s) { SearchPair(s, 2); }
BENCHMARK(CastledKingBoostedOverPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// A new set with or without its booster, opened.
std::unique_ptr<TqgDatabase> NewSet(bool boosted) {
  const std::string base = (Folder() / (boosted ? "boosted" : "plain")).string();
  for (const char* ext : {"tqg", "tqh", "tqa", "tqp", "tqt", "tqc", "tqs", "tqb", "tqj"})
    fs::remove(base + "." + ext);
  { TqgDatabase made(base, true); }
  if (!boosted) fs::remove(base + ".tqb");
  auto db = std::make_unique<TqgDatabase>(base, false);
  if (db->ErrorState() != 0) std::abort();
  return db;
}

// 20,000 appends, each committed, into a new set with or without its booster.
void Appends(benchmark::State& state, bool boosted) {
  RealGames();
  for (auto _ : state) {
    state.PauseTiming();
    const std::unique_ptr<TqgDatabase> db = NewSet(boosted);
    state.ResumeTiming();
    Append(*db, kAppended);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAppended);
}

// The appends with and without the booster into two sets open side by side, 500 games
// into each in turn.
void AppendsBoostedOverPlain(benchmark::State& state) {
  RealGames();
  constexpr int kTurn = 500;
  std::vector<Turn> boosted, plain;
  for (auto _ : state) {
    const std::unique_ptr<TqgDatabase> sets[2] = {NewSet(false), NewSet(true)};
    for (int first = 0; first < kAppended; first += kTurn) {
      const int boostedFirst = first / kTurn % 2;
      for (const int withBooster : {boostedFirst, 1 - boostedFirst})
        (withBooster ? boosted : plain).push_back(Timed([&] { Append(*sets[withBooster], kTurn, first); }));
    }
  }
  PairCounters(state, boosted, plain);
}
void AppendsBoosted(benchmark::State& s) { Appends(s, true); }
void AppendsPlain(benchmark::State& s) { Appends(s, false); }
BENCHMARK(AppendsBoosted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(AppendsPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(AppendsBoostedOverPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace
}  // namespace zh

BENCHMARK_MAIN();
