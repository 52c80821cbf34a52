// The verbal move commentary: one short sentence for a candidate move of the game's
// current position, from the first rule of an ordered list that has something to say,
// with arrows and squares on the board's mark list that explain it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/eval_value.h"
#include "core/rules/game_move.h"
#include "core/rules/move.h"
#include "core/rules/position.h"
#include "core/rules/variation.h"

namespace zh {

class Chatter;
class ChessEngine;
class EcoTable;
class GameCursor;
class MarkList;

// The moves the tutor's engine would take from its book for the game.
class BookMoves {
 public:
  virtual ~BookMoves() = default;
  virtual std::vector<Move> GameBookMoves(const GameCursor& game) = 0;
};

// The book moves of an engine object: the move its book gives for the game, when the
// engine plays from its book at all.
class EngineBookMoves final : public BookMoves {
 public:
  explicit EngineBookMoves(ChessEngine& engine, EcoTable* eco = nullptr) : engine_(engine), eco_(eco) {}
  std::vector<Move> GameBookMoves(const GameCursor& game) override;

 private:
  ChessEngine& engine_;
  EcoTable* eco_;
};

// Which rule of DescribeMove spoke.
enum class CommentRule : uint8_t {
  kNone,
  kCheck,
  kMate,
  kExchangeCompletion,
  kReference,
  kBook,
  kCapture,
  kThreat,
  kMateThreat,
  kOpensDiagonals,
  kOpensFiles,
  kCastlingPrevention,
  kFirstMove,
  kPieceMove,
  kQueenExchange,
  kNewAttacks,
  kPawnStructure,
  kLoss,
  kBlunder,
  kMaterialGain,
};

// What a description said besides its text: the rule, the message ids and analysis
// events it used (in order) and the squares and pieces it named.
struct CommentReport {
  CommentRule rule = CommentRule::kNone;
  std::vector<int> messages;
  std::vector<int> events;
  std::vector<int> squares;
  std::vector<int> pieces;  // piece codes
  // The pawn-structure rule: the squares per side (0 white, 1 black).
  std::vector<int> pawnSquares[2];
  GameMove threat;  // the threat rule's move
};

class CommentObserver {
 public:
  virtual ~CommentObserver() = default;
  virtual void Described(const Move& candidate, const CommentReport& report) = 0;
};

// A candidate with the opponent's best reply after it and the reply's score.
struct ThreatValuedMove {
  Move candidate;
  GameMove threat;
  int32_t score = 0;
};

// Material of the commentary's own count: queen 900, rook 450, minor pieces 300,
// pawn 100, king 0.
int CommentaryPieceValue(int code);

// What the pawn move or pawn capture `move` (completed) from `before` does to the
// pawns: new passed, isolated or backward pawns per side; "" when nothing changed.
// The squares go into `report` when given.
std::string DescribePawnStructure(const Position& before, const Move& move, CommentReport* report);

enum class PreventedCastle : uint8_t { kNone, kShort, kLong };

// The opponent's castling that is a legal move before the candidate and no longer
// one after it; only for a candidate that is no king or pawn move, from a position
// without check, that gives no check. Short castling is named first.
PreventedCastle CastlingPrevented(const Position& before, const Move& candidate);

// A king step straight forward onto the side's 5th rank (black: the 4th).
bool IsKingAdvance(const Move& move, int side);

class MoveCommentator {
 public:
  static constexpr int kThreatDepth = 3;

  // `game` stands at the position whose candidates are described. The ECO table
  // defaults to the program's; the chatter composes the analysis events (none: the
  // event rules stay silent).
  MoveCommentator(GameCursor& game, BookMoves& book, Chatter* chatter, EcoTable* eco = nullptr);
  ~MoveCommentator();
  MoveCommentator(const MoveCommentator&) = delete;
  MoveCommentator& operator=(const MoveCommentator&) = delete;

  void SetReferenceLine(const EvaluatedVariation& line);
  // `line`: the candidate first, its value the candidate's score; `bestEval` the
  // best line's value. The marks are cleared first.
  std::string DescribeMove(const EvaluatedVariation& line, const EvalValue& bestEval, MarkList& marks);

  void SetObserver(CommentObserver* observer) { observer_ = observer; }
  // Small searches run so far.
  int SearchCount() const { return searches_; }
  int LastBookPly() const { return lastBookPly_; }

 private:
  struct Context;

  std::string Describe(Context& cx);
  std::string CheckRule(Context& cx);
  std::string ExchangeCompletion(Context& cx);
  std::string ReferenceRule(Context& cx, bool mateFlag);
  std::string BookRule(Context& cx);
  std::string CaptureRule(Context& cx);
  std::string ThreatRule(Context& cx);
  std::string MateThreatRule(Context& cx);
  std::string OpensDiagonalsRule(Context& cx) { return OpensLinesRule(cx, false); }
  std::string OpensFilesRule(Context& cx) { return OpensLinesRule(cx, true); }
  std::string OpensLinesRule(Context& cx, bool files);
  std::string CastlingPreventionRule(Context& cx);
  std::string FirstMoveRule(Context& cx);
  std::string PieceMoveRule(Context& cx);
  std::string QueenExchangeRule(Context& cx);
  std::string NewAttacksRule(Context& cx);
  std::string PawnStructureRule(Context& cx);
  std::string LossRemark(Context& cx);
  std::string BlunderRemark(Context& cx);
  std::string MaterialGainRule(Context& cx);

  std::string KingFirstMove(Context& cx);
  std::string QueenFirstMove(Context& cx);
  std::string BishopFirstMove(Context& cx);
  std::string RookFirstMove(Context& cx);
  std::string PawnFirstMove(Context& cx);
  std::string XRayRule(Context& cx);
  std::string MinorOrRookMove(Context& cx);
  std::string PawnMove(Context& cx);

  const ThreatValuedMove& FindThreat(const Position& after, const Move& candidate);
  bool MovedBefore(int square) const;
  std::string Message(Context& cx, int id);
  std::string Event(Context& cx, int event, std::string text);

  GameCursor& game_;
  BookMoves& book_;
  Chatter* chatter_;
  EcoTable* eco_;
  EvaluatedVariation referenceLine_;
  EvalValue referenceEval_;
  bool hasReference_ = false;
  std::vector<std::unique_ptr<ThreatValuedMove>> threatCache_;
  int16_t lastBookPly_ = 0;
  CommentObserver* observer_ = nullptr;
  int searches_ = 0;
};

}  // namespace zh
