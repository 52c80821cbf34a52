// A copy from a PGN file that another program cut short while it was open: 20,000
// generated games of about 40 plies, the file cut after game 2,000 once it was indexed,
// copied into a new header set with the program's technical message log (its window
// off screen, its protocol file on disk) taking the log lines; beside it the copy of
// the whole file. Both report games per second (wall clock) over the 20,000 numbers,
// three runs each, and the closing line gives the ratio of the medians: the copy of
// the cut file keeps the pace of the whole one (the games it cannot read cost one log
// line a run, not one each).
//
// Build with the release preset and run build/release/bin/pgn_copy_cut_bench (it sets
// QT_QPA_PLATFORM=offscreen itself).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/message_log.h"
#include "core/services.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_database.h"
#include "database/pgn/pgn_file.h"

#include "bench_corpus.h"

namespace zh {
namespace {

constexpr int kGames = 20000;
constexpr int kKept = 2000;
constexpr int kPlies = 40;

namespace fs = std::filesystem;

fs::path Folder() {
  static const auto dir = bench::FreshFolder("zh-pgn-copy-cut-bench");
  return dir;
}

const std::string& CorpusBase() {
  static const std::string base = bench::WriteCorpus(Folder(), kGames, 2025, kPlies);
  return base;
}

// The log lines go where the program's go: the message log and its protocol file.
class ProgramLog final : public StatusService {
 public:
  explicit ProgramLog(MessageLog& log) : log_(log) {}
  void ShowStatus(std::string_view) override {}
  void LogLine(std::string_view text) override { log_.AddLine(std::string(text)); }
  void DumpText(std::string_view) override {}

 private:
  MessageLog& log_;
};

bench::GameRates whole, cut;

// Copies every number of the source (its file cut after `kept` games when `kept` is
// below kGames) into a new header set.
void CopyAll(benchmark::State& state, int kept, bench::GameRates& rates) {
  const std::string& base = CorpusBase();
  const fs::path pgn = base + ".pgn", work = Folder() / "work.pgn";
  const std::string target = (Folder() / "copied").string();
  for (auto _ : state) {
    fs::copy_file(pgn, work, fs::copy_options::overwrite_existing);
    MessageLog log(nullptr, (Folder() / "protocol.txt").string());
    ProgramLog status(log);
    Services installed;
    installed.status = &status;
    ScopedServices services(installed);
    {
      PgnDatabase source((Folder() / "work").string(), false, false);
      if (source.ErrorState() != 0 || source.GetCount() != kGames) std::abort();
      if (kept < kGames) fs::resize_file(work, static_cast<uintmax_t>(source.GetFile()->GetGameOffset(kept + 1)));
      TqgDatabase set(target, true);
      int last = kGames;
      CopyOptions options;
      const auto start = std::chrono::steady_clock::now();
      const double cpu = bench::CpuSeconds(RUSAGE_SELF);
      if (set.CopyGameRange(source, 1, last, options) != kDbDone || set.GetCount() != kept) std::abort();
      rates.Record(state, kGames, bench::Seconds(start), bench::CpuSeconds(RUSAGE_SELF) - cpu);
    }
    for (const char* e : {".tqh", ".tqg", ".tqa", ".tqc", ".tqp", ".tqs", ".tqt", ".tqb", ".tqj"})
      fs::remove(target + e);
  }
}

void CopyWholeFile(benchmark::State& state) { CopyAll(state, kGames, whole); }
BENCHMARK(CopyWholeFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void CopyFileCutShort(benchmark::State& state) { CopyAll(state, kKept, cut); }
BENCHMARK(CopyFileCutShort)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace zh

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double a = zh::bench::Median(zh::cut.wall), b = zh::bench::Median(zh::whole.wall);
  if (a > 0 && b > 0) std::printf("cut file %.0f games/s, whole file %.0f games/s, ratio %.2f\n", a, b, a / b);
  return 0;
}
