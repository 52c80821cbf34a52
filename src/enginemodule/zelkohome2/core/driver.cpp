/*
 * Runs one search request from start to finish and posts its reports. Run imports the position,
 * sets the time budget and calls Drive, which deepens one iteration at a time until a stop, a
 * limit, a mate score or the last depth ends it; PostAnswer then supplies a line if none was
 * posted. During the search the listener methods fill the caller's report blocks. RequestNextBest
 * and PonderHit act on a running search through the atomic fields of control_, and restart_ makes
 * Drive begin again without the best moves already given.
 */
#include "enginemodule/zelkohome2/core/driver.h"

#include <algorithm>

namespace zh::zelko2 {
namespace {

constexpr int16_t kNoControl = 0x7FFF;
constexpr uint32_t kSingleLineFlags = 0x113011;
constexpr uint32_t kMultiLineFlags = 0x30013;
constexpr uint32_t kMultiLineDeepFlags = 0x3000 | 0x100000;
constexpr uint32_t kFailHighFlag = 0x40;
constexpr uint32_t kFailLowFlag = 0x80;
constexpr int kMultiLineReportDepth = 6;
constexpr int kCurrentMoveDepth = 7;
constexpr int64_t kCurrentMoveInterval = 350;
constexpr int64_t kHashFirst = 20000;
constexpr int64_t kHashInterval = 10000;
constexpr uint32_t kMoveIdentity = 0xFF00FFFF;  // from, to and the flags byte

int64_t AtLeastOne(int64_t v) { return std::max<int64_t>(v, 1); }

}  // namespace

// Mode 1 derives target and maximum from the clock, modes 2 and 3 take a depth, and the others get
// a flat 500 ms. With neither increment nor control, 300 s give a target of 40 * 300 = 12000 ms
// and a maximum of 24000 ms.
TimeBudget AllocateTime(const eng::PositionBlock& block) {
  TimeBudget b;
  int mode = block.mode;
  if (mode < 1 || mode > 6) mode = 4;
  b.mode = mode;
  int64_t floor = 500;
  if (mode == 1) {
    const int64_t t = block.clock_seconds, a = block.increment_seconds, r = block.reference_seconds;
    const int64_t n = block.reference_moves;
    int64_t m = block.moves_to_go <= 0 ? kNoControl : block.moves_to_go;
    const int64_t ms = 1000 * t;
    // The floors never lift the budget above a tenth of the clock.
    floor = std::clamp<int64_t>(ms / 10, 0, 500);
    if (a <= 0 && m == kNoControl) {
      b.target_ms = 40 * t;
      b.max_ms = 80 * t;
    } else {
      int64_t moves = m;
      // With an increment the moves still to pay for are estimated from an average over at most 25
      // moves. 180 s plus 2 s a move without a control give (180 + 24 * 2) * 1000 / 25 = 9120 ms,
      // and 180000 / 9120 = 19 moves.
      if (a > 0 && m > 2) {
        const int64_t k = std::min<int64_t>(m, 25);
        moves = std::max<int64_t>(1, ms / AtLeastOne(((t + (k - 1) * a) * 1000) / k));
      }
      // A move gets its even share and a third more: 300 s for 20 moves give 15000 + 5000 = 20000
      // ms.
      int64_t e = moves > 1 ? ms / moves + ms / moves / 3 : ms - LastMoveMarginMs(ms);
      b.last_move = moves <= 1;
      // Close to the control the reference time and moves are averaged in. With 2 moves left on 60
      // s and references of 60 s and 40 moves, f is 120000 / 42 = 2857, and e falls from 40000 to
      // 3809 ms.
      if (moves <= 5 && r > 0) {
        const int64_t f = (1000 * (t + r)) / AtLeastOne(moves + n);
        e = std::min(e, f + f / 3);
      }
      e = std::max(e, floor);
      // The maximum may reach three times the target while the other moves keep their reserve. For
      // 20 moves in 300 s the share of 15000 exceeds 3000, so it is min(60000, 300000 - 60000 -
      // 1500) = 60000 ms.
      const int64_t reserve = r > 0 ? std::max<int64_t>(3000, (1000 * (t + r)) / AtLeastOne(moves + n) / 10) : 3000;
      // The control's last move keeps its margin: no reserve rule runs it into it.
      if (ms / moves <= reserve || b.last_move) b.max_ms = e;
      else b.max_ms = std::max(e, std::min(3 * e, ms - moves * reserve - 1500));
      b.target_ms = e;
    }
    b.depth = kMaxDepth;
  } else if (mode == 2 || mode == 3) {
    b.depth = std::clamp<int>(block.depth, 1, kMaxDepth);
  }
  b.target_ms = std::max(b.target_ms, floor);
  // Raised after the target, so that the maximum is not below it.
  b.max_ms = std::max({b.max_ms, floor, b.target_ms});
  if (mode != 1 && mode != 2 && mode != 3) b.target_ms = b.max_ms = 500;
  b.pondering = block.ponder == 2;
  // A clock that runs: the maximum holds at every depth. The clock fields carry whole
  // seconds, so the maximum (at most 8 % of them in sudden death) keeps far below
  // what is really left.
  if (mode == 1 && !b.pondering) b.hard_ms = std::max(b.max_ms, kHardFloorMs);
  if (b.pondering) b.time_flags = 0;
  else if (mode == 2 || mode == 4) b.time_flags = kTimeNoLimit;
  else if (mode == 3) b.time_flags = kTimeMateSearch;
  return b;
}

// Scales to 256 a pawn and rounds to a multiple of 8: 200 gives 513 + 4 = 517, masked to 512, and
// -200 gives -510 + 4 = -506, masked to -512.
int32_t ContemptUnits(int32_t centipawns) { return ((centipawns * 256 + 128) / 100 + 4) & ~7; }

ReportScore ConvertScore(int32_t s, int32_t contempt) {
  // Each full 192 below 32672 adds a move: a gap of 384 gives 3, and -3 on the losing side.
  if (s > kMateScoreLimit) return {static_cast<int16_t>((32672 - s) / 192 + 1), 2};
  if (s < -kMateScoreLimit) return {static_cast<int16_t>(-((s + 32672) / 192) - 1), 2};
  // An exact 0 is reported as 0, before contempt is taken off. Other scores go from 256 to 100 a
  // pawn: 128 without contempt becomes 12928 >> 8 = 50.
  if (s == 0) return {0, 1};
  return {static_cast<int16_t>(((s - contempt) * 100 + 128) >> 8), 1};
}

eng::ReportMove ConvertMove(CoreMove m) {
  auto file_major = [](int s) { return static_cast<uint8_t>((s & 7) * 8 + (s >> 3)); };
  uint8_t promotion = 0;
  const int flags = CoreFlags(m);
  if (IsPromotion(flags)) {
    switch (flags & kFlagKindMask) {
      case kFlagPromoRook: promotion = 5; break;
      case kFlagPromoBishop: promotion = 4; break;
      case kFlagPromoKnight: promotion = 3; break;
      default: promotion = 2; break;
    }
  }
  return {file_major(CoreFrom(m)), file_major(CoreTo(m)), 0, promotion};
}

void Driver::Run(const eng::PositionBlock& block, const EngineParameters& parameters, const ReportBlocks& reports) {
  // The clock runs from the request's arrival: the import, the table clear and the
  // root preparation are paid from the same budget as the search.
  control_.start_ms.store(control_.now());
  // A stop that came with the request, before the search got here, is kept: it ends
  // this search. The stop bit is cleared when the search is over.
  control_.state.fetch_and(kStateStop);
  answered_ = false;
  prepared_ = false;
  control_.depth.store(0);
  reports_ = reports;
  engine_.Import(block);
  budget_ = AllocateTime(block);
  parameters_ = parameters;
  parameters_.contempt = std::clamp(parameters_.contempt, ContemptUnits(-200), ContemptUnits(200));
  parameters_.aggressiveness = std::clamp(parameters_.aggressiveness, -2, 2);
  parameters_.selectivity = std::clamp(parameters_.selectivity, 0, 6);
  if (budget_.pondering) control_.state.fetch_or(kStatePondering);
  control_.time_flags.store(budget_.time_flags);
  control_.target_ms.store(budget_.target_ms);
  control_.max_ms = budget_.max_ms;
  control_.hard_ms.store(budget_.hard_ms);
  control_.spend_all.store(budget_.last_move && !budget_.pondering);

  runs_ = 0;
  restart_ = false;
  excluded_count_ = 0;
  line_count_ = shown_ = 0;
  last_current_move_ = last_hash_ = 0;
  last_hash_percent_ = -1;
  selective_seen_ = 0;
  lines_wanted_ = std::clamp<int>(block.lines_wanted, 1, 64);
  // Both bounds start wide apart and hold until RebuildLines has a line to show.
  lowest_ = -32688;
  highest_ = 32680;
  search_.set_listener(this);

  if (reports_.main_line) reports_.post(eng::kReportSearchStarted, reports_.main_line);
  if (!Stopped() && budget_.mode != 3) Drive();
  // Reached after a stop as well, so that a request cut short still gets a move where one exists.
  if (budget_.mode != 3) PostAnswer();
  if (!Stopped()) PostNodes(true);
  control_.state.fetch_and(static_cast<uint8_t>(~kStateStop));
}

void Driver::PostAnswer() {
  eng::MainLineBlock* b = reports_.main_line;
  if (!b || answered_) return;
  // Stopped before the search ran: the root moves are generated here, in the order of
  // the generators.
  if (!prepared_) {
    Position& p = engine_.position();
    if (p.IsSquareAttacked(p.king_square(p.side() ^ 1), p.side())) return;
    engine_.GenerateRootMoves();
  }
  if (engine_.root_count() == 0) return;
  ReportLine line{};
  const int length = prepared_ ? search_.CompleteLine(search_.pv().data(), control_.depth.load(), line) : 0;
  b->flags = kSingleLineFlags;
  FillNodes(b->nodes_low, b->nodes_high);
  b->depth = static_cast<int16_t>(control_.depth.load());
  b->selective_depth = static_cast<int16_t>(std::max(search_.selective_depth(), control_.depth.load()));
  if (length > 0) {
    b->line_length = static_cast<int16_t>(length);
    for (int i = 0; i < length; ++i) b->line[i] = ConvertMove(line[static_cast<size_t>(i)]);
    const ReportScore score = ConvertScore(search_.root_score(), parameters_.contempt);
    b->score_value = score.value;
    b->score_type = score.type;
  } else {
    // No line yet: the first root move, without a score.
    if (prepared_) engine_.SortRootMoves();
    b->line_length = 1;
    b->line[0] = ConvertMove(engine_.root_move(0).move);
    b->score_value = 0;
    b->score_type = 0;
  }
  b->seconds = Seconds();
  answered_ = true;
  reports_.post(eng::kReportMainLine, b);
}

void Driver::Drive() {
  engine_.position().reset_nodes();
  search_.PrepareRun(parameters_.selectivity, parameters_.aggressiveness, [this] { return Stopped(); });
  prepared_ = true;
  // A board on which the side to move could take the king is not searched.
  Position& p = engine_.position();
  if (p.IsSquareAttacked(p.king_square(p.side() ^ 1), p.side())) engine_.RemoveAllRootMoves();
  root_moves_.store(engine_.root_count());
  if (engine_.root_count() == 0 || Stopped()) return;
  runs_ = 0;
  for (;;) {
    const bool prepared = runs_ == 0 || PrepareRestart();
    if (prepared) search_.ApplyContempt(parameters_.contempt);
    // Cleared before the iterations and read after them, so that a RequestNextBest arriving during
    // this run is noticed.
    restart_ = false;
    for (int depth = 1; depth <= budget_.depth; ++depth) {
      control_.depth.store(depth);
      search_.StartIteration();
      PostDepth(depth);
      if (lines_wanted_ > 1) search_.RootMulti(depth, lines_wanted_);
      else search_.RootSingle(depth);
      // Below depth 6 the lines are posted once per iteration, here; from 6 on Line posts them as
      // they change.
      if (lines_wanted_ > 1 && depth < kMultiLineReportDepth) PostLines();
      if (Stopped() || (control_.time_flags.load() & kTimeUp)) break;
      // Past the hard limit no further iteration begins (the first one always runs:
      // an unsearched move is worse than a few milliseconds).
      if (search_.HardLimitPassed()) break;
      // With several lines, both the lowest and the highest shown score must be mates for the same
      // side; a single undecided line keeps the search going.
      if (lines_wanted_ > 1 ? (lowest_ > kMateBound && highest_ > kMateBound) ||
                                  (lowest_ < -kMateBound && highest_ < -kMateBound)
                            : search_.root_score() > kMateBound || search_.root_score() < -kMateBound)
        break;
      if (engine_.root_count() == 1 && depth >= 4 && runs_ == 0) break;
      const bool timed = !(control_.time_flags.load() & kTimeNoLimit) && !(control_.state.load() & kStatePondering);
      if (timed && budget_.target_ms == 0) break;
      // TimeCheck gets half the target, 6000 ms of 12000, because an iteration begun later would
      // have little chance to finish. spend_all lifts this for the last move before a control.
      if (!control_.spend_all.load() && search_.TimeCheck(control_.target_ms.load() / 2)) break;
    }
    ++runs_;
    if (!restart_) return;
  }
}

bool Driver::PrepareRestart() {
  // With one root move and one run done there is no other move to offer, so the count goes back to
  // 0 and the same move is searched again.
  if (engine_.root_count() <= 1 && runs_ <= 1) {
    runs_ = 0;
    control_.state.fetch_and(static_cast<uint8_t>(~kStateStop));
    return false;
  }
  engine_.SortRootMoves();
  const CoreMove best = search_.pv()[0] != 0 ? search_.pv()[0] : engine_.root_move(0).move;
  if (runs_.load() < 256 && excluded_count_ < 256) excluded_[static_cast<size_t>(excluded_count_++)] = best;
  // Left set, kTimeUp would end the new run after its first iteration.
  control_.time_flags.fetch_and(static_cast<uint8_t>(~(kTimeUp | kTimeUsedPondering)));
  search_.PrepareRun(parameters_.selectivity, parameters_.aggressiveness);
  // Once as many runs are done as there are root moves, the exclusions are dropped and the cycle
  // starts over. With 3 moves, runs two and three leave out one and two moves, and the fourth
  // searches all 3 again.
  if (runs_.load() >= engine_.root_count() || runs_.load() >= 256) {
    runs_ = 0;
    excluded_count_ = 0;
  } else {
    // Takes out the whole exclusion list, not just the newest move. The inner loop runs from the
    // end, so a removal does not disturb the indexes still to be visited.
    for (int e = 0; e < excluded_count_; ++e)
      for (int i = engine_.root_count() - 1; i >= 0; --i)
        if ((engine_.root_move(i).move & kMoveIdentity) == (excluded_[static_cast<size_t>(e)] & kMoveIdentity))
          engine_.RemoveRootMove(i);
  }
  root_moves_.store(engine_.root_count());
  line_count_ = shown_ = 0;
  control_.state.fetch_and(static_cast<uint8_t>(~kStateStop));
  return true;
}

bool Driver::RequestNextBest() {
  // A single root move in the first run leaves no next best to search for.
  if (root_moves_.load() <= 1 && runs_.load() == 0) return false;
  // The restart is marked before the stop that the search answers with it.
  restart_ = true;
  if (control_.RequestStop()) return true;
  restart_ = false;  // no search runs
  return false;
}

void Driver::PonderHit() {
  control_.state.fetch_and(static_cast<uint8_t>(~kStatePondering));
  const bool used = control_.depth.load() > 3 && (control_.time_flags.load() & kTimeUsedPondering);
  // A target of 12000 ms allows 18000 ms, counted from the start of the search and so including
  // the time spent pondering. If that has passed, or the search had already used its time, kTimeUp
  // ends it now.
  const int64_t limit = control_.target_ms.load() * 3 / 2;
  if (used || control_.Elapsed() > limit) control_.time_flags.fetch_or(kTimeUp);
  // Otherwise the search stops once 1.5 x the target has passed since it started.
  else if (limit < control_.max_ms.load()) control_.max_ms.store(limit);
}

void Driver::FillNodes(uint32_t& low, uint32_t& high) const {
  const uint64_t n = engine_.node_count();
  low = static_cast<uint32_t>(n);
  high = static_cast<uint32_t>(n >> 32);
}

void Driver::PostNodes(bool last) {
  if (eng::NodesBlock* b = reports_.nodes) {
    FillNodes(b->nodes_low, b->nodes_high);
    b->zero = 0;
    reports_.post(eng::kReportNodes, b);
  }
  if (last) return;
  const int selective = search_.selective_depth();
  // The depth block is posted again only when the selective depth has grown past the last value
  // reported.
  if (selective > selective_seen_ && control_.depth.load() > 0) {
    selective_seen_ = selective;
    if (eng::DepthBlock* d = reports_.depth) {
      d->depth = static_cast<int16_t>(control_.depth.load());
      d->selective_depth = static_cast<int16_t>(selective);
      reports_.post(eng::kReportDepth, d);
    }
  }
}

void Driver::PostDepth(int depth) {
  search_.ClearReached();
  if (Stopped()) return;
  // The new iteration starts from its own depth, so that a selective depth reached earlier does
  // not hold back its reports.
  selective_seen_ = depth;
  last_current_move_ = 0;
  if (eng::DepthBlock* d = reports_.depth) {
    d->depth = static_cast<int16_t>(depth);
    d->selective_depth = static_cast<int16_t>(depth);
    reports_.post(eng::kReportDepth, d);
  }
}

void Driver::CurrentMove(int index) {
  if (Stopped() || control_.depth.load() < kCurrentMoveDepth) return;
  const int64_t now = control_.now();
  if (now - last_current_move_ <= kCurrentMoveInterval) return;
  last_current_move_ = now;
  if (eng::CurrentMoveBlock* c = reports_.current_move) {
    c->index = static_cast<int16_t>(index + 1);
    c->count = static_cast<int16_t>(engine_.root_count());
    c->move = ConvertMove(engine_.root_move(index).move);
    reports_.post(eng::kReportCurrentMove, c);
  }
  PostNodes();
}

void Driver::PostHash() {
  if (Stopped() || !reports_.hash) return;
  const int64_t now = control_.now();
  if (control_.Elapsed() <= kHashFirst || now - last_hash_ <= kHashInterval) return;
  // Set even if the percentage turns out unchanged, so that the table usage is not worked out
  // again until the interval has passed.
  last_hash_ = now;
  const int percent = search_.tt().UsagePercent();
  if (percent == last_hash_percent_) return;
  last_hash_percent_ = percent;
  reports_.hash->usage_percent = percent;
  reports_.post(eng::kReportHash, reports_.hash);
}

void Driver::MainLine() {
  eng::MainLineBlock* b = reports_.main_line;
  // After a stop a line from depth 2 or more is dropped, while one from depth 1 still goes out and
  // can serve as the answer.
  if (!b || (Stopped() && control_.depth.load() >= 2)) return;
  PostHash();
  // The line reaches the iteration's depth wherever the table still holds it.
  ReportLine line{};
  const int length = search_.CompleteLine(search_.pv().data(), control_.depth.load(), line);
  if (length == 0) return;
  b->flags = kSingleLineFlags | (search_.aspiration() > 0 ? kFailHighFlag : 0) |
             (search_.aspiration() < 0 ? kFailLowFlag : 0);
  FillNodes(b->nodes_low, b->nodes_high);
  b->depth = static_cast<int16_t>(control_.depth.load());
  b->selective_depth = static_cast<int16_t>(std::max(search_.selective_depth(), control_.depth.load()));
  b->line_length = static_cast<int16_t>(length);
  for (int i = 0; i < length; ++i) b->line[i] = ConvertMove(line[static_cast<size_t>(i)]);
  const ReportScore score = ConvertScore(search_.root_score(), parameters_.contempt);
  b->score_value = score.value;
  b->score_type = score.type;
  b->seconds = Seconds();
  answered_ = true;
  reports_.post(eng::kReportMainLine, b);
}

void Driver::Line(int index) {
  LineEntry entry;
  entry.moves = search_.line(index);
  entry.depth = control_.depth.load();
  entry.raw = engine_.root_move(index).score;
  entry.seconds = Seconds();
  entry.score = ConvertScore(entry.raw, parameters_.contempt);
  // A root move has one entry at most: its older line is removed before the new one is placed.
  for (int i = 0; i < line_count_; ++i) {
    if ((lines_[static_cast<size_t>(i)].moves[0] & kMoveIdentity) == (entry.moves[0] & kMoveIdentity)) {
      std::copy(lines_.begin() + i + 1, lines_.begin() + line_count_, lines_.begin() + i);
      --line_count_;
      break;
    }
  }
  int at = 0;
  // Deeper entries come first, then higher scores, and a new entry goes behind its equals. Among
  // scores 50, 30 and 10 of the same depth a new 40 lands at index 1; a shallower entry stops the
  // scan whatever its score.
  while (at < line_count_ && lines_[static_cast<size_t>(at)].depth >= entry.depth &&
         lines_[static_cast<size_t>(at)].raw >= entry.raw)
    ++at;
  if (at < lines_wanted_) {
    // Capped at 63, so that shifting by one fills at most 64 entries; in a full table the last one
    // drops out.
    const int count = std::min(line_count_, 63);
    std::copy_backward(lines_.begin() + at, lines_.begin() + count, lines_.begin() + count + 1);
    lines_[static_cast<size_t>(at)] = entry;
    line_count_ = count + 1;
  }
  RebuildLines();
  if (entry.depth >= kMultiLineReportDepth && shown_ > 0 && !Stopped()) {
    PostHash();
    PostLines();
  }
}

void Driver::RebuildLines() {
  const int depth = control_.depth.load();
  // Lines of the current depth move to the front and both groups keep their order, so lines from
  // earlier iterations fill the places not yet searched again. The bounds cover just the shown
  // lines: 50, 30 and -10 give -10 and 50.
  std::stable_partition(lines_.begin(), lines_.begin() + line_count_,
                        [&](const LineEntry& e) { return e.depth == depth; });
  shown_ = std::min(line_count_, lines_wanted_);
  if (shown_ == 0) return;
  lowest_ = highest_ = lines_[0].raw;
  for (int i = 1; i < shown_; ++i) {
    lowest_ = std::min(lowest_, lines_[static_cast<size_t>(i)].raw);
    highest_ = std::max(highest_, lines_[static_cast<size_t>(i)].raw);
  }
}

void Driver::PostLines() {
  eng::MainLineBlock* b = reports_.main_line;
  if (!b || Stopped() || shown_ == 0) return;
  const bool deep = control_.depth.load() >= kMultiLineReportDepth;
  if (!deep) PostNodes();
  b->flags = kMultiLineFlags | (deep ? kMultiLineDeepFlags : 0);
  b->line_count = static_cast<int16_t>(shown_);
  for (int i = 0; i < shown_; ++i) {
    const LineEntry& e = lines_[static_cast<size_t>(i)];
    ReportLine line{};
    // Completed to the entry's own depth, which may be less than the current one.
    const int n = search_.CompleteLine(e.moves.data(), e.depth, line);
    for (int j = 0; j < n; ++j) b->lines[i][j] = ConvertMove(line[static_cast<size_t>(j)]);
    b->line_move_counts[i] = static_cast<int16_t>(n);
    b->line_score_values[i] = e.score.value;
    b->line_score_types[i] = e.score.type;
    b->line_seconds[i] = e.seconds;
  }
  // The first line is repeated in the single-line fields, so the block also reads as a one-line
  // report.
  b->line_length = b->line_move_counts[0];
  std::copy(b->lines[0], b->lines[0] + b->line_length, b->line);
  b->score_value = lines_[0].score.value;
  b->score_type = lines_[0].score.type;
  b->seconds = lines_[0].seconds;
  FillNodes(b->nodes_low, b->nodes_high);
  b->depth = static_cast<int16_t>(control_.depth.load());
  b->selective_depth = static_cast<int16_t>(std::max(search_.selective_depth(), control_.depth.load()));
  answered_ = true;
  reports_.post(eng::kReportMainLine, b);
}

void Driver::LinesWindow(int32_t& lowest, int32_t& highest) {
  lowest = lowest_;
  highest = highest_;
}

}  // namespace zh::zelko2
