// Test sets over a headless program: the job fixture's engine, a test database read
// from EPD lines, fake timers that the waits move on, and a script that gives the
// searching engine a new main line at chosen seconds of each position.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/jobs/job_fixture.h"
#include "analysis/testsets/test_set_models.h"
#include "analysis/testsets/test_set_runner.h"
#include "analysis/testsets/test_set_view.h"
#include "shell/app_params.h"
#include "database/game/annotation_set.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/keys/epd_import.h"
#include "database/shown_database.h"
#include "engines/engine_instance.h"
#include "enginemodule/interface/records.h"
#include "support/fake_timers.h"

namespace zh::test {

// What the engine shows from a second of the position on: a move with depth and
// score, or "stop" (the engine ends its search) or "user stop" (the user stops the run).
struct Shown {
  int second = 0;
  std::string move;
  int depth = 10;
  int score = 0;
  bool mate = false;
};

class TestSetTest : public JobTest {
 protected:
  TestSetTest() {
    stopPosted_ = false;
    SetRequestTap(&TapStop);
    plainPass_ = services.waitScript;
    services.waitScript = [this](int32_t maxMs) {
      if (maxMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(speedUp_ > 0 ? std::max(maxMs / speedUp_, 1) : 1));
      inbox.Drain();
      if (tableHolds_) CatchUpWithTheTable();
      Drive();
      timers.Advance(static_cast<uint64_t>(maxMs));
    };
    params.testTime = 3;
    params.testExtraPly = 0;
    params.testPos = 0;
    view.dialog = [this](TestSetDialogModel& model) {
      proposed = std::make_unique<TestSetDialogModel>(model);
      if (!resultName.empty()) model.resultName = resultName;
      if (firstPosition > 0) model.firstPosition = firstPosition;
      return TestSetChoice::kOk;
    };
  }
  ~TestSetTest() override {
    SetRequestTap(nullptr);
    // The engine's shutdown below waits with the engine fixture's pass, not this object's.
    services.waitScript = plainPass_;
    runner.reset();
    database.reset();
  }

  std::filesystem::path Base() const { return folder / "set"; }

  // A test database of EPD lines, shown in the database window.
  void MakeDatabase(const std::string& epd) {
    database.reset();
    std::ofstream(Base().string() + ".epd") << epd;
    database = std::make_unique<TqgDatabase>(Base().string(), true);
    ASSERT_EQ(database->ErrorState(), 0);
    int stored = 0;
    ASSERT_EQ(EpdImport(Base().string(), [&](TQGame& g) { return database->AsFileDatabase()->AppendGame(g); }, &stored),
              1);
    shown.Set(database.get());
  }
  void Reopen() {
    shown.Set(nullptr);
    database.reset();
    database = std::make_unique<TqgDatabase>(Base().string(), false);
    ASSERT_EQ(database->ErrorState(), 0);
    shown.Set(database.get());
  }

  // The table engine, holding its search, with `first` as its line in every position of
  // `epd` (the first four fields of each line are the position).
  void UseHoldingEngine(const std::string& epd, const std::string& first, const std::string& name = "TableA") {
    std::istringstream lines(epd);
    std::string table;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string a, b, c, d;
      if (!(fields >> a >> b >> c >> d)) continue;
      table += a + " " + b + " " + c + " " + d + " | hold | 1 100 | cp 0 " + first + "\n";
    }
    const std::string path = MakeEngine(name, table);
    ASSERT_NE(AttachEngine(path), nullptr);
    tableHolds_ = true;
  }

  // From here on a wait pass sleeps its time divided by `speedUp` instead of a
  // millisecond: an engine that thinks on its own (not the table) gets real time
  // for the fake seconds, however loaded the machine is.
  void PaceWithTheRealClock(int32_t speedUp) { speedUp_ = speedUp; }

  // The script of a position by its key (the first four fields of its EPD line).
  void Script(const std::string& key, std::vector<Shown> steps) { scripts[key] = std::move(steps); }

  std::string ResultsText(int n) {
    TQGame g;
    EXPECT_EQ(database->ReadGame(n, g, true), 0);
    return g.body.GameAnnotations() ? g.body.GameAnnotations()->GetTextAfter(kAllLanguages) : std::string();
  }
  uint16_t Medals(int n) {
    TQGame g;
    EXPECT_EQ(database->ReadGame(n, g, true), 0);
    GameHeader header;
    EXPECT_EQ(database->ReadHeader(n, header), 0);
    const int64_t body = g.body.GameAnnotations() ? g.body.GameAnnotations()->GetMedal() : 0;
    EXPECT_EQ(header.GetMedals() & 0xA000, body & 0xA000) << "header and body of game " << n;
    return header.GetMedals() & 0xA000;
  }

  void RunAs(const std::string& name) {
    resultName = name;
    runner->Run();
  }

  FakeTimers timers{services.ticks};
  AppParams params{ShellEnvironment{}};
  FixedShownDatabase shown;
  RecordingTestSetView view;
  std::unique_ptr<TqgDatabase> database;
  std::unique_ptr<TestSetRunner> runner = std::make_unique<TestSetRunner>(game, *manager, params, shown, view);
  std::unique_ptr<TestSetDialogModel> proposed;
  std::string resultName;
  int firstPosition = 0;
  std::map<std::string, std::vector<Shown>> scripts;

 private:
  static eng::ReportMove Coded(const std::string& uci) {
    eng::ReportMove m{};
    m.from = static_cast<uint8_t>((uci[0] - 'a') * 8 + (uci[1] - '1'));
    m.to = static_cast<uint8_t>((uci[2] - 'a') * 8 + (uci[3] - '1'));
    if (uci.size() > 4) m.promotion = static_cast<uint8_t>(std::string("  qnbr").find(uci[4]));
    return m;
  }

  void Show(const Shown& step) {
    EngineInstance* instance = Engine().GetActiveInstance();
    if (instance == nullptr) return;
    if (step.move == "stop") {
      Engine().StopSearch();
      return;
    }
    if (step.move == "user stop") {
      // The search display's Stop button reaches the run.
      if (StopTarget* target = view.CurrentStopTarget()) target->Stop();
      return;
    }
    eng::MainLineBlock block{};
    block.line_count = 1;
    block.line_move_counts[0] = 1;
    block.lines[0][0] = Coded(step.move);
    block.line_score_values[0] = static_cast<int16_t>(step.score);
    block.line_score_types[0] = step.mate ? 2 : 1;
    block.depth = static_cast<int16_t>(step.depth);
    block.nodes_low = static_cast<uint32_t>(step.depth) * 1000u;
    block.flags = 0x2 | 0x1000u | 0x100000u;
    Inject(eng::kReportMainLine, instance->Id(), &block, sizeof block);
  }

  // A stop is awaited until the search it was posted for has ended; a search posted
  // after it (a new search stops the last one first) is awaited by its start.
  static void TapStop(int32_t, int32_t request, intptr_t) {
    if (request == eng::kRequestStop) stopPosted_ = true;
    if (request == eng::kRequestSearch) stopPosted_ = false;
  }

  // The table engine answers on threads of its own, so its answers are in before the
  // fake clock moves on: a search's start and its first line, and its end after a stop.
  // On a busy machine they came later: a start wiped the step shown before it, and an
  // end came after the run's wait for it had run out, so that the next search began
  // while the last still showed as running and its script was never started.
  void CatchUpWithTheTable() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto behind = [this] {
      const ChessEngine& engine = Engine();
      if (!engine.Searching) return false;
      if (engine.AwaitingStart || stopPosted_) return true;
      // The table's line follows its start report at once (legal or not).
      const auto started = std::find(hooks.codes.rbegin(), hooks.codes.rend(), eng::kReportSearchStarted);
      return std::find(hooks.codes.rbegin(), started, eng::kReportMainLine) == started;
    };
    while (behind() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      inbox.Drain();
    }
    stopPosted_ = false;
  }

  // Each new search starts its position's script; a step is shown half a second
  // before the check of its second.
  void Drive() {
    const bool searching = Engine().Searching;
    if (searching && !wasSearching_) {
      searchStart_ = services.ticks;
      next_ = 0;
      const auto found = scripts.find(TableKey(game.Cursor().GetPosition()));
      current_ = found != scripts.end() ? found->second : std::vector<Shown>{};
    }
    wasSearching_ = searching;
    while (searching && next_ < current_.size() &&
           services.ticks + 500 >= searchStart_ + static_cast<uint64_t>(current_[next_].second) * 1000) {
      Show(current_[next_++]);
      if (!Engine().Searching) break;
    }
  }

  std::function<void(int32_t)> plainPass_;
  static inline std::atomic<bool> stopPosted_{false};
  bool tableHolds_ = false;
  int32_t speedUp_ = 0;
  bool wasSearching_ = false;
  uint64_t searchStart_ = 0;
  size_t next_ = 0;
  std::vector<Shown> current_;
};

}  // namespace zh::test
