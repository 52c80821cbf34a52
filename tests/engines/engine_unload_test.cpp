// Unloading every engine and the waits around loading and unloading.
#include <gtest/gtest.h>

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
  // The fixed pauses (200 + 800 ms and the info rounds), not the 20 s bound.
  EXPECT_LT(services.ticks - start, 5000u);
}

}  // namespace
}  // namespace zh::test
