// The reports of a running search merged into the engine object's kept block, the
// results read from it, the check of tied moves with the small search, and the choice
// of the move to play.
#include <algorithm>
#include <cstring>

#include "core/rules/movelist.h"
#include "core/search/search_entry.h"
#include "database/game/game_cursor.h"
#include "enginemodule/interface/records.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_wait.h"
#include "engines/kept_flags.h"

namespace zh {
namespace {

// A reported line of several is clamped to this many moves; the single line accepts at most one
// fewer.
constexpr int kLineMoves = 32;
constexpr int kListedCapacity = 128;
constexpr int kTieDepth = 5;

// Score type 2 is a mate distance; 3 and 4 are endgame-table values.
constexpr int16_t kTypeMate = 2;

// Fills move and tells whether it can be played in the given position. The move is written even
// when the answer is false, so callers must test the result before using it.
bool MoveFrom(const eng::ReportMove& r, const Position& position, Move& move) {
  move = Move::FromSquares(r.from, r.to, r.promotion);
  // Off-board squares must be turned away before CompleteFrom reads the board with them. Equal
  // squares stand for an empty move.
  if (!IsOnBoard(r.from) || !IsOnBoard(r.to) || r.from == r.to) return false;
  move.CompleteFrom(position.board);
  // A nonzero colour is Black here, so this refuses an empty square and a piece of the side not to
  // move.
  if (move.piece == kEmpty || (ColourOf(move.piece) != 0) != position.IsBlackToMove()) return false;
  // Legal only when the generator makes it.
  MoveList legal;
  legal.GenerateLegal(position);
  return legal.Contains(move);
}

// Type 0 means that no score was given. A type not named here is read as centipawns. The sign is
// passed on as kept.
EvalValue ValueOf(int16_t score, int16_t type) {
  switch (type) {
    case 0:
      return EvalValue{kEvalNone, 0, 0};
    case kTypeMate:
      return EvalValue{kEvalMate, score, 0};
    case 3:
    case 4:
      return EvalValue{kEvalNumber, score, 0};
    default:
      return EvalValue{kEvalCentipawns, score, 0};
  }
}

// Whether listed move a goes before b: wins by the fewest moves, then draws, then
// losses with the longest resistance.
bool ListedBefore(int16_t as, int16_t at, int16_t bs, int16_t bt) {
  // Unscored moves go last: one never goes before another move, and a scored move goes before it.
  if (at == 0) return false;
  if (bt == 0) return true;
  // Tested ahead of the types, so below this line a losing b implies that a is losing too.
  if (as >= 0 && bs < 0) return true;
  const bool aMate = at == kTypeMate, bMate = bt == kTypeMate;
  // With equal signs the smaller number goes first: mate in 3 before mate in 5, and -8 before -3,
  // which holds out longer.
  if (aMate && bMate) return ((as >= 0) == (bs >= 0)) && as < bs;
  // Against a score that is no mate, a winning mate goes first and a losing mate goes last.
  if (aMate && !bMate) return as >= 0;
  if (!aMate && bMate) return bs < 0;
  // 5 goes before 9, 5 before 0, and -40 before -12. Equal scores give false, which keeps the sort
  // stable.
  return (as > 0 && bs > 0 && as < bs) || (as > 0 && bs == 0) || (as < 0 && bs < 0 && as < bs);
}

// The negative of -32768 does not fit in 16 bits, so it becomes 32767.
int16_t Negated(int16_t v) { return static_cast<int16_t>(v == INT16_MIN ? INT16_MAX : -v); }

}  // namespace

// --- report handlers --------------------------------------------------------------

int32_t ChessEngine::MainLineReport(std::intptr_t block) {
  // The integer carries a pointer to the block. The handlers copy the fields they need during the
  // call and keep no reference to it.
  return OnMainLine(*reinterpret_cast<const eng::MainLineBlock*>(block));
}
int32_t ChessEngine::SearchStartedReport(std::intptr_t) { return OnSearchStarted(); }
int32_t ChessEngine::CurrentMoveReport(std::intptr_t block) {
  return OnCurrentMove(*reinterpret_cast<const eng::CurrentMoveBlock*>(block));
}
int32_t ChessEngine::NodesReport(std::intptr_t block) {
  return OnNodesInfo(*reinterpret_cast<const eng::NodesBlock*>(block));
}
int32_t ChessEngine::DepthReport(std::intptr_t block) {
  return OnDepthInfo(*reinterpret_cast<const eng::DepthBlock*>(block));
}
int32_t ChessEngine::HashReport(std::intptr_t block) {
  return OnHashInfo(*reinterpret_cast<const eng::HashBlock*>(block));
}
int32_t ChessEngine::SearchDoneReport(std::intptr_t) { return OnSearchDone(); }

// Clearing the flags is enough to drop the old results, because the readers of lines and scores
// test the flags first.
bool ChessEngine::OnSearchStarted() {
  MainLine->flags = 0;
  ScoreKindKept = 0;
  // A search is posted with both set, so reports are ignored until its start arrives here or in a
  // main line block with kRestarted.
  Stale = AwaitingStart = false;
  // Values are still merged while the links are held back. FlushMutedInfo calls the links later
  // for what was kept while muted.
  if (Params.SearchType != kLevelStrength && !ExpectedSearch && !Verifying && !InfoMuted)
    CallLink(SearchStartedLink);
  return true;
}

bool ChessEngine::OnCurrentMove(const eng::CurrentMoveBlock& block) {
  if (!Stale) {
    eng::MainLineBlock& kept = *MainLine;
    std::memcpy(&kept.extra100, &block.move, sizeof block.move);
    kept.flags |= kCurrentMove;
    // A zero index or count means that the report does not give it, so the earlier value and flag
    // stay.
    if (block.index != 0) {
      kept.extra200 = block.index;
      kept.flags |= kMoveNumber;
    }
    if (block.count != 0) {
      kept.extra400 = block.count;
      kept.flags |= kMovesToSearch;
    }
    if (Params.SearchType != kLevelStrength && !Verifying && !InfoMuted) CallLink(DepthLink);
  }
  // OnOpponentMove leaves PonderHit set when the expected move is played before the ponder search
  // has reported a depth. The engine is told here, and SendPonderHit clears the mark so that it
  // goes out once.
  if (PonderHit) SendPonderHit();
  return true;
}

bool ChessEngine::OnNodesInfo(const eng::NodesBlock& block) {
  if (Stale) return true;
  eng::MainLineBlock& kept = *MainLine;
  kept.nodes_low = block.nodes_low;
  kept.nodes_high = block.nodes_high;
  kept.flags |= kNodes;
  // The field named zero carries the nodes per second; 0 leaves the last known speed in place.
  if (block.zero != 0) {
    kept.extra400000 = block.zero;
    kept.flags |= kNodesPerSecond;
  }
  if (Params.SearchType != kLevelStrength && !ExpectedSearch && !Verifying && !InfoMuted) CallLink(NodesLink);
  return true;
}

bool ChessEngine::OnDepthInfo(const eng::DepthBlock& block) {
  if (!Stale) {
    eng::MainLineBlock& kept = *MainLine;
    kept.depth = block.depth;
    // A second copy of the depth, which StartEngineSearch resets to 0; clearing the kept flags
    // does not touch it.
    DepthKept = block.depth;
    kept.flags |= kDepth;
    if (block.selective_depth != 0) {
      kept.selective_depth = block.selective_depth;
      kept.flags |= kSelectiveDepth;
    }
    if (Params.SearchType != kLevelStrength && !Verifying && !InfoMuted) CallLink(DepthLink);
  }
  if (PonderHit) SendPonderHit();
  return true;
}

bool ChessEngine::OnHashInfo(const eng::HashBlock& block) {
  if (Stale) return true;
  if (block.usage_percent != 0) {
    MainLine->extra800000 = block.usage_percent;
    MainLine->flags |= kHashUsage;
  }
  return true;
}

bool ChessEngine::OnSearchDone() {
  // The count must fall before OnSearchEnd, which tests it: with one search outstanding it goes
  // from 1 to 0, and SettleWhenIdle can then clear the search state. The floor keeps an extra end
  // from making it negative.
  PostCount = std::max(PostCount - 1, 0);
  OnSearchEnd();
  return true;
}

// Merges a partial report: the parts whose flags are set replace the kept ones, and the rest stay
// from earlier reports. The links are called after the merge, because listeners read the kept
// block.
bool ChessEngine::OnMainLine(const eng::MainLineBlock& block) {
  eng::MainLineBlock& kept = *MainLine;
  const uint32_t flags = block.flags;
  // Does the work of OnSearchStarted for a block that also opens the search. It must come before
  // the Stale test, or that first block would be dropped.
  if (flags & kRestarted) {
    kept.flags = 0;
    ScoreKindKept = 0;
    Stale = AwaitingStart = false;
  }
  if (Stale) return true;
  if ((flags & 0x1117) != 0 && PonderHit) SendPonderHit();

  // Scores are kept from White's side: a report of 35 with Black to move is kept as -35.
  const bool black = EnginePosition.IsBlackToMove();
  auto forSide = [&](int16_t v) { return black ? Negated(v) : v; };
  if (flags & kSingleLine) {
    // Counts from the engine are checked before they are used.
    kept.line_length = block.line_length < 0 || block.line_length > kLineMoves - 1 ? int16_t{0} : block.line_length;
    // The whole array is copied, so moves past line_length are meaningless. A length outside 0 to
    // 31 was kept as 0, which discards the line instead of cutting it.
    std::memcpy(kept.line, block.line, sizeof kept.line);
  }
  if ((flags & kScore) && !(flags & kScoreApart)) {
    kept.score_value = forSide(block.score_value);
    kept.score_type = block.score_type;
  }
  if (flags & kDepth) {
    kept.depth = block.depth;
    DepthKept = block.depth;
    if (flags & kSelectiveDepth) kept.selective_depth = block.selective_depth;
    EngineInstance* active = GetActiveInstance();
    // With depth 12 requested, a report of depth 12 lets the search go on and the first one of
    // depth 13 stops it.
    if (!Cancelled && !Stale && Search->mode == 2 && block.depth > Search->depth && active != nullptr &&
        active->GetName().starts_with(kOtherBrand))
      StopSearch();  // that engine does not stop at the requested depth by itself
  }
  if (flags & kCurrentMove) kept.extra100 = block.extra100;
  if (flags & kMoveNumber) {
    kept.extra200 = block.extra200;
    if (flags & kMovesToSearch) kept.extra400 = block.extra400;
  }
  if (flags & kNodes) {
    kept.nodes_low = block.nodes_low;
    kept.nodes_high = block.nodes_high;
    if (flags & kNodesPerSecond) kept.extra400000 = block.extra400000;
  }
  if (flags & kHashUsage) kept.extra800000 = block.extra800000;
  // This score goes to fields of its own, without the change of sign, and leaves the kept main
  // score alone.
  if (flags & kScoreApart) {
    ScoreKept = block.score_value;
    ScoreKindKept = block.score_type;
  }
  if (flags & kLines) {
    // The clamped count is what gets stored, so the loops here and the later readers stay inside
    // the arrays.
    const int count = std::clamp<int>(block.line_count, 0, kMaxLines);
    kept.line_count = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
      kept.line_move_counts[i] = static_cast<int16_t>(std::clamp<int>(block.line_move_counts[i], 0, kLineMoves));
      std::memcpy(kept.lines[i], block.lines[i], sizeof kept.lines[i]);
      kept.line_score_values[i] = forSide(block.line_score_values[i]);
      kept.line_score_types[i] = block.line_score_types[i];
    }
  }
  if (flags & kListed) {
    const int count = std::clamp<int>(block.root_move_count, 0, kListedCapacity);
    kept.root_move_count = static_cast<int16_t>(count);
    std::memcpy(kept.root_moves, block.root_moves, sizeof kept.root_moves);
    std::memcpy(kept.root_score_values, block.root_score_values, sizeof kept.root_score_values);
    std::memcpy(kept.root_score_types, block.root_score_types, sizeof kept.root_score_types);
    // Sorting reads a positive score as good for the side to move, so it must run before the signs
    // are turned. With Black to move, 5 and -3 are sorted in that order and then kept as -5 and 3.
    OrderListedMoves();
    for (int i = 0; i < count; ++i) kept.root_score_values[i] = forSide(kept.root_score_values[i]);
  }
  if (flags & kBoardFlag) std::memcpy(kept.board, block.board, sizeof kept.board);
  kept.flags |= flags;

  const bool lineChanged = (flags & (kSingleLine | kLines | kListed)) || ((flags & kScore) && !(flags & kScoreApart));
  // At this level no listener is told; the report only serves to find the expected reply.
  if (Params.SearchType == kLevelStrength) {
    if (lineChanged) TakeExpectedFromLine();
    return true;
  }
  if (ExpectedSearch || Verifying || InfoMuted) return true;
  // A listener may end the search (a box it opens takes the move back): the rest of
  // the report is of a position no longer on the board.
  if (flags & kRestarted) CallLink(SearchStartedLink);
  if ((flags & kNodes) && !Stale) CallLink(NodesLink);
  if ((flags & (kDepth | kCurrentMove)) && !Stale) CallLink(DepthLink);
  if (lineChanged && !Stale) CallLink(MainLineLink);
  return true;
}

// Expects root_move_count to be stored and the scores to be from the mover's side. For an endgame
// engine some scores are first adjusted so that the sort prefers moves that make progress or
// resist longer.
void ChessEngine::OrderListedMoves() {
  eng::MainLineBlock& kept = *MainLine;
  const int count = std::clamp<int>(kept.root_move_count, 0, kListedCapacity);
  EngineInstance* active = GetActiveInstance();
  if (active != nullptr && active->IsEndgameEngine()) {
    const Board& board = EnginePosition.board;
    const int pawns = static_cast<int>(std::count_if(std::begin(board.squares), std::end(board.squares),
                                                     [](uint8_t c) { return TypeOf(c) == kPawn; }));
    if (pawns == 1) {
      // Both are found before the next loop starts changing scores, so they describe the list as
      // reported.
      bool drawExists = false, winExists = false;
      for (int i = 0; i < count; ++i) {
        drawExists = drawExists || kept.root_score_values[i] == 0;
        winExists = winExists || kept.root_score_values[i] > 0;
      }
      for (int i = 0; i < count; ++i) {
        int16_t& score = kept.root_score_values[i];
        int16_t& type = kept.root_score_types[i];
        // Folds the two table types into one, so that the tests for type 3 below cover both.
        if (type == 4) type = 3;
        const eng::ReportMove& m = kept.root_moves[i];
        if (!IsOnBoard(m.from) || !IsOnBoard(m.to)) continue;
        const bool pawnToEdge = TypeOf(board[m.from]) == kPawn && (RankOf(m.to) == 0 || RankOf(m.to) == 7);
        if (pawnToEdge && type == 3) {
          // A winning promotion becomes 1 and sorts first among the table wins. A losing one goes
          // from -12 to -112 and sorts as the longest resistance.
          if (score > 0) score = 1;
          if (score < 0) score = static_cast<int16_t>(score - 100);
        } else if (board[m.to] != kEmpty && type == 3) {
          // A winning capture also counts as the quickest win. A losing one falls to -1, behind
          // the other table losses, when the list holds no draw or win.
          if (score > 0) score = 1;
          else if (score < 0 && !drawExists && !winExists) score = -1;
        }
        // Looks one reply ahead: a losing move that lets the opponent capture on its target square
        // or promote drops to -1. This also overrides the -112 of a promotion whose new piece can
        // be taken.
        if (score < 0 && type == 3) {
          Move move;
          if (!MoveFrom(m, EnginePosition, move)) continue;
          Position after = EnginePosition;
          after.MakeMove(move);
          MoveList replies;
          replies.GenerateLegal(after);
          for (const MoveCode& r : replies) {
            if (r.to == m.to || (r.kind & kPromotion)) {
              score = -1;
              break;
            }
          }
        }
      }
    }
    // A mate distance of 0 says that the move mates at once. If the opponent still has a legal
    // move, the score becomes -1, which sorts as the quickest loss by mate.
    for (int i = 0; i < count; ++i) {
      if (kept.root_score_values[i] != 0 || kept.root_score_types[i] != kTypeMate) continue;
      Move move;
      if (!MoveFrom(kept.root_moves[i], EnginePosition, move)) continue;
      Position after = EnginePosition;
      after.MakeMove(move);
      if (after.HasLegalMoves()) kept.root_score_values[i] = -1;
    }
  }
  // A stable insertion sort.
  for (int i = 1; i < count; ++i) {
    const eng::ReportMove move = kept.root_moves[i];
    const int16_t score = kept.root_score_values[i], type = kept.root_score_types[i];
    int j = i;
    // The three arrays are parallel and must shift together. Equal scores keep the engine's order,
    // so the first move stays first unless another is better.
    while (j > 0 && ListedBefore(score, type, kept.root_score_values[j - 1], kept.root_score_types[j - 1])) {
      kept.root_moves[j] = kept.root_moves[j - 1];
      kept.root_score_values[j] = kept.root_score_values[j - 1];
      kept.root_score_types[j] = kept.root_score_types[j - 1];
      --j;
    }
    kept.root_moves[j] = move;
    kept.root_score_values[j] = score;
    kept.root_score_types[j] = type;
  }
}

// --- results ------------------------------------------------------------------------

bool ChessEngine::GetScore(EvalValue& value, int16_t* depth) const {
  // The separate score wins over the first of several lines, and that over the first listed move.
  // The depth is written even when no score is found.
  const eng::MainLineBlock& kept = *MainLine;
  if (depth != nullptr) *depth = kept.depth;
  if (kept.flags & kScore) {
    value = ValueOf(kept.score_value, kept.score_type);
  } else if ((kept.flags & kLines) && kept.line_count > 0) {
    value = ValueOf(kept.line_score_values[0], kept.line_score_types[0]);
  } else if ((kept.flags & kListed) && kept.root_move_count > 0) {
    value = ValueOf(kept.root_score_values[0], kept.root_score_types[0]);
  } else {
    value = EvalValue{kEvalNone, 0, 0};
    return false;
  }
  return true;
}

// Reported moves must be replayed from the position that was searched, which is the quiz position
// while one is set.
Position ChessEngine::LineStart() const {
  return quizPosition_ ? *quizPosition_ : EnginePosition;
}

int ChessEngine::LineStartPly() const {
  const int ply = Ply < 0 ? 0 : Ply;
  // A quiz search looks at the engine's position with one move played: its lines go
  // on from the next ply, as the game would number them.
  return quizPosition_ && quizPosition_->side != EnginePosition.side ? ply + 1 : ply;
}

void ChessEngine::BuildLine(const eng::ReportMove* moves, int count, Position position, int ply,
                            Variation& line) const {
  // Position is a copy, so playing the moves changes nothing outside. The line is appended to, not
  // cleared, and the text must be made before MakeMove because it describes the move from the
  // position before it.
  for (int i = 0; i < count; ++i) {
    Move move;
    if (!MoveFrom(moves[i], position, move)) return;  // the line stops before an illegal move
    move.text = notation_->FormatMoveString(position, GameMove::FromMove(move), ply + i).ToUtf8();
    line.Append(move);
    position.MakeMove(move);
  }
}

bool ChessEngine::HasBestMove() const {
  if (Stale) return false;
  const eng::MainLineBlock& kept = *MainLine;
  const eng::ReportMove* first = nullptr;
  if ((kept.flags & kLines) && kept.line_count > 0 && kept.line_move_counts[0] > 0) first = &kept.lines[0][0];
  else if ((kept.flags & kSingleLine) && kept.line_length > 0) first = &kept.line[0];
  else if ((kept.flags & kListed) && kept.root_move_count > 0) first = &kept.root_moves[0];
  // A quick test without a legality check, so GetMainLine can still fail after a true answer.
  return first != nullptr && first->from != first->to;
}

bool ChessEngine::GetMainLine(Variation& line) const {
  const eng::MainLineBlock& kept = *MainLine;
  line.SetCount(0);
  if ((kept.flags & kLines) && kept.line_count > 0)
    BuildLine(kept.lines[0], std::clamp<int>(kept.line_move_counts[0], 0, kLineMoves), LineStart(), LineStartPly(), line);
  else if (kept.flags & kSingleLine)
    BuildLine(kept.line, std::clamp<int>(kept.line_length, 0, kLineMoves - 1), LineStart(), LineStartPly(), line);
  else if ((kept.flags & kListed) && kept.root_move_count > 0)
    BuildLine(kept.root_moves, 1, LineStart(), LineStartPly(), line);
  else
    return false;
  // The choice among the sources is final: if the chosen one starts with an illegal move, the
  // result is false and no other source is tried.
  return line.Count() > 0;
}

bool ChessEngine::GetEvaluatedLines(std::vector<EvaluatedVariation>& lines) {
  // This early return leaves the caller's lines as they were; past it they are replaced.
  if (Params.SearchType == kLevelHandicap && Searching) return false;
  lines.clear();
  const eng::MainLineBlock& kept = *MainLine;
  if (kept.flags & kLines) {
    const int count = std::clamp<int>(kept.line_count, 0, kMaxLines);
    for (int i = 0; i < count; ++i) {
      EvaluatedVariation line;
      BuildLine(kept.lines[i], std::clamp<int>(kept.line_move_counts[i], 0, kLineMoves), LineStart(), LineStartPly(), line);
      if (line.Count() == 0) continue;  // a line whose first move is not legal here
      line.value = ValueOf(kept.line_score_values[i], kept.line_score_types[i]);
      lines.push_back(line);
    }
    // A side effect besides the list: the reply in the first line that survived becomes the
    // expected move. The listed moves below have no reply and leave ExpectedMove alone.
    ExpectedMove = !lines.empty() && lines[0].Count() >= 2 ? lines[0].Moves()[1] : Move{};
    return true;
  }
  if (kept.flags & kListed) {
    const int count = std::clamp<int>(kept.root_move_count, 0, kListedCapacity);
    for (int i = 0; i < count; ++i) {
      EvaluatedVariation line;
      BuildLine(&kept.root_moves[i], 1, LineStart(), LineStartPly(), line);
      if (line.Count() == 0) continue;
      line.value = ValueOf(kept.root_score_values[i], kept.root_score_types[i]);
      lines.push_back(line);
    }
    return true;
  }
  return false;
}

void ChessEngine::TakeExpectedFromLine() {
  // Cleared first, so that an old reply cannot outlive a line that is too short or illegal. Two
  // moves are enough to build, since the second is the reply.
  ExpectedMove = Move{};
  const eng::MainLineBlock& kept = *MainLine;
  Variation line;
  if ((kept.flags & kLines) && kept.line_count > 0)
    BuildLine(kept.lines[0], std::clamp<int>(kept.line_move_counts[0], 0, 2), LineStart(), LineStartPly(), line);
  else if (kept.flags & kSingleLine)
    BuildLine(kept.line, std::clamp<int>(kept.line_length, 0, 2), LineStart(), LineStartPly(), line);
  if (line.Count() >= 2) ExpectedMove = line.Moves()[1];
}

bool ChessEngine::ChooseMove(Move& move) {
  // When the handicap or the quiz gives no move, the choice falls through to the engine's main
  // line.
  if (Params.SearchType == kLevelHandicap) {
    std::vector<EvaluatedVariation>& lines = Handicap.Lines();
    if (GetEvaluatedLines(lines) && Handicap.ChooseMove(lines, EnginePosition, move)) return true;
  } else if (Params.SearchType == kLevelQuiz && Quiz.GetMoveToPlay(move)) {
    return true;
  }
  Variation line;
  if (!GetMainLine(line)) return false;
  move = line.Moves()[0];
  // The kept first move gets its completed kind.
  eng::MainLineBlock& kept = *MainLine;
  // Uses the same order of sources as GetMainLine, so the pointer meets the move that was just
  // taken.
  eng::ReportMove* first = (kept.flags & kLines) && kept.line_count > 0 ? &kept.lines[0][0]
                           : (kept.flags & kSingleLine)                 ? &kept.line[0]
                                                                        : &kept.root_moves[0];
  first->zero = move.kind;
  // StartPonder plays LastMove before it searches on. It refuses the handicap and quiz levels,
  // whose moves return above without setting it.
  LastMove = move;
  return true;
}

// --- tied moves ---------------------------------------------------------------------

void ChessEngine::VerifyTiedLines() {
  // Tries the moves tied for first place with the small search and puts the best one in front.
  // Needs the sorted list, where equal scores stand together.
  if (Verifying || ExpectedSearch || !Params.Validation || Params.SearchType == kLevelInfinite) return;
  eng::MainLineBlock& kept = *MainLine;
  const int count = std::clamp<int>(kept.root_move_count, 0, kListedCapacity);
  if (!(kept.flags & kListed) || count < 2) return;
  // Counts the run at the front: scores 5, 5, 5, 3 give 3.
  int tied = 1;
  while (tied < count && kept.root_score_values[tied] == kept.root_score_values[0]) ++tied;
  if (tied < 2) return;

  // While set, reports call no listeners and a second check cannot start. EndVerification clears
  // it when a newer request arrives.
  Verifying = true;
  verifyAborted_ = false;
  ExpectedMove = Move{};
  PostCount += 1;  // the check counts as an outstanding search
  int best = -10002;
  for (int i = 0; i < tied; ++i) {
    Move move;
    if (MoveFrom(kept.root_moves[i], EnginePosition, move)) {
      Position after = EnginePosition;
      after.MakeMove(move);
      MiniSearchResult reply;
      // After the move the opponent is to move, so the result is negated: 40 for the opponent is
      // -40 here.
      const int value = -MiniSearchLocked(MakeMiniSearchInput(after), kTieDepth, reply);
      // Strictly greater, so among equal results the move tried first stays.
      if (value > best) {
        kept.line[0] = kept.root_moves[i];
        kept.line_length = 1;
        if (reply.from != reply.to) {
          kept.line[1] = {reply.from, reply.to, 0, static_cast<uint8_t>(reply.promotion & 7)};
          kept.line_length = 2;
        }
        // The kept score remains the engine's own; the small search decides the order but its
        // value is not shown.
        kept.score_value = kept.root_score_values[i];
        kept.score_type = kept.root_score_types[i];
        kept.flags |= kSingleLine | kScore;
        if (i != 0) {
          // The former best goes to a slot already tried, so no untried move is skipped: A, B, C
          // becomes B, A, C if B is better, and then C, A, B if C is better still.
          std::swap(kept.root_moves[0], kept.root_moves[i]);
          std::swap(kept.root_score_values[0], kept.root_score_values[i]);
          std::swap(kept.root_score_types[0], kept.root_score_types[i]);
        }
        // Must follow the storing of the line and its flag, since it reads the reply from the kept
        // block.
        TakeExpectedFromLine();
        best = value;
      }
    }
    // Reports and the user go on between moves; a newer request ends the check.
    RunPendingEvents();
    if (verifyAborted_) return;  // the check's count went with it
    // Unlike the return above, this leaves the check its own count, so the lines below must still
    // give it back. The best move found so far stays in front.
    if (Cancelled || StaleCount > 0) break;
  }
  PostCount = std::max(PostCount - 1, 0);
  Verifying = false;
}

}  // namespace zh
