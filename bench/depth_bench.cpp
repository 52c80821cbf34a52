// Depth at equal time: ZelkoHome2 and the reference engine each search the twenty
// middlegame positions of middlegames.fen, every search in a fresh process with a
// 64 MB table and one thread, analysing without limit and stopped after 1,000 ms. For
// each engine: the median completed depth (the last iteration that ended before the
// stop), the median selective depth and the median node rate; then the ratios of
// ZelkoHome2's figures to the reference engine's.
//
//   depth_bench [--benchmark_...]      (ZH_DEPTH_BENCH_MS overrides the 1,000 ms)
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "enginemodule/zelkohome2/core/driver.h"
#include "enginemodule/zelkohome2/core/fen.h"
#include "enginemodule/zelkohome2/core/tt_memory.h"

namespace {

using namespace zh::zelko2;
using Clock = std::chrono::steady_clock;

constexpr int kHashMb = 64;

int SearchMs() {
  const char* v = std::getenv("ZH_DEPTH_BENCH_MS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 1000;
}

struct Position {
  std::string fen, game;
};

std::vector<Position> LoadPositions() {
  std::vector<Position> out;
  std::ifstream in(ZH_BENCH_DIR "/middlegames.fen");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    out.push_back({line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
  }
  return out;
}

struct Result {
  int depth = 0;
  int selective = 0;
  uint64_t nodes = 0;
  double seconds = 0;
  double Rate() const { return seconds > 0 ? static_cast<double>(nodes) / seconds : 0; }
};

// The child's side for ZelkoHome2: one search in this process, stopped from a second
// thread after the time; the iteration running at the stop does not count.
Result RunOwnSearch(const std::string& fen, int ms) {
  Engine engine;
  engine.tt().Allocate(TtMemory::SizeForKb(kHashMb * 1024));
  SearchControl control;
  Driver driver(engine, control);
  zh::eng::PositionBlock block{};
  CorePosition cp;
  ParseFen(fen.c_str(), cp);
  Engine::ToBlock(cp, block);
  block.lines_wanted = 1;
  block.mode = 4;  // analysis without limit
  zh::eng::DepthBlock depth_block{};
  zh::eng::MainLineBlock line_block{};
  ReportBlocks reports;
  reports.depth = &depth_block;
  reports.main_line = &line_block;
  std::atomic<bool> stopped{false};
  int started = 0, selective = 0;
  reports.post = [&](int32_t code, void*) {
    if (code != zh::eng::kReportDepth || stopped.load()) return;
    started = std::max<int>(started, depth_block.depth);
    selective = std::max<int>(selective, depth_block.selective_depth);
  };
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    control.state.fetch_or(kStateStop);
    stopped = true;
  });
  const auto start = Clock::now();
  driver.Run(block, EngineParameters{}, reports);
  Result r;
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  stopper.join();
  r.nodes = engine.node_count();
  // A search that ended by itself (a mate found) completed its last iteration.
  r.depth = driver.search().aborted() ? started - 1 : started;
  r.selective = std::max(selective, line_block.selective_depth + 0);
  return r;
}

// Runs fn in a forked child and hands its result back through a pipe.
template <typename F>
Result InChild(F fn) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Result r = fn();
    if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Result r;
  if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = {};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

int IntAfter(const std::string& line, const char* key) {
  const size_t at = line.find(key);
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + std::strlen(key));
}

// The reference engine over UCI in a process of its own: "go infinite", "stop" after
// the time; the completed depth is that of the last main line sent before the stop
// that is no bound.
Result RunReference(const std::string& fen, int ms) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(ZH_STOCKFISH, ZH_STOCKFISH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  auto send = [&](const std::string& s) {
    const std::string line = s + "\n";
    if (write(in[1], line.data(), line.size()) < 0) return;
  };
  std::string buffer;
  Result r;
  bool stop_sent = false, done = false;
  auto handle = [&](const std::string& line) {
    if (line.rfind("bestmove", 0) == 0) done = true;
    if (line.rfind("info depth", 0) != 0 || line.find(" pv ") == std::string::npos) return;
    const size_t nodes = line.find(" nodes ");
    if (nodes != std::string::npos) r.nodes = std::strtoull(line.c_str() + nodes + 7, nullptr, 10);
    if (stop_sent || line.find("bound") != std::string::npos) return;
    r.depth = std::max(r.depth, IntAfter(line, "info depth "));
    r.selective = std::max(r.selective, IntAfter(line, " seldepth "));
  };
  send("uci");
  send("setoption name Hash value " + std::to_string(kHashMb));
  send("setoption name Threads value 1");
  send("position fen " + fen);
  send("isready");
  auto start = Clock::now();
  bool ready = false;
  while (!done) {
    const auto now = Clock::now();
    int wait = 1000;
    if (ready && !stop_sent) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + std::chrono::milliseconds(ms) - now);
      if (left.count() <= 0) {
        stop_sent = true;
        send("stop");
        continue;
      }
      wait = static_cast<int>(left.count());
    }
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, wait) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
    size_t eol;
    while ((eol = buffer.find('\n')) != std::string::npos) {
      const std::string line = buffer.substr(0, eol);
      buffer.erase(0, eol + 1);
      if (line == "readyok" && !ready) {
        ready = true;
        send("go infinite");
        start = Clock::now();
      }
      handle(line);
    }
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  send("quit");
  close(in[1]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Medians {
  double depth = 0, selective = 0, rate = 0;
};

Medians Summarise(const std::vector<Result>& results) {
  std::vector<double> d, s, n;
  for (const Result& r : results) {
    d.push_back(r.depth);
    s.push_back(r.selective);
    n.push_back(r.Rate());
  }
  return {Median(d), Median(s), Median(n)};
}

void BM_DepthAtEqualTime(benchmark::State& state) {
  signal(SIGPIPE, SIG_IGN);
  const std::vector<Position> positions = LoadPositions();
  if (positions.empty()) {
    state.SkipWithError("no positions");
    return;
  }
  const int ms = SearchMs();
  std::vector<Result> own, reference;
  for (auto _ : state) {
    const auto start = Clock::now();
    own.clear();
    reference.clear();
    std::printf("%-4s %21s   %21s   %s\n", "", "ZelkoHome2", "reference", "");
    std::printf("%-4s %5s %5s %9s   %5s %5s %9s\n", "", "depth", "sel", "nodes/s", "depth", "sel", "nodes/s");
    for (size_t i = 0; i < positions.size(); ++i) {
      own.push_back(InChild([&] { return RunOwnSearch(positions[i].fen, ms); }));
      reference.push_back(RunReference(positions[i].fen, ms));
      const Result &a = own.back(), &b = reference.back();
      std::printf("%-4zu %5d %5d %9.0f   %5d %5d %9.0f   %s\n", i + 1, a.depth, a.selective, a.Rate(), b.depth,
                  b.selective, b.Rate(), positions[i].game.c_str());
      std::fflush(stdout);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  const Medians a = Summarise(own), b = Summarise(reference);
  state.counters["depth"] = a.depth;
  state.counters["ref_depth"] = b.depth;
  state.counters["depth_ratio"] = b.depth > 0 ? a.depth / b.depth : 0;
  state.counters["seldepth"] = a.selective;
  state.counters["ref_seldepth"] = b.selective;
  state.counters["nodes/s"] = a.rate;
  state.counters["ref_nodes/s"] = b.rate;
  state.counters["rate_ratio"] = b.rate > 0 ? a.rate / b.rate : 0;
}
BENCHMARK(BM_DepthAtEqualTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
