// Search boosters in the running program: an archive unpacked over its database (the
// set was packed, then changed: a game deleted and the set reorganised) puts the
// packed games back, and the search finds what they hold, not what the booster of the
// changed set said; a text after a game that matches is not listed with it; the
// autosave database has its booster from its first game.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "database/database_manager.h"
#include "database/keys/booster_criteria.h"
#include "database/keys/search_booster.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/masks/search_mask.h"
#include "database/pgn/pgn_reader.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "shell/app_params.h"
#include "support/search_masks.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOpening = "1. e4 e5 2. Nf3 Nc6 *";
constexpr const char* kEnding = "[SetUp \"1\"]\n[FEN \"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1\"]\n\n1. Kd2 Kd7 *";

// White holds a queen and both rooks.
void SetQueenAndRooks(SearchMask& m) {
  m.Reset();
  m.materialOn = 1;
  MaterialMask& mm = m.material;
  mm.eitherColour = 0;
  mm.requiredPlies = 1;
  mm.ranges[MaterialMask::kQueens] = {1, 0, 9, 9};
  mm.ranges[MaterialMask::kRooks] = {2, 0, 10, 10};
  for (auto g : {MaterialMask::kBishops, MaterialMask::kKnights}) mm.ranges[g] = {0, 0, 10, 10};
  mm.ranges[MaterialMask::kPawns] = {0, 0, 8, 8};
  mm.ranges[MaterialMask::kMinors] = {0, 0, 16, 16};
  mm.ranges[MaterialMask::kPieces] = {0, 0, 16, 16};
}

TEST(ProgramArchive, UnpackedOverAChangedSetTheSearchFindsThePackedGames) {
  ConfigFolder config;
  RecordingServices services;
  const fs::path folder(config.folder.path());
  const std::string base = (folder / "games").string(), tqh = base + ".tqh";
  const fs::path tqv = folder / "games.tqv";
  {
    TqgDatabase db(base, true);
    ASSERT_EQ(db.ErrorState(), 0);
    for (const char* text : {kOpening, kEnding, kOpening, kEnding}) {
      TQGame game;
      ReadPgnGame(text, game, {"t", 1, false});
      ASSERT_EQ(db.AppendGame(game), 0);
    }
    TqgDatabase other((folder / "other").string(), true);
  }
  RunWithDatabaseWindow(StartOptions(config, services, QSize(1280, 1024)), services,
                        [&](ZelkoApp& app, DBWindow& window) {
    app.ShowDBWindow();
    services.fileDialogAnswers = {Chosen(tqh, 1, "*.TQH")};
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 19));
    ASSERT_NE(window.GetDatabase(), nullptr);
    services.fileDialogAnswers = {Chosen(tqv, 1, "*.tqv")};
    services.fileDialogRequests.clear();
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 36));
    ASSERT_TRUE(fs::exists(tqv));
    // The first archive is offered beside its database, not in the settings folder.
    ASSERT_EQ(services.fileDialogRequests.size(), 1u);
    EXPECT_TRUE(fs::equivalent(services.fileDialogRequests[0].initialDir, folder))
        << services.fileDialogRequests[0].initialDir;

    // The first game goes: the reorganised set's booster holds the records of the
    // three games left.
    ASSERT_EQ(window.GetDatabase()->SetDeleted(1, true), 0);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 35));
    ASSERT_NE(window.GetDatabase(), nullptr);
    ASSERT_EQ(window.GetDatabase()->GetCount(), 3);

    // Another database in the window; the archive opened over the changed set.
    services.fileDialogAnswers = {Chosen(folder / "other.tqh", 1, "*.TQH")};
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 19));
    services.answers = {true};  // the files of the archive replace the set's
    services.fileDialogAnswers = {Chosen(tqv, 4, "*.TQV")};
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 19));
    ASSERT_NE(window.GetDatabase(), nullptr);
    ASSERT_EQ(window.GetDatabase()->GetCount(), 4);
    std::vector<std::string> errors = services.CallsStartingWith("ErrorBox");
    std::erase(errors, "ErrorBox: No engine found");  // the program starts without engines
    EXPECT_EQ(errors, std::vector<std::string>{});

    DatabaseManager* manager = CurrentDatabaseManager();
    ASSERT_NE(manager, nullptr);
    auto* mask = dynamic_cast<SearchMask*>(&manager->GetSearchMask());
    ASSERT_NE(mask, nullptr);
    SetQueenAndRooks(*mask);
    manager->SetMaskDialogRunner([](SearchCriteria&, bool) { return 1; });
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Model().Results(), (std::vector<int32_t>{1, 3}));
    const auto own = window.GetDatabase()->Search(*mask, nullptr);
    EXPECT_EQ(std::vector<int32_t>(own->Data(), own->Data() + own->Count()), (std::vector<int32_t>{1, 3}));
  });
}

// The database window's search of a set whose text follows a rook ending: the list
// shows the ending, not the text.
TEST(ProgramSearch, ATextAfterAMatchingGameIsNotListed) {
  ConfigFolder config;
  RecordingServices services;
  const std::string base = (fs::path(config.folder.path()) / "games").string();
  {
    TqgDatabase db(base, true);
    ASSERT_EQ(db.ErrorState(), 0);
    TQGame ending, opening;
    ReadPgnGame("[SetUp \"1\"]\n[FEN \"4k2r/pp6/8/8/8/8/PP6/R3K3 w - - 0 1\"]\n\n1. Kd2 Kd7 2. Kd3 Kd6 *", ending,
                {"t", 1, false});
    ReadPgnGame(kOpening, opening, {"t", 1, false});
    TQTextItem text;
    text.SetTitle(2, "Report");
    ASSERT_EQ(db.AppendGame(ending), 0);
    ASSERT_EQ(db.AppendText(text), 0);
    ASSERT_EQ(db.AppendGame(opening), 0);
  }
  RunWithDatabaseWindow(StartOptions(config, services, QSize(1280, 1024)), services,
                        [&](ZelkoApp& app, DBWindow& window) {
    app.ShowDBWindow();
    services.fileDialogAnswers = {Chosen(base + ".tqh", 1, "*.TQH")};
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 19));
    ASSERT_NE(window.GetDatabase(), nullptr);
    ASSERT_EQ(window.GetDatabase()->GetCount(), 3);
    DatabaseManager* manager = CurrentDatabaseManager();
    ASSERT_NE(manager, nullptr);
    auto* mask = dynamic_cast<SearchMask*>(&manager->GetSearchMask());
    ASSERT_NE(mask, nullptr);
    // Queens and minor pieces off, one rook each, for three plies; either colour.
    mask->Reset();
    mask->materialOn = 1;
    mask->material = RookEndingMask().material;
    manager->SetMaskDialogRunner([](SearchCriteria&, bool) { return 1; });
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Model().Results(), (std::vector<int32_t>{1}));
  });
}

TEST(ProgramAutosave, TheAutosaveDatabaseHasItsSearchBooster) {
  ConfigFolder config;
  RecordingServices services;
  const std::string base = (fs::path(config.folder.path()) / "saved" / "AutoSave").string();
  RunWithDatabaseWindow(StartOptions(config, services, QSize(1280, 1024)), services,
                        [&](ZelkoApp& app, DBWindow&) {
    AppParams& params = *app.App();
    params.autoSaveDb = base + ".tqh";
    params.Notify();
    ASSERT_NE(app.Games(), nullptr);
    EXPECT_EQ(app.Games()->AutosaveGame(true, true), 1);
    EXPECT_EQ(app.Games()->AutosaveGame(true, true), 1);
  });
  TqgDatabase saved(base, false);
  ASSERT_EQ(saved.GetCount(), 2);
  SearchBooster booster(base, "tqb", false, SearchBooster::kScanKind);
  ASSERT_EQ(booster.Status(), 0);
  EXPECT_EQ(booster.RecordCount(), 3u);
  for (uint32_t n = 1; n <= 2; ++n) {
    TQGame game;
    ASSERT_EQ(saved.ReadGame(static_cast<int>(n), game, false), 0);
    uint8_t stored[52], made[52];
    ASSERT_EQ(booster.ReadRecord(n, stored), 0);
    booster.Pack(BoosterRecordOf(game), made);
    EXPECT_TRUE(std::equal(stored, stored + 52, made)) << n;
  }
}

}  // namespace
}  // namespace zh::test
