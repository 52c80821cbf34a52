// The rating list's dialogs over a list calculated from 2,000 generated games and over
// a stored list with tournaments: rows, sorting against Python's, the list commands,
// the tournament list and the saving at the end.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app_ui/qt_app.h"
#include "core/temp_dir.h"
#include "core/toolbox/int_array.h"
#include "database/memory_database.h"
#include "support/recording_services.h"
#include "tournament/crosstable_events.h"
#include "tournament/elo_rating_list.h"
#include "tournament/ui/elo_list_commands.h"
#include "tournament/ui/elo_list_dialogs.h"
#include "tournament_windows/window_support.h"

namespace zh::test {
namespace {

// 2,000 games among 80 players whose results follow hidden strengths.
EloRatingList CalculatedList() {
  MemoryDatabase db("generated");
  // The fixed seed gives the same games on each run with the same standard library.
  std::mt19937 rng(4417);
  std::uniform_int_distribution<int> player(0, 79), outcome(0, 99);
  for (int i = 0; i < 2000; ++i) {
    const int w = player(rng);
    int b = player(rng);
    // Nobody plays himself: a clash moves Black to the next number, and 79 wraps round to 0.
    if (b == w) b = (w + 1) % 80;
    MemoryDatabase::Item item;
    item.header.record = HeaderRecord::Game();
    item.header.Clear();
    // The digit and the letter together are unique per player, 15 giving "Player1c", "F15". The
    // lookups by name further down depend on this.
    item.header.white =
        TQPlayer("Player" + std::to_string(w % 7) + char('a' + w / 7), "F" + std::to_string(w));
    item.header.black =
        TQPlayer("Player" + std::to_string(b % 7) + char('a' + b / 7), "F" + std::to_string(b));
    // A higher number means a stronger player. With w = 60 and b = 20 the edge is 50: rolls 0 to
    // 49 give result 2, 50 to 79 give 1 and 80 to 99 give 0. The edge stays within 21 to 59, so
    // all three results are possible in every pairing.
    const int edge = 40 + (w - b) / 4;
    const int roll = outcome(rng);
    item.header.SetResult(roll < edge ? 2 : roll < edge + 30 ? 1 : 0);
    db.items.push_back(item);
  }
  SortedLONGArr all;
  for (int i = 1; i <= 2000; ++i) all.Append(i);
  EloRatingList list;
  EXPECT_EQ(list.Calculate(db, all), EloRatingList::kDone);
  return list;
}

// Gives the names in the list's current order, in the "last,first" form the Python script prints,
// so the two vectors compare directly.
std::vector<std::string> Names(const EloRatingList& list) {
  std::vector<std::string> names;
  for (const RankingItem& r : list.rankings) names.push_back(r.lastName + "," + r.firstName);
  return names;
}

std::vector<std::string> RowTexts(const ModalEloList& d) {
  std::vector<std::string> rows;
  for (int i = 0; i < d.Rows().count(); ++i) rows.push_back(d.Rows().item(i)->text().toStdString());
  return rows;
}

// Python's order of the same rows: by name, by rating (then games) and by games (then
// rating).
std::vector<std::string> PythonOrder(const EloRatingList& list, const std::string& key) {
  TempDir folder;
  const std::string rows = (folder.Path() / "rows.tsv").string();
  std::ofstream out(rows);
  for (const RankingItem& r : list.rankings)
    out << r.lastName << "\t" << r.firstName << "\t" << r.rating << "\t" << r.games << "\n";
  // Closing flushes the rows; Python, a separate process, could otherwise read an incomplete file.
  out.close();
  // Python sorts upwards, so the negated numbers put the highest first. int() is needed because
  // the fields are read as text, where "900" would rank above "2100".
  const std::string keys = key == "name"     ? "(r[0], r[1])"
                           : key == "rating" ? "(-int(r[2]), -int(r[3]))"
                                             : "(-int(r[3]), -int(r[2]))";
  const std::string script =
      "import sys\nrows=[l.rstrip('\\n').split('\\t') for l in open(sys.argv[1], "
      "encoding='utf-8')]\n"
      "rows.sort(key=lambda r: " +
      keys + ")\nprint('\\n'.join(r[0]+','+r[1] for r in rows))\n";
  const std::string py = (folder.Path() / "sort.py").string();
  // The unnamed stream is destroyed at the end of this statement, so the script is on disk before
  // the command runs.
  std::ofstream(py) << script;
  std::istringstream lines(CommandOutput(std::string(ZH_PYTHON3) + " " + py + " " + rows));
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  return names;
}

TEST(EloListDialog, RowsAndSortingAgreeWithTheListAndWithPython) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  EloRatingList list = CalculatedList();
  // Guards against a nearly empty list, on which the sorting checks would prove little.
  ASSERT_GT(list.rankings.size(), 50u);
  ModalEloList d(nullptr, list);
  const auto rowsMatch = [&] {
    // Shown() gives the ranking index behind each row, so this holds for hidden rankings and after
    // a sort as well.
    const std::vector<std::string> rows = RowTexts(d);
    ASSERT_EQ(rows.size(), d.Shown().size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], list.RankingRowText(d.Shown()[i]));
  };
  rowsMatch();
  // Ties of rating and games keep no defined order; compare where Python's keys differ.
  for (const char* key : {"name", "rating", "games"}) {
    SCOPED_TRACE(key);
    QPushButton& button = std::string(key) == "name"     ? d.ByName()
                          : std::string(key) == "rating" ? d.ByRating()
                                                         : d.ByGames();
    button.click();
    rowsMatch();
    // The buttons sort the list itself, so Python gets the order just produced. Its sort is
    // stable: a correctly ordered list comes back unchanged, ties included.
    const std::vector<std::string> expected = PythonOrder(list, key);
    const std::vector<std::string> shown = Names(list);
    ASSERT_EQ(shown.size(), expected.size());
    if (std::string(key) == "name")
      EXPECT_EQ(shown, expected);
    else
      for (size_t i = 0; i < shown.size(); ++i) {
        const RankingItem& a = list.rankings[i];
        // Finds where the dialog put the player Python has at place i. Another player may stand at
        // i provided both rating and games are equal.
        const auto it = std::find(shown.begin(), shown.end(), expected[i]);
        const RankingItem& b = list.rankings[static_cast<size_t>(it - shown.begin())];
        EXPECT_TRUE(a.rating == b.rating && a.games == b.games)
            << i << " " << shown[i] << " " << expected[i];
      }
  }
}

TEST(EloListDialog, OffsetPurgeDeleteAndClipActOnTheList) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  EloRatingList list = CalculatedList();
  ModalEloList d(nullptr, list);
  std::map<std::string, int32_t> before;
  // Keyed by name, so the check holds even if the offset reorders the list.
  for (const RankingItem& r : list.rankings) before[r.lastName + r.firstName] = r.rating;
  // The answer must be queued before the click, which asks for the number while it runs.
  services.numberAnswers.push_back(100);
  d.Offset().click();
  for (const RankingItem& r : list.rankings)
    EXPECT_EQ(r.rating, before[r.lastName + r.firstName] + 100);
  EXPECT_EQ(RowTexts(d).front(), list.RankingRowText(0));

  // Here and for the deletion, a copy taken just before the click goes through the list's own
  // method and serves as the expected result.
  EloRatingList purged = list;
  purged.PurgeInactive(purged.LatestYear() - 10);
  d.Purge().click();
  EXPECT_EQ(Names(list), Names(purged));

  EloRatingList deleted = list;
  deleted.RemoveRankings({1, 4});
  // Rows 1 and 4 match rankings 1 and 4 as long as no ranking is hidden; the row count below
  // confirms that every remaining one is shown.
  d.Rows().item(1)->setSelected(true);
  d.Rows().item(4)->setSelected(true);
  d.Delete().click();
  EXPECT_EQ(Names(list), Names(deleted));
  EXPECT_EQ(d.Rows().count(), static_cast<int>(deleted.rankings.size()));

  d.AllRows().setChecked(true);
  d.Clip().click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), list.RankingsClipboardText(true));
}

// With more than ten tournaments a player who is not established is shown only with
// the all-rows box, and then in grey.
TEST(EloListDialog, PlayersNotEstablishedAreGreyAndShownOnRequest) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  EloRatingList list;
  // Eleven is the smallest count above ten, where the hiding begins.
  for (int i = 0; i < 11; ++i) {
    EloTournament t;
    t.title = "Open " + std::to_string(i);
    // The year sits above nine low bits, which stay zero here.
    t.date = 2020 << 9;
    list.tournaments.push_back(t);
  }
  RankingItem settled;
  settled.lastName = "Settled", settled.baseRating = 2300, settled.rating = 2300,
  settled.baseGames = 10;
  // Unlike Settled with his ten base games, Guest has a single result and sets no base games,
  // which leaves him not established.
  RankingItem guest;
  guest.lastName = "Guest", guest.baseRating = 2100, guest.rating = 2100;
  guest.results.push_back({0, {}});
  list.rankings = {settled, guest};
  ModalEloList d(nullptr, list);
  ASSERT_EQ(d.Rows().count(), 1);
  d.AllRows().setChecked(true);
  ASSERT_EQ(d.Rows().count(), 2);
  EXPECT_EQ(d.Rows().item(1)->text().toStdString(), list.RankingRowText(1));
  EXPECT_EQ(d.Rows().item(1)->foreground().color(), QColor(Qt::gray));
  EXPECT_NE(d.Rows().item(0)->foreground().color(), QColor(Qt::gray));
}

// Works on a copy, so a dialog that saves on closing can't change the stored test data. The folder
// must outlive the returned path, and a second call for the same folder would fail because the
// file exists.
std::filesystem::path StoredList(const TempDir& folder) {
  const auto path = folder.Path() / "three.elo";
  std::filesystem::copy_file(
      std::string(ZH_SOURCE_DIR) + "/tests/tournament/data/three_rankings.elo", path);
  return path;
}

TEST(EloListDialog, PurgeAndTheYearFieldOnAStoredList) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  TempDir folder;
  EloRatingList list;
  ASSERT_EQ(list.Load(StoredList(folder)), EloRatingList::kDone);
  ModalEloList d(nullptr, list);
  EloRatingList purged = list;
  purged.PurgeInactive(purged.LatestYear() - 10);
  d.Purge().click();
  EXPECT_EQ(Names(list), Names(purged));
  for (int year : {1990, 2005, 2030}) {
    // Copied anew each round, so both sides start from the ratings the previous year left.
    EloRatingList expected = list;
    expected.Recalculate(year);
    expected.SortRankings();
    d.Year().setValue(year);
    d.YearBox().setChecked(true);
    // setValue() doesn't emit editingFinished, which Qt sends on Return or loss of focus, so the
    // test emits it.
    emit d.Year().editingFinished();
    ASSERT_EQ(list.rankings.size(), expected.rankings.size());
    for (size_t i = 0; i < list.rankings.size(); ++i)
      EXPECT_EQ(list.rankings[i].rating, expected.rankings[i].rating) << year;
    // Cleared so that checking the box in the next round is a real change; Qt emits no toggled
    // signal otherwise.
    d.YearBox().setChecked(false);
  }
}

TEST(EloListDialog, TheTournamentListTogglesAndDeletesAndClosingSaves) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  TempDir folder;
  const auto path = StoredList(folder);
  EloRatingList list;
  ASSERT_EQ(list.Load(path), EloRatingList::kDone);
  const size_t tournaments = list.tournaments.size();
  // The steps below touch tournaments 0 and 1, so both must exist.
  ASSERT_GE(tournaments, 2u);
  EloRatingList expected = list;
  // The same order as in the dialog: toggle 1 first, since removing 0 moves it down to index 0.
  expected.tournaments[1].selected = expected.tournaments[1].selected ? 0 : 1;
  expected.RemoveTournaments({0});
  expected.SortRankings();

  OnNextModal<ModalEloList>([](ModalEloList& d) {
    // Registered before the click on Tournaments(), which returns only after the inner dialog has
    // closed.
    OnNextModal<ModalTournList>([](ModalTournList& t) {
      // The two leading spaces mark one of the two states; the check needs just that the toggle
      // flips it.
      const bool wasSelected = t.Rows().item(1)->text().startsWith("  ");
      t.Rows().item(1)->setSelected(true);
      t.Toggle().click();
      EXPECT_NE(t.Rows().item(1)->text().startsWith("  "), wasSelected);
      // Without this, row 1 could still be selected and be deleted along with row 0.
      t.Rows().clearSelection();
      t.Rows().item(0)->setSelected(true);
      t.Delete().click();
      t.accept();
    });
    d.Tournaments().click();
    d.accept();
  });
  ShowEloListDialog(nullptr, list);
  EXPECT_EQ(list.tournaments.size(), tournaments - 1);
  ASSERT_EQ(list.rankings.size(), expected.rankings.size());
  for (size_t i = 0; i < list.rankings.size(); ++i) {
    EXPECT_EQ(list.rankings[i].rating, expected.rankings[i].rating);
    EXPECT_EQ(list.rankings[i].results, expected.rankings[i].results);
  }
  // A fresh object reads the file back. The test itself never saves, so a match shows that closing
  // the dialog wrote the changes, ranking order included.
  EloRatingList reread;
  ASSERT_EQ(reread.Load(path), EloRatingList::kDone);
  EXPECT_EQ(reread.tournaments, list.tournaments);
  EXPECT_EQ(Names(reread), Names(list));
}

}  // namespace
}  // namespace zh::test
