// The header-set database: games and texts appended, read back after reopening, the
// record toggles, media paths, a change that fails late leaving every file as it
// was, extensions found in any case, and the manager opening real sets.
#include "database/headerset/tqg_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "database/game/annotation_set.h"
#include "database/database_manager.h"
#include "database/storage/game_file.h"
#include "database/storage/header_file.h"
#include "database/headerset/header_library.h"
#include "database/random_trees.h"
#include "support/file_bytes.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

// Every file of the set, by file name, with its bytes.
std::map<std::string, std::vector<uint8_t>> SetBytes(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> out;
  // The iterator does not descend, so files in subfolders are left out. The map sorts by file
  // name, which lets two snapshots be compared with == whatever order the directory is listed in.
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file())
      out[entry.path().filename().string()] = test::FileBytes(entry.path());
  return out;
}

// The seed settles the whole game, so a failing case can be repeated. Seeds 0 to 11 give White
// three different first names (seed % 3) and ratings from 2000 to 2011, while Black is the same
// player throughout. The tests below count on these numbers.
TQGame RandomGame(uint32_t seed, bool annotations) {
  TQGame game;
  test::RandomTreeOptions options;
  options.mainLength = 30;
  options.annotations = annotations;
  test::GrowRandomGame(game, seed, options);
  if (annotations) {
    std::mt19937 rng(seed);
    test::AddRandomAnnotations(*game.body.GetGameAnnotations(), rng);
  }
  game.header.white = TQPlayer("Müller", "Jürgen " + std::to_string(seed % 3));
  game.header.black = TQPlayer("Ødegaard", "");
  game.header.SetWhiteElo(2000 + static_cast<int>(seed));
  return game;
}

// Sets title and body under the same index 0, which is also the index the reopening test uses to
// get the body back.
TQTextItem Text(const std::string& title, const std::string& body) {
  TQTextItem item;
  item.header.record = HeaderRecord::Text();
  item.SetTitle(0, title);
  item.SetFormattedText(0, body);
  return item;
}

TEST(TqgDatabase, GamesAndTextsReadBackAfterReopening) {
  test::TempDir dir;
  test::RecordingServices services;
  const std::string base = (dir / "games").string();
  std::vector<std::string> dumps;
  {
    // The block ends the database's life before the set is opened again, so the later reads come
    // from the files and not from an object still in memory.
    TqgDatabase db(base, true);
    ASSERT_EQ(db.ErrorState(), 0);
    for (uint32_t i = 0; i < 12; ++i) {
      // Seeds 0, 3, 6 and 9 carry annotations and the others do not, so annotated and plain games
      // alternate in the same set.
      TQGame game = RandomGame(i, i % 3 == 0);
      ASSERT_EQ(db.AppendGame(game), 0);
      EXPECT_EQ(game.number, static_cast<int>(i + 1));
      EXPECT_EQ(game.database, &db);
      dumps.push_back(test::DumpBody(game.body));
    }
    TQTextItem text = Text("Round one", "Some text");
    ASSERT_EQ(db.AppendText(text), 0);
    // Texts share one numbering with games: after twelve games the text becomes record 13.
    EXPECT_EQ(text.number, 13);
  }
  for (const char* ext : {"tqg", "tqh", "tqa", "tqp", "tqt", "tqc", "tqs"})
    EXPECT_TRUE(fs::exists(dir / ("games." + std::string(ext)))) << ext;
  // The journal lives beside the set only while it is open; closing the database must take it
  // away.
  EXPECT_FALSE(fs::exists(dir / "games.tqj"));

  TqgDatabase db(base, false);
  ASSERT_EQ(db.ErrorState(), 0);
  ASSERT_EQ(db.GetCount(), 13);
  for (int n = 1; n <= 12; ++n) {
    TQGame game;
    ASSERT_EQ(db.ReadGame(n, game, false), 0) << n;
    EXPECT_EQ(test::DumpBody(game.body), dumps[static_cast<size_t>(n - 1)]) << n;
    EXPECT_EQ(game.header.white.LastName(), "Müller");
    EXPECT_EQ(game.header.black.LastName(), "Ødegaard");
    // Numbers start at 1 and seeds at 0, so game n was made from seed n - 1: game 12 has the
    // rating 2011.
    EXPECT_EQ(game.header.GetWhiteElo(), 2000 + n - 1);
    EXPECT_EQ(game.number, n);
    EXPECT_EQ(db.GetItemKind(n), 1);
  }
  EXPECT_EQ(db.Players()->Count(), 4) << "three Müllers and one Ødegaard";
  // The inner function reads the raw record of game 1 to learn the entry number of its Black
  // player. All twelve games share that player, so the entry must count 12 games.
  EXPECT_EQ(db.Players()->GetGameCount(static_cast<int32_t>([&] {
              GameHeader h;
              db.ReadHeaderRecord(1, h);
              return h.record.black;
            }())),
            12);
  GameHeader header;
  ASSERT_EQ(db.ReadHeader(13, header), 0);
  EXPECT_EQ(header.text, "Round one");
  TQTextItem text;
  ASSERT_EQ(db.ReadText(13, text), 0);
  EXPECT_EQ(text.FormattedText(0), "Some text");
  EXPECT_EQ(db.GetItemKind(13), 3);
  // A number past the end has a kind of its own, 5, against 1 for a game and 3 for a text. Reading
  // fails on both sides of the valid range 1 to 13, at 0 and at 14.
  EXPECT_EQ(db.GetItemKind(14), 5);
  TQGame none;
  EXPECT_NE(db.ReadGame(14, none, false), 0);
  EXPECT_NE(db.ReadGame(0, none, false), 0);
}

TEST(TqgDatabase, RecordTogglesAndMediaCounters) {
  test::TempDir dir;
  TqgDatabase db((dir / "db").string(), true);
  for (uint32_t i = 0; i < 2; ++i) {
    TQGame game = RandomGame(i, false);
    ASSERT_EQ(db.AppendGame(game), 0);
  }
  TQTextItem text = Text("t", "x");
  ASSERT_EQ(db.AppendText(text), 0);
  // Reads the record afresh on each call, so each check sees what the database now holds and not
  // an older copy.
  auto record = [&](int n) {
    GameHeader h;
    EXPECT_EQ(db.ReadHeaderRecord(n, h), 0);
    return h.record;
  };
  ASSERT_EQ(db.SetDeleted(1, true), 0);
  EXPECT_TRUE(record(1).IsDeleted());
  // Deleting only flags the record: it keeps its number and still counts as a game.
  EXPECT_EQ(db.GetItemKind(1), 1);
  ASSERT_EQ(db.ToggleDeleted(1), 0);
  EXPECT_FALSE(record(1).IsDeleted());
  ASSERT_EQ(db.ToggleMark(2), 0);
  EXPECT_EQ(record(2).medals & 0x8000, 0x8000);
  ASSERT_EQ(db.ToggleMark(3), 0) << "a text is written unchanged";
  EXPECT_EQ(record(3).type, kTextRecord);
  // The set has three records, so 4 is the first number out of range.
  EXPECT_EQ(db.SetDeleted(4, true), kDbReadError);

  std::string path, name;
  // Locating a file proposes the next number without using it up. Only CountMediaObject moves the
  // counter on, which is why the name is "0" before that call and "1" after it.
  ASSERT_TRUE(db.LocateMediaFile(path, name, TqgDatabase::kPicture));
  EXPECT_TRUE(fs::is_directory(dir / "db.bmp"));
  EXPECT_EQ(name, "0");
  EXPECT_EQ(path, (dir / "db.bmp" / "0.bmp").string());
  ASSERT_EQ(db.CountMediaObject(TqgDatabase::kPicture), 0);
  ASSERT_TRUE(db.LocateMediaFile(path, name, TqgDatabase::kPicture));
  EXPECT_EQ(name, "1");
  EXPECT_EQ(db.MediaFilePath("7", TqgDatabase::kVideo), (dir / "db.avi" / "7.avi").string());
  EXPECT_EQ(db.MediaFilePath("7", 3), (dir / "db.wav" / "7.wav").string());
  // Kind 3 does have a path, as the line above shows, but counting an object of that kind is
  // refused.
  EXPECT_NE(db.CountMediaObject(3), 0);
  // The estimate comes to 220 bytes a game: 1,000,000 × 220 = 220,000,000.
  EXPECT_EQ(db.EstimateSize(1000000), 220000000);

  // Writes out what is still buffered, so that the sizes on disk can be compared with the total
  // the database reports.
  db.FlushAll();
  int64_t onDisk = 0;
  for (const char* ext : {"tqg", "tqh", "tqa", "tqp", "tqt", "tqc", "tqs"})
    onDisk += static_cast<int64_t>(fs::file_size(dir / ("db." + std::string(ext))));
  EXPECT_EQ(db.TotalFileSize(), onDisk);
  EXPECT_EQ(db.GetAccess(), 3);
}

// A change that fails once its data is in the files is rolled back whole, and the
// database goes on from the restored files.
TEST(TqgDatabase, AFailedChangeLeavesEveryFileAsItWas) {
  test::TempDir dir;
  test::RecordingServices services;
  TqgDatabase db((dir / "db").string(), true);
  TQGame first = RandomGame(1, true);
  ASSERT_EQ(db.AppendGame(first), 0);
  // Taken while the database is open, so the comparison covers every file then in the folder, not
  // just the game data.
  const auto before = SetBytes(dir.Path());

  // The hook is asked at named steps, and a result other than 0 makes that step fail. The 11 must
  // come back unchanged from the call that was under way.
  db.faultHook = [](std::string_view step) { return step == "names" ? 11 : 0; };
  TQGame second = RandomGame(2, true);
  // This name occurs in no other game here, so the count at the end shows whether the failed
  // attempt left anything behind: one game is right, two would mean a leftover.
  second.header.white = TQPlayer("Newcomer", "");
  EXPECT_EQ(db.AppendGame(second), 11);
  EXPECT_EQ(SetBytes(dir.Path()), before);
  EXPECT_EQ(db.GetCount(), 1);

  TQGame third = RandomGame(3, true);
  // Replacing goes through the same failing step and must leave the old game 1 in place.
  EXPECT_EQ(db.ReplaceGame(1, third), 11);
  EXPECT_EQ(SetBytes(dir.Path()), before);

  db.faultHook = nullptr;
  ASSERT_EQ(db.AppendGame(second), 0);
  EXPECT_EQ(db.GetCount(), 2);
  TQGame back;
  ASSERT_EQ(db.ReadGame(2, back, false), 0);
  EXPECT_EQ(test::DumpBody(back.body), test::DumpBody(second.body));
  int32_t entry = -1;
  EXPECT_EQ(db.Players()->Find(TQPlayer("Newcomer", ""), entry), 0);
  EXPECT_EQ(db.Players()->GetGameCount(entry), 1);
}

// In an update the changes wait in one transaction until 1,000 have gathered or the
// update ends; a failure inside it rolls back to the last commit.
TEST(TqgDatabase, AnUpdateCommitsInBatches) {
  test::TempDir dir;
  test::RecordingServices services;
  TqgDatabase db((dir / "db").string(), true);
  TqgDatabase other((dir / "other").string(), true);
  const fs::path journal = dir / "db.tqj";
  ASSERT_EQ(db.CheckDiskSpace(other, 10), 0);
  TQGame game = RandomGame(1, false);
  // Runs from 1 to 999, one change short of a full batch.
  for (int i = 1; i < TqgDatabase::kBatchSize; ++i) ASSERT_EQ(db.AppendGame(game), 0);
  EXPECT_GT(fs::file_size(journal), 0u) << "999 changes wait";
  ASSERT_EQ(db.AppendGame(game), 0);
  EXPECT_EQ(fs::file_size(journal), 0u) << "the 1,000th commits";
  // This change opens a second batch and is still uncommitted when the next one fails, so both are
  // lost and the count falls from 1,001 to 1,000.
  ASSERT_EQ(db.AppendGame(game), 0);
  db.faultHook = [](std::string_view step) { return step == "names" ? 11 : 0; };
  EXPECT_EQ(db.AppendGame(game), 11);
  db.faultHook = nullptr;
  EXPECT_EQ(db.GetCount(), TqgDatabase::kBatchSize) << "back to the last commit";
  ASSERT_EQ(db.AppendGame(game), 0);
  // Ending the update commits the single change still waiting, which brings the count to 1,001.
  db.EndUpdate();
  EXPECT_EQ(fs::file_size(journal), 0u);
  EXPECT_FALSE(db.IsUpdating());
  EXPECT_EQ(db.GetCount(), TqgDatabase::kBatchSize + 1);
  TQGame back;
  ASSERT_EQ(db.ReadGame(db.GetCount(), back, false), 0);
  EXPECT_EQ(test::DumpBody(back.body), test::DumpBody(game.body));
}

// A durable save commits what an update holds back, and leaves the journal cut; the
// files then read back as written.
TEST(TqgDatabase, SyncToDiskCommitsAndLeavesTheJournalCut) {
  test::TempDir dir;
  test::RecordingServices services;
  const fs::path journal = dir / "db.tqj";
  TQGame game = RandomGame(4, true);
  {
    TqgDatabase db((dir / "db").string(), true);
    TqgDatabase other((dir / "other").string(), true);
    // Outside an update a change commits on its own; the second append, made inside one, is what
    // fills the journal.
    ASSERT_EQ(db.AppendGame(game), 0);
    ASSERT_EQ(db.CheckDiskSpace(other, 10), 0);  // an update begins
    ASSERT_EQ(db.AppendGame(game), 0);
    EXPECT_GT(fs::file_size(journal), 0u);
    ASSERT_EQ(db.SyncToDisk(), 0);
    EXPECT_EQ(fs::file_size(journal), 0u);
    db.EndUpdate();
  }
  EXPECT_FALSE(fs::exists(journal));
  TqgDatabase reopened((dir / "db").string(), false);
  ASSERT_EQ(reopened.GetCount(), 2);
  TQGame back;
  ASSERT_EQ(reopened.ReadGame(2, back, false), 0);
  EXPECT_EQ(test::DumpBody(back.body), test::DumpBody(game.body));
}

TEST(TqgDatabase, ExtensionsAreFoundInAnyCaseAndLeftoversRemoved) {
  test::TempDir dir;
  const std::string base = (dir / "db").string();
  {
    TqgDatabase db(base, true);
    TQGame game = RandomGame(5, false);
    ASSERT_EQ(db.AppendGame(game), 0);
  }
  // Only three of the seven files are renamed, so the set reopens with upper and lower case mixed.
  for (const char* ext : {"tqg", "tqh", "tqa"}) {
    std::string upper = ext;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    fs::rename(dir / ("db." + std::string(ext)), dir / ("db." + upper));
  }
  test::WriteFileBytes(dir / "db.cyg", {1, 2, 3});
  TqgDatabase db(base, false);
  ASSERT_EQ(db.ErrorState(), 0);
  EXPECT_EQ(db.GetCount(), 1);
  EXPECT_EQ(db.GetFilePath(), (dir / "db.TQH").string());
  EXPECT_FALSE(fs::exists(dir / "db.cyg"));
  EXPECT_FALSE(fs::exists(dir / "db.tqg")) << "nothing made beside the upper-case file";

  // Without the create flag a missing set is reported through the error state.
  EXPECT_NE(TqgDatabase((dir / "missing").string(), false).ErrorState(), 0);
}

TEST(TqgDatabase, TheManagerSharesOneObjectPerSet) {
  test::TempDir dir;
  const fs::path folder = fs::weakly_canonical(dir.Path());
  // Each object is a temporary that is gone at the end of its statement, so the 41 sets are closed
  // before the manager opens them.
  for (int i = 0; i < 41; ++i) TqgDatabase((folder / ("db" + std::to_string(i))).string(), true);

  DatabaseManager manager;
  std::vector<int> countsSeen;
  // Calling GetCount here requires that the observer is given a database that is still usable.
  manager.AddReleaseObserver([&](Database& d) { countsSeen.push_back(d.GetCount()); });
  TQFileDatabase* a = manager.Open((folder / "db0.tqh").string(), 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->AsTqgDatabase(), nullptr);
  // Another file of the same set, or a relative path to it, must lead to the same object. Each
  // successful open adds one use, three in all.
  EXPECT_EQ(manager.Open((folder / "db0.tqg").string(), 0), a);
  EXPECT_EQ(manager.Open(fs::relative(folder / "db0.tqh").string(), 0), a);
  EXPECT_EQ(manager.UseCount(a), 3);
  EXPECT_EQ(manager.Open((folder / "nothing.tqh").string(), 0), nullptr);

  std::vector<TQFileDatabase*> open;
  // Forty more sets, db1 to db40, stay open together with db0.
  for (int i = 1; i < 41; ++i) {
    open.push_back(manager.Open((folder / ("db" + std::to_string(i) + ".tqh")).string(), 0));
    ASSERT_NE(open.back(), nullptr) << i;
  }
  EXPECT_EQ(manager.OpenCount(), 41u);
  for (TQFileDatabase* d : open) EXPECT_TRUE(manager.Release(d));
  // Release returns true only when the last use goes. The first set was opened three times, so two
  // releases return false and the third closes it.
  EXPECT_FALSE(manager.Release(a));
  EXPECT_FALSE(manager.Release(a));
  EXPECT_TRUE(manager.Release(a));
  EXPECT_EQ(manager.OpenCount(), 0u);
  EXPECT_EQ(countsSeen.size(), 41u) << "each database reached the observers before deletion";
}

}  // namespace
}  // namespace zh
