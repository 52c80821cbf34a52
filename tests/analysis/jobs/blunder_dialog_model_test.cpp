// The blunder check dialog's rules without a window: what it shows, how its check
// boxes tie together while edited, and what OK stores.
#include <gtest/gtest.h>

#include "analysis/jobs/blunder_dialog_model.h"
#include "analysis/analysis_params.h"

namespace zh {
namespace {

// One edit of the three tied check boxes, and the state it leaves.
struct EditCase {
  // Passed to each expectation as its message, so a failure tells which row it came from.
  const char* name;
  bool erase, variations, mainline;  // before
  char box;                          // 'E', 'V' or 'M'
  bool on;
  bool endErase, endVariations, endMainline;
};

// Two rules show in the rows: erase and variations are never both left on, and variations or main
// line stays on. In the first row only variations is checked; checking erase clears variations,
// which would leave no line at all, so the main line comes on. Rows that clear or set a box
// without hitting a rule leave the other two alone.
constexpr EditCase kEdits[] = {
    {"EraseUnchecksVariationsAndChecksMainline", false, true, false, 'E', true, true, false, true},
    {"VariationsUncheckErase", true, false, true, 'V', true, false, true, true},
    {"VariationsOffChecksMainline", false, true, false, 'V', false, false, false, true},
    {"MainlineOffChecksVariationsAndUnchecksErase", true, false, true, 'M', false, false, true, false},
    {"MainlineOnTouchesNothingElse", false, true, false, 'M', true, false, true, true},
    {"EraseOffTouchesNothingElse", true, false, true, 'E', false, false, false, true},
};

TEST(BlunderDialogModel, EditingRulesKeepEraseAndVariationsApartAndOneLineChecked) {
  for (const EditCase& c : kEdits) {
    BlunderCheckParams params;
    params.eraseAnnos = c.erase;
    params.variations = c.variations;
    params.mainline = c.mainline;
    // The state before the edit comes in through the parameters, so that the one setter called
    // below is the only edit under test.
    BlunderDialogModel model(params, false);
    if (c.box == 'E') model.SetEraseAnnos(c.on);
    if (c.box == 'V') model.SetVariations(c.on);
    if (c.box == 'M') model.SetMainline(c.on);
    EXPECT_EQ(model.EraseAnnos(), c.endErase) << c.name;
    EXPECT_EQ(model.Variations(), c.endVariations) << c.name;
    EXPECT_EQ(model.Mainline(), c.endMainline) << c.name;
  }
}

TEST(BlunderDialogModel, FillShowsOneFieldAndTheSideButtonOfItsValue) {
  struct Case {
    int16_t side;
    int checked;
  };
  // The buttons read "white", "black", "the winner's moves", "both sides".
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{32, 2}, Case{2, 3}, Case{16, -1}, Case{7, -1}}) {
    // The stored side is a code, not a button index: 32 is button 2 and 2 is button 3. Codes
    // without a button, such as 16 and 7, give -1, which means no button is checked.
    BlunderCheckParams params;
    params.side = c.side;
    EXPECT_EQ(BlunderDialogModel(params, false).sideChecked, c.checked) << c.side;
  }
  BlunderCheckParams params;
  params.doPly = true;
  BlunderDialogModel model(params, false);
  EXPECT_TRUE(model.ShowsDepth());
  EXPECT_FALSE(model.ShowsTime());
  // Both answers follow the one flag, so flipping it swaps the fields without building the model
  // again.
  model.byDepth = false;
  EXPECT_TRUE(model.ShowsTime());
  EXPECT_FALSE(model.ShowsDepth());
}

TEST(BlunderDialogModel, OkStoresEveryFieldAndNeitherLineMeansTheMainLine) {
  BlunderCheckParams params;
  params.side = 16;  // no button: kept
  params.variations = false;
  params.mainline = false;  // as a damaged settings file may hold it
  BlunderDialogModel model(params, false);
  model.byDepth = true;
  model.plyDepth = 12;
  model.time = 3;
  model.thresh = 0;
  model.text = true;
  model.writeFullVar = false;
  model.training = true;
  // With no button checked the side must stay 16 rather than become a button's value, and the
  // missing line choice is stored as the main line.
  model.WriteBack(params);
  EXPECT_EQ(params.side, 16);
  EXPECT_TRUE(params.doPly);
  EXPECT_EQ(params.plyDepth, 12);
  EXPECT_EQ(params.time, 3);
  EXPECT_EQ(params.thresh, 0);
  EXPECT_TRUE(params.text);
  EXPECT_FALSE(params.writeFullVar);
  EXPECT_TRUE(params.training);
  EXPECT_TRUE(params.mainline);
  EXPECT_FALSE(params.variations);
  // Once a button is chosen its code replaces the kept value: index 2 goes back to 32, the reverse
  // of the fill above.
  model.sideChecked = 2;
  model.WriteBack(params);
  EXPECT_EQ(params.side, 32);
}

TEST(BlunderDialogModel, ReplaceIsEditedOnlyFromTheDatabaseWindow) {
  for (const bool fromDatabase : {false, true}) {
    BlunderCheckParams params;
    params.replace = true;
    BlunderDialogModel model(params, fromDatabase);
    EXPECT_EQ(model.replaceEnabled, fromDatabase);
    model.replace = false;
    model.WriteBack(params);
    // The stored value starts true and the model's is cleared. From the database window the false
    // is stored; otherwise the edit is ignored and true remains, hence the negation.
    EXPECT_EQ(params.replace, !fromDatabase);
  }
}

}  // namespace
}  // namespace zh
