// The choices of symbols and remarks of the full-game analysis, as tables of numbers,
// and the recording words they are said with.
#include <gtest/gtest.h>

#include <string>

#include "analysis/jobs/game_analysis.h"
#include "analysis/recording_analysis_remarks.h"
#include "core/rules/scored_movelist.h"

namespace zh {

// How a choice shows in a failure.
void PrintTo(const RemarkChoice& r, std::ostream* os) {
  *os << "{\"" << r.symbol << "\" event " << r.event << " mate " << r.mateIn << (r.first ? " first" : "")
      << (r.withEval ? " eval" : "") << (r.replacedByOnlyMove ? " replaced" : "") << "}";
}

namespace {

RemarkChoice Choice(std::string symbol, int event = 0, int mateIn = 0, bool first = false) {
  RemarkChoice r;
  r.symbol = std::move(symbol);
  r.event = event;
  r.mateIn = mateIn;
  r.first = first;
  return r;
}

TEST(AnalysisRemarkChoice, MateValuesByWhatTheyMean) {
  struct Case {
    int comparable;
    MateInfo mate;
  } cases[] = {
      {19996, {true, true, 4}}, {-19996, {true, false, 4}}, {-19999, {true, false, 1}}, {-19000, {}},
      {19000, {}},              {300, {}},                  {32767, {}},                {-20000, {}},
  };
  for (const Case& c : cases) {
    const MateInfo m = GameAnalysis::MateOf(c.comparable);
    EXPECT_EQ(m.mate, c.mate.mate) << c.comparable;
    EXPECT_EQ(m.forMover, c.mate.forMover) << c.comparable;
    EXPECT_EQ(m.length, c.mate.length) << c.comparable;
  }
}

TEST(AnalysisRemarkChoice, GoodMove) {
  struct Case {
    int gap, gain;
    bool check, capture;
    int best, material, evalGain;
    RemarkChoice want;
  } cases[] = {
      // The sacrifice: a gain of 300 is not enough, 301 is.
      {151, 300, false, false, 300, 0, 0, Choice("!", 171)},
      {151, 301, false, false, 300, 0, 0, Choice("!!", 147)},
      {151, 301, false, true, 300, 0, 0, Choice("!!", 148)},
      {151, 301, false, false, 401, 0, 0, Choice("!!", 146)},
      {150, 301, false, false, 401, 0, 0, Choice("!", 171)},  // gap 150 is no sacrifice
      // Gap 45 is no only move, 46 is.
      {45, 0, false, false, 100, 0, 0, Choice("")},
      {46, 0, false, false, 100, 0, 0, Choice("!", 176)},
      {46, 0, false, false, 100, 0, 51, Choice("!", 177)},
      {46, 0, false, false, 151, 0, 0, Choice("!", 171)},
      {46, 0, true, false, 151, 0, 0, Choice("!", 170)},
      {46, 0, true, true, 151, 0, 0, Choice("!", 171)},
      {46, 0, false, false, -50, 0, 0, Choice("", 0, 0, true)},
      {46, 0, false, false, -150, 0, 0, Choice("")},
      {46, 401, false, false, 80, 0, 0, Choice("!?")},
      // The gain covers the material the mover is up.
      {46, 200, false, false, 60, 110, 0, Choice("!", 175)},
      {46, 200, false, false, 59, 110, 0, Choice("", 174, 0, true)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameAnalysis::ChooseGoodMoveRemark(c.gap, c.gain, c.check, c.capture, c.best, c.material, c.evalGain),
              c.want)
        << "gap " << c.gap << " gain " << c.gain << " best " << c.best;
}

TEST(AnalysisRemarkChoice, Mistake) {
  struct Case {
    int change, best;
    bool mate;
    int onlyAhead;
    RemarkChoice want;
  } cases[] = {
      // Not worse before: a fall of 150 says nothing, 151 is a blunder, or "?" while the
      // mover's evaluation after it stays above -100.
      {-150, 50, false, -1, Choice("")},
      {-151, 20, false, -1, Choice("??", 145)},
      {-151, 60, false, -1, Choice("?")},
      {-151, 400, false, -1, Choice("")},  // 151 is no more than 40 % of 400
      {-600, 50, false, -1, Choice("??", 144)},
      {-600, 0, true, -1, [] {
         RemarkChoice r = Choice("", 143);
         r.withEval = true;
         return r;
       }()},
      // Worse before.
      {-300, -200, false, -1, Choice("??", 138)},
      {-300, -100, false, -1, Choice("??", 173)},
      {-300, -50, false, -1, Choice("??")},
      {-600, -300, false, -1, Choice("??", 137)},
      {-30000, -19996, false, -1, Choice("", 0, 4)},  // a mated best: the mate remark with its length
      {-120, -200, false, -1, Choice("?")},
      {-300, -400, false, -1, Choice("??")},
      {-160, -400, false, -1, Choice("?", 142)},
      {-101, -400, false, -1, Choice("?!", 140)},
      {-100, -400, false, -1, Choice("")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameAnalysis::ChooseMistakeRemark(c.change, c.best, c.mate, c.onlyAhead), c.want)
        << "change " << c.change << " best " << c.best;

  // An only move less than 5 plies after the mistake takes the remark's place.
  for (const int ahead : {1, 4, 5, -1}) {
    const RemarkChoice r = GameAnalysis::ChooseMistakeRemark(-151, 20, false, ahead);
    EXPECT_EQ(r.symbol, "??") << ahead;
    EXPECT_EQ(r.event, ahead > 0 && ahead < 5 ? 172 : 145) << ahead;
    EXPECT_EQ(r.replacedByOnlyMove, ahead > 0 && ahead < 5) << ahead;
  }
}

TEST(AnalysisRemarkChoice, BetterLine) {
  struct Case {
    int best, next, exchange;
    RemarkChoice want;
  } cases[] = {
      {69, 0, 0, Choice("!?", 154)},    // |e| < 70: diff 69
      {69, -32, 0, Choice("!?", 153)},  // diff 101
      {69, -131, 0, Choice("", 153)},  // diff 200 is still 153's; 201 is 152
      {69, -132, 0, Choice("", 152)},
      {69, 9, 0, Choice("!?")},  // diff 60
      {70, -51, 0, Choice("")},  // |e| 70: the bands of 149 .. 156 only
      {151, 30, 0, Choice("", 149)},
      {151, 31, 0, Choice("")},
      {249, 128, 0, Choice("", 149)},
      {151, 100, 0, Choice("!?")},
      {250, 100, 0, Choice("")},
      {251, 101, 0, Choice("", 150)},
      {251, 100, 0, Choice("", 151)},
      {-301, -400, 0, Choice("", 156)},
      {-301, -500, 0, Choice("", 155)},
      {-300, -500, 0, Choice("")},
      // A sacrificing best move.
      {100, 49, 301, Choice("!")},
      {100, 50, 301, Choice("", 0)},
      {-80, -180, 301, Choice("!?")},  // a sacrifice only above -80
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameAnalysis::ChooseBetterLineRemark(c.best, c.next, c.exchange), c.want)
        << "best " << c.best << " next " << c.next << " exchange " << c.exchange;
}

TEST(AnalysisRemarkChoice, Alternative) {
  struct Case {
    int alt, best, score;
    bool sameTarget;
    int repeats;
    RemarkChoice want;
  } cases[] = {
      // The first time the plain loss, a repeated move's loss "again".
      {-400, 0, -110, false, 0, Choice("??", 161)},
      {-400, 0, -110, false, 1, Choice("", 162)},
      {-400, 0, -401, false, 0, Choice("??", 157)},
      {-400, 0, -401, false, 2, Choice("", 158)},
      {-400, 0, -400, false, 0, Choice("??", 159)},
      {-400, 0, -310, false, 1, Choice("", 160)},
      {-400, 0, -120, false, 0, Choice("??", 165)},
      // A mate against the mover: in 5 the symbol stays, in 6 it goes.
      {-19995, 0, -110, false, 0, Choice("??", 0, 5)},
      {-19994, 0, -110, false, 0, Choice("", 0, 6)},
      {-300, 0, -110, false, 0, Choice("?", 167)},
      {-150, 100, -110, false, 0, Choice("", 169)},
      {-100, 350, -110, false, 0, Choice("", 168)},
      {-29, 100, -110, false, 0, Choice("?!")},
      {-30, 100, -110, false, 0, Choice("")},
      {-200, 50, -300, false, 0, Choice("?", 166)},
      {-200, 50, -200, false, 0, Choice("?", 167)},
      // The move of the game or the best capture on the same square: no comment.
      {-400, 0, -110, true, 0, Choice("??")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameAnalysis::ChooseAlternativeRemark(c.alt, c.best, c.score, c.sameTarget, c.repeats), c.want)
        << "alt " << c.alt << " best " << c.best << " score " << c.score;
}

TEST(AnalysisRemarkChoice, Refutation) {
  struct Case {
    int change, d, event;
  } cases[] = {
      {-50, 400, 197}, {-50, 401, 198}, {0, 101, 197}, {-51, 301, 199}, {-51, 300, 0}, {-200, 1000, 199},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameAnalysis::ChooseRefutationEvent(c.change, c.d), c.event) << c.change << " " << c.d;
}

TEST(AnalysisRemarkChoice, RecordingWordsAndTheMateRemark) {
  RecordingAnalysisRemarks remarks;
  remarks.SayMateIn(4);
  EXPECT_EQ(remarks.GetText(), "[event 164] in 4");
  remarks.SayMateIn(5);
  EXPECT_EQ(remarks.GetText(), "[event 163]");
  RemarkContext context;
  context.move = Move::FromSquares(12, 28);
  context.square = 28;
  context.notation = "e2-e4";
  remarks.Say(RemarkScript::Analysis, 197, context);
  EXPECT_EQ(remarks.GetText(), "[event 197: b5d5 @d5 e2-e4]");
  remarks.ClearText();
  EXPECT_EQ(remarks.GetText(), "");
}

// ---- the choice of alternatives ----

EvaluatedLine Line(int score, Move first) {
  EvaluatedLine line;
  line.value = EvalValue{kEvalCentipawns, static_cast<int16_t>(score), 0};
  line.line.Append(first);
  return line;
}

TEST(AnalysisAlternatives, SelectionRule) {
  const Move a = Move::FromSquares(1, 2), b = Move::FromSquares(3, 4), c = Move::FromSquares(5, 6),
             d = Move::FromSquares(7, 8), quiet = Move::FromSquares(9, 10);
  struct Case {
    const char* name;
    std::vector<int> lineScores;               // white's view, moves a b c d quiet in order
    std::vector<std::pair<Move, int>> scored;  // sorted by score
    bool black;
    std::vector<Move> want;
  } cases[] = {
      {"ThreeLinesSelectNothing", {0, 0, 0}, {{a, -600}}, false, {}},
      // n = 2 (c trails b by more than 35): b within n, c only with a score below -150.
      {"NearBestCount", {10, 0, -40, -45, -45}, {{c, -150}, {b, -100}}, false, {b}},
      {"ScoreBelowMinus150", {10, 0, -40, -45, -45}, {{c, -151}, {b, -100}}, false, {c, b}},
      // Lines below -49 for the mover end the look.
      {"LinesBelowMinus49End", {0, -10, -20, -50, -60}, {{d, -400}}, false, {}},
      {"ForBlack", {0, 10, 20, 50, 60}, {{d, -400}}, true, {}},
      {"ForBlackNear", {0, 10, 20, 30, 60}, {{d, -400}}, true, {d}},
      // Only negative scores are looked at; a first move below -500 stands alone.
      {"NonNegativeNotLookedAt", {0, 0, 0, 0, 0}, {{quiet, 0}}, false, {}},
      {"FirstBelowMinus500", {0, 0, 0, 0}, {{quiet, -501}}, false, {quiet}},
      {"FirstAtMinus500", {0, 0, 0, 0}, {{quiet, -500}}, false, {}},
  };
  const Move order[] = {a, b, c, d, quiet};
  for (const Case& k : cases) {
    EvaluatedVariation lines;
    for (size_t i = 0; i < k.lineScores.size(); ++i) lines.AddLine(Line(k.lineScores[i], order[i]));
    ScoredMoveList scored;
    for (const auto& [move, score] : k.scored) scored.Append(move, static_cast<int16_t>(score));
    const std::vector<ScoredAlternative> got = GameAnalysis::SelectAlternatives(lines, scored, k.black);
    std::vector<Move> moves;
    for (const ScoredAlternative& s : got) moves.push_back(s.move);
    ASSERT_EQ(moves.size(), k.want.size()) << k.name;
    for (size_t i = 0; i < moves.size(); ++i) EXPECT_TRUE(moves[i].Equals(k.want[i])) << k.name << " " << i;
  }
}

}  // namespace
}  // namespace zh
