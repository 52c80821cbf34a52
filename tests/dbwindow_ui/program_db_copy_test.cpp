// The database window's copies from the program's start-up: F5 between two header
// sets shows the headers and then the annotations going over in the program's
// progress dialog. Every header set the program makes has a search booster, filled as
// games are copied into it one by one or as a block; the search button then goes
// through it and finds what it finds in the same games as PGN. A reorganisation makes
// a booster for a set without one, and a damaged or missing booster leaves the search
// to the plain path without a word.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/feedback_dialog.h"
#include "database/headerset/tqg_database.h"
#include "database/keys/search_booster.h"
#include "database/masks/search_mask.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_ui/db_window_support.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// Every fill of the progress dialog's bar as the dialog shows it: its line (without
// the line's number) and "done/total".
class BarWatcher final : public QObject {
 public:
  BarWatcher() { qApp->installEventFilter(this); }
  ~BarWatcher() override { qApp->removeEventFilter(this); }
  std::vector<std::string> seen;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* bar = qobject_cast<RangeWindow*>(object);
    auto* dialog = bar ? qobject_cast<FeedBackDialog*>(bar->window()) : nullptr;
    if (!dialog || bar->Value() == 0) return false;
    std::string line = dialog->Heading().text().toStdString();
    // Only the jobs that show their stages ("2. Annotations").
    if (line.find(". ") == std::string::npos) return false;
    line = line.substr(line.find(". ") + 2) + " " + std::to_string(bar->Value()) + "/" + std::to_string(bar->Range());
    if (seen.empty() || seen.back() != line) seen.push_back(line);
    return false;
  }
};

// Either colour a pawn down with all pieces, the balance held for three plies; and
// White with two queens and two rooks, which only a promotion gives.
SearchMask PawnDownMask() {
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

SearchMask TwoQueensTwoRooksMask() {
  SearchMask m = PawnDownMask();
  m.material.eitherColour = 0;
  m.material.requiredPlies = 1;
  using G = MaterialMask;
  m.material.ranges[G::kQueens] = {2, 0, 9, 9};
  m.material.ranges[G::kRooks] = {2, 0, 10, 10};
  for (G::Group g : {G::kBishops, G::kKnights}) m.material.ranges[g] = {0, 0, 10, 10};
  m.material.ranges[G::kPawns] = {0, 0, 8, 8};
  return m;
}

TEST(ProgramDbCopy, FastCopyShowsItsProgressAndABoosterIsFilledAndSearched) {
  ConfigFolder config;
  RecordingServices services;
  const fs::path pgn = config.folder / "eco.pgn";
  WriteNumberedEco(pgn);
  const fs::path boosted = config.folder / "boosted", copy = config.folder / "copy";
  const auto select = [&](DBWindow& window, const fs::path& path, int filter, const char* pattern) {
    services.fileDialogAnswers = {Chosen(path, filter, pattern)};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.List(), nullptr);
  };
  const auto search = [&](DBWindow& window, const SearchMask& wanted) {
    auto& mask = dynamic_cast<SearchMask&>(CurrentDatabaseManager()->GetSearchMask());
    mask = wanted;
    EXPECT_TRUE(ClickButton(window.ButtonBar(), 22));
    return dynamic_cast<GamesListWindow*>(window.List())->Model().Results();
  };
  RunWithDatabaseWindow(StartOptions(config, services, QSize(1280, 1024)), services, [&](ZelkoApp&, DBWindow& window) {
    CurrentDatabaseManager()->SetMaskDialogRunner([](SearchCriteria&, bool) { return 1; });
    for (const fs::path& made : {copy, boosted}) {
      services.fileDialogAnswers = {Chosen(made, 1, "*.TQH")};
      QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
      ASSERT_NE(window.GetDatabase(), nullptr);
    }
    // The new set's booster is filled as the games of the PGN file go in one by one.
    select(window, pgn, 2, "*.PGN");
    window.List()->SelectAll();
    services.fileDialogAnswers = {Chosen(boosted.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_F5);
    const std::vector<int32_t> pawnDown = search(window, PawnDownMask());
    EXPECT_GT(pawnDown.size(), 20u);
    EXPECT_EQ(search(window, TwoQueensTwoRooksMask()), std::vector<int32_t>{});

    select(window, boosted.string() + ".tqh", 1, "*.TQH");
    auto* set = dynamic_cast<TqgDatabase*>(window.GetDatabase());
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetCount(), kEcoGames);
    EXPECT_EQ(search(window, PawnDownMask()), pawnDown);
    ASSERT_NE(set->GetSearchBooster(), nullptr);
    EXPECT_EQ(set->GetSearchBooster()->RecordCount(), static_cast<uint32_t>(kEcoGames + 1));
    EXPECT_EQ(set->GetSearchCounters().boosterRefused, 0);
    EXPECT_EQ(search(window, TwoQueensTwoRooksMask()), std::vector<int32_t>{});
    EXPECT_EQ(set->GetSearchCounters().boosterRefused, kEcoGames);

    // F5 of every game into the other header set: the fast copy's two lines.
    window.List()->SelectAll();
    services.fileDialogAnswers = {Chosen(copy.string() + ".tqh", 1, "*.TQH")};
    BarWatcher watcher;
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{"Games 1000/2014", "Games 2000/2014", "Annotations 500/2014",
                                                      "Annotations 1000/2014", "Annotations 1500/2014",
                                                      "Annotations 2000/2014", "Annotations 2014/2014"}));
    select(window, copy.string() + ".tqh", 1, "*.TQH");
    auto* copied = dynamic_cast<TqgDatabase*>(window.GetDatabase());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetCount(), kEcoGames);
    EXPECT_EQ(search(window, PawnDownMask()), pawnDown);
    ASSERT_NE(copied->GetSearchBooster(), nullptr);
    EXPECT_EQ(copied->GetSearchBooster()->RecordCount(), static_cast<uint32_t>(kEcoGames + 1));
    EXPECT_EQ(search(window, TwoQueensTwoRooksMask()), std::vector<int32_t>{});
    EXPECT_EQ(copied->GetSearchCounters().boosterRefused, kEcoGames);
  });
  std::vector<std::string> errors = services.CallsStartingWith("ErrorBox");
  std::erase(errors, "ErrorBox: No engine found");
  EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST(ProgramDbCopy, ReorganisationMakesABoosterAndABrokenOneLeavesThePlainSearch) {
  ConfigFolder config;
  RecordingServices services;
  const fs::path pgn = config.folder / "eco.pgn";
  WriteNumberedEco(pgn);
  const fs::path base = config.folder / "set";
  const std::string booster = base.string() + ".tqb";
  CopyIntoHeaderSet(services, pgn, base);
  ASSERT_TRUE(fs::exists(booster));
  {
    // A kind that no booster has.
    std::fstream file(booster, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4);
    file.write("\x00\x07\x00\x34", 4);
  }
  const auto search = [&](DBWindow& window, const SearchMask& wanted) {
    auto& mask = dynamic_cast<SearchMask&>(CurrentDatabaseManager()->GetSearchMask());
    mask = wanted;
    EXPECT_TRUE(ClickButton(window.ButtonBar(), 22));
    return dynamic_cast<GamesListWindow*>(window.List())->Model().Results();
  };
  RunWithDatabaseWindow(StartOptions(config, services, QSize(1280, 1024)), services, [&](ZelkoApp&, DBWindow& window) {
    CurrentDatabaseManager()->SetMaskDialogRunner([](SearchCriteria&, bool) { return 1; });
    services.fileDialogAnswers = {Chosen(base.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* set = dynamic_cast<TqgDatabase*>(window.GetDatabase());
    ASSERT_NE(set, nullptr);
    // Damaged, then missing: the plain path, the same games.
    const std::vector<int32_t> pawnDown = search(window, PawnDownMask());
    EXPECT_GT(pawnDown.size(), 20u);
    EXPECT_EQ(set->GetSearchBooster(), nullptr);
    EXPECT_EQ(search(window, TwoQueensTwoRooksMask()), std::vector<int32_t>{});
    EXPECT_EQ(set->GetSearchCounters().boosterRefused, 0);
    fs::remove(booster);
    EXPECT_EQ(search(window, PawnDownMask()), pawnDown);
    EXPECT_EQ(set->GetSearchBooster(), nullptr);

    // The reorganisation makes one, filled from the games.
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 35));
    set = dynamic_cast<TqgDatabase*>(window.GetDatabase());
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetCount(), kEcoGames);
    EXPECT_EQ(search(window, PawnDownMask()), pawnDown);
    ASSERT_NE(set->GetSearchBooster(), nullptr);
    EXPECT_EQ(set->GetSearchBooster()->RecordCount(), static_cast<uint32_t>(kEcoGames + 1));
    EXPECT_EQ(search(window, TwoQueensTwoRooksMask()), std::vector<int32_t>{});
    EXPECT_EQ(set->GetSearchCounters().boosterRefused, kEcoGames);
  });
  std::vector<std::string> errors = services.CallsStartingWith("ErrorBox");
  std::erase(errors, "ErrorBox: No engine found");
  EXPECT_EQ(errors, std::vector<std::string>{});
}

}  // namespace
}  // namespace zh::test
