// The dialog before a rated game, over a rating file in a temporary folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "app/temp_folder.h"
#include "app_ui/qt_app.h"
#include "support/recording_services.h"
#include "tournament/rated_game_manager.h"
#include "tournament/ui/rated_game_dialog.h"

namespace zh::test {
namespace {

struct NamedPlay : RatedGamePlay {
  std::string name = "Smith, Ann";
  std::string UserName() const override { return name; }
};

struct RatedGameDialogTest : ::testing::Test {
  RecordingServices services;
  TempFolder folder;
  NamedPlay play;
  PlayingParams playing;
  std::unique_ptr<RatedGameManager> manager;
  EloEstimator estimator;
  std::string otherUser;

  RatedGameDialogTest() {
    TestApp();
    manager = std::make_unique<RatedGameManager>(play, nullptr, folder.path());
  }

  std::unique_ptr<ModalDialogTOURN_GAME> Open() {
    RatedGameDialogLinks links;
    links.manager = manager.get();
    links.playing = &playing;
    links.changeUser = [this] {
      if (otherUser.empty()) return false;
      play.name = otherUser;
      return true;
    };
    return std::make_unique<ModalDialogTOURN_GAME>(nullptr, estimator, links);
  }
};

// Bounds worked out by hand: seconds per move s = base / 60 + increment; Estimate =
// 2400 + bonus(s); MinRating = Estimate - 910; MaxRating is the first of 1500, 1550,
// ... whose rating + 2400 - Estimate reaches the band of level 5 (1920).
TEST_F(RatedGameDialogTest, TheSliderRunsBetweenTheBoundsOfTheTimeControl) {
  struct Case {
    int32_t base, increment;
    const char *low, *high, *estimate;
  };
  for (const Case& c : {Case{24000, 200, "1630", "2100", "2540"}, Case{6000, 0, "1690", "2150", "2600"}}) {
    SCOPED_TRACE(c.estimate);
    estimator = EloEstimator();
    estimator.SetTimeControl(c.base, c.increment, EloEstimator::kWholeGame);
    auto dialog = Open();
    EXPECT_EQ(dialog->MinText(), c.low);
    EXPECT_EQ(dialog->MaxText(), c.high);
    EXPECT_EQ(dialog->Slider().minimum(), QString(c.low).toInt());
    EXPECT_EQ(dialog->Slider().maximum(), QString(c.high).toInt());
    // A fresh estimator asks for full strength: the box is checked, the slider at the
    // maximum and the number field shows the estimate.
    EXPECT_TRUE(dialog->FullStrength().isChecked());
    EXPECT_EQ(dialog->Slider().value(), dialog->Slider().maximum());
    EXPECT_EQ(dialog->NumberText(), c.estimate);

    // Moving the slider clears the box; checking it shows the estimate again.
    QTest::keyClick(&dialog->Slider(), Qt::Key_Home);
    EXPECT_EQ(dialog->Slider().value(), dialog->Slider().minimum());
    EXPECT_FALSE(dialog->FullStrength().isChecked());
    EXPECT_EQ(dialog->NumberText(), c.low);
    dialog->FullStrength().click();
    EXPECT_TRUE(dialog->FullStrength().isChecked());
    EXPECT_EQ(dialog->Slider().value(), dialog->Slider().maximum());
    EXPECT_EQ(dialog->NumberText(), c.estimate);
  }
}

TEST_F(RatedGameDialogTest, OkSetsTheTargetRatingAndTheDoublingSwitch) {
  estimator.SetTimeControl(24000, 200, EloEstimator::kWholeGame);
  estimator.SetTargetRating(1800);
  playing.doubling = true;
  auto dialog = Open();
  EXPECT_FALSE(dialog->FullStrength().isChecked());
  EXPECT_EQ(dialog->Slider().value(), 1800);
  EXPECT_EQ(dialog->NumberText(), "1800");
  dialog->Doubling().click();
  AnswerNextModal("OK");
  ASSERT_TRUE(dialog->Run());
  EXPECT_EQ(estimator.TargetRating(), 1800);
  EXPECT_FALSE(playing.doubling);

  dialog = Open();
  dialog->FullStrength().click();
  AnswerNextModal("OK");
  ASSERT_TRUE(dialog->Run());
  EXPECT_EQ(estimator.TargetRating(), EloEstimator::kFullStrength);

  // Cancel changes nothing.
  dialog = Open();
  QTest::keyClick(&dialog->Slider(), Qt::Key_Home);
  AnswerNextModal("Cancel");
  EXPECT_FALSE(dialog->Run());
  EXPECT_EQ(estimator.TargetRating(), EloEstimator::kFullStrength);
}

TEST_F(RatedGameDialogTest, AUserWithoutGamesReadsAnEmptyScore) {
  services.texts[msg::M_RATED_UNTITLED] = "untitled";
  auto dialog = Open();
  EXPECT_EQ(dialog->StatisticsText(ModalDialogTOURN_GAME::kScore), "0/0   +0     =0%");
  EXPECT_EQ(dialog->StatisticsText(ModalDialogTOURN_GAME::kTitle), "untitled");
  EXPECT_EQ(dialog->StatisticsText(ModalDialogTOURN_GAME::kWon), "0");
  EXPECT_EQ(dialog->StatisticsText(ModalDialogTOURN_GAME::kBalance), "100$");
  dialog->ListButton().click();
  EXPECT_EQ(services.CallsStartingWith("ListDialog:").size(), 1u);
  EXPECT_EQ(services.CallsStartingWith("  ").size(), 0u);
}

TEST_F(RatedGameDialogTest, ThreeGamesAreListedOneLineEach) {
  RatingFile& file = manager->File();
  // A white win against 2000, a black draw against 1850, a white loss against 2100.
  file.RecordGame(play.name, 0, 2000, 2, false, 101);
  file.RecordGame(play.name, 1, 1850, 1, false, 101);
  file.RecordGame(play.name, 0, 2100, 0, false, 100);
  auto dialog = Open();
  EXPECT_EQ(dialog->StatisticsText(ModalDialogTOURN_GAME::kScore), "1.5/3   +0     =50%");
  EXPECT_EQ(dialog->StatisticsText(ModalDialogTOURN_GAME::kDrawn), "1");
  // Fewer than five games give no performance; the average is of all three.
  EXPECT_EQ(dialog->StatisticsText(ModalDialogTOURN_GAME::kPerformance), "0    (\u00D8=1983)");
  dialog->ListButton().click();
  const std::vector<std::string> expected = {"  1. w      1   2000", "  2. b      1/2 1850", "  3. w      0   2100"};
  EXPECT_EQ(services.CallsStartingWith("  "), expected);
}

// The user is changed after the blitz dialog set 60 s for the game: the new user's
// estimator starts afresh but keeps 1 s per move, so the bounds stay those of that
// control, and OK hands that control back.
TEST_F(RatedGameDialogTest, ChangingTheUserFillsTheDialogForHimAndKeepsTheTimeControl) {
  manager->File().RecordGame(play.name, 0, 2000, 2, false, 101);
  // Bob had black and White won: a loss.
  manager->File().RecordGame("Other, Bob", 1, 1700, 2, false, 95);
  estimator.SetTimeControl(6000, 0, EloEstimator::kWholeGame);
  estimator.SetBaseRating(2300);
  estimator.SetTargetRating(1800);
  auto dialog = Open();
  EXPECT_EQ(dialog->MinText(), "1590");
  EXPECT_EQ(dialog->StatisticsText(ModalDialogTOURN_GAME::kScore), "1/1   +1     =100%");

  otherUser = "Other, Bob";
  dialog->ChangeUserButton().click();
  EXPECT_EQ(dialog->StatisticsText(ModalDialogTOURN_GAME::kScore), "0/1   -1     =0%");
  EXPECT_EQ(dialog->StatisticsText(ModalDialogTOURN_GAME::kBalance), "95$");
  EXPECT_EQ(dialog->MinText(), "1690");
  EXPECT_EQ(dialog->MaxText(), "2150");
  EXPECT_TRUE(dialog->FullStrength().isChecked());
  EXPECT_EQ(dialog->NumberText(), "2600");
  AnswerNextModal("OK");
  ASSERT_TRUE(dialog->Run());
  EXPECT_EQ(estimator.SecondsPerMove(), 1);
  EXPECT_EQ(estimator.BaseRating(), 2400);
  EXPECT_EQ(estimator.TargetRating(), EloEstimator::kFullStrength);

  // A cancelled logon keeps the user and the dialog as they were.
  otherUser.clear();
  dialog = Open();
  dialog->ChangeUserButton().click();
  EXPECT_EQ(play.name, "Other, Bob");
  EXPECT_EQ(dialog->StatisticsText(ModalDialogTOURN_GAME::kBalance), "95$");
}

}  // namespace
}  // namespace zh::test
