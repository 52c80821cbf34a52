// The games list's search with the list attached beside the database's own search with
// the same mask, over the same 100,000-game header set, in one benchmark. The list is
// an 800 x 600 games list off screen; the events run where the program runs them (the
// Qt services pump them while the job polls for Stop), so the list's updates are
// painted during the scan, and the paint events of its rows are counted. Each run
// times both searches and reports their hits (which must be equal), the list's paint
// events and the ratio of the list's time to the database's ("ratio"; the goal is at
// most 1.1).
//
// Three masks: one side a pawn down with all pieces on, and a rook ending, each of
// either colour and held for three plies (every game traced, many and few hits), and a
// White name prefix (the header test alone). Each mask runs twice: with the program's
// event pump ("pump:1"), and with an application service that answers the scan's stop
// polls without running events ("pump:0"), which leaves the scan's own cost.
//
// Build with the release preset and run, on one core:
//   taskset -c 2 build/release/bin/games_list_search_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/ui/qt_services.h"
#include "core/toolbox/int_array.h"
#include "database/corpus_game.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/masks/search_mask.h"
#include "dbwindow/ui/games_list_window.h"
#include "support/eco_lines.h"
#include "support/search_corpus.h"

namespace zh {
namespace {

constexpr int kGames = 100000;

std::string Base() {
  static const std::string base = [] {
    const auto dir = std::filesystem::temp_directory_path() / "zh-games-list-search-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string b = (dir / "games").string();
    TqgDatabase db(b, true);
    if (db.ErrorState() != 0) std::abort();
    for (const auto& c : test::SearchCorpus(test::EcoLinesUci(ZH_PGN_EXTRACT), kGames, 2026)) {
      TQGame game = test::CorpusGameOf(c);
      if (db.AppendGame(game) != 0) std::abort();
    }
    db.EndUpdate();
    return b;
  }();
  return base;
}

// Per group: own min, other min, own max, other max; either colour, three plies.
SearchMask MaterialSearchMask(const MaterialMask::Range (&ranges)[5]) {
  SearchMask m;
  m.materialOn = 1;
  MaterialMask& mm = m.material;
  mm.eitherColour = 1;
  mm.requiredPlies = 3;
  const MaterialMask::Group groups[] = {MaterialMask::kQueens, MaterialMask::kRooks, MaterialMask::kBishops,
                                        MaterialMask::kKnights, MaterialMask::kPawns};
  for (int i = 0; i < 5; ++i) mm.ranges[groups[i]] = ranges[i];
  mm.ranges[MaterialMask::kMinors] = {0, 0, 16, 16};
  mm.ranges[MaterialMask::kPieces] = {0, 0, 16, 16};
  return m;
}

// All pieces on, the own side a pawn down.
SearchMask PawnDownMask() {
  return MaterialSearchMask({{1, 1, 1, 1}, {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}, {7, 8, 7, 8}});
}

// Queens and minor pieces off, one rook each, any pawns.
SearchMask RookEndingMask() {
  return MaterialSearchMask({{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 8, 8}});
}

SearchMask WhitePrefixMask() {
  SearchMask m;
  m.SetPlayers("M", "", "", "", false);
  return m;
}

// The list's host: the mask and nothing else.
class Host final : public DbListHost {
 public:
  explicit Host(SearchMask& mask) : mask_(mask) {}
  SearchCriteria* Mask() override { return &mask_; }

 private:
  SearchMask& mask_;
};

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

// Answers the stop polls at once; the one long job is always granted.
class NoPump final : public AppService {
 public:
  void SetWaitCursor(bool) override {}
  void Reschedule() override {}
  bool IsInputPending() override { return false; }
  bool BeginProcess(std::string_view) override { return true; }
  void EndProcess() override {}
  bool ProcessShouldStop() override { return false; }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void ListBesideOwnSearch(benchmark::State& state) {
  QtServices services;
  NoPump noPump;
  Services replaced;
  if (state.range(1) == 0) replaced.app = &noPump;
  ScopedServices scoped(replaced);
  SearchMask mask = state.range(0) == 0   ? PawnDownMask()
                    : state.range(0) == 1 ? RookEndingMask()
                                          : WhitePrefixMask();
  TqgDatabase db(Base(), false);
  if (db.ErrorState() != 0 || db.GetCount() != kGames) std::abort();
  Host host(mask);
  SequentialGamesListWindow list(nullptr, &db, QFont("DejaVu Sans", 10), &host);
  list.resize(800, 600);
  list.show();
  PaintCounter counter;
  list.Rows()->installEventFilter(&counter);
  QApplication::processEvents();

  double own = 0, listed = 0;
  int paints = 0;
  size_t hits = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const auto found = db.Search(mask, nullptr);
    const double ownSeconds = Seconds(start);
    list.ClearResults();
    counter.paints = 0;
    start = std::chrono::steady_clock::now();
    list.SetFiltered(true);
    list.Search(1);
    QApplication::processEvents();
    const double listSeconds = Seconds(start);
    const std::vector<int32_t> shown(found->Data(), found->Data() + found->Count());
    if (list.Model().Results() != shown) std::abort();
    own += ownSeconds;
    listed += listSeconds;
    paints = counter.paints;
    hits = shown.size();
    state.SetIterationTime(listSeconds);
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["paints"] = paints;
  state.counters["own ms"] = 1000 * own / static_cast<double>(state.iterations());
  state.counters["ratio"] = listed / own;
}
BENCHMARK(ListBesideOwnSearch)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"mask", "pump"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
}  // namespace zh

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
