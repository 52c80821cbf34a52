/*
 * Explains one candidate move in a short remark, adding square marks, arrows and a report of what
 * the remark rests on. DescribeMove checks the first move of the given line, works out the
 * positions and scores around it and puts them into a Context, which Describe passes through the
 * rules in a fixed order until one returns text. An empty string means that a rule has nothing to
 * say, and rules worded by the Chatter stay silent without one. Between calls the object keeps the
 * reference line, the ply of the last book remark and the threats already searched.
 */
#include "coach/move_commentator.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "shell/message_file.h"
#include "coach/chatter.h"
#include "coach/pawn_structure.h"
#include "coach/patterns.h"
#include "core/rules/exchange.h"
#include "core/rules/movelist.h"
#include "core/search/search_entry.h"
#include "core/services.h"
#include "database/eco_table.h"
#include "database/game/annotation_values.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"

namespace zh {

namespace {

constexpr uint8_t kSquareMark = 2;
constexpr uint8_t kThreatArrow = 3;

// The book rule is tried before ply 20, and later only while the last book remark is less than 6
// plies back: after one at ply 18 it is tried at 23 but no longer at 24.
constexpr int kBookPlyGap = 6;
constexpr int kBookPlyLimit = 20;

constexpr int kE1 = MakeSquare(4, 0), kG1 = MakeSquare(6, 0), kC1 = MakeSquare(2, 0);
constexpr int kE8 = MakeSquare(4, 7), kG8 = MakeSquare(6, 7), kC8 = MakeSquare(2, 7);

int SideOf(int code) {
  return ColourOf(code) ? 1 : 0;
}

// Emptiness is tested first, since an empty square has no type or side worth comparing.
bool IsPieceOf(const Board& board, int square, int side, int type) {
  return board[square] != kEmpty && TypeOf(board[square]) == type && SideOf(board[square]) == side;
}

// The position with `side` to move (no en-passant capture when the turn is switched).
Position WithSide(const Position& position, int side) {
  Position switched = position;
  if (static_cast<int>(switched.side) != side) {
    switched.side = static_cast<uint32_t>(side);
    switched.epFile = 0;
  }
  return switched;
}

MoveList LegalMoves(const Position& position) {
  MoveList moves;
  moves.GenerateLegal(position);
  return moves;
}

// Counts for either side, whoever is to move, because the turn is switched first.
int MovesFrom(const Position& position, int square, int side) {
  return LegalMoves(WithSide(position, side)).CountFromSquare(square);
}

// Moves from the square along files and ranks (straight) or along diagonals.
int LineMovesFrom(const Position& position, int square, int side, bool straight) {
  int count = 0;
  // A move that keeps neither file nor rank counts as diagonal, so the split is meaningful only
  // for queens, rooks and bishops.
  for (const MoveCode& code : LegalMoves(WithSide(position, side)))
    if (code.from == square && (FileOf(code.from) == FileOf(code.to) || RankOf(code.from) == RankOf(code.to)) == straight)
      ++count;
  return count;
}

bool HasMove(const MoveList& moves, int from, int to) {
  for (const MoveCode& code : moves)
    if (code.from == from && code.to == to) return true;
  return false;
}

// The side's own letter for a piece type ("N" for a knight), in the user's language.
std::string Letter(int code) {
  char letter = PieceLetter(code);
  // Used when the language has no letter of its own for the piece; types run from 1 for the king
  // to 6 for the pawn, so 3 gives N.
  if (letter == ' ') letter = " KQNBRP"[TypeOf(code) & 7];
  return std::string(1, letter);
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// Works on its own copy of the move, which may lack piece details, and trims trailing blanks so
// that a caller can add its own spacing.
std::string LongText(Move move, const Position& position) {
  move.CompleteFrom(position.board);
  std::string text = move.ToLongText();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

GameMove CompletedGameMove(const Move& move, const Position& position) {
  GameMove game = GameMove::FromSquares(move.from, move.to, (move.kind & kPromotion) ? move.promotion : 0);
  game.Complete(position);
  return game;
}

// Kings count 0, so a full starting army comes to 3800: 900 for the queen, 900 for the rooks, 1200
// for the minor pieces and 800 for the pawns. The thresholds of 1800 and 2000 used below are on
// this scale.
int CommentaryMaterial(const Board& board, int side) {
  int sum = 0;
  for (int s = 0; s < 64; ++s)
    if (board[s] != kEmpty && SideOf(board[s]) == side) sum += CommentaryPieceValue(board[s]);
  return sum;
}

// Plays the line's legal moves from `start`; `captures` gets the piece code taken
// by each move (0 none).
Position PlayLine(const Position& start, const Variation& line, std::vector<int>* captures) {
  Position position = start;
  for (int i = 0; i < line.Count(); ++i) {
    Move move = line.Moves()[i];
    // A line is played only as far as it stays legal, and the position reached up to there is the
    // result.
    if (!IsOnBoard(move.from) || !IsOnBoard(move.to) || !MoveList::IsLegalMove(position, move.from, move.to)) break;
    move.CompleteFrom(position.board);
    // Quiet moves add a 0, so entry i belongs to move i; MaterialGainRule tells the sides apart by
    // that index.
    if (captures) captures->push_back((move.kind & (kCapture | kEnPassant)) ? move.captured : 0);
    position.MakeMove(move);
  }
  return position;
}

constexpr int Forward(int side) {
  return side == 0 ? 1 : -1;
}

// Rank index seen from the side (0 its first rank).
constexpr int OwnRank(int side, int square) {
  // For black, rank index 6 becomes 1, which lets one test serve both colours.
  return side == 0 ? RankOf(square) : 7 - RankOf(square);
}

}  // namespace

// Masking with 7 drops the colour, so white and black codes give the same value. King and empty
// count 0, and a knight and a bishop are equal.
int CommentaryPieceValue(int code) {
  constexpr int kValues[8] = {0, 0, 900, 300, 300, 450, 100, 0};
  return kValues[code & 7];
}

// Compares what the opponent could play if it were their turn before the candidate with what they
// can play after it. Castling counts as prevented only if it was really available and has gone.
PreventedCastle CastlingPrevented(const Position& before, const Move& candidate) {
  Move move = candidate;
  move.CompleteFrom(before.board);
  const int type = TypeOf(move.piece);
  Position after = before;
  after.MakeMove(move);
  // King and pawn moves are not credited, and neither is a position with a check, since a check
  // rules out castling by itself.
  if (type == kKing || type == kPawn || type == kEmpty || before.IsInCheck() || after.IsInCheck())
    return PreventedCastle::kNone;
  const int opponent = before.side == 1 ? 0 : 1;
  const int king = opponent == 1 ? kE8 : kE1;
  const int shortTo = opponent == 1 ? kG8 : kG1, longTo = opponent == 1 ? kC8 : kC1;
  const uint8_t shortRight = opponent == 1 ? kBlackShort : kWhiteShort;
  const uint8_t longRight = opponent == 1 ? kBlackLong : kWhiteLong;
  const MoveList earlier = LegalMoves(WithSide(before, opponent));
  const MoveList later = LegalMoves(after);
  auto prevented = [&](uint8_t right, int to) {
    // A king moving from its home square to the g- or c-file can only be castling, so the two
    // squares identify the move.
    return (before.castling & right) != 0 && HasMove(earlier, king, to) && !HasMove(later, king, to);
  };
  // If both castlings are prevented, the short one is reported.
  if (prevented(shortRight, shortTo)) return PreventedCastle::kShort;
  if (prevented(longRight, longTo)) return PreventedCastle::kLong;
  return PreventedCastle::kNone;
}

// Neighbouring squares of a file differ by 1, so only a straight step forward passes: white's e4
// to e5 does, e4 to d5 does not.
bool IsKingAdvance(const Move& move, int side) {
  return move.to - move.from == Forward(side) && OwnRank(side, move.to) == 4;
}

// Compares the pawns before and after the move and describes the first kind of feature that is
// new, or returns an empty text. The move is played as given, so the caller completes it first;
// the report may be null.
std::string DescribePawnStructure(const Position& before, const Move& move, CommentReport* report) {
  Position after = before;
  after.MakeMove(move);
  PawnMap white[2], black[2];
  BuildPawnMaps(before.board, white[0], black[0]);
  BuildPawnMaps(after.board, white[1], black[1]);
  auto newly = [&](auto&& test) {
    std::array<uint64_t, 2> fresh{};
    for (int side = 0; side < 2; ++side) {
      PawnMap was, now;
      test(side, white[0], black[0], was);
      test(side, white[1], black[1], now);
      // Keeps the squares that have the feature now and did not have it before. The comparison is
      // by square, so a passed pawn that moves on is new on its new square.
      fresh[static_cast<size_t>(side)] = now.Word() & ~was.Word();
    }
    return fresh;
  };
  const auto passed = [](int side, const PawnMap& w, const PawnMap& b, PawnMap& out) { PassedPawns(side, w, b, out); };
  const auto isolated = [](int side, const PawnMap& w, const PawnMap& b, PawnMap& out) {
    IsolatedPawns(side == 0 ? w : b, out);
  };
  const auto backward = [](int side, const PawnMap& w, const PawnMap& b, PawnMap& out) {
    BackwardPawns(side, w, b, out);
  };
  // The order sets both priority and message number: passed before isolated before backward, as k
  // = 0, 1 and 2.
  const std::array<std::array<uint64_t, 2>, 3> tests = {newly(passed), newly(isolated), newly(backward)};
  for (int k = 0; k < 3; ++k) {
    const auto& fresh = tests[static_cast<size_t>(k)];
    if (fresh[0] == 0 && fresh[1] == 0) continue;
    std::string text;
    auto message = [&](int id) {
      if (report) report->messages.push_back(id);
      return GetMessageText(id);
    };
    if (fresh[0] != 0 && fresh[1] != 0) {
      // The 407 group speaks of both sides and the 410 group of one. A newly isolated black pawn
      // alone has k = 1 and gives messages 411 and 134. Separate statements keep the numbers in
      // the report in the order of the text.
      text = message(407 + k) + " ";
      text += message(133) + " ";
      text += message(443) + " ";
      text += message(134);
    } else {
      text = message(410 + k) + " ";
      text += message(fresh[0] != 0 ? 133 : 134);
    }
    // The side words carry their mnemonic marks in the message file.
    std::erase(text, '~');
    // Squares go into a list for each side and into the common list, which PawnStructureRule uses
    // for its marks.
    if (report)
      for (int side = 0; side < 2; ++side)
        for (int s = 0; s < 64; ++s)
          if (fresh[static_cast<size_t>(side)] >> s & 1) {
            report->pawnSquares[side].push_back(s);
            report->squares.push_back(s);
          }
    return text;
  }
  return {};
}

// What the rules share during one DescribeMove call. It refers to that call's arguments and must
// not outlive it; the report and the marks are wiped between rules, the rest stays as computed.
struct MoveCommentator::Context {
  const EvaluatedVariation& line;
  const EvalValue& best;
  MarkList& marks;
  Position before;
  Position after;
  Move move;  // completed from `before`
  int mover = 0;
  int ply = 0;
  const GameMove* prev = nullptr;
  int b = 0;           // best line, comparable, white's view
  int c = 0;           // candidate, comparable, white's view
  // The distance between the two scores without a sign: a best of 120 and a candidate of 30 give
  // 90.
  int d = 0;           // the candidate's loss
  int moverScore = 0;  // the candidate's score for the mover
  CommentReport report;

  int Type() const { return TypeOf(move.piece); }
  bool Captures() const { return (move.kind & (kCapture | kEnPassant)) != 0; }
  // A mark with equal start and end squares stands for the square itself, where an arrow has two
  // different ones.
  void MarkSquare(int square) { marks.AddMark(Mark{kSquareMark, static_cast<uint8_t>(square), static_cast<uint8_t>(square)}); }
};

// Answers at most one move, and none when the engine has no book or its book is switched off.
// Without an opening table the book is asked with code 0.
std::vector<Move> EngineBookMoves::GameBookMoves(const GameCursor& game) {
  if (engine_.Book == nullptr || !engine_.Params.BookOn) return {};
  EcoTable* eco = eco_ != nullptr ? eco_ : CurrentEcoTable();
  const uint16_t code = eco != nullptr ? eco->Classify(game, true) : 0;
  const Move move = engine_.Book->GameBookMove(game, code);
  if (move.IsNull()) return {};
  return {move};
}

MoveCommentator::MoveCommentator(GameCursor& game, BookMoves& book, Chatter* chatter, EcoTable* eco)
    : game_(game), book_(book), chatter_(chatter), eco_(eco) {
  threatCache_.reserve(256);
}

MoveCommentator::~MoveCommentator() = default;

// From now on Describe also tries the reference rule. ReferenceRule treats the line's first move
// as the opponent's, so the line should start with a move of the side that is not to move.
void MoveCommentator::SetReferenceLine(const EvaluatedVariation& line) {
  referenceLine_ = line;
  referenceEval_ = line.value;
  hasReference_ = true;
}

// Reading a message also notes its number in the report, so a rule must not fetch one it does not
// use.
std::string MoveCommentator::Message(Context& cx, int id) {
  cx.report.messages.push_back(id);
  return GetMessageText(id);
}

// The event is noted only if the Chatter found words for it; an empty text stays empty, and
// Describe goes on to the next rule.
std::string MoveCommentator::Event(Context& cx, int event, std::string text) {
  if (!text.empty()) cx.report.events.push_back(event);
  return text;
}

std::string MoveCommentator::DescribeMove(const EvaluatedVariation& line, const EvalValue& bestEval, MarkList& marks) {
  // Cleared before any early return, so marks from an earlier candidate never stay on the board.
  marks.Clear();
  // The values follow the order of the fields in Context, so a field added there needs its place
  // here too.
  Context cx{line, bestEval, marks, game_.GetPosition(), {}, {}, 0, 0, nullptr, 0, 0, 0, 0, {}};
  if (line.Count() == 0) return {};
  cx.move = line.Moves()[0];
  // A candidate that is no legal move here has nothing to be said about it.
  if (!IsOnBoard(cx.move.from) || !IsOnBoard(cx.move.to) || !MoveList::IsLegalMove(cx.before, cx.move.from, cx.move.to))
    return {};
  cx.move.CompleteFrom(cx.before.board);
  cx.after = cx.before;
  cx.after.MakeMove(cx.move);
  cx.mover = cx.before.side == 1 ? 1 : 0;
  cx.ply = game_.Ply();
  // Null at the start of the game, which switches the exchange rule off.
  cx.prev = cx.ply > 0 ? game_.GetMove(cx.ply - 1) : nullptr;
  cx.b = bestEval.GetComparable();
  cx.c = line.value.GetComparable();
  cx.d = std::abs(cx.b - cx.c);
  // Unlike b and c this is seen from the mover, so it can be compared with the score of a threat
  // search.
  cx.moverScore = line.value.GetComparableFor(cx.mover == 1);
  std::string text = Describe(cx);
  // Told about silent results too, with a report that names no rule; candidates rejected above are
  // not passed on.
  if (observer_ != nullptr) observer_->Described(cx.move, cx.report);
  return text;
}

// The early cases are decisive: a check, a mate score or a loss of 90 and more ends the search
// even if nothing is said. Only moves that cost less reach the book rule and the table of
// positional rules.
std::string MoveCommentator::Describe(Context& cx) {
  auto spoke = [&](CommentRule rule, std::string text) {
    // A rule already noted is kept, which lets CaptureRule credit the pawn structure instead of
    // itself.
    if (!text.empty() && cx.report.rule == CommentRule::kNone) cx.report.rule = rule;
    return text;
  };
  if (cx.before.IsInCheck()) return spoke(CommentRule::kCheck, CheckRule(cx));
  if (cx.line.value.kind == kEvalMate) {
    // If the best move leads to mate as well, the candidate is nothing special and gets the plain
    // message.
    if (cx.best.kind == kEvalMate) return spoke(CommentRule::kMate, Message(cx, 404));
    return spoke(CommentRule::kMate, Event(cx, 143, chatter_ ? chatter_->SayEvent143(cx.mover) : std::string()));
  }
  if (cx.prev != nullptr && cx.d <= 99 && cx.Captures())
    if (std::string text = ExchangeCompletion(cx); !text.empty()) return spoke(CommentRule::kExchangeCompletion, text);
  // Without a mate in the reference, the best score must differ from it by more than 110 and the
  // candidate must lose less than 80. With a best of 20 and a reference of -150 the gap is 170, so
  // the rule is tried.
  if (hasReference_) {
    std::string text;
    if (referenceEval_.kind == kEvalMate)
      text = ReferenceRule(cx, true);
    else if (cx.d < 80 && std::abs(cx.b - referenceEval_.GetComparable()) > 110)
      text = ReferenceRule(cx, false);
    if (!text.empty()) return spoke(CommentRule::kReference, text);
    cx.report = {};
  }
  if (cx.d >= 90) {
    // A score that looks like a loss may only reflect material changing hands along the line, so
    // that explanation is tried before the move is called bad.
    if (std::string text = MaterialGainRule(cx); !text.empty()) return spoke(CommentRule::kMaterialGain, text);
    cx.report = {};
    return spoke(CommentRule::kBlunder, BlunderRemark(cx));
  }
  if (cx.ply - lastBookPly_ < kBookPlyGap || cx.ply < kBookPlyLimit) {
    if (std::string text = BookRule(cx); !text.empty()) {
      // Remembered only when the rule spoke, which is what keeps the book rule open beyond ply 20.
      lastBookPly_ = static_cast<int16_t>(cx.ply);
      return spoke(CommentRule::kBook, text);
    }
  }
  struct Step {
    CommentRule rule;
    std::string (MoveCommentator::*run)(Context&);
  };
  // Tried from top to bottom, so the order is the priority. The remark on the size of the loss
  // stands last because it fits almost any move and would hide the others.
  static constexpr Step kSteps[] = {
      {CommentRule::kCapture, &MoveCommentator::CaptureRule},
      {CommentRule::kThreat, &MoveCommentator::ThreatRule},
      {CommentRule::kMateThreat, &MoveCommentator::MateThreatRule},
      {CommentRule::kOpensDiagonals, &MoveCommentator::OpensDiagonalsRule},
      {CommentRule::kOpensFiles, &MoveCommentator::OpensFilesRule},
      {CommentRule::kCastlingPrevention, &MoveCommentator::CastlingPreventionRule},
      {CommentRule::kFirstMove, &MoveCommentator::FirstMoveRule},
      {CommentRule::kPieceMove, &MoveCommentator::PieceMoveRule},
      {CommentRule::kQueenExchange, &MoveCommentator::QueenExchangeRule},
      {CommentRule::kNewAttacks, &MoveCommentator::NewAttacksRule},
      {CommentRule::kPawnStructure, &MoveCommentator::PawnStructureRule},
      {CommentRule::kLoss, &MoveCommentator::LossRemark},
  };
  for (const Step& step : kSteps) {
    // What a silent rule noted or marked does not stay.
    cx.report = {};
    cx.marks.Clear();
    if (std::string text = (this->*step.run)(cx); !text.empty()) return spoke(step.rule, text);
  }
  cx.report = {};
  return {};
}

// Says how the candidate answers the check, by its relation to the checking piece and the king.
std::string MoveCommentator::CheckRule(Context& cx) {
  const int king = cx.mover == 0 ? cx.before.whiteKing : cx.before.blackKing;
  std::string text = Message(cx, 388) + " - ";
  const SquareSet checkers = IsOnBoard(king) ? cx.before.board.GetAttackers(king, 1 - cx.mover) : SquareSet{};
  if (checkers.IsEmpty()) return text + "error";
  // With two checkers the first one found stands for both.
  const int checker = checkers.First();
  cx.report.squares = {checker, king};
  MoveSquareRelation relation;
  relation.Compute(checker, king, CompletedGameMove(cx.move, cx.before), cx.before);
  // A move between the two squares blocks, one from the second square takes the king away, and one
  // to the first square captures the checker.
  switch (relation.GetKind()) {
    case MoveSquareRelation::kBetween:
      return text + Message(cx, 391);
    case MoveSquareRelation::kFromSecond:
      return text + Message(cx, 389);
    case MoveSquareRelation::kToSquare:
      return text + Message(cx, 390);
    default:
      return text + "error";
  }
}

// Looks for the end of an exchange that began in the game. It steps back to before the captures
// and compares that material with the material at the end of the candidate's line.
std::string MoveCommentator::ExchangeCompletion(Context& cx) {
  GameCursor walk(game_);
  int quiet = 0;
  while (walk.Ply() > 0 && quiet < 4) {
    const GameMove* move = walk.GetMove(walk.Ply() - 1);
    if (move == nullptr) break;
    // A capture sets the count back to 0, so the walk passes over a whole run of captures and
    // stops after four quiet plies in a row or at the start of the game.
    quiet = move->IsCapture() || move->captured != 0 ? 0 : quiet + 1;
    walk.Back(false);
  }
  const int there = MaterialBalance(walk.GetPosition().board);
  const int afterLine = MaterialBalance(PlayLine(cx.before, cx.line, nullptr).board);
  // The line must restore the earlier balance, and the present one must differ from it. If
  // material was level, a knight is now missing and the line wins one back, the exchange is
  // completed; if nothing is missing, there is nothing to complete.
  if (there != afterLine || there == MaterialBalance(cx.before.board)) return {};
  return Message(cx, cx.Captures() ? 405 : 406);
}

// Explains the candidate as an answer to the first move of the reference line, by how it relates
// to the two squares of that move.
std::string MoveCommentator::ReferenceRule(Context& cx, bool mateFlag) {
  if (referenceLine_.Count() == 0) return {};
  const Move reference = referenceLine_.Moves()[0];
  if (!IsOnBoard(reference.from) || !IsOnBoard(reference.to)) return {};
  MoveSquareRelation relation;
  relation.Compute(reference.from, reference.to, CompletedGameMove(cx.move, cx.before), cx.before);
  int id = 0;
  switch (relation.GetKind()) {
    case MoveSquareRelation::kAttacksSecond: id = 398; break;
    case MoveSquareRelation::kUncovers:
      // Uncovering counts only if the piece behind is worth at least as much as the piece that
      // moved away.
      if (CommentaryPieceValue(relation.pieceBehind) >= CommentaryPieceValue(cx.move.piece)) id = 397;
      break;
    case MoveSquareRelation::kUncoversKing: id = 396; break;
    case MoveSquareRelation::kBetween: id = 395; break;
    case MoveSquareRelation::kFromSecond: id = 393; break;
    case MoveSquareRelation::kToSquare: id = 394; break;
    default: break;
  }
  if (id == 0) return {};
  cx.report.squares = {reference.from, reference.to};
  // Fetched in a statement of its own, so the number of the opening words is noted before that of
  // the relation.
  const std::string head = Message(cx, mateFlag ? 392 : 41);
  return head + " " + LongText(reference, WithSide(cx.before, 1 - cx.mover)) + " " + Message(cx, id);
}

// Knows two cases: the candidate is a book move, or the position after it is found in the opening
// table.
std::string MoveCommentator::BookRule(Context& cx) {
  EcoTable* eco = eco_ != nullptr ? eco_ : CurrentEcoTable();
  auto name = [](uint16_t code) {
    std::string text = code != 0 ? GetOpeningName(code) : std::string();
    // The text service answers "NOECO" for a code without a name.
    return text.starts_with(kNoText) || text == "NOECO" ? std::string() : text;
  };
  bool isBook = false;
  // Compared with the book moves for the present position, before the candidate is played.
  for (const Move& move : book_.GameBookMoves(game_)) isBook = isBook || move.Equals(cx.move);
  if (isBook) {
    // In the first six plies a general message is enough; later the opening is named, and a book
    // move without a name gets no remark.
    if (cx.ply < 6) return Message(cx, 402);
    const std::string opening = eco != nullptr ? name(eco->Classify(game_, true)) : std::string();
    return opening.empty() ? std::string() : opening + " (book)";
  }
  if (eco == nullptr) return {};
  const int entry = eco->Find(cx.after);
  if (entry < 0) return {};
  // From ply 8 the opening found is named, from ply 3 to 7 a general message is given, and before
  // that nothing is said.
  if (cx.ply > 7) return name(eco->Entry(entry).value);
  if (cx.ply >= 3) return Message(cx, 403);
  return {};
}

std::string MoveCommentator::CaptureRule(Context& cx) {
  if (!cx.Captures()) return {};
  if (cx.Type() == kPawn)
    if (std::string text = PawnStructureRule(cx); !text.empty()) {
      // Set here so that Describe credits the pawn structure, though the text came through the
      // capture rule.
      cx.report.rule = CommentRule::kPawnStructure;
      return text;
    }
  // Drops whatever the pawn structure attempt noted before the plain capture remark is built.
  cx.report = {};
  cx.marks.Clear();
  cx.report.pieces = {cx.move.piece, cx.move.captured};
  // Taking a piece of the mover's own type is worded as a trade, any other capture as a plain one.
  return Message(cx, TypeOf(cx.move.captured) == cx.Type() ? 399 : 400);
}

// Searches once per candidate and keeps the result. Entries are keyed by the move alone, so they
// hold only for the position they were searched in. Each entry has its own allocation, so the
// returned reference survives growth of the list.
const ThreatValuedMove& MoveCommentator::FindThreat(const Position& after, const Move& candidate) {
  for (const auto& entry : threatCache_)
    if (entry->candidate.Equals(candidate)) return *entry;
  auto entry = std::make_unique<ThreatValuedMove>();
  entry->candidate = candidate;
  // The mover to move again: what the candidate threatens.
  entry->score = MiniSearchBestMove(WithSide(after, after.side == 1 ? 0 : 1), entry->threat, kThreatDepth);
  ++searches_;
  // Grows by a third, but by at least 10 entries: a full list of 256 gets room for 341.
  if (threatCache_.size() == threatCache_.capacity())
    threatCache_.reserve(threatCache_.capacity() + std::max<size_t>(10, threatCache_.capacity() / 3));
  threatCache_.push_back(std::move(entry));
  return *threatCache_.back();
}

// Lets the mover move twice and names the second move if it gains enough. Captures and checks are
// left to other rules; after a check the mover could not be given another turn, since the enemy
// king would stand attacked.
std::string MoveCommentator::ThreatRule(Context& cx) {
  if (cx.Captures() || cx.moverScore < -299 || cx.after.IsInCheck()) return {};
  const ThreatValuedMove& threat = FindThreat(cx.after, cx.move);
  // The second move must be worth over 150 more than the candidate itself. With a candidate at 20,
  // a threat worth 320 gains 300 and passes, while one worth 170 does not.
  if (threat.threat.IsEmpty() || threat.threat.IsNull() || threat.score - cx.moverScore <= 150) return {};
  const std::string notation = threat.threat.LongText();
  std::string text;
  int event = 198;
  // From 5001 up the event is 196, below 251 it is 197, and the range between keeps 198.
  if (threat.score >= 5001)
    event = 196;
  else if (threat.score < 251)
    event = 197;
  if (chatter_ != nullptr)
    text = event == 196 ? chatter_->SayEvent196(cx.mover, notation)
           : event == 197 ? chatter_->SayEvent197(cx.mover, notation)
                          : chatter_->SayEvent198(cx.mover, notation);
  if (text.empty()) return {};
  cx.report.threat = threat.threat;
  cx.report.squares = {threat.threat.from, threat.threat.to};
  cx.marks.AddMark(Mark{kThreatArrow, threat.threat.from, threat.threat.to});
  return Event(cx, event, text);
}

// Speaks when the candidate gives check; a loss of 30 or more picks the other message.
std::string MoveCommentator::MateThreatRule(Context& cx) {
  if (!cx.after.IsInCheck()) return {};
  return Message(cx, cx.d > 29 ? 420 : 419);
}

// Finds the mover's pieces that stay where they are and gain moves because the candidate cleared a
// line for them.
std::string MoveCommentator::OpensLinesRule(Context& cx, bool files) {
  const int slider = files ? kRook : kBishop;
  std::vector<std::string> named;
  for (int s = 0; s < 64; ++s) {
    const int code = cx.after.board[s];
    if (s == cx.move.to || code == kEmpty || SideOf(code) != cx.mover) continue;
    if (TypeOf(code) != slider && TypeOf(code) != kQueen) continue;
    // A piece that was not on this square before has moved itself, as the rook does in castling,
    // so it gained nothing from the candidate.
    if (cx.before.board[s] != code) continue;
    // On files and ranks at least three more moves are needed, on diagonals a single one is
    // enough.
    const int least = files ? 2 : 0;
    // A queen opens the lines of the kind asked for, and gains moves in all.
    if (LineMovesFrom(cx.after, s, cx.mover, files) - LineMovesFrom(cx.before, s, cx.mover, files) <= least ||
        MovesFrom(cx.after, s, cx.mover) - MovesFrom(cx.before, s, cx.mover) <= least)
      continue;
    named.push_back(Letter(code) + SquareName(s));
    cx.report.squares.push_back(s);
    cx.report.pieces.push_back(code);
    cx.MarkSquare(s);
  }
  if (named.empty()) return {};
  return Message(cx, files ? 414 : 413) + " " + Join(named, ", ");
}

std::string MoveCommentator::CastlingPreventionRule(Context& cx) {
  const PreventedCastle prevented = CastlingPrevented(cx.before, cx.move);
  if (prevented == PreventedCastle::kNone || chatter_ == nullptr) return {};
  const bool isShort = prevented == PreventedCastle::kShort;
  return Event(cx, isShort ? 212 : 213, chatter_->SayAnalysisEvent212or213(cx.mover, isShort));
}

// If an earlier move ended on the square, the piece there has already moved; a piece still waiting
// for its first move can have had no such arrival.
bool MoveCommentator::MovedBefore(int square) const {
  for (int ply = 0; ply < game_.Ply(); ++ply)
    if (const GameMove* move = game_.GetMove(ply); move != nullptr && move->to == square) return true;
  return false;
}

std::string MoveCommentator::FirstMoveRule(Context& cx) {
  if (MovedBefore(cx.move.from)) {
    // Moving the same piece again is mentioned only while development is below 9; beyond that
    // PieceMoveRule takes over.
    if (DevelopmentScore(cx.before, cx.mover) < 9) return Message(cx, 401);
    return {};
  }
  switch (cx.Type()) {
    case kKing: return KingFirstMove(cx);
    case kQueen: return QueenFirstMove(cx);
    case kKnight:
      // After ply 19 the square no longer matters; before that a knight on the a- or h-file gets
      // its own message.
      if (cx.ply > 19) return Message(cx, 433);
      return Message(cx, FileOf(cx.move.to) == 0 || FileOf(cx.move.to) == 7 ? 431 : 432);
    case kBishop: return BishopFirstMove(cx);
    case kRook: return RookFirstMove(cx);
    case kPawn: return PawnFirstMove(cx);
    default: return {};
  }
}

std::string MoveCommentator::KingFirstMove(Context& cx) {
  const int opponent = 1 - cx.mover;
  // With the opponent below 1800 there is too little left to threaten the king, so its safety is
  // not discussed.
  if (CommentaryMaterial(cx.before.board, opponent) < 1800) return {};
  const int enemyKing = opponent == 1 ? cx.before.blackKing : cx.before.whiteKing;
  // Without a known enemy king the e-file is assumed, which never counts as castling on opposite
  // sides.
  const int enemyFile = IsOnBoard(enemyKing) ? FileOf(enemyKing) : 4;
  const int kingSide = KingShelterScore(cx.before.board, kKingSide, cx.mover);
  const int queenSide = KingShelterScore(cx.before.board, kQueenSide, cx.mover);
  const uint8_t rights = cx.mover == 0 ? (kWhiteShort | kWhiteLong) : (kBlackShort | kBlackLong);
  const bool bothRights = (cx.before.castling & rights) == rights;
  if (cx.move.kind & (kWhiteLongCastle | kBlackLongCastle)) {
    if (enemyFile >= 6) return Message(cx, 421);
    // Questions the choice only if the other wing was better by at least 3 and still available:
    // shelters of 10 and 7 with both rights give 424, while 9 and 7 give 422.
    return Message(cx, kingSide - queenSide > 2 && bothRights ? 424 : 422);
  }
  if (cx.move.kind & (kWhiteShortCastle | kBlackShortCastle)) {
    if (enemyFile <= 2) return Message(cx, 421);
    // The mirror case for short castling: 6 against 9 is a difference of -3 and, with both rights,
    // gives 423.
    return Message(cx, kingSide - queenSide > -3 || !bothRights ? 422 : 423);
  }
  // Without castling, a king move matters only if at least one wing offered good shelter.
  if (std::max(kingSide, queenSide) < 8) return {};
  return Message(cx, FileOf(cx.move.to) == 3 || FileOf(cx.move.to) == 4 ? 425 : 426);
}

std::string MoveCommentator::QueenFirstMove(Context& cx) {
  if (std::string text = XRayRule(cx); !text.empty()) return text;
  if (cx.ply >= 20) return {};
  // The judgement rests on the queen's mobility; a remark on development follows when that score
  // is 6 or lower, with separate messages for 4 to 6 and for 3 or less.
  std::string text = Message(cx, MobilityChange(cx.before, cx.move) < 2 ? 428 : 427);
  const int development = DevelopmentScore(cx.before, cx.mover);
  if (development >= 4 && development <= 6)
    text += " - " + Message(cx, 430);
  else if (development <= 3)
    text += " - " + Message(cx, 429);
  return text;
}

std::string MoveCommentator::BishopFirstMove(Context& cx) {
  if (std::string text = XRayRule(cx); !text.empty()) return text;
  if (cx.ply > 29) return Message(cx, 435);
  std::string text = Message(cx, 434);
  const Board& board = cx.after.board;
  const int side = cx.mover;
  const int to = cx.move.to;
  const int third = side == 0 ? 2 : 5;  // the rank in front of the fianchetto square
  const int second = side == 0 ? 1 : 6;
  // A bishop on b2 or g2 behind its own pawn on b3 or g3, or the mirror squares for black.
  if ((to == MakeSquare(1, second) && IsPieceOf(board, MakeSquare(1, third), side, kPawn)) ||
      (to == MakeSquare(6, second) && IsPieceOf(board, MakeSquare(6, third), side, kPawn)))
    return text + ": " + "fianchetto";
  for (const int file : {3, 4}) {
    const int pawn = MakeSquare(file, second);
    // A bishop on d3 or e3 stands in front of its own pawn on d2 or e2, so that pawn is named and
    // marked as blocked.
    if (to == MakeSquare(file, third) && IsPieceOf(board, pawn, side, kPawn)) {
      static constexpr const char* kNames[2][2] = {{" d2", " e2"}, {" d7", " e7"}};
      cx.report.squares.push_back(pawn);
      cx.MarkSquare(pawn);
      return text + ", " + Message(cx, 436) + kNames[side][file - 3];
    }
  }
  return text;
}

std::string MoveCommentator::RookFirstMove(Context& cx) {
  if (std::string text = XRayRule(cx); !text.empty()) return text;
  const int side = cx.mover;
  const Board& board = cx.before.board;
  const int kingSide = KingShelterScore(board, kKingSide, side);
  const int queenSide = KingShelterScore(board, kQueenSide, side);
  const int fromFile = FileOf(cx.move.from), toFile = FileOf(cx.move.to);
  // Up to ply 29, a rook leaving its corner file gives up a castling right that still exists,
  // which is remarked on if the shelter on that wing scores above 8.
  if (cx.ply <= 29) {
    const uint8_t longRight = side == 0 ? kWhiteLong : kBlackLong;
    const uint8_t shortRight = side == 0 ? kWhiteShort : kBlackShort;
    if (fromFile == 0 && toFile != 0 && (cx.before.castling & longRight) && queenSide > 8 && kingSide < 8)
      return Message(cx, 426) + " (0-0-0)";
    if (fromFile == 7 && toFile != 7 && (cx.before.castling & shortRight) && kingSide > 8)
      return Message(cx, 426) + " (0-0)";
  }
  const int back = side == 0 ? 0 : 7;
  if (RankOf(cx.move.to) != back) return {};
  // A pawn directly in front, of either colour, leaves the rook nothing to do on the file, so
  // nothing is said.
  if (TypeOf(cx.after.board[cx.move.to + Forward(side)]) == kPawn) return {};
  if (IsOpenFile(cx.after.board, toFile)) return Message(cx, 437);
  if (IsHalfOpenFile(cx.after.board, side, toFile)) return Message(cx, 438);
  return Message(cx, 439);
}

std::string MoveCommentator::PawnFirstMove(Context& cx) {
  const int side = cx.mover;
  const Board& board = cx.before.board;
  const int file = FileOf(cx.move.from);
  const int second = side == 0 ? 1 : 6;
  const bool centreHome =
      IsPieceOf(board, MakeSquare(3, second), side, kPawn) || IsPieceOf(board, MakeSquare(4, second), side, kPawn);
  const int home = side == 0 ? 0 : 7;
  const bool bishopC = IsPieceOf(board, MakeSquare(2, home), side, kBishop);
  const bool bishopF = IsPieceOf(board, MakeSquare(5, home), side, kBishop);
  // Complains about a side pawn while development is below 10 and a centre pawn is still at home.
  // The b- and g-pawns are excused when they open the way for a bishop on its first square.
  if (DevelopmentScore(cx.before, side) < 10 && file != 3 && file != 4 && centreHome && !(file == 1 && bishopC) &&
      !(file == 6 && bishopF))
    return Message(cx, 440);
  // A centre pawn that advances two squares is praised only if no enemy pawn stands where it could
  // capture it.
  if ((file == 3 || file == 4) && (cx.move.kind & kDoubleStep)) {
    bool attacked = false;
    for (const int df : {-1, 1}) {
      const int f = file + df, r = RankOf(cx.move.to) + Forward(side);
      if (f >= 0 && f < 8 && r >= 0 && r < 8 && IsPieceOf(cx.after.board, MakeSquare(f, r), 1 - side, kPawn))
        attacked = true;
    }
    if (!attacked) return Message(cx, 441);
  }
  return Message(cx, 442);
}

// Looks along the lines of the moved piece for two enemy pieces in a row with the more valuable
// one behind.
std::string MoveCommentator::XRayRule(Context& cx) {
  const int type = cx.Type();
  if (type != kQueen && type != kBishop && type != kRook) return {};
  const Board& board = cx.after.board;
  const int from = cx.move.to;
  // These constants are bounds in one table of directions, with the diagonals ahead of the
  // straight ones: the bishop uses the first part, the rook the second and the queen both.
  const int first = type == kRook ? kStraightSteps : kDiagonalSteps;
  const int last = type == kBishop ? kStraightSteps : kKingSteps;
  for (int k = first; k < last; ++k) {
    const Step step = kSteps[k];
    int s = from;
    int front = -1;
    // The edge flag is tested before each step, so the walk never leaves the board.
    while ((kEdgeFlags[s] & step.mask) == 0) {
      s += step.delta;
      if (board[s] == kEmpty) continue;
      if (SideOf(board[s]) == cx.mover) break;
      if (front < 0) {
        front = s;
        continue;
      }
      // This is the second enemy piece on the line. A bishop looking through a knight at a rook
      // qualifies with 450 against 300, a bishop behind a knight does not, and the walk ends here
      // either way.
      const int behind = board[s];
      if (TypeOf(behind) != kKing && TypeOf(board[front]) != kKing &&
          CommentaryPieceValue(behind) > CommentaryPieceValue(board[front])) {
        // Takes the front piece away and asks whether the capture behind it would be legal, which
        // excludes a moved piece that is pinned.
        Position through = WithSide(cx.after, cx.mover);
        through.board[front] = kEmpty;
        if (MoveList::IsLegalMove(through, from, s) && chatter_ != nullptr) {
          cx.report.squares = {front, s};
          cx.report.pieces = {board[front], behind};
          // The remark names the piece that attacks, on the square it moved to.
          return Event(cx, 211, chatter_->SayAnalysisEvent211(board[from], from, cx.mover));
        }
      }
      break;
    }
  }
  return {};
}

std::string MoveCommentator::PieceMoveRule(Context& cx) {
  // Pieces on their first move belong to FirstMoveRule; for the others that rule has stayed silent
  // because development is already at 9 or more.
  if (!MovedBefore(cx.move.from)) return {};
  const int side = cx.mover;
  switch (cx.Type()) {
    case kKing: {
      // The king's advance is worth a word only when the mover's pieces come to less than 900.
      if (cx.before.GetMaterialSum(side, false) >= 900 || !IsKingAdvance(cx.move, side)) return {};
      return chatter_ ? Event(cx, 210, chatter_->SayAnalysisEvent210(cx.move.piece, side)) : std::string();
    }
    case kQueen: {
      if (std::string text = XRayRule(cx); !text.empty()) return text;
      const int change = MobilityChange(cx.before, cx.move);
      // A change of three moves either way is too small to mention; the same limits hold for the
      // other pieces in MinorOrRookMove.
      if (change > 3 && chatter_) return Event(cx, 216, chatter_->SayAnalysisEvent216(cx.move.piece));
      if (change < -3 && chatter_) return Event(cx, 215, chatter_->SayAnalysisEvent215(cx.move.piece));
      const int enemyKing = side == 0 ? cx.after.blackKing : cx.after.whiteKing;
      if (CommentaryMaterial(cx.before.board, side) > 2000 && IsOnBoard(enemyKing) &&
          ManhattanDistance(cx.move.to, enemyKing) < 5)
        return Message(cx, 445);
      return {};
    }
    case kKnight:
    case kBishop:
    case kRook: return MinorOrRookMove(cx);
    case kPawn: return PawnMove(cx);
    default: return {};
  }
}

// Goes from the most concrete feature to the vaguest: an attack through a piece, an outpost, a
// blockade, rook lines, mobility and finally a central knight.
std::string MoveCommentator::MinorOrRookMove(Context& cx) {
  const int side = cx.mover, type = cx.Type(), to = cx.move.to;
  if (type != kKnight)
    if (std::string text = XRayRule(cx); !text.empty()) return text;
  const Board& board = cx.after.board;
  if (chatter_ != nullptr) {
    if (IsOutpost(to, side, board)) {
      cx.report.squares = {to};
      return Event(cx, 202, chatter_->SayEvent202(cx.move.piece, to));
    }
    int pawn = -1;
    if (IsBlockadeOfWeakPawn(to, side, board, pawn)) {
      cx.report.squares = {to, pawn};
      // The rank of the blockaded pawn is seen from the mover, so 3 or less means an enemy pawn
      // that has crossed into the mover's half.
      if (OwnRank(side, pawn) <= 3) return Event(cx, 203, chatter_->SayEvent203(cx.move.piece, to));
      return Event(cx, 204, chatter_->SayEvent204(cx.move.piece, to));
    }
  }
  const int change = MobilityChange(cx.before, cx.move);
  if (type == kRook) {
    // A rook reaching the seventh rank from more than one rank away; a step from the sixth does
    // not count.
    if (OwnRank(side, to) == 6 && std::abs(RankOf(to) - RankOf(cx.move.from)) > 1) return Message(cx, 450);
    // A rook that shifts along its rank must also gain mobility before its new file is mentioned.
    if (RankOf(to) == RankOf(cx.move.from) && change > 0) {
      if (IsOpenFile(board, FileOf(to))) return Message(cx, 447);
      if (IsHalfOpenFile(board, side, FileOf(to))) return Message(cx, 438);
    }
  }
  if (change > 3 && chatter_) return Event(cx, 216, chatter_->SayAnalysisEvent216(cx.move.piece));
  if (change < -3 && chatter_) return Event(cx, 215, chatter_->SayAnalysisEvent215(cx.move.piece));
  if (type == kKnight && (FileOf(to) == 3 || FileOf(to) == 4) && (RankOf(to) == 3 || RankOf(to) == 4))
    return Message(cx, 446);
  return {};
}

std::string MoveCommentator::PawnMove(Context& cx) {
  const int side = cx.mover, to = cx.move.to;
  if (chatter_ == nullptr) return {};
  // A pawn on its third rank may be keeping enemy pieces out: a white pawn on h3 guards g4, which
  // counts if an enemy knight or bishop could have gone there before the move.
  if (OwnRank(side, to) == 2) {
    // Squares the pawn now guards that enemy knights or bishops could go to.
    const MoveList enemy = LegalMoves(WithSide(cx.before, 1 - side));
    for (const int df : {-1, 1}) {
      const int f = FileOf(to) + df, r = RankOf(to) + Forward(side);
      if (f < 0 || f > 7) continue;
      const int square = MakeSquare(f, r);
      for (const MoveCode& code : enemy) {
        const int type = TypeOf(cx.before.board[code.from]);
        if (code.to == square && (type == kKnight || type == kBishop)) {
          cx.report.squares.push_back(square);
          cx.MarkSquare(square);
          break;
        }
      }
    }
    if (!cx.report.squares.empty()) return Event(cx, 205, chatter_->SayAnalysisEvent205());
  }
  // A lever: contact with an enemy pawn that a neighbouring enemy pawn backs.
  const Board& board = cx.after.board;
  for (const int df : {-1, 1}) {
    const int f = FileOf(to) + df, r = RankOf(to) + Forward(side);
    if (f < 0 || f > 7 || r < 0 || r > 7 || !IsPieceOf(board, MakeSquare(f, r), 1 - side, kPawn)) continue;
    // The backing pawn stands one rank behind the attacked one: with a white pawn on b5 and a
    // black one on c6, the rule looks for a black pawn on b7 or d7.
    const int backRank = r + Forward(side);
    if (backRank < 0 || backRank > 7) continue;
    for (const int bf : {f - 1, f + 1})
      if (bf >= 0 && bf < 8 && IsPieceOf(board, MakeSquare(bf, backRank), 1 - side, kPawn)) {
        cx.report.squares = {MakeSquare(f, r), MakeSquare(bf, backRank)};
        return Event(cx, 208, chatter_->SayAnalysisEvent208(side));
      }
  }
  if (IsPassedPawn(board, to)) {
    cx.report.squares = {to};
    // From the fifth rank on, as its owner sees it, the passed pawn gets the stronger remark that
    // names its square.
    if (OwnRank(side, to) >= 4) return Event(cx, 207, chatter_->SayAnalysisEvent207(side, to));
    return Event(cx, 206, chatter_->SayAnalysisEvent206(side));
  }
  return {};
}

// Compares two facts: whether the mover could have taken the enemy queen, and whether the mover's
// own queen can be taken after the candidate. If both or neither hold there is no remark, and
// Describe discards the squares noted.
std::string MoveCommentator::QueenExchangeRule(Context& cx) {
  const int side = cx.mover;
  bool canTake = false, canBeTaken = false;
  const MoveList before = LegalMoves(cx.before);
  const MoveList after = LegalMoves(cx.after);
  for (int s = 0; s < 64; ++s) {
    if (IsPieceOf(cx.before.board, s, 1 - side, kQueen) && before.CountToSquare(s) > 0) {
      canTake = true;
      cx.report.squares.push_back(s);
    }
    if (IsPieceOf(cx.after.board, s, side, kQueen) && after.CountToSquare(s) > 0) {
      canBeTaken = true;
      cx.report.squares.push_back(s);
    }
  }
  if (canTake == canBeTaken) return {};
  return Message(cx, canTake ? 416 : 415);
}

// Names enemy pieces that the mover could capture next and could not capture before, provided they
// are undefended. Kings are left out, since an attack on one is a check.
std::string MoveCommentator::NewAttacksRule(Context& cx) {
  const int side = cx.mover;
  const Position again = WithSide(cx.after, side);
  const MoveList now = LegalMoves(again);
  const MoveList before = LegalMoves(cx.before);
  std::vector<std::string> named;
  for (int s = 0; s < 64; ++s) {
    const int code = cx.after.board[s];
    if (code == kEmpty || SideOf(code) == side || TypeOf(code) == kKing) continue;
    if (now.CountToSquare(s) == 0 || before.CountToSquare(s) > 0) continue;
    bool defended = false;
    for (const MoveCode& capture : now) {
      if (capture.to != s) continue;
      // Defence is tested by playing the capture and asking whether the opponent can take back on
      // the square, so a pinned defender does not count. One capture that can be answered is
      // enough to drop the piece.
      Position taken = again;
      Move move = Move::FromCode(capture);
      move.CompleteFrom(taken.board);
      taken.MakeMove(move);
      if (LegalMoves(taken).CountToSquare(s) > 0) defended = true;
    }
    if (defended) continue;
    named.push_back(SquareName(s));
    cx.report.squares.push_back(s);
    cx.MarkSquare(s);
  }
  if (named.empty()) return {};
  return Message(cx, named.size() == 1 ? 417 : 418) + " " + Join(named, ", ");
}

std::string MoveCommentator::PawnStructureRule(Context& cx) {
  int state = -1;
  if (!IsPawnRun(state, CompletedGameMove(cx.move, cx.before))) return {};
  // The squares come back through the report and are marked afterwards, only when there is a text
  // to go with them.
  std::string text = DescribePawnStructure(cx.before, cx.move, &cx.report);
  if (!text.empty())
    for (const int s : cx.report.squares) cx.MarkSquare(s);
  return text;
}

// The mildest words go up to a loss of 14, the next up to 29, 49 and 69; above that this rule
// stays silent.
std::string MoveCommentator::LossRemark(Context& cx) {
  if (chatter_ == nullptr) return {};
  if (cx.d <= 14) return Event(cx, 217, chatter_->SayAnalysisEvent217());
  if (cx.d <= 29) return Event(cx, 218, chatter_->SayAnalysisEvent218());
  if (cx.d <= 49) return Event(cx, 219, chatter_->SayAnalysisEvent219());
  if (cx.d <= 69) return Event(cx, 220, chatter_->SayAnalysisEvent220());
  return {};
}

// Losses from 91 to 149 get event 221 and larger ones 222.
std::string MoveCommentator::BlunderRemark(Context& cx) {
  if (chatter_ == nullptr || cx.d <= 90) return {};
  if (cx.d > 149) return Event(cx, 222, chatter_->SayAnalysisEvent222());
  return Event(cx, 221, chatter_->SayAnalysisEvent221());
}

// Explains the score by the material that changes hands along the line. It speaks only if the
// balance at the end differs from the present one and is of about the same size as the candidate's
// score.
std::string MoveCommentator::MaterialGainRule(Context& cx) {
  std::vector<int> captures;
  const Position end = PlayLine(cx.before, cx.line, &captures);
  const int material = MaterialBalance(end.board);
  if (material == MaterialBalance(cx.before.board)) return {};
  const double low = 0.6 * material, high = 1.7 * material;
  // The bounds are sorted because a negative balance turns them round: -300 gives -180 and -510,
  // so a score of -400 fits and one of -100 does not.
  if (cx.c < std::min(low, high) || cx.c > std::max(low, high)) return {};
  // Pieces each side takes along the line; a trade of like for like cancels.
  std::array<std::vector<int>, 2> won;
  // Even entries are the mover's captures and odd ones the opponent's, since the line starts with
  // the mover.
  for (size_t i = 0; i < captures.size(); ++i)
    if (captures[i] != 0) won[i % 2].push_back(TypeOf(captures[i]));
  // Removes equal types in pairs: if the mover takes a knight and a rook and the opponent takes a
  // knight, only the rook is left to mention.
  for (auto it = won[0].begin(); it != won[0].end();) {
    auto same = std::find(won[1].begin(), won[1].end(), *it);
    if (same == won[1].end()) {
      ++it;
      continue;
    }
    won[1].erase(same);
    it = won[0].erase(it);
  }
  std::array<std::vector<std::string>, 2> letters;
  for (size_t k = 0; k < 2; ++k) {
    // The most valuable piece comes first; a knight and a bishop of equal value keep the order in
    // which they were taken.
    std::stable_sort(won[k].begin(), won[k].end(),
                     [](int a, int b) { return CommentaryPieceValue(a) > CommentaryPieceValue(b); });
    for (const int type : won[k]) {
      letters[k].push_back(Letter(type));
      cx.report.pieces.push_back(type);
    }
  }
  // The mover's gains stand left of the arrow and the opponent's right of it; if the mover's list
  // is empty, the text says what the opponent wins.
  return Message(cx, 387) + ": " + Join(letters[0], " + ") + (letters[0].empty() ? "Wins " : " <=> ") +
         Join(letters[1], " + ");
}

}  // namespace zh
