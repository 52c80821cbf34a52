// The openings key of a set made with New from the program's start-up: its progress
// bar moves with the games gone through and agrees with its figures; a build that the
// user stops at its progress dialog leaves no key that looks whole, says so, and the
// next Key builds the whole key.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/ui/feedback_dialog.h"
#include "app/feedback_meter.h"
#include "core/services.h"
#include "database/masks/search_mask.h"
#include "dbwindow/ui/key_list_window.h"
#include "dbwindow_ui/db_window_support.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// What the progress dialog shows each time its bar is painted.
struct BarShown {
  std::string count, percent;
  uint64_t value = 0, range = 0;
};

// Records every paint of the progress bar; at the first one that reads `stopAt`, the
// user presses Stop (as a click of his, handled when the job next lets events run).
class KeyStopBarWatch : public QObject {
 public:
  explicit KeyStopBarWatch(std::string stopAt) : stopAt_(std::move(stopAt)) { qApp->installEventFilter(this); }
  ~KeyStopBarWatch() override { qApp->removeEventFilter(this); }
  std::vector<BarShown> shown;
  bool stopPressed = false;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() != QEvent::Paint || qobject_cast<RangeWindow*>(target) == nullptr) return false;
    auto* feedback = dynamic_cast<FeedbackService*>(&Progress());
    FeedBackDialog* dialog = feedback ? feedback->Current() : nullptr;
    if (dialog == nullptr || &dialog->Bar() != target) return false;
    shown.push_back({dialog->Count().text().toStdString(), dialog->Percent().text().toStdString(),
                     dialog->Bar().Value(), dialog->Bar().Range()});
    if (!stopPressed && !stopAt_.empty() && shown.back().count == stopAt_) {
      stopPressed = true;
      QPushButton* stop = &dialog->StopButton();
      QMetaObject::invokeMethod(
          stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::string stopAt_;
};

// The games counted by the root rows of the openings key list.
int GamesInOpeningsKey(KeyListWindow& list) {
  const std::regex shape(R"(([A-E][0-9][0-9])  (.+) \(([0-9]+)(\.\.)?\))");
  int total = 0;
  for (int r = 0; r < list.KeyRows().Count(); ++r) {
    const std::string text = list.RowText(r);
    std::smatch m;
    if (std::regex_match(text, m, shape)) total += std::stoi(m[3].str());
  }
  return total;
}

TEST(ProgramKeyStop, AStoppedKeyIsNotKeptAsWholeAndItsBarMovesWithTheGames) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "eco.pgn";
  const fs::path base = f.config.folder / "eco";
  WriteNumberedEco(pgn);
  CopyIntoHeaderSet(f.services, pgn, base);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, base.string() + ".tqh", false);
    f.services.calls.clear();
    {
      KeyStopBarWatch watch("n=1000");
      QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
      ASSERT_TRUE(watch.stopPressed) << "the bar never read n=1000";
      // Until the stop the bar shows the games gone through, each time as its text says,
      // and never the whole.
      uint64_t last = 0;
      for (const BarShown& s : watch.shown) {
        if (s.count == "n=1000") break;
        EXPECT_EQ(s.count, "n=" + std::to_string(s.value));
        EXPECT_EQ(s.percent, std::to_string(FeedbackPercent(s.value, s.range)) + "%");
        EXPECT_EQ(s.range, static_cast<uint64_t>(kEcoGames));
        EXPECT_GE(s.value, last) << "the bar went back";
        EXPECT_LT(s.value, s.range) << "a full bar at " << s.count;
        last = s.value;
      }
    }
    EXPECT_FALSE(app.Jobs().IsProcessRunning());
    // Told that the key is not kept; no key list, no key files that would read as whole.
    const std::vector<std::string> warnings = f.services.CallsStartingWith("WarningBox: The openings key was stopped");
    EXPECT_EQ(warnings.size(), 1u) << ::testing::PrintToString(f.services.calls);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(dynamic_cast<KeyListWindow*>(window.List()), nullptr);
    EXPECT_FALSE(fs::exists(base.string() + ".cko"));
    EXPECT_FALSE(fs::exists(base.string() + ".cpo"));

    // Key again, not stopped: the whole key with every game.
    f.services.calls.clear();
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    auto* list = dynamic_cast<KeyListWindow*>(window.List());
    ASSERT_NE(list, nullptr) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(GamesInOpeningsKey(*list), kEcoGames);
    EXPECT_TRUE(f.services.CallsStartingWith("WarningBox").empty()) << ::testing::PrintToString(f.services.calls);
  });
}

// A copy of every game of a set made with New into another: stopped at the progress
// dialog when its bar reads 1000 games, it says that it was stopped and how many games
// went where; a whole copy says how many went where.
TEST(ProgramKeyStop, TheEndOfACopySaysWhatWasCopiedAndWhetherItWasStopped) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "eco.pgn";
  const fs::path base = f.config.folder / "eco";
  WriteNumberedEco(pgn);
  CopyIntoHeaderSet(f.services, pgn, base);
  const fs::path stopped = f.config.folder / "stopped", whole = f.config.folder / "whole";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    for (const fs::path& made : {stopped, whole}) {
      f.services.fileDialogAnswers = {Chosen(made, 1, "*.TQH")};
      QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
      ASSERT_NE(window.GetDatabase(), nullptr);
    }
    f.Open(window, base.string() + ".tqh", false);
    struct Case {
      const fs::path& target;
      const char* stopAt;
      std::string said;
    } cases[] = {
        {stopped, "n=1000", "InfoBox: Copy stopped: 1000 games copied to " + stopped.string() + ".tqh"},
        {whole, "", "InfoBox: 2014 games copied to " + whole.string() + ".tqh"},
    };
    for (const Case& c : cases) {
      f.services.calls.clear();
      KeyStopBarWatch watch(c.stopAt);
      window.List()->SelectAll();
      f.services.fileDialogAnswers = {Chosen(c.target.string() + ".tqh", 1, "*.TQH")};
      QTest::keyClick(&window, Qt::Key_F5);
      EXPECT_EQ(watch.stopPressed, *c.stopAt != 0);
      EXPECT_EQ(f.services.CallsStartingWith("InfoBox"), std::vector<std::string>{c.said});
    }
  });
}

// Either colour a pawn down with all pieces, the balance held for three plies.
SearchMask EitherSidePawnDown() {
  SearchMask m;
  m.materialOn = 1;
  m.material.eitherColour = 1;
  m.material.requiredPlies = 3;
  using G = MaterialMask;
  m.material.ranges[G::kQueens] = {1, 1, 1, 1};
  for (G::Group g : {G::kRooks, G::kBishops, G::kKnights}) m.material.ranges[g] = {2, 2, 2, 2};
  m.material.ranges[G::kPawns] = {7, 8, 7, 8};
  m.material.ranges[G::kMinors] = {0, 0, 16, 16};
  m.material.ranges[G::kPieces] = {0, 0, 16, 16};
  return m;
}

// The search button's pass over the games: its bar and "n=" go with the games gone
// through, each time as its percentage says, and "f=" counts the games found.
TEST(ProgramKeyStop, TheSearchsProgressCountsTheGamesGoneThrough) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "eco.pgn";
  const fs::path base = f.config.folder / "eco";
  WriteNumberedEco(pgn);
  CopyIntoHeaderSet(f.services, pgn, base);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    CurrentDatabaseManager()->SetMaskDialogRunner([](SearchCriteria&, bool) { return 1; });
    f.Open(window, base.string() + ".tqh", false);
    dynamic_cast<SearchMask&>(CurrentDatabaseManager()->GetSearchMask()) = EitherSidePawnDown();
    KeyStopBarWatch watch("");
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    std::vector<std::string> counts;
    for (const BarShown& s : watch.shown) {
      counts.push_back(s.count);
      EXPECT_EQ(s.count, "n=" + std::to_string(s.value));
      EXPECT_EQ(s.percent, std::to_string(FeedbackPercent(s.value, s.range)) + "%");
    }
    EXPECT_NE(std::find(counts.begin(), counts.end(), "n=1000"), counts.end()) << ::testing::PrintToString(counts);
    EXPECT_NE(std::find(counts.begin(), counts.end(), "n=2000"), counts.end()) << ::testing::PrintToString(counts);
  });
}

}  // namespace
}  // namespace zh::test
