// Engine instances and the engine table with real modules on the engine host.
#include <algorithm>
#include <memory>
#include <set>
#include <thread>

#include "core/toolbox/id_counter.h"
#include "core/toolbox/system_probe.h"
#include "engine_fixture.h"
#include "engines/slot_records.h"

namespace zh::test {
namespace {

std::vector<std::pair<int32_t, int32_t>> gRequests;  // engine id, request code
void TapRequest(int32_t id, int32_t request, intptr_t) { gRequests.emplace_back(id, request); }

struct ScopedTap {
  ScopedTap() {
    gRequests.clear();
    SetRequestTap(&TapRequest);
  }
  ~ScopedTap() { SetRequestTap(nullptr); }
};

// Replaces the machine's memory figure while a ScopedSystemProbe holds it. The size is given in KB
// and reported in bytes, so 40000 becomes 40960000. Only totalPhysical is written.
class FakeMemory final : public SystemProbe {
 public:
  explicit FakeMemory(uint64_t kb) : kb_(kb) {}
  bool FreeBytes(const std::filesystem::path&, uint64_t& bytes) override { return (bytes = 0), true; }
  bool Memory(MemoryStatus& status) override {
    status.totalPhysical = kb_ * 1024;
    return kb_ != 0;  // 0: the figure cannot be read
  }

 private:
  uint64_t kb_;
};

// A code that was not reported gives codes.size(), which compares greater than the position of
// every code that was. An order check with EXPECT_LT therefore fails when its left code is
// missing.
size_t Position(const std::vector<int32_t>& codes, int32_t code) {
  return static_cast<size_t>(std::find(codes.begin(), codes.end(), code) - codes.begin());
}

using EngineStart = EngineTest;

TEST_F(EngineStart, ReportsHostThreadAndStatusBeforeTheStartResultThenTheNameOnRequest) {
  for (const std::string& path : {ModulePath("StubOne.eng"), std::string(ZH_ZELKOHOME2_MODULE)}) {
    hooks.codes.clear();
    EngineInstance* engine = Load(path);
    ASSERT_NE(engine, nullptr);
    // This is a reference, not a copy, so codes that arrive during the waits below are seen by the
    // later order check.
    const auto& codes = hooks.codes;
    // 348 must be known to be present first. Only then do the two checks below also prove that 316
    // and 304 were reported, since a missing code would sit at codes.size(), behind 348.
    ASSERT_LT(Position(codes, 348), codes.size()) << path;
    EXPECT_LT(Position(codes, 304), Position(codes, 316)) << path;
    EXPECT_LT(Position(codes, 316), Position(codes, 348)) << path;
    EXPECT_EQ(engine->Status(), kEngineReady);
    EXPECT_EQ(engine->ErrorCode(), 0);
    EXPECT_TRUE(table.IsReady(engine->Id()));
    EXPECT_TRUE(hooks.IsLiveEngine(engine->Id()));
    EXPECT_NE(engine->GetOptions(), 0u);
    EXPECT_TRUE(engine->HasRating() && engine->HasKind());

    // Loading alone brings no name. Name() is still empty here, while the repeated GetName() calls
    // inside WaitFor end with one.
    EXPECT_EQ(engine->Name(), "");
    EXPECT_TRUE(WaitFor([&] { return !engine->GetName().empty(); }));
    EXPECT_LT(Position(codes, 348), Position(codes, 311));
    EXPECT_TRUE(WaitFor([&] { return !engine->GetAuthor().empty(); }));
    EXPECT_EQ(engine->GetAuthor(), path == std::string(ZH_ZELKOHOME2_MODULE) ? engine->GetAuthor() : "Test Author");
  }
  // The index follows the order of loading, so 0 is the stub and 1 is the second path of the loop.
  EXPECT_EQ(table.GetInstance(0)->Name(), "Stub Engine");
  EXPECT_EQ(table.GetInstance(1)->Name(), "Zelko Home 2");
  EXPECT_EQ(table.GetInstance(0)->GetRating(), 1000);
  EXPECT_EQ(table.GetInstance(1)->GetRating(), 2450);
  EXPECT_TRUE(table.QueryEngineInfo());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(EngineStart, TheSameModuleUnderASecondPathFailsWithTheEnginesCode) {
  ASSERT_NE(Load(ModulePath("StubTwo.eng")), nullptr);
  // Another spelling of the same file: the host loads the module already loaded,
  // whose Eng1 answers "in use".
  EngineInstance* second = Load(EngineFolder() + "/./StubTwo.eng");
  // A module that refuses to start still leaves an instance behind. It carries the failed status
  // and the module's own code, which ShowEngineError turns into a text.
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Status(), kEngineStartFailed);
  EXPECT_EQ(second->ErrorCode(), 1);
  EXPECT_FALSE(table.IsReady(second->Id()));
  EngineTable::ShowEngineError(*second);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ErrorBox: Engine: already in use"});
  int32_t error = 0;
  // Through LoadEngine the caller gets the status kEngineStartFailed in error, not the module's
  // code 1. That code is found only on the instance.
  EXPECT_EQ(table.LoadEngine(token, EngineFolder() + "/./StubTwo.eng", error), -1);
  EXPECT_EQ(error, kEngineStartFailed);
}

TEST(EngineErrors, StartResultCodesAndLoadStatusesGiveTheirTexts) {
  RecordingServices services;
  LoadEnglishTexts(services);
  // Codes 1 to 9 each have a text of their own. 42 stands for codes outside that range and falls
  // back to the text of code 4.
  struct Case {
    int32_t code;
    const char* text;
  } cases[] = {
      {1, "Engine: already in use"},   {2, "Engine: not enough memory"},  {3, "Engine: unKnown error 1"},
      {4, "Engine: unknown error 2"},  {5, "Engine: mmsystem problem"},   {6, "Engine: could not initialize"},
      {7, "Engine: unkNown error"},    {8, "Engine: not a valid engine"}, {9, "Engine: could not load"},
      {42, "Engine: unknown error 2"},
  };
  for (const Case& c : cases) {
    EngineInstance instance(1, ZH_ZELKOHOME2_MODULE, 1024, 1);
    // The report is handed to the instance directly, so no host has to run and any code can be
    // tried.
    eng::StartResultBlock block{};
    block.code = c.code;
    instance.HandleReport(eng::kReportStartResult, &block);
    EXPECT_EQ(instance.Status(), kEngineStartFailed);
    // Emptied so that the comparison below sees only what ShowEngineError adds, not calls made
    // while the instance was built or took its report.
    services.calls.clear();
    EngineTable::ShowEngineError(instance);
    EXPECT_EQ(services.calls, std::vector<std::string>{std::string("ErrorBox: ") + c.text}) << c.code;
  }
  struct Status {
    int32_t code;
    const char* text;
  } statuses[] = {{0, "Engine: ok"},     {-3, "Engine: mapping error"}, {-4, "Engine: mapping error"},
                  {-7, "Engine: error"}, {-8, "Engine: error"},         {-1, "Engine: error"}};
  for (const Status& s : statuses) EXPECT_EQ(EngineTable::LoadStatusText(s.code), s.text) << s.code;

  // A named engine, a load status, and nothing for a ready one.
  EngineInstance ready(1, ZH_ZELKOHOME2_MODULE, 1024, 1);
  // An instance that has had no start result is already kEngineReady when its file is found and a
  // record was free, so there is nothing to show.
  services.calls.clear();
  EngineTable::ShowEngineError(ready);
  EXPECT_TRUE(services.calls.empty());
  EngineInstance missing(1, "/nowhere/Missing.eng", 1024, 1);
  EngineTable::ShowEngineError(missing);
  EXPECT_EQ(services.calls, std::vector<std::string>{"ErrorBox: Engine: error"});
}

TEST(SlotRecords, TheThirtyThirdInstanceHasNoRecordAndAFreedRecordComesBeforeAnUntakenOne) {
  RecordingServices services;
  // The records live for the process: earlier tests may have taken some (all free now).
  const int takenBefore = SlotRecords::TakenCount();
  std::vector<std::unique_ptr<EngineInstance>> instances;
  for (int i = 0; i < 3; ++i)
    instances.push_back(std::make_unique<EngineInstance>(1, ZH_ZELKOHOME2_MODULE, 1024, 1));
  // The pointer may be kept past the instance's end because the record belongs to SlotRecords. The
  // checks below rely on that to read its count and compare its address.
  const eng::EngineSlotRecord* second = instances[1]->SlotRecord();
  EXPECT_EQ(SlotRecords::UseCount(second), 1);
  instances[1].reset();
  EXPECT_EQ(SlotRecords::UseCount(second), 0);
  instances[1] = std::make_unique<EngineInstance>(1, ZH_ZELKOHOME2_MODULE, 1024, 1);
  EXPECT_EQ(instances[1]->SlotRecord(), second);
  // TakenCount does not fall when a record is freed. If earlier tests had taken 5, these three
  // reuse free ones and it stays 5. If they had taken none it is 3, and the instance built again
  // adds nothing.
  EXPECT_EQ(SlotRecords::TakenCount(), std::max(takenBefore, 3));

  // The three instances above count towards the 32, so this loop uses up the remaining records and
  // the next instance finds none.
  while (instances.size() < 32)
    instances.push_back(std::make_unique<EngineInstance>(1, ZH_ZELKOHOME2_MODULE, 1024, 1));
  for (const auto& instance : instances) EXPECT_EQ(instance->Status(), kEngineReady);
  EngineInstance extra(1, ZH_ZELKOHOME2_MODULE, 1024, 1);
  EXPECT_EQ(extra.Status(), kEngineNoSlot);
  EXPECT_EQ(extra.SlotRecord(), nullptr);

  // A record stays taken as long as anyone holds a use.
  const eng::EngineSlotRecord* fifth = instances[4]->SlotRecord();
  // The count goes from 1 to 2 here and back to 1 when the instance is reset, so the record is
  // still held. Only DropUse below brings it to 0.
  SlotRecords::AddUse(const_cast<eng::EngineSlotRecord*>(fifth));  // as the host does after Start
  instances[4].reset();
  EXPECT_EQ(EngineInstance(1, ZH_ZELKOHOME2_MODULE, 1024, 1).Status(), kEngineNoSlot);
  SlotRecords::DropUse(const_cast<eng::EngineSlotRecord*>(fifth));  // the host's thread ended
  // With the other 31 records held, the fifth is the only one that can be given out, so the
  // address must match.
  EngineInstance reused(1, ZH_ZELKOHOME2_MODULE, 1024, 1);
  EXPECT_EQ(reused.SlotRecord(), fifth);
}

TEST(SlotRecords, TheRecordHoldsWhatTheHostReads) {
  RecordingServices services;
  const std::string path = ZH_ZELKOHOME2_MODULE;
  // The token 77 and the hash size 4096 differ from each other and from the kind 1, so values
  // stored in each other's fields would show up below.
  EngineInstance instance(77, path, 4096, 1);
  const eng::EngineSlotRecord& r = *instance.SlotRecord();
  EXPECT_EQ(r.size, 540);
  EXPECT_EQ(r.zero4, 0);
  EXPECT_EQ(r.engine_id, instance.Id());
  EXPECT_EQ(r.sink_token, 77);
  EXPECT_EQ(r.hash_kb, 4096);
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.use_count, 1);
  EXPECT_EQ(r.zero36, 0);
  EXPECT_EQ(std::string(r.path), path);
}

TEST(SlotRecords, APathLongerThanTheRecordHoldsIsRefusedNotCut) {
  RecordingServices services;
  // A real file whose path is 500 characters: cut to 499 it would name another file.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "zh_long_path";
  std::filesystem::create_directories(folder);
  std::string name = "x";
  while ((folder / name).string().size() < 500) name += "x";
  // Common file systems limit one name to 255 bytes. From /tmp/zh_long_path (17 characters) the
  // name would need 482. Four folders of 100 make the path 421 long instead, and a name of 78 plus
  // its separator gives 500.
  if (name.size() > 200) {
    // Deep enough folders instead of one over-long name.
    std::filesystem::path deep = folder;
    while (deep.string().size() < 400) deep /= std::string(100, 'd');
    std::filesystem::create_directories(deep);
    name = std::string(500 - (deep.string().size() + 1), 'e');
    folder = deep;
  }
  const std::filesystem::path file = folder / name;
  ASSERT_EQ(file.string().size(), 500u);
  // A real module is copied, so the refusal cannot come from a missing file. Overwriting lets the
  // test run again after one that stopped before its cleanup.
  std::filesystem::copy_file(ZH_ZELKOHOME2_MODULE, file, std::filesystem::copy_options::overwrite_existing);

  EngineInstance tooLong(1, file.string(), 1024, 1);
  EXPECT_EQ(tooLong.Status(), kEngineNoFile);
  EngineInstance missing(1, "/nowhere/Missing.eng", 1024, 1);
  EXPECT_EQ(missing.Status(), kEngineNoFile);
  EngineTable table(8ull << 20);
  int32_t error = 0;
  EXPECT_EQ(table.LoadEngine(1, file.string(), error), -1);
  EXPECT_EQ(error, kEngineNoFile);
  // A refused file leaves no entry in the table, unlike an engine that loaded but failed to start.
  EXPECT_EQ(table.Count(), 0);
  // The top folder is named anew because folder may by now be the deepest one, and removing that
  // would leave its parents behind.
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / "zh_long_path");
}

TEST_F(EngineStart, ALoadedPathAnswersItsIndexAndInUseAnswersMinusOne) {
  EngineInstance* stub = Load(ModulePath("StubOne.eng"));
  EngineInstance* zelko = Load(ZH_ZELKOHOME2_MODULE);
  ASSERT_TRUE(stub && zelko);
  // Starts at a value other than 0, so the check below proves that LoadEngine writes error on
  // success too.
  int32_t error = 7;
  EXPECT_EQ(table.LoadEngine(token, ZH_ZELKOHOME2_MODULE, error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(table.Count(), 2);
  zelko->SetInUse(true);
  EXPECT_EQ(table.LoadEngine(token, ZH_ZELKOHOME2_MODULE, error), -1);
  EXPECT_EQ(error, -1);
  // Index 1 is refused because its engine is in use, and index 2 because it lies past the last of
  // two entries.
  EXPECT_FALSE(table.UnloadAt(1));
  EXPECT_FALSE(table.UnloadAt(2));
  EXPECT_EQ(table.FindByName(ModulePath("StubOne.eng")), stub);
  EXPECT_TRUE(table.Unload(stub));
  EXPECT_EQ(table.Count(), 1);
  // The entries behind a removed one move down, here from 1 to 0. An index is therefore good only
  // until the next unload, while an id keeps naming its engine.
  EXPECT_EQ(table.GetInstance(0), zelko);
}

TEST(HashSize, TheCapIsEightyPercentOfMemoryInSixtyFourBitsWhileTheRecordKeepsTheAskedSize) {
  RecordingServices services;
  // 16 GiB is 16777216 KB, and 80 percent of it is 13421772.8, cut to 13421772. For 50 KB the cap
  // would be 40, which the lower limit raises to 64.
  struct Case {
    uint64_t machineKb;
    int32_t asked;
    int32_t kept;
  } cases[] = {
      {16ull << 20, 20000000, 13421772},   // 16 GiB
      {32ull << 20, 30000000, 26843545},   // 32 GiB: the 32-bit product turned negative here
      {64ull << 20, 60000000, 53687091},   // 64 GiB
      {64ull << 20, 1 << 20, 1 << 20},     // below the cap: as asked
      {4ull << 30, INT32_MAX, INT32_MAX},  // 4 TiB: the cap clamps to 32 bits
      {50, 1024, 64},                      // never below 64 KB
      {0, 1 << 30, 1 << 30},               // memory unknown: no cap
  };
  for (const Case& c : cases) {
    FakeMemory memory(c.machineKb);
    // The probe must be in place before the instance is built and outlive it, so the order of
    // these three declarations matters.
    ScopedSystemProbe probe(memory);
    EngineInstance instance(1, ZH_ZELKOHOME2_MODULE, c.asked, 1);
    EXPECT_EQ(instance.HashKb(), c.kept) << c.machineKb;
    EXPECT_EQ(instance.WantedHashKb(), c.kept) << c.machineKb;
    EXPECT_EQ(instance.SlotRecord()->hash_kb, c.asked) << c.machineKb;
  }
}

TEST(HashSize, TheTablesDefaultFollowsThePhysicalMemory) {
  struct Case {
    uint64_t kb;
    int32_t hash;
  } cases[] = {{0 + 1, 2048},   {26999, 2048},  {27000, 10240}, {49999, 10240},
               {50000, 16384}, {89999, 16384}, {90000, 65536}, {64ull << 20, 65536}};
  // The sizes sit on both sides of each step, such as 26999 and 27000, so a limit moved by a
  // single KB fails.
  for (const Case& c : cases) {
    EXPECT_EQ(EngineTable::DefaultHashKbFor(c.kb), c.hash) << c.kb;
    EXPECT_EQ(EngineTable(c.kb).DefaultHashKb(), c.hash) << c.kb;
  }
  // Without an argument the table asks the probe. 40000 KB lies between 27000 and 49999, which
  // gives 10240.
  FakeMemory memory(40000);
  ScopedSystemProbe probe(memory);
  EXPECT_EQ(EngineTable().DefaultHashKb(), 10240);
}

TEST(EngineIds, StepByOneToSixteenAndNeverRepeatAcrossThreads) {
  RecordingServices services;
  IdCounter counter;
  int32_t last = counter.Last();
  for (uint64_t ticks = 0; ticks < 40; ++ticks) {
    services.ticks = 1000 + ticks;
    const int32_t id = counter.Draw();
    // At 1000 ticks the remainder is 8 and the step 9; at 1007 the step is 16, and at 1008 it is
    // 1. The added 1 keeps a step from being 0, which would repeat an id.
    EXPECT_EQ(id - last, static_cast<int32_t>((1000 + ticks) % 16) + 1) << ticks;
    last = id;
  }

  constexpr int kPerThread = 2000;
  // Each thread fills only its own vector, so the counter is the one thing they share. The vectors
  // are read after the joins.
  std::vector<int32_t> drawn[4];
  {
    std::vector<std::thread> threads;
    for (auto& ids : drawn)
      threads.emplace_back([&ids] {
        for (int i = 0; i < kPerThread; ++i) ids.push_back(EngineIds().Draw());
      });
    for (auto& t : threads) t.join();
  }
  std::set<int32_t> all;
  for (const auto& ids : drawn) {
    all.insert(ids.begin(), ids.end());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  }
  // is_sorted would accept equal neighbours. The set drops duplicates, so its size of 8000 is what
  // proves the ids unique within and across threads.
  EXPECT_EQ(all.size(), 4u * kPerThread);
}

}  // namespace
}  // namespace zh::test

namespace zh::test {
namespace {

using SlotReuse = EngineTest;

TEST_F(SlotReuse, AnUnloadedEnginesRecordIsTakenAgainOnlyOnceItsHostHasEnded) {
  EngineInstance* engine = Load(ModulePath("StubOne.eng"));
  ASSERT_NE(engine, nullptr);
  const eng::EngineSlotRecord* record = engine->SlotRecord();
  EXPECT_EQ(SlotRecords::UseCount(record), 2);  // ours and the host's
  const int taken = SlotRecords::TakenCount();
  // Kept now because the engine must not be used after Unload. The record pointer stays usable, as
  // records outlive their instances.
  const int32_t id = engine->Id();
  ASSERT_TRUE(table.Unload(engine));
  // The host gives up its count when its thread ends (the order against ours is
  // the host's: the simulated count above pins that a held record is skipped).
  ASSERT_TRUE(WaitFor([&] { return SlotRecords::UseCount(record) == 0; }));
  EngineInstance later(token, ModulePath("StubTwo.eng"), 1024, 1);
  EXPECT_EQ(later.SlotRecord(), record);
  EXPECT_EQ(SlotRecords::TakenCount(), taken);  // no untaken record was needed
  // The record is reused but the id is not, so an old id cannot be mistaken for the later engine.
  EXPECT_GT(later.Id(), id);
}

}  // namespace
}  // namespace zh::test
