/*
 * Turns what a position tree holds about a position into weighted book moves and draws one of
 * them. FindMoves gathers candidates, looks up the positions they lead to, weighs them and sorts
 * them; the choosing methods then pick from that list, in a game after pushing back a move that
 * would repeat. Weights and statistics live in member arrays parallel to the list, so each lookup
 * replaces those of the one before. Values are seen from the side to move after the candidate, so
 * a low value gives the candidate a high weight.
 */
#include "books/tree/tree_book.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <numeric>
#include <utility>

#include "books/tree/opening_tree.h"
#include "books/tree/tree_damage.h"
#include "books/tree/tree_values.h"
#include "core/rules/board.h"
#include "core/services.h"
#include "database/game/game_cursor.h"

namespace zh {

namespace {

constexpr int kLowest = -125;
constexpr int kHighest = 125;
constexpr uint8_t kLearned = 0x04;
constexpr uint8_t kLearnedLoss = 0x10;
constexpr uint8_t kLearnedWin = 0x20;
constexpr uint8_t kMarked = ZelkoItem::kMarkedMove;
constexpr uint8_t kPlain = ZelkoItem::kPlainMove;
// Below this FactStat the learned passes are left out.
constexpr int kLearnedPassesFrom = 60;

const TreeSettings* installedSettings = nullptr;
// The report is a local static, built on first use, so it can be installed before this file's
// other statics are initialised.
DamagedTreeReport& InstalledDamageReport() {
  static DamagedTreeReport report;
  return report;
}

bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }

bool SamePosition(const Position& a, const Position& b) {
  return a.side == b.side && a.epFile == b.epFile && a.castling == b.castling &&
         std::memcmp(a.board.squares, b.board.squares, sizeof a.board.squares) == 0;
}

// The code (with its kind bits) names the stored move: same squares and, for a
// promotion, the same piece.
bool SameMove(const MoveCode& code, const GameMove& move) {
  // The promotion piece is compared only when the kind bits say promotion, so other moves match on
  // their squares alone.
  if (code.from != move.from || code.to != move.to) return false;
  return (code.kind & kPromotion) == 0 || code.promotion == move.promotion;
}

// The grade (value byte) of the stored move with the code's squares; 0 when none.
uint8_t GradeOf(const MoveCode& code, const TreeMoveList& stored) {
  for (int i = 0; i < stored.count; ++i)
    if (SameMove(code, stored.moves[i])) return stored.values[i];
  return 0;
}

}  // namespace

const TreeSettings& TreeBookSettings() {
  static const TreeSettings defaults;
  return installedSettings != nullptr ? *installedSettings : defaults;
}

// The pointer is kept, not the record: the settings must outlive their use here, and later changes
// to them take effect at the next lookup. Null brings back the defaults.
void UseTreeBookSettings(const TreeSettings* settings) { installedSettings = settings; }

void SetDamagedTreeReport(DamagedTreeReport report) { InstalledDamageReport() = std::move(report); }

// Adds the learned value, scaled by factStat, to p and flips the sign to the mover's view. With
// value -20, p -30 and factStat 100 the addition is -19, d is -49 and the weight is 49.
int CombineTreeValues(uint8_t flags, int value, int p, int factStat, bool strict) {
  if (Has(flags, kMarked) && strict) return kLowest;
  // 0.0098 * v * F, truncated toward zero.
  const int d = Has(flags, kLearned) || value != 0 ? p + 98 * value * factStat / 10000 : p;
  // The bounds are tested before d is used, so a decided value or p is not softened by the other
  // one. A high bound is tested first and wins over a low one.
  if (value >= kHighest || p >= kHighest) return kLowest;
  if (value <= kLowest || p <= kLowest) return kHighest;
  if (d <= kLowest) return kHighest;
  if (d >= kHighest) return kLowest;
  return -d;
}

// Tries up to five passes, each less choosy than the one before, and stops after the first that
// lifts a candidate above kLowest. A candidate that a pass does not take stays at kLowest and ends
// with weight 0. With n of 0 or less the weights are left untouched.
void WeighTreeCandidates(const TreeCandidate* c, int n, int factStat, bool strict,
                         int16_t* weights) {
  if (n <= 0) return;
  std::vector<int> w(static_cast<size_t>(n), kLowest);
  auto combine = [&](const TreeCandidate& x, int value, int p) {
    return CombineTreeValues(x.flags, value, p, factStat, strict);
  };
  auto ruledOut = [&](const TreeCandidate& x) { return Has(x.flags, kMarked) && strict; };
  auto anyAbove = [&] { return std::any_of(w.begin(), w.end(), [](int v) { return v > kLowest; }); };

  const bool learnedPasses = strict && factStat >= kLearnedPassesFrom;
  bool done = false;
  if (learnedPasses) {
    // Learned wins, and learned moves that fared well without a known result.
    for (int i = 0; i < n; ++i) {
      const TreeCandidate& x = c[i];
      // A value of -20 or lower is bad for the opponent, hence good for the mover.
      const bool good = Has(x.flags, kLearnedWin) ||
                        (!Has(x.flags, kLearnedLoss | kLearnedWin) && x.value <= -20);
      if (Has(x.flags, kLearned) && good && x.p < 124 && !ruledOut(x))
        w[static_cast<size_t>(i)] = combine(x, x.value, x.p);
    }
    done = anyAbove();
  }
  if (!done && learnedPasses) {
    // Moves played in games without a bad symbol.
    for (int i = 0; i < n; ++i) {
      const TreeCandidate& x = c[i];
      // The floor of -122 lies above kLowest, so one matching candidate is enough to end the
      // search here, however poor its value.
      if (!Has(x.flags, kLearned) && Has(x.flags, kPlain) && !ruledOut(x))
        w[static_cast<size_t>(i)] = std::max(combine(x, x.value, x.p), -122);
    }
    done = anyAbove();
  }
  if (!done && strict && factStat > kLearnedPassesFrom) {
    for (int i = 0; i < n; ++i) {
      const TreeCandidate& x = c[i];
      if (x.p < kHighest && !Has(x.flags, kLearned) && !ruledOut(x))
        w[static_cast<size_t>(i)] = combine(x, x.value, x.p);
    }
    done = anyAbove();
  }
  // From here on every candidate is weighed. Marked moves need no test of their own, since
  // CombineTreeValues returns kLowest for them when strict is set.
  if (!done) {
    for (int i = 0; i < n; ++i) {
      const TreeCandidate& x = c[i];
      int value = x.value;
      // Lowering the value favours the move: learned moves without a result gain more than plain
      // ones, and a move with both flags gains 15 points of value.
      if (Has(x.flags, kLearned) && !Has(x.flags, kLearnedLoss | kLearnedWin)) value -= 10;
      if (Has(x.flags, kPlain)) value -= 5;
      w[static_cast<size_t>(i)] = combine(x, value, x.p);
    }
    done = anyAbove();
  }
  if (!done) {
    for (int i = 0; i < n; ++i) {
      const TreeCandidate& x = c[i];
      // The last resort, when even plain weighing left all at kLowest. The learned value counts
      // only up to 100 games, and a plain move drops its p, so an extreme p no longer excludes it.
      int value = x.games <= 100 ? x.value : 0;
      int p = x.p;
      if (Has(x.flags, kPlain)) {
        value -= 10;
        p = 0;
      }
      w[static_cast<size_t>(i)] = combine(x, value, p);
    }
  }

  int64_t total = 0;
  // Shifts -125..125 to 0..250 before the shares are taken: 49 and -67 become 174 and 58, total
  // 232, and then 750 and 250. Shares are rounded down, so their sum can be below 1000. A total of
  // 0 leaves all weights 0 and avoids a division by zero.
  for (int& v : w) total += v += kHighest;
  for (int i = 0; i < n; ++i) {
    const int v = w[static_cast<size_t>(i)];
    weights[i] = static_cast<int16_t>(total > 0 ? v * 1000 / total : v);
  }
}

uint32_t WeightedDraw(uint32_t random, uint32_t sum) {
  // Scales the random value by a 64-bit product instead of a remainder: 0x80000000 with sum 1000
  // gives 501. The cap below matters only for sum 0, where it turns 1 into 0.
  const auto u = static_cast<uint32_t>(1 + (uint64_t{random} * sum >> 32));
  return std::min(u, sum);
}

TreeBook::TreeBook(std::string_view path) {
  std::filesystem::path base(path);
  // The extension is dropped, so the path of any of the tree's files leads to the same base name.
  base.replace_extension();
  std::filesystem::path file = base;
  file += ".ctg";
  std::error_code ec;
  // A book never creates a tree: a missing file gives a book that finds nothing, and
  // one whose bit map or index is still there is a tree that lost its pages.
  if (!std::filesystem::is_regular_file(file, ec)) {
    status_ = kNoTreeFile;
    for (const char* companion : {".ctb", ".cto"}) {
      std::filesystem::path other = base;
      other += companion;
      // The error code form is used so that a file system error does not throw out of the
      // constructor.
      if (std::filesystem::exists(other, ec)) status_ = kTreeMissingPages;
    }
  } else {
    try {
      tree_ = std::make_unique<OpeningTree>(base.string());
      status_ = tree_->Status();
    } catch (const std::bad_alloc&) {
      tree_.reset();
      status_ = 5;  // no memory
    }
  }
  // A tree that another program holds is in use: neither damaged nor rebuilt.
  if (status_ == OpeningTree::kInUse) {
    // Letting the tree go makes FindMoves return 0, and GetStatus then answers from status_.
    tree_.reset();
    LogLine(file.string() + ": in use by another program");
    ErrorBox(TreeInUseText(file.string()));
  } else if (status_ != 0 && status_ != kNoTreeFile) {
    // A tree that cannot be used says so instead of reading as an empty book.
    const std::string_view damage = TreeDamageText(status_);
    LogLine(file.string() + ": " +
            (damage.empty() ? "cannot be opened (" + std::to_string(status_) + ")"
                            : "damaged tree: " + std::string(damage)));
    if (!damage.empty() && InstalledDamageReport()) {
      // The tree is destroyed before the report runs, so that its files are closed when the report
      // wants to replace them.
      tree_.reset();
      // A copy: the report may install another one.
      const DamagedTreeReport report = InstalledDamageReport();
      report(file.string());
    } else {
      ErrorBox(std::string(kCannotOpenText) + file.string());
    }
  }
}

// Defined here, where OpeningTree is a complete type, as the unique_ptr needs to delete it.
TreeBook::~TreeBook() = default;

int TreeBook::GetStatus() const { return tree_ ? tree_->GetStatus() : status_; }

// Fills treeMoves_, which FindMoves then hands to FindChildren. The caller must have checked that
// tree_ is set.
int TreeBook::Candidates(const Position& position, MoveList& out, TreeMoveList& stored) {
  treeMoves_.Init();
  stored = TreeMoveList();
  if (mode_ == 1 || mode_ == 2) {
    if (!tree_->FindPosition(position, &statistics_[0], nullptr, nullptr, &stored)) return 0;
    for (int i = 0; i < stored.count; ++i) {
      GameMove m = stored.moves[i];
      m.Complete(position);
      // A stored move that is not legal here is skipped, so the count can be lower than
      // stored.count.
      if (!m.ToMove().IsLegal(position)) continue;
      const MoveCode code = MoveCode::FromGameMove(m);
      if (!treeMoves_.Append(code)) break;
      // Mode 1 returns this list as it is and keeps the kind bits; treeMoves_ keeps them in both
      // modes.
      out.Append(mode_ == 1 ? code : MoveCode(code.from, code.to, 0, code.promotion));
    }
    return treeMoves_.Count();
  }
  treeMoves_.GenerateLegal(position);
  // The result is not tested: a position missing from the tree can still have moves that lead to
  // positions in it. The call is made for the grades in stored.
  tree_->FindPosition(position, nullptr, nullptr, nullptr, &stored);
  return treeMoves_.Count();
}

int16_t TreeBook::FindMoves(int, const Position& position, MoveList& out) {
  out.Init();
  if (!tree_ || tree_->Status() != 0) return 0;
  TreeMoveList stored;
  const int found = Candidates(position, out, stored);
  if (found == 0) return 0;
  if (mode_ == 1) {
    // Mode 1 does not weigh its moves. Zeroing the slots keeps weights of an earlier lookup from
    // being read as belonging to these moves.
    std::fill(weights_.begin(), weights_.end(), int16_t{0});
    return static_cast<int16_t>(found);
  }

  MoveCode codes[OpeningTree::kMaxChildren];
  uint8_t zelko[kCandidates][2] = {};
  uint8_t evals[kCandidates] = {};
  const int n = tree_->FindChildren(position, treeMoves_.begin(), found, codes, statistics_.data(),
                                    zelko, evals, lists_.data(), kCandidates);
  uint8_t grades[kCandidates] = {};
  // The list is rebuilt from the children that were found, so that index i means the same move in
  // the list, the statistics, the learned values and the grades.
  out.Init();
  for (int i = 0; i < n; ++i) {
    zelko_[static_cast<size_t>(i)] = ZelkoItem{zelko[i][0], zelko[i][1]};
    evals_[static_cast<size_t>(i)].flags = evals[i];
    grades[i] = GradeOf(codes[i], stored);
    out.Append(MoveCode(codes[i].from, codes[i].to, 0, codes[i].promotion));
  }
  return Weigh(position, out, n, grades);
}

int16_t TreeBook::Weigh(const Position& position, MoveList& out, int n, const uint8_t* grades) {
  uint8_t flags[kCandidates] = {};
  int values[kCandidates] = {};
  for (int i = 0; i < n; ++i) flags[i] = zelko_[static_cast<size_t>(i)].flags;
  // The grades decide p when they can; otherwise it comes from the statistics.
  if (ValuesFromGrades(flags, grades, n, values) != 0)
    ValuesFromStatistics(TreeBookSettings(), statistics_.data(), n, values,
                         position.IsBlackToMove() ? 0 : 1);

  TreeCandidate candidates[kCandidates];
  for (int i = 0; i < n; ++i) {
    const StatisticItem& s = statistics_[static_cast<size_t>(i)];
    const ZelkoItem& z = zelko_[static_cast<size_t>(i)];
    // The stored byte is read as signed, so 236 means -20. The games are added in 64 bits so that
    // the sum cannot wrap.
    candidates[i] = {z.flags, static_cast<int8_t>(z.value), values[i],
                     uint64_t{s.whiteWins} + s.blackWins + s.draws};
  }
  std::fill(weights_.begin(), weights_.end(), int16_t{0});
  WeighTreeCandidates(candidates, n, TreeBookSettings().factStat, strict, weights_.data());
  SortByWeight(out, n);
  return static_cast<int16_t>(n);
}

// Sorts the moves together with the arrays that run parallel to them. Equal weights keep the order
// in which the tree gave them.
void TreeBook::SortByWeight(MoveList& out, int n) {
  struct Entry {
    MoveCode code;
    int16_t weight;
    StatisticItem statistics;
    ZelkoItem zelko;
    EvalItem eval;
    int list;
  };
  std::vector<Entry> entries;
  entries.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    MoveCode code = out.At(i);
    // A weight of 0 marks the move as bad, which FilterMoves drops when strict is set.
    code.kind = weights_[k] == 0 ? kBadBookMove : 0;
    entries.push_back({code, weights_[k], statistics_[k], zelko_[k], evals_[k], i});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.weight > b.weight; });
  // The move lists are sorted by index to spare copies in the sort. This copy is needed because
  // the loop overwrites slots that it may still have to read.
  const auto lists = lists_;
  out.Init();
  for (int i = 0; i < n; ++i) {
    const Entry& e = entries[static_cast<size_t>(i)];
    const auto k = static_cast<size_t>(i);
    out.Append(e.code);
    weights_[k] = e.weight;
    statistics_[k] = e.statistics;
    zelko_[k] = e.zelko;
    evals_[k] = e.eval;
    lists_[k] = lists[static_cast<size_t>(e.list)];
  }
}

// Undoes the game's moves one by one until the current position appears again, and demotes the
// move that was played from there. After Nf3 Nf6 Ng1 Ng8 four steps back give the same position,
// and Nf3 is demoted. The latest such position decides.
void TreeBook::AvoidRepetition(const GameCursor& cursor, MoveList& list, int n) {
  const Position& current = cursor.GetPosition();
  Position p = current;
  for (int ply = cursor.Ply(); ply > 0; --ply) {
    const GameMove* move = cursor.GetMove(ply - 1);
    if (move == nullptr || move->IsEmpty() || move->IsNull()) return;
    // A capture or pawn move cannot be taken back in play, so no earlier position can equal the
    // current one.
    if (move->IsCapture() || TypeOf(move->piece) == kPawn) return;
    p.UndoGameMove(*move);
    if (!SamePosition(p, current)) continue;
    for (int i = 0; i < n; ++i) {
      const MoveCode code = list.At(i);
      if (code.from != move->from || code.to != move->to) continue;
      // Out of its place, last, never to be chosen.
      std::vector<MoveCode> codes(list.begin(), list.end());
      const MoveCode repeated{code.from, code.to, kBadBookMove, code.promotion};
      codes.erase(codes.begin() + i);
      codes.insert(codes.begin() + (n - 1), repeated);
      // Closes the gap in the weights just as in the list: 500, 300, 200 with i = 0 become 300,
      // 200, 0. A single candidate ends with weight 0, and Pick then finds no book move.
      std::move(weights_.begin() + i + 1, weights_.begin() + n, weights_.begin() + i);
      weights_[static_cast<size_t>(n - 1)] = 0;
      list.Init();
      for (const MoveCode& c : codes) list.Append(c);
      break;
    }
    return;
  }
}

Move TreeBook::Pick(const Position& position, const MoveList& list, int n) const {
  if (n <= 0) return NoBookMove();
  int entry = 0;
  if (mode_ == 1) {
    // All weights are 0 in this mode, so each move gets the same chance.
    entry = static_cast<int>(RandomBelow(static_cast<uint32_t>(n)));
  } else {
    // The weights are in descending order, so a first weight of 0 means that no move may be
    // played.
    if (weights_[0] <= 0) return NoBookMove();
    uint32_t sum = 0;
    for (int i = 0; i < n; ++i) sum += static_cast<uint32_t>(std::max<int16_t>(weights_[static_cast<size_t>(i)], 0));
    const uint32_t u = WeightedDraw(Random().Next(), sum);
    uint32_t running = 0;
    for (entry = 0; entry < n; ++entry) {
      running += static_cast<uint32_t>(std::max<int16_t>(weights_[static_cast<size_t>(entry)], 0));
      // With weights 750 and 250 a draw of 750 takes the first move and 751 the second. A move of
      // weight 0 does not raise the running sum and so cannot be drawn.
      if (running >= u) break;
    }
    if (entry >= n) return NoBookMove();
  }
  const MoveCode& code = list.At(entry);
  Move move = Move::FromSquares(code.from, code.to,
                                position.IsPromotionMove(code.from, code.to) ? code.promotion : 0);
  move.Complete(position.board);
  return move;
}

Move TreeBook::ChooseMoveForPlay(const Position& position) {
  MoveList* list = OwnList();
  if (list == nullptr) return NoBookMove();
  const int n = FindMoves(-1, position, *list);
  cachedCount_ = static_cast<int16_t>(n);
  return Pick(position, *list, n);
}

Move TreeBook::ChooseMoveForGame(const GameCursor& cursor) {
  MoveList* list = OwnList();
  if (list == nullptr) return NoBookMove();
  const Position& position = cursor.GetPosition();
  const int n = FindMoves(-1, position, *list);
  cachedCount_ = static_cast<int16_t>(n);
  // Mode 1 draws without looking at weights, so a demoted move could still be chosen and the step
  // is left out.
  if (mode_ != 1) AvoidRepetition(cursor, *list, n);
  return Pick(position, *list, n);
}

// Expects the list of the last FindMoves, since entry i is judged by weights_[i]. The kept weights
// are moved along with their moves, so the two still match afterwards.
int16_t TreeBook::FilterMoves(MoveList& list, int16_t count) {
  if (count <= 0) return 0;
  const int n = std::min<int>(count, kSlots);
  struct Kept {
    MoveCode code;
    int16_t weight;
  };
  auto keep = [&](int least) {
    std::vector<Kept> kept;
    for (int i = 0; i < n; ++i) {
      const MoveCode code = list.At(i);
      const int16_t w = weights_[static_cast<size_t>(i)];
      if (w >= least && (code.kind == 0 || !strict)) kept.push_back({code, w});
    }
    return kept;
  };
  // Keeps moves with at least 120 thousandths: of 700, 200 and 100 the first two stay. When none
  // reaches that, the second bound lets every weight of 0 or more through, and just the strict
  // test still drops moves.
  std::vector<Kept> kept = keep(120);
  if (kept.empty()) kept = keep(-119);
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.weight > b.weight; });
  list.Truncate(0);
  for (size_t i = 0; i < kept.size(); ++i) {
    list.Append(kept[i].code);
    weights_[i] = kept[i].weight;
  }
  return static_cast<int16_t>(kept.size());
}

}  // namespace zh
