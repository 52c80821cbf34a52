/*
 * Solves direct mates, selfmates and helpmates by exhaustive search, making and taking back moves
 * on the one shared position p_. Solve picks a solver, which tries lengths 1, 2, 3 and so on and
 * stops at the first that has a solution. Yes-or-no questions that call each other (Mates with
 * Lost, Selfmates with Forced) find that length, with many answers kept in table_; the line
 * builders then walk the position again to collect moves. A stop request latches aborted_, after
 * which a false result means nothing, so it is not stored and the solvers return no lines.
 */
#include "enginemodule/mate/mate_search.h"

#include <algorithm>
#include <array>

#include "enginemodule/zelkohome2/core/movegen.h"
#include "enginemodule/zelkohome2/core/perft.h"

namespace zh::mate {

using zelko2::Move;

// The legal moves of a node, checks first, each packed into a word: from, to and
// flags in the low three bytes, bit 24 for a check. Small, since every ply of the
// search keeps one on the stack.
struct MateSearch::Moves {
  static constexpr uint32_t kCheck = 1u << 24;
  // No reachable chess position has more than 218 legal moves, so 256 slots suffice; Legal still
  // checks the bound.
  std::array<uint32_t, 256> packed{};
  int count = 0;
  int checks = 0;

  // Drops the check bit: from 12, to 28 and flags 0 are packed as 12 + 28 * 256 = 7180 and come
  // apart again here.
  Move at(int i) const {
    const uint32_t w = packed[static_cast<size_t>(i)];
    return Move{static_cast<int>(w & 0xFF), static_cast<int>(w >> 8 & 0xFF), static_cast<int>(w >> 16 & 0xFF)};
  }
};

namespace {

// A node is made and taken back around every call of `fn`.
template <typename Fn>
bool Try(zelko2::Position& p, const Move& m, Fn&& fn) {
  // `fn` must leave the position as it found it, since UnmakeMove takes back the latest move.
  p.MakeMove(m.from, m.to, m.flags);
  const bool result = fn();
  p.UnmakeMove();
  return result;
}

}  // namespace

// Once seen, the request stays latched until the next Solve, so a search that is already unwinding
// cannot come back to life halfway.
bool MateSearch::Stopped() {
  if (!aborted_ && stop_.load(std::memory_order_relaxed)) aborted_ = true;
  return aborted_;
}

// Mixes castling rights, side to move and a fresh double step into the key, because the same
// placement of pieces can have different answers when these differ. The double step counts even if
// no pawn can take, which merely costs a table match.
uint64_t MateSearch::Key() const {
  const zelko2::PlyRecord& r = p_.current();
  uint64_t key = r.key ^ (static_cast<uint64_t>(r.castling & zelko2::kAllCastling) * 0x2AF7398005AAA5C7ull);
  if (p_.side() == zelko2::kBlack) key ^= 0x9D39247E33776D41ull;
  // A pawn that has just stepped twice may be taken en passant.
  if ((r.flags & zelko2::kFlagKindMask) == zelko2::kFlagDoubleStep) key ^= static_cast<uint64_t>(r.to + 1) * 0x44DB015024623547ull;
  return key;
}

void MateSearch::Legal(Moves& out) {
  std::array<uint32_t, 256> quiet{};
  int quiet_count = 0;
  out.count = 0;
  zelko2::ForEachLegalMove(p_, [&](const Move& m) {
    const uint32_t w = static_cast<uint32_t>(m.from) | static_cast<uint32_t>(m.to) << 8 |
                       static_cast<uint32_t>(m.flags & 0xFF) << 16;
    // Read as "this move gives check", which relies on the callback running with the move already
    // made.
    if (p_.in_check()) {
      if (out.count < 256) out.packed[static_cast<size_t>(out.count++)] = w | Moves::kCheck;
    } else if (quiet_count < 256) {
      quiet[static_cast<size_t>(quiet_count++)] = w;
    }
  });
  // Taken before the other moves are appended: 3 checks and 20 others give checks 3 and count 23,
  // with the checks at 0 to 2.
  out.checks = out.count;
  for (int i = 0; i < quiet_count && out.count < 256; ++i) out.packed[static_cast<size_t>(out.count++)] = quiet[static_cast<size_t>(i)];
}

// Out of check it stops at the first legal move instead of listing them all as Legal does.
bool MateSearch::AnyLegalMove() {
  if (p_.in_check()) {
    Moves moves;
    Legal(moves);
    return moves.count > 0;
  }
  for (zelko2::GenKind kind : {zelko2::GenKind::kCaptures, zelko2::GenKind::kQuiet}) {
    zelko2::MoveGenerator gen(kind, p_);
    Move m;
    while (gen.Next(p_, m)) {
      p_.MakeMove(m.from, m.to, m.flags);
      // Legality shows only after the move is made, and the move must be taken back before
      // returning.
      const bool legal = !p_.LeavesOwnKingAttacked();
      p_.UnmakeMove();
      if (legal) return true;
    }
  }
  return false;
}

// ---- direct mates ----

bool MateSearch::Mates(int k) {
  // True if the side to move can force mate in at most k moves: one move that leaves the other
  // side Lost(k - 1) is enough.
  if (Stopped()) return false;
  const uint64_t key = Key();
  // A negative probe means the table has no answer; 1 is yes.
  if (const int known = table_.Probe(key, Question::kMates, k); known >= 0) return known == 1;
  Moves moves;
  Legal(moves);
  // A mate in one is a check.
  const int tried = k == 1 ? moves.checks : moves.count;
  bool yes = false;
  for (int i = 0; i < tried && !yes && !aborted_; ++i) yes = Try(p_, moves.at(i), [&] { return Lost(k - 1); });
  // A search cut short has proved nothing, so its "no" must not reach the table.
  if (aborted_) return false;
  table_.Store(key, Question::kMates, k, yes);
  return yes;
}

// True if the side to move is already mated or will be within j more attacking moves whatever it
// plays. Stalemate counts as an escape, and so does the first move after which Mates(j) fails.
bool MateSearch::Lost(int j) {
  if (j == 0) return Checkmated();
  Moves moves;
  Legal(moves);
  if (moves.count == 0) return p_.in_check();
  for (int i = 0; i < moves.count; ++i)
    if (!Try(p_, moves.at(i), [&] { return Mates(j); }) || aborted_) return false;
  return true;
}

// Rising k makes the first hit the shortest. 0 means no mate within the limit, or a stopped
// search.
int MateSearch::ShortestMate(int limit) {
  for (int k = 1; k <= limit && !aborted_; ++k)
    if (Mates(k)) return k;
  return 0;
}

// The side to move mates in exactly m: a key, then the defence that lasts longest.
void MateSearch::AttackLine(int m, std::vector<Move>& line) {
  if (static_cast<int>(line.size()) >= kLineMoves || aborted_) return;
  Moves moves;
  Legal(moves);
  const int tried = m == 1 ? moves.checks : moves.count;
  for (int i = 0; i < tried; ++i) {
    const Move key = moves.at(i);
    // The line is extended while the key is still on the board, since DefenceLine searches the
    // position that follows it.
    bool found = Try(p_, key, [&] {
      if (!Lost(m - 1)) return false;
      line.push_back(key);
      DefenceLine(m - 1, line);
      return true;
    });
    if (found || aborted_) return;
  }
}

// Measures each defence by the shortest mate it allows and plays the longest, the first among
// equals. If three defences allow mate in 1, 2 and 2, the second is chosen and AttackLine goes on
// with 2.
void MateSearch::DefenceLine(int j, std::vector<Move>& line) {
  if (j == 0 || static_cast<int>(line.size()) >= kLineMoves || aborted_) return;
  Moves moves;
  Legal(moves);
  int best = -1, longest = 0;
  for (int i = 0; i < moves.count && !aborted_; ++i) {
    const int length = [&] {
      p_.MakeMove(moves.at(i).from, moves.at(i).to, moves.at(i).flags);
      const int shortest = ShortestMate(j);
      p_.UnmakeMove();
      return shortest;
    }();
    if (length > longest) best = i, longest = length;
  }
  // No defence was found, as when the side to move is already mated, so the line ends here.
  if (best < 0 || aborted_) return;
  const Move defence = moves.at(best);
  line.push_back(defence);
  Try(p_, defence, [&] {
    AttackLine(longest, line);
    return true;
  });
}

// Returns up to `wanted` keys of the shortest mate with length m, or one line with length -m if
// the side to move is the one that gets mated.
std::vector<MateLine> MateSearch::SolveDirect(int n, int wanted) {
  std::vector<MateLine> lines;
  for (int m = 1; m <= n && !Stopped(); ++m) {
    if (on_depth) on_depth(m);
    if (Mates(m)) {
      Moves moves;
      Legal(moves);
      const int tried = m == 1 ? moves.checks : moves.count;
      // Shorter lengths have already failed, so each key accepted here mates in exactly m.
      for (int i = 0; i < tried && static_cast<int>(lines.size()) < wanted && !aborted_; ++i) {
        const Move key = moves.at(i);
        Try(p_, key, [&] {
          if (!Lost(m - 1)) return false;
          MateLine line{{key}, m};
          DefenceLine(m - 1, line.moves);
          lines.push_back(std::move(line));
          return true;
        });
      }
      break;
    }
    if (Lost(m)) {
      // Mated whatever it plays: the defence that lasts longest.
      std::vector<Move> line;
      DefenceLine(m, line);
      // The line stays empty when the side to move is mated at the start, and then no result is
      // given.
      if (!line.empty()) lines.push_back(MateLine{std::move(line), -m});
      break;
    }
  }
  if (aborted_) lines.clear();
  return lines;
}

// ---- selfmates ----

bool MateSearch::Selfmates(int k) {
  // True if the side to move can force the other side to mate it within k moves. All moves are
  // tried, even for k 1, since the mate is given by the reply and the key need not check.
  if (Stopped()) return false;
  const uint64_t key = Key();
  if (const int known = table_.Probe(key, Question::kSelfmates, k); known >= 0) return known == 1;
  Moves moves;
  Legal(moves);
  bool yes = false;
  for (int i = 0; i < moves.count && !yes && !aborted_; ++i) yes = Try(p_, moves.at(i), [&] { return Forced(k); });
  if (aborted_) return false;
  table_.Store(key, Question::kSelfmates, k, yes);
  return yes;
}

// The other side is to move: each of its replies must mate at once or leave a position with
// Selfmates(k - 1). With k 1 every reply has to mate.
bool MateSearch::Forced(int k) {
  Moves moves;
  Legal(moves);
  if (moves.count == 0) return false;  // mated or stalemated itself: nobody mates the other
  for (int i = 0; i < moves.count; ++i) {
    const bool ok = Try(p_, moves.at(i), [&] {
      // After a reply that leaves no legal move, only check counts; a stalemate breaks the
      // solution.
      if (!AnyLegalMove()) return p_.in_check();
      return k >= 2 && Selfmates(k - 1);
    });
    if (!ok || aborted_) return false;
  }
  return true;
}

int MateSearch::ShortestSelfmate(int limit) {
  for (int k = 1; k <= limit && !aborted_; ++k)
    if (Selfmates(k)) return k;
  return 0;
}

void MateSearch::SelfLine(int m, std::vector<Move>& line) {
  if (static_cast<int>(line.size()) >= kLineMoves || aborted_) return;
  Moves moves;
  Legal(moves);
  for (int i = 0; i < moves.count; ++i) {
    const Move key = moves.at(i);
    const bool found = Try(p_, key, [&] {
      // Forced gets m, not m - 1 as in AttackLine, because the reply that mates still belongs to
      // move m.
      if (!Forced(m)) return false;
      line.push_back(key);
      ForcedLine(m, line);
      return true;
    });
    if (found || aborted_) return;
  }
}

// The other side's reply that puts the mate off longest; a mating reply only when
// every reply mates.
void MateSearch::ForcedLine(int k, std::vector<Move>& line) {
  if (static_cast<int>(line.size()) >= kLineMoves || aborted_) return;
  Moves moves;
  Legal(moves);
  // Index 0 is the fallback when no reply prolongs the play. For k 1 the loop does not run, and as
  // Forced(1) held, the first reply mates like the others.
  int best = 0, longest = 0;
  for (int i = 0; i < moves.count && k >= 2 && !aborted_; ++i) {
    const int length = [&] {
      p_.MakeMove(moves.at(i).from, moves.at(i).to, moves.at(i).flags);
      // A mating reply gets length 0, so it loses to any reply that lets the play go on.
      const int shortest = AnyLegalMove() ? ShortestSelfmate(k - 1) : 0;
      p_.UnmakeMove();
      return shortest;
    }();
    if (length > longest) best = i, longest = length;
  }
  if (moves.count == 0 || aborted_) return;
  const Move reply = moves.at(best);
  line.push_back(reply);
  // With longest 0 the reply just added is the mate and the line is complete.
  if (longest > 0)
    Try(p_, reply, [&] {
      SelfLine(longest, line);
      return true;
    });
}

std::vector<MateLine> MateSearch::SolveSelf(int n, int wanted) {
  std::vector<MateLine> lines;
  for (int m = 1; m <= n && !Stopped(); ++m) {
    if (on_depth) on_depth(m);
    if (!Selfmates(m)) continue;
    Moves moves;
    Legal(moves);
    for (int i = 0; i < moves.count && static_cast<int>(lines.size()) < wanted && !aborted_; ++i) {
      const Move key = moves.at(i);
      Try(p_, key, [&] {
        if (!Forced(m)) return false;
        // The length is negative because the side to move ends up mated.
        MateLine line{{key}, -m};
        ForcedLine(m, line.moves);
        lines.push_back(std::move(line));
        return true;
      });
    }
    break;
  }
  if (aborted_) lines.clear();
  return lines;
}

// ---- helpmates ----

bool MateSearch::Helpmated(int k) {
  // Both sides work together, so one pair of moves that leads to the goal is enough; there is no
  // defence to refute. True if the side to move can be mated within k such pairs.
  if (Stopped()) return false;
  const uint64_t key = Key();
  if (const int known = table_.Probe(key, Question::kHelpmated, k); known >= 0) return known == 1;
  Moves own;
  Legal(own);
  bool yes = false;
  for (int i = 0; i < own.count && !yes && !aborted_; ++i) {
    yes = Try(p_, own.at(i), [&] {
      Moves other;
      Legal(other);
      // The last move mates, so it checks.
      const int tried = k == 1 ? other.checks : other.count;
      for (int j = 0; j < tried && !aborted_; ++j) {
        const bool found = Try(p_, other.at(j), [&] {
          // A position without legal moves ends the play here even if pairs are left, and only a
          // mate is a success.
          if (!AnyLegalMove()) return p_.in_check();
          return k >= 2 && Helpmated(k - 1);
        });
        if (found) return true;
      }
      return false;
    });
  }
  if (aborted_) return false;
  table_.Store(key, Question::kHelpmated, k, yes);
  return yes;
}

// Every line of exactly k moves a side that ends with the side to move mated; none
// is shorter, as m is the shortest length.
void MateSearch::CollectHelpmates(int k, std::vector<Move>& prefix, std::vector<MateLine>& lines, int m) {
  Moves own;
  Legal(own);
  for (int i = 0; i < own.count; ++i) {
    // Leaves before the push below, so pushes and pops on `prefix` stay balanced for the caller.
    if (static_cast<int>(lines.size()) >= kMaxHelpmateLines || aborted_) return;
    const Move first = own.at(i);
    prefix.push_back(first);
    Try(p_, first, [&] {
      Moves other;
      Legal(other);
      const int tried = k == 1 ? other.checks : other.count;
      for (int j = 0; j < tried && static_cast<int>(lines.size()) < kMaxHelpmateLines && !aborted_; ++j) {
        const Move second = other.at(j);
        prefix.push_back(second);
        Try(p_, second, [&] {
          if (k == 1) {
            // Stores a copy of the prefix, which for m 2 holds four moves; the prefix itself goes
            // on changing.
            if (Checkmated()) lines.push_back(MateLine{prefix, -m});
          } else if (AnyLegalMove() && Helpmated(k - 1)) {
            // Helpmated is asked first, so the walk enters only branches that can still end in
            // mate.
            CollectHelpmates(k - 1, prefix, lines, m);
          }
          return true;
        });
        prefix.pop_back();
      }
      return true;
    });
    prefix.pop_back();
  }
}

// Takes no wanted count: all lines of the shortest length are collected up to kMaxHelpmateLines,
// with different move orders as separate lines.
std::vector<MateLine> MateSearch::SolveHelp(int n) {
  std::vector<MateLine> lines;
  for (int m = 1; m <= n && !Stopped(); ++m) {
    if (on_depth) on_depth(m);
    if (!Helpmated(m)) continue;
    std::vector<Move> prefix;
    CollectHelpmates(m, prefix, lines, m);
    break;
  }
  if (aborted_) lines.clear();
  return lines;
}

std::vector<MateLine> MateSearch::Solve(Problem problem, int moves, int wanted) {
  // Only the latch is cleared. If stop_ is still set, the solver ends before its first length and
  // returns no lines.
  aborted_ = false;
  wanted = std::max(wanted, 1);
  switch (problem) {
    case Problem::kDirect:
      return SolveDirect(std::clamp(moves, 1, kMaxMateMoves), wanted);
    case Problem::kSelf:
      return SolveSelf(std::clamp(moves, 1, kMaxMateMoves), wanted);
    case Problem::kHelp:
      return SolveHelp(std::clamp(moves, 1, kMaxHelpmateMoves));
  }
  return {};
}

}  // namespace zh::mate
