// The choices of the tutor and the hint, as pure functions over positions, moves and
// engine values: when the tutor speaks, which coach event explains a threat or a hint,
// and which squares the hint's buttons mark.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rules/move.h"
#include "core/rules/position.h"
#include "core/rules/square_set.h"

namespace zh {

// What the tutor does when the evaluation watch calls.
enum class TutorStep : uint8_t { kNothing, kMark, kCheck };

struct TutorGate {
  bool enabled = true;
  bool requested = false;
  bool tutorSet = false;
  bool engineToMove = false;
};

// Nothing unless every gate is open; then a check after more than 7 s of engine
// thinking (2 s with the friend mode), the tutor mark after more than 0.5 s.
TutorStep ChooseTutorStep(const TutorGate& gate, int thinkingHundredths, bool friendMode);

// The coach events of the tutor's opening remark for the main line's value seen from
// the user's side: none from -10 up, else 22 (below -199) or 21, then 23.
std::vector<int> TutorOpeningEvents(int userValue);

// A hint is clear with one line, or when the best two lines are more than 80 apart.
bool IsClearHint(int lineCount, int firstValue, int secondValue);

// The threat button: game event 46 in check, else 24 when the other side's best move
// keeps within 100 of the hint value, else 25.
int ThreatButtonEvent(bool inCheck, int threatValue, int hintValue);

// The hint button: 20 for a clear hint, else 19.
inline int HintButtonEvent(bool clearHint) { return clearHint ? 20 : 19; }

// The hint in words for one move of `position`.
struct MoveDescription {
  int event = 0;       // 15 capture, 16 target square, 17 piece kind, 18 piece and square
  int piece = 0;       // the captured piece (15), else the moving piece
  int square = 255;    // the square to mark, 255 none
  int kindMoves = 0;   // legal moves of pieces of the move's kind
  int targetMoves = 0; // legal moves to the move's target square
};
MoveDescription DescribeHintMove(const Position& position, const Move& move);

// Mark sets of the hint's buttons, all for the side to move of `position`.
// Its pieces that some legal capture of the other side would reach.
SquareSet AttackedPieces(const Position& position);
// Those of them that no piece of its own defends.
SquareSet UndefendedAttackedPieces(const Position& position);
// Its attacked pieces that a piece of its own defends.
SquareSet DefendedAttackedPieces(const Position& position);
// Its pieces of the hint move's kind.
SquareSet HintPieceGroup(const Position& position, const Move& hint);

// Where a threat comes from, seen from the user's last move.
enum class ThreatSource : uint8_t { kMovedPiece, kOpenedLine, kElsewhere };
// What hangs: the threat captures an undefended piece, a defended one, or nothing.
enum class ThreatHit : uint8_t { kUndefended, kDefended, kNone };
// How the depth-5 reply of the position after the user's move relates to the threat.
enum class ReplyKind : uint8_t { kSameAsThreat, kOtherCapture, kOtherQuiet, kNoReply };

struct ExplainFacts {
  ThreatHit hit = ThreatHit::kNone;
  ThreatSource source = ThreatSource::kElsewhere;
  ReplyKind reply = ReplyKind::kNoReply;  // asked only when nothing hangs
};

// The answers to the tutor's questions, in their order: does the threat hit a piece
// of the user, is that piece left undefended, does the threat come from the moved
// piece. `after` is the position after the user's move `userMove`.
ExplainFacts AskThreatQuestions(const Position& after, const Move& userMove, const Move& threat);
// The reply counts as the threat when it is the threat move or the two lines of the
// query are at most 80 apart.
ReplyKind ClassifyReply(const Move& reply, const Move& threat, int lineCount, int firstValue, int secondValue);
// Coach event 1 to 12 of the facts.
int ExplainEvent(const ExplainFacts& facts);

// The facts that choose the hint's opening remark.
struct HintFacts {
  bool castling = false;         // the hint castles
  bool answersThreat = false;    // it saves the piece the opponent attacked last
  bool bigDifference = false;    // query and hint values are 91 or more apart
  bool capturesLastMoved = false;
  bool otherCapture = false;
  bool targetAttacked = false;   // after the hint, the other side attacks its target
  bool clearHint = false;
};
// The square of the user's piece that the opponent's last move attacks (the most
// valuable, the first on a tie), 255 when none.
int ThreatenedBy(const Position& position, const Move& opponentLast);
HintFacts AskHintQuestions(const Position& position, const Move& hint, const Move& opponentLast, int queryValue,
                           int hintValue, bool clearHint);

// The remarks after the opening event 13: 26 for castling; 27 naming the threatened
// piece when the hint saves it, followed with a big difference by 28 (captures the
// last mover), 29 (another capture), 30 (quiet, target attacked) or 31 (quiet, target
// safe); otherwise 14 for an unclear quiet hint, else the move described in words.
// The coach's hint events that the opening remark chooses from.
inline constexpr int kHintPieceAttacked = 14;  // the opponent's last move attacked the piece
inline constexpr int kHintSavePiece = 26;      // the attacked piece must be saved
inline constexpr int kHintRecapture = 27;      // take back the piece that moved last
inline constexpr int kHintCaptureOnSquare = 28;
inline constexpr int kHintQuietMove = 29;      // a quiet move to the target square
inline constexpr int kHintCastle = 30;
inline constexpr int kHintPlain = 31;          // the target square is not attacked
struct HintRemark {
  int first = 0;   // 0 none
  int second = 0;  // 0 none
  bool describe = false;
};
HintRemark ChooseHintRemark(const HintFacts& facts);

}  // namespace zh
