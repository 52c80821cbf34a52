// A headless program for engine tests: recording services with a fake clock whose
// event pump drains the report inbox, an engine table behind the engine hooks, and
// the English message texts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "program/engine_hooks.h"
#include "app/report_inbox.h"
#include "shell/shell_hooks.h"
#include "enginemodule/interface/records.h"
#include "engines/engine_instance.h"
#include "engines/engine_table.h"
#include "engines/engine_wait.h"
#include "support/recording_services.h"

namespace zh::test {

inline std::string EngineFolder() { return ZH_ENGINE_FOLDER; }
inline std::string ModulePath(const char* file) { return EngineFolder() + "/" + file; }

// An engine instance without a module, whose reports a test hands over itself: it has
// had the host thread (a host that takes no requests) and status reports that every
// engine sends first.
inline std::unique_ptr<EngineInstance> MakeScriptedInstance() {
  auto instance = std::make_unique<EngineInstance>(0, std::string(ZH_SOURCE_DIR) + "/CMakeLists.txt", 1024, 1);
  eng::HostThreadBlock host{};
  host.host_thread = 4711;
  instance->HandleReport(eng::kReportHostThread, &host);
  eng::StatusBlock status{};
  status.options = 0x10;
  status.position_buffer = reinterpret_cast<eng::PositionBlock*>(&status);  // only tested for null
  status.text_buffer = &status;
  instance->HandleReport(eng::kReportStatus, &status);
  return instance;
}

// The English column of the message table.
inline void LoadEnglishTexts(RecordingServices& services) {
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/data/messages.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.starts_with("id\t")) continue;
    std::istringstream cells(line);
    std::string id, name, en;
    std::getline(cells, id, '\t');
    std::getline(cells, name, '\t');
    std::getline(cells, en, '\t');
    // Escapes as the message files are generated: \n, \t and \\.
    std::string text;
    for (size_t i = 0; i < en.size(); ++i) {
      if (en[i] != '\\' || i + 1 == en.size()) {
        text += en[i];
        continue;
      }
      const char next = en[++i];
      if (next == 'n') text += '\n';
      else if (next == 't') text += '\t';
      else if (next == '\\') text += '\\';
      else text += {'\\', next};
    }
    services.texts[std::stoi(id)] = text;
  }
}

// Engine hooks that also keep every report code they are asked to dispatch.
class RecordingEngineHooks : public EngineHooks {
 public:
  using EngineHooks::EngineHooks;
  void DispatchEngineReport(int32_t code, int32_t id, const void* block) override {
    codes.push_back(code);
    EngineHooks::DispatchEngineReport(code, id, block);
  }
  std::vector<int32_t> codes;
};

class EngineTest : public ::testing::Test {
 protected:
  // Stops of a running search posted since the last search ended.
  static std::atomic<int>& StopsAsked() {
    static std::atomic<int> asked{0};
    return asked;
  }
  static void TapStop(int32_t engineId, int32_t request, intptr_t) {
    if (request != eng::kRequestStop) return;
    const EngineTable* table = EngineTable::Current();
    const EngineInstance* instance = table != nullptr ? table->FindById(engineId) : nullptr;
    if (instance != nullptr && instance->SearchesOutstanding() > 0) ++StopsAsked();
  }

  static constexpr uint64_t kMachineKb = 8ull << 20;  // 8 GiB

  EngineTest() {
    LoadEnglishTexts(services);
    token = inbox.InstallEngineCallback();
    // One pass: the reports that came run, the fake clock moves on by the wait.
    services.waitScript = [this](int32_t maxMs) {
      if (maxMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      inbox.Drain();
      services.ticks += static_cast<uint64_t>(maxMs);
    };
  }

  ~EngineTest() override {
    if (stopTapped) SetRequestTap(nullptr);
    // Every engine ends before the next test: a real-time bound, not the fake clock.
    table.ReleaseAll();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!table.AllGone() && std::chrono::steady_clock::now() < end) {
      inbox.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(table.AllGone());
  }

  // From here on a wait pass sleeps at most `sliceMs` (all of its bound with 0) and the
  // clock moves on by the real time the pass took, as in the program; with a `slowdown`
  // above 1 it moves that many times slower than the real time.
  void RunOnTheRealClock(int32_t sliceMs = 0, int32_t slowdown = 1) {
    auto realMs = std::make_shared<uint64_t>(0);
    const uint64_t base = services.ticks;
    services.waitScript = [this, sliceMs, slowdown, realMs, base](int32_t maxMs) {
      const auto start = std::chrono::steady_clock::now();
      if (maxMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sliceMs > 0 ? std::min(maxMs, sliceMs) : maxMs));
      inbox.Drain();
      *realMs += static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
      services.ticks = std::max(services.ticks, base + *realMs / static_cast<uint64_t>(std::max(slowdown, 1)));
    };
  }

  // From here on a pass moves the fake clock on by its bound while the engines search,
  // so that a timed search reaches its time at once; but from the moment an engine is
  // told to stop until its searches have ended, the clock follows the real time. The
  // program's bound for the answer to a stop then lasts real seconds, as in use, and a
  // loaded machine's late answer is waited for instead of being taken for an engine
  // that does not answer.
  void AwaitStopsInRealTime() {
    StopsAsked() = 0;
    SetRequestTap(&TapStop);
    stopTapped = true;
    auto carry = std::make_shared<std::chrono::nanoseconds>(0);
    services.waitScript = [this, carry](int32_t maxMs) {
      const auto start = std::chrono::steady_clock::now();
      if (maxMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const size_t seen = hooks.codes.size();
      inbox.Drain();
      const bool ended = std::find(hooks.codes.begin() + static_cast<std::ptrdiff_t>(seen), hooks.codes.end(),
                                   eng::kReportSearchDone) != hooks.codes.end();
      if (ended || !AnySearchOutstanding()) StopsAsked() = 0;
      if (StopsAsked() == 0) {
        services.ticks += static_cast<uint64_t>(maxMs);
        return;
      }
      *carry += std::chrono::steady_clock::now() - start;
      const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(*carry);
      *carry -= whole;
      services.ticks += static_cast<uint64_t>(whole.count());
    };
  }

  // Waits on the fake clock: a pass sleeps 1 ms of real time and counts as a slice,
  // so the default bound is several seconds of real time.
  static constexpr uint32_t kLongWaitMs = 120000;
  bool WaitFor(const std::function<bool()>& condition, uint32_t ms = kLongWaitMs, int32_t watched = 0) {
    return WaitUntil(condition, DeadlineIn(ms), watched) == WaitEnd::kMet;
  }

  // Loads a module and waits for its start result.
  EngineInstance* Load(const std::string& path) {
    int32_t error = 0;
    int index = table.LoadEngine(token, path, error);
    EXPECT_GE(index, 0) << path << " error " << error;
    if (index < 0) return nullptr;
    EngineInstance* instance = table.GetInstance(index);
    const int32_t id = instance->Id();
    EXPECT_TRUE(WaitFor([&] {
      EngineInstance* e = table.FindById(id);
      return e == nullptr || (e->StartResultReceived() && e->HostThread() != 0);
    }));
    return table.FindById(id);
  }

  // Puts a report into the host's queue as if an engine had posted it.
  void Inject(int32_t code, int32_t id, const void* block, size_t size) {
    enginehost::PostHostReport(token, code, id, block, size);
  }

  std::vector<std::string> Boxes() const { return services.CallsStartingWith("ErrorBox: "); }

  bool AnySearchOutstanding() const {
    for (int i = 0; i < table.Count(); ++i)
      if (const EngineInstance* instance = table.GetInstance(i); instance && instance->SearchesOutstanding() > 0)
        return true;
    return false;
  }

  RecordingServices services;
  ReportInbox inbox{nullptr};
  bool stopTapped = false;
  int32_t token = 0;
  EngineTable table{kMachineKb};
  RecordingEngineHooks hooks{table};
  ScopedHooks scopedHooks{ShellHooks{.game = &hooks}};
};

}  // namespace zh::test
