// The database window in the running program: opening a database with Ctrl+O, the
// search with the global mask against pgn-extract's selection, stepping from the game
// window with F10, saving and replacing games from the game window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <cctype>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/ui/overview_dialog.h"
#include "board/ui/display_board_window.h"
#include "core/toolbox/mem_stream.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/masks/search_mask.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/centered_text.h"
#include "database/corpus_game.h"
#include "support/eco_lines.h"
#include "support/search_corpus.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// A material balance as pgn-extract's -z reads it ("QR2B2N2P7", "P*" for any number),
// for either colour, held for two half-moves after it arose. The mask goes into `m`
// through the stream form a theme key stores (version 16, full form).
void SetBalance(SearchMask& m, const std::string& white, const std::string& black) {
  SearchMask theme;
  theme.materialOn = 1;
  MaterialMask& mm = theme.material;
  mm.eitherColour = 1;
  mm.requiredPlies = 3;
  const MaterialMask::Group groups[] = {MaterialMask::kQueens, MaterialMask::kRooks, MaterialMask::kBishops,
                                        MaterialMask::kKnights, MaterialMask::kPawns};
  const auto count = [](const std::string& side, char piece, int16_t& lo, int16_t& hi) {
    const size_t at = side.find(piece);
    if (at == std::string::npos) {
      lo = hi = 0;
    } else if (at + 1 < side.size() && side[at + 1] == '*') {
      lo = 0, hi = 8;
    } else if (at + 1 < side.size() && std::isdigit(static_cast<unsigned char>(side[at + 1]))) {
      lo = hi = static_cast<int16_t>(side[at + 1] - '0');
    } else {
      lo = hi = 1;
    }
  };
  for (int i = 0; i < 5; ++i) {
    MaterialMask::Range& r = mm.ranges[groups[i]];
    count(white, "QRBNP"[i], r.ownMin, r.ownMax);
    count(black, "QRBNP"[i], r.otherMin, r.otherMax);
  }
  mm.ranges[MaterialMask::kMinors] = {0, 0, 16, 16};
  mm.ranges[MaterialMask::kPieces] = {0, 0, 16, 16};
  TQMemStream out(1 << 12);
  theme.Write(out, SearchMask::kStreamVersion, false);
  ASSERT_TRUE(out.IsOk());
  TQMemStream in(out.Data(), out.Position());
  ASSERT_EQ(m.Read(in, SearchMask::kStreamVersion, false), 0);
  ASSERT_EQ(m, theme);
}

// The games of a PGN file with a null move before each termination marker. pgn-extract
// tests a game's material before each move, so it never sees the final position; after
// the null move (which changes no material) it does, as the search's trace does.
void WriteWithClosingNullMove(const fs::path& from, const fs::path& to) {
  std::ifstream in(from);
  std::ofstream out(to);
  for (std::string line; std::getline(in, line);) {
    const size_t last = line.find_last_of(' ') + 1;
    const std::string token = line.substr(last);
    if (!line.empty() && line[0] != '[' && (token == "*" || token == "1-0" || token == "0-1" || token == "1/2-1/2"))
      line.insert(last, "-- ");
    out << line << "\n";
  }
}

struct DbWindowFixture {
  ConfigFolder config;
  RecordingServices services;
  fs::path pgn, base;
  std::vector<std::string> ecos;
  DbWindowFixture() {
    // A folder whose path is wider than the database window's status box.
    const fs::path folder = config.folder / "the-numbered-openings-in-a-folder-with-a-long-name";
    fs::create_directories(folder);
    pgn = folder / "eco.pgn";
    base = folder / "eco";
    ecos = WriteNumberedEco(pgn);
  }
  AppStartOptions Options() { return StartOptions(config, services, QSize(1280, 1024)); }
};

TEST(ProgramDbWindow, OpensSearchesAndStepsThroughTheFoundGames) {
  DbWindowFixture f;
  ASSERT_EQ(f.ecos.size(), static_cast<size_t>(kEcoGames));
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  const std::string tqh = f.base.string() + ".tqh";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    // Ctrl+O with the file dialog: the database, its path, every game with its ECO.
    for (const std::string& path : {f.pgn.string(), tqh}) {
      SCOPED_TRACE(path);
      f.services.fileDialogAnswers = {Chosen(path, path == tqh ? 1 : 2, path == tqh ? "*.TQH" : "*.PGN")};
      QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
      ASSERT_NE(window.GetDatabase(), nullptr);
      EXPECT_EQ(window.StatusLine().Text().toStdString(), path);
      // A path wider than the box loses its start, so that the file's name shows.
      window.StatusLine().grab();
      ASSERT_EQ(window.StatusLine().DrawnLines().size(), 1u);
      EXPECT_TRUE(window.StatusLine().DrawnLines().front().startsWith(QChar(0x2026)));
      EXPECT_TRUE(window.StatusLine().DrawnLines().front().endsWith(
          QString::fromStdString(std::filesystem::path(path).filename().string())));
      auto* list = dynamic_cast<GamesListWindow*>(window.List());
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->FoundCount(), kEcoGames);
      int wrong = 0;
      for (int64_t row = 0; row < kEcoGames; ++row)
        if (list->TextsOfRow(row).eco != f.ecos[static_cast<size_t>(row)] && ++wrong < 5)
          ADD_FAILURE() << "row " << row << ": " << list->TextsOfRow(row).eco;
      EXPECT_EQ(list->TextsOfRow(kEcoGames).eco, "");
    }
    EXPECT_EQ(window.Picks().Paths().front(), tqh);

    // The global mask's material criterion, the dialog answering 1: the search button
    // lists the games pgn-extract selects.
    DatabaseManager* manager = CurrentDatabaseManager();
    ASSERT_NE(manager, nullptr);
    auto* mask = dynamic_cast<SearchMask*>(&manager->GetSearchMask());
    ASSERT_NE(mask, nullptr);
    manager->SetMaskDialogRunner([](SearchCriteria&, bool) { return 1; });
    // pgn-extract never tests a game's final position; the search tests every traced
    // ply, the final one included. On the file with a closing null move both select the
    // same games; on the plain file pgn-extract passes over the games whose balance
    // arose two plies before the end.
    const fs::path withNull = f.config.folder / "eco-null.pgn";
    WriteWithClosingNullMove(f.pgn, withNull);
    struct Case {
      const char* white;
      const char* black;
      size_t measured, measuredWithFinal;
    } cases[] = {{"QR2B2N2P7", "QR2B2N2P8", 292, 343},
                 {"QR2B2N2P6", "QR2B2N2P8", 12, 14},
                 {"QR2B2N1P*", "QR2B2N2P*", 16, 19}};
    std::vector<int32_t> firstFound;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.white);
      const fs::path file = f.config.folder / "balance.txt";
      std::ofstream(file) << c.white << " " << c.black << "\n";
      const std::vector<int32_t> plain = PgnExtractRounds(ZH_PGN_EXTRACT, "-z" + file.string(), f.pgn.string());
      EXPECT_EQ(plain.size(), c.measured);
      const std::vector<int32_t> expected =
          PgnExtractRounds(ZH_PGN_EXTRACT, "--allownullmoves -z" + file.string(), withNull.string());
      EXPECT_EQ(expected.size(), c.measuredWithFinal);
      SetBalance(*mask, c.white, c.black);
      auto* list = dynamic_cast<GamesListWindow*>(window.List());
      ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
      EXPECT_EQ(list->Model().Results(), expected);
      EXPECT_EQ(window.StatusLine().Text().toStdString(),
                "Games found: " + std::to_string(c.measuredWithFinal) + " out of 2014");
      // The games only the final position adds: found at the third ply before the end.
      const std::vector<int32_t>& found = list->Model().Results();
      EXPECT_TRUE(std::includes(found.begin(), found.end(), plain.begin(), plain.end()));
      for (size_t i = 0; i < found.size(); ++i) {
        if (std::binary_search(plain.begin(), plain.end(), found[i])) continue;
        TQGame game;
        ASSERT_EQ(window.GetDatabase()->ReadGame(found[i], game, false), 0);
        EXPECT_EQ(list->Model().MatchPlies()[i] + 2, game.body.mainLine.Count()) << found[i];
      }
      // The list holds what the database's own search with the mask selects.
      const auto own = window.GetDatabase()->Search(*mask, nullptr);
      ASSERT_NE(own, nullptr);
      const std::vector<int32_t> selected(own->Data(), own->Data() + own->Count());
      EXPECT_EQ(list->Model().Results(), selected);
      if (firstFound.empty()) firstFound = list->Model().Results();
      // Tab shows all games again; the next search starts from game 1.
      QTest::keyClick(list->Rows(), Qt::Key_Tab);
      EXPECT_FALSE(list->Filtered());
      EXPECT_EQ(list->FoundCount(), kEcoGames);
    }
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"), std::vector<std::string>{});

    // Nothing found after a search that found games: "No games found", all games again,
    // and the status line names the database, not the count of the earlier search. A
    // mask without criteria: all games and no message.
    SetBalance(*mask, cases[2].white, cases[2].black);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    ASSERT_EQ(window.StatusLine().Text().toStdString(), "Games found: 19 out of 2014");
    SetBalance(*mask, "P8", "P8");
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    auto* all = dynamic_cast<GamesListWindow*>(window.List());
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox: "), std::vector<std::string>{"WarningBox: No games found"});
    EXPECT_FALSE(all->Filtered());
    EXPECT_EQ(all->FoundCount(), kEcoGames);
    EXPECT_EQ(window.StatusLine().Text().toStdString(), tqh);
    mask->Reset();
    manager->SetMaskDialogRunner([](SearchCriteria&, bool) { return -1; });
    f.services.calls.clear();
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    EXPECT_EQ(all->FoundCount(), kEcoGames);
    EXPECT_TRUE(f.services.CallsStartingWith("WarningBox").empty());
    manager->SetMaskDialogRunner([](SearchCriteria&, bool) { return 1; });

    // F10 from the game window loads each found game at its match ply and wraps with a
    // beep.
    SetBalance(*mask, cases[0].white, cases[0].black);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_EQ(list->Model().Results(), firstFound);
    GameManager& game = *app.Games();
    QWidget* gameWindow = app.GameWindow();
    f.services.calls.clear();
    for (size_t i = 0; i <= firstFound.size(); ++i) {
      QTest::keyClick(gameWindow, Qt::Key_F10);
      const size_t at = i % firstFound.size();
      ASSERT_EQ(game.Game().number, firstFound[at]) << i;
      EXPECT_EQ(game.Cursor().Ply(), list->Model().MatchPlies()[at]) << i;
      EXPECT_EQ(list->CursorRow(), static_cast<int64_t>(at));
    }
    EXPECT_EQ(f.services.CallsStartingWith("Beep").size(), 1u);
    // Ctrl+F10 steps back, wrapping to the last found game.
    QTest::keyClick(gameWindow, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_EQ(game.Game().number, firstFound.back());
    EXPECT_EQ(f.services.CallsStartingWith("Beep").size(), 2u);

    // The same file opened as PGN finds the same games.
    f.services.fileDialogAnswers = {Chosen(f.pgn, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    auto* pgnList = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(pgnList, nullptr);
    EXPECT_EQ(pgnList->Model().Results(), firstFound);
    EXPECT_EQ(window.StatusLine().Text().toStdString(), "Games found: 343 out of 2014");
  });
}

TEST(ProgramDbWindow, EscapeStopsASearchOfTheLargeCorpus) {
  DbWindowFixture f;
  const auto lines = EcoLinesUci(ZH_PGN_EXTRACT);
  ASSERT_FALSE(lines.empty());
  const auto corpus = SearchCorpus(lines, ReferenceGames(100000), 31);
  const std::string base = f.config.folder / "corpus";
  {
    TqgDatabase db(base, true);
    ASSERT_EQ(db.ErrorState(), 0);
    for (const auto& c : corpus) {
      TQGame game = CorpusGameOf(c);
      ASSERT_EQ(db.AppendGame(game), 0);
    }
    db.EndUpdate();
  }
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    app.ShowDBWindow();
    f.services.fileDialogAnswers = {Chosen(base + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    DatabaseManager* manager = CurrentDatabaseManager();
    auto* mask = dynamic_cast<SearchMask*>(&manager->GetSearchMask());
    mask->Reset();
    mask->SetPlayers("M", "", "", "", false);
    // Escape reaches the window while the search runs.
    manager->SetMaskDialogRunner([&window](SearchCriteria&, bool) {
      QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      return 1;
    });
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    EXPECT_FALSE(list->Searching());
    EXPECT_LT(list->FoundCount(), 100);
    EXPECT_EQ(app.CurrentWorkWindow(), &window);
  });
}

// A header set whose appends fail while `failDbWindowAppends` is set.
bool failDbWindowAppends = false;
class FailingDbWindowHeaderSet final : public TqgDatabase {
 public:
  using TqgDatabase::TqgDatabase;
  int AppendGame(TQGame& game) override { return failDbWindowAppends ? kDbWriteError : TqgDatabase::AppendGame(game); }
};

TEST(ProgramDbWindow, SaveAndReplaceFromTheGameWindow) {
  DbWindowFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  const std::string tqh = f.base.string() + ".tqh";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    CurrentDatabaseManager()->SetFactory(DatabaseManager::kHeaderSet, [](const std::string& base, bool create) {
      return std::unique_ptr<TQFileDatabase>(new FailingDbWindowHeaderSet(base, create));
    });
    f.services.fileDialogAnswers = {Chosen(tqh, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    GameManager& game = *app.Games();
    QWidget* gameWindow = app.GameWindow();
    // The game of game 5 loaded, saved again with Ctrl+S: one more row.
    ASSERT_EQ(game.LoadGame(window.GetDatabase(), 5, 0, false), 0);
    QTest::keyClick(gameWindow, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(list->FoundCount(), kEcoGames + 1);
    EXPECT_EQ(window.GetDatabase()->GetCount(), kEcoGames + 1);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox: Save error").empty());
    // A failing save: the error, and the list still follows the database.
    failDbWindowAppends = true;
    game.gameModified = 1;
    QTest::keyClick(gameWindow, Qt::Key_S, Qt::ControlModifier);
    failDbWindowAppends = false;
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox: Save error\n(trying to save to CD !?)").size(), 1u)
        << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(list->FoundCount(), window.GetDatabase()->GetCount());

    // Ctrl+R: both pairs of names asked, the game replaced on OK, the row kept.
    list->GoToRow(9);
    GameHeader stored;
    ASSERT_EQ(window.GetDatabase()->ReadHeader(10, stored), 0);
    game.Game().header.white = TQPlayer("Lindqvist", "Eva");
    game.Game().header.black = TQPlayer("Nyberg", "Ola");
    f.services.calls.clear();
    f.services.answers = {true};
    QTest::keyClick(gameWindow, Qt::Key_R, Qt::ControlModifier);
    const auto asked = f.services.CallsStartingWith("AskOkCancel: ");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(stored.white.FullName() + "-" + stored.black.FullName()), std::string::npos);
    EXPECT_NE(asked[0].find("Lindqvist,E-Nyberg,O"), std::string::npos);
    GameHeader replaced;
    ASSERT_EQ(window.GetDatabase()->ReadHeader(10, replaced), 0);
    EXPECT_EQ(replaced.white.LastName(), "Lindqvist");
    EXPECT_EQ(list->CursorRow(), 9);
    EXPECT_EQ(list->FoundCount(), kEcoGames + 1);

    // Several selected games load as one merged game.
    list->GoToRow(0);
    list->Rules().Selection().AddRange(0, 2);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 23));
    EXPECT_EQ(game.Game().number, 1);
    EXPECT_GT(game.Game().body.mainLine.CountMoves(0), game.Game().body.mainLine.Count());
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox: Replace error").empty());
  });
}

// O on a game of the list shows its overview; the board chosen there loads the game
// into the game window at the position after that board's ply.
TEST(ProgramDbWindow, TheOverviewOfAListedGameLoadsItAtTheChosenBoard) {
  DbWindowFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.base.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    int32_t number = 0;
    for (int32_t n = 1; n <= 40 && number == 0; ++n) {
      TQGame probe;
      if (window.GetDatabase()->ReadGame(n, probe, false) == 0 && probe.body.mainLine.Count() >= 8) number = n;
    }
    ASSERT_GT(number, 0);
    list->GoToRow(number - 1);
    int chosen = -1;
    size_t boards = 0;
    QTimer::singleShot(0, [&] {
      auto* overview = qobject_cast<ModalDialogOVERVIEW*>(QApplication::activeModalWidget());
      if (!overview) return;
      boards = overview->Boards().size();
      if (boards < 3) return overview->reject();
      chosen = overview->Plies()[2];
      QTest::mouseClick(overview->Boards()[2], Qt::LeftButton);
    });
    QTest::keyClick(list, Qt::Key_O);
    ASSERT_GE(boards, 3u) << "no overview";
    GameManager& game = *app.Games();
    EXPECT_EQ(game.Game().number, number);
    EXPECT_EQ(game.Game().database.get(), window.GetDatabase());
    EXPECT_EQ(game.Cursor().Ply(), chosen + 1);
  });
}

}  // namespace
}  // namespace zh::test
