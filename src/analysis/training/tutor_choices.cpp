/*
 * Turns positions, moves and engine values into event numbers and square sets, without keeping
 * state between calls. Explaining a threat takes two steps: facts are gathered about what the
 * threat hits and where it comes from, then tables and a switch map them to an event, with the
 * reply consulted only when nothing is hit. The hint is split the same way, and its facts build on
 * the piece that the opponent's last move attacks. Squares are numbered file times 8 plus rank,
 * and 255 stands for no square.
 */
#include "analysis/training/tutor_choices.h"

#include <array>
#include <cstdlib>

#include "core/rules/board.h"
#include "core/rules/movelist.h"

namespace zh {
namespace {

// A piece code holds the kind in its low three bits, and the value 8 is added for Black, so 6 is a
// white pawn and 14 a black one. An empty square is 0.
constexpr int kPieceKindMask = 7;
constexpr int kBlackPiece = 8;
constexpr int kKingKind = 1;

int SideOf(int code) { return (code & kBlackPiece) ? 1 : 0; }

// Rank of a piece kind when the most valuable of several is wanted: queen, rook,
// bishop, knight, pawn; the king is never chosen.
constexpr std::array<int, 8> kKindWorth = {0, 0, 9, 3, 3, 5, 1, 0};

// Coach event by hit, then by source (moved piece, opened line, elsewhere). A piece
// that nothing guards is left without defence or hanging; a guarded one is only
// threatened.
constexpr std::array<std::array<int, 3>, 2> kHitEvents = {{{6, 5, 1}, {2, 3, 4}}};
// Coach event when nothing hangs: the reply is the threat (by source), or not.
constexpr std::array<int, 3> kSameReplyEvents = {7, 8, 9};
constexpr int kOtherCaptureEvent = 10;
constexpr int kOtherQuietEvent = 11;
constexpr int kNoReplyEvent = 12;

// Whether `square` lies strictly between `from` and `to` on one straight or diagonal line.
bool LiesBetween(int from, int to, int square) {
  const int df = to / 8 - from / 8, dr = to % 8 - from % 8;
  if (df == 0 && dr == 0) return false;
  // Other directions must be turned away here: from 0 to 10 is one file and two ranks, and the
  // diagonal steps of the loop would miss the target and never end. From 0 to 27 the loop tests 9
  // and 18, so neither end square counts as between.
  if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr)) return false;
  const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
  for (int f = from / 8 + sf, r = from % 8 + sr; f != to / 8 || r != to % 8; f += sf, r += sr)
    if (f * 8 + r == square) return true;
  return false;
}

// The side's attackers of `square` that are not its king.
SquareSet NonKingAttackers(const Board& board, int square, int side) {
  SquareSet attackers = board.GetAttackers(square, side);
  SquareSet result;
  for (int s = 0; s < 64; ++s)
    if (attackers.Contains(s) && (board[s] & kPieceKindMask) != kKingKind) result.Add(s);
  return result;
}

bool IsDefended(const Board& board, int square, int side) { return !board.GetAttackers(square, side).IsEmpty(); }

}  // namespace

TutorStep ChooseTutorStep(const TutorGate& gate, int thinkingHundredths, bool friendMode) {
  if (!gate.enabled || !gate.requested || !gate.tutorSet || !gate.engineToMove) return TutorStep::kNothing;
  // With the friend mode 201 hundredths are enough for the check, otherwise it takes 701. Below
  // that, anything from 51 up gives the mark.
  if (thinkingHundredths > 700 || (friendMode && thinkingHundredths > 200)) return TutorStep::kCheck;
  if (thinkingHundredths > 50) return TutorStep::kMark;
  return TutorStep::kNothing;
}

std::vector<int> TutorOpeningEvents(int userValue) {
  if (userValue >= -10) return {};
  // A value of -11 to -199 gives 21 and 23, and -200 or lower gives 22 and 23.
  return {userValue < -199 ? 22 : 21, 23};
}

bool IsClearHint(int lineCount, int firstValue, int secondValue) {
  return lineCount < 2 || std::abs(firstValue - secondValue) > 80;
}

int ThreatButtonEvent(bool inCheck, int threatValue, int hintValue) {
  if (inCheck) return 46;
  return std::abs(threatValue - hintValue) < 101 ? 24 : 25;
}

MoveDescription DescribeHintMove(const Position& position, const Move& move) {
  MoveDescription d;
  const int code = position.board[move.from];
  const int target = position.board[move.to];
  MoveList legal;
  legal.GenerateLegal(position);
  for (const MoveCode& m : legal) {
    if ((position.board[m.from] & kPieceKindMask) == (code & kPieceKindMask)) ++d.kindMoves;
    if (m.to == move.to) ++d.targetMoves;
  }
  if (target != 0 || (move.kind & kEnPassant)) {
    d.event = 15;
    // An en passant target square is empty, so the captured pawn's code is built from the mover's
    // colour: 6 becomes 14, and 14 becomes 6.
    d.piece = target != 0 ? target : ((code & kBlackPiece) ^ kBlackPiece) | 6;
    d.square = move.to;
    return d;
  }
  d.piece = code;
  // The kind alone is named when it has two to five legal moves. With one, or with more than five,
  // the target square is given, and the piece along with it when a single legal move goes there.
  if (d.kindMoves < 2 || d.kindMoves > 5) {
    d.event = d.targetMoves < 2 ? 18 : 16;
    d.square = move.to;
  } else {
    d.event = 17;
  }
  return d;
}

SquareSet AttackedPieces(const Position& position) {
  const int own = static_cast<int>(position.side & 1), other = own ^ 1;
  SquareSet result;
  for (int s = 0; s < 64; ++s) {
    const int code = position.board[s];
    if (code == 0 || SideOf(code) != own || (code & kPieceKindMask) == kKingKind) continue;
    const SquareSet attackers = position.board.GetAttackers(s, other);
    if (attackers.IsEmpty()) continue;
    // The other king takes only what no piece defends.
    if (!NonKingAttackers(position.board, s, other).IsEmpty() || !IsDefended(position.board, s, own)) result.Add(s);
  }
  return result;
}

SquareSet UndefendedAttackedPieces(const Position& position) {
  const int own = static_cast<int>(position.side & 1);
  SquareSet result;
  const SquareSet attacked = AttackedPieces(position);
  for (int s = 0; s < 64; ++s)
    if (attacked.Contains(s) && !IsDefended(position.board, s, own)) result.Add(s);
  return result;
}

SquareSet DefendedAttackedPieces(const Position& position) {
  const SquareSet attacked = AttackedPieces(position), undefended = UndefendedAttackedPieces(position);
  return SquareSet(attacked.bits & ~undefended.bits);
}

SquareSet HintPieceGroup(const Position& position, const Move& hint) {
  const int code = position.board[hint.from];
  SquareSet result;
  if (code == 0) return result;
  for (int s = 0; s < 64; ++s)
    if (position.board[s] == code) result.Add(s);
  return result;
}

ExplainFacts AskThreatQuestions(const Position& after, const Move& userMove, const Move& threat) {
  ExplainFacts facts;
  const int user = static_cast<int>(after.side & 1) ^ 1;
  const int hitCode = after.board[threat.to];
  const bool hits = hitCode != 0 && SideOf(hitCode) == user;
  if (hits) facts.hit = IsDefended(after.board, threat.to, user) ? ThreatHit::kDefended : ThreatHit::kUndefended;
  // The threat comes from the moved piece when it aims at it; from the move when it
  // runs through the square the move left.
  bool aimsAtMoved = threat.to == userMove.to;
  // A threat that takes nothing of the user's is played on a copy, to see whether the piece
  // attacks the moved piece from its new square. One that captures another piece is not followed
  // further, so its source can only be an opened line or elsewhere.
  if (!aimsAtMoved && !hits) {
    Position next = after;
    next.MakeMoveSquares(threat.from, threat.to, (threat.kind & kPromotion) ? threat.promotion : 0);
    aimsAtMoved = next.board.GetPieceAttacks(threat.to).Contains(userMove.to);
  }
  if (aimsAtMoved)
    facts.source = ThreatSource::kMovedPiece;
  else if (LiesBetween(threat.from, threat.to, userMove.from))
    facts.source = ThreatSource::kOpenedLine;
  return facts;
}

ReplyKind ClassifyReply(const Move& reply, const Move& threat, int lineCount, int firstValue, int secondValue) {
  if (reply.IsNull()) return ReplyKind::kNoReply;
  if (reply.Equals(threat) || (lineCount >= 2 && std::abs(firstValue - secondValue) <= 80))
    return ReplyKind::kSameAsThreat;
  return (reply.kind & kCapture) ? ReplyKind::kOtherCapture : ReplyKind::kOtherQuiet;
}

int ExplainEvent(const ExplainFacts& facts) {
  const auto source = static_cast<size_t>(facts.source);
  // The enum values index the tables, so their orders must match: a defended piece hit through an
  // opened line is row 1, column 1, which is event 3. kNone would be row 2, past the end, and has
  // to be kept out here.
  if (facts.hit != ThreatHit::kNone) return kHitEvents[static_cast<size_t>(facts.hit)][source];
  switch (facts.reply) {
    case ReplyKind::kSameAsThreat:
      return kSameReplyEvents[source];
    case ReplyKind::kOtherCapture:
      return kOtherCaptureEvent;
    case ReplyKind::kOtherQuiet:
      return kOtherQuietEvent;
    case ReplyKind::kNoReply:
      break;
  }
  return kNoReplyEvent;
}

int ThreatenedBy(const Position& position, const Move& opponentLast) {
  if (opponentLast.IsNull()) return 255;
  const int own = static_cast<int>(position.side & 1);
  const SquareSet reach = position.board.GetPieceAttacks(opponentLast.to);
  int best = 255, bestWorth = 0;
  for (int s = 0; s < 64; ++s) {
    const int code = position.board[s];
    if (!reach.Contains(s) || code == 0 || SideOf(code) != own) continue;
    const int worth = kKindWorth[static_cast<size_t>(code & kPieceKindMask)];
    // The strict comparison keeps the lowest square on a tie. It also leaves out the king, whose
    // worth of 0 never exceeds the starting 0.
    if (worth > bestWorth) best = s, bestWorth = worth;
  }
  return best;
}

HintFacts AskHintQuestions(const Position& position, const Move& hint, const Move& opponentLast, int queryValue,
                           int hintValue, bool clearHint) {
  HintFacts facts;
  facts.clearHint = clearHint;
  facts.castling = (hint.kind & kCastleBits) != 0;
  const int threatened = ThreatenedBy(position, opponentLast);
  // The hint answers the threat by moving the attacked piece away or by landing on the attacker's
  // square; guarding the piece or blocking the line does not count.
  facts.answersThreat = threatened != 255 && (hint.from == threatened || hint.to == opponentLast.to);
  facts.bigDifference = std::abs(queryValue - hintValue) >= 91;
  const bool captures = position.board[hint.to] != 0 || (hint.kind & kEnPassant);
  // En passant lands behind the pawn that just moved, not on its square, so it becomes another
  // capture.
  facts.capturesLastMoved = captures && !opponentLast.IsNull() && hint.to == opponentLast.to;
  facts.otherCapture = captures && !facts.capturesLastMoved;
  Position next = position;
  next.MakeMoveSquares(hint.from, hint.to, (hint.kind & kPromotion) ? hint.promotion : 0);
  facts.targetAttacked = IsSquareAttacked(next.board, hint.to, (position.side & 1) == 0);
  return facts;
}

HintRemark ChooseHintRemark(const HintFacts& facts) {
  if (facts.castling) return {kHintCastle, 0, false};
  // Without a threat the move is described: the remarks about an attacked piece would
  // name a piece that nothing attacks.
  if (!facts.answersThreat) return {0, 0, true};
  HintRemark remark;
  remark.first = kHintPieceAttacked;
  // Captures are tested before the attacked target, so a capture on an attacked square gives 27 or
  // 28, never 29.
  if (facts.bigDifference) {
    remark.second = facts.capturesLastMoved ? kHintRecapture
                    : facts.otherCapture    ? kHintCaptureOnSquare
                    : facts.targetAttacked  ? kHintQuietMove
                                            : kHintPlain;
    return remark;
  }
  const bool captures = facts.capturesLastMoved || facts.otherCapture;
  if (!facts.clearHint && !captures)
    remark.second = kHintSavePiece;
  else
    remark.describe = true;
  return remark;
}

}  // namespace zh
