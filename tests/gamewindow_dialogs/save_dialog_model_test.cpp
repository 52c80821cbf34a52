// The save dialog's fields: filled from a header and written back, the evaluation
// codes, the date's packing and the lookup's minimum name lengths.
#include <gtest/gtest.h>

#include "core/rules/symbols.h"
#include "database/eco_text.h"
#include "gamewindow/save_dialog_model.h"

namespace zh::test {
namespace {

// Today comes as decimal digits, year month day, and splits into 2024, 3 and 15. A header's date
// is packed in bits instead, so the two numbers can't be compared.
constexpr uint32_t kToday = 20240315;
// After the flag come the sizes for players, tournaments and annotators. Ten entries each keep the
// minimum name length at 0.
const HeaderLibraryCounts kLibraries{true, 10, 10, 10};

GameHeader Header() {
  GameHeader h;
  h.record = HeaderRecord::Game();
  h.Clear();
  return h;
}

// One number covers both kinds of outcome: a plain result reads as kWhiteWon, kDraw or kBlackWon,
// while an evaluation keeps its code above two low bits that are both set.
int ResultCode(const GameHeader& h) { return h.GetGameResult().EvalCode(); }

TEST(SaveDialogModelTest, MinimumNameLengthsFollowTheLibrarySizes) {
  // The sizes sit on both sides of each limit: 1000 entries still need 0 letters, 1001 need 1. An
  // empty library gives -1, which is kept apart from 0.
  const std::pair<int32_t, int> cases[] = {{0, -1},    {1, 0},     {1000, 0},  {1001, 1},
                                           {10000, 1}, {10001, 2}, {50000, 2}, {50001, 3}};
  for (const auto& [entries, letters] : cases) EXPECT_EQ(SaveDialogModel::MinimumNameLength(entries), letters) << entries;

  SaveDialogModel model(Header(), "", HeaderLibraryCounts{true, 50001, 1000, 0}, kToday);
  EXPECT_EQ(model.MinimumLength(SaveDialogModel::kPlayers), 3);
  EXPECT_EQ(model.MinimumLength(SaveDialogModel::kTournaments), 0);
  EXPECT_EQ(model.MinimumLength(SaveDialogModel::kAnnotators), -1);
  // The minimum is inclusive: with 3 letters needed, "Ka" falls short and "Kas" is enough.
  EXPECT_FALSE(model.LookupEnabled(SaveDialogModel::kPlayers, "Ka"));
  EXPECT_TRUE(model.LookupEnabled(SaveDialogModel::kPlayers, "Kas"));
  // Without libraries there is no lookup.
  SaveDialogModel none(Header(), "", HeaderLibraryCounts{}, kToday);
  EXPECT_FALSE(none.HasLibraries());
  // Eight letters would pass every minimum above, so it is the lack of libraries that refuses
  // here, not the length.
  EXPECT_FALSE(none.LookupEnabled(SaveDialogModel::kPlayers, "Kasparov"));
}

TEST(SaveDialogModelTest, StartsAtTodayUncheckedWithTheAnnotatorText) {
  SaveDialogModel model(Header(), "Tester", kLibraries, kToday);
  EXPECT_EQ(model.fields.year, (CheckedNumber{false, 2024}));
  EXPECT_EQ(model.fields.month, (CheckedNumber{false, 3}));
  EXPECT_EQ(model.fields.day, (CheckedNumber{false, 15}));
  EXPECT_EQ(model.fields.annotator, "Tester");
  GameHeader h = Header();
  // The numbers 2024, 3 and 15 stand in the fields, but an unchecked part is written as 0, so the
  // whole date comes out as 0.
  model.WriteHeader(h);
  EXPECT_EQ(h.GetDate(), 0u);
  EXPECT_EQ(ResultCode(h), kNoResult);
}

TEST(SaveDialogModelTest, FillAndWriteHeaderRoundTripEveryField) {
  GameHeader h = Header();
  h.white = TQPlayer::FromNames("Alice", "Ann");
  h.black = TQPlayer::FromNames("Bob", "Bert");
  h.tournament.SetTitle("Club cup");
  h.tournament.SetPlace("Ljubljana");
  h.annotator.SetName("Carla");
  h.SetDate(SaveDialogModel::PackDate(1999, 12, 31));
  h.SetEco(TextToEco("B12", false));
  h.SetWhiteElo(2100);
  h.SetBlackElo(1950);
  h.SetRound(7);
  h.SetSubRound(2);
  h.SetResult(kDraw);
  SaveDialogModel model(h, "Tester", kLibraries, kToday);
  model.Fill(h);
  EXPECT_EQ(model.fields.whiteLast, "Alice");
  // The annotator in the header replaces the "Tester" text handed to the constructor.
  EXPECT_EQ(model.fields.annotator, "Carla");
  EXPECT_EQ(model.fields.day, (CheckedNumber{true, 31}));
  EXPECT_EQ(model.fields.ecoText, "B12");
  EXPECT_EQ(model.fields.resultRadio, 2);
  // The target starts blank, so whatever matches below must have travelled through the model.
  GameHeader out = Header();
  model.WriteHeader(out);
  EXPECT_EQ(out.white, h.white);
  EXPECT_EQ(out.black, h.black);
  EXPECT_EQ(out.tournament, h.tournament);  // the place kept with the title
  EXPECT_EQ(out.annotator, h.annotator);
  EXPECT_EQ(out.GetDate(), h.GetDate());
  EXPECT_EQ(out.GetEco(), h.GetEco());
  EXPECT_EQ(out.GetWhiteElo(), 2100);
  EXPECT_EQ(out.GetBlackElo(), 1950);
  EXPECT_EQ(out.GetRound(), 7);
  EXPECT_EQ(out.GetSubRound(), 2);
  EXPECT_EQ(out.GetResult(), kDraw);
}

TEST(SaveDialogModelTest, OnlyAYearLeavesMonthAndDayUnchecked) {
  GameHeader h = Header();
  h.SetDate(SaveDialogModel::PackDate(1985, 0, 0));
  SaveDialogModel model(h, "", kLibraries, kToday);
  model.Fill(h);
  EXPECT_EQ(model.fields.year, (CheckedNumber{true, 1985}));
  EXPECT_FALSE(model.fields.month.checked);
  EXPECT_FALSE(model.fields.day.checked);
  GameHeader out = Header();
  model.WriteHeader(out);
  // The year sits above nine bits, four for the month and five for the day, and these stay 0 when
  // both are unchecked.
  EXPECT_EQ(out.GetDate(), 1985u << 9);
}

TEST(SaveDialogModelTest, DatePartsAreMaskedToTheirBits) {
  // Month 16 and day 32 would spill into the year and the month unmasked.
  EXPECT_EQ(SaveDialogModel::PackDate(2000, 16, 32), 2000u << 9);
  EXPECT_EQ(SaveDialogModel::PackDate(2000, 12, 31), 2000u << 9 | 12u << 5 | 31u);
  SaveDialogModel model(Header(), "", kLibraries, kToday);
  // The fields take numbers out of range, and the masks cut them on writing: 17 & 15 = 1 and 33 &
  // 31 = 1, with the year 2001 untouched.
  model.fields.month = {true, 17};
  model.fields.day = {true, 33};
  model.fields.year = {true, 2001};
  GameHeader out = Header();
  model.WriteHeader(out);
  EXPECT_EQ(out.GetDate(), 2001u << 9 | 1u << 5 | 1u);
}

TEST(SaveDialogModelTest, EcoBoxOffWritesZero) {
  GameHeader h = Header();
  h.SetEco(TextToEco("C42", false));
  SaveDialogModel model(h, "", kLibraries, kToday);
  model.Fill(h);
  ASSERT_TRUE(model.fields.ecoChecked);
  model.fields.ecoChecked = false;
  // The copy already holds C42, so the 0 below shows that an unchecked box overwrites the old code
  // and does not merely skip it.
  GameHeader out = h;
  model.WriteHeader(out);
  EXPECT_EQ(out.GetEco(), 0);
  // Only the ECO is filled for a short fill.
  SaveDialogModel eco(h, "", kLibraries, kToday);
  eco.FillEco(h);
  EXPECT_EQ(eco.fields.ecoText, "C42");
  EXPECT_TRUE(eco.fields.whiteLast.empty());
}

TEST(SaveDialogModelTest, ResultsAndEvaluationsGiveTheirCodes) {
  SaveDialogModel model(Header(), "", kLibraries, kToday);
  // Radios 1..3.
  const std::pair<int, int> radios[] = {{1, kWhiteWon}, {2, kDraw}, {3, kBlackWon}};
  for (const auto& [radio, code] : radios) {
    model.ChooseResult(radio);
    // A result and an evaluation exclude each other: choosing a radio puts the row back to 0, and
    // choosing a row below puts the radio back to 0.
    EXPECT_EQ(model.fields.evaluationRow, 0);
    GameHeader out = Header();
    model.WriteHeader(out);
    EXPECT_EQ(ResultCode(out), code) << radio;
  }
  // Row 0 ("   ") gives no result, row k the code (k - 1) << 2 | 3.
  for (int row = 0; row < SaveDialogModel::kEvaluationRows; ++row) {
    model.ChooseEvaluationRow(row);
    EXPECT_EQ(model.fields.resultRadio, 0);
    GameHeader out = Header();
    model.WriteHeader(out);
    // Row 4, for example, gives 3 << 2 | 3 = 15. Rows 0 and 1 both read as 3.
    EXPECT_EQ(ResultCode(out), row == 0 ? 3 : ((row - 1) << 2) | 3) << row;
    // And the code fills the same row again.
    SaveDialogModel again(out, "", kLibraries, kToday);
    again.Fill(out);
    // Row 0 is left out because its code 3 is also that of row 1, so the code alone can't lead
    // back to it.
    if (row > 0) {
      EXPECT_EQ(again.fields.evaluationRow, row);
    }
  }
}

TEST(SaveDialogModelTest, EvaluationCodesWithoutARowAreKept) {
  // By the rule of the rows these codes would need rows 15 and 16. They read as 59 and 63 with the
  // low bits set.
  for (int code : {14, 15}) {
    GameHeader h = Header();
    h.SetGameResult(GameResult::FromCode(code << 2 | kNoResult));
    ASSERT_EQ(ResultCode(h), code << 2 | 3);
    SaveDialogModel model(h, "", kLibraries, kToday);
    model.Fill(h);
    // Here -1 means that no row fits. Row 0 would not do, as it writes 3 and the code would be
    // lost.
    EXPECT_EQ(model.fields.evaluationRow, -1);
    GameHeader out = Header();
    model.WriteHeader(out);
    EXPECT_EQ(ResultCode(out), code << 2 | 3);
  }
}

TEST(SaveDialogModelTest, ResetFillsFromTheHeaderGivenAtTheStart) {
  GameHeader h = Header();
  h.white = TQPlayer::FromNames("Alice", "");
  h.SetResult(kWhiteWon);
  SaveDialogModel model(h, "", kLibraries, kToday);
  model.Fill(h);
  // Three kinds of edit have to be undone: a field set directly, a chosen row, which also clears
  // the result radio, and a tournament text, which marks the tournament as edited.
  model.fields.whiteLast = "Zed";
  model.ChooseEvaluationRow(3);
  model.SetTournamentText("Open");
  EXPECT_TRUE(model.TournamentEdited());
  model.Reset();
  EXPECT_EQ(model.fields.whiteLast, "Alice");
  EXPECT_EQ(model.fields.resultRadio, 1);
  // With a plain result in the header no evaluation is left, which the field shows as -1.
  EXPECT_EQ(model.fields.evaluation, -1);
}

}  // namespace
}  // namespace zh::test
