// Unloading every engine and the waits around loading and unloading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engines/engine_fixture.h"
#include "engines/engine_pool.h"
#include "engines/engine_unload.h"

namespace zh::test {
namespace {

using EngineUnload = EngineTest;

TEST_F(EngineUnload, WithoutEnginesOnlyTheHeadingIsShown) {
  UnloadAllEngines(table, nullptr);
  EXPECT_EQ(services.CallsStartingWith("Status: "), std::vector<std::string>{"Status: Unload all engines"});
}

TEST_F(EngineUnload, EachUnloadEndsWithItsHostNotAfterTheWholeBound) {
  ASSERT_NE(Load(ModulePath("StubOne.eng")), nullptr);
  ASSERT_NE(Load(ModulePath("StubTwo.eng")), nullptr);
  ASSERT_TRUE(WaitFor([&] { return table.QueryEngineInfo(); }));
  EnginePool pool;
  const uint64_t start = services.ticks;
  UnloadAllEngines(table, &pool);
  EXPECT_EQ(table.Count(), 0);
  // Both hosts ended within their waits: far less than two full bounds of 3 s.
  EXPECT_LT(services.ticks - start, 2 * kUnloadWaitMs);
  EXPECT_EQ(services.CallsStartingWith("Status: "),
            (std::vector<std::string>{"Status: Unload all engines", "Status: Unloading: Stub Engine",
                                      "Status: Unloading: Stub Engine"}));
}

TEST_F(EngineUnload, WaitsAreBoundedByTheClock) {
  const uint64_t start = services.ticks;
  WaitAfterUnload(nullptr);
  EXPECT_GE(services.ticks - start, kUnloadWaitMs);
  EXPECT_LT(services.ticks - start, kUnloadWaitMs + 100);
  const uint64_t pause = services.ticks;
  WaitWithMessages(300);
  EXPECT_GE(services.ticks - pause, 300u);
}

TEST_F(EngineUnload, ReadyWaitEndsWithTheStartResult) {
  EngineInstance* engine = Load(ModulePath("StubThree.eng"));
  ASSERT_NE(engine, nullptr);
  const uint64_t start = services.ticks;
  WaitForEnginesReady(table, engine->Id());
  // Ended by the engine's answers, not by the 20 s bound.
  EXPECT_LT(services.ticks - start, 5000u);
  EXPECT_EQ(engine->Name(), "Stub Engine");
}

// A stub module that has its name only once a file exists: the name comes when the
// test opens the gate, on the clock of the wait.
class LateName : public EngineUnload {
 protected:
  LateName() {
    setenv("ZH_STUB_NAME_GATE", gate_.c_str(), 1);
    std::filesystem::remove(gate_);
  }
  ~LateName() override {
    // A host thread ends only once its name has gone out.
    OpenGate();
    table.ReleaseAll();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!table.AllGone() && std::chrono::steady_clock::now() < end) {
      inbox.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    unsetenv("ZH_STUB_NAME_GATE");
    std::filesystem::remove(gate_);
  }
  void OpenGate() { std::ofstream(gate_).put('\n'); }

  // Loads `file`; the gate opens `gateMs` of the clock after its start result (never
  // with 0). The clock moves on by the whole of every wait, as in the other tests here.
  int32_t LoadWithLateName(const char* file, uint64_t gateMs) {
    int32_t error = 0;
    const int index = table.LoadEngine(token, ModulePath(file), error);
    EXPECT_GE(index, 0) << error;
    const int32_t id = index >= 0 ? table.GetInstance(index)->Id() : 0;
    auto started = std::make_shared<uint64_t>(0);
    services.waitScript = [this, id, gateMs, started](int32_t maxMs) {
      if (maxMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      inbox.Drain();
      services.ticks += static_cast<uint64_t>(maxMs);
      const EngineInstance* e = table.FindById(id);
      if (*started == 0 && e != nullptr && e->StartResultReceived()) *started = services.ticks;
      if (gateMs > 0 && *started != 0 && services.ticks >= *started + gateMs && !opened) {
        OpenGate();
        opened = true;
      }
    };
    return id;
  }

  bool opened = false;

 private:
  const std::string gate_ =
      (std::filesystem::temp_directory_path() / ("zh_name_gate_" + std::to_string(getpid()))).string();
};

TEST_F(LateName, TheReadyWaitTakesTheNameThatComesLongAfterTheStart) {
  const int32_t id = LoadWithLateName("StubThree.eng", 5000);
  WaitForEnginesReady(table, id);
  EXPECT_TRUE(opened);
  const EngineInstance* engine = table.FindById(id);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->Name(), "Stub Engine");
  EXPECT_EQ(engine->Author(), "Test Author");
  EXPECT_TRUE(engine->InfoAnswered());
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(LateName, AnEngineThatNeverAnswersIsReportedAfterTheBound) {
  const int32_t id = LoadWithLateName("StubTwo.eng", 0);
  const uint64_t start = services.ticks;
  WaitForEnginesReady(table, id);
  EXPECT_GE(services.ticks - start, kEngineInfoWaitMs);
  ASSERT_NE(table.FindById(id), nullptr);
  EXPECT_EQ(table.FindById(id)->Name(), "");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ErrorBox: Engine does not answer: StubTwo.eng"});
}

}  // namespace
}  // namespace zh::test
