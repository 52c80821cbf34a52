// An unfinished long game against the engine in the running program: a new game, and
// the program's close (while its window is still up), ask the user for its result; the
// autosave keeps the answer.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QDialogButtonBox>
#include <QTimer>

#include "widgets/resource_bundle.h"
#include "core/rules/eval_value.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_item.h"
#include "engines/ui/adjudication_dialog.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

// Radio ids by the engine's outlook, as the dialog preselects them.
int RadioOfOutlook(int outlook) { return outlook == 0 ? 3 : outlook == 2 ? 1 : outlook == 3 ? 4 : 2; }

struct DialogSeen {
  int shown = 0;
  int preselected = 0;
  QString title;
  // Whether the program's event loop still ran, so that the answer could be given.
  bool loopRunning = false;
};

// Answers the next adjudication question with `radio` (0: as preselected), by OK or
// Cancel.
void AnswerAdjudication(int radio, bool ok, DialogSeen* seen) {
  QTimer::singleShot(10, [=] {
    auto* dialog = qobject_cast<ModalADJUD*>(QApplication::activeModalWidget());
    if (!dialog) return AnswerAdjudication(radio, ok, seen);
    ++seen->shown;
    seen->loopRunning = ZelkoApp::Instance() != nullptr && ZelkoApp::Instance()->IsLoopRunning();
    seen->preselected = dialog->CheckedId();
    seen->title = dialog->windowTitle();
    if (radio) dialog->Radio(radio)->click();
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
  });
}

// The program's dialog, or a scripted answer when one is queued.
struct ScriptedAsker : AdjudicationAsker {
  DialogAdjudicationAsker dialog;
  std::vector<int32_t> answers;
  int asked = 0;
  int Ask(int outlook, int32_t& code) override {
    ++asked;
    if (answers.empty()) return dialog.Ask(outlook, code);
    code = answers.back();
    answers.pop_back();
    return 1;
  }
};

class ProgramAdjudicationTest : public ::testing::Test {
 protected:
  // The user's moves: a short search of stockfish, so that neither side collapses.
  void PlayEngineMoves(ProgramPlay& p, int moves) {
    const int start = p.game->EngineMoves();
    while (p.game->EngineMoves() < start + moves) {
      ASSERT_EQ(p.game->ResultCode(), kNoResult);
      const Position position = p.game->Cursor().GetPosition();
      stockfish.SetPosition(FenForTest(position));
      stockfish.Send("go depth 2");
      const auto lines = stockfish.ReadUntil("bestmove", std::chrono::seconds(20));
      ASSERT_TRUE(lines && !lines->empty());
      const std::string uci = lines->back().substr(9, 5);
      const int from = ProgramPlay::Sq(uci.c_str()), to = ProgramPlay::Sq(uci.c_str() + 2);
      int asked = 0;
      if (uci.size() == 5 && uci[4] != ' ') AnswerPromotion(2, &asked);
      const int ply = p.game->Cursor().Ply();
      DragMove(*p.board, from, to);
      ASSERT_TRUE(p.WaitForPly(ply + 2)) << uci << " at ply " << p.game->Cursor().Ply() << " of " << ply
                                         << ", result " << p.game->ResultCode() << ", engine searching "
                                         << p.engine->Searching << ", " << FenForTest(position) << " calls "
                                         << (p.services.calls.empty() ? "" : p.services.calls.back());
    }
  }

  // Two long games: the first one ends with "no result" at Ctrl+N, the second one's
  // question is cancelled.
  void PlayAndAsk(ProgramPlay& p, DialogSeen& seen) {
    p.Playing().resign = 0;
    PlayEngineMoves(p, 14);
    EvalValue score;
    ASSERT_TRUE(p.engine->GetScore(score));
    // Ctrl+N: the question, preselected by the engine's outlook; "no result" is kept.
    AnswerAdjudication(4, true, &seen);
    p.Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.preselected, RadioOfOutlook(score.GetOutlook()));
    EXPECT_EQ(seen.title, ResourceText(DialogAdjudicationAsker::kTitleText));
    EXPECT_EQ(p.game->Cursor().LineEnd(), 0);
    EXPECT_EQ(LastAutosavedResult(), kNoResult);

    // Cancel keeps the game.
    PlayEngineMoves(p, 14);
    const int end = p.game->Cursor().LineEnd();
    AnswerAdjudication(0, false, &seen);
    p.Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(seen.shown, 2);
    EXPECT_EQ(p.game->Cursor().LineEnd(), end);
  }

  // The result of the autosave database's last game.
  static int LastAutosavedResult() {
    DatabaseManager* manager = CurrentDatabaseManager();
    TQFileDatabase* database = manager ? manager->OpenConfiguredDatabase(0) : nullptr;
    if (!database) return -1;
    TQGame game;
    const int count = database->GetCount();
    const int result = count > 0 && database->ReadGame(count, game, false) == 0 ? game.header.GetResult() : -1;
    manager->Release(database);
    return result;
  }

  UciEngine stockfish;
};

TEST_F(ProgramAdjudicationTest, ANewGameAndTheEndAskForTheResultOfAnUnfinishedGame) {
  ASSERT_TRUE(stockfish.IsRunning());
  ScriptedAsker asker;
  ShellHooks hooks;
  hooks.adjudication = &asker;
  ScopedHooks installed(hooks);
  ProgramPlay p;
  DialogSeen seen;
  p.Run([&] {
    PlayAndAsk(p, seen);
    // At the program's end the question comes while the program can still take the
    // answer: the user calls it a draw.
    AnswerAdjudication(2, true, &seen);
  });
  EXPECT_EQ(seen.shown, 3);
  EXPECT_TRUE(seen.loopRunning);
  EXPECT_EQ(asker.asked, 3);

  // The next start brings the game back as a draw.
  int reloaded = -1;
  p.Run([&] { reloaded = p.game->Game().header.GetResult(); });
  EXPECT_EQ(reloaded, kDraw);
}

// An unfinished game that White clearly wins: the close's question preselects White's
// win by the engine's evaluation. Cancel returns to the game as it was, with the engine
// still loaded; the next close's OK stores the answer.
TEST_F(ProgramAdjudicationTest, TheClosesQuestionFollowsTheEvaluationAndItsCancelReturnsToTheGame) {
  ASSERT_TRUE(stockfish.IsRunning());
  DialogAdjudicationAsker asker;
  ShellHooks hooks;
  hooks.adjudication = &asker;
  ScopedHooks installed(hooks);
  ProgramPlay p;
  DialogSeen seen;
  p.Run([&] {
    p.Playing().resign = 0;
    // Black plays without its queen.
    p.game->NewPosition(ParseFenForTest("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 1);
    PlayEngineMoves(p, 9);
    EvalValue score;
    ASSERT_TRUE(p.engine->GetScore(score));
    ASSERT_EQ(score.GetOutlook(), 2) << score.GetComparable();
    const int end = p.game->Cursor().LineEnd();
    const std::string fen = FenForTest(p.game->Cursor().GetPosition());

    AnswerAdjudication(0, false, &seen);
    EXPECT_FALSE(p.app->Frame()->close());
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.preselected, 1);
    EXPECT_TRUE(p.app->Frame()->isVisible());
    EXPECT_TRUE(p.window->isVisible());
    EXPECT_EQ(p.game->ResultCode(), kNoResult);
    EXPECT_EQ(p.game->Cursor().LineEnd(), end);
    EXPECT_EQ(FenForTest(p.game->Cursor().GetPosition()), fen);
    EXPECT_EQ(ApplicationFlags().quitRequested, 0);
    ASSERT_EQ(EngineManager::Current()->Engine(), p.engine);
    // The game goes on: the engine answers the next move.
    PlayEngineMoves(p, 1);

    // The close asks again; OK keeps what it preselected.
    AnswerAdjudication(0, true, &seen);
  });
  EXPECT_EQ(seen.shown, 2);
  EXPECT_EQ(seen.preselected, 1);
  int reloaded = -1;
  p.Run([&] { reloaded = p.game->Game().header.GetResult(); });
  EXPECT_EQ(reloaded, kWhiteWon);
}

// Friend mode: each decided game moves the statistics, and the engine plays at the
// level they give.
TEST(ProgramFriendMode, DecidedGamesMoveTheStatisticsAndTheEnginesLevel) {
  ProgramPlay p;
  p.Run([&] {
    p.Playing().Play().friendMode = true;
    p.Playing().friendGames = 0;
    p.Playing().friendScore = 0;
    p.SyncSettings();
    ASSERT_TRUE(p.game->settings.friendMode);
    struct Case {
      int32_t result;
      int32_t games, score;
    };
    // The engine plays black: white's win is the user's (two half-points).
    const Case cases[] = {{kWhiteWon, 1, 2}, {kDraw, 2, 3}, {kBlackWon, 3, 3}};
    for (const Case& c : cases) {
      p.game->NewGame();
      p.game->AssignEngineSide(1);
      p.game->SetGameResult(c.result);
      EXPECT_EQ(p.Playing().friendGames, c.games) << c.result;
      EXPECT_EQ(p.Playing().friendScore, c.score) << c.result;
      EXPECT_EQ(p.engine->Handicap.Record().FunThreshold, p.Playing().GetFriendLevel()) << c.result;
      EXPECT_EQ(p.engine->Params.SearchType, kLevelHandicap);
    }
  });
}

}  // namespace
}  // namespace zh::test
