/*
 * Checks how an evaluation is shown, compared and stored, and how tournament performance is
 * derived from ratings. An evaluation carries a kind that decides how its number is read, so the
 * same cases are run for centipawns, mates, plain numbers and no evaluation. The rating tests set
 * a count and a sum of ratings, then query the average and what follows from it.
 */
#include "core/rules/eval_value.h"

#include <gtest/gtest.h>

#include "core/rules/rating_performance.h"

namespace zh {
namespace {

EvalValue Cp(int v) {
  return {kEvalCentipawns, static_cast<int16_t>(v), 0};
}
// The sign tells who mates: positive for white, negative for black. 0 stands for mate on the board
// and has its own symbol.
EvalValue Mate(int n) {
  return {kEvalMate, static_cast<int16_t>(n), 0};
}

TEST(EvalValue, AssessmentThresholds) {
  // Rows sit on both sides of the limits 25, 70 and 140: 140 still belongs to the weaker symbol
  // and 141 to the stronger. The negative side mirrors this.
  struct Case {
    int cp;
    const char* symbol;
    int code, level;
  } cases[] = {
      {141, "+-", 18, 1},     {140, "\xB1", 16, 2}, {71, "\xB1", 16, 2},  {70, "\xB2", 14, 3},
      {25, "=", 11, 4},       {-25, "=", 11, 4},    {-26, "\xB3", 15, 6}, {-71, "\xB5", 17, 7},
      {-141, "-+", 19, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp(c.cp).ToSymbolText(), DisplayText(c.symbol)) << c.cp;
    EXPECT_EQ(Cp(c.cp).GetSymbolCode(), c.code) << c.cp;
    EXPECT_EQ(Cp(c.cp).GetAssessmentLevel(), c.level) << c.cp;
    // The sign before a score comes from the symbol table by the same code.
    EXPECT_EQ(Cp(c.cp).GetAssessmentSymbol(), DisplayText(c.symbol)) << c.cp;
  }
  EXPECT_EQ(Mate(3).GetAssessmentSymbol(), DisplayText("+-"));
  EXPECT_EQ(Mate(-3).GetAssessmentSymbol(), DisplayText("-+"));
  EXPECT_TRUE(EvalValue({kEvalNone}).GetAssessmentSymbol().empty());
  EXPECT_TRUE(EvalValue({kEvalNumber, 5, 0}).GetAssessmentSymbol().empty());
  EXPECT_EQ(Mate(3).ToSymbolText(), DisplayText("+-"));
  EXPECT_EQ(Mate(0).ToSymbolText(), DisplayText("#"));
  // A mate has a symbol text but no symbol code, so the text cannot be looked up from the code
  // here.
  EXPECT_EQ(Mate(3).GetSymbolCode(), 0);
  EXPECT_EQ(EvalValue({kEvalNone}).ToSymbolText(), DisplayText("??"));
}

TEST(EvalValue, TextsAndComparables) {
  EXPECT_EQ(Mate(3).ToText(), "#3");
  EXPECT_EQ(Mate(-2).ToText(), "-#2");
  // Mates are placed near 20000, less the distance: 20000 - 3 = 19997, and for black -(20000 - 2)
  // = -19998. A shorter mate is therefore further from zero.
  EXPECT_EQ(Mate(3).GetComparable(), 19997);
  EXPECT_EQ(Mate(-2).GetComparable(), -19998);
  EXPECT_LT(Mate(-2).GetComparable(), Mate(-5).GetComparable());  // mated sooner is worse
  EXPECT_EQ(Cp(5).ToText(), "0.05");
  EXPECT_EQ(Cp(-130).ToText(), "-1.30");
  EXPECT_EQ(Cp(1234).ToText(), "12.34");
  EXPECT_EQ(EvalValue({kEvalNumber, -7}).ToText(), "-7");
  EXPECT_EQ(EvalValue({kEvalNone}).ToText(), "??");
  // This lies above even the mate scores, so a missing evaluation would rank highest if it were
  // compared without checking the kind.
  EXPECT_EQ(EvalValue({kEvalNone}).GetComparable(), 32767);
  EXPECT_EQ(Cp(50).GetComparableFor(true), -50);

  EvalValue v = Cp(50);
  v.Negate(true);
  EXPECT_EQ(v.value, -50);
  EvalValue none{kEvalNone, 9};
  none.Negate(true);
  EXPECT_EQ(none.value, 9);

  // The difference must exceed both the given margin and 40 percent of the larger value. Here 90
  // beats 50 and 40; below, 30 beats the margin 20 but not 40.
  EXPECT_TRUE(Cp(100).CompareTo(Cp(10), 50));
  EXPECT_FALSE(Cp(100).CompareTo(Cp(70), 20));  // 30 is not above 40 percent of 100
  EXPECT_FALSE(Cp(100).CompareTo(Cp(60), 50));
  EXPECT_EQ(Cp(-81).GetOutlook(), 0);
  EXPECT_EQ(Cp(80).GetOutlook(), 1);
  EXPECT_EQ(Mate(1).GetOutlook(), 2);
  EXPECT_EQ(EvalValue({kEvalNone}).GetOutlook(), 1);
}

TEST(EvalValue, PackedFormKeepsZeroBytesAndEveryKind) {
  // 256 and 0x7F00 have a zero low byte, and -1 and the negative scores need their sign kept, so a
  // text cut at a zero byte would show up.
  const EvalValue values[] = {Cp(0),   Cp(-300), Mate(-4), Mate(0), {kEvalNumber, 256, -1},
                              {kEvalNone, 0, 0}, {kEvalCentipawns, 0x100, 0x7F00}};
  for (const EvalValue& v : values) {
    const std::string packed = v.Pack();
    ASSERT_EQ(packed.size(), 6u);
    // Filled with other values so that a field Unpack fails to write is noticed.
    EvalValue back{kEvalMate, 99, 99};
    EXPECT_TRUE(back.Unpack(packed));
    EXPECT_EQ(back, v) << v.ToText();
  }
  // The value 0 packs to zero bytes; a short text leaves the value alone.
  EXPECT_EQ(Cp(0).Pack(), std::string(6, '\0'));
  EvalValue kept = Mate(2);
  EXPECT_FALSE(kept.Unpack(std::string(5, '\0')));
  EXPECT_EQ(kept, Mate(2));
}

TEST(RatingPerformance, TableFormulaCategoryAndNorms) {
  RatingPerformance r;
  EXPECT_EQ(r.GetAverage(), 0);
  EXPECT_EQ(r.GetTablePerformance(100), 0);
  // Nine ratings averaging 2500. A full score adds 800, no score subtracts 800, and a percentage
  // above 100 gives 9999.
  r.Set(9, 9 * 2500);
  EXPECT_EQ(r.GetTablePerformance(100), 3300);
  EXPECT_EQ(r.GetFormulaPerformance(1.0), 3300);
  EXPECT_EQ(r.GetTablePerformance(0), 1700);
  EXPECT_EQ(r.GetTablePerformance(101), 9999);
  EXPECT_EQ(r.GetFormulaPerformance(0.5), 2500);

  // A category spans 25 points and category n begins at 2226 + 25n, so 2451 is the first average
  // of category 9.
  r.Set(9, 9 * 2451);
  EXPECT_EQ(r.GetCategory(), 9);
  EXPECT_DOUBLE_EQ(r.GetGMNormPoints(), 6.3);
  r.Set(2, 2451 + 2452);  // rounds the average: 2451.5 -> 2452
  EXPECT_EQ(r.GetAverage(), 2452);

  r.Set(10, 10 * (2226 + 25 * 25));  // category 25
  // Outside the categories that have a norm, a score nobody can reach is returned; the two norms
  // use different numbers for it.
  EXPECT_EQ(r.GetIMNormPoints(), 99999);
  EXPECT_EQ(r.GetGMNormPoints(), 999999);
  r.Set(10, 10 * 2000);
  EXPECT_EQ(r.GetCategory(), 0);
  EXPECT_EQ(r.GetGMNormPoints(), 999999);
}

// FIDE's published conversion of a score p into a rating difference dp.
TEST(RatingPerformance, DifferencesAreFidesTable) {
  constexpr int kFide[50] = {7,   14,  21,  29,  36,  43,  50,  57,  65,  72,  80,  87,  95,
                             102, 110, 117, 125, 133, 141, 149, 158, 166, 175, 184, 193, 202,
                             211, 220, 230, 240, 251, 262, 273, 284, 296, 309, 322, 336, 351,
                             366, 383, 401, 422, 444, 470, 501, 538, 589, 677, 800};
  // Difference takes the points above 50 percent: p = 75 passes 25 and expects 193. The final 800
  // belongs to 100 percent, seen above as 3300 - 2500.
  for (int p = 51; p <= 99; ++p) EXPECT_EQ(RatingPerformance::Difference(p - 50), kFide[p - 51]);
  EXPECT_EQ(RatingPerformance::Difference(0), 0);
}

}  // namespace
}  // namespace zh
