// The settings that the chess core and the databases read come from the user's
// settings in the running program: the language choice decides which comments the
// notation shows, merging takes the configured number of moves, key files cache
// their nodes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/language_dialog.h"
#include "program/zelko_app.h"
#include "core/services.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/game_title.h"
#include "database/game/move_tree.h"
#include "database/game_test_util.h"
#include "database/headerset/tqg_database.h"
#include "database/keys/key_file.h"
#include "engines/game/game_manager.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/ui/game_window.h"
#include "program/game_window_startup.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// Every text the notation window lays out, after laying the game out again when asked.
std::string NotationTexts(bool relayout) {
  NotationWindow* notation = NotationWindow::Current();
  if (!notation) return {};
  if (relayout) notation->Reformat(false);
  std::string all;
  for (const auto& row : notation->Layout().Lines())
    for (const NotaEntry& e : row) all += notation->Layout().EntryText(e) + "|";
  return all;
}

// Every text of the game's annotations, variations included.
void CollectTexts(MoveLine& line, std::vector<std::string>& out) {
  for (GameMove& move : line) {
    if (move.annotations)
      for (const auto& list : {move.annotations->CollectTextsAfter(), move.annotations->CollectTextsBefore()})
        out.insert(out.end(), list.begin(), list.end());
    if (move.variations)
      for (int v = 0; v < move.variations->Count(); ++v) CollectTexts(*move.variations->GetLine(v), out);
  }
}

TEST(CoreSettings, TheUsersChoicesReachTheCore) {
  ConfigFolder config;
  RecordingServices services;
  const fs::path user = fs::path(config.folder.path()) / "zelkohome";
  fs::create_directories(user);
  std::ofstream(user / "Z5.ini") << "[General]\nLanguage=1\nLangChoice=1,0,0\n";
  RunProgramOnce(StartOptions(config, services, QSize(1024, 768)), [&](ZelkoApp& app) {
    const AppSettings& s = Settings();
    EXPECT_EQ(s.titleLanguage, 1);
    EXPECT_EQ(s.displayLanguages.first, 1);
    EXPECT_EQ(s.displayLanguages.second, 0);
    EXPECT_EQ(s.displayLanguages.mode, 0);
    EXPECT_EQ(std::vector<int16_t>(s.mergeSettings, s.mergeSettings + 3), (std::vector<int16_t>{100, 100, 5}));

    // A comment stored only in language 1 shows while language 1 comes first.
    GameManager& games = *app.Games();
    GameCursor& cursor = games.Cursor();
    Enter(cursor, "e2e4 e7e5 g1f3 b8c6");
    GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(1)))->SetTextAfter("Nur auf Deutsch", 0, 1);
    EXPECT_NE(NotationTexts(true).find("Nur auf Deutsch"), std::string::npos);

    // The language dialog puts language 0 first: the comment goes.
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    EXPECT_TRUE(window);
    if (!window) return;
    OnNextModal([](QWidget& modal) {
      auto& dialog = dynamic_cast<ModalDialogLANG&>(modal);
      dialog.SetChoice({0, 0, 0});
      dialog.accept();
    });
    window->OnMenuCommand(76);
    EXPECT_EQ(Settings().displayLanguages.first, 0);
    EXPECT_EQ(NotationTexts(false).find("Nur auf Deutsch"), std::string::npos) << "the dialog lays it out";

    // Merging a game that leaves the main line adds its line, with its title line.
    std::string title;
    {
      TqgDatabase other((user / "merge").string(), true);
      TQGame game;
      GameCursor at(&game);
      Enter(at, "e2e4 e7e5 f1c4 g8f6 d2d3 f8c5");
      game.header.white = TQPlayer("Merged", "Mary");
      EXPECT_EQ(other.AppendGame(game), 0);
      TQGame stored;
      EXPECT_EQ(other.ReadGame(1, stored, false), 0);
      title = GameTitleLine(stored, false);
      EXPECT_EQ(games.MergeGames(&other, cursor, {1}), 0);
    }
    EXPECT_NE(title.find("Merged"), std::string::npos);
    std::vector<std::string> texts;
    CollectTexts(games.Game().body.mainLine, texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end())
        << "the merged line carries the other game's title line";
    EXPECT_TRUE(games.Game().body.mainLine.GetMove(2)->variations) << "the other line came in beside Nf3";

    // A key file caches its nodes up to the limit.
    {
      KeyFile created((user / "keyed").string(), true, KeyFile::kWriteBack, 0x200000);
      EXPECT_EQ(created.Flush(), 0);
    }
    KeyFile key((user / "keyed").string(), false, KeyFile::kWriteBack, 0x200000);
    EXPECT_GT(key.NodeCount(), 0u);
    EXPECT_EQ(key.CacheCapacity(), std::min<uint32_t>(16384, key.NodeCount() + 512));
  });
}

}  // namespace
}  // namespace zh::test
