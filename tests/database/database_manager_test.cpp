/*
 * Exercises a manager that shares one database among all spellings of its path and counts the
 * uses. ManagerFixture supplies factories for kinds 1 and 3 that log their calls in `made`, and an
 * observer that logs base paths in `released`, so a test can compare what was asked for with what
 * was built and dropped. A successful Open adds a use and Release takes one back; the last Release
 * tells the observers and then deletes the database. After that, the tests use the old pointer as
 * a key and do not follow it.
 */
#include "database/database_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/temp_dir.h"
#include "database/game/game_item.h"
#include "database/memory_database.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

// A manager whose factories make in-memory databases and record what they were asked.
struct ManagerFixture {
  // One factory call: the kind the factory was registered for, and the base path and create flag
  // it was given.
  struct Made {
    int kind;
    std::string base;
    bool create;
  };
  test::TempDir dir;
  // Made canonical because expected paths are compared as plain strings with those the manager
  // passes on; a temporary directory reached through a symbolic link could otherwise be spelled in
  // two ways.
  fs::path folder = fs::weakly_canonical(dir.Path());
  std::vector<Made> made;
  std::vector<std::string> released;  // base paths, seen by the observer before deletion
  // Declared last and so destroyed first: its callbacks write to the vectors above, which must
  // still exist if one runs during destruction.
  DatabaseManager manager;

  ManagerFixture() {
    for (int kind : {1, 3}) {
      // The kind is captured by value, since the loop variable is gone by the time the factory
      // runs; `this` ties the callbacks to the fixture's address, so a fixture must not be copied
      // or moved.
      manager.SetFactory(kind, [this, kind](const std::string& base, bool create) {
        made.push_back({kind, base, create});
        return std::make_unique<test::MemoryDatabase>(base, kind);
      });
    }
    // When observers run, the entry has already left the table but the object is still alive, so
    // BasePath can be read.
    manager.AddReleaseObserver([this](Database& d) {
      EXPECT_FALSE(manager.Contains(&d));
      released.push_back(d.BasePath());
    });
  }
  std::string Path(const std::string& name) const { return (folder / name).string(); }
};

TEST(DatabaseManager, OnePathOpenedManyWaysIsOneDatabase) {
  ManagerFixture f;
  TQFileDatabase* first = f.manager.Open(f.Path("games.tqh"), 1);
  ASSERT_NE(first, nullptr);
  const std::string relative = fs::relative(f.Path("games.tqg")).string();
  // The folder sub is not created in this test, so its dot-dot must be resolved without the folder
  // being there. The name without an extension needs kind 1 to be found; the others give their
  // kind by extension and pass 0.
  for (const auto& [path, kind] :
       std::vector<std::pair<std::string, int>>{{f.Path("games.tqg"), 0},
                                                {f.Path("sub/../games.TQH"), 0},
                                                {f.Path("games"), 1},
                                                {relative, 0}}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(f.manager.Open(path, kind), first);
    EXPECT_EQ(f.manager.Find(path), first);
  }
  ASSERT_EQ(f.made.size(), 1u);
  EXPECT_EQ(f.made[0].base, f.Path("games"));
  EXPECT_FALSE(f.made[0].create);
  // One use from the first Open and four from the loop; Find adds none.
  EXPECT_EQ(f.manager.UseCount(first), 5);

  // Four releases bring the uses from 5 to 1 and answer false; the fifth deletes the database and
  // answers true.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(f.manager.Release(first));
  EXPECT_TRUE(f.released.empty());
  EXPECT_TRUE(f.manager.Release(first));
  EXPECT_EQ(f.released, std::vector<std::string>{f.Path("games")});
  EXPECT_EQ(f.manager.OpenCount(), 0u);
  EXPECT_EQ(f.manager.Find(f.Path("games.tqh")), nullptr);
}

TEST(DatabaseManager, KindsByPathAndExtension) {
  struct Case {
    const char* path;
    int kind;
  };
  // Letter case does not matter, and only the extension of the last path component counts:
  // dir.pgn/a has none and gives 0.
  for (const Case& c : {Case{"a.tqg", 1}, Case{"a.TQH", 1}, Case{"a.tqf", 2}, Case{"a.Pgn", 3},
                        Case{"a.ctg", 4}, Case{"a.txt", 0}, Case{"a", 0}, Case{"dir.pgn/a", 0}}) {
    EXPECT_EQ(DatabaseManager::KindOfPath(c.path), c.kind) << c.path;
  }
  EXPECT_EQ(DatabaseManager::KindOfDatabase(nullptr), 0);

  ManagerFixture f;
  // A PGN path of kind 0 opens a PGN database over the base path; games of kind 1
  // looks for games.tqh. Both are different databases.
  TQFileDatabase* pgn = f.manager.Open(f.Path("games.pgn"), 0);
  TQFileDatabase* set = f.manager.Open(f.Path("games"), 1);
  ASSERT_TRUE(pgn && set);
  EXPECT_NE(pgn, set);
  EXPECT_EQ(DatabaseManager::KindOfDatabase(pgn), 3);
  EXPECT_EQ(DatabaseManager::KindOfDatabase(set), 1);
  // The base path drops the extension, so both databases here share one base, and the kind has to
  // keep them apart in the table.
  EXPECT_EQ(f.made[0].base, f.Path("games"));
  EXPECT_EQ(f.manager.Find(f.Path("games.PGN")), pgn);
  EXPECT_EQ(f.manager.Find(f.Path("games.tqg")), set);
  EXPECT_EQ(DatabaseManager::NormalisedPath(f.Path("games"), 1), f.Path("games.tqh"));

  // No factory for the old format yet; a factory that fails enters nothing.
  EXPECT_EQ(f.manager.Open(f.Path("old.tqf"), 0), nullptr);
  // Setting a factory again replaces the earlier one for that kind, while databases already open
  // stay, hence the count of 2 below.
  f.manager.SetFactory(1, [](const std::string&, bool) { return nullptr; });
  EXPECT_EQ(f.manager.Open(f.Path("other.tqh"), 0), nullptr);
  EXPECT_EQ(f.manager.OpenCount(), 2u);
}

TEST(DatabaseManager, ManyDatabasesEnterAndLeave) {
  ManagerFixture f;
  constexpr int kCount = 41;
  std::vector<TQFileDatabase*> open;
  for (int i = 0; i < kCount; ++i)
    open.push_back(f.manager.Open(f.Path("db" + std::to_string(i)), 1));
  EXPECT_EQ(f.manager.OpenCount(), static_cast<size_t>(kCount));
  // Gives every database a second use, through the other extension and kind 0, without a new
  // factory call.
  for (int i = 0; i < kCount; ++i) {
    ASSERT_NE(open[i], nullptr);
    EXPECT_EQ(f.manager.Open(f.Path("db" + std::to_string(i) + ".tqg"), 0), open[i]);
  }
  EXPECT_EQ(f.made.size(), static_cast<size_t>(kCount));
  // Releasing from the middle keeps the others found.
  for (int i = kCount / 2; i < kCount + kCount / 2; ++i) {
    TQFileDatabase* d = open[i % kCount];
    EXPECT_FALSE(f.manager.Release(d));
    EXPECT_TRUE(f.manager.Release(d));
    EXPECT_FALSE(f.manager.Release(d));  // no longer in the table: nothing deleted twice
    // The last round has no database left to look up.
    if (i + 1 < kCount + kCount / 2) {
      const int next = (i + 1) % kCount;
      EXPECT_EQ(f.manager.Find(f.Path("db" + std::to_string(next))), open[next]);
    }
  }
  EXPECT_EQ(f.manager.OpenCount(), 0u);
  EXPECT_EQ(f.released.size(), static_cast<size_t>(kCount));
}

TEST(DatabaseManager, ObserversLearnOfEachDatabaseBeforeItIsDeleted) {
  ManagerFixture f;
  TQFileDatabase* a = f.manager.Open(f.Path("a"), 1);
  TQFileDatabase* b = f.manager.Open(f.Path("b"), 1);
  // A holder that keeps one database forgets only its own.
  Database* held = a;
  std::vector<std::string> order;
  const int holder = f.manager.AddReleaseObserver([&](Database& d) {
    order.push_back("holder " + d.BasePath());
    if (&d == held) held = nullptr;
  });
  // Null and a database the manager does not hold are refused without a word to the observers:
  // `order` ends with two entries, for b and a.
  EXPECT_FALSE(f.manager.Release(nullptr));
  test::MemoryDatabase stranger("stranger");
  EXPECT_FALSE(f.manager.Release(&stranger));
  EXPECT_TRUE(f.manager.Release(b));
  EXPECT_EQ(held, a);
  EXPECT_TRUE(f.manager.Release(a));
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"holder " + f.Path("b"), "holder " + f.Path("a")}));
  EXPECT_EQ(f.released, (std::vector<std::string>{f.Path("b"), f.Path("a")}));

  // Removal goes by the number that AddReleaseObserver returned. The fixture's own observer stays,
  // so `released` grows to 3 while `order` stays at 2.
  f.manager.RemoveReleaseObserver(holder);
  EXPECT_TRUE(f.manager.Release(f.manager.Open(f.Path("c"), 1)));
  EXPECT_EQ(order.size(), 2u);
  EXPECT_EQ(f.released.size(), 3u);
}

// A game keeps its link to the database it came from until that database is deleted;
// then the link, also a copy's, reads as none.
TEST(DatabaseManager, ItemsLinkedToAReleasedDatabaseReadItAsNone) {
  ManagerFixture f;
  TQFileDatabase* a = f.manager.Open(f.Path("a"), 1);
  TQFileDatabase* b = f.manager.Open(f.Path("b"), 1);
  ASSERT_TRUE(a && b);
  TQGame game;
  ASSERT_EQ(a->AppendGame(game), 0);
  TQGame read;
  ASSERT_EQ(a->ReadGame(1, read, false), 0);
  EXPECT_EQ(read.database, a);
  // Copying a game copies its link too, so the release of the database has to reach both objects.
  const TQGame copy(read);
  TQTextItem other;
  other.database = b;
  ASSERT_TRUE(f.manager.Release(a));
  EXPECT_EQ(read.database, nullptr);
  EXPECT_EQ(copy.database, nullptr);
  EXPECT_EQ(other.database, b);
  // A cleared link is not spent; it can be set to another database.
  read.database = b;
  EXPECT_EQ(read.database, b);
}

TEST(DatabaseManager, AddedDatabasesAndUses) {
  ManagerFixture f;
  // A database built by the caller enters with one use. AddUse by path and by pointer raise it to
  // 3, and no factory is asked.
  Database* d =
      f.manager.Add(std::make_unique<test::MemoryDatabase>(f.Path("x"), 1), f.Path("x.tqg"));
  EXPECT_EQ(f.manager.Find(f.Path("x.tqh")), d);
  EXPECT_TRUE(f.manager.AddUse(f.Path("x.tqh")));
  EXPECT_TRUE(f.manager.AddUse(d));
  EXPECT_FALSE(f.manager.AddUse(f.Path("y.tqh")));
  EXPECT_EQ(f.manager.UseCount(d), 3);
  EXPECT_TRUE(f.made.empty());
}

TEST(DatabaseManager, ConfiguredDatabaseIsCreatedWithItsFolders) {
  ManagerFixture f;
  AppSettings settings;
  // Neither folder exists yet and the path has no extension; opening has to make the folders and
  // settle the kind.
  settings.engineMatchDatabase = f.Path("sub/folder/match");
  Services services;
  services.settings = &settings;
  ScopedServices scoped(services);

  EXPECT_EQ(f.manager.OpenConfiguredDatabase(0), nullptr);  // no path configured
  TQFileDatabase* d = f.manager.OpenConfiguredDatabase(1);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(fs::is_directory(f.Path("sub/folder")));
  ASSERT_EQ(f.made.size(), 1u);
  // Open passes create as false to the factory, whereas the configured path passes true, so that a
  // missing database is made.
  EXPECT_TRUE(f.made[0].create);
  EXPECT_EQ(f.made[0].base, f.Path("sub/folder/match"));
  EXPECT_EQ(f.manager.OpenConfiguredDatabase(1), d);
  EXPECT_EQ(f.manager.Open(f.Path("sub/folder/match.tqg"), 0), d);
  // Two configured opens and one by path, all on the same entry.
  EXPECT_EQ(f.manager.UseCount(d), 3);
}

}  // namespace
}  // namespace zh
