// The full-game analysis from the program's start-up with the coach's scripts and a
// table engine that finds every position level: the remarks it writes into a real game
// are sentences that begin with a capital letter, and a square's or a pawn move's name
// keeps its small letter wherever it stands.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "analysis/ui/game_analysis_dialog.h"
#include "analysis_ui/analysis_ui_support.h"
#include "core/rules/board.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/pgn/pgn_file.h"
#include "engines/chess_engine.h"
#include "engines/game/game_manager.h"
#include "shell/text_case.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

constexpr int kWordingPlies = 60;

// The first game of the file from the standard start with at least kWordingPlies plies and no
// promotion among them: its first kWordingPlies moves in coordinates.
std::vector<std::string> WordingGameMoves() {
  FilePgn file(std::string(ZH_SOURCE_DIR) + "/tests/data/pychess_games.pgn", false);
  for (int64_t k = 1; k <= file.GameCount(); ++k) {
    TQGame game;
    if (file.ReadGameBody(k, game) != 0 || (game.header.GetContentFlags() & 1) != 0) continue;
    std::vector<std::string> moves;
    for (const GameMove& m : game.body.mainLine) {
      if (m.IsNull() || m.promotion != 0 || static_cast<int>(moves.size()) == kWordingPlies) break;
      moves.push_back(SquareName(m.from) + SquareName(m.to));
    }
    if (static_cast<int>(moves.size()) == kWordingPlies) return moves;
  }
  return {};
}

// The sentences of the comments after the main line's moves.
std::vector<std::string> CommentSentences(const MoveLine& line) {
  std::vector<std::string> sentences;
  for (const GameMove& move : line) {
    const std::string& text = CommentAfter(move);
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find(". ", at);
      sentences.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? text.size() : end + 2;
    }
  }
  return sentences;
}

TEST(ProgramRemarkWording, AnalysisRemarksBeginTheirSentencesAsWritten) {
  const std::vector<std::string> moves = WordingGameMoves();
  ASSERT_EQ(static_cast<int>(moves.size()), kWordingPlies);
  ProgramWithCoach program(std::string(ZH_TABLE_FOLDER) + "/TableA.eng");
  std::ofstream(program.engine.string() + ".lines") << "";
  ProgramPlay& p = *program.play;
  p.Run([&] {
    p.game->NewGame();
    p.Playing().enginePlays = false;
    p.SyncSettings();
    for (const std::string& m : moves) p.Drag(m.substr(0, 2).c_str(), m.substr(2, 2).c_str());
    ASSERT_EQ(p.game->Cursor().Ply(), kWordingPlies);
    OnNextDialog<ModalDialogANALYSIS>([](ModalDialogANALYSIS& d) {
      d.ControlAs<QSpinBox>(ControlKind::NumberField, 1)->setValue(1);
      d.ControlAs<QRadioButton>(ControlKind::RadioButton, 6)->click();
      d.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(true);  // remarks in words
      d.accept();
    });
    p.Key(Qt::Key_Y, Qt::ControlModifier);
    const std::vector<std::string> sentences = CommentSentences(p.game->Game().body.mainLine);
    ASSERT_GT(sentences.size(), 5u);
    const std::regex capitalisedMove("^[A-H]([1-8]|x[a-h][1-8])");
    for (const std::string& s : sentences) {
      EXPECT_EQ(CapitalizeSentence(s), s) << "begins in lower case: " << s;
      EXPECT_FALSE(std::regex_search(s, capitalisedMove)) << "a square or pawn move capitalised: " << s;
    }
  });
}

}  // namespace
}  // namespace zh::test
