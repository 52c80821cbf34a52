// From the program's start-up: a game loaded from a database and analysed with Ctrl+Y
// counts as changed; loading the next game keeps it in the autosave database, with
// what the analysis wrote, instead of dropping it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/ui/game_analysis_dialog.h"
#include "analysis_ui/analysis_ui_support.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_writer.h"
#include "core/rules/position.h"
#include "engines/chess_engine.h"
#include "engines/game/game_manager.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

void AddGame(TqgDatabase& database, std::initializer_list<const char*> moves) {
  TQGame game;
  GameCursor cursor(&game);
  for (const char* m : moves)
    ASSERT_EQ(cursor.AddMove(ProgramPlay::Sq(m), ProgramPlay::Sq(m + 2), 0, 0), 0) << m;
  game.header.SetResult(kNoResult);
  ASSERT_EQ(database.AppendGame(game), 0);
}

// The games of the autosave database, as PGN.
std::vector<std::string> AutosavedGames() {
  std::vector<std::string> games;
  DatabaseManager* manager = CurrentDatabaseManager();
  TQFileDatabase* database = manager ? manager->OpenConfiguredDatabase(0) : nullptr;
  if (!database) return games;
  for (int number = 1; number <= database->GetCount(); ++number) {
    TQGame game;
    if (database->ReadGame(number, game, false) == 0) games.push_back(RenderPgnGame(game));
  }
  manager->Release(database);
  return games;
}

TEST(ProgramAnalysedGame, LoadingTheNextGameKeepsTheAnalysedOneInTheAutosave) {
  ProgramWithCoach program(std::string(ZH_TABLE_FOLDER) + "/TableA.eng");
  ProgramPlay& p = *program.play;
  // The table holds the start only: every other search answers the first legal move at 0.
  std::ofstream(program.engine.string() + ".lines")
      << FenPosition(ProgramFen(Position())) + " | * | 10 1000 | cp 20 e2e4\n";
  p.Run([&] {
    TqgDatabase database(p.config.folder / "Games", true);
    AddGame(database, {"e2e4", "d7d5", "b1c3", "g8f6", "a2a3"});
    AddGame(database, {"d2d4", "d7d5"});
    ASSERT_EQ(p.game->LoadGame(&database, 1, 5, false), 0);
    const size_t before = AutosavedGames().size();

    // Without an opening book the walk goes back to the game's start.
    BookManager* const book = p.engine->Book;
    p.engine->Book = nullptr;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { p.services.ticks += 25; });
    ticker.start(5);
    OnNextDialog<ModalDialogANALYSIS>([](ModalDialogANALYSIS& d) {
      d.ControlAs<QSpinBox>(ControlKind::NumberField, 1)->setValue(1);
      d.ControlAs<QRadioButton>(ControlKind::RadioButton, 6)->click();
      d.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(true);  // remarks in words
      d.accept();
    });
    p.Key(Qt::Key_Y, Qt::ControlModifier);
    ticker.stop();
    p.engine->Book = book;
    const std::string analysed = RenderPgnGame(p.game->Game());
    ASSERT_NE(analysed.find("[Annotator "), std::string::npos) << analysed;

    // The next game replaces it; the autosave has kept the analysed one.
    ASSERT_EQ(p.game->LoadGame(&database, 2, 0, false), 0);
    const std::vector<std::string> kept = AutosavedGames();
    ASSERT_EQ(kept.size(), before + 1);
    // Its moves and what the analysis wrote: the PGN after the tags.
    auto movetext = [](const std::string& pgn) {
      const size_t at = pgn.rfind(']');
      return at == std::string::npos ? pgn : pgn.substr(at + 1);
    };
    EXPECT_EQ(movetext(kept.back()), movetext(analysed));
    // The game loaded is not changed: the next one replaces it without a copy.
    ASSERT_EQ(p.game->LoadGame(&database, 1, 0, false), 0);
    EXPECT_EQ(AutosavedGames().size(), before + 1);
  });
}

}  // namespace
}  // namespace zh::test
