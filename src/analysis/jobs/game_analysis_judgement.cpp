// The judgement of each examined move: the only-move test, the mistake test with its
// better line, the alternatives pass, the refutation test, the line builder and the
// deferred remark.
#include <algorithm>
#include <cstdlib>

#include "analysis/jobs/game_analysis.h"
#include "analysis/training/training_walks.h"
#include "analysis/analysis_params.h"
#include "core/rules/board.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"
#include "core/rules/scored_movelist.h"
#include "database/game/annotation_set.h"
#include "database/game/annotation_values.h"
#include "database/game/game_cursor.h"
#include "database/game/move_tree.h"
#include "engines/engine_query.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// A query of the position after a move differs from its stored evaluation by more
// than this: the move has more to it than it seems.
constexpr int kQueryDifference = 80;
// The second line trails the best by more than this: the best move is the only one.
constexpr int kOnlyMoveGap = 45;
// The exchange loss and gain that make a move's material count.
constexpr int kMaterialLoss = 180;
constexpr int kMaterialGain = 300;

// The evaluation of a position without legal moves: mated (as a mate in 1 for the
// other side) or stalemate; false while the game goes on.
bool GameOverValue(const Position& position, EvalValue& value) {
  // The value is written only when the game is over, so callers may use it only after a true
  // answer.
  MoveList legal;
  if (legal.GenerateLegal(position) > 0) return false;
  // Scores count from White's side: Black to move and mated gives a mate of +1, White mated gives
  // -1, and a position without check or legal moves is an even 0.
  if (position.IsInCheck())
    value = EvalValue{kEvalMate, static_cast<int16_t>(position.IsBlackToMove() ? 1 : -1), 0};
  else
    value = EvalValue{kEvalCentipawns, 0, 0};
  return true;
}

}  // namespace

// ---- helpers ----

int GameAnalysis::Mover() const { return Cursor().GetPosition().IsBlackToMove() ? 1 : 0; }

// Stored scores are White's view. This turns one to the side to move at the cursor, so the cursor
// must stand on the examined ply when it is called.
int GameAnalysis::ForMover(const EvalValue& value) const { return value.GetComparableFor(Mover() == 1); }

// The move at the cursor's ply is the one about to be played, so the board used to complete it is
// the one before the move. On false the argument is left unchanged.
bool GameAnalysis::PlayedMove(Move& move) const {
  const GameCursor& cursor = Cursor();
  if (cursor.Ply() >= cursor.LineEnd()) return false;
  const GameMove* played = cursor.GetMove(cursor.Ply());
  if (played == nullptr || played->IsEmpty()) return false;
  move = Move::FromGameMove(*played);
  move.CompleteFrom(cursor.GetPosition().board);
  return true;
}

void GameAnalysis::SurveyCandidates() {
  // Refills the shared candidate list and leaves the engine at depth 1 with 25 lines, so each
  // later search has to set its own level. Whether the list may be reused is decided by the
  // callers through haveCandidateLines_.
  session_.SetGame(Cursor());
  host_.FreezeSearchDisplay(0);
  SetLevel(1, true, 25);
  SessionResult result = SearchAndWait();
  host_.ThawSearchDisplay();
  // Cleared before the copy, so a search that yields nothing leaves an empty list and not the
  // survey of another position.
  candidateLines_.ClearLines();
  for (const EvaluatedVariation& line : result.lines) {
    EvaluatedLine entry;
    entry.line = line;
    entry.value = line.value;
    candidateLines_.AddLine(entry);
  }
  // A search that reports one line but no list of lines still gives one candidate.
  if (result.lines.empty() && result.HasLine()) {
    EvaluatedLine entry;
    entry.line = result.line;
    entry.value = result.line.value;
    candidateLines_.AddLine(entry);
  }
}

SessionResult GameAnalysis::SearchCurrent(int32_t seconds, int16_t lines) {
  session_.SetGame(Cursor());
  SetLevel(seconds, false, lines);
  return SearchAndWait();
}

bool GameAnalysis::QueryPosition(EngineQuery& query, const Position& position, int16_t lines, int16_t value,
                                 int16_t kind) {
  // The query answers for the side that did not move last; hand it the position with
  // the other side to move so that the side to move here is the one searched.
  EvalValue over;
  // Mate and stalemate are turned away before the engine is asked. False therefore means no legal
  // move, a failed query or an answer without a move.
  if (GameOverValue(position, over)) return false;
  Position asked = position;
  asked.side = position.IsBlackToMove() ? 0 : 1;
  return query.Run(asked, lines, value, kind) && query.GetLine(0).line.Count() > 0;
}

// The result is negative when the played move makes things worse for the mover. With White at +50
// before and -70 after, the change is -120; with Black to move, -50 before and +70 after give a
// raw +120, which is negated to -120 as well.
int GameAnalysis::EvalChange() {
  GameCursor& cursor = Cursor();
  const int next = cursor.Ply() + 1;
  // The walk runs backwards, so the next ply has often been evaluated already. It is searched here
  // only when its entry is empty, for example because the ply mask skipped it.
  if (next <= cursor.LineEnd() && evalHistory_.GetItem(next).kind == kEvalNone) {
    // A copy of the cursor steps ahead, so the job's own cursor stays on the examined position.
    GameCursor ahead(cursor);
    ahead.Forward();
    EvaluatedVariation line;
    EvalValue over;
    if (GameOverValue(ahead.GetPosition(), over))
      StoreEval(over, next);
    else if (Analyse(ahead, params_.plyDepth, false, line))
      StoreEval(line.value, next);
  }
  // Read again because the block above may have filled the entry. If that search gave nothing, the
  // change is reported as 0.
  const EvalEntry& stored = evalHistory_.GetItem(next);
  if (stored.kind == kEvalNone || currentEval_.kind == kEvalNone) return 0;
  const int change = stored.Score().GetComparable() - currentEval_.GetComparable();
  return Mover() == 1 ? -change : change;
}

int GameAnalysis::EvalGain(int value) const {
  const int ply = Cursor().Ply();
  if (ply < 2) return 0;
  const EvalEntry& previous = evalHistory_.GetItem(ply - 1);
  if (previous.kind == kEvalNone) return 0;
  return value - previous.Score().GetComparableFor(Mover() == 1);
}

// ---- only move ----

uint8_t GameAnalysis::TestOnlyMove(bool& firstFlag, int depth) {
  // Answers 1 only for a move marked as an only move. A first good move is marked too, but answers
  // 0 with firstFlag set, so the caller goes on to the other tests.
  firstFlag = false;
  GameCursor& cursor = Cursor();
  Move played;
  if (!PlayedMove(played)) return 0;
  const int ply = cursor.Ply();
  const Position position = cursor.GetPosition();
  // The survey is kept for the later tests of the same examined position. Inside a line it is
  // always made anew and never marked as reusable, since it belongs to another position.
  if (!haveCandidateLines_ || depth > 0) {
    SurveyCandidates();
    haveCandidateLines_ = depth == 0;
  }
  const bool capture = (played.kind & (kCapture | kEnPassant)) != 0;
  int16_t key = 0;
  int loss = position.GetExchangeLoss(played, &key);
  int gain = key;
  // Material makes the move worth testing when a capture loses more than 180 in the exchange or
  // when the gain is above 300.
  bool materialFlag = (loss > kMaterialLoss && capture) || gain > kMaterialGain;
  // A large gain counts only if some legal reply lands on the move's target square. Without such a
  // reply the gain is set to 0 and the material reason is dropped; if the opponent has no legal
  // reply at all, the gain is also 0 but the reason stands.
  if (gain > kMaterialGain) {
    Position after = position;
    after.MakeMove(played);
    MoveList replies;
    const int count = replies.GenerateLegal(after);
    bool recapture = false;
    for (int i = 0; i < count; ++i) recapture = recapture || replies.At(i).to == played.to;
    if (count == 0 || !recapture) loss = gain = 0;
    if (count > 0 && !recapture) materialFlag = false;
  }
  (void)loss;
  // A move that the shallow survey already ranks near the best, with no material at stake, ends
  // the test before any timed search. An empty survey does not count as a reason to go on.
  const bool notNearBest = candidateLines_.LineCount() > 0 && !candidateLines_.IsNearBestMove(played);
  if (Stopped() || !(materialFlag || notNearBest)) return 0;

  // The position after the move, searched once more: the test goes on when it tells
  // more than the stored evaluation of that ply.
  cursor.Forward();
  const Position after = cursor.GetPosition();
  const bool givesCheck = after.IsInCheck();
  host_.FreezeSearchDisplay(0);
  EngineQuery query;
  const bool answered = QueryPosition(query, after, 1, params_.plyDepth, 0);
  host_.ThawSearchDisplay();
  const EvalValue& asked = query.GetLine(0).value;
  // The stored evaluations belong to the main line; inside a line there is none.
  const EvalEntry& stored = evalHistory_.GetItem(depth == 0 ? ply + 1 : kMaskPlies - 1);
  // A check, a mate score, a missing answer or a missing stored value lets the test go on by
  // itself. Otherwise the two scores must differ by more than 80: 120 against 30 goes on, 110
  // against 30 stops.
  bool goesOn = givesCheck || !answered || asked.kind == kEvalNone || asked.kind == kEvalMate ||
                stored.kind == kEvalNone ||
                std::abs(asked.GetComparable() - stored.Score().GetComparable()) > kQueryDifference;
  // The step back comes before the return, because the callers and the search below expect the
  // cursor on the examined position.
  cursor.Back(false);
  if (!goesOn || Stopped()) return 0;

  const SessionResult result = SearchCurrent(params_.plyDepth, 2);
  if (!result.HasLine()) return 0;
  // These fields are set even if the move then fails the test. On the main line the mistake test
  // and the alternatives pass reuse them and save a search; inside a line nothing is stored or
  // marked as reusable.
  bestMove_ = result.line.Moves()[0];
  currentEval_ = result.line.value;
  if (depth == 0) StoreEval(currentEval_, ply);
  haveSearchResult_ = depth == 0;
  // With a single line there is no rival, so the gap stays at its maximum and the move passes.
  // With two lines, a gap of 45 fails and 46 passes.
  int gap = 32767;
  if (result.lines.size() >= 2) gap = std::abs(result.lines[1].value.GetComparable() - currentEval_.GetComparable());
  if (!bestMove_.Equals(played) || gap <= kOnlyMoveGap) return 0;

  const int best = ForMover(currentEval_);
  const RemarkChoice choice = ChooseGoodMoveRemark(gap, gain, givesCheck, capture, best,
                                                   MaterialBalance(Mover() == 1), EvalGain(best));
  SetSymbolsFromText(choice.first ? "8" : choice.symbol, 0);
  if (params_.verbose) AddText(RemarkText(choice, ContextOf(played)), 0, true);
  if (params_.training) AttachMoveQuestion(cursor, MoveCode(played), 0, kMoveQuestionTime, kMoveQuestionTries);
  firstFlag = choice.first;
  return choice.first ? 0 : 1;
}

// ---- mistake ----

bool GameAnalysis::TestMistake(int& loss) {
  loss = 0;
  EvaluatedVariation line;
  // Searches only if the only-move test did not already get a result for this position.
  if (!haveSearchResult_) AnalyseCurrent(line, params_.plyDepth, false, true);
  Move played;
  if (Stopped() || currentEval_.kind == kEvalNone || !PlayedMove(played) || bestMove_.Equals(played)) return false;
  GameCursor& cursor = Cursor();
  const int ply = cursor.Ply();
  // This may start a search of the next ply, and it compares against currentEval_, so it has to
  // come after the search above.
  const int change = EvalChange();
  loss = std::abs(change);
  const int best = ForMover(currentEval_);
  const bool mate = currentEval_.kind == kEvalMate;
  // With a threshold of 60, a change of -61 is a mistake and -60 is not; a mover already at -1000
  // or worse is spared. When the best line is a mate for either side, a change below 1 is enough.
  if (!((change < -params_.threshold && best >= -999) || (mate && change < 1))) return false;

  // Only in this middle range does the played move itself get a symbol and a comment. Outside it
  // the mistake is still reported and the better line still built.
  if (best >= -249 && best <= 299) {
    const int ahead = onlyMovePly_ > 0 ? onlyMovePly_ - ply : -1;
    const RemarkChoice choice = ChooseMistakeRemark(change, best, mate, ahead);
    SetSymbolsFromText(choice.symbol, 0);
    if (params_.verbose) AddText(RemarkText(choice, ContextOf(played)), 0, true);
    if (choice.replacedByOnlyMove) onlyMovePly_ = -1;
  }
  const EvalValue next = evalHistory_.GetItem(ply + 1).Score();
  // A mate against white in 3 or more moves has no evaluation symbol of its own.
  const MateInfo nextMate = MateOf(next.GetComparable());
  if (next.kind != currentEval_.kind && !(nextMate.mate && !nextMate.forMover && nextMate.length >= 3))
    SetEvalSymbol(next.GetSymbolCode(), 0);
  // The move is already judged a mistake, so a stop skips only the better line and the answer
  // stays true.
  if (Stopped()) return true;
  const int symbolCode =
      std::abs(next.GetComparable() - currentEval_.GetComparable()) > 80 && best >= -199 && best <= 18999 ? 142 : 0;
  Move best_ = bestMove_;
  best_.CompleteFrom(cursor.GetPosition().board);
  const int exchange = cursor.GetPosition().StaticExchange(best_);
  const RemarkChoice better = ChooseBetterLineRemark(best, ForMover(next), exchange);
  const std::string betterText = RemarkText(better, ContextOf(best_));
  const int ownerSide = currentEval_.CompareTo(next, 50) ? Mover() : 1 - Mover();
  BuildLine(best_, currentEval_, ownerSide, better.symbol, betterText, symbolCode, params_.plyDepth, 0);
  return true;
}

// ---- alternatives ----

void GameAnalysis::AlternativesPass(int32_t seconds, int depth, const Move& followingMove) {
  GameCursor& cursor = Cursor();
  if (!haveCandidateLines_ || depth > 0) {
    SurveyCandidates();
    haveCandidateLines_ = depth == 0;
  }
  if (Stopped()) return;
  // Inside a line the search result is not stored, since the evaluation history holds the plies of
  // the main line.
  if (!haveSearchResult_ || depth > 0) {
    EvaluatedVariation line;
    if (!AnalyseCurrent(line, seconds, false, depth == 0)) return;
  }
  if (Stopped()) return;
  const Position position = cursor.GetPosition();
  const int mover = Mover();
  ScoredMoveList scored;
  position.ScoreLegalMoves(scored);
  scored.Sort();
  // Chosen before any line is built, because nested passes overwrite candidateLines_.
  const std::vector<ScoredAlternative> selected = SelectAlternatives(candidateLines_, scored, mover == 1);
  Move played;
  const bool hasPlayed = PlayedMove(played);
  // Nested lines search positions of their own: the examined position's result is
  // kept here and given back after each line.
  const EvalValue current = currentEval_;
  const Move best = bestMove_;
  const bool hadResult = haveSearchResult_;
  for (const ScoredAlternative& alternative : selected) {
    if (Stopped()) break;
    const Move& q = alternative.move;
    // Inside a line the played move is the line's own next move, so it is not offered as an
    // alternative to itself.
    if (hasPlayed && q.Equals(played)) continue;
    Position after = position;
    after.MakeMove(q);
    EvalValue e;
    if (!GameOverValue(after, e)) {
      session_.SetPosition(after);
      SetLevel(seconds, false, 1);
      const SessionResult result = SearchAndWait();
      if (!result.HasLine() || Stopped()) continue;
      e = result.line.value;
    }
    const int eFor = e.GetComparableFor(mover == 1), bFor = current.GetComparableFor(mover == 1);
    // The alternative must change the score by at least 71: with a best of 40, -30 is dropped and
    // -31 is kept. It is also dropped when the mover stays above 199 with it and above 499 with
    // the best move.
    if (std::abs(e.GetComparable() - current.GetComparable()) < 71 || (eFor > 199 && bFor > 499)) continue;
    const bool sameTarget = (!followingMove.IsNull() && q.to == followingMove.to) ||
                            (q.to == best.to && (q.kind & kCapture) != 0);
    // Counted only after the filter above, so dropped moves do not raise the tally. The first
    // sighting answers 0, the second 1. Nested passes share the table, which is cleared once per
    // examined ply.
    const int repeats = candidateMoves_->Count(q, mover);
    const RemarkChoice choice = ChooseAlternativeRemark(eFor, bFor, alternative.score, sameTarget, repeats);
    RemarkContext context = ContextOf(q);
    context.piece = q.captured;
    const std::string text = RemarkText(choice, context);
    const int symbolCode = choice.symbol.empty() && text.empty() ? 143 : 0;
    // The opponent owns the line, as it shows the answer to the alternative.
    BuildLine(q, e, 1 - mover, choice.symbol, text, symbolCode, seconds, depth);
    currentEval_ = current;
    bestMove_ = best;
    haveSearchResult_ = hadResult;
  }
}

// ---- refutation ----

bool GameAnalysis::TestRefutation() {
  EvaluatedVariation line;
  if (!haveSearchResult_) AnalyseCurrent(line, params_.plyDepth, false, true);
  GameCursor& cursor = Cursor();
  const int ply = cursor.Ply();
  Move played;
  if (Stopped() || !PlayedMove(played) || currentEval_.kind == kEvalNone) {
    FlushPendingRemark();
    return false;
  }
  const bool capture = (played.kind & (kCapture | kEnPassant)) != 0;
  // Captures in the last plies of the line, or with a further capture found ahead, are noted as
  // part of an exchange and not searched for a refutation. With a line end of 80, this starts at
  // ply 76.
  if (capture && (ply >= cursor.LineEnd() - 4 || annotator_->FindCaptureAhead(ply, played, 4))) {
    annotator_->NoteExchange(ply);
    FlushPendingRemark();
    return false;
  }
  Position after = cursor.GetPosition();
  after.MakeMove(played);
  if (after.IsInCheck()) {
    annotator_->NoteCheck(ply);
    FlushPendingRemark();
    return false;
  }
  host_.FreezeSearchDisplay(0);
  EngineQuery query;
  // The query gets between 2 and 60 seconds, whatever the configured time: 1 becomes 2 and 90
  // becomes 60.
  const int16_t seconds = static_cast<int16_t>(std::clamp<int>(params_.plyDepth, 2, 60));
  const bool answered = QueryPosition(query, after, 1, seconds, 0);
  const EvalValue asked = query.GetLine(0).value;
  bool reported = false;
  // An engine may answer a score without a line: there is then no reply to judge.
  if (answered && asked.kind != kEvalNone && query.GetLine(0).line.Count() > 0 && !Stopped()) {
    Move reply = query.GetLine(0).line.Moves()[0];
    reply.CompleteFrom(after.board);
    const bool opponentBlack = Mover() == 0;
    // How much better the opponent stands than the best line promised.
    const int d = asked.GetComparableFor(opponentBlack) - currentEval_.GetComparableFor(opponentBlack);
    // With White to move, a best line of +40 and a score of -90 after the played move, Black's
    // view goes from -40 to 90 and d is 130. Zero or less means the move gave the opponent nothing
    // extra.
    if (d > 0) {
      annotator_->NoteThreat(ply, reply, d);
      std::string replyText = reply.ToLongText();
      while (!replyText.empty() && replyText.back() == ' ') replyText.pop_back();
      // The second condition leaves out a mate that the best line would have allowed just as well.
      if (asked.kind == kEvalMate && d > 1000) {
        // Setting a remark overwrites the pending one, so the older remark is written out first
        // unless the reply equals bestMove_; in that case it is replaced unseen.
        if (reply.Differs(bestMove_)) FlushPendingRemark();
        RemarkChoice choice;
        choice.event = 196;
        RemarkContext context = ContextOf(reply);
        context.notation = replyText;
        SetPendingRemark(RemarkText(choice, context), ply, reply);
        annotator_->ClearMark(ply);
        reported = true;
      } else if (d > 100) {
        int16_t key = 0;
        after.GetExchangeLoss(reply, &key);
        // The reply must not lose material in the exchange and must not simply take back on the
        // square just moved to.
        if (key >= 0 && reply.to != played.to && !Stopped()) {
          EngineQuery shallow;
          QueryPosition(shallow, after, 3, 0, 2);
          auto starts = [&](int n) {
            const Variation& moves = shallow.GetLine(n).line;
            return moves.Count() > 0 && moves.Moves()[0].Equals(reply);
          };
          // The reply is hidden when a quick three-line query does not put it first or second. The
          // quick score must also be more than 200 away from d: with d at 130, a quick difference
          // of -100 qualifies.
          const bool hidden = !starts(0) && !(shallow.LineCount() >= 2 && starts(1));
          const EvalValue& quick = shallow.GetLine(0).value;
          const int quickD =
              quick.kind == kEvalNone ? 0 : quick.GetComparableFor(opponentBlack) - currentEval_.GetComparableFor(opponentBlack);
          if (hidden && std::abs(quickD - d) > 200 && currentEval_.CompareTo(asked, 50)) {
            if (reply.Differs(bestMove_)) FlushPendingRemark();
            WriteRefutationRemark(d, reply, replyText);
            annotator_->ClearMark(ply);
            reported = true;
          }
        }
      }
    }
  }
  // Pairs with the freeze before the query. Nothing between the two returns early, and an added
  // return there would leave the display frozen.
  host_.ThawSearchDisplay();
  if (!reported) FlushPendingRemark();
  return reported;
}

bool GameAnalysis::WriteRefutationRemark(int d, const Move& reply, const std::string& replyText) {
  RemarkChoice choice;
  choice.event = ChooseRefutationEvent(EvalChange(), d);
  if (choice.event == 0) return false;
  RemarkContext context = ContextOf(reply);
  context.notation = replyText;
  AddText(RemarkText(choice, context), 0, true);
  if (params_.graphical) {
    if (GameMove* move = TargetMove(0)) {
      AnnotationSet* set = GetAnnotations(*move);
      // Starts from the arrows already on the move, so the new one is added and the others are
      // kept.
      MarkList arrows(set->GetArrows());
      arrows.AddMark(Mark{3, static_cast<uint8_t>(reply.from), static_cast<uint8_t>(reply.to)});
      set->SetArrows(arrows.Text());
    }
  }
  return true;
}

// ---- pending remark ----

void GameAnalysis::SetPendingRemark(const std::string& text, int ply, const Move& move) {
  pendingRemark_.set = true;
  pendingRemark_.text = text;
  pendingRemark_.ply = static_cast<int16_t>(ply);
  pendingRemark_.move = move;
}

void GameAnalysis::FlushPendingRemark() {
  if (!pendingRemark_.set) return;
  // Cleared before the parity test, so a remark that fails it is dropped for good.
  pendingRemark_.set = false;
  GameCursor& cursor = Cursor();
  // The remark is written only when the cursor is an even number of plies away, with the same side
  // to move. Pending at ply 42, it is written with offset 2 from ply 40 and dropped from ply 41.
  if ((pendingRemark_.ply - cursor.Ply()) % 2 != 0) return;
  AddText(pendingRemark_.text, pendingRemark_.ply - cursor.Ply(), true);
}

// ---- line builder ----

void GameAnalysis::BuildLine(const Move& firstMove, const EvalValue& eval, int ownerSide,
                             const std::string& symbolText, const std::string& commentText, int symbolCode,
                             int32_t seconds, int depth) {
  GameCursor& cursor = Cursor();
  const int examined = cursor.Ply();
  if (cursor.BeginNewLine() != 0) return;
  if (cursor.AddMove(firstMove.from, firstMove.to, firstMove.promotion, 2) != 0) {
    // The new line is already open, so it must be closed even though its first move was refused.
    cursor.EndLine();
    return;
  }
  const EvalValue lastEval = ExtendLine(eval, ownerSide, seconds, depth);
  // The cursor now stands at the end of the line, so the offset leads back to its first move:
  // examined at ply 30 and ended at 37 gives -7.
  const int offset = examined - cursor.Ply();
  if (!lastEval.CompareTo(eval, 50)) {
    SetSymbolsFromText(symbolText, offset);
    if (params_.verbose) AddText(commentText, offset, true);
    // In a verbose run a main-line alternative with this code gets a comment before its first move
    // in place of the prefix symbol. Nested or non-verbose lines get the symbol.
    if (symbolCode == 143 && params_.verbose && depth == 0) {
      RemarkChoice choice;
      choice.event = 214;
      AddText(RemarkText(choice, ContextOf(firstMove)), offset, false);
    } else if (symbolCode != 0) {
      SetPrefixSymbol(symbolCode, offset);
    }
  }
  cursor.EndLine();
}

}  // namespace zh
