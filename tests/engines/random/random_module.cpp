// A test engine module that answers every search with a random legal move, drawn from
// a generator seeded at start (ZH_RANDOM_SEED, 1 when unset) and advanced by each
// search, so a run of games is the same each time. The move comes as a one-move main
// line; Eng9 returns at once.
// Variants: ZH_RANDOM_SLOW thinks until it is stopped and answers then;
// ZH_RANDOM_VANISHING never answers and ignores the stop, so that its host gives up
// on it when asked to end.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "core/rules/movelist.h"
#include "core/rules/position.h"
#include "enginemodule/interface/exports.h"

#define ZH_EXPORT extern "C" __attribute__((visibility("default")))

using namespace zh::eng;

namespace {

#ifndef ZH_RANDOM_NAME
#define ZH_RANDOM_NAME "Random Mover"
#endif

std::atomic<int32_t> g_in_use{0};
std::atomic<int32_t> g_searching{0};
std::atomic<bool> g_stop{false};
// Never set: the vanishing variant's search waits on it.
std::atomic<bool> g_released{false};
MainLineBlock* g_main = nullptr;
std::mutex g_random_mutex;
std::mt19937 g_random;

void Post(int32_t code, void* block) {
  auto* header = static_cast<BlockHeader*>(block);
  Func3(code, header->gui_thread, header->engine_id, block);
}

// The position the block describes, its moves played.
zh::Position PositionOf(const PositionBlock& b) {
  zh::Position position;
  if (!b.start_position) {
    zh::Board board;
    std::memcpy(board.squares, b.board, sizeof board.squares);
    position.Set(board, b.side_to_move ? 1u : 0u, b.en_passant_file, b.castling);
  }
  const int count = b.move_count < 0 ? 0 : b.move_count > kMaxGameMoves ? kMaxGameMoves : b.move_count;
  for (int i = 0; i < count; ++i) position.MakeMoveSquares(b.moves[i].from, b.moves[i].to, b.moves[i].promotion);
  return position;
}

// Posts a one-move main line with a random legal move (none when there is none).
void AnswerWithRandomMove(const PositionBlock& block) {
  const zh::Position position = PositionOf(block);
  zh::MoveList legal;
  legal.GenerateLegal(position);
  std::memset(reinterpret_cast<char*>(g_main) + offsetof(MainLineBlock, flags), 0,
              sizeof(MainLineBlock) - offsetof(MainLineBlock, flags));
  if (legal.Count() == 0) return;
  uint32_t pick = 0;
  {
    std::lock_guard lock(g_random_mutex);
    pick = static_cast<uint32_t>(g_random() % static_cast<uint32_t>(legal.Count()));
  }
  const zh::MoveCode& move = legal.At(static_cast<int>(pick));
  MainLineBlock& b = *g_main;
  b.line_count = 1;
  b.line_move_counts[0] = 1;
  b.lines[0][0] = ReportMove{move.from, move.to, 0, move.promotion};
  b.line_score_types[0] = 1;
  b.depth = 1;
  b.flags = 0x2 | 0x1000u | 0x2000u;
  Post(kReportMainLine, g_main);
}

}  // namespace

ZH_EXPORT int32_t Eng1(MainLineBlock* main, CurrentMoveBlock*, DepthBlock*, NodesBlock*, HashBlock* hash,
                       int32_t kb) noexcept {
  if (g_in_use.exchange(1) != 0) return kStartInUse;
  g_main = main;
  if (hash) hash->hash_kb = kb;
  const char* seed = std::getenv("ZH_RANDOM_SEED");
  std::lock_guard lock(g_random_mutex);
  g_random.seed(seed ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : 1u);
  return kStartOk;
}
ZH_EXPORT void Eng2() noexcept {
  if (g_searching.load()) return;
  g_main = nullptr;
  g_in_use.store(0);
}
ZH_EXPORT void Eng3() noexcept { g_stop.store(true); }
ZH_EXPORT int32_t Eng4() noexcept { return g_searching.load(); }
ZH_EXPORT int32_t Eng5() noexcept { return g_in_use.load(); }
ZH_EXPORT const char* Eng6() noexcept { return "Test Author"; }
ZH_EXPORT const char* Eng7() noexcept { return ZH_RANDOM_NAME; }
ZH_EXPORT int32_t Eng8() noexcept { return 100; }
ZH_EXPORT int32_t Eng9(const PositionBlock* position) noexcept {
  g_searching.store(1);
  g_stop.store(false);
  std::memset(reinterpret_cast<char*>(g_main) + offsetof(MainLineBlock, flags), 0,
              sizeof(MainLineBlock) - offsetof(MainLineBlock, flags));
  Post(kReportSearchStarted, g_main);
#if defined(ZH_RANDOM_VANISHING)
  while (!g_released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
#elif defined(ZH_RANDOM_SLOW)
  while (!g_stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
  AnswerWithRandomMove(*position);
  g_searching.store(0);
  return 1;
}
ZH_EXPORT void Eng10() noexcept {}
ZH_EXPORT int32_t Eng11() noexcept { return 0; }
ZH_EXPORT int32_t Eng12() noexcept { return 0x10; }
ZH_EXPORT const ImageHeader* Eng19(int32_t) noexcept { return nullptr; }
