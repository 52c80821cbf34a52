/*
 * Turns the first move of the engine's best line into coach's words and square markers. The
 * constructor settles the hint, its value and whether it is clear. Analyse then asks the host for
 * one more line, picks the opening remarks from both values and marks a square where the remark
 * calls for it. The button methods work on the same position and hint, replacing the words, the
 * markers or both.
 */
#include "analysis/training/hint_session.h"

namespace zh {
namespace {

constexpr int kHintColour = 1;
constexpr int kWeakColour = 2;
constexpr int kAttackedColour = 3;
constexpr int kThreatSearchMessage = 200;

}  // namespace

HintSession::HintSession(HintHost& host, AnalysisRemarks& remarks, const Position& position,
                         const EvaluatedVariation& lines, const Move& opponentLast)
    : host_(host), remarks_(remarks), position_(position), opponentLast_(opponentLast), lines_(lines) {
  const int count = lines_.LineCount();
  if (count > 0 && lines_.LineAt(0).line.Count() > 0) {
    hint_ = lines_.LineAt(0).line.At(0);
    hint_.Complete(position_.board);
    hintValue_ = lines_.LineAt(0).value.GetComparable();
  }
  const int second = count > 1 ? lines_.LineAt(1).value.GetComparable() : 0;
  clearHint_ = IsClearHint(count, hintValue_, second);
}

// Without `append` the new words replace the old ones, even when the script says nothing.
void HintSession::Say(int event, const RemarkContext& context, bool append) {
  remarks_.Say(RemarkScript::Coach, event, context);
  const std::string said = remarks_.GetText();
  text_ = append && !text_.empty() ? text_ + " " + said : said;
}

void HintSession::Mark(SquareSet squares, int colour) {
  // Old markers go first, so the groups of two buttons never mix on the board.
  host_.ClearMarkers();
  for (int s = 0; s < 64; ++s)
    if (squares.Contains(s)) host_.ShowSquareMarker(s, colour);
}

void HintSession::Analyse() {
  // These words remain if there is no hint. Otherwise a first remark replaces them, while a second
  // remark without a first is added after them.
  Say(13, {}, false);
  if (hint_.IsNull()) return;
  EvaluatedVariation query;
  const bool answered = host_.Query(position_, kDescribeDepth, 1, query) && query.LineCount() > 0;
  // Without an answer the hint's own value stands in, so the two values compared below are equal.
  const int queryValue = answered ? query.LineAt(0).value.GetComparable() : hintValue_;
  const HintFacts facts = AskHintQuestions(position_, hint_, opponentLast_, queryValue, hintValue_, clearHint_);
  const HintRemark remark = ChooseHintRemark(facts);
  RemarkContext context;
  context.move = hint_;
  context.side = static_cast<int>(position_.side & 1);
  if (remark.first == kHintCastle) {
    Say(kHintCastle, context, false);
    host_.ShowSquareMarker(hint_.from, kHintColour);
    return;
  }
  RemarkContext named = context;
  if (remark.first == kHintPieceAttacked) {
    const int threatened = ThreatenedBy(position_, opponentLast_);
    // The value indexes the 64-square board next, so anything outside 0 to 63 ends the analysis
    // with the opening words kept.
    if (threatened < 0 || threatened > 63) return;
    named.square = threatened;
    named.piece = position_.board[threatened];
    Say(kHintPieceAttacked, named, false);
  }
  if (remark.second == kHintSavePiece) {
    // Uses the context that names the attacked piece; the other second remarks speak of the hint's
    // target square.
    Say(kHintSavePiece, named, true);
  } else if (remark.second != 0) {
    RemarkContext target = context;
    target.square = hint_.to;
    target.piece = position_.board[hint_.from];
    // The piece that moved last is the one taken back.
    if (remark.second == kHintRecapture) target.piece = position_.board[hint_.to];
    Say(remark.second, target, true);
    if (remark.second == kHintQuietMove) host_.ShowSquareMarker(hint_.to, kWeakColour);
  }
  if (remark.describe) {
    const MoveDescription d = DescribeMove(hint_);
    // A description square of 255 is not a board square, so the hint's starting square is marked
    // instead.
    host_.ShowSquareMarker(d.square != 255 ? d.square : hint_.from, kHintColour);
  }
}

MoveDescription HintSession::DescribeMove(const Move& move) {
  const MoveDescription d = DescribeHintMove(position_, move);
  RemarkContext context;
  context.piece = d.piece;
  context.square = d.square;
  context.side = static_cast<int>(position_.side & 1);
  Say(d.event, context, true);
  return d;
}

void HintSession::HintInWords() {
  RemarkContext context;
  context.move = hint_;
  Say(HintButtonEvent(clearHint_), context, false);
  host_.ClearMarkers();
  host_.ShowSquareMarker(hint_.from, kHintColour);
  host_.ShowSquareMarker(hint_.to, kHintColour);
}

void HintSession::Threats() {
  // Passing the move while in check would leave the king to be captured, so no search is made and
  // the game script answers.
  if (position_.IsInCheck()) {
    remarks_.Say(RemarkScript::Game, 46, {});
    text_ = remarks_.GetText();
    return;
  }
  host_.ShowMessage(kThreatSearchMessage);
  Position other = position_;
  // The opponent moves twice in a row here: side 0 becomes 1 and back. The en passant file is
  // cleared because that right belonged to the side that now passes.
  other.side ^= 1;
  other.epFile = 0;
  EvaluatedVariation query;
  // A failed search leaves the previous words in place.
  if (!host_.Query(other, host_.HintDepth(), 1, query) || query.LineCount() == 0) return;
  RemarkContext context;
  // An empty line leaves the threat unset, yet its value still chooses the event.
  if (query.LineAt(0).line.Count() > 0) context.threat = query.LineAt(0).line.At(0);
  Say(ThreatButtonEvent(false, query.LineAt(0).value.GetComparable(), hintValue_), context, false);
}

// These four change only the markers; the words stay.
void HintSession::MarkAttacked() { Mark(AttackedPieces(position_), kAttackedColour); }
void HintSession::MarkUndefended() { Mark(UndefendedAttackedPieces(position_), kWeakColour); }
void HintSession::MarkDefended() { Mark(DefendedAttackedPieces(position_), kHintColour); }
void HintSession::MarkHintGroup() { Mark(HintPieceGroup(position_, hint_), kHintColour); }

}  // namespace zh
