// The analysis jobs from the program's start-up with a table module as its engine:
// the blunder check by time judges every move of the side the user chose (the table
// answers with stockfish's own values), a stopped correspondence analysis leaves the
// game's moves its main line and says that it stopped, and the full analysis with a
// reference database that has no openings key makes the key and compares with it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_params.h"
#include "analysis/jobs/blunder_referee.h"
#include "analysis/jobs/game_analysis.h"
#include "analysis/ui/blunder_dialog.h"
#include "analysis/ui/corr_analysis_dialog.h"
#include "analysis/ui/game_analysis_dialog.h"
#include "analysis/ui/move_input_dialog.h"
#include "analysis/ui/training_dialogs.h"
#include "analysis_ui/analysis_ui_support.h"
#include "core/rules/fen.h"
#include "core/rules/position.h"
#include "database/game/game_cursor.h"
#include "database/game/game_header.h"
#include "database/game/move_tree.h"
#include "database/game_test_util.h"
#include "database/headerset/tqg_database.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/message_ids.h"
#include "widgets/bmp_button.h"

namespace zh::test {
namespace {

// The game of a newcomer: white gives a pawn with 4.Nc3, a knight with 6.Nd5 and the
// exchange with 9.Rxe7+.
constexpr const char* kGame =
    "e2e4 c7c5 g1f3 e7e6 f1c4 d7d5 b1c3 d5c4 e1g1 b8c6 c3d5 e6d5 e4d5 d8d5 f1e1 g8e7 e1e7 f8e7";

template <class T>
T* Control(const ResourceDialog& d, ControlKind kind, int id) {
  return d.ControlAs<T>(kind, id);
}

// The board, side, castling and en passant fields of the FEN: the table's key.
std::string Key(const Position& position) {
  StartRecord record;
  record.start.position = position;
  std::istringstream fields(FormatFen(record));
  std::string a, b, c, d;
  fields >> a >> b >> c >> d;
  return a + " " + b + " " + c + " " + d;
}

std::vector<Position> PositionsOf(const std::string& moves) {
  std::vector<Position> list{Position()};
  for (const std::string& move : Split(moves)) {
    int from = 0, to = 0, promotion = 0;
    ParseCoordinates(move, from, to, promotion);
    Position next = list.back();
    next.MakeMoveSquares(from, to, promotion);
    list.push_back(next);
  }
  return list;
}

std::string MoveText(const GameMove& m) { return SquareName(m.from) + SquareName(m.to); }

// The blunder check's dialog: White's moves, 10 s a move, threshold 60.
void WhiteByTime(ModalBLUNDER& d) {
  Control<QRadioButton>(d, ControlKind::RadioButton, 1)->click();  // white
  Control<QRadioButton>(d, ControlKind::RadioButton, 5)->click();  // by time
  Control<QSpinBox>(d, ControlKind::NumberField, 1)->setValue(10);
  Control<QSpinBox>(d, ControlKind::NumberField, 3)->setValue(60);
}

class ProgramJobEnds : public ::testing::Test {
 protected:
  ProgramJobEnds() {
    // The highest number among the modules named after the program makes it the default.
    std::filesystem::copy_file(std::string(ZH_TABLE_FOLDER) + "/TableA.eng", Engines() / "ZelkoHome9.eng");
    Table("");
    InstallAnalysisDialogs(hooks);
    installed = std::make_unique<ScopedHooks>(hooks);
  }

  std::filesystem::path Engines() const { return play.config.folder / "Engines"; }
  void Table(const std::string& rows) { std::ofstream(Engines() / "ZelkoHome9.eng.lines") << rows; }
  size_t Searches() const {
    std::ifstream in(Engines() / "ZelkoHome9.eng.log");
    size_t count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
  }
  void PlayMoves(const char* moves) {
    play.game->NewGame();
    play.Playing().enginePlays = false;
    play.SyncSettings();
    for (const std::string& move : Split(moves)) play.Drag(move.substr(0, 2).c_str(), move.substr(2, 2).c_str());
  }

  ProgramPlay play;
  ShellHooks hooks;
  std::unique_ptr<ScopedHooks> installed;
};

// Ctrl+Shift+B by time, 10 s a move, the "white" button: white's moves are judged as
// stockfish's answers at depth 10 judge them, and black's are not.
TEST_F(ProgramJobEnds, CtrlShiftBByTimeJudgesTheMovesOfTheChosenSide) {
  Referee referee;
  if (!referee.Ready()) GTEST_SKIP() << "stockfish is missing";
  referee.depth = 10;
  std::vector<Answer> answers;
  const MarkSet all = ExpectedMarks(referee, Split(kGame), answers);
  MarkSet white;
  for (const auto& [ply, symbol] : all)
    if (ply % 2 == 0) white[ply] = symbol;
  ASSERT_GE(white.size(), 2u) << Describe(all);
  const std::vector<Position> positions = PositionsOf(kGame);
  std::string rows;
  for (size_t p = 0; p < answers.size(); ++p) {
    ASSERT_LT(std::abs(answers[p].white), 10000) << "no mate in the game";
    const int mover = p % 2 == 0 ? answers[p].white : -answers[p].white;
    rows += Key(positions[p]) + " | * | 12 1000 | cp " + std::to_string(mover) + " " + answers[p].best + "\n";
  }
  Table(rows);
  play.Run([&] {
    PlayMoves(kGame);
    OnNextDialog<ModalBLUNDER>([](ModalBLUNDER& d) {
      WhiteByTime(d);
      Control<QCheckBox>(d, ControlKind::CheckBox, ModalBLUNDER::kEraseAnnos)->click();
      d.accept();
    });
    play.Key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(play.app->BlunderParams()->side, 0) << "white's moves";
    EXPECT_FALSE(play.app->BlunderParams()->doPly);
    EXPECT_EQ(Describe(FoundMarks(play.game->Game().body.mainLine)), Describe(white));
    EXPECT_EQ(play.window->MessageLine().find("could not be judged"), std::string::npos) << play.window->MessageLine();
  });
}

// Ctrl+Shift+T on the game's first position, stopped with the Stop button in the
// search of the second candidate (the table holds that search until it is stopped):
// the game's own moves stay its main line, the new lines stay variations, and
// "Analysis stopped" stays under the board after the job.
TEST_F(ProgramJobEnds, CtrlShiftTStoppedKeepsTheGamesMovesAndSaysSo) {
  const std::vector<Position> e4 = PositionsOf("e2e4"), d4 = PositionsOf("d2d4");
  Table(Key(Position()) + " | * | 10 1000 | cp 20 e2e4 | cp 10 d2d4\n" + Key(e4[1]) +
        " | * | 10 1000 | cp 30 d7d5\n" + Key(d4[1]) + " | hold! | 10 1000 | cp 0 d7d5\n");
  play.Run([&] {
    PlayMoves("e2e4 e7e5 g1f3 b8c6");
    play.game->Cursor().GoToPly(0);
    play.game->UpdateAll();
    OnNextDialog<ModalCORRANAL>([](ModalCORRANAL& d) {
      Control<QRadioButton>(d, ControlKind::RadioButton, 2)->click();  // by depth
      Control<QSpinBox>(d, ControlKind::NumberField, 2)->setValue(10);
      Control<QSpinBox>(d, ControlKind::NumberField, ModalCORRANAL::kBranch1)->setValue(2);
      Control<QSpinBox>(d, ControlKind::NumberField, ModalCORRANAL::kAhead)->setValue(1);
      d.accept();
    });
    bool stopped = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (stopped || Searches() < 3) return;
      stopped = true;
      QTest::mouseClick(&play.window->SearchDisplay()->StopButton(), Qt::LeftButton);
    });
    poll.start(20);
    play.Key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    poll.stop();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(Searches(), 3u);
    const MoveLine& main = play.game->Game().body.mainLine;
    ASSERT_EQ(main.Count(), 4);
    EXPECT_EQ(MoveText(*main.GetMove(0)), "e2e4");
    EXPECT_EQ(MoveText(*main.GetMove(1)), "e7e5");
    ASSERT_NE(main.GetMove(0)->variations, nullptr);
    EXPECT_EQ(MoveText(*main.GetMove(0)->variations->GetLine(0)->GetMove(0)), "d2d4");
    ASSERT_NE(main.GetMove(1)->variations, nullptr);
    EXPECT_EQ(MoveText(*main.GetMove(1)->variations->GetLine(0)->GetMove(0)), "d7d5");
    // The word stays while the program waits for the user.
    for (int i = 0; i < 50; ++i) play.Step();
    EXPECT_EQ(play.window->MessageLine(), GetMessageText(msg::M_ANALYSIS_STOPPED));
  });
}

// Ctrl+Y with "Compare with a reference database" on a database without its openings
// key: the key is made as Key makes it, and the analysis marks the novelty where the
// game leaves the reference game.
TEST_F(ProgramJobEnds, CtrlYMakesTheReferenceDatabasesKeyAndMarksTheNovelty) {
  const std::string base = (std::filesystem::path(play.config.folder.path()) / "reference").string();
  {
    TqgDatabase database(base, true);
    ASSERT_EQ(database.ErrorState(), 0);
    TQGame game;
    GameCursor cursor(&game);
    // The game's first nine plies, then 5.Qe2 in place of 5.O-O.
    Enter(cursor, "e2e4 c7c5 g1f3 e7e6 f1c4 d7d5 b1c3 d5c4 d1e2 g8f6 e2c4 a7a6");
    game.header.SetResult(kDraw);
    game.header.white = TQPlayer("Player", "White");
    game.header.black = TQPlayer("Player", "Black");
    ASSERT_EQ(database.AppendGame(game), 0);
    database.EndUpdate();
  }
  ASSERT_FALSE(std::filesystem::exists(base + ".cko"));
  Table("* | * | 10 1000\n");
  play.Run([&] {
    PlayMoves(kGame);
    play.app->Analysis()->reference = true;
    play.app->Analysis()->referencePath = base + ".tqh";
    bool ticked = false;
    OnNextDialog<ModalDialogANALYSIS>([&](ModalDialogANALYSIS& d) {
      ticked = Control<QCheckBox>(d, ControlKind::CheckBox, 4)->isChecked();
      Control<QSpinBox>(d, ControlKind::NumberField, 1)->setValue(1);
      Control<QRadioButton>(d, ControlKind::RadioButton, 6)->click();  // both sides
      d.accept();
    });
    play.engine->Book = nullptr;
    play.Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(play.services.CallsStartingWith("WarningBox").empty());
    EXPECT_TRUE(std::filesystem::exists(base + ".cko"));
    EXPECT_TRUE(std::filesystem::exists(base + ".cpo"));
    const MoveLine& main = play.game->Game().body.mainLine;
    ASSERT_EQ(main.Count(), 18);
    EXPECT_EQ(GetSymbols(*main.GetMove(8)).position, GameAnalysis::kNoveltySymbol) << "5.O-O leaves the reference";
  });
}

// Ctrl+Shift+B with White's moves, 10 s a move, threshold 60 and training questions:
// 4.Nc3 gives a pawn, and 4...dxc4 is Black's one good answer. Stepped to 4.Nc3, Right
// opens the question with its countdown at 5 minutes, and the right answer after 15 s
// wins the question's points.
TEST_F(ProgramJobEnds, CtrlShiftBsQuestionGivesFiveMinutesAndScoresTheRightAnswer) {
  auto* dialogs = dynamic_cast<ProgramTrainingDialogs*>(InstalledTrainingDialogSlot());
  ASSERT_NE(dialogs, nullptr);
  const std::vector<Position> positions = PositionsOf(kGame);
  Table(Key(positions[6]) + " | * | 12 1000 | cp 20 c4b5\n" + Key(positions[7]) +
        " | * | 12 1000 | cp 200 d5c4 | cp 0 g8f6\n");
  play.Run([&] {
    PlayMoves(kGame);
    OnNextDialog<ModalBLUNDER>([](ModalBLUNDER& d) {
      WhiteByTime(d);
      Control<QCheckBox>(d, ControlKind::CheckBox, ModalBLUNDER::kTraining)->setChecked(true);
      d.accept();
    });
    play.Key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(play.app->BlunderParams()->training);

    play.Key(Qt::Key_Home);
    for (int i = 0; i < 7; ++i) play.Key(Qt::Key_Right);
    ASSERT_EQ(play.game->Cursor().Ply(), 7) << "at 4.Nc3";
    play.Key(Qt::Key_Right);
    ModelessDialogTRAIN_MI* d = dialogs->Dialog();
    ASSERT_NE(d, nullptr) << "4...dxc4 asks its question";
    EXPECT_EQ(d->Countdown().TextWindow().Text(), QString("0:05:00"));
    EXPECT_EQ(d->Session().Allowance(), 300);

    play.services.ticks += 15000;
    QString score;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (dialogs->Dialog() != d || !d->Session().Moved() || !score.isEmpty()) return;
      score = d->ScoreValue(0);
      d->ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();
    });
    poll.start(20);
    play.Drag("d5", "c4");
    ASSERT_TRUE(play.Wait([&] { return !score.isEmpty(); }));
    poll.stop();
    EXPECT_EQ(score, QString("10/10")) << "the right answer within the first quarter of the time";
  });
}

// Escape stops a blunder check; the check run again to its end clears "Analysis
// stopped" when it starts and leaves it neither during nor after the run.
TEST_F(ProgramJobEnds, ACheckRunAgainAfterAStopSaysNoStopWord) {
  Table(Key(PositionsOf(kGame).back()) + " | hold! | 12 1000 | cp 0\n");
  play.Run([&] {
    const std::string stopped = GetMessageText(msg::M_ANALYSIS_STOPPED);
    PlayMoves(kGame);
    const auto check = [&] {
      OnNextDialog<ModalBLUNDER>([](ModalBLUNDER& d) {
        Control<QRadioButton>(d, ControlKind::RadioButton, 6)->click();  // by depth
        Control<QSpinBox>(d, ControlKind::NumberField, 3)->setValue(0);  // every move
        d.accept();
      });
      play.Key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    };
    bool escaped = false;
    std::vector<std::string> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (Searches() == 0) return;
      if (!escaped) {
        escaped = true;
        play.Key(Qt::Key_Escape);
        return;
      }
      seen.push_back(play.window->MessageLine());
    });
    poll.start(20);
    check();
    ASSERT_TRUE(escaped);
    EXPECT_EQ(play.window->MessageLine(), stopped);

    seen.clear();
    std::filesystem::remove(Engines() / "ZelkoHome9.eng.log");
    Table("");  // each position answered at once
    check();
    poll.stop();
    EXPECT_GE(Searches(), 2u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), stopped), 0) << "while the check runs";
    for (int i = 0; i < 20; ++i) play.Step();
    EXPECT_EQ(play.window->MessageLine(), "") << "the finished check's own word: none";
  });
}

}  // namespace
}  // namespace zh::test
