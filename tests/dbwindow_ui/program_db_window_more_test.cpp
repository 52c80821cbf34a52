// The database window beside the game window in the running program, with ZelkoHome2
// as the engine: Ctrl+S on the game window saves the played game into the shown
// database (checked by pgn-extract), an engine match lets the database go while it
// runs and lists its first new game after it, an autosave adds its row, the games
// list's context menu reaches each of its effects, the pick list reopens a database
// and keeps it first in "Z5.ini", and the analysis series names the openings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/game_analysis_dialog.h"
#include "books/ui/tree_commands_install.h"
#include "books/ui/tree_pane_install.h"
#include "shell/message_ids.h"
#include "widgets/resource_dialog.h"
#include "core/rules/movelist.h"
#include "core/rules/notation.h"
#include "core/toolbox/profile_file.h"
#include "database/database_manager.h"
#include "database/game/game_cursor.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_writer.h"
#include "dbwindow/ui/db_window_startup.h"
#include "dbwindow/ui/database_list_window.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_views.h"
#include "engines/ui/match_dialog.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/save_dialog.h"
// After the save dialog: the settings fields declare a function of its model's type name.
#include "analysis/analysis_params.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/pgn_corpus.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"
#include "tournament/ui/elo_list_commands.h"
#include "tournament/ui/table_dialog.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// The program with both work windows and ZelkoHome2, the save dialog and the rating
// list commands installed as the program installs them; file and list dialogs are the
// scripted ones of the run's services.
void RunWithBothWindows(ProgramPlay& p, const std::function<void(DBWindow&)>& body) {
  SaveDialogAsker saveDialog;
  ShellHooks hooks;
  hooks.attributes = &saveDialog;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  InstallTournamentWindows();
  InstallDatabaseWindow();
  p.Run([&] {
    Services scripted;
    scripted.fileDialogs = &p.services;
    scripted.lists = &p.services;
    ScopedServices dialogs(scripted);
    DBWindow* window = ProgramDBWindow(*p.app);
    ASSERT_NE(window, nullptr);
    body(*window);
  });
  SetDBWindowFactory(nullptr);
  SetTestSetFactories(nullptr, nullptr);
}

// The error boxes of the run.
std::vector<std::string> Errors(ProgramPlay& p) { return p.services.CallsStartingWith("ErrorBox: "); }

// An empty header set under the folder; its path with extension.
std::string MakeDatabase(const fs::path& folder, const char* name) {
  const std::string base = (folder / name).string();
  TqgDatabase(base, true);
  return base + ".tqh";
}

// The database window shows the header set at `tqh`, opened with Ctrl+O.
GamesListWindow* OpenInWindow(ProgramPlay& p, DBWindow& window, const std::string& tqh) {
  p.services.fileDialogAnswers = {Chosen(tqh, 1, "*.TQH")};
  QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_NE(window.GetDatabase(), nullptr) << tqh;
  return dynamic_cast<GamesListWindow*>(window.List());
}

// Seeded random legal moves dragged on the board, promotions answered in the dialog.
std::vector<std::string> PlayRandomMoves(ProgramPlay& p, int plies, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> played;
  int asked = 0;
  for (int i = 0; i < plies; ++i) {
    MoveList legal;
    legal.GenerateLegal(p.game->Cursor().GetPosition());
    if (legal.Count() == 0) break;
    const MoveCode move = legal.At(static_cast<int>(random() % legal.Count()));
    const int askedBefore = asked;
    if (move.kind & kPromotion) AnswerPromotion(move.promotion, &asked);
    DragMove(*p.board, move.from, move.to);
    if (move.kind & kPromotion) {
      EXPECT_EQ(asked, askedBefore + 1);
    }
    played.push_back(UciMove(move));
    EXPECT_EQ(p.game->Cursor().Ply(), i + 1) << played.back();
  }
  return played;
}

// The user plays alone: the engine answers nothing.
void PlayAlone(ProgramPlay& p) {
  p.Playing().enginePlays = false;
  p.SyncSettings();
}

// The move entries of the window's notation in reading order, check signs, '=' and
// move numbers left out.
std::vector<std::string> NotationMoves(const NotationWindow& notation) {
  std::vector<std::string> moves;
  for (const auto& row : notation.Layout().Lines())
    for (const NotaEntry& e : row) {
      if (e.ply < 0) break;
      if (IsMoveEntry(e)) moves.push_back(BareSan(notation.Layout().EntryText(e)));
    }
  return moves;
}

NotationSettings EnglishLetters() {
  NotationSettings settings;
  settings.SetEnglishLetters();
  return settings;
}

TEST(ProgramDbWindowMore, CtrlSSavesThePlayedGameIntoTheShownDatabase) {
  ScopedNotationSettings letters{EnglishLetters()};
  ProgramPlay p;
  p.services.wallTime = 1710460800;  // 15 March 2024
  const std::string tqh = MakeDatabase(p.config.folder.path(), "Games");
  RunWithBothWindows(p, [&](DBWindow& window) {
    GamesListWindow* list = OpenInWindow(p, window, tqh);
    ASSERT_NE(list, nullptr);
    PlayAlone(p);
    const std::vector<std::string> played = PlayRandomMoves(p, 40, 47);
    ASSERT_EQ(played.size(), 40u);
    p.game->SetGameResult(kDraw);

    std::string title;
    OnNextModal([&title](QWidget& modal) {
      auto* d = dynamic_cast<SaveDialog*>(&modal);
      ASSERT_TRUE(d);
      title = d->windowTitle().toStdString();
      for (auto [id, text] : {std::pair{SaveDialog::kWhiteLast, "Tester"}, {SaveDialog::kBlackLast, "Alice"}}) {
        auto* edit = d->ControlAs<QLineEdit>(ControlKind::Edit, id);
        edit->selectAll();
        QTest::keyClicks(edit, text);
      }
      auto* year = d->ControlAs<QSpinBox>(ControlKind::NumberField, SaveDialog::kYear);
      year->setFocus();
      year->selectAll();
      QTest::keyClicks(year, "2023");
      QWidget* ok = d->Control(ControlKind::OkButton, 1);
      QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    QTest::keyClick(p.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(title.find(" -> "), std::string::npos) << title;
    EXPECT_NE(title.find("Games"), std::string::npos) << title;
    EXPECT_EQ(Errors(p), std::vector<std::string>{});
    // The list shows the new game.
    EXPECT_EQ(list->FoundCount(), 1);
    EXPECT_EQ(list->TextsOfRow(0).white.find("Tester"), 0u) << list->TextsOfRow(0).white;

    TQGame game;
    ASSERT_EQ(window.GetDatabase()->ReadGame(1, game, true), 0);
    EXPECT_EQ(UciMoves(game), played);
    EXPECT_EQ(game.header.GetResult(), kDraw);
    EXPECT_EQ(game.header.white.LastName(), "Tester");
    EXPECT_EQ(game.header.black.LastName(), "Alice");
    // Month and day were not touched: their boxes stayed clear, their parts 0.
    EXPECT_EQ(game.header.GetDate(), 2023u << 9);

    const std::string pgn = RenderPgnGame(game);
    const fs::path pgnPath = p.config.folder / "game.pgn", log = p.config.folder / "log.txt";
    std::ofstream(pgnPath) << pgn;
    const std::string pgnExtract = ZH_PGN_EXTRACT;
    const std::string uci = CommandOutput(pgnExtract + " -s -Wuci -l " + log.string() + " " + pgnPath.string());
    std::ifstream logIn(log);
    const std::string logText((std::istreambuf_iterator<char>(logIn)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logText.find("rror"), std::string::npos) << logText;
    EXPECT_EQ(logText.find("llegal"), std::string::npos) << logText;
    std::string line;
    for (const std::string& m : played) line += (line.empty() ? "" : " ") + m;
    EXPECT_NE(uci.find(line), std::string::npos) << uci;
    const std::string san = CommandOutput(pgnExtract + " -s -Wsan " + pgnPath.string() + " 2>/dev/null");
    EXPECT_EQ(SanMoves(san), SanMoves(pgn));
    EXPECT_EQ(SanMoves(san).size(), played.size());
    // pgn-extract's moves are those the notation window shows.
    ASSERT_NE(p.window->Notation(), nullptr);
    std::vector<std::string> extracted;
    for (const std::string& m : SanMoves(san)) extracted.push_back(BareSan(m));
    EXPECT_EQ(extracted, NotationMoves(*p.window->Notation()));
  });
}

// Counts the questions for an unfinished game's result and declines them.
struct DecliningAdjudication : AdjudicationAsker {
  int asked = 0;
  int Ask(int, int32_t&) override { return ++asked, 0; }
};

// Ctrl+Y over a game still running against the engine first ends that game with the
// offer to name its result; declining it keeps the game, and no analysis starts.
TEST(ProgramDbWindowMore, TheAnalysisSeriesFirstEndsTheRunningGame) {
  ProgramPlay p;
  DecliningAdjudication adjudication;
  ShellHooks hooks;
  hooks.adjudication = &adjudication;
  ScopedHooks installed(hooks);
  const std::string tqh = MakeDatabase(p.config.folder.path(), "Series");
  {
    TqgDatabase database(p.config.folder / "Series", false);
    TQGame game;
    game.SetStandardStart();
    ASSERT_EQ(database.AppendGame(game), 0);
    database.EndUpdate();
  }
  RunWithBothWindows(p, [&](DBWindow& window) {
    ASSERT_NE(OpenInWindow(p, window, tqh), nullptr);
    // The user's moves, a short search of stockfish, against the engine: a game long
    // enough for the offer, and neither side collapses.
    UciEngine stockfish;
    ASSERT_TRUE(stockfish.IsRunning());
    p.Playing().resign = 0;
    while (p.game->EngineMoves() < 14) {
      ASSERT_EQ(p.game->ResultCode(), kNoResult);
      stockfish.SetPosition(FenForTest(p.game->Cursor().GetPosition()));
      stockfish.Send("go depth 2");
      const auto lines = stockfish.ReadUntil("bestmove", std::chrono::seconds(20));
      ASSERT_TRUE(lines && !lines->empty());
      const std::string uci = lines->back().substr(9, 5);
      int asked = 0;
      if (uci.size() == 5 && uci[4] != ' ') AnswerPromotion(2, &asked);
      const int ply = p.game->Cursor().Ply();
      DragMove(*p.board, ProgramPlay::Sq(uci.c_str()), ProgramPlay::Sq(uci.c_str() + 2));
      ASSERT_TRUE(p.WaitForPly(ply + 2)) << uci << " at ply " << ply;
    }
    const int end = p.game->Cursor().LineEnd();
    window.List()->GoToRow(0);
    bool analysisAsked = false;
    OnNextModal([&analysisAsked](QWidget& modal) {
      auto* dialog = dynamic_cast<ModalDialogANALYSIS*>(&modal);
      ASSERT_NE(dialog, nullptr);
      analysisAsked = true;
      dialog->accept();
    });
    p.services.calls.clear();
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(analysisAsked);
    EXPECT_EQ(adjudication.asked, 1);
    EXPECT_EQ(p.game->Cursor().LineEnd(), end);
    EXPECT_EQ(p.game->EngineMoves(), 14);
    EXPECT_EQ(Errors(p), std::vector<std::string>{});
  });
}

// Cancel in the save dialog stores nothing; without a shown database Ctrl+S says so
// (message 92) and asks nothing. The game stays as it was.
TEST(ProgramDbWindowMore, CancelOrNoDatabaseLeavesTheGame) {
  ProgramPlay p;
  const std::string tqh = MakeDatabase(p.config.folder.path(), "Kept");
  RunWithBothWindows(p, [&](DBWindow& window) {
    GamesListWindow* list = OpenInWindow(p, window, tqh);
    ASSERT_NE(list, nullptr);
    PlayAlone(p);
    PlayRandomMoves(p, 6, 3);
    bool asked = false;
    OnNextModal([&asked](QWidget& modal) {
      asked = true;
      QWidget* cancel = static_cast<ResourceDialog&>(modal).Control(ControlKind::CancelButton, 1);
      QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    });
    p.services.calls.clear();
    QTest::keyClick(p.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Errors(p), std::vector<std::string>{});
    EXPECT_EQ(window.GetDatabase()->GetCount(), 0);
    EXPECT_EQ(list->FoundCount(), 0);
    EXPECT_EQ(p.game->Cursor().LineEnd(), 6);

    window.SuspendDatabase();  // nothing shown now
    ASSERT_EQ(window.GetDatabase(), nullptr);
    p.services.calls.clear();
    QTest::keyClick(p.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(p.services.CallsStartingWith("WarningBox: "),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_DB_NO_DATABASE)});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(p.game->Cursor().LineEnd(), 6);
    EXPECT_EQ(TqgDatabase(p.config.folder / "Kept", false).GetCount(), 0);
  });
}

// The database window shows a database of the user's; the engine match database
// holds one game, and a third database the one start position that makes the match
// two games. While the match runs the window shows nothing and the user's database
// is closed; after it, the window lists the match database from its first new game.
TEST(ProgramDbWindowMore, AnEngineMatchClosesTheShownDatabaseAndListsItsFirstNewGame) {
  ProgramPlay p;
  const std::string own = MakeDatabase(p.config.folder.path(), "Own");
  const std::string starts = MakeDatabase(p.config.folder.path(), "Starts");
  {
    TqgDatabase positions(p.config.folder / "Starts", false);
    TQGame start;
    start.SetStandardStart();
    ASSERT_EQ(positions.AppendGame(start), 0);
    positions.EndUpdate();
  }
  RunWithBothWindows(p, [&](DBWindow& window) {
    DatabaseManager* databases = CurrentDatabaseManager();
    ASSERT_NE(databases, nullptr);
    TQFileDatabase* output = databases->OpenConfiguredDatabase(1);
    ASSERT_NE(output, nullptr);
    const std::string matches = output->GetFullFilePath();
    TQGame earlier;
    earlier.SetStandardStart();
    ASSERT_EQ(output->AppendGame(earlier), 0);
    output->FlushAll();
    databases->Release(output);
    ASSERT_NE(OpenInWindow(p, window, own), nullptr);

    // What the database window holds while the match's job runs.
    int samples = 0, held = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (!p.app->Jobs().IsProcessRunning()) return;
      ++samples;
      if (window.GetDatabase() || databases->Find(own)) ++held;
    });
    probe.start(10);
    int games = 0;
    OnNextModal([&](QWidget& modal) {
      auto& dialog = dynamic_cast<ModalDialogCOMP_COMP&>(modal);
      p.services.fileDialogAnswers = {Chosen(starts, 1, "*.TQH")};
      QWidget* choose = dialog.Control(ControlKind::PushButton, 1);
      QTest::mouseClick(choose, Qt::LeftButton, {}, choose->rect().center());
      games = dialog.MatchGames();
      dialog.accept();
    });
    p.window->OnMenuCommand(6);
    probe.stop();
    EXPECT_EQ(games, 2);
    EXPECT_GT(samples, 0);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(Errors(p), std::vector<std::string>{});

    ASSERT_NE(window.GetDatabase(), nullptr);
    EXPECT_EQ(window.StatusLine().Text().toStdString(), matches);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    const int stored = window.GetDatabase()->GetCount();
    EXPECT_EQ(stored, 3);  // both games ended by the rules or by adjudication
    EXPECT_EQ(list->FoundCount(), stored);
    EXPECT_EQ(list->CursorRow(), 1);
    EXPECT_EQ(list->CurrentGameNumber(), 2);
  });
}

// Game 5 of eight loaded with Load; then a job that lets the database go and takes
// it back: Ctrl+Y cancelled, a one-game engine match from the game's end (stepped to
// with Right: the mate in one that every game leads to) and a tree import cancelled at its database. After
// each, F10 loads game 6 and Ctrl+F10 game 5 again, as without the job. An analysis
// series over games 2 and 3, stopped in game 2, leaves game 2 in the game window: F10
// goes on from there (game 3), Ctrl+F10 back to game 2.
TEST(ProgramDbWindowMore, AfterAJobTheStepKeysGoOnFromTheLoadedGame) {
  ProgramPlay p;
  const fs::path folder = p.config.folder.path();
  const fs::path pgn = folder / "club.pgn";
  {
    std::ofstream out(pgn);
    for (int i = 1; i <= 8; ++i)
      out << "[White \"White" << i << "\"]\n[Black \"Black" << i
          << "\"]\n[Result \"*\"]\n\n1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 *\n\n";
  }
  InstallTreePane();
  ShellHooks treeHooks;
  InstallTreeCommands(treeHooks);
  RunWithBothWindows(p, [&](DBWindow& window) {
    p.services.fileDialogAnswers = {Chosen(pgn, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 8);
    const auto white = [&] { return p.game->Game().header.white.FullName(); };
    const auto loadFifth = [&] {
      dynamic_cast<DatabaseListWindow&>(*window.List()).GoToRow(4);
      ASSERT_TRUE(ClickButton(window.ButtonBar(), 23));
      ASSERT_EQ(white(), "White5");
    };
    const std::string treePath = (folder / "Lines.ctg").string();
    struct Job {
      const char* name;
      std::function<void()> run;
      int next = 6;  // the game that F10 loads after the job
    } jobs[] = {
        {"Ctrl+Y cancelled",
         [&] {
           bool asked = false;
           OnNextModal([&asked](QWidget& modal) {
             asked = true;
             QTest::keyClick(&modal, Qt::Key_Escape);
           });
           p.Key(Qt::Key_Y, Qt::ControlModifier);
           EXPECT_TRUE(asked);
         }},
        {"an engine match",
         [&] {
           for (int ply = 0; ply < 6; ++ply) p.Key(Qt::Key_Right);
           ASSERT_EQ(p.game->Cursor().Ply(), 6);
           bool accepted = false;
           OnNextModal([&accepted](QWidget& modal) {
             auto& dialog = dynamic_cast<ModalDialogCOMP_COMP&>(modal);
             dialog.SingleGameBox()->setChecked(true);
             dialog.accept();
             accepted = true;
           });
           p.Key(Qt::Key_C, Qt::AltModifier);
           EXPECT_TRUE(accepted);
           EXPECT_EQ(p.game->ResultCode(), kWhiteWon);
         }},
        {"a tree import",
         [&] {
           // A new tree to import into, then the import's database dialog cancelled.
           p.services.fileDialogAnswers = {Chosen(treePath)};
           p.Key(Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
           ASSERT_TRUE(p.Playing().bookEdit);
           p.services.fileDialogRequests.clear();
           p.Key(Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
           EXPECT_EQ(p.services.fileDialogRequests.size(), 1u);
         }},
        {"an analysis series stopped in its first game",
         [&] {
           // Depth 1, each game stored back in its place; Escape once game 2 is under
           // way ends the series there.
           p.app->Analysis()->plyDepth = 1;
           p.app->Analysis()->replace = true;
           auto* rows = dynamic_cast<GamesListWindow*>(window.List());
           ASSERT_NE(rows, nullptr);
           rows->GoToRow(1);
           rows->Rules().Selection().AddRange(1, 2);
           ASSERT_EQ(window.List()->GetSelection(), (std::vector<int32_t>{2, 3}));
           bool stopped = false;
           QTimer probe;
           probe.setInterval(5);
           QObject::connect(&probe, &QTimer::timeout, [&] {
             if (stopped || !p.app->Jobs().IsProcessRunning() || white() != "White2") return;
             stopped = true;
             p.Key(Qt::Key_Escape);
           });
           bool asked = false;
           OnNextModal([&](QWidget& modal) {
             asked = dynamic_cast<ModalDialogANALYSIS*>(&modal) != nullptr;
             probe.start();
             QWidget* ok = static_cast<ResourceDialog&>(modal).Control(ControlKind::OkButton, 1);
             QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
           });
           QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
           probe.stop();
           EXPECT_TRUE(asked);
           EXPECT_TRUE(stopped);
           EXPECT_EQ(white(), "White2");
         },
         3},
    };
    for (const Job& job : jobs) {
      SCOPED_TRACE(job.name);
      loadFifth();
      job.run();
      ASSERT_NE(window.GetDatabase(), nullptr);
      p.Key(Qt::Key_F10);
      EXPECT_EQ(white(), "White" + std::to_string(job.next));
      p.Key(Qt::Key_F10, Qt::ControlModifier);
      EXPECT_EQ(white(), "White" + std::to_string(job.next - 1));
    }
    EXPECT_EQ(Errors(p), std::vector<std::string>{});
  });
  UninstallTreeCommands();
}

// A game played against the engine and left for a new one goes into the autosave
// database; the database window, which shows that database, lists it at once.
TEST(ProgramDbWindowMore, AnAutosaveIntoTheShownDatabaseAddsItsRow) {
  ProgramPlay p;
  RunWithBothWindows(p, [&](DBWindow& window) {
    DatabaseManager* databases = CurrentDatabaseManager();
    ASSERT_NE(databases, nullptr);
    TQFileDatabase* autosave = databases->OpenConfiguredDatabase(0);
    ASSERT_NE(autosave, nullptr);
    const std::string path = autosave->GetFullFilePath();
    const int before = autosave->GetCount();
    databases->Release(autosave);
    GamesListWindow* list = OpenInWindow(p, window, path);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), before);

    // Six moves each: the user plays the first legal move, the engine answers.
    for (int move = 0; move < 6; ++move) {
      MoveList legal;
      legal.GenerateLegal(p.game->Cursor().GetPosition());
      ASSERT_GT(legal.Count(), 0);
      const MoveCode m = legal.At(0);
      const int ply = p.game->Cursor().Ply();
      DragMove(*p.board, m.from, m.to);
      ASSERT_TRUE(p.WaitForPly(ply + 2)) << move;
    }
    QTest::keyClick(p.window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(p.game->Cursor().LineEnd(), 0);
    EXPECT_EQ(Errors(p), std::vector<std::string>{});
    ASSERT_NE(window.GetDatabase(), nullptr);
    EXPECT_EQ(window.GetDatabase()->GetCount(), before + 1);
    EXPECT_EQ(list->FoundCount(), before + 1);
    TQGame stored;
    ASSERT_EQ(window.GetDatabase()->ReadGame(before + 1, stored, true), 0);
    EXPECT_EQ(UciMoves(stored).size(), 12u);
  });
}

// A round robin of three players, rated, and a second database of two games.
void WriteClub(const fs::path& folder) {
  TqgDatabase club((folder / "Club").string(), true);
  const char* players[3][2] = {{"Karlsson", "Anders"}, {"Berg", "Nils"}, {"Holm", "Eva"}};
  const int pairs[3][2] = {{0, 1}, {2, 0}, {1, 2}};
  const int results[3] = {kWhiteWon, kDraw, kBlackWon};
  for (int g = 0; g < 3; ++g) {
    TQGame game;
    game.SetStandardStart();
    game.header.record = HeaderRecord::Game();
    game.header.white = TQPlayer(players[pairs[g][0]][0], players[pairs[g][0]][1]);
    game.header.black = TQPlayer(players[pairs[g][1]][0], players[pairs[g][1]][1]);
    int16_t round = 0, subRound = 0;
    game.header.tournament = TQTournament("Club", 2024, round, subRound);
    game.header.SetRound(g + 1);
    game.header.SetResult(results[g]);
    game.header.SetWhiteElo(2100 + 10 * g);
    game.header.SetBlackElo(2200 + 10 * g);
    ASSERT_EQ(club.AppendGame(game), 0);
  }
  club.EndUpdate();
  TqgDatabase other((folder / "Other").string(), true);
  for (int g = 0; g < 2; ++g) {
    TQGame game;
    game.SetStandardStart();
    game.header.white = TQPlayer("Lind", "Ola");
    ASSERT_EQ(other.AppendGame(game), 0);
  }
  other.EndUpdate();
}

// The games list's context menu, opened with a right click on a row, reaches each
// effect: a game picked in the crosstable is loaded, "clear Elos" leaves both ratings
// 0 in every selected game and no other, "copy all" copies the shown games into a
// chosen database, the EPD import adds the file's positions, the rating list asks for its
// file, and the font dialog sets the list's font.
TEST(ProgramDbWindowMore, TheListMenuReachesItsEffects) {
  ProgramPlay p;
  WriteClub(p.config.folder.path());
  const std::string club = p.config.folder / "Club.tqh";
  RunWithBothWindows(p, [&](DBWindow& window) {
    GamesListWindow* list = OpenInWindow(p, window, club);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 3);

    // The crosstable of the tournament; a double click on a result picks its game.
    list->GoToRow(0);
    int32_t expected = 0;
    OnNextModal([&expected](QWidget& modal) {
      auto* dialog = dynamic_cast<TableDialog*>(&modal);
      ASSERT_NE(dialog, nullptr);
      ASSERT_NE(dialog->Table(), nullptr);
      TournamentTable& table = *dialog->Table();
      for (const TableText& t : table.Layout().texts)
        if (t.IsCell() && t.game > 1) {
          expected = t.game;
          table.ScrollTo(QPoint(static_cast<int>(-(t.x - 20)), static_cast<int>(-(t.y - 20))));
          const QPoint centre(static_cast<int>(t.x + t.width / 2), static_cast<int>(t.y + t.height / 2));
          QTest::mouseDClick(&table, Qt::LeftButton, {}, centre + table.Origin());
          return;
        }
      dialog->reject();
    });
    ChooseInListMenu(*list, MenuGAMELIST::kCrosstable);
    ASSERT_GT(expected, 1);
    EXPECT_EQ(p.game->Game().number, expected);
    EXPECT_EQ(p.app->CurrentWorkWindow(), p.app->GameWindow());

    // Clear Elos over the first two games.
    list->GoToRow(0);
    list->Rules().Selection().AddRange(0, 1);
    p.services.answers = {true};
    ChooseInListMenu(*list, MenuGAMELIST::kClearElos);
    for (int n = 1; n <= 3; ++n) {
      GameHeader h;
      ASSERT_EQ(window.GetDatabase()->ReadHeader(n, h), 0);
      EXPECT_EQ(h.GetWhiteElo(), n == 3 ? 2120 : 0) << n;
      EXPECT_EQ(h.GetBlackElo(), n == 3 ? 2220 : 0) << n;
    }

    // Copy all: the shown games go out into the chosen database; the shown one stays.
    p.services.fileDialogAnswers = {Chosen(p.config.folder / "Other.tqh", 1, "*.TQH")};
    ChooseInListMenu(*list, MenuGAMELIST::kCopyAll);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 3);
    EXPECT_EQ(list->FoundCount(), 3);
    {
      TqgDatabase other(p.config.folder / "Other", false);
      EXPECT_EQ(other.GetCount(), 5);
    }

    // The EPD import: two positions, two games.
    const std::string epd = p.config.folder / "two.epd";
    std::ofstream(epd) << "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 id \"one\";\n"
                       << "8/8/8/4k3/8/8/4P3/4K3 w - - id \"two\";\n";
    p.services.fileDialogRequests.clear();
    p.services.fileDialogAnswers = {Chosen(epd, 0, "*.EPD")};
    ChooseInListMenu(*list, MenuGAMELIST::kImportEpd);
    ASSERT_EQ(p.services.fileDialogRequests.size(), 1u);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 5);
    EXPECT_EQ(list->FoundCount(), 5);

    // The rating list without a list file asks for one first.
    p.services.fileDialogRequests.clear();
    ChooseInListMenu(*list, MenuGAMELIST::kRatingList);
    EXPECT_EQ(p.services.fileDialogRequests.size(), 1u);

    // The font dialog: the list takes the chosen size and keeps it in the settings.
    OnNextModal([](QWidget& modal) {
      auto* dialog = dynamic_cast<QFontDialog*>(&modal);
      ASSERT_NE(dialog, nullptr);
      QFont font = dialog->currentFont();
      font.setPointSize(21);
      dialog->setCurrentFont(font);
      dialog->accept();
    });
    ChooseInListMenu(*list, MenuGAMELIST::kFont);
    EXPECT_EQ(list->ListFont().pointSize(), 21);
  });
}

// Ctrl+P: the pick list dialog reopens a database, which moves to the front of the
// list; the settings file keeps it first after the program ends.
TEST(ProgramDbWindowMore, ThePickListReopensADatabaseAndKeepsItFirst) {
  ProgramPlay p;
  const std::string first = MakeDatabase(p.config.folder.path(), "First");
  const std::string second = MakeDatabase(p.config.folder.path(), "Second");
  RunWithBothWindows(p, [&](DBWindow& window) {
    OpenInWindow(p, window, first);
    OpenInWindow(p, window, second);
    ASSERT_EQ(window.Picks().Paths().front(), second);
    p.services.calls.clear();
    p.services.listChoices = {1};
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(p.services.CallsStartingWith("ListDialog: Pick list").size(), 1u);
    ASSERT_NE(window.GetDatabase(), nullptr);
    EXPECT_EQ(window.StatusLine().Text().toStdString(), first);
    EXPECT_EQ(window.Picks().Paths().front(), first);
    EXPECT_EQ(window.Picks().Paths()[1], second);
  });
  ProfileFile file;
  ASSERT_TRUE(file.OpenDefault());
  file.SelectGroup("PickList");
  std::string pick;
  ASSERT_TRUE(file.ReadString("Pick0", pick));
  EXPECT_EQ(pick, first);
  ASSERT_TRUE(file.ReadString("Pick1", pick));
  EXPECT_EQ(pick, second);
}

// A first start: the pick list's defaults are the files they lead to on this system,
// not the stored forms of the settings ("x:\database\zelko5.tqh"). The current
// database is opened at start and so resolved anyway; a database setting the start
// does not open keeps its stored form unless the list resolves it.
TEST(ProgramDbWindowMore, AFirstPickListNamesRealPaths) {
  ProgramPlay p;
  p.Run([&] { p.app->App()->compCompDb = "\\CompBase\\EngMatch.tqh"; });
  RunWithBothWindows(p, [&](DBWindow& window) {
    const std::vector<std::string>& paths = window.Picks().Paths();
    ASSERT_EQ(paths.size(), 4u);
    for (const std::string& path : paths) {
      EXPECT_EQ(path.find('\\'), std::string::npos) << path;
      EXPECT_TRUE(path.starts_with('/')) << path;
    }
    EXPECT_TRUE(paths[1].ends_with("/database/zelko5.tqh")) << paths[1];
    EXPECT_TRUE(paths[2].ends_with("/CompBase/EngMatch.tqh")) << paths[2];
  });
}

// The program's clock following real time: the engine's searches and the jobs' waits
// are timed by it.
class RealClock final : public ClockService {
 public:
  uint64_t TicksMs() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  }
  int64_t WallTime() override { return static_cast<int64_t>(std::time(nullptr)); }
};

// A header set whose appends fail while `failAppends` is set.
bool failAppends = false;
class FailingHeaderSet final : public TqgDatabase {
 public:
  using TqgDatabase::TqgDatabase;
  int AppendGame(TQGame& game) override { return failAppends ? kDbWriteError : TqgDatabase::AppendGame(game); }
};

// Two short openings with the openings key of the program's data, classified.
void WriteSeries(const fs::path& folder) {
  const std::string base = (folder / "Series").string();
  {
    TqgDatabase series(base, true);
    const std::vector<std::vector<std::string>> lines = {{"e2e4", "e7e5", "g1f3"}, {"d2d4", "d7d5"}};
    for (const auto& line : lines) {
      TQGame game;
      game.SetStandardStart();
      game.header.white = TQPlayer("Karlsson", "Anders");
      game.header.black = TQPlayer("Berg", "Nils");
      GameCursor cursor(&game);
      for (const std::string& m : line)
        ASSERT_EQ(cursor.AddMove((m[0] - 'a') * 8 + (m[1] - '1'), (m[2] - 'a') * 8 + (m[3] - '1'), 0, 2), 0) << m;
      ASSERT_EQ(series.AppendGame(game), 0);
    }
    series.EndUpdate();
  }
  fs::copy_file(std::string(ZH_DATA_DIR) + "/ECOVARS.CKO", base + ".cko");
  fs::copy_file(std::string(ZH_DATA_DIR) + "/ECOVARS.CPO", base + ".cpo");
  DatabaseManager databases;
  TQFileDatabase* database = databases.Open(base + ".tqh", DatabaseManager::kHeaderSet);
  ASSERT_NE(database, nullptr);
  databases.ClassifyAllGames(*database);
  database->FlushAll();
  databases.Release(database);
}

// Ctrl+Y over the selected games: the analysis dialog, then each game analysed and
// appended with its opening named; a store that fails ends the series with its error.
TEST(ProgramDbWindowMore, TheAnalysisSeriesNamesOpeningsAndStopsWhenAGameCannotBeStored) {
  if (!fs::exists(ZH_STOCKFISH)) GTEST_SKIP() << "stockfish is missing";
  ProgramPlay p;
  // The engine is stockfish through the bridge (the highest number among the modules
  // named after the program makes it the default); the searches run by real time.
  RealClock clock;
  p.options.clock = &clock;
  setenv("ZH_BRIDGE_NEW_GAME", "1", 1);
  fs::copy_file(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng", p.config.folder / "Engines/ZelkoHome9.eng");
  WriteSeries(p.config.folder.path());
  const std::string tqh = p.config.folder / "Series.tqh";
  RunWithBothWindows(p, [&](DBWindow& window) {
    CurrentDatabaseManager()->SetFactory(DatabaseManager::kHeaderSet, [](const std::string& base, bool create) {
      return std::unique_ptr<TQFileDatabase>(new FailingHeaderSet(base, create));
    });
    PlayAlone(p);
    // A search asked of the engine in its first moments gets no answer: the series
    // starts once the engine has settled.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    p.Wait([&] { return std::chrono::steady_clock::now() > settled; });
    p.app->Analysis()->plyDepth = 1;
    p.app->Analysis()->replace = false;
    GamesListWindow* list = OpenInWindow(p, window, tqh);
    ASSERT_NE(list, nullptr);
    const auto analyse = [&] {
      list->GoToRow(0);
      list->Rules().Selection().AddRange(0, 1);
      bool asked = false;
      OnNextModal([&asked](QWidget& modal) {
        asked = true;
        QWidget* ok = static_cast<ResourceDialog&>(modal).Control(ControlKind::OkButton, 1);
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
      });
      QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
      EXPECT_TRUE(asked);
    };

    analyse();
    EXPECT_EQ(Errors(p), std::vector<std::string>{}) << ::testing::PrintToString(p.services.calls);
    ASSERT_EQ(window.GetDatabase()->GetCount(), 4);
    EXPECT_EQ(list->FoundCount(), 4);
    std::string openings[2];
    for (int n = 3; n <= 4; ++n) {
      TQGame stored;
      ASSERT_EQ(window.GetDatabase()->ReadGame(n, stored, true), 0);
      EXPECT_EQ(UciMoves(stored).size(), n == 3 ? 3u : 2u);
      const std::string pgn = RenderPgnGame(stored);
      const size_t at = pgn.find("Opening = ");
      ASSERT_NE(at, std::string::npos) << pgn;
      openings[n - 3] = pgn.substr(at, pgn.find('}', at) - at);
    }
    EXPECT_NE(openings[0], openings[1]);
    EXPECT_GT(openings[0].size(), 12u) << openings[0];

    // The first analysed game cannot be appended: the error, and the second is not
    // analysed.
    p.services.calls.clear();
    failAppends = true;
    analyse();
    failAppends = false;
    EXPECT_EQ(Errors(p), std::vector<std::string>{"ErrorBox: Cannot save game. Abort"});
    EXPECT_EQ(window.GetDatabase()->GetCount(), 4);
    EXPECT_EQ(p.game->Game().number, 1);
  });
  unsetenv("ZH_BRIDGE_NEW_GAME");
}

// Runs `act` on the next modal dialog if one shows within the tries.
void OnNextModalWithin(std::function<void(QWidget&)> act, int tries = 2000) {
  QTimer::singleShot(0, [act, tries] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal) return act(*modal);
    if (tries > 0) OnNextModalWithin(act, tries - 1);
  });
}

// With the analysis dialogs and the database window installed in the program's order,
// the test sets keep their windows: the command shows the test-set dialog over the
// shown database.
TEST(ProgramDbWindowMore, TheTestSetCommandShowsItsDialogBesideTheDatabaseWindow) {
  ProgramPlay p;
  WriteClub(p.config.folder.path());
  RunWithBothWindows(p, [&](DBWindow& window) {
    ASSERT_NE(OpenInWindow(p, window, p.config.folder / "Club.tqh"), nullptr);
    std::string shown;
    OnNextModalWithin([&shown](QWidget& modal) {
      shown = modal.metaObject()->className();
      static_cast<QDialog&>(modal).reject();
    });
    p.window->OnMenuCommand(48);
    EXPECT_FALSE(shown.empty());
  });
}

// Ctrl+C in the database window shows the openings key at the game of the game
// window: the key list is asked for at the entry of that game's opening.
TEST(ProgramDbWindowMore, CtrlCShowsTheOpeningsKeyAtTheGamesEntry) {
  struct KeyCalls final : DbWindowCalls {
    std::vector<std::pair<int32_t, int32_t>> asked;
    DatabaseListWindow* MakeKeyList(QWidget*, Database&, int32_t kind, int32_t entry, DbListHost*) override {
      asked.emplace_back(kind, entry);
      return nullptr;
    }
  } calls;
  ProgramPlay p;
  WriteSeries(p.config.folder.path());
  SetDbWindowCalls(&calls);
  RunWithBothWindows(p, [&](DBWindow& window) {
    ASSERT_NE(OpenInWindow(p, window, p.config.folder / "Series.tqh"), nullptr);
    for (int n = 1; n <= 2; ++n) {
      ASSERT_EQ(p.game->LoadGame(window.GetDatabase(), n, 0, true), 0);
      QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    }
    EXPECT_EQ(Errors(p), std::vector<std::string>{});
  });
  SetDbWindowCalls(nullptr);
  ASSERT_EQ(calls.asked.size(), 2u);
  EXPECT_EQ(calls.asked[0].first, 4);
  EXPECT_GT(calls.asked[0].second, 0);
  EXPECT_GT(calls.asked[1].second, 0);
  EXPECT_NE(calls.asked[0].second, calls.asked[1].second);
}

}  // namespace
}  // namespace zh::test
