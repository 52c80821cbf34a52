// The blunder check (Ctrl+Shift+B) from the program's start-up, ZelkoHome2 the engine
// and the opening tree its book, every checked move marked (threshold 0), two plies a
// search: the walk passes over the positions the engine cannot search (a line with a
// null move, as the full-game analysis writes at a game's end) and goes on back to the
// book, and the evaluations it writes show the depth they were searched to.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/blunder_dialog.h"
#include "analysis_ui/analysis_ui_support.h"
#include "core/rules/eval_value.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/game_test_util.h"
#include "database/headerset/tqg_database.h"
#include "database/notation_layout.h"
#include "engines/chess_engine.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

// The Spanish opening of the tree, then moves that no book holds: the tree knows the
// position before 4.h4, and the walk ends there.
constexpr const char* kWalkGame = "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 h2h4 h7h5 a2a3 a8a7";
constexpr int kWalkDepth = 2;

// A variation at `move` whose first move carries an engine evaluation.
bool HasEvaluatedLine(const GameMove& move) {
  for (int v = 0; move.variations != nullptr && v < move.variations->Count(); ++v) {
    const GameMove& first = *move.variations->GetLine(v)->begin();
    if (first.annotations != nullptr && first.annotations->HasEngineEval()) return true;
  }
  return false;
}

class ProgramBlunderWalk : public ::testing::Test {
 protected:
  ProgramBlunderWalk() {
    const std::filesystem::path folder = play.config.folder.path();
    for (const char* ext : {".ctg", ".ctb", ".cto"})
      std::filesystem::copy_file(std::string(ZH_DATA_DIR) + "/General" + ext, folder / (std::string("General") + ext));
    play.options.defaultBook = (folder / "General.ctg").string();
    InstallAnalysisDialogs(hooks);
    installed = std::make_unique<ScopedHooks>(hooks);
  }

  // Ctrl+Shift+B by depth, every checked move marked, the game's annotations kept.
  void CheckBlunders() {
    OnNextDialog<ModalBLUNDER>([](ModalBLUNDER& d) {
      d.ControlAs<QRadioButton>(ControlKind::RadioButton, 6)->click();  // by depth
      d.ControlAs<QSpinBox>(ControlKind::NumberField, 2)->setValue(kWalkDepth);
      d.ControlAs<QSpinBox>(ControlKind::NumberField, 3)->setValue(0);
      ASSERT_FALSE(d.ControlAs<QCheckBox>(ControlKind::CheckBox, ModalBLUNDER::kEraseAnnos)->isChecked());
      d.accept();
    });
    play.Key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(play.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(play.services.calls);
  }

  // The plies of the main line whose move got a comment or a variation with the
  // engine's evaluation; the ply of the book's comment.
  void MainLineMarks(std::vector<int>& marked, std::vector<int>& book) const {
    const std::string mark = GetMessageText(msg::M_ANALYSIS_BOOK_POSITION);
    int ply = 0;
    for (const GameMove& move : play.game->Game().body.mainLine) {
      if (move.IsEmpty()) break;
      const std::string comment = CommentAfter(move);
      if (comment.find(mark) != std::string::npos)
        book.push_back(ply);
      else if (!comment.empty() || HasEvaluatedLine(move))
        marked.push_back(ply);
      ++ply;
    }
  }

  ProgramPlay play;
  ShellHooks hooks;
  std::unique_ptr<ScopedHooks> installed;
};

// A loaded game whose last move has the line of the final position's threat
// ("10...Ra7 -- 11...d6", Black to move again after White's null move): the check
// passes over the positions after the null move, marks the moves after the book's
// position and walks back to it.
TEST_F(ProgramBlunderWalk, ANullMoveLineIsPassedOverAndTheWalkReachesTheBook) {
  const std::string base = play.config.folder / "Analysed";
  {
    TqgDatabase database(base, true);
    TQGame game;
    GameCursor cursor(&game);
    Enter(cursor, kWalkGame);
    cursor.Back(false);
    ASSERT_EQ(cursor.BeginNewLine(), 0);
    const int a8 = ProgramPlay::Sq("a8"), a7 = ProgramPlay::Sq("a7");
    ASSERT_EQ(cursor.AddMove(a8, a7, 0, 2), 0);
    ASSERT_EQ(cursor.AddMove(a7, a7, 0, 2), 0);
    ASSERT_EQ(cursor.AddMove(ProgramPlay::Sq("d7"), ProgramPlay::Sq("d6"), 0, 2), 0);
    ASSERT_TRUE(cursor.GetPosition().IsBlackToMove() == false);
    cursor.EndLine();
    ASSERT_EQ(database.AsFileDatabase()->AppendGame(game), 0);
  }
  play.Run([&] {
    ASSERT_NE(play.engine->Book, nullptr) << "the opening tree is the engine's book";
    play.game->NewGame();
    play.Playing().enginePlays = false;
    play.SyncSettings();
    TqgDatabase database(base, false);
    ASSERT_EQ(play.game->LoadGame(&database, 1, 0, false), 0);
    CheckBlunders();
    std::vector<int> marked, book;
    MainLineMarks(marked, book);
    EXPECT_EQ(book, std::vector<int>{6}) << "the walk did not reach the book";
    EXPECT_EQ(marked, (std::vector<int>{7, 8, 9})) << "the moves after the book's position";
  });
}

// Every evaluation that the check writes into the game, and that the notation shows,
// carries the depth of its search.
TEST_F(ProgramBlunderWalk, TheWrittenEvaluationsShowTheirDepth) {
  play.Run([&] {
    ASSERT_NE(play.engine->Book, nullptr) << "the opening tree is the engine's book";
    play.game->NewGame();
    play.Playing().enginePlays = false;
    play.SyncSettings();
    std::istringstream moves(kWalkGame);
    for (std::string move; moves >> move;) play.Drag(move.substr(0, 2).c_str(), move.substr(2, 2).c_str());
    ASSERT_EQ(play.game->Cursor().Ply(), 10);
    CheckBlunders();
    int evaluations = 0;
    for (const GameMove& move : play.game->Game().body.mainLine) {
      if (move.IsEmpty()) break;
      for (int v = 0; move.variations != nullptr && v < move.variations->Count(); ++v) {
        const GameMove& first = *move.variations->GetLine(v)->begin();
        if (first.annotations == nullptr || !first.annotations->HasEngineEval()) continue;
        ++evaluations;
        EXPECT_EQ(first.annotations->GetEngineEval().extra, kWalkDepth) << first.annotations->GetEngineEval().ToText();
      }
    }
    EXPECT_GT(evaluations, 0);
    // The notation shows them as "value/depth".
    const FullNota& nota = play.window->Notation()->Layout();
    int shown = 0;
    for (const auto& row : nota.Lines())
      for (const NotaEntry& e : row)
        if (e.flags & kNotaEval) {
          ++shown;
          EXPECT_TRUE(nota.EntryText(e).ends_with("/" + std::to_string(kWalkDepth) + " ")) << nota.EntryText(e);
        }
    EXPECT_EQ(shown, evaluations);
  });
}

}  // namespace
}  // namespace zh::test
