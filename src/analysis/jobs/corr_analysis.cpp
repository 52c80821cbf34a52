/*
 * Grows the tree depth first from the cursor's node and puts its best lines first in a second
 * pass. Run takes hold of the engine and calls Expand, which searches a node, adds the new
 * candidates and hands over to ExpandChildren, which calls Expand again one level deeper. All of
 * them move the one cursor of the game, so each step down is paired with a step back to the node.
 * The walk records finished nodes in expanded_, and PromoteExpandedNodes replays those ways only
 * if stopRequested_ is still unset.
 */
#include "analysis/jobs/corr_analysis.h"

#include <algorithm>

#include "analysis/analysis_params.h"
#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/move_tree.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

constexpr uint32_t kSettleMs = 500;
constexpr int kSettleDispatches = 500;
constexpr int kEndDispatches = 4;
// Symbols of a won position for white and for black.
constexpr int kWhiteWinsSymbol = 18;
constexpr int kBlackWinsSymbol = 19;
// Move symbols of a dubious move: "?" and "??".
constexpr int kMistake = 2;
constexpr int kBlunder = 4;

void Dispatch(int passes) {
  for (int i = 0; i < passes; ++i) RunPendingEvents();
}

// The symbol that goes with an evaluation: the assessment of a score, the winner of a
// mate.
int SymbolOf(const EvalValue& value) {
  // The sign names the winner: above 0 White mates, anything else counts as a win for Black.
  if (value.kind == kEvalMate) return value.value > 0 ? kWhiteWinsSymbol : kBlackWinsSymbol;
  return value.GetSymbolCode();
}

bool HasValue(const EvalValue& value) { return value.kind == kEvalCentipawns || value.kind == kEvalMate; }

bool IsDubious(const GameMove& move) {
  const int symbol = GetSymbols(move).move;
  return symbol == kMistake || symbol == kBlunder;
}

// The cursor's node is where its entered line begins: the line is left, so that the
// node's continuation is the move of the line around it.
void LeaveLineAtItsStart(GameCursor& cursor) {
  while (cursor.Lines().Count() > 0 && cursor.Lines().Top().position.ply == cursor.Ply()) cursor.EndLine();
}

}  // namespace

// With "Side" 0 and White to move at the root, level 2 gives k = 2, k / step = 1 and so branch2.
// With "Side" 1 at the same root, level 0 gives k = -1 and width 1, while level 3 gives k = 2 and
// branch2.
int CorrBranchWidth(const CorrAnalParams& params, int rootSide, int level) {
  if (level < 0 || level >= kCorrBranchLevels) return 1;
  const int16_t branches[3] = {params.branch1, params.branch2, params.branch3};
  int first = 1, step = 2;  // the other side's levels 1, 3, 5
  if (params.side == 2) {
    first = 0, step = 1;
  } else if (params.side == rootSide) {
    first = 0;
  }
  const int k = level - first;
  if (k < 0 || k % step != 0 || k / step >= 3) return 1;
  // A stored 0 or negative branch count still gives one candidate.
  return std::clamp<int>(branches[k / step], 1, EvaluatedVariation::kMaxLines);
}

// Scans from the end, so with evaluations on moves 1 and 3 the one on move 3 counts. `value` is
// left untouched when the answer is false.
bool CorrLineValue(const MoveLine& line, int firstIndex, bool blackToMove, int& value) {
  for (int i = line.Count() - 1; i >= std::max(firstIndex, 0); --i) {
    const GameMove& move = *line.GetMove(i);
    if (move.annotations == nullptr || !move.annotations->HasEngineEval()) continue;
    const EvalValue eval = move.annotations->GetEngineEval();
    if (!HasValue(eval)) continue;
    value = eval.GetComparableFor(blackToMove);
    return true;
  }
  return false;
}

CorrAnalysis::CorrAnalysis(GameManager& game, EngineManager& engines, const CorrAnalParams& params,
                           AnalysisHost& host)
    : game_(game), engines_(engines), params_(params), host_(host) {}

CorrAnalysis::~CorrAnalysis() = default;

// Only raises the flag; the engine wait and the loops of the walk poll it and unwind by
// themselves, so the cursor still returns to the root and Run gives the engine back.
void CorrAnalysis::Stop() {
  stopRequested_ = true;
  host_.SetWorkAreaTitle(GetMessageText(msg::M_ANALYSIS_STOPPED));
}

bool CorrAnalysis::Search(EvaluatedVariation& lines, int32_t seconds, bool byDepth, int16_t depth,
                          int16_t lineCount) {
  // Emptied first, so that a search that fails leaves no lines of an earlier one to be entered.
  lines.ClearLines();
  lines.SetCount(0);
  if (session_ == nullptr) return false;
  // A node with 200 present moves asks for 201 lines, which is cut to kMaxLines here.
  const int16_t wanted = static_cast<int16_t>(std::clamp<int>(lineCount, 1, EvaluatedVariation::kMaxLines));
  session_->SetGame(game_.Cursor());
  session_->SetLevel(byDepth ? depth : seconds, byDepth, wanted);
  searching_ = true;
  // The poll may call Stop on this object while the search runs, so stopRequested_ can change
  // inside this call.
  SessionResult result = session_->SearchAndWait([this] { return JobShouldStop(stopRequested_, *this); });
  searching_ = false;
  ++searchCount_;
  if (result.end != SearchEnd::kDone) {
    // Stopped, or an engine that ended or gave no answer: the job ends as on a stop.
    stopRequested_ = true;
    return false;
  }
  reachedDepth_ = result.depth;
  // Each value goes with the depth it was searched to, as the game stores it.
  const auto searched = [&](EvalValue value) {
    value.extra = result.depth;
    return value;
  };
  // The main line stands in when several lines were wanted but none came back.
  if (wanted > 1 && !result.lines.empty()) {
    for (const EvaluatedVariation& line : result.lines) lines.AddLine(EvaluatedLine{line, searched(line.value)});
  } else if (result.line.Count() > 0) {
    lines.AddLine(EvaluatedLine{result.line, searched(result.line.value)});
  }
  return lines.LineCount() > 0;
}

bool CorrAnalysis::Run() {
  if (!BeginProcess(GetMessageTextPlain(msg::M_CORR_ANALYSIS_TITLE))) return false;
  ChessEngine* engine = engines_.Engine();
  // From here on the long-job slot is held, so this early exit has to release it.
  if (engine == nullptr) {
    EndProcess();
    return false;
  }
  stopRequested_ = false;
  // A word that an earlier job left under the board is not this run's.
  host_.ClearMessageLine();
  EngineSession session(*engine);
  // Points to a local of Run; it is cleared before Run returns, and Search refuses to work while
  // it is null.
  session_ = &session;
  session.Save();  // cancels the search; keeps links, level and line count
  PauseWithEvents(kSettleMs);
  Dispatch(kSettleDispatches);
  StopTarget* previousTarget = host_.SetStopTarget(this);
  engines_.PauseByUser();
  // Answers the earlier choice, which is put back after the walk.
  const bool timeBased = Coach().SetTimeBasedChoice(false);
  game_.analysisRunning = 1;

  GameCursor& cursor = game_.Cursor();
  LeaveLineAtItsStart(cursor);
  rootSide_ = cursor.GetPosition().IsBlackToMove() ? 1 : 0;
  // Ways left by an earlier Run would lead through a different tree.
  path_.clear();
  expanded_.clear();
  Expand(0);
  if (!stopRequested_) PromoteExpandedNodes();

  Coach().SetTimeBasedChoice(timeBased);
  EndProcess();
  engines_.ResumeByUser();
  engines_.PauseClock();
  PauseWithEvents(kSettleMs);
  Dispatch(kEndDispatches);
  session.Restore();
  host_.SetStopTarget(previousTarget);
  engines_.StopEngine();
  host_.ShowIdleLine();
  game_.analysisRunning = 0;
  host_.RefreshViews();
  session_ = nullptr;
  // The stop's word stays under the board after the job.
  if (stopRequested_) host_.ShowStatusLine(GetMessageText(msg::M_ANALYSIS_STOPPED));
  return stopRequested_;
}

void CorrAnalysis::MarkEnd(int ply, bool mate) {
  // At ply 0 no move leads to the node, so there is nothing to mark.
  if (ply <= 0) return;
  GameCursor& cursor = game_.Cursor();
  GameMove& move = *const_cast<GameMove*>(cursor.GetMove(ply - 1));
  EvalValue value{kEvalCentipawns, 0, 0};
  if (mate) {
    // The side to move is mated: the move before it mated in one.
    value.kind = kEvalMate;
    // White's view: with Black mated the value is 1, and SymbolOf turns it into White's win. A
    // stalemate keeps 0 centipawns.
    value.value = cursor.GetPosition().IsBlackToMove() ? 1 : -1;
  }
  GetAnnotations(move)->SetEngineEval(value);
  cursor.SetPositionSymbol(ply - 1, SymbolOf(value));
}

std::vector<Move> CorrAnalysis::PresentMoves() const {
  const GameCursor& cursor = game_.Cursor();
  std::vector<Move> present;
  const GameMove* next = cursor.GetVariationsAt(cursor.Ply());
  // Variations hang on the move they replace, so a node at the end of its line has neither a
  // continuation nor variations.
  if (next == nullptr || cursor.Ply() >= cursor.LineEnd()) return present;
  present.push_back(Move::FromGameMove(*next));
  if (next->variations == nullptr) return present;
  for (int i = 0; i < next->variations->Count(); ++i) {
    // The continuation counts towards the limit, which leaves room for 199 variations.
    if (static_cast<int>(present.size()) >= kMaxPresentMoves) break;
    const MoveLine& line = *next->variations->GetLine(i);
    if (line.Count() > 0) present.push_back(Move::FromGameMove(*line.GetMove(0)));
  }
  return present;
}

bool CorrAnalysis::Enter(const Move& move, bool marked, const EvalValue& value) {
  GameCursor& cursor = game_.Cursor();
  const int ply = cursor.Ply();
  // At the end of a line the move simply extends it. Of three new candidates at a bare leaf, the
  // first therefore becomes the continuation and the other two variations.
  const bool asVariation = ply < cursor.LineEnd();
  if (asVariation && cursor.BeginNewLine() != 0) return false;
  if (cursor.AddMove(move.from, move.to, move.promotion, 2) != 0) {
    if (asVariation) cursor.DeleteVariation(false);  // no empty line stays behind
    return false;
  }
  if (marked && HasValue(value)) {
    GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(ply)))->SetEngineEval(value);
    cursor.SetPositionSymbol(ply, SymbolOf(value));
  }
  if (asVariation)
    cursor.EndLine();
  else
    cursor.Back(false);
  return true;
}

void CorrAnalysis::Expand(int level) {
  GameCursor& cursor = game_.Cursor();
  const int ply = cursor.Ply();
  MoveList legal;
  const int legalCount = legal.GenerateLegal(cursor.GetPosition());
  // A finished game is marked and left out of expanded_, as it has no lines to compare.
  if (legalCount == 0) {
    MarkEnd(ply, cursor.GetPosition().IsInCheck());
    return;
  }
  // No path of the game goes beyond its ply limit: the node stays a leaf.
  if (ply >= kPlyLimit) return;

  std::vector<Move> present = PresentMoves();
  host_.RefreshViews();
  const int width = CorrBranchWidth(params_, rootSide_, level);
  const int32_t seconds = params_.time + (level == 0 ? params_.extraTime : 0);
  EvaluatedVariation lines;
  if (!stopRequested_) {
    // With width 2 and three moves present the search is asked for 4 lines, but the loop below
    // looks at no more than the first 2.
    const int wanted = std::max<int>(width, static_cast<int>(present.size()) + 1);
    Search(lines, seconds, params_.doPly, params_.plyDepth, static_cast<int16_t>(wanted));
  }
  const bool onlyMove = legalCount == 1;
  const int near = lines.CountNearBest(params_.nWindow, params_.nWindow);
  // Only moves that will not be expanded get a value here: with nAhead 2, those entered at level 2
  // or deeper, unless the node has a single legal move.
  const bool marked = level >= params_.nAhead && !onlyMove;
  for (int i = 0; !stopRequested_ && i < near && i < width && i < lines.LineCount(); ++i) {
    const EvaluatedLine& line = lines.LineAt(i);
    if (line.line.Count() == 0) continue;
    const Move& move = line.line.Moves()[0];
    const bool known = std::any_of(present.begin(), present.end(), [&](const Move& m) { return m.Equals(move); });
    // A known move is not entered twice but still uses up its place: with width 3 and the best
    // move present, at most two are added.
    if (known) continue;
    if (Enter(move, marked, line.value)) present.push_back(move);
  }

  if ((level < params_.nAhead || onlyMove) && !stopRequested_) ExpandChildren(level);
  // Recorded after the children, so deeper nodes stand before the nodes above them.
  expanded_.push_back(path_);
  host_.RefreshViews();
}

void CorrAnalysis::ExpandChildren(int level) {
  GameCursor& cursor = game_.Cursor();
  const int ply = cursor.Ply();
  // A continuation marked as dubious stays in the game, but nothing below it is searched.
  if (ply < cursor.LineEnd() && !IsDubious(*cursor.GetMove(ply))) {
    cursor.Forward();
    path_.push_back(-1);
    Expand(level + 1);
    path_.pop_back();
    cursor.Back(false);
  }
  const int count = cursor.VariationCount(ply);
  for (int i = 0; i < count && !stopRequested_; ++i) {
    // Fetched anew on each round, because the Expand of the round before adds moves to the tree.
    const GameMove* holder = cursor.GetVariationsAt(ply);
    const MoveLine& line = *holder->variations->GetLine(i);
    if (line.Count() == 0 || IsDubious(*line.GetMove(0))) continue;
    if (cursor.BeginLine(i) != 0) continue;
    cursor.Forward();
    // The index stays valid for the later replay because nothing is promoted during the walk.
    path_.push_back(i);
    Expand(level + 1);
    path_.pop_back();
    cursor.EndLine();
  }
}

void CorrAnalysis::PromoteExpandedNodes() {
  // A promotion changes the order of lines below its node only; every node below it
  // was finished, and promoted, before it.
  GameCursor& cursor = game_.Cursor();
  // The way {-1, 2} steps forward once, then enters variation 2 and plays its first move; it is
  // undone by EndLine, then Back.
  for (const std::vector<int>& path : expanded_) {
    size_t walked = 0;
    for (; walked < path.size(); ++walked) {
      if (path[walked] >= 0 && cursor.BeginLine(path[walked]) != 0) break;
      if (!cursor.Advance()) {
        // The step failed halfway: its line is entered but not counted in `walked`, so the
        // unwinding below would not leave it.
        if (path[walked] >= 0) cursor.EndLine();
        break;
      }
    }
    // A way that broke off stands at another node, where nothing may be promoted.
    if (walked == path.size()) CorrPromoteBest(cursor);
    while (walked > 0) {
      --walked;
      if (path[walked] >= 0)
        cursor.EndLine();
      else
        cursor.Back(false);
    }
  }
  host_.RefreshViews();
}

int CorrPromoteBest(GameCursor& cursor) {
  const int ply = cursor.Ply();
  const GameMove* holder = cursor.GetVariationsAt(ply);
  if (holder == nullptr || holder->variations == nullptr || holder->variations->Count() == 0) return -1;
  const bool black = cursor.GetPosition().IsBlackToMove();

  // The continuation runs from the node to the end of the cursor's line.
  int best = CorrAnalysis::kNoLineValue;
  // The last evaluated move decides, as in CorrLineValue, but the moves are read through the
  // cursor, since the continuation is the rest of its current line.
  for (int p = cursor.LineEnd() - 1; p >= ply; --p) {
    const GameMove& move = *cursor.GetMove(p);
    if (move.annotations != nullptr && move.annotations->HasEngineEval() &&
        HasValue(move.annotations->GetEngineEval())) {
      best = move.annotations->GetEngineEval().GetComparableFor(black);
      break;
    }
  }
  int bestIndex = -1;
  for (int i = 0; i < holder->variations->Count(); ++i) {
    int value = 0;
    if (!CorrLineValue(*holder->variations->GetLine(i), 0, black, value)) continue;
    // A tie changes nothing: with 30 for the continuation and 30, 45, 45 for the variations, index
    // 1 wins.
    if (value > best) {
      best = value;
      bestIndex = i;
    }
  }
  if (bestIndex < 0 || cursor.BeginLine(bestIndex) != 0) return -1;
  if (cursor.PromoteVariation(false) != 0) {
    // Leaves the line entered for the promotion, so that the caller finds the cursor at its node.
    cursor.EndLine();
    return -1;
  }
  return bestIndex;
}

}  // namespace zh
