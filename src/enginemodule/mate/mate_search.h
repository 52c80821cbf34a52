// Exact mate searches over the engine core's position: direct mates (the side to
// move mates, or is mated whatever it plays), selfmates and helpmates. Each deepens
// the number of moves from one, so its first answer is the shortest; every answer is
// proven over all legal moves. Checks are tried first, which only orders the moves.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "enginemodule/mate/mate_table.h"
#include "enginemodule/zelkohome2/core/position.h"

namespace zh::mate {

// The search modes of the position block that ask for mates.
enum class Problem : int16_t {
  kDirect = 3,
  kSelf = 5,
  kHelp = 6,
};

// Lines hold at most this many moves; a helpmate line is two moves a move number.
constexpr int kLineMoves = 32;
constexpr int kMaxHelpmateMoves = kLineMoves / 2;
constexpr int kMaxHelpmateLines = 64;
// The deepest direct mate or selfmate: its lines and legality tests stay inside the
// core's ply records.
constexpr int kMaxMateMoves = (zelko2::kMaxPly - 2) / 2;

// A solution: moves from the searched position, and its length in moves, negative
// when the side to move is the one mated.
struct MateLine {
  std::vector<zelko2::Move> moves;
  int score = 0;
};

class MateSearch {
 public:
  MateSearch(zelko2::Position& position, MateTable& table, const std::atomic<bool>& stop)
      : p_(position), table_(table), stop_(stop) {}

  // The lines of the shortest solution within `moves` (none when there is none or
  // the search was stopped): up to `wanted` keys with their main continuations for
  // direct mates and selfmates, or the longest defence of a side that is mated
  // whatever it plays; every helpmate line up to kMaxHelpmateLines.
  std::vector<MateLine> Solve(Problem problem, int moves, int wanted);

  bool stopped() const { return aborted_; }
  // Called as each length is begun.
  std::function<void(int moves)> on_depth;

 private:
  struct Moves;

  bool Stopped();
  uint64_t Key() const;
  void Legal(Moves& out);
  bool AnyLegalMove();
  // Whether the side to move is checkmated.
  bool Checkmated() { return p_.in_check() && !AnyLegalMove(); }

  // Direct mates: the side to move mates within k moves; the side to move is mated
  // within j moves whatever it plays (j = 0: it is checkmated).
  bool Mates(int k);
  bool Lost(int j);
  int ShortestMate(int limit);
  void AttackLine(int m, std::vector<zelko2::Move>& line);
  void DefenceLine(int j, std::vector<zelko2::Move>& line);
  std::vector<MateLine> SolveDirect(int n, int wanted);

  // Selfmates: the side to move forces the other to mate it within k moves; the
  // side to move (the other) must mate within k whatever it plays.
  bool Selfmates(int k);
  bool Forced(int k);
  int ShortestSelfmate(int limit);
  void SelfLine(int m, std::vector<zelko2::Move>& line);
  void ForcedLine(int k, std::vector<zelko2::Move>& line);
  std::vector<MateLine> SolveSelf(int n, int wanted);

  // Helpmates: the side to move is mated within k moves of both sides together.
  bool Helpmated(int k);
  void CollectHelpmates(int k, std::vector<zelko2::Move>& prefix, std::vector<MateLine>& lines, int m);
  std::vector<MateLine> SolveHelp(int n);

  zelko2::Position& p_;
  MateTable& table_;
  const std::atomic<bool>& stop_;
  bool aborted_ = false;
};

}  // namespace zh::mate
