// The analysis dialog's values: what is filled from the settings, shown and editable
// from each window, and written back on OK.
#include "analysis/analysis_dialog_model.h"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/analysis_params.h"
#include "shell/message_ids.h"
#include "core/temp_dir.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// Exercises the dialog's value model without a window: a test fills AnalysisParams, builds the
// model from them, changes its public fields as a user would, calls WriteBack and compares the
// parameters. The model's second argument chooses between the database window and the game window,
// which differ in the fields they show and write back. The fixture supplies recorded services for
// texts and file dialog answers, and a temporary folder with one existing reference file.
class AnalysisDialogModelTest : public ::testing::Test {
 protected:
  AnalysisDialogModelTest() {
    // The unnamed stream closes at the end of this statement, so the file is on disk before a
    // model looks for it.
    std::ofstream(existing) << "x";
    services.texts[msg::M_DATABASE_FILES] = "Database";
  }

  test::RecordingServices services;
  test::TempDir dir;
  // Has to stay below dir: members are initialised in the order of declaration, and the path is
  // built from dir.
  std::string existing = (dir / "ref.tqh").string();
};

TEST_F(AnalysisDialogModelTest, WrittenBackAsTheDialogLeavesThem) {
  struct Case {
    const char* name;
    bool fromDatabase;
    int16_t sides;
    // An index, not the stored value: 0, 1, 2, 16 and 32 stand at indexes 0 to 4, and a value
    // without a button, such as 7, gives -1.
    int sidesChecked;      // after the fill
    int check;             // the button the user checks (-1 none)
    int16_t sidesAfter;
    int32_t threshold;
    int16_t thresholdAfter;
    bool replaceAfter;     // "Replace" was off; the user turns it on
  } cases[] = {
      {"ThresholdTwoIsStoredAsThree", false, 2, 2, -1, 2, 2, 3, false},
      {"ThresholdThreeStays", false, 2, 2, -1, 2, 3, 3, false},
      {"SidesOutsideTheFiveChecksNoneAndOkKeepsIt", false, 7, -1, -1, 7, 30, 30, false},
      {"TheWhiteButtonStoresZero", false, 16, 3, 0, 0, 30, 30, false},
      {"TheBlackButtonStoresOne", true, 32, 4, 1, 1, 30, 30, true},
      {"ZeroChecksTheWhiteButton", false, 0, 0, -1, 0, 30, 30, false},
      {"ReplaceOnlyFromTheDatabase", true, 2, 2, -1, 2, 30, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisParams params;
    params.sides = c.sides;
    params.replace = false;
    AnalysisDialogModel model(params, c.fromDatabase);
    EXPECT_EQ(model.sidesChecked, c.sidesChecked);
    // Without a click the index from the fill goes into WriteBack; for 7 that is -1, which must
    // leave the stored value alone.
    if (c.check >= 0) model.sidesChecked = c.check;
    model.threshold = c.threshold;
    // Turned on in both windows, so a false afterwards shows that WriteBack ignores it outside the
    // database window.
    model.replace = true;
    model.WriteBack(params);
    EXPECT_EQ(params.sides, c.sidesAfter);
    EXPECT_EQ(params.threshold, c.thresholdAfter);
    EXPECT_EQ(params.replace, c.replaceAfter);
  }
}

TEST_F(AnalysisDialogModelTest, EachWindowShowsItsOwnFields) {
  AnalysisParams params;
  params.internalShort = 12;
  params.replace = true;
  params.plyDepth = 7;
  params.verbose = false;
  const AnalysisDialogModel database(params, true);
  EXPECT_FALSE(database.startMoveVisible);
  EXPECT_FALSE(database.startMoveLabelEnabled);
  EXPECT_TRUE(database.replaceEnabled);
  EXPECT_TRUE(database.replace);
  const AnalysisDialogModel window(params, false);
  EXPECT_TRUE(window.startMoveVisible);
  EXPECT_TRUE(window.startMoveLabelEnabled);
  EXPECT_FALSE(window.replaceEnabled);
  EXPECT_EQ(window.startMove, 12);
  EXPECT_EQ(window.plyDepth, 7);
  EXPECT_FALSE(window.verbose);
  // From the database each game is analysed from its end.
  AnalysisParams back = params;
  database.WriteBack(back);
  // The 12 that the game window shows as the start move is overwritten here by the fixed 999.
  EXPECT_EQ(back.internalShort, 999);
}

TEST_F(AnalysisDialogModelTest, AReferenceThatIsNotThereIsDisabledAndAChosenOneIsChecked) {
  struct Case {
    std::string path;
    bool reference;
    bool enabled;
    bool checked;
  } cases[] = {
      {(dir / "missing.tqh").string(), true, false, false},
      {"", true, false, false},
      {dir.Path().string(), true, false, false},  // a folder is no database
      {existing, true, true, true},
      {existing, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    AnalysisParams params;
    params.reference = c.reference;
    params.referencePath = c.path;
    AnalysisDialogModel model(params, false);
    EXPECT_EQ(model.referenceEnabled, c.enabled);
    EXPECT_EQ(model.reference, c.checked);
    model.WriteBack(params);
    // A missing file switches the option off in the parameters, while the path below is kept as it
    // was.
    EXPECT_EQ(params.reference, c.checked);
    EXPECT_EQ(params.referencePath, c.path);
  }

  AnalysisParams params;
  params.referencePath = (dir / "missing.tqh").string();
  AnalysisDialogModel model(params, false);
  // No answer is queued yet, so the recorded dialog reports a cancel; the request still counts
  // towards the two expected below.
  EXPECT_FALSE(model.BrowseReference()) << "cancelled";
  EXPECT_FALSE(model.referenceEnabled);
  FileDialogAnswer chosen;
  chosen.ok = true;
  chosen.path = existing;
  services.fileDialogAnswers.push_back(chosen);
  EXPECT_TRUE(model.BrowseReference());
  EXPECT_TRUE(model.referenceEnabled);
  EXPECT_TRUE(model.reference);
  ASSERT_EQ(services.fileDialogRequests.size(), 2u);
  const auto& filters = services.fileDialogRequests.back().filters;
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(filters[0].second, "*.TQH");
  EXPECT_EQ(filters[1].second, "*.TQF");
  EXPECT_EQ(filters[2].second, "*.TQH;*.TQF");
  EXPECT_EQ(filters[0].first, "Database (*.TQH)");
  // The selected filter is counted from 1, so 3 means filters[2].
  EXPECT_EQ(services.fileDialogRequests.back().selectedFilter, 3);  // both kinds shown first
  model.WriteBack(params);
  EXPECT_TRUE(params.reference);
  EXPECT_EQ(params.referencePath, existing);
}

}  // namespace
}  // namespace zh
