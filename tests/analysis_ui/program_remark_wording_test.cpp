// The full-game analysis from the program's start-up with the coach's scripts and a
// table module as the engine: a hidden pawn capture that refutes a move is named in a
// remark that keeps the pawn move's small letter where it opens the remark ("d5xe4
// leaves White in difficulties"), while a remark that opens with a word is capitalised.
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
#include "core/rules/position.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/chess_engine.h"
#include "engines/game/game_manager.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/text_case.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

// The sentences of a comment, as ". " parts them.
std::vector<std::string> Sentences(const std::string& text) {
  std::vector<std::string> parts;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find(". ", at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return parts;
}

TEST(ProgramRemarkWording, ARefutingPawnCaptureKeepsItsSmallLetter) {
  ProgramWithCoach program(std::string(ZH_TABLE_FOLDER) + "/TableA.eng");
  ProgramPlay& p = *program.play;
  const char* moves[] = {"e2e4", "d7d5", "b1c3", "g8f6", "a2a3"};
  // The table: 2.Nc3 is white's best, but after it the timed query finds 2...dxe4
  // winning for black, which the short query does not see.
  std::vector<std::string> keys;
  Position position;
  for (const char* move : moves) {
    keys.push_back(FenPosition(ProgramFen(position)));
    const std::string m(move);
    position.MakeMoveSquares(ProgramPlay::Sq(m.substr(0, 2).c_str()), ProgramPlay::Sq(m.substr(2, 2).c_str()), 0);
  }
  std::ofstream(program.engine.string() + ".lines") << keys[2] + " | 0 | 10 1000 | cp 0 b1c3\n" +
                                                          keys[3] + " | 0 | 10 1000 | cp 500 d5e4\n" +
                                                          keys[3] + " | 3 | 10 1000 | cp 0 g8f6\n";
  p.Run([&] {
    p.game->NewGame();
    p.Playing().enginePlays = false;
    p.SyncSettings();
    for (const char* move : moves) {
      const std::string m(move);
      p.Drag(m.substr(0, 2).c_str(), m.substr(2, 2).c_str());
    }
    ASSERT_EQ(p.game->Cursor().Ply(), 5);
    // Without an opening book the walk goes back to the game's start.
    BookManager* const book = p.engine->Book;
    p.engine->Book = nullptr;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { p.services.ticks += 25; });
    ticker.start(5);
    // Two runs: the remark's script has two wordings, and the second run takes the one
    // the first did not.
    std::vector<std::string> comments;
    for (int run = 0; run < 2; ++run) {
      OnNextDialog<ModalDialogANALYSIS>([](ModalDialogANALYSIS& d) {
        d.ControlAs<QSpinBox>(ControlKind::NumberField, 1)->setValue(1);
        d.ControlAs<QRadioButton>(ControlKind::RadioButton, 6)->click();
        d.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(true);  // remarks in words
        d.accept();
      });
      p.Key(Qt::Key_Y, Qt::ControlModifier);
      comments.push_back(CommentAfter(*p.game->Game().body.mainLine.GetMove(2)));
    }
    ticker.stop();
    p.engine->Book = book;
    bool opensWithMove = false;
    for (const std::string& comment : comments) {
      EXPECT_NE(comment.find("d5xe4"), std::string::npos) << comment;
      EXPECT_EQ(comment.find("D5xe4"), std::string::npos) << comment;
      for (const std::string& sentence : Sentences(comment)) {
        opensWithMove = opensWithMove || sentence.starts_with("d5xe4");
        EXPECT_EQ(CapitalizeSentenceStart(sentence), sentence) << sentence;
      }
    }
    EXPECT_TRUE(opensWithMove) << comments[0] << " / " << comments[1];
  });
}

// 1.e4 e5 2.Nf3 d6 3.Bc4 Bg4 4.Nc3 g6 5.Nxe5 Bxd1 6.Bxf7+ Ke7 7.Nd5#, analysed from the
// program's start-up with the table as its engine: black a little worse before 5...Bxd1
// (dxe5 best, a pawn down), white mating in 2 after it. The queen's capture is marked
// "??" and its remark in words calls it a blunder, never an inaccuracy.
TEST(ProgramRemarkWording, AMoveThatAllowsMateInTwoIsABlunderInWordsToo) {
  ProgramWithCoach program(std::string(ZH_TABLE_FOLDER) + "/TableA.eng");
  ProgramPlay& p = *program.play;
  const std::vector<std::string> moves = {"e2e4", "e7e5", "g1f3", "d7d6", "f1c4", "c8g4", "b1c3",
                                          "g7g6", "f3e5", "g4d1", "c4f7", "e8e7", "c3d5"};
  std::vector<std::string> keys;
  Position position;
  for (const std::string& m : moves) {
    keys.push_back(FenPosition(ProgramFen(position)));
    position.MakeMoveSquares(ProgramPlay::Sq(m.substr(0, 2).c_str()), ProgramPlay::Sq(m.substr(2, 2).c_str()), 0);
  }
  std::ofstream(program.engine.string() + ".lines") << keys[9] + " | * | 10 1000 | cp -100 d6e5\n" +
                                                          keys[10] + " | * | 10 1000 | mate 2 c4f7 e8e7 c3d5\n";
  p.Run([&] {
    p.game->NewGame();
    p.Playing().enginePlays = false;
    p.SyncSettings();
    for (const std::string& m : moves) p.Drag(m.substr(0, 2).c_str(), m.substr(2, 2).c_str());
    ASSERT_EQ(p.game->Cursor().Ply(), 13);
    BookManager* const book = p.engine->Book;
    p.engine->Book = nullptr;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { p.services.ticks += 25; });
    ticker.start(5);
    // Two runs, one for each of the remark's wordings.
    for (int run = 0; run < 2; ++run) {
      OnNextDialog<ModalDialogANALYSIS>([](ModalDialogANALYSIS& d) {
        d.ControlAs<QSpinBox>(ControlKind::NumberField, 1)->setValue(3);
        d.ControlAs<QRadioButton>(ControlKind::RadioButton, 6)->click();
        d.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(true);  // remarks in words
        d.accept();
      });
      p.Key(Qt::Key_Y, Qt::ControlModifier);
      const GameMove& capture = *p.game->Game().body.mainLine.GetMove(9);
      const std::string remark = CommentAfter(capture);
      EXPECT_EQ(GetSymbols(capture).move, 4) << "the symbol of ??";
      EXPECT_NE(remark.find("lunder"), std::string::npos) << remark;
      for (const char* mild : {"inaccura", "imprecise", "slight", "small"})
        EXPECT_EQ(remark.find(mild), std::string::npos) << remark;
    }
    ticker.stop();
    p.engine->Book = book;
  });
}

}  // namespace
}  // namespace zh::test
