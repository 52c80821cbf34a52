/*
 * Turns an evaluated game into written remarks. The constructor replays the main line once and
 * stores a position and a piece-slot table per ply, then derives piece events, attack rises, pawn
 * pressure and possible pawn advances from them. While the analysis runs, it hands in forcing,
 * check and threat marks per ply, and threats also join the event lists of the pieces concerned.
 * Run must come after those marks: it sorts the events again, finds the initiative intervals and
 * lets each pass pick its cases, ask the coach for words and attach them to the game's moves.
 */
#include "coach/game_annotator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "analysis/jobs/ply_mask.h"
#include "analysis/analysis_params.h"
#include "core/rules/game_move.h"
#include "core/rules/movelist.h"
#include "core/rules/square_marks.h"
#include "database/game/annotation_set.h"
#include "database/game/annotation_values.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/eval_watch.h"

namespace zh {

namespace {

// A piece id is the slot in the low four bits plus this bit for Black, so `id & 15` gives the slot
// and 0 means an empty square.
constexpr uint8_t kBlackSlot = 16;
// These reserves are starting capacities, not limits; the vectors grow past them when a game needs
// it.
constexpr int kIntervalReserve = 60;
constexpr int kAttackReserve = 500;
constexpr int kPressureReserve = 300;
constexpr int kPrepareReserve = 150;

// Remark grades of the initiative events; a run writes only rising grades.
constexpr int GradeOf(int event) {
  // Events outside the list get 0, which can never beat the running grade, so they would not be
  // written.
  switch (event) {
    case 179: return 1;
    case 180: return 2;
    case 181: return 3;
    case 182: return 5;
    case 183: return 6;
    default: return 0;
  }
}

constexpr int kMaterial[8] = {0, 0, 900, 300, 300, 500, 100, 0};

bool IsLightSquare(int square) {
  // Counting from 0, a1 has file 0 and rank 0, equal parity, so it is dark; b1 has 1 and 0 and is
  // light.
  return (FileOf(square) & 1) != (RankOf(square) & 1);
}

int Manhattan(int a, int b) {
  return std::abs(FileOf(a) - FileOf(b)) + std::abs(RankOf(a) - RankOf(b));
}

// The slot of a piece that stands on `square` at the start of the game.
uint8_t StartSlot(int code, int square) {
  // Only the b-file knight and the a-file rook on their home squares have slots of their own.
  // Other knights and rooks, including those of a set-up position, share the general slot, and
  // bishops are told apart by square colour.
  const int black = ColourOf(code) ? 1 : 0;
  switch (TypeOf(code)) {
    case kKing: return kKingSlot;
    case kQueen: return kQueenSlot;
    case kKnight: return square == MakeSquare(1, black ? 7 : 0) ? kKnightBSlot : kKnightSlot;
    case kBishop: return IsLightSquare(square) ? kLightBishopSlot : kDarkBishopSlot;
    case kRook: return square == MakeSquare(0, black ? 7 : 0) ? kRookASlot : kRookSlot;
    case kPawn: return kPawnSlot;
    default: return kNoPieceSlot;
  }
}

// The slot of a piece that a pawn promotes to.
uint8_t PromotedSlot(int type, int square) {
  // A promoted piece shares its slot with an original piece of that kind, so one slot can stand on
  // several squares at once; SlotSquare then chooses by distance.
  switch (type) {
    case kKnight: return kKnightSlot;
    case kBishop: return IsLightSquare(square) ? kLightBishopSlot : kDarkBishopSlot;
    case kRook: return kRookSlot;
    default: return kQueenSlot;
  }
}

int SideOfCode(uint8_t id) {
  return (id & kBlackSlot) ? 1 : 0;
}

}  // namespace

// The order matters: the finders read the tables that BuildPositions fills, and FindPressureEvents
// also asks the pawn tracker, which therefore has to exist before it.
GameAnnotator::GameAnnotator(TQGame& game, const EvalHistory& evals, int side, bool arrows, Chatter* chatter)
    : game_(game), evals_(evals), side_(side), arrows_(arrows), chatter_(chatter) {
  // The marks and permissions are fixed arrays of kPlies entries, so a longer game is annotated up
  // to that ply and no further.
  plies_ = static_cast<int16_t>(std::clamp(game_.body.mainLine.Count(), 0, kPlies));
  // Every ply may carry remarks until SetPlyAllowed or ClearMark withdraws it.
  plyAllowed_.fill(1);
  BuildPositions();
  SortEvents();
  pawnTracker_ = std::make_unique<PawnStructure>(game_);
  intervals_.reserve(kIntervalReserve);
  attacks_.reserve(kAttackReserve);
  pawnPressure_.reserve(kPressureReserve);
  prepareAdvance_.reserve(kPrepareReserve);
  FindAttackEvents();
  FindPressureEvents();
  FindPrepareAdvanceEvents();
}

GameAnnotator::~GameAnnotator() = default;

// ---- positions and piece events ----

void GameAnnotator::BuildPositions() {
  Position position = game_.body.start.start.position;
  startSide_ = position.side == 1 ? 1 : 0;
  std::array<uint8_t, 64> ids{};
  for (int square = 0; square < 64; ++square) {
    const uint8_t code = position.board[square];
    if (code == kEmpty) continue;
    ids[static_cast<size_t>(square)] =
        static_cast<uint8_t>(StartSlot(code, square) | (ColourOf(code) ? kBlackSlot : 0));
  }
  positions_.reserve(static_cast<size_t>(plies_) + 1);
  slots_.reserve(static_cast<size_t>(plies_) + 1);
  for (int ply = 0; ply <= plies_; ++ply) {
    positions_.push_back(position);
    slots_.push_back(ids);
    if (ply == plies_) break;
    // Works on a copy, so completing the move against the current position leaves the game's own
    // move as it is. Annotations and variations play no part in the replay.
    GameMove move = *game_.body.mainLine.GetMove(ply);
    move.annotations = nullptr;
    move.variations = nullptr;
    move.Complete(position);
    // A null move (from = to), or one off the board, only passes the turn: no piece moves.
    if (move.IsNull() || !IsOnBoard(move.from) || !IsOnBoard(move.to)) {
      position.DoGameMove(move);
      continue;
    }
    // The id is read before the squares change; an empty from square gives 0 and so no event.
    const uint8_t id = ids[move.from];
    const int side = SideOfCode(id);
    if (id & 15) AddEvent(side, id & 15, std::make_unique<RealMoveEvent>(ply, move.from, move.to, move.piece));
    // En passant takes beside the mover, not on the target: with e5xd6 the pawn stands on d5, the
    // target's file and the origin's rank.
    int taken = (move.kind & kEnPassant) ? MakeSquare(FileOf(move.to), RankOf(move.from)) : -1;
    if (move.kind & kCapture) taken = move.to;
    if (taken >= 0) {
      const uint8_t victim = ids[static_cast<size_t>(taken)];
      if (victim & 15) AddEvent(SideOfCode(victim), victim & 15, std::make_unique<GetsCapturedEvent>(ply, taken));
      // Clearing the victim has to come before the mover's id is written, because in an ordinary
      // capture both are the same square.
      ids[static_cast<size_t>(taken)] = 0;
    }
    ids[move.to] = id;
    ids[move.from] = 0;
    // The new piece goes on under its own slot with the pawn's colour bit; the pawn's earlier
    // events stay in the pawn slot's list.
    if (move.kind & kPromotion)
      ids[move.to] = static_cast<uint8_t>(PromotedSlot(move.promotion, move.to) | (id & kBlackSlot));
    if (move.kind & kCastleBits) {
      // The rook goes along: h-file rooks to the f-file, a-file rooks to the d-file.
      const int rank = RankOf(move.from);
      const bool shortSide = FileOf(move.to) > FileOf(move.from);
      const int rookFrom = MakeSquare(shortSide ? 7 : 0, rank);
      const int rookTo = MakeSquare(shortSide ? 5 : 3, rank);
      // Just the table entry moves: castling gives the king a move event and the rook none.
      ids[static_cast<size_t>(rookTo)] = ids[static_cast<size_t>(rookFrom)];
      ids[static_cast<size_t>(rookFrom)] = 0;
    }
    position.DoGameMove(move);
  }
}

// Events for no slot are dropped, and so is everything after the first kSlotEvents of a slot, so a
// list keeps the earliest added rather than the earliest by ply.
void GameAnnotator::AddEvent(int side, int slot, std::unique_ptr<PieceEvent> event) {
  if (slot < 1 || slot > kPieceSlots) return;
  auto& list = events_[static_cast<size_t>(side & 1)][static_cast<size_t>(slot)];
  if (static_cast<int>(list.size()) >= kSlotEvents) return;
  list.push_back(std::move(event));
}

// The sort is stable, so events of one ply keep the order in which they were added: real moves
// from the replay come before threats that the analysis adds later.
void GameAnnotator::SortEvents() {
  for (auto& side : events_)
    for (auto& list : side)
      std::stable_sort(list.begin(), list.end(),
                       [](const auto& a, const auto& b) { return a->Ply() < b->Ply(); });
}

const std::vector<std::unique_ptr<PieceEvent>>& GameAnnotator::Events(int side, int slot) const {
  return events_[static_cast<size_t>(side & 1)][static_cast<size_t>(std::clamp(slot, 0, kPieceSlots))];
}

// Plies outside the game are clamped, so asking past the end answers the final position.
const Position& GameAnnotator::PositionAt(int ply) const {
  return positions_[static_cast<size_t>(std::clamp(ply, 0, static_cast<int>(plies_)))];
}

int GameAnnotator::SlotAt(int ply, int square) const {
  if (square < 0 || square >= 64) return kNoPieceSlot;
  return slots_[static_cast<size_t>(std::clamp(ply, 0, static_cast<int>(plies_)))][static_cast<size_t>(square)] & 15;
}

// Several pieces can share a slot, pawns above all. The one nearest to `near` wins, and a tie goes
// to the lower square number; with `near` off the board the first match in square order is kept.
int GameAnnotator::SlotSquare(int ply, int side, int slot, int near) const {
  const auto& ids = slots_[static_cast<size_t>(std::clamp(ply, 0, static_cast<int>(plies_)))];
  const uint8_t wanted = static_cast<uint8_t>(slot | (side ? kBlackSlot : 0));
  int best = -1;
  for (int square = 0; square < 64; ++square) {
    if (ids[static_cast<size_t>(square)] != wanted) continue;
    if (best < 0 || (near >= 0 && near < 64 && Manhattan(square, near) < Manhattan(best, near))) best = square;
  }
  return best;
}

// ---- attacks, pressure and prepared advances ----

void GameAnnotator::FindAttackEvents() {
  std::array<std::array<int16_t, 64>, 2> before{};
  for (int ply = 0; ply <= plies_; ++ply) {
    const Board& board = PositionAt(ply).board;
    for (int side = 0; side < 2; ++side) {
      std::array<int16_t, 64> now{};
      board.CountSquareAttackers(side, SquareSet(~uint64_t{0}), now.data());
      // The starting position has no predecessor; it serves purely as the baseline.
      if (ply > 0) {
        for (int square = 0; square < 64; ++square) {
          if (now[static_cast<size_t>(square)] <= before[static_cast<size_t>(side)][static_cast<size_t>(square)]) continue;
          attacks_.push_back(AttackEvent{static_cast<int16_t>(ply - 1), side, now[static_cast<size_t>(square)],
                                         static_cast<int16_t>(square)});
        }
      }
      before[static_cast<size_t>(side)] = now;
    }
  }
}

SquareSet GameAnnotator::Takers(int ply, int side, int square, bool piecesOnly) const {
  Position position = PositionAt(ply);
  // The side to move is overwritten in the copy, since the legality test has to judge a capture
  // even when it is the other side's turn.
  position.side = static_cast<uint32_t>(side);
  SquareSet takers;
  for (int from = 0; from < 64; ++from) {
    const uint8_t code = position.board[from];
    if (code == kEmpty || (ColourOf(code) ? 1 : 0) != side) continue;
    if (piecesOnly && (TypeOf(code) == kPawn || TypeOf(code) == kKing)) continue;
    // The attack pattern is tested first so that the legality test runs for the few pieces that
    // reach the square.
    if (!position.board.GetPieceAttacks(from).Contains(square)) continue;
    if (MoveList::IsLegalMove(position, from, square)) takers.Add(from);
  }
  return takers;
}

// Counts every piece that bears on the square, pawns and king included, without asking whether the
// move would be legal. This makes it a broader count than Takers.
SquareSet GameAnnotator::Guards(int ply, int side, int square) const {
  const Board& board = PositionAt(ply).board;
  SquareSet guards;
  for (int from = 0; from < 64; ++from) {
    const uint8_t code = board[from];
    if (code == kEmpty || (ColourOf(code) ? 1 : 0) != side) continue;
    if (board.GetPieceAttacks(from).Contains(square)) guards.Add(from);
  }
  return guards;
}

// Looks at the position after each move, for pawns of both colours, whoever moved. Pressure that
// persists is recorded again at each ply; Grows later sorts out the repeats.
void GameAnnotator::FindPressureEvents() {
  for (int ply = 0; ply < plies_; ++ply) {
    const int after = ply + 1;
    const Board& board = PositionAt(after).board;
    for (int square = 0; square < 64; ++square) {
      const uint8_t code = board[square];
      if (TypeOf(code) != kPawn) continue;
      const int owner = ColourOf(code) ? 1 : 0;
      const SquareSet attackers = Takers(after, 1 - owner, square, true);
      const int pieces = attackers.Count();
      // At least two pieces must be able to take, and more than there are guards: three against
      // two is recorded, two against two is not.
      if (pieces < 2 || pieces <= Guards(after, owner, square).Count()) continue;
      PawnPressureEvent event;
      event.ply = static_cast<int16_t>(ply);
      event.target = static_cast<uint8_t>(square);
      event.pieces = static_cast<int16_t>(pieces);
      event.side = static_cast<uint8_t>(1 - owner);
      // With six or more attackers the pawn is not recorded as isolated, so the remark falls back
      // to the backward or plain wording.
      event.isolated = pieces <= 5 && pawnTracker_->IsIsolated(after, square);
      event.backward = pawnTracker_->IsBackward(after, square);
      event.attackers = attackers;
      pawnPressure_.push_back(event);
    }
  }
}

// Works on the position before the move and on the mover's pawns alone, with the single step ahead
// as the target.
void GameAnnotator::FindPrepareAdvanceEvents() {
  for (int ply = 0; ply < plies_; ++ply) {
    const int side = SideOf(ply);
    const Board& board = PositionAt(ply).board;
    const uint8_t pawn = static_cast<uint8_t>(kPawn | (side ? kBlackBit : 0));
    for (int square = 0; square < 64; ++square) {
      if (board[square] != pawn) continue;
      const int rank = RankOf(square) + (side ? -1 : 1);
      if (rank < 0 || rank > 7) continue;
      const int stop = MakeSquare(FileOf(square), rank);
      if (board[stop] != kEmpty) continue;
      const int own = Guards(ply, side, stop).Count();
      // The mover needs two or more guards on the stop square and no fewer than the opponent: two
      // against two qualifies, two against three does not.
      if (own < 2 || own < Guards(ply, 1 - side, stop).Count()) continue;
      prepareAdvance_.push_back(PrepareAdvanceEvent{static_cast<int16_t>(ply), static_cast<uint8_t>(stop),
                                                    static_cast<int16_t>(own), static_cast<uint8_t>(side),
                                                    static_cast<uint8_t>(square)});
    }
  }
}

// ---- marks ----

PlyMark& GameAnnotator::Mark(int ply) {
  return marks_[static_cast<size_t>(std::clamp(ply, 0, kPlies - 1))];
}

void GameAnnotator::SetPlyAllowed(int ply, bool allowed) {
  if (ply >= 0 && ply < kPlies) plyAllowed_[static_cast<size_t>(ply)] = allowed ? 1 : 0;
}

bool GameAnnotator::IsAllowed(int ply) const {
  return ply >= 0 && ply < plies_ && plyAllowed_[static_cast<size_t>(ply)] != 0;
}

void GameAnnotator::MarkForcing(int ply) {
  if (ply < 0 || ply >= plies_) return;
  PlyMark& mark = Mark(ply);
  mark.flags = static_cast<int16_t>(mark.flags | kForcingMark);
  // 255 lies off the board and means no threat square; FindInitiative then cannot count the ply as
  // a near threat.
  mark.threatSquare = 255;
}

void GameAnnotator::MarkCheck(int ply) {
  if (ply < 0 || ply >= plies_) return;
  PlyMark& mark = Mark(ply);
  mark.flags = static_cast<int16_t>(mark.flags | kCheckMark);
  mark.threatSquare = 255;
}

// Stores the threat in the ply's mark and as events: one for the threatening piece, one for each
// helper. A later threat on the same ply replaces the one in the mark, while its events are added
// to those already there.
void GameAnnotator::MarkThreat(int ply, const Move& threat, int value) {
  if (ply < 0 || ply >= plies_ || !IsOnBoard(threat.from) || !IsOnBoard(threat.to) || threat.from == threat.to) return;
  const int after = ply + 1;
  // Slot and piece are read after the move, because the threatening piece may be the one that has
  // just moved.
  const int slot = SlotAt(after, threat.from);
  const uint8_t piece = PositionAt(after).board[threat.from];
  // With no piece on the from square the mover of the ply counts as the threatening side.
  const int side = piece != kEmpty && ColourOf(piece) ? 1 : piece != kEmpty ? 0 : SideOf(ply);
  PlyMark& mark = Mark(ply);
  // The forcing and check bits survive; the old slot bits have to go first, since or-ing a new
  // slot into them would give a mixture of both.
  mark.flags = static_cast<int16_t>((mark.flags & (kForcingMark | kCheckMark)) | kThreatMark | (slot << 3));
  // The events keep the value as the mark does: clamped to 16 bits, not wrapped.
  value = std::clamp(value, -32767, 32767);
  mark.threatValue = static_cast<int16_t>(value);
  mark.threatSquare = static_cast<uint8_t>(threat.to);
  if (slot == kNoPieceSlot) return;
  const Board& board = PositionAt(after).board;
  AddEvent(side, slot,
           std::make_unique<ThreatensMoveEvent>(ply, threat.from, threat.to, board[threat.from], value));
  // The side's other pieces that bear on the threatened square support the threat.
  const SquareSet guards = Guards(after, side, threat.to);
  for (int square = 0; square < 64; ++square) {
    if (!guards.Contains(square) || square == threat.from) continue;
    const int other = SlotAt(after, square);
    // Pawns can guard the square but get no support event, which keeps such events to pieces.
    if (other == kNoPieceSlot || other == kPawnSlot) continue;
    AddEvent(side, other, std::make_unique<SupportsThreatEvent>(ply, square, threat.to, value));
  }
}

// Resets the mark and bars the ply for the pressure, advance and attack passes, which ask
// IsAllowed. Events already recorded for the ply stay in their lists.
void GameAnnotator::ClearMark(int ply) {
  if (ply < 0 || ply >= plies_) return;
  Mark(ply) = PlyMark{};
  // The analysis spoke about this ply itself.
  SetPlyAllowed(ply, false);
}

// Steps two plies at a time, so it sees the same side's next moves: from ply 10 with `moves` 2 it
// looks at 12 and 14. A move counts by its destination square alone.
bool GameAnnotator::FindCaptureAhead(int ply, const Move& move, int moves) {
  if (ply < 0) return false;
  for (int n = 1; n <= moves; ++n) {
    const int at = ply + 2 * n;
    if (at >= plies_) return false;
    const GameMove* next = game_.body.mainLine.GetMove(at);
    if (!next->IsEmpty() && next->to == static_cast<uint8_t>(move.to)) return true;
  }
  return false;
}

// ---- helpers of the passes ----

int GameAnnotator::EvalFor(int ply, int side, bool* has) const {
  if (has) *has = false;
  if (ply < 0 || ply >= EvalHistory::kPlies) return 0;
  const EvalEntry& entry = evals_.GetItem(ply);
  if (entry.kind == kEvalNone) return 0;
  if (has) *has = true;
  return entry.Score().GetComparableFor(side == 1);
}

GameMove* GameAnnotator::MoveAt(int ply) {
  if (ply < 0 || ply >= plies_) return nullptr;
  GameMove* move = game_.body.mainLine.GetMove(ply);
  return move->IsEmpty() ? nullptr : move;
}

// Answers false when there are no words or no move. The passes rely on this to leave out arrows
// and square marks where no remark was written.
bool GameAnnotator::Write(int ply, const std::string& text, bool after) {
  if (text.empty()) return false;
  GameMove* move = MoveAt(ply);
  if (!move) return false;
  AddComment(*move, text, after, 1);
  return true;
}

void GameAnnotator::AddArrow(int ply, int from, int to) {
  if (!arrows_) return;
  GameMove* move = MoveAt(ply);
  if (!move) return;
  AnnotationSet* set = GetAnnotations(*move);
  if (!set) return;
  // Starts from the arrows already on the move, so the new one joins them instead of replacing
  // them.
  MarkList arrows(set->GetArrows());
  // The qualified name is needed because inside the class plain `Mark` finds the member function.
  arrows.AddMark(zh::Mark{3, static_cast<uint8_t>(from), static_cast<uint8_t>(to)});
  set->SetArrows(arrows.Text());
}

std::string GameAnnotator::Say(int code, const ChatContext& context) {
  return chatter_ ? chatter_->SayEvent(code, context) : std::string();
}

// ---- the run ----

bool GameAnnotator::Run(int bookPly) {
  bool hadThreatRemark = false;
  // A book ply of 0 or -1 means no offset. kFromStart is far above kPlies, so the flag cannot be
  // mistaken for a real ply.
  return Run(bookPly > 0 ? bookPly : kFromStart, hadThreatRemark);
}

bool GameAnnotator::Run(int flags, bool& hadThreatRemark) {
  hadThreatRemark = false;
  // Threats marked during the analysis were appended behind the replay's events, and AttackPass
  // depends on ply order.
  SortEvents();
  FindInitiative((flags & kFromStart) ? 0 : flags);
  bool wrote = WriteInitiativeRemarks(hadThreatRemark);
  // `|=` evaluates its right side whatever `wrote` holds, so every pass runs; a short-circuit `||`
  // would skip the rest after the first success.
  wrote |= PawnEventPass();
  wrote |= PawnPressurePass();
  wrote |= PrepareAdvancePass();
  wrote |= AttackPass();
  return wrote;
}

// Starts a window at the first ply that is not quiet, lets it run until both sides have had three
// quiet plies, and keeps it as an interval if it is long enough and the leading side's threats are
// heavy enough.
void GameAnnotator::FindInitiative(int first) {
  intervals_.clear();
  const int plies = plies_;
  int p = std::max(first, 0);
  while (p < plies - 12 && Mark(p).IsQuiet()) ++p;
  while (p < plies - 12) {
    int threats[2] = {}, threatSum[2] = {}, checks[2] = {}, quiet[2] = {}, bit8[2] = {}, direct[2] = {};
    int last = plies - 1;
    for (int c = p; c < plies; ++c) {
      const int s = SideOf(c);
      const PlyMark& mark = Mark(c);
      const int f = mark.flags;
      bool near = false;
      if (f & kThreatMark) {
        ++threats[s];
        threatSum[s] += mark.threatValue;
        // The piece is looked up after the move; the threat is near when file and rank distance to
        // its target add up to at most 2.
        const int at = SlotSquare(c + 1, s, mark.Slot(), mark.threatSquare);
        near = at >= 0 && mark.threatSquare < 64 && Manhattan(at, mark.threatSquare) <= 2;
      }
      if (f & kCheckMark) ++checks[s];
      if (mark.IsQuiet()) ++quiet[s];
      if (f & kDirectMark) ++bit8[s];
      // A ply adds one here at most, even if it is a check, a direct mark and a near threat
      // together.
      if ((f & kCheckMark) || (f & kDirectMark) || near) ++direct[s];
      if (quiet[0] >= 3 && quiet[1] >= 3) {
        last = c;
        break;
      }
    }
    const int covered = last - p + 1;
    bool added = false;
    // Shorter stretches are too brief for an interval; this also means the game's last plies
    // cannot start one.
    if (covered >= 12) {
      const int w = threats[0] + checks[0];
      const int v = threats[1] + checks[1];
      // More threats and checks decide, then the larger sum of threat values; if both are equal
      // the holder is Black.
      const int holder = (w > v || (w == v && threatSum[0] > threatSum[1])) ? 0 : 1;
      int start = p;
      // With a clear lead the interval opens on the holder's own move, so that the remark does not
      // land on the opponent's.
      if (std::abs(w - v) >= 3 && SideOf(p) != holder) ++start;
      const int mean = threats[holder] ? threatSum[holder] / threats[holder] : 0;
      // Needs at least one direct mark of the holder and a 70 percent share: with 5 threats the
      // bound is 3.5, so the direct plies and checks must reach 4. Check plies count in both
      // terms.
      const bool kind3 = 0.7 * threats[holder] <= direct[holder] + checks[holder] && bit8[holder] > 0;
      // The mean is an integer division: three threats worth 305 together give 101 and pass, 302
      // give 100 and do not. Without threats the mean is 0 and no interval arises.
      if (mean >= 101) {
        InitiativeInterval interval;
        interval.firstPly = static_cast<int16_t>(start);
        interval.lastPly = static_cast<int16_t>(last);
        interval.kind = kind3 ? 3 : 1;
        interval.holder = holder;
        // Stored from White's view whoever holds the initiative; WriteInitiativeRemarks turns it
        // round for Black.
        interval.lastEval = static_cast<int16_t>(EvalFor(last, 0, &interval.hasEval));
        interval.meanThreat = static_cast<int16_t>(std::min(mean, 32767));
        intervals_.push_back(interval);
        added = true;
      }
    }
    // A long window that gave nothing may hide an initiative further in, so it is searched again
    // 15 plies on. From 40 to 75 (36 plies) the search resumes at 55; from 40 to 60 it resumes at
    // 61.
    p = (added || covered < 31) ? last + 1 : p + 15;
    while (p < plies - 10 && Mark(p).IsQuiet()) ++p;
  }
}

bool GameAnnotator::WriteInitiativeRemarks(bool& hadThreatRemark) {
  bool wrote = false;
  int grade = 0;
  for (const InitiativeInterval& interval : intervals_) {
    // The score as the holder sees it: an initiative without at least 70 at its end is passed
    // over.
    const int e = interval.holder == 1 ? -interval.lastEval : interval.lastEval;
    if (e < 70) continue;
    // The favoured side must hold the initiative into the game's end. With 80 plies that means a
    // last ply of 77 or later and a first ply of 57 or later.
    const bool nearEnd = interval.lastPly > plies_ - 4 && interval.firstPly > plies_ - 24 && side_ != 1 &&
                         (side_ == 2) == (interval.holder == 0);
    int event = 0;
    if (interval.kind == 3)
      event = nearEnd ? 183 : 182;
    else
      event = interval.meanThreat <= 250 ? 179 : nearEnd ? 181 : 180;
    if (GradeOf(event) <= grade) continue;
    // The grade rises before the writing, so a remark for which the coach has no words still shuts
    // out equal and lower ones.
    grade = GradeOf(event);
    ChatContext context;
    context.side = interval.holder;
    if (Write(interval.firstPly, Say(event, context), true)) {
      wrote = true;
      if (interval.kind == 3) hadThreatRemark = true;
    }
  }
  return wrote;
}

// Handles two kinds of pawn event: an opened file is judged by how much queens and rooks use it
// afterwards, a new passed pawn by whether pawns of its side move on from that file.
bool GameAnnotator::PawnEventPass() {
  PawnEventTable events;
  pawnTracker_->CopyEvents(0, plies_, events);
  bool wrote = false;
  for (const PawnEvent& event : events.Events()) {
    if (event.kind == kFileOpened) {
      const int last = event.lastPly;
      const Board& board = PositionAt(last + 1).board;
      int whiteMaterial = 0;
      for (int square = 0; square < 64; ++square)
        if (board[square] != kEmpty && !ColourOf(board[square])) whiteMaterial += kMaterial[TypeOf(board[square])];
      // One 900 piece and two 500 pieces make 1900 and pass; two 500s, two 300s and two 100s make
      // 1800 and do not.
      if (whiteMaterial < 1801) continue;
      const int file = event.file;
      int use[2] = {};
      const int end = std::min(last + 20, plies_ - 1);
      for (int ply = last + 1; ply <= end; ++ply) {
        const int side = SideOf(ply);
        // Without a move the square is -1 and the slot is none, which is why the move can be used
        // unchecked once the slot is a heavy one.
        const int slot = SlotAt(ply, MoveAt(ply) ? MoveAt(ply)->from : -1);
        if (IsHeavySlot(slot)) {
          const GameMove* move = MoveAt(ply);
          // A move along the file counts 2, an arrival from another file 1.
          if (FileOf(move->to) == file) use[side] += FileOf(move->from) == file ? 2 : 1;
        }
      }
      for (int side = 0; side < 2; ++side)
        for (int slot : {int{kQueenSlot}, int{kRookASlot}, int{kRookSlot}})
          for (const auto& piece : Events(side, slot)) {
            const ThreatensMoveEvent* threat = piece->AsThreatensMoveEvent();
            // A threat against a square of the file counts 2, like a move along it.
            if (threat && piece->Ply() > last && piece->Ply() <= end && FileOf(threat->to) == file) use[side] += 2;
          }
      const int side = use[1] > use[0] ? 1 : 0;
      // The file's use counts only where the game goes on past the window.
      if (last + 25 >= plies_) continue;
      const int count = use[side];
      // A rook arriving (1) and then moving along the file (2) gives 3 and event 184; from 5 on it
      // is 185.
      if (count <= 2) continue;
      ChatContext context;
      context.side = side;
      context.file = static_cast<int16_t>(file);
      wrote |= Write(last - 1, Say(count < 5 ? 184 : 185, context), true);
    } else if (event.kind == kPassedPawnCreated) {
      const int first = event.firstPly;
      const int side = event.side;
      // The remark goes on the move before, so a pawn already passed at ply 0 has no place for it.
      // A side that stands worse than -99 gets none; a missing evaluation reads as 0 and passes.
      if (first <= 0 || EvalFor(first, side) < -99) continue;
      const int file = FileOf(event.square);
      int pushes = 0, early = 0;
      for (int ply = first; ply <= std::min(first + 40, plies_ - 1); ++ply) {
        const GameMove* move = MoveAt(ply);
        if (!move || SideOf(ply) != side || TypeOf(move->piece) != kPawn || FileOf(move->from) != file) continue;
        ++pushes;
        // For a pawn passed at ply 30, pawn moves up to ply 70 count, and one up to ply 50 chooses
        // event 186 over 187.
        if (ply <= first + 20) ++early;
      }
      if (pushes == 0) continue;
      ChatContext context;
      context.square = event.square;
      context.side = side;
      wrote |= Write(first - 1, Say(early ? 186 : 187, context), false);
    }
  }
  return wrote;
}

template <class Event>
bool GameAnnotator::Grows(const std::vector<Event>& list, size_t index) {
  const Event& event = list[index];
  bool earlier = false;
  for (size_t i = 0; i < index; ++i) {
    const Event& other = list[i];
    if (other.side != event.side || other.target != event.target) continue;
    if (other.pieces >= event.pieces) return false;
    earlier = true;
  }
  return earlier;
}

// The template's body lives in this source file, so other sources can link just the types
// instantiated here; a further event type needs its own line.
template bool GameAnnotator::Grows(const std::vector<PawnPressureEvent>&, size_t);
template bool GameAnnotator::Grows(const std::vector<PrepareAdvanceEvent>&, size_t);

bool GameAnnotator::PawnPressurePass() {
  bool wrote = false;
  for (size_t i = 0; i < pawnPressure_.size(); ++i) {
    const PawnPressureEvent& event = pawnPressure_[i];
    const int ply = event.ply;
    bool has = false;
    const int score = EvalFor(ply, 0, &has);
    // Pressure on a pawn is remarked in roughly level games, below 80 either way; an unknown score
    // does not hold it back.
    if ((has && std::abs(score) >= 80) || !IsAllowed(ply) || !Grows(pawnPressure_, i)) continue;
    const bool many = event.pieces > 2;
    // Isolated takes precedence over backward. Two pieces give 188 plain, 189 isolated or 190
    // backward, and three or more give the code 3 higher.
    const int code = event.isolated ? (many ? 192 : 189) : event.backward ? (many ? 193 : 190) : (many ? 191 : 188);
    ChatContext context;
    context.square = event.target;
    context.side = event.side;
    if (!Write(ply, Say(code, context), true)) continue;
    wrote = true;
    for (int square = 0; square < 64; ++square)
      if (event.attackers.Contains(square)) AddArrow(ply, square, event.target);
  }
  return wrote;
}

// Writes of a preparation only if the advance is really played soon, and places the remark at the
// ply where the support grew.
bool GameAnnotator::PrepareAdvancePass() {
  bool wrote = false;
  for (size_t i = 0; i < prepareAdvance_.size(); ++i) {
    const PrepareAdvanceEvent& event = prepareAdvance_[i];
    const int ply = event.ply;
    if (ply <= 20 || !IsAllowed(ply) || !Grows(prepareAdvance_, i)) continue;
    bool found = false;
    // Looks at this ply and the next seven. From and to must both match, so a double step that
    // passes over the stop square does not count.
    for (int at = ply; at < std::min(ply + 8, static_cast<int>(plies_)) && !found; ++at) {
      const GameMove* move = MoveAt(at);
      found = move && move->from == event.pawn && move->to == event.target;
    }
    if (!found) continue;
    ChatContext context;
    context.square = event.target;
    context.side = event.side;
    if (!Write(ply, Say(194, context), true)) continue;
    wrote = true;
    AddArrow(ply, event.pawn, event.target);
  }
  return wrote;
}

// For each piece slot it takes a threat, walks back through the manoeuvre that led there and
// forward through the threats that follow, and writes a remark on the manoeuvre's last move if the
// group is big enough.
bool GameAnnotator::AttackPass() {
  bool wrote = false;
  for (int side = 0; side < 2; ++side) {
    for (int slot = kKingSlot; slot <= kRookSlot; ++slot) {
      const auto& events = Events(side, slot);
      const size_t n = events.size();
      size_t i = 0;
      while (i < n) {
        size_t t = i;
        while (t < n && !events[t]->IsThreat()) ++t;
        if (t >= n) break;
        const int threatPly = events[t]->Ply();
        // The piece's latest real move before the threat.
        size_t k = t;
        const RealMoveEvent* latest = nullptr;
        while (k > 0) {
          --k;
          if ((latest = events[k]->AsRealMoveEvent()) && events[k]->Ply() < threatPly) break;
          // A move found on the threat's own ply or later does not count and must be forgotten, or
          // the loop could end at index 0 holding it.
          latest = nullptr;
        }
        const int m = latest ? latest->Ply() : -1;
        // The threat must follow within 19 plies: a move at 15 fits a threat at 34, a move at 14
        // does not. A move at ply 0 is left out too.
        if (m <= 0 || threatPly - m >= 20) {
          i = t + 1;
          continue;
        }
        SquareSet squares;
        squares.Add(latest->from);
        squares.Add(latest->to);
        int start = latest->from;
        int next = m;
        int followed = 0;
        for (size_t back = k; back > 0;) {
          --back;
          const RealMoveEvent* earlier = events[back]->AsRealMoveEvent();
          if (!earlier) continue;
          // Links earlier moves while the gap stays below 19 plies; queens and rooks get one
          // earlier move at most. A knight's b1-d2, d2-f1 and f1-g3 in close order give b1 as the
          // start.
          if (next - earlier->Ply() >= 19 || (IsHeavySlot(slot) && followed >= 1)) break;
          start = earlier->from;
          squares.Add(earlier->from);
          next = earlier->Ply();
          ++followed;
        }
        int threats = 0, supports = 0;
        size_t j = t;
        // The group ends at the first event that is no threat, or 20 plies after the first threat.
        for (; j < n && events[j]->IsThreat() && events[j]->Ply() - threatPly < 20; ++j) {
          if (const ThreatensMoveEvent* threat = events[j]->AsThreatensMoveEvent()) {
            ++threats;
            squares.Add(threat->to);
          } else if (const SupportsThreatEvent* support = events[j]->AsSupportsThreatEvent()) {
            ++supports;
            squares.Add(support->Square());
          }
        }
        if (threats <= 2 || supports < 1) {
          // A failed group moves on by one event, so a later threat in it can still open a group
          // of its own.
          i = t + 1;
          continue;
        }
        // Set before the remaining tests, so a group refused for its ply or score is not examined
        // again.
        i = j;
        if (!IsAllowed(m) || EvalFor(m, side) <= -100) continue;
        ChatContext context;
        context.piece = latest->piece;
        context.square = start;
        context.side = side;
        if (!Write(m, Say(195, context), false)) continue;
        wrote = true;
        if (GameMove* move = MoveAt(m)) {
          SquareMarkList marks;
          if (AnnotationSet* set = GetAnnotations(*move)) {
            // The square marks already on the move are loaded first, so the manoeuvre's squares
            // are added to them.
            marks.SetText(set->GetSquares());
            for (int square = 0; square < 64; ++square)
              if (squares.Contains(square)) marks.SetMark(SquareMark{2, static_cast<uint8_t>(square)});
            set->SetSquares(marks.GetText());
          }
        }
      }
    }
  }
  return wrote;
}

// ---- installation ----

void InstallGameAnnotator(std::function<Chatter*()> chatter, std::function<const AnalysisParams*()> params) {
  if (!chatter && !params) {
    SetGameAnnotatorMaker({});
    return;
  }
  SetGameAnnotatorMaker([chatter, params](TQGame& game, const EvalHistory& evals,
                                          int result) -> std::unique_ptr<GameAnnotatorHooks> {
    const AnalysisParams* settings = params ? params() : nullptr;
    const int sides = settings ? settings->sides : static_cast<int>(kMaskBoth);
    // The side the remarks favour: 2 white, 0 black, 1 neither.
    int side = 1;
    // A result of 2 is a win for White, 0 for Black; anything else leaves no winner, and the
    // winner and loser masks then keep side 1. With the loser mask and result 2 the side becomes
    // 0, Black.
    const int winner = result == 2 ? 0 : result == 0 ? 1 : -1;
    if (sides == kMaskWhite) side = 2;
    if (sides == kMaskBlack) side = 0;
    if (sides == kMaskWinner && winner >= 0) side = winner == 0 ? 2 : 0;
    if (sides == kMaskLoser && winner >= 0) side = winner == 0 ? 0 : 2;
    return std::make_unique<GameAnnotator>(game, evals, side, settings ? settings->graphical : true,
                                           chatter ? chatter() : nullptr);
  });
}

}  // namespace zh
