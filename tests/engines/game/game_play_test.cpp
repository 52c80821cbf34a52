// Engine moves, the notation timer, keys, results, replay and annotations.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_window.h"
#include "database/game/annotation_set.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/game/training_payload.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager_fixture.h"
#include "engines/game/piece_path.h"
#include "engines/tactics_quiz.h"

namespace zh::test {
namespace {

// Drives a game manager through a fake board, engine, timers and dialogs and checks the cursor,
// the line of moves and the result. User moves enter as drags on the board; an engine move is
// queued in the fake engine first and then reported with OnEngineMove. The fakes log their calls
// as text, so several tests clear the log just before the step they count. The ply is the number
// of moves played, so GetMove(n) leads from ply n to n + 1, and LineEnd can lie beyond the cursor
// after a take-back. The last test uses a bare cursor without the manager.
constexpr const char* kPlayOpening =
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 "
    "h2h3 c6b8 d2d4 b8d7 c3c4 c7c6 c4b5 a6b5 b1c3 c8b7 c1g5 b5b4";

// Reads two squares of two characters each; a fifth character, as in "a7a8q", gives the promotion
// piece, and without it the promotion is 0.
Move MoveOf(std::string_view uci) {
  return Move::FromSquares(SquareOf(uci.substr(0, 2)), SquareOf(uci.substr(2, 2)),
                           uci.size() > 4 ? PromotionOf(uci[4]) : 0);
}

class GamePlayTest : public GameManagerTest {
 protected:
  // Plays `plies` of the opening: white by dragging on the board, black as the
  // engine's scripted moves through the engine manager's move-ready link.
  void PlayAgainstEngine(int plies) {
    // Set before the first drag: in this mode the user's first move, made as White, gives the
    // engine the black side.
    game->settings.enginePlays = 1;
    Start("");
    std::istringstream words{kPlayOpening};
    std::string uci;
    // The opening holds 28 plies. A larger count ends quietly when the words run out, so a test
    // that needs more must lengthen the text.
    for (int ply = 0; ply < plies && words >> uci; ++ply) {
      if (ply % 2 == 0) {
        board.Drag(SquareOf(uci.substr(0, 2)), SquareOf(uci.substr(2, 2)));
      } else {
        // The move has to be in the queue before the report, since the report itself carries no
        // move.
        engine.moves.push_back(MoveOf(uci));
        game->OnEngineMove();
      }
      // A fatal failure here leaves only this helper, not the test that called it. It stops the
      // remaining moves from being played on a wrong position.
      ASSERT_EQ(game->Cursor().Ply(), ply + 1) << uci;
    }
  }
};

// ---- Engine moves

TEST_F(GamePlayTest, AnIllegalEngineMoveTakesBackTheUsersMoveAndTheNextOverwrites) {
  PlayAgainstEngine(2);
  board.Drag(SquareOf("g1"), SquareOf("f3"));
  ASSERT_EQ(game->Cursor().Ply(), 3);
  // Ply 2 left pawns on e4 and e5, so e5e4 is a legal-looking move text that the position cannot
  // take.
  engine.moves.push_back(MoveOf("e5e4"));  // blocked by white's pawn
  game->OnEngineMove();
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
            std::vector<std::string>{"ErrorBox: Engine - illegal move: e5-e4\nFake Engine\nplease retry."});
  EXPECT_EQ(game->Cursor().Ply(), 2);
  // The user's g1f3 is taken back but not deleted: the cursor stands at 2 while the line still
  // ends at 3.
  EXPECT_EQ(game->Cursor().LineEnd(), 3);
  EXPECT_EQ(board.inputEnabled, 1);
  board.Drag(SquareOf("b1"), SquareOf("c3"));
  // A line end of 3 together with b1c3 as the last move shows that the old third move was
  // replaced, not kept beside or behind the new one. No Ask call means that this happened without
  // a question.
  EXPECT_EQ(game->Cursor().LineEnd(), 3);
  EXPECT_EQ(LastMove(), "b1c3");
  EXPECT_TRUE(services.CallsStartingWith("Ask").empty());
}

// A move report that comes in the user's turn (the search that ended was not for the
// game's move) plays nothing: the engine has Black, and White is the user's.
TEST_F(GamePlayTest, AnEngineMoveInTheUsersTurnIsNotPlayed) {
  PlayAgainstEngine(2);
  // The move g1f3 is legal for White here, so it is the turn, not the rules, that keeps it from
  // being played. The same move entered by drag below is accepted.
  engine.moves.push_back(MoveOf("g1f3"));
  game->OnEngineMove();
  EXPECT_EQ(game->Cursor().Ply(), 2);
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
  board.Drag(SquareOf("g1"), SquareOf("f3"));
  EXPECT_EQ(game->Cursor().Ply(), 3) << "the board takes White's move from the user";
}

TEST_F(GamePlayTest, AHeldEngineMoveWaitsAndTheClockSwitchesOnlyWhenItIsPlayed) {
  // One ply leaves the engine's Black to move.
  PlayAgainstEngine(1);
  game->SetHoldEngineMove(true);
  engine.moves.push_back(MoveOf("e7e5"));
  game->OnEngineMove();
  EXPECT_EQ(game->Cursor().Ply(), 1);
  // While held, the move is kept by the manager but is not yet in the game: the ply stays 1 and
  // the clock has not been switched. Playing it later must do both, once.
  EXPECT_TRUE(game->IsMovePending());
  EXPECT_EQ(engine.Count("SwitchClock 2"), 0);
  game->PlayPendingEngineMove();
  EXPECT_EQ(game->Cursor().Ply(), 2);
  EXPECT_EQ(LastMove(), "e7e5");
  EXPECT_EQ(engine.Count("SwitchClock 2"), 1);
  EXPECT_EQ(game->EngineMoves(), 1);
}

// The tutor is armed by each user move against the engine and called when a held
// engine move carries the tutor check.
TEST_F(GamePlayTest, TheTutorIsArmedByUserMovesAndCalledOnAHeldMove) {
  struct CountingTutor final : Tutor {
    void RequestCheck() override { ++requests; }
    void CheckAfterMove() override { ++checks; }
    int requests = 0, checks = 0;
  } tutor;
  // The tutor is a global setting and this one is a local object, so the previous one is kept and
  // put back at the end. The body has no fatal assertion of its own that could skip that step.
  Tutor* before = SetTutor(&tutor);
  PlayAgainstEngine(3);
  // Three plies are two user moves and one engine move, so there are two requests. The engine's
  // move was not held, hence no check so far.
  EXPECT_EQ(tutor.requests, 2);
  EXPECT_EQ(tutor.checks, 0);
  game->SetHoldEngineMove(true);
  engine.moves.push_back(MoveOf("b8c6"));
  game->OnEngineMove();
  EXPECT_EQ(tutor.checks, 1);
  EXPECT_TRUE(game->IsMovePending());
  SetTutor(before);
}

TEST_F(GamePlayTest, ARefusedEngineMoveStartsNoPondering) {
  // The first round is the counterpart: e7e5 repeats the move ahead, is played to ply 2 and starts
  // pondering. In the second round d7d5 differs from it and the owner's answer refuses it, so the
  // ply stays 1.
  for (bool refuse : {false, true}) {
    PlayAgainstEngine(2);
    game->TakeBackMove();  // the engine's move stays ahead in the line
    // Cleared because the opening moves may have logged calls of their own; only pondering started
    // by the move below should count.
    engine.calls.clear();
    game->ownerLink.Clear();
    if (refuse) game->ownerLink = CallbackLink(this, [](void*, std::intptr_t) -> int32_t { return kChoiceRefuse; });
    engine.moves.push_back(MoveOf(refuse ? "d7d5" : "e7e5"));
    game->OnEngineMove();
    EXPECT_EQ(engine.Count("StartPondering"), refuse ? 0 : 1) << refuse;
    EXPECT_EQ(game->Cursor().Ply(), refuse ? 1 : 2) << refuse;
    EXPECT_EQ(board.inputEnabled, 1);
  }
}

TEST_F(GamePlayTest, AnEngineThatEndsDuringItsMoveLeavesTheBoardEnabledAndTheClockPaused) {
  PlayAgainstEngine(1);
  // Input is off while the engine is to move. Unless the engine's end turned it on again, nobody
  // could move.
  ASSERT_EQ(board.inputEnabled, 0);
  engine.calls.clear();
  game->OnEngineEnded();
  EXPECT_EQ(board.inputEnabled, 1);
  EXPECT_EQ(engine.Count("PauseClock"), 1);
  // With the engine gone, the user can enter Black's move too.
  board.Drag(SquareOf("d7"), SquareOf("d5"));
  EXPECT_EQ(game->Cursor().Ply(), 2);
}

// Keeps each spoken move as text, with " from" added when the manager asks for the starting square
// to be said, so one comparison checks both the move and the flag.
class SpeakingCoach : public CoachView {
 public:
  void SpeakMove(const Move& move, bool sayFrom) override {
    spoken.push_back(UciMove(MoveCode(move)) + (sayFrom ? " from" : ""));
  }
  std::vector<std::string> spoken;
};

TEST_F(GamePlayTest, TheEnginesMoveIsSpokenAndItsEvaluationRecorded) {
  // Declared before the manager that uses it, so it is destroyed after it.
  SpeakingCoach coach;
  GameManager::Links links;
  links.engine = &engine;
  links.coach = &coach;
  // A second manager, linked to just the engine and the coach; the one from the fixture stays out
  // of this test.
  GameManager spoken(links);
  spoken.settings.readNota = true;
  spoken.settings.recordEvals = true;
  engine.score = -35;
  struct Case {
    const char* move;
    const char* said;
  };
  // Both knights reach d7; only the b8 knight reaches a6.
  for (const Case& c : {Case{"b8d7", "b8d7 from"}, Case{"b8a6", "b8a6"}}) {
    const Position start = ParseFenForTest("1n2k3/8/5n2/8/8/8/8/4K3 b - - 0 1");
    spoken.NewGame(&start);
    engine.moves.push_back(MoveOf(c.move));
    spoken.OnEngineMove();
    ASSERT_EQ(spoken.Cursor().Ply(), 1);
    EXPECT_EQ(coach.spoken.back(), c.said);
    const AnnotationSet* set = spoken.Cursor().GetMove(0)->annotations;
    ASSERT_NE(set, nullptr);
    // The score is recorded as the engine gave it, -35, with no change of sign although Black
    // moved.
    EXPECT_EQ(set->GetEngineEval().value, -35);
  }
}

class CountingNotation : public NotationView {
 public:
  void Reformat(bool) override { ++reformats; }
  int reformats = 0;
};

TEST_F(GamePlayTest, QuickNotationClicksGiveOneTimerRun) {
  Start("", "e2e4 e7e5 g1f3");
  CountingNotation notation;
  game->SetNotationWindow(&notation);
  engine.calls.clear();
  // The clicks come at 0, 150 and 300 ms, and the loop ends at 450 ms. A timer that was not
  // restarted by each click would have run by then; this one runs by 500 ms, 200 ms after the last
  // click.
  for (int i = 0; i < 3; ++i) {
    notation.moveClick.Call(reinterpret_cast<std::intptr_t>(&notation));
    timers.Advance(150);
  }
  // The timer's run restarts the analysis, which cancels the engine's search here.
  EXPECT_EQ(engine.Count("CancelSearch"), 0);
  timers.Advance(50);
  EXPECT_EQ(engine.Count("CancelSearch"), 1);
  timers.Advance(1000);
  EXPECT_EQ(engine.Count("CancelSearch"), 1);
  // The view is local and goes before the fixture's manager, so it has to be unbound first.
  game->SetNotationWindow(nullptr);
}

TEST_F(GamePlayTest, GameKeysActAsTheirTableSays) {
  struct Case {
    const char* name;
    int key;
    int plyAfter;
    int lineEnd;
  };
  const Case cases[] = {
      {"CtrlG", key::Letter('G') | key::kControl, 1, 3},  // the dialog answers ply 1
      {"Up", key::kUp, 1, 3},                               // no branch: ply 1
      {"Left", key::kLeft, 1, 3},
      {"CtrlLeft", key::kLeft | key::kControl, 1, 3},
      {"Right", key::kRight, 3, 3},
  };
  for (const Case& c : cases) {
    Start("", "e2e4 e7e5 g1f3");
    // Ply 2 of 3 leaves room on both sides, so a key that does nothing is told apart from one that
    // moves back or forward.
    game->GotoPly(2);
    window.gotoAnswer = 1;
    EXPECT_EQ(game->KeyInput(c.key), 1) << c.name;
    EXPECT_EQ(game->Cursor().Ply(), c.plyAfter) << c.name;
    // Left and Ctrl+Left both reach ply 1 and differ in this flag alone. The Right case comes
    // after Ctrl+Left and expects 0, so the flag must not carry over into the next game.
    EXPECT_EQ(game->forcedOverwrite, std::string(c.name) == "CtrlLeft" ? 1 : 0) << c.name;
  }
  // Shift+Left is no game key, and neither letter nor digit: unused.
  Start("", "e2e4");
  // A result of 0 tells the caller that the key was not used; used keys give 1.
  EXPECT_EQ(game->KeyInput(key::kLeft | key::kShift), 0);
  EXPECT_EQ(game->Cursor().Ply(), 1);
  // With keys off nothing is used.
  game->SetKeysEnabled(false);
  EXPECT_EQ(game->KeyInput(key::kLeft), 0);
}

TEST_F(GamePlayTest, UpLeavesAVariationOrGoesToTheNearestBranch) {
  Start("", "e2e4 e7e5 g1f3 b8c6");
  game->GotoPly(2);
  // With Ctrl held, the drag adds a variation beside g1f3 instead of replacing it. The count of
  // lines is 1 inside the variation and 0 on the main line.
  board.Drag(SquareOf("f1"), SquareOf("c4"), FakeBoard::kLeftButton | BoardWindow::kControl);
  ASSERT_EQ(game->Cursor().Lines().Count(), 1);
  game->KeyInput(key::kUp);
  EXPECT_EQ(game->Cursor().Lines().Count(), 0);
  // Ply 4 lies two moves past the branch, so Up has to search backwards and stop at ply 2, not
  // step back by one.
  game->GotoPly(4);
  game->KeyInput(key::kUp);
  EXPECT_EQ(game->Cursor().Ply(), 2);  // where the variation branches
  // From ply 0 of an empty game nothing moves.
  Start("");
  game->KeyInput(key::kUp);
  EXPECT_EQ(game->Cursor().Ply(), 0);
}

// ---- Results

TEST_F(GamePlayTest, AFlagFallAgainstABareKingIsADraw) {
  struct Case {
    const char* fen;
    int result;
  };
  // The side to move has lost on time, and the opponent's material decides: a bare king cannot
  // win, so the game is drawn.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", kDraw},      // white's flag, black has a bare king
      {"4k3/8/8/8/8/8/8/Q3K3 b - - 0 1", kWhiteWon},  // black's flag, white has a queen
  };
  for (const Case& c : cases) {
    Start(c.fen);
    EXPECT_EQ(game->OnTimeOver(), 0);
    EXPECT_EQ(game->ResultCode(), c.result) << c.fen;
    EXPECT_EQ(game->Game().header.GetResult(), c.result);
    EXPECT_EQ(services.CallsStartingWith("WarningBox"), std::vector<std::string>{"WarningBox: Time over"});
  }
}

// A time over after the result changes nothing. In a device match a flag falls as in
// any game, the device's as the engine's: the game is lost on time, with no box, and
// the clock stops.
TEST_F(GamePlayTest, ATimeOverAfterAResultChangesNothingAndInADeviceMatchDecidesWithoutABox) {
  // This position gives a white win on Black's flag in the test above, so a draw that survives
  // shows that the earlier result was kept.
  Start("4k3/8/8/8/8/8/8/Q3K3 b - - 0 1");
  game->SetGameResult(kDraw);
  EXPECT_EQ(game->OnTimeOver(), 0);
  EXPECT_EQ(game->ResultCode(), kDraw);
  struct Case {
    std::intptr_t flag;
    int result;
  };
  for (const Case c : {Case{EngineManager::kFlagOfSideToMove, kWhiteWon}, Case{EngineManager::kFlagOfSideNotToMove, kBlackWon}}) {
    // Both sides have a piece besides the king, so neither flag can end in a draw. Black is to
    // move: its own flag gives White the win, the other flag gives Black the win.
    Start("4k2r/8/8/8/8/8/8/Q3K3 b - - 0 1");
    game->SetDeviceMatchRunning(true);
    services.calls.clear();
    EXPECT_EQ(game->OnTimeOver(c.flag), 1);
    EXPECT_EQ(game->ResultCode(), c.result);
    EXPECT_TRUE(services.CallsStartingWith("WarningBox").empty());
    game->SetDeviceMatchRunning(false);
  }
}

TEST_F(GamePlayTest, AnEngineMoveReportedAfterItsFlagFellIsNotPlayed) {
  PlayAgainstEngine(1);
  ASSERT_EQ(game->OnTimeOver(), 0);  // black's flag falls while black is to move
  ASSERT_EQ(game->ResultCode(), kWhiteWon);
  // A legal reply for Black, so only the result already set can keep it out of the game.
  engine.moves.push_back(MoveOf("e7e5"));
  engine.calls.clear();
  game->OnEngineMove();
  EXPECT_EQ(game->Cursor().Ply(), 1);
  EXPECT_EQ(game->Cursor().LineEnd(), 1);
  EXPECT_EQ(game->Game().header.GetResult(), kWhiteWon);
  EXPECT_EQ(engine.Count("SwitchClock 2"), 0);
  // After a new game the engine's moves are played again.
  PlayAgainstEngine(2);
  EXPECT_EQ(LastMove(), "e7e5");
}

TEST_F(GamePlayTest, EngineAndUserWinsResolveAgainstTheEnginesSide) {
  struct Case {
    const char* fen;
    int side;
    int code;
    int result;
  };
  // Side 0 is White and 1 is Black. With the engine as Black, kUserWins becomes a white win;
  // kEngineWins becomes a black win if Black has more than a king, else a draw. The last row is
  // the same draw for an engine with White.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 1, kEngineWins, kDraw},      // black's bare king cannot win
      {"4k2q/8/8/8/8/8/8/Q3K3 w - - 0 1", 1, kEngineWins, kBlackWon},
      {"4k2q/8/8/8/8/8/8/Q3K3 w - - 0 1", 1, kUserWins, kWhiteWon},
      {"4k2q/8/8/8/8/8/8/Q3K3 w - - 0 1", 0, kEngineWins, kWhiteWon},
      {"4k2q/8/8/8/8/8/8/4K3 w - - 0 1", 0, kEngineWins, kDraw},
  };
  for (const Case& c : cases) {
    Start(c.fen);
    game->AssignEngineSide(c.side);
    game->SetGameResult(c.code);
    EXPECT_EQ(game->ResultCode(), c.result) << c.fen << " " << c.code;
  }
  // Without an engine side the engine's or user's win means no result.
  Start("4k2q/8/8/8/8/8/8/Q3K3 w - - 0 1");
  // No side is assigned after this Start, and the side from the loop's last case must not outlast
  // it.
  game->SetGameResult(kEngineWins);
  EXPECT_EQ(game->ResultCode(), kNoResult);
}

TEST_F(GamePlayTest, AResultInsideAVariationIsIgnored) {
  Start("", "e2e4 e7e5");
  game->GotoPly(1);
  // The main line has e7e5 here, so c7c5 with Ctrl opens a variation and the cursor stands inside
  // it when the result is set.
  board.Drag(SquareOf("c7"), SquareOf("c5"), FakeBoard::kLeftButton | BoardWindow::kControl);
  ASSERT_EQ(game->Cursor().Lines().Count(), 1);
  game->SetGameResult(kWhiteWon);
  EXPECT_EQ(game->ResultCode(), kNoResult);
}

TEST_F(GamePlayTest, FriendModeCountsTheOutcomeFromTheEnginesSide) {
  Start("4k2q/8/8/8/8/8/8/Q3K3 w - - 0 1");
  game->settings.friendMode = true;
  // The engine is Black, so a white win is counted as the user's and a black win as the engine's;
  // a draw stays a draw.
  game->AssignEngineSide(1);
  game->SetGameResult(kDraw);
  game->SetGameResult(kWhiteWon);
  game->SetGameResult(kBlackWon);
  EXPECT_EQ(engine.friendOutcomes, (std::vector<int>{kDraw, kUserWins, kEngineWins}));
  // The strength is set after each of the three results, not once per game.
  EXPECT_EQ(engine.Count("SetHandicapStrength 7"), 3);
}

TEST_F(GamePlayTest, AdjudicationIsOfferedByPliesEngineMovesAndScore) {
  struct Case {
    int plies;
    int32_t score;
    bool asked;
  };
  // Half the plies are engine moves. With 10 of them a score of 49 is too low and 50 is enough;
  // with 14 even a score of 0 leads to the question; with 8 a score of 500 does not.
  const Case cases[] = {{20, 49, false}, {20, 50, true}, {28, 0, true}, {16, 500, false}};
  for (const Case& c : cases) {
    adjudication.outlooks.clear();
    PlayAgainstEngine(c.plies);
    ASSERT_EQ(game->EngineMoves(), c.plies / 2);
    engine.score = c.score;
    // Returns 1 whether or not the adjudication was offered, so the caller cannot tell from it;
    // the recorded outlooks can.
    EXPECT_EQ(game->FinishWithResult(), 1);
    EXPECT_EQ(!adjudication.outlooks.empty(), c.asked) << c.plies << " " << c.score;
    EXPECT_EQ(game->ResultCode(), c.asked ? kDraw : kNoResult);
  }
}

TEST_F(GamePlayTest, ACancelledAdjudicationLeavesTheResult) {
  PlayAgainstEngine(28);
  // An answer of 0 stands for a cancelled dialog. After 28 plies the question is due whatever the
  // score, so the dialog is reached and the missing result comes from the answer.
  adjudication.answer = 0;
  engine.score = 300;
  EXPECT_EQ(game->AdjudicateIfDue(), 0);
  EXPECT_EQ(adjudication.outlooks, std::vector<int>{2});
  EXPECT_EQ(game->ResultCode(), kNoResult);
}

TEST_F(GamePlayTest, GameEndsAreAnnouncedAndSetTheResult) {
  Start("", "f2f3 e7e5 g2g4");
  // This is mate. The result follows from the move itself, with no call to set it.
  board.Drag(SquareOf("d8"), SquareOf("h4"));
  EXPECT_EQ(game->ResultCode(), kBlackWon);
  // The mate is said in a warning box.
  EXPECT_EQ(services.CallsStartingWith("WarningBox").size(), 1u);
  EXPECT_TRUE(services.CallsStartingWith("InfoBox").empty());
  EXPECT_GE(engine.Count("PauseClock"), 1);
}

// ---- Replay, take-back and annotations

TEST_F(GamePlayTest, ReplayAtTheEndAndTakeBackAtTheStartDoNothing) {
  Start("", "e2e4");
  game->ReplayForward();
  EXPECT_EQ(game->Cursor().Ply(), 1);
  game->GotoPly(0);
  // Cleared after the jump to ply 0, so that an animation counted below could come only from the
  // take-back.
  board.calls.clear();
  game->TakeBackMove();
  EXPECT_EQ(game->Cursor().Ply(), 0);
  EXPECT_EQ(board.Count("AnimateMove"), 0);
}

TEST_F(GamePlayTest, AutoReplayWithANegativeDelayStepsOnce) {
  Start("", "e2e4 e7e5 g1f3");
  // A negative delay plays one move and stops; a delay of 0 plays on to the end, here from ply 1
  // to 3.
  game->settings.replaySpeed = -1;
  game->AutoReplay();
  EXPECT_EQ(game->Cursor().Ply(), 1);
  game->settings.replaySpeed = 0;
  game->AutoReplay();
  EXPECT_EQ(game->Cursor().Ply(), 3);
}

TEST_F(GamePlayTest, AttachToMoveClampsItsOffset) {
  Start("", "e2e4 e7e5 g1f3");
  game->GotoPly(1);
  // Ten moves past ply 1 is beyond the line, so the text lands on the last move, index 2; ten back
  // lands on the first, index 0.
  game->AttachToMove(game->Cursor(), "late", 10, false);
  game->AttachToMove(game->Cursor(), "early", -10, false);
  // An empty text creates no annotation set, and it erases neither of the two comments.
  game->AttachToMove(game->Cursor(), "", 0, false);
  EXPECT_EQ(CommentAfter(*game->Cursor().GetMove(2)), "late");
  EXPECT_EQ(CommentAfter(*game->Cursor().GetMove(0)), "early");
  EXPECT_EQ(game->Cursor().GetMove(1)->annotations, nullptr);
}

TEST_F(GamePlayTest, EditedSquaresAndArrowsAreWrittenBackToTheMove) {
  Start("", "e2e4 e7e5");
  board.Click(SquareOf("d4"), FakeBoard::kLeftButton | BoardWindow::kAlt);
  board.Drag(SquareOf("g1"), SquareOf("f3"), FakeBoard::kLeftButton | BoardWindow::kAlt);
  // At ply 2 the marks belong to the move just played, which has index 1.
  const AnnotationSet* set = game->Cursor().GetMove(1)->annotations;
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetSquares(), (SquareMark{1, static_cast<uint8_t>(SquareOf("d4"))}).ToText());
  EXPECT_EQ(set->GetArrows(), (Mark{1, static_cast<uint8_t>(SquareOf("g1")), static_cast<uint8_t>(SquareOf("f3"))}).ToText());
  // Shown again when the move is the current one.
  game->GotoPly(0);
  // Leaving and returning makes the manager load the marks from the move, so this checks the
  // stored ones and not those left on the board.
  game->GotoPly(2);
  EXPECT_EQ(game->Marks().squares.ValueAt(SquareOf("d4")), 1);
  EXPECT_EQ(game->Marks().arrows.Count(), 1);
}

TEST_F(GamePlayTest, ATrainingMoveWithoutAQuestionReportsAnInconsistency) {
  Start("", "e2e4 e7e5");
  game->GotoPly(1);
  game->trainingInput = 1;
  // The drag repeats the game's own next move, yet it is not played, because that move has no
  // question attached.
  board.Drag(SquareOf("e7"), SquareOf("e5"));
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"), std::vector<std::string>{"ErrorBox: Incons\nGame\\Gamemgr2\n636"});
  EXPECT_EQ(game->Cursor().Ply(), 1);
}

TEST_F(GamePlayTest, ATrainingQuestionWaitsForItsDialogThenTheGameMoves) {
  Start("", "e2e4 e7e5 g1f3");
  game->GotoPly(1);
  // The cursor gives its moves as const; the cast lets the test attach a question to the very move
  // in the tree that the user enters below.
  GameMove* move = const_cast<GameMove*>(game->Cursor().GetMove(1));
  GetAnnotations(*move)->SetTraining(CreateTrainingPayload());
  ASSERT_NE(move->annotations, nullptr);
  ASSERT_TRUE(move->annotations->HasTraining());
  game->trainingInput = 1;
  // The manager waits while this is true, so without the script below that clears it the drag
  // would not come to an end.
  window.trainingOpen = true;
  // The scripted pump closes the dialog during the wait.
  services.waitScript = [&](int32_t) { window.trainingOpen = false; };
  board.Drag(SquareOf("e7"), SquareOf("e5"));
  EXPECT_EQ(game->Cursor().Ply(), 2);
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
}

TEST(PiecePath, ChainsFollowDestinationsBackwards) {
  TestGame game;
  SquareMarkList squares;
  // The mark names a square, not a piece: the path belongs to whichever piece stands on it at the
  // cursor.
  squares.SetMark({1, static_cast<uint8_t>(SquareOf("d5"))});
  EXPECT_EQ(BuildPiecePathArrows(game.cursor, squares).Count(), 0);  // ply 0

  auto arrow = [](int colour, const char* from, const char* to) {
    return Mark{static_cast<uint8_t>(colour), static_cast<uint8_t>(SquareOf(from)), static_cast<uint8_t>(SquareOf(to))};
  };
  // The knight from b1 has taken on d5: its chain goes back through c3.
  ASSERT_TRUE(PlayMoves(game.cursor, "b1c3 d7d5 g1f3 e7e6 c3d5"));
  MarkList arrows = BuildPiecePathArrows(game.cursor, squares);
  // The pawn's d7d5 also ended on d5, but the later capture c3d5 hides it. From c3 the search goes
  // further back to b1c3, giving two arrows, the newest first, with colours counting up from 1.
  ASSERT_EQ(arrows.Count(), 2);
  EXPECT_EQ(arrows.GetMark(0), arrow(1, "c3", "d5"));
  EXPECT_EQ(arrows.GetMark(1), arrow(2, "b1", "c3"));

  // The pawn takes back: d5 now follows the pawn; a second square starts its own
  // chain with colour 1.
  ASSERT_TRUE(PlayMoves(game.cursor, "e6d5"));
  squares.SetMark({1, static_cast<uint8_t>(SquareOf("f3"))});
  arrows = BuildPiecePathArrows(game.cursor, squares);
  // Two arrows for the pawn, e6-d5 and e7-e6, and one for the knight on f3. The knight's earlier
  // path to d5 is gone, since e6d5 is now the last move to that square.
  ASSERT_EQ(arrows.Count(), 3);
  EXPECT_EQ(arrows.GetMark(0), arrow(1, "e6", "d5"));
  EXPECT_EQ(arrows.GetMark(1), arrow(2, "e7", "e6"));
  EXPECT_EQ(arrows.GetMark(2), arrow(1, "g1", "f3"));
}

}  // namespace
}  // namespace zh::test
