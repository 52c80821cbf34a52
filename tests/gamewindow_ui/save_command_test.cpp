// Ctrl+S on the game window: the save dialog on the played game, the game appended
// to the current database, read back and checked by pgn-extract.
#include <QLineEdit>
#include <QSpinBox>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/rules/movelist.h"
#include "core/temp_dir.h"
#include "database/database_manager.h"
#include "database/game/annotation_values.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_writer.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/save_command.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/save_dialog.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/play_support.h"
#include "support/pgn_corpus.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// The notation window shows the moves in English letters, as pgn-extract writes them.
NotationSettings EnglishLetters() {
  NotationSettings settings;
  settings.SetEnglishLetters();
  return settings;
}

// `saving` holds a link to `asker`, so `asker` is declared before it and outlives it. The window
// belongs to the base class and would outlive all the members here, which is why the destructor
// resets it by hand.
struct SaveCommandTest : GameWindowFixture {
  ScopedNotationSettings letters{EnglishLetters()};
  TempDir folder;
  DatabaseManager databases;
  SaveDialogAsker asker;
  std::unique_ptr<GameManager> saving;
  CommandRegistry registry;

  // The asker goes into the links before the game manager is built from them. The window's links
  // are filled here because the tests call Make with nothing but a size.
  SaveCommandTest() {
    SetCurrentDatabaseManager(&databases);
    GameManager::Links gameLinks;
    gameLinks.attributes = &asker;
    saving = std::make_unique<GameManager>(gameLinks);
    // With the engine off, both sides' moves can be dragged and each drag adds exactly one ply,
    // which PlayRandomMoves checks.
    saving->settings.enginePlays = 0;
    RegisterSaveCommand(registry, *app, *saving);
    links.game = saving.get();
    links.registry = &registry;
  }
  ~SaveCommandTest() override {
    // The window goes first, while the game manager and the registry it is linked to still exist;
    // then the global pointer is cleared before `databases` is destroyed.
    window.reset();
    SetCurrentDatabaseManager(nullptr);
  }

  // An empty header set under the temporary folder; its path with extension.
  std::string MakeDatabase(const char* name) {
    // The database takes its path without extension, while the result carries it: "Games" becomes
    // ".../Games.tqh". The temporary object makes the files and is gone at the end of its
    // statement.
    const std::string base = (folder / name).string();
    TqgDatabase(base, true);
    return base + ".tqh";
  }

  // Seeded random legal moves dragged on the board, promotions answered in the dialog.
  std::vector<std::string> PlayRandomMoves(BoardWindow2D& board, int plies, uint32_t seed) {
    // The same seed gives the same game. The list can be shorter than `plies`, because mate or
    // stalemate ends the loop, so a caller that needs the full length has to check it.
    std::mt19937 random(seed);
    std::vector<std::string> played;
    int asked = 0;
    for (int i = 0; i < plies; ++i) {
      MoveList legal;
      legal.GenerateLegal(saving->Cursor().GetPosition());
      if (legal.Count() == 0) break;
      // The remainder keeps the index in the list: with 20 legal moves it runs from 0 to 19.
      const MoveCode move = legal.At(static_cast<int>(random() % legal.Count()));
      const int askedBefore = asked;
      // The answer is arranged before the drag, since the dialog comes up during it. The counter
      // then proves that the dialog asked exactly once.
      if (move.kind & kPromotion) AnswerPromotion(move.promotion, &asked);
      DragMove(board, move.from, move.to);
      if (move.kind & kPromotion) {
        EXPECT_EQ(asked, askedBefore + 1);
      }
      played.push_back(UciMove(move));
      EXPECT_EQ(saving->Cursor().Ply(), i + 1) << played.back();
    }
    return played;
  }

  // The move entries of the window's notation in reading order, check signs, '='
  // and move numbers left out.
  static std::vector<std::string> NotationMoves(const NotationWindow& notation) {
    std::vector<std::string> moves;
    for (const auto& row : notation.Layout().Lines())
      for (const NotaEntry& e : row) {
        // A negative ply ends this row only; the next row is still read.
        if (e.ply < 0) break;
        if (IsMoveEntry(e)) moves.push_back(BareSan(notation.Layout().EntryText(e)));
      }
    return moves;
  }
};

TEST_F(SaveCommandTest, CtrlSSavesThePlayedGameIntoTheCurrentDatabase) {
  services.wallTime = 1710460800;  // 15 March 2024
  app->currentDb = MakeDatabase("Games");
  GameWindow& w = Make(QSize(1280, 1024));
  auto* board = dynamic_cast<BoardWindow2D*>(w.BoardWidget());
  ASSERT_TRUE(board);
  const std::vector<std::string> played = PlayRandomMoves(*board, 40, 47);
  // Makes sure that no early mate or stalemate shortened the game.
  ASSERT_EQ(played.size(), 40u);
  saving->SetGameResult(kDraw);

  std::string title;
  // Registered before the key is pressed, because the dialog opens and is answered inside that key
  // click. The title is copied out, as the dialog cannot be relied on afterwards.
  OnNextModal([&title](QWidget& modal) {
    auto* d = dynamic_cast<SaveDialog*>(&modal);
    ASSERT_TRUE(d);
    title = d->windowTitle().toStdString();
    for (auto [id, text] :
         {std::pair{SaveDialog::kWhiteLast, "Tester"}, {SaveDialog::kBlackLast, "Alice"}}) {
      auto* edit = d->ControlAs<QLineEdit>(ControlKind::Edit, id);
      // Selecting all makes the typed name replace whatever the field already holds.
      edit->selectAll();
      QTest::keyClicks(edit, text);
    }
    auto* year = d->ControlAs<QSpinBox>(ControlKind::NumberField, SaveDialog::kYear);
    year->setFocus();
    year->selectAll();
    // A year other than the clock's 2024, so that the stored date shows the typed value and not a
    // default.
    QTest::keyClicks(year, "2023");
    QWidget* ok = d->Control(ControlKind::OkButton, 1);
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
  });
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
  EXPECT_NE(title.find(" -> "), std::string::npos) << title;
  EXPECT_NE(title.find("Games"), std::string::npos) << title;
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
  EXPECT_EQ(databases.OpenCount(), 0u);  // let go again after the save

  // Opened anew from the files, so the checks below see what was written and not an object left in
  // memory.
  TqgDatabase stored((folder / "Games").string(), false);
  ASSERT_EQ(stored.GetCount(), 1);
  TQGame game;
  ASSERT_EQ(stored.ReadGame(1, game, true), 0);
  EXPECT_EQ(UciMoves(game), played);
  EXPECT_EQ(game.header.GetResult(), kDraw);
  EXPECT_EQ(game.header.white.LastName(), "Tester");
  EXPECT_EQ(game.header.black.LastName(), "Alice");
  // The year starts at bit 9 of the packed date, so 2023 with month and day 0 is 2023 * 512 =
  // 1035776.
  EXPECT_EQ(PackedDate{game.header.GetDate()}.Year(), 2023);
  // Month and day were not touched: their boxes stayed clear, their parts 0.
  EXPECT_EQ(game.header.GetDate(), 2023u << 9);

  const std::string pgn = RenderPgnGame(game);
  const fs::path pgnPath = folder / "game.pgn", log = folder / "log.txt";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // pgn-extract reads it.
  std::ofstream(pgnPath) << pgn;
  const std::string pgnExtract = ZH_PGN_EXTRACT;
  const std::string uci =
      CommandOutput(pgnExtract + " -s -Wuci -l " + log.string() + " " + pgnPath.string());
  std::ifstream logIn(log);
  const std::string logText((std::istreambuf_iterator<char>(logIn)),
                            std::istreambuf_iterator<char>());
  // The first letter is left out so that "Error" and "error" both match; the next check does the
  // same for "Illegal".
  EXPECT_EQ(logText.find("rror"), std::string::npos) << logText;
  EXPECT_EQ(logText.find("llegal"), std::string::npos) << logText;
  std::string line;
  // One blank between moves, as in "e2e4 e7e5": the whole game must appear in the output as one
  // unbroken run.
  for (const std::string& m : played) line += (line.empty() ? "" : " ") + m;
  EXPECT_NE(uci.find(line), std::string::npos) << uci;
  const std::string san =
      CommandOutput(pgnExtract + " -s -Wsan " + pgnPath.string() + " 2>/dev/null");
  EXPECT_EQ(SanMoves(san), SanMoves(pgn));
  // Without the count, two empty move lists would pass as equal.
  EXPECT_EQ(SanMoves(san).size(), played.size());
  // pgn-extract's moves are those the notation window shows.
  ASSERT_NE(w.Notation(), nullptr);
  std::vector<std::string> extracted;
  // Stripped the same way as NotationMoves strips the window's entries, so that only the moves are
  // compared.
  for (const std::string& m : SanMoves(san)) extracted.push_back(BareSan(m));
  EXPECT_EQ(extracted, NotationMoves(*w.Notation()));
}

// A database that cannot be opened (none there, or a folder in its place) says so and
// leaves the game as it was; Cancel in the dialog stores nothing.
TEST_F(SaveCommandTest, NoDatabaseOrCancelLeavesTheGame) {
  GameWindow& w = Make(QSize(1280, 1024));
  auto* board = dynamic_cast<BoardWindow2D*>(w.BoardWidget());
  ASSERT_TRUE(board);
  PlayRandomMoves(*board, 6, 3);
  fs::create_directories(folder / "Folder.tqh");
  for (const fs::path& path : {folder / "Missing.tqh", folder / "Folder.tqh"}) {
    // Emptied on each pass, so that the one error box counted belongs to this path.
    services.calls.clear();
    app->currentDb = path.string();
    // Called directly to get the return code. No dialog answer is set up here: the failure has to
    // come before the save dialog would.
    EXPECT_EQ(SaveToCurrentDatabase(*app, *saving, &databases), kSaveNoDatabase);
    EXPECT_EQ(services.CallsStartingWith("ErrorBox").size(), 1u) << path;
    EXPECT_EQ(saving->Cursor().LineEnd(), 6);
  }
  // No database manager at all gives the same code as a database that does not open.
  EXPECT_EQ(SaveToCurrentDatabase(*app, *saving, nullptr), kSaveNoDatabase);

  app->currentDb = MakeDatabase("Kept");
  OnNextModal([](QWidget& modal) {
    // Both the sought button and the click point belong to the dialog that Ctrl+S opens below.
    QWidget* cancel = static_cast<ResourceDialog&>(modal).Control(ControlKind::CancelButton, 1);
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
  });
  services.calls.clear();
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
  // Cancel is no error, so no box may appear.
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
  EXPECT_EQ(TqgDatabase((folder / "Kept").string(), false).GetCount(), 0);
  EXPECT_EQ(saving->Cursor().LineEnd(), 6);
}

}  // namespace
}  // namespace zh::test
