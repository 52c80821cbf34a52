// The symbols and remarks of the full-game analysis: the choosers (numbers in, symbol
// and event out), the writers that put them into the game, and the quiet-position
// remarks where the evaluation is balanced.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "analysis/jobs/game_analysis.h"
#include "analysis/move_commentary.h"
#include "analysis/analysis_params.h"
#include "core/rules/board.h"
#include "core/rules/position.h"
#include "core/rules/scored_movelist.h"
#include "core/rules/symbols.h"
#include "database/game/annotation_set.h"
#include "database/game/annotation_values.h"
#include "database/game/game_cursor.h"
#include "database/game/move_tree.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// Comparable sizes beyond this are mates; a mate in n counts 20000 - n.
constexpr int kMateBand = 19000;

}  // namespace

// ---- choosers ----

MateInfo GameAnalysis::MateOf(int comparableForMover) {
  // Only sizes strictly between kMateBand and kMateScore are mates, so the distance is at least 1.
  // For example, -19997 gives a mate against the mover with length 20000 - 19997 = 3.
  const int size = std::abs(comparableForMover);
  if (size <= kMateBand || size >= kMateScore) return {};
  return MateInfo{true, comparableForMover > 0, kMateScore - size};
}

// The tests run from strongest to weakest and the first that fits returns, so later branches can
// rely on the earlier ones having failed. A result may carry a symbol, an event, the `first` flag
// or nothing.
RemarkChoice GameAnalysis::ChooseGoodMoveRemark(int gap, int gain, bool givesCheck, bool capture, int best,
                                                int material, int evalGain) {
  RemarkChoice r;
  if (gap > 150 && best > 250 && gain > 300 && material <= 110) {
    r.symbol = "!!";
    // A best value above 400 wins over the capture test, so a capture with best 450 gets 146 and
    // one with best 300 gets 148.
    r.event = best > 400 ? 146 : capture ? 148 : 147;
    return r;
  }
  if (gap <= 45) return r;
  // Taken when the gain does not cover the material, or when there is no material. Below 81 no
  // event is set: best -100 only raises `first`, while best 40 with a gain of 450 gets "!?".
  if (gain < material || material < 1) {
    if (best < 81) {
      if (best > -150 && best < 0)
        r.first = true;
      else if (gain > 400)
        r.symbol = "!?";
      return r;
    }
    r.symbol = "!";
    if (best < 151)
      r.event = evalGain <= 50 ? 176 : 177;
    else
      r.event = givesCheck && !capture ? 170 : 171;
    return r;
  }
  // From here the material is at least 1 and the gain covers it. The best value then decides
  // between a symbol with 175 and the `first` flag with 174.
  if (best > 59) {
    r.symbol = "!";
    r.event = 175;
  } else {
    r.first = true;
    r.event = 174;
  }
  return r;
}

// `change` is negative when the move loses value. The choice depends on the loss compared with how
// bad or good the position already was, so the same loss can get different symbols.
RemarkChoice GameAnalysis::ChooseMistakeRemark(int change, int best, bool bestIsMate, int onlyMoveAhead) {
  RemarkChoice r;
  const int g = std::abs(change);
  if (best < 0) {
    const int e = -best;
    if (e < g && g > 200) {
      r.symbol = "??";
      if (best >= -250) {
        if (best < -120)
          r.event = change < -150 ? 138 : 139;
        else if (best < -70)
          r.event = 173;
      } else if (const MateInfo mate = MateOf(best); mate.mate && !mate.forMover) {
        // A mate that was already there against the mover is reported by its length only; the
        // symbol is taken back because the game was lost before this move.
        r.mateIn = mate.length;
        r.symbol.clear();
      } else {
        r.event = 137;
      }
    } else if (g > e * 0.5 && g > 100) {
      r.symbol = best >= -250 ? "?" : "??";
    } else if (change < -150) {
      // Reached when the loss is at most half the deficit: best -400 with change -160 fails 160 >
      // 200 above and gets "?" with 142.
      r.symbol = "?";
      r.event = 142;
    } else if (change < -100) {
      r.symbol = "?!";
      r.event = 140;
    }
  } else if (change < -150) {
    // The mover's evaluation after the move stays above -100: a plain mistake.
    if (best + change >= -100) {
      // The loss must exceed 40 percent of the advantage. A change of -160 from 300 passes (160 >
      // 120), but from 500 it stays unmarked (160 is not above 200).
      if (g > best * 0.4) r.symbol = "?";
    } else if (bestIsMate) {
      r.event = 143;
      r.withEval = true;
    } else {
      r.symbol = "??";
      // As change is negative, best - change adds the loss to the advantage: best 100 and change
      // -300 make 400, so 145; best 300 and change -450 make 750, so 144.
      r.event = best - change <= 500 ? 145 : 144;
    }
  }
  // This overrides the words chosen above but keeps their symbol. mateIn must be zeroed, since
  // RemarkText prefers a mate distance to an event.
  if (onlyMoveAhead > 0 && onlyMoveAhead < 5) {
    r.event = 172;
    r.mateIn = 0;
    r.withEval = false;
    r.replacedByOnlyMove = true;
  }
  return r;
}

RemarkChoice GameAnalysis::ChooseBetterLineRemark(int best, int nextEval, int exchange) {
  RemarkChoice r;
  const int e = best, diff = best - nextEval;
  // With a large exchange the second test is never tried, so a diff of 50 or less then leaves the
  // symbol empty.
  if (exchange > 300 && e > -80) {
    if (diff > 50) r.symbol = "!";
  } else if (diff > 50 && diff < 120 && e > -150) {
    r.symbol = "!?";
  }
  // Symbol and event are chosen independently. Values from 70 to 150 and from -300 to -70 get no
  // event. Below -300 the diff is weighed against 40 percent of the size: at -400 a diff of 100
  // gives 156 and a diff of 200 gives 155.
  if (std::abs(e) >= 70) {
    if (e >= 151 && e <= 249 && diff >= 121)
      r.event = 149;
    else if (e > 250 && e < 19000)
      r.event = diff < 151 ? 150 : 151;
    else if (e < -300)
      r.event = std::abs(e) * 0.4 >= diff ? 156 : 155;
  } else if (diff >= 201) {
    r.event = 152;
  } else if (diff > 100) {
    r.event = 153;
  } else if (diff > 60) {
    r.event = 154;
  }
  return r;
}

RemarkChoice GameAnalysis::ChooseAlternativeRemark(int altEval, int best, int score, bool sameTarget, int repeats) {
  RemarkChoice r;
  const int e = altEval, b = best;
  if (e < -300) {
    if (repeats == 0) r.symbol = "??";
    const MateInfo mate = MateOf(e);
    if (mate.mate && !mate.forMover) {
      r.mateIn = mate.length;
      if (mate.length > 5) r.symbol.clear();
    } else if (score < -400) {
      r.event = repeats > 0 ? 158 : 157;
    } else if (score < -300) {
      r.event = repeats > 0 ? 160 : 159;
    } else if (score == -110) {
      r.event = repeats > 0 ? 162 : 161;
    } else {
      r.event = 165;
    }
  } else {
    const int f = std::abs(b - e);
    // A value below -150 still counts as a small drop when it lies within half of the best value's
    // size: -200 against -140 differs by 60, and 70 >= 60. Against -20 it differs by 180, so it
    // falls to "?".
    if (e >= -150 || std::abs(b) * 0.5 >= f) {
      if (f > 400)
        r.event = 168;
      else if (f > 200)
        r.event = 169;
      if (e >= -29 && e < 300 && f > 80) r.symbol = "?!";
    } else {
      r.symbol = "?";
      r.event = score < -200 ? 166 : 167;
    }
  }
  // Only the words go; the symbol chosen above is kept.
  if (sameTarget) {
    r.event = 0;
    r.mateIn = 0;
  }
  return r;
}

int GameAnalysis::ChooseRefutationEvent(int change, int d) {
  // With change at -50 or higher there is always an event. Below that, a `d` under 301 returns 0,
  // which stands for no event.
  if (change >= -50) return d <= 400 ? 197 : 198;
  return d >= 301 ? 199 : 0;
}

// Picks scored moves with negative keys that also open one of the engine's lines, so that an
// alternative is backed by both sources. Fewer than four lines give an empty result.
std::vector<ScoredAlternative> GameAnalysis::SelectAlternatives(EvaluatedVariation& lines,
                                                                 const ScoredMoveList& scored, bool moverIsBlack) {
  std::vector<ScoredAlternative> selected;
  if (lines.LineCount() <= 3) return selected;
  const int nearBest = lines.CountNearBest(50, 35);
  // The loop ends at the first key of zero or more, so the list has to arrive with its lowest keys
  // first; the fallback below also relies on entry 0.
  for (int i = 0; i < scored.Count() && scored.KeyAt(i) < 0; ++i) {
    const Move& move = scored.MoveAt(i);
    const int score = scored.KeyAt(i);
    for (int j = 0; j < lines.LineCount(); ++j) {
      const EvaluatedLine& line = lines.LineAt(j);
      // Ends the search through the lines at the first one worse than -49 for the mover, so lines
      // after it are not considered.
      if (line.value.GetComparableFor(moverIsBlack) < -49) break;
      // A move scored below -150 may match any line reached here; a milder one must match among
      // the first `nearBest` lines.
      if ((j < nearBest || score < -150) && line.line.Count() > 0 && line.line.Moves()[0].Equals(move)) {
        selected.push_back({move, score});
        break;
      }
    }
  }
  // When no line confirms a move, the first entry is still taken if its key is below -500.
  if (selected.empty() && scored.Count() > 0 && scored.KeyAt(0) < -500)
    selected.push_back({scored.MoveAt(0), scored.KeyAt(0)});
  return selected;
}

// ---- words ----

RemarkContext GameAnalysis::ContextOf(const Move& move) const {
  RemarkContext context;
  context.move = move;
  context.piece = move.piece;
  context.square = move.to;
  context.side = Mover();
  // Squares are numbered file by file, eight to a file, so square 50 lies on file 6.
  context.file = move.to / 8;
  return context;
}

std::string GameAnalysis::RemarkText(const RemarkChoice& choice, const RemarkContext& context) const {
  if (!choice.HasRemark()) return {};
  AnalysisRemarks& remarks = InstalledAnalysisRemarks();
  // The installed remarks object is shared and gathers text, so what an earlier call left must be
  // cleared first.
  remarks.ClearText();
  if (choice.mateIn != 0) {
    remarks.SayMateIn(choice.mateIn);
  } else {
    // The context is copied because only this remark should carry the evaluation as its notation;
    // the caller's context stays as it was.
    RemarkContext withEval = context;
    if (choice.withEval) withEval.notation = currentEval_.ToText();
    remarks.Say(RemarkScript::Analysis, choice.event, withEval);
  }
  return remarks.GetText();
}

// ---- writers ----

int GameAnalysis::TargetPly(int offset) const {
  const GameCursor& cursor = Cursor();
  const int end = cursor.LineEnd();
  // Offsets beyond the line land on its first or last move: ply 39 of 40 with offset 3 gives 39.
  // The empty line is handled first because std::clamp needs a lower bound no greater than the
  // upper one.
  return end <= 0 ? -1 : std::clamp(cursor.Ply() + offset, 0, end - 1);
}

GameMove* GameAnalysis::TargetMove(int offset) const {
  const int ply = TargetPly(offset);
  if (ply < 0) return nullptr;
  // The cursor hands out a const move; the cast lets the writers change the move in the game
  // itself. Null means there is nothing to write to, and every writer here checks for it.
  GameMove* move = const_cast<GameMove*>(Cursor().GetMove(ply));
  return move != nullptr && !move->IsEmpty() ? move : nullptr;
}

void GameAnalysis::AddText(const std::string& text, int offset, bool after) {
  if (text.empty()) return;
  if (GameMove* move = TargetMove(offset)) AddComment(*move, text, after, 1);
}

void GameAnalysis::SetSymbolsFromText(const std::string& text, int offset) {
  if (text.empty() || TargetMove(offset) == nullptr) return;
  // A string of digits is taken as the symbol code itself, other text is looked up. The empty
  // string was rejected above, as std::all_of would call it numeric. A code of 0 writes nothing,
  // so an existing symbol is not erased.
  const bool numeric = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int value = numeric ? std::atoi(text.c_str()) : MoveSymbols::FromText(DisplayText(text)).move;
  if (value != 0) Cursor().SetMoveSymbol(TargetPly(offset), value);
}

void GameAnalysis::SetEvalSymbol(int code, int offset) {
  // The check also keeps the -1 that TargetPly returns for an empty line from reaching the cursor.
  if (TargetMove(offset) != nullptr) Cursor().SetPositionSymbol(TargetPly(offset), code);
}

void GameAnalysis::SetPrefixSymbol(int code, int offset) {
  if (TargetMove(offset) != nullptr) Cursor().SetPrefixSymbol(TargetPly(offset), code);
}

// ---- quiet positions ----

bool GameAnalysis::KingCastlesSoon(int ply, int side) const {
  const GameCursor& cursor = Cursor();
  const int home = side == 0 ? MakeSquare(4, 0) : MakeSquare(4, 7);
  const int rank = side == 0 ? 0 : 7;
  const int end = std::min(cursor.LineEnd(), ply + 15);
  // Steps of two stay with the same side. The bound is exclusive, so up to eight moves are looked
  // at, plies ply to ply + 14, starting with the one played now.
  for (int q = ply; q < end; q += 2) {
    const GameMove* move = cursor.GetMove(q);
    if (move == nullptr) break;
    if (move->from == home && TypeOf(move->piece) == kKing &&
        (move->to == MakeSquare(6, rank) || move->to == MakeSquare(2, rank)))
      return true;
  }
  return false;
}

// Follows the moved piece backwards through its earlier quiet moves and describes the whole route
// at the move where it began.
void GameAnalysis::TraceManoeuvre(int ply, const Move& move) {
  GameCursor& cursor = Cursor();
  std::vector<const GameMove*> chain;
  std::set<int> visited{move.to, move.from};
  int square = move.from;
  int lastFound = ply;
  int firstPly = ply;
  for (int q = ply - 2; q > 6; q -= 2) {
    // Steps may lie at most 6 plies apart, and the total distance grows with the steps found: 5
    // plies back before the first, 10 after one, 15 after two.
    if (lastFound - q > 6 || ply - q > 5 * (static_cast<int>(chain.size()) + 1)) break;
    const GameMove* earlier = cursor.GetMove(q);
    if (earlier == nullptr) break;
    // An earlier move belongs to the route only if it ended where the later one starts, with the
    // same piece and no capture. The visited set rejects routes that return to a square.
    if (earlier->to != square || earlier->captured != 0 || earlier->piece != move.piece ||
        visited.count(earlier->from) != 0)
      continue;
    // The walk runs backwards, so inserting at the front keeps the chain in playing order.
    chain.insert(chain.begin(), earlier);
    visited.insert(earlier->from);
    square = earlier->from;
    lastFound = firstPly = q;
  }
  // At least two earlier moves are needed, so a reported route has three steps or more, such as
  // b1-d2-f1-g3.
  if (chain.size() < 2) return;
  std::string squares = SquareName(chain.front()->from);
  MarkList arrows;
  for (const GameMove* step : chain) {
    squares += "-" + SquareName(step->to);
    arrows.AddMark(Mark{1, step->from, step->to});
  }
  squares += "-" + SquareName(move.to);
  arrows.AddMark(Mark{1, static_cast<uint8_t>(move.from), static_cast<uint8_t>(move.to)});
  RemarkContext context = ContextOf(move);
  context.notation = squares;
  RemarkChoice choice;
  choice.event = 209;
  // Zero or negative: the text and arrows go to the first move of the route, not to the one just
  // played.
  const int offset = firstPly - cursor.Ply();
  AddText(RemarkText(choice, context), offset, true);
  if (params_.graphical)
    if (GameMove* first = TargetMove(offset)) GetAnnotations(*first)->SetArrows(arrows.Text());
}

void GameAnalysis::QuietRemarks() {
  GameCursor& cursor = Cursor();
  const int p = cursor.Ply();
  // The last move of the line gets no quiet remark.
  if (p >= cursor.LineEnd() - 1) return;
  Move played;
  if (!PlayedMove(played)) return;
  const Position position = cursor.GetPosition();
  const int mover = Mover(), opponent = 1 - mover;
  const int material = position.GetMaterialSum(mover, false);
  MoveCommentary& commentary = InstalledMoveCommentary();
  const RemarkContext context = ContextOf(played);
  auto say = [&](int event, const RemarkContext& ctx) {
    RemarkChoice choice;
    choice.event = event;
    AddText(RemarkText(choice, ctx), 0, true);
  };

  bool remarked = false;
  // The counter limits this remark to one per side. It comes before the capture test, so it stays
  // even when that test ends the method.
  if (p < 30 && material > 2400 && developmentRemarked_[static_cast<size_t>(mover)] == 0 &&
      commentary.DevelopmentMeasure(position, opponent) - commentary.DevelopmentMeasure(position, mover) > 6) {
    say(201, context);
    ++developmentRemarked_[static_cast<size_t>(mover)];
    remarked = true;
  }
  // A piece that is taken on its square soon gets no praise.
  if (annotator_->FindCaptureAhead(p, played, 4)) return;

  if (!KingCastlesSoon(p, mover)) {
    const CastlingWing wing = commentary.CastlingStillPossible(position, played);
    if (wing != CastlingWing::kNone) {
      say(wing == CastlingWing::kShort ? 212 : 213, context);
      remarked = true;
    }
  }
  const int type = TypeOf(played.piece);
  // After a white win only black's castling is examined; after any other result, a draw included,
  // only white's.
  if ((played.kind & kCastleBits) != 0 && material > 1800 &&
      ((gameResult_ == kWhiteWon && mover == 1) || (gameResult_ != kWhiteWon && mover == 0))) {
    const CastlingWing wing = played.to / 8 == 6 ? CastlingWing::kShort : CastlingWing::kLong;
    Position after = position;
    after.MakeMove(played);
    if (commentary.KingShelter(after, wing, mover) < 7) {
      say(200, context);
      remarked = true;
    }
  } else if (material < 900 && type == kKing) {
    if (const int event = commentary.EndgameKingRemark(position, played); event != 0) {
      say(event, context);
      remarked = true;
    }
  }

  // `position` stays as it was before the move, because the pawn text below needs it along with
  // the move.
  Position after = position;
  after.MakeMove(played);
  // Near the end of the line the result decides: with 20 or fewer plies left, white may be praised
  // unless black won, and black only if black won.
  const bool resultAllows = cursor.LineEnd() - p > 20 || (mover == 0 && gameResult_ != kBlackWon) ||
                            (mover == 1 && gameResult_ == kBlackWon);
  if (!remarked && resultAllows && !annotator_->FindCaptureAhead(p, played, 3)) {
    const size_t side = static_cast<size_t>(mover);
    const bool minor = type == kKnight || type == kBishop;
    // The last remarked square of each side is remembered, so moving to the same outpost again
    // does not repeat the remark.
    if ((minor || (type == kRook && material > 1800)) && material > 1200 && played.to != outpostSquare_[side] &&
        commentary.IsOutpost(after, played.to, mover)) {
      outpostSquare_[side] = static_cast<uint8_t>(played.to);
      TraceManoeuvre(p, played);
      say(202, context);
    } else if (minor && material >= 901 && played.to != minorPieceSquare_[side]) {
      if (const uint8_t out = commentary.MinorPieceTest(after, played.to, mover); out != 0) {
        // Bit 2 of the result names a side, 1 when set and 0 when clear. If it is the mover, 203
        // is said; otherwise 204, but not on the two edge files. The square is remembered in
        // either case.
        if (((out & 2) != 0 ? 1 : 0) == mover) {
          TraceManoeuvre(p, played);
          say(203, context);
        } else if (played.to / 8 != 0 && played.to / 8 != 7) {
          TraceManoeuvre(p, played);
          say(204, context);
        }
        minorPieceSquare_[side] = static_cast<uint8_t>(played.to);
      }
    }
  }

  const GameMove* move = cursor.GetMove(p);
  // Checked after the writers above, so these last remarks appear only on a move that still has no
  // comment behind it, whether from this method or from before.
  if (move == nullptr || !CommentAfter(*move).empty()) return;
  if (type == kPawn) {
    if (material >= 1101) AddText(commentary.PawnStructureText(position, played), 0, true);
  } else if (p > 25 && type != kQueen && (played.kind & kCapture) == 0 && material > 2100 &&
             commentary.PieceMobility(after, played.to) > 4) {
    say(216, context);
  }
}

}  // namespace zh
