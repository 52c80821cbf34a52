// ZelkoHome2 loaded directly, as the program lists modules and as the host drives them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>
#include <set>
#include <string>

#include "enginemodule/host/engine_host.h"
#include "enginemodule/host/host_fixture.h"
#include "enginemodule/interface/exports.h"
#include "enginemodule/zelkohome2/core/driver.h"
#include "enginemodule/zelkohome2/core/fen.h"

namespace zh::eng {
namespace {

using Module = enginehost::test::LoadedModule;
using namespace std::chrono_literals;

TEST(EngineModule, ExportsExactlyTheInterface) {
  std::set<std::string> exported;
  for (const std::string& name : enginehost::test::DefinedExports(ZH_ZELKOHOME2_MODULE))
    if (name.rfind("Eng", 0) == 0) exported.insert(name);
  std::set<std::string> expected;
  for (int i = 1; i <= 14; ++i) expected.insert("Eng" + std::to_string(i));
  expected.insert("Eng19");
  EXPECT_EQ(exported, expected);
}

TEST(EngineModule, ListingLoadAnswersNameAuthorAndOptions) {
  Module m(ZH_ZELKOHOME2_MODULE);
  ASSERT_TRUE(m.ok()) << dlerror();
  EXPECT_EQ(m.get<Eng5Fn>("Eng5")(), 0);
  EXPECT_STREQ(m.get<Eng7Fn>("Eng7")(), "Zelko Home 2");
  EXPECT_GT(std::string(m.get<Eng6Fn>("Eng6")()).size(), 0u);
  EXPECT_EQ(m.get<Eng8Fn>("Eng8")(), 2450);
  EXPECT_EQ(m.get<Eng12Fn>("Eng12")(), 0x20F0);
  EXPECT_EQ(m.get<void*>("Eng21"), nullptr);
}

struct Blocks {
  MainLineBlock main{};
  CurrentMoveBlock current{};
  DepthBlock depth{};
  NodesBlock nodes{};
  HashBlock hash{};
};

TEST(EngineModule, HashSizeIsRoundedAndClamped) {
  Module m(ZH_ZELKOHOME2_MODULE);
  ASSERT_TRUE(m.ok());
  auto eng1 = m.get<Eng1Fn>("Eng1");
  auto eng2 = m.get<Eng2Fn>("Eng2");
  const struct {
    int32_t asked, kb;
  } cases[] = {{100, 256}, {1000, 768}, {300000, 261888}, {4000000, 261888}, {-5, 256}};
  for (const auto& c : cases) {
    Blocks b;
    ASSERT_EQ(eng1(&b.main, &b.current, &b.depth, &b.nodes, &b.hash, c.asked), 0) << c.asked;
    EXPECT_EQ(b.hash.hash_kb, c.kb) << c.asked;
    eng2();
  }
}

TEST(EngineModule, SecondTakeIntoUseIsRefusedUntilReleased) {
  Module m(ZH_ZELKOHOME2_MODULE);
  auto eng1 = m.get<Eng1Fn>("Eng1");
  auto eng2 = m.get<Eng2Fn>("Eng2");
  auto eng5 = m.get<Eng5Fn>("Eng5");
  Blocks a, b;
  ASSERT_EQ(eng1(&a.main, &a.current, &a.depth, &a.nodes, &a.hash, 1000), 0);
  EXPECT_EQ(eng5(), 1);
  b.hash.hash_kb = -1;
  EXPECT_EQ(eng1(&b.main, &b.current, &b.depth, &b.nodes, &b.hash, 1000), 1);
  EXPECT_EQ(b.hash.hash_kb, -1);  // nothing changed
  eng2();
  EXPECT_EQ(eng5(), 0);
  EXPECT_EQ(eng1(&b.main, &b.current, &b.depth, &b.nodes, &b.hash, 1000), 0);
  eng2();
}

TEST(EngineModule, ParameterListAndTakingValues) {
  Module m(ZH_ZELKOHOME2_MODULE);
  auto eng1 = m.get<Eng1Fn>("Eng1");
  auto eng2 = m.get<Eng2Fn>("Eng2");
  auto eng13 = m.get<Eng13Fn>("Eng13");
  auto eng14 = m.get<Eng14Fn>("Eng14");
  Blocks b;
  b.main.header = {sizeof(MainLineBlock), 0, 77, 5, 99};
  ASSERT_EQ(eng1(&b.main, &b.current, &b.depth, &b.nodes, &b.hash, 1000), 0);
  ParameterList* own = eng13();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->header.size, 32);
  EXPECT_EQ(own->header.engine_id, 77);
  EXPECT_EQ(own->header.host_value, 5);
  EXPECT_EQ(own->header.gui_thread, 99);
  ASSERT_EQ(own->count, 3u);
  const struct {
    const char* name;
    int32_t length, value, minimum, maximum;
  } expected[] = {{"Contempt value", 15, 15, -200, 200}, {"Aggressiveness", 15, 0, -2, 2}, {"Selectivity", 12, 2, 0, 6}};
  for (int i = 0; i < 3; ++i) {
    const ParameterEntry& e = own->entries[i];
    EXPECT_EQ(e.size, 56);
    EXPECT_EQ(e.type, 2);
    EXPECT_STREQ(e.name, expected[i].name);
    EXPECT_EQ(e.name_length, expected[i].length);
    EXPECT_EQ(e.value_size, 4);
    EXPECT_EQ(e.changed, 1);
    EXPECT_EQ(e.default_value.value, expected[i].value);
    EXPECT_EQ(e.current_value.value, expected[i].value);
    EXPECT_EQ(e.minimum, expected[i].minimum);
    EXPECT_EQ(e.maximum, expected[i].maximum);
  }

  // Two entries: only those are taken; an entry of another type keeps its value.
  ParameterEntry entries[2] = {own->entries[0], own->entries[1]};
  entries[0].current_value.value = 30;
  entries[1].type = 5;
  entries[1].current_value.pointer = nullptr;
  ParameterList list{};
  list.count = 2;
  list.entries = entries;
  EXPECT_EQ(eng14(&list), 3 * 56);
  EXPECT_EQ(own->entries[0].current_value.value, 30);
  EXPECT_EQ(own->entries[0].changed, 1);
  EXPECT_EQ(own->entries[1].current_value.value, 0);
  EXPECT_EQ(own->entries[1].changed, 0);
  EXPECT_EQ(own->entries[2].changed, 0);

  // A count without an entry array takes nothing; a null list answers 0.
  list.count = 5;
  list.entries = nullptr;
  EXPECT_EQ(eng14(&list), 3 * 56);
  EXPECT_EQ(own->entries[0].current_value.value, 30);
  EXPECT_EQ(eng14(nullptr), 0);
  eng2();
}

TEST(EngineModule, LogosAreCachedImages) {
  Module m(ZH_ZELKOHOME2_MODULE);
  auto eng19 = m.get<Eng19Fn>("Eng19");
  const ImageHeader* small = eng19(1);
  const ImageHeader* large = eng19(2);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(small->width, 100);
  EXPECT_EQ(small->height, 53);
  EXPECT_EQ(small->size, 16 + 4 * 100 * 53);
  EXPECT_EQ(large->width, 176);
  EXPECT_EQ(large->height, 94);
  EXPECT_EQ(eng19(1), small);
  EXPECT_EQ(eng19(3), nullptr);
  EXPECT_EQ(eng19(0), nullptr);
  EXPECT_EQ(ImagePixels(small)[0] >> 24, 0xFFu);  // opaque
}

// Eng9 takes the position and its game moves, posts "search started" first and the
// node count last, also when a game move is refused. A stop or a next-best request
// that comes between searches (as the host's may, just as a search ends) was meant for
// a search that is over: the next one runs to its end.
TEST(EngineModule, SearchRequestPostsStartAndNodes) {
  Module m(ZH_ZELKOHOME2_MODULE);
  auto eng1 = m.get<Eng1Fn>("Eng1");
  auto eng2 = m.get<Eng2Fn>("Eng2");
  auto eng3 = m.get<Eng3Fn>("Eng3");
  auto eng4 = m.get<Eng4Fn>("Eng4");
  auto eng9 = m.get<Eng9Fn>("Eng9");
  auto eng11 = m.get<Eng11Fn>("Eng11");
  int32_t token = enginehost::RegisterSink([](void*) {}, nullptr);
  Blocks b;
  b.main.header = {sizeof(MainLineBlock), 0, 9, token, 1};
  b.nodes.header = {sizeof(NodesBlock), 0, 9, token, 1};
  ASSERT_EQ(eng1(&b.main, &b.current, &b.depth, &b.nodes, &b.hash, 256), 0);
  PositionBlock position{};
  position.header.size = sizeof(position);
  position.start_position = 1;
  position.mode = 2;  // fixed depth
  position.depth = 1;
  position.moves[0] = {4 * 8 + 1, 4 * 8 + 3, 0x20, 0};  // e2e4
  position.moves[1] = {4 * 8 + 6, 4 * 8 + 3, 0, 0};     // e7e4: refused
  for (int16_t count : {1, 2}) {
    position.move_count = count;
    eng3();
    EXPECT_EQ(eng11(), 0);
    eng9(&position);
    EXPECT_EQ(eng4(), 0);
    enginehost::Report first, last, next;
    ASSERT_TRUE(enginehost::TakeReport(token, first));
    while (enginehost::TakeReport(token, next)) last = std::move(next);
    EXPECT_EQ(first.code, kReportSearchStarted);
    EXPECT_EQ(first.engine_id, 9);
    EXPECT_EQ(last.code, kReportNodes);
  }
  eng2();
  enginehost::UnregisterSink(token);
}

std::string MoveText(const ReportMove& m) {
  std::string t;
  for (int s : {m.from, m.to}) t += static_cast<char>('a' + s / 8), t += static_cast<char>('1' + s % 8);
  return t;
}

// The legal moves of a position as from-to texts, from the core's root move list.
std::set<std::string> LegalMoves(const char* fen) {
  zelko2::Engine engine;
  zelko2::CorePosition cp;
  EXPECT_TRUE(zelko2::ParseFen(fen, cp));
  engine.SetPosition(cp);
  engine.GenerateRootMoves();
  std::set<std::string> out;
  for (int i = 0; i < engine.root_count(); ++i) out.insert(MoveText(zelko2::ConvertMove(engine.root_move(i).move)));
  return out;
}

// A stop from any moment of the search ends it: each of 1,000 requests, stopped 0 to
// 5 ms after the module said it searches, is answered within 100 ms with a
// legal move, also the first search after the module was taken into use again. A lost
// stop would leave the search running until the test stops it again after 200 ms.
TEST(EngineModule, EveryStoppedSearchAnswersALegalMoveAtOnce) {
  Module m(ZH_ZELKOHOME2_MODULE);
  auto eng1 = m.get<Eng1Fn>("Eng1");
  auto eng2 = m.get<Eng2Fn>("Eng2");
  auto eng3 = m.get<Eng3Fn>("Eng3");
  auto eng4 = m.get<Eng4Fn>("Eng4");
  auto eng9 = m.get<Eng9Fn>("Eng9");
  const int32_t token = enginehost::RegisterSink([](void*) {}, nullptr);
  const char* const fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2Q1RK1 b - - 0 9",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k3/8/8/8/1b6/8/8/4K3 w - - 0 1",  // in check
      "7k/8/8/8/8/8/6q1/7K w - - 0 1",    // one legal move
      "3rkb2/pp3R1R/8/2p1P3/3pKB2/6P1/PrP2P2/8 w - - 0 1",
  };
  std::vector<std::set<std::string>> legal;
  for (const char* fen : fens) legal.push_back(LegalMoves(fen));
  Blocks b;
  b.main.header = {sizeof(MainLineBlock), 0, 9, token, 1};
  b.nodes.header = {sizeof(NodesBlock), 0, 9, token, 1};
  b.depth.header = {sizeof(DepthBlock), 0, 9, token, 1};
  b.current.header = {sizeof(CurrentMoveBlock), 0, 9, token, 1};
  b.hash.header = {sizeof(HashBlock), 0, 9, token, 1};
  int slow = 0, lost = 0, unanswered = 0, illegal = 0;
  std::chrono::steady_clock::duration longest{};
  for (int i = 0; i < 1000; ++i) {
    if (i % 250 == 0) {  // a fresh table: the first search after Eng1
      if (i > 0) eng2();
      ASSERT_EQ(eng1(&b.main, &b.current, &b.depth, &b.nodes, &b.hash, 65536), 0);
    }
    const size_t which = static_cast<size_t>(i) % std::size(fens);
    PositionBlock position{};
    zelko2::CorePosition cp;
    ASSERT_TRUE(zelko2::ParseFen(fens[which], cp));
    zelko2::Engine::ToBlock(cp, position);
    position.header.size = sizeof(position);
    position.lines_wanted = 1;
    position.one = 1;
    position.ponder = 1;
    position.moves_to_go = 0x7FFF;
    position.mode = i % 2 ? 4 : 2;  // without a time limit, or to depth 30
    position.depth = 30;
    std::atomic<bool> done{false};
    std::thread search([&] {
      eng9(&position);
      done = true;
    });
    // The host stops only a search the module says it runs.
    while (eng4() == 0 && !done) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(i % 6));
    const auto stopped = std::chrono::steady_clock::now();
    eng3();
    // A lost stop never ends the search; two seconds tell it from a late time slice.
    while (!done && std::chrono::steady_clock::now() - stopped < 2s) std::this_thread::sleep_for(100us);
    const auto took = std::chrono::steady_clock::now() - stopped;
    longest = std::max(longest, took);
    if (took > 100ms) ++slow;
    if (!done) ++lost;
    while (!done) {  // end the search all the same
      eng3();
      std::this_thread::sleep_for(1ms);
    }
    search.join();
    std::string answer;
    for (enginehost::Report r; enginehost::TakeReport(token, r);)
      if (r.code == kReportMainLine && r.as<MainLineBlock>()->line_length > 0)
        answer = MoveText(r.as<MainLineBlock>()->line[0]);
    if (answer.empty()) ++unanswered;
    else if (!legal[which].count(answer)) ++illegal;
  }
  eng2();
  enginehost::UnregisterSink(token);
  // A sanitizer build on a loaded machine loses time slices now and then: some answers
  // come later than 100 ms (fifteen of a thousand at a load of 28 on 8 cores), none is lost.
  EXPECT_EQ(lost, 0);
  EXPECT_LE(slow, 50) << "longest "
                     << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(illegal, 0);
}

}  // namespace
}  // namespace zh::eng
