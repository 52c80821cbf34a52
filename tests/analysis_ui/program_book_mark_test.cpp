// The blunder check from the program's start-up with the opening tree as the engine's
// book: the last book position of the game gets the book mark, and a second check of
// the same game does not write it again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/blunder_dialog.h"
#include "analysis_ui/analysis_ui_support.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/chess_engine.h"
#include "engines/game/game_manager.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

// The comments after the main line's moves that hold the book mark, by ply.
std::vector<std::pair<int, std::string>> BookMarkComments(const MoveLine& line) {
  std::vector<std::pair<int, std::string>> found;
  const std::string mark = GetMessageText(msg::M_ANALYSIS_BOOK_POSITION);
  int ply = 0;
  for (const GameMove& move : line) {
    if (move.IsNull()) break;
    if (CommentAfter(move).find(mark) != std::string::npos) found.emplace_back(ply, CommentAfter(move));
    ++ply;
  }
  return found;
}

TEST(ProgramBookMark, ASecondBlunderCheckWritesTheBookMarkOnce) {
  ProgramPlay play;
  const std::filesystem::path folder = play.config.folder.path();
  for (const char* ext : {".ctg", ".ctb", ".cto"})
    std::filesystem::copy_file(std::string(ZH_DATA_DIR) + "/General" + ext, folder / (std::string("General") + ext));
  play.options.defaultBook = (folder / "General.ctg").string();
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  play.Run([&] {
    ASSERT_NE(play.engine->Book, nullptr) << "the opening tree is the engine's book";
    play.game->NewGame();
    play.Playing().enginePlays = false;
    play.SyncSettings();
    // The Spanish opening of the tree, then moves no book holds.
    for (const char* move : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "h2h4", "h7h5"}) {
      std::string m(move);
      play.Drag(m.substr(0, 2).c_str(), m.substr(2, 2).c_str());
    }
    ASSERT_EQ(play.game->Cursor().Ply(), 8);
    std::vector<std::pair<int, std::string>> first;
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      OnNextDialog<ModalBLUNDER>([](ModalBLUNDER& d) {
        d.ControlAs<QRadioButton>(ControlKind::RadioButton, 6)->click();  // by depth
        d.ControlAs<QSpinBox>(ControlKind::NumberField, 2)->setValue(2);
        ASSERT_FALSE(d.ControlAs<QCheckBox>(ControlKind::CheckBox, ModalBLUNDER::kEraseAnnos)->isChecked());
        d.accept();
      });
      play.Key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
      EXPECT_TRUE(play.services.CallsStartingWith("ErrorBox").empty());
      const auto marked = BookMarkComments(play.game->Game().body.mainLine);
      ASSERT_EQ(marked.size(), 1u);
      EXPECT_EQ(marked[0].second, GetMessageText(msg::M_ANALYSIS_BOOK_POSITION));
      if (run == 0) first = marked;
      EXPECT_EQ(marked, first);
    }
  });
}

}  // namespace
}  // namespace zh::test
