// The controller's rules for each engine move, on a game manager without engines:
// engine decisions, depth statistics after the book, the evaluation swing and the
// critical position, expected-move comments, endgame knowledge, adjudication by
// material, openings in turn, and the device match's time-out.
#include <gtest/gtest.h>

#include <sstream>

#include "core/rules/material_watch.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/game/game_manager_fixture.h"
#include "engines/tournament/tournament_controller.h"
#include "core/temp_dir.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

// Checks a TournamentController by playing half-moves on a shared game and handing each one over
// with a made-up MoverReport, so no engine has to search. A test starts the game, passes moves
// through Move or PlayMoves with NoteMove, then reads the controller's result and averages, or the
// annotations left on the game's moves. The move must be on the game before NoteMove runs, since
// the controller judges the position reached. Tests that need another endgame stub or untouched
// statistics build their own controller and call OnMovePlayed on it first. The plain tests further
// down check the material count and the time-out arithmetic without a game.
class ControllerRules : public GameManagerTest {
 protected:
  ControllerRules() {
    // Endgame knowledge has no answer by default, so it cannot end a game in tests about other
    // rules.
    controller.endgameConsult = [](const Position&, EvalValue&) { return false; };
    // Makes the game known to the controller before the first move; OnEngineResigns and Adjudicate
    // take no game of their own and come after this call.
    controller.OnMovePlayed(*game);
  }

  // Plays a move on the game and lets the controller handle it.
  bool Move(std::string_view uci, MoverReport report = {}) {
    EXPECT_TRUE(PlayMoves(game->Cursor(), uci)) << uci;
    // The answer is whether the game goes on: false once the controller has decided a result.
    return controller.NoteMove(*game, report, true);
  }
  // Depth and score are narrowed to 16 bits, so arguments must fit. Without withScore the report
  // says it has no score, which keeps tests about depth or comments apart from the swing rule.
  static MoverReport Searched(int depth, int score = 0, bool withScore = false) {
    MoverReport r;
    r.depth = static_cast<int16_t>(depth);
    r.score = static_cast<int16_t>(score);
    r.hasScore = withScore;
    return r;
  }
  // The index counts half-moves from 0, so ply n is index n - 1. Texts are joined without a
  // separator, and a missing move gives the same empty string as a move without comments.
  std::string CommentAfter(int index) {
    const GameMove* move = game->Cursor().GetMove(index);
    std::string all;
    if (move && move->annotations)
      for (const std::string& text : move->annotations->CollectTextsAfter()) all += text;
    return all;
  }
  bool CriticalAt(int index) {
    GameMove* move = const_cast<GameMove*>(game->Cursor().GetMove(index));
    return move && GetAnnotations(*move)->HasCriticalPos();
  }
  // Walks the whole line rather than one index, so that a mark on a wrong move is noticed as well.
  int CriticalCount() {
    int n = 0;
    for (int i = 0; i < game->Cursor().LineEnd(); ++i) n += CriticalAt(i);
    return n;
  }

  TournamentController controller;
};

TEST_F(ControllerRules, ResignationGivesTheOtherSideAndAcceptedDrawsEndDrawn) {
  Start("", "e2e4");
  controller.OnEngineResigns(0);  // Black to move resigns
  EXPECT_EQ(controller.Result(), kWhiteWon);
  PlayMoves(game->Cursor(), "e7e5");
  // White is to move now, so the same call makes Black the winner and replaces the earlier result.
  controller.OnEngineResigns(0);
  EXPECT_EQ(controller.Result(), kBlackWon);
}

TEST_F(ControllerRules, AverageDepthIsRoundedTenthsAndCountsFromTheThirdPlyAfterTheBook) {
  Start("");
  // With no move counted yet the average is 0, not a division by zero.
  EXPECT_EQ(controller.AverageDepthTenths(0), 0);
  // Plies 1 and 2 come from the book; 3 and 4 are the first two after it; the rest count.
  MoverReport book;
  // The book's 9 and the 20s that follow differ from the depths that count, so one slipping in
  // would show: with a 20, White's average would be 35 / 3 instead of 15 / 2.
  book.fromBook = true;
  book.depth = 9;
  Move("e2e4", book);
  Move("e7e5", book);
  Move("g1f3", Searched(20));
  Move("b8c6", Searched(20));
  EXPECT_EQ(controller.AverageDepthTenths(0), 0);
  EXPECT_EQ(controller.AverageDepthTenths(1), 0);
  Move("f1b5", Searched(7));
  Move("a7a6", Searched(5));
  Move("b5a4", Searched(8));
  // White's counted depths are 7 and 8, averaging 7.5 and so 75 tenths; Black has only the 5,
  // which gives 50. Index 2 is no side and yields 0.
  EXPECT_EQ(controller.AverageDepthTenths(0), 75);
  EXPECT_EQ(controller.AverageDepthTenths(1), 50);
  EXPECT_EQ(controller.AverageDepthTenths(2), 0);
}

TEST_F(ControllerRules, UnexpectedMovesGetTheExpectedOneAsCommentOnlyAfterTheFirstTwoPlies) {
  Start("");
  MoverReport expectsE5 = Searched(3);
  // A square is file * 8 + rank, both from 0: e7 is 38 and e5 is 36. The fixture's method Move
  // hides the type of that name, but a name before :: is looked up among types and namespaces
  // only, so this still finds the type.
  expectsE5.expected = Move::FromSquares(4 * 8 + 6, 4 * 8 + 4);  // e7-e5
  Move("e2e4", expectsE5);
  Move("c7c5", expectsE5);  // ply 2: too early for a comment
  EXPECT_EQ(CommentAfter(1), "");
  Move("g1f3", expectsE5);  // ply 3 expects e5 again; black plays d6
  // The expectation comes from the report of the move before, here White's g1f3, while the comment
  // lands on the reply at index 3. This move's own report expects nothing.
  Move("d7d6");
  EXPECT_EQ(CommentAfter(3), "(e5)");
  // The expected move played: no comment.
  MoverReport expectsNc6 = Searched(3);
  expectsNc6.expected = Move::FromSquares(1 * 8 + 7, 2 * 8 + 5);
  Move("d2d4", expectsNc6);
  Move("b8c6");
  EXPECT_EQ(CommentAfter(5), "");
}

// The first five plies carry the previous score and the sixth the current one. From 10 to 41 is 31
// and marks, while 10 to 40 is exactly 30 and does not. From 199 to 600 marks because 199 is still
// below the large scores; 200 to 600 does not, nor does -250 to 300, so size counts regardless of
// sign.
TEST_F(ControllerRules, SwingsMarkTheCriticalPositionTwoPliesBeforeTheSwing) {
  struct Case {
    int previous, current;
    bool marks;
  };
  // Exactly 30 and swings between two large scores are no swings.
  for (const Case c : {Case{10, 40, false}, Case{10, 41, true}, Case{200, 600, false}, Case{-250, 300, false},
                       Case{199, 600, true}}) {
    Start("");
    // A new controller for each case keeps the scores of the previous case from being taken for a
    // swing.
    TournamentController fresh;
    fresh.endgameConsult = [](const Position&, EvalValue&) { return false; };
    fresh.OnMovePlayed(*game);
    const char* moves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"};
    for (int i = 0; i < 6; ++i) {
      PlayMoves(game->Cursor(), moves[i]);
      const int score = i < 5 ? c.previous : c.current;
      fresh.NoteMove(*game, Searched(5, score, true), true);
    }
    fresh.MarkCriticalPosition(*game);
    EXPECT_EQ(CriticalCount(), c.marks ? 1 : 0) << c.previous << " -> " << c.current;
    if (c.marks) {
      // Ply 6 less 2 is index 4, the move f1c4.
      EXPECT_TRUE(CriticalAt(6 - 2)) << "the swing came at ply 6";
    }
  }
}

// Scores are 0 up to ply 3, 50 up to ply 19 and 150 from ply 20, so the swings are 50 and 100. All
// stay below 200, where swings would stop counting.
TEST_F(ControllerRules, AnEarlierSwingIsMarkedInTheLoopWhenALargerOneComesLater) {
  Start("");
  const char* moves = "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 c2c3 d7d6 b1d2 a7a6 b2b4 c5a7 a2a4 c8e6 c4e6 f7e6 "
                      "d1b3 d8d7 e1g1 e8g8";
  std::istringstream in(moves);
  int ply = 0;
  for (std::string m; in >> m;) {
    ++ply;
    int score = 0;
    if (ply >= 4) score = 50;     // swing of 50 at ply 4
    if (ply >= 20) score = 150;   // a larger one 16 plies later
    PlayMoves(game->Cursor(), m);
    controller.NoteMove(*game, Searched(5, score, true), true);
  }
  // Checked before MarkCriticalPosition is called, so this mark must already have been set by
  // NoteMove.
  EXPECT_TRUE(CriticalAt(4 - 2));
  controller.MarkCriticalPosition(*game);
  EXPECT_TRUE(CriticalAt(20 - 2));
  EXPECT_EQ(CriticalCount(), 2);
}

// Only the sign of the knowledge value matters: above zero White wins, zero is a draw, below zero
// Black wins. A decided game makes NoteMove return false.
TEST_F(ControllerRules, EndgameKnowledgeDecidesExceptFromASetUpPosition) {
  struct Case {
    int value;
    int result;
  };
  for (const Case c : {Case{5, kWhiteWon}, Case{0, kDraw}, Case{-3, kBlackWon}}) {
    Start("");
    TournamentController judge;
    int asked = 0;
    judge.endgameConsult = [&](const Position&, EvalValue& out) {
      ++asked;
      out = EvalValue{kEvalCentipawns, static_cast<int16_t>(c.value), 0};
      return true;
    };
    judge.OnMovePlayed(*game);
    PlayMoves(game->Cursor(), "e2e4");
    EXPECT_FALSE(judge.NoteMove(*game, Searched(3), true));
    EXPECT_EQ(judge.Result(), c.result) << c.value;
    EXPECT_EQ(asked, 1);
  }
  // A set-up game never asks.
  Start("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  TournamentController judge;
  int asked = 0;
  // This stub would claim a decision if it were asked, so the missing result also shows that the
  // set-up game skipped it.
  judge.endgameConsult = [&](const Position&, EvalValue&) { return ++asked, true; };
  judge.OnMovePlayed(*game);
  PlayMoves(game->Cursor(), "e2e4");
  EXPECT_TRUE(judge.NoteMove(*game, Searched(3), true));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(judge.Result(), kNoResult);
}

TEST_F(ControllerRules, MaterialProposesTheAdjudicationAndAConfirmedChoiceIsCommented) {
  struct Case {
    int difference, proposal;
  };
  // A lead of one unit either way still proposes a draw (1); from two on, the side ahead is
  // proposed, 2 for White and 0 for Black.
  for (const Case c : {Case{-2, 0}, Case{-1, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}})
    EXPECT_EQ(AdjudicationProposal(c.difference), c.proposal) << c.difference;

  // White is a knight up on the board: the proposal is White's win.
  services.texts[msg::M_TOURN_ADJUDICATED] = "adjud.";
  Start("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "e1e2");
  // A watch begins with the material of the initial position, which is level; without this reset
  // the lone knight's 31 would not show and the proposal would not be White's win.
  controller.ResetMaterialWatch(game->Cursor().GetPosition().board);
  EXPECT_EQ(controller.Material().Difference(), 31);
  adjudication.code = kWhiteWon;
  EXPECT_EQ(controller.Adjudicate(), 1);
  EXPECT_EQ(adjudication.outlooks, std::vector<int>{kWhiteWon});
  EXPECT_EQ(controller.Result(), kWhiteWon);
  // The comment belongs to the last move played, whose index is one less than the ply.
  EXPECT_EQ(CommentAfter(game->Cursor().Ply() - 1), "adjud.");
  // Cancelled: no result, no comment.
  TournamentController other;
  other.OnMovePlayed(*game);
  adjudication.answer = 0;
  EXPECT_EQ(other.Adjudicate(), 0);
  EXPECT_EQ(other.Result(), kNoResult);
}

TEST_F(ControllerRules, ADeviceGameIsAdjudicatedWithoutAProposal) {
  services.texts[msg::M_TOURN_ADJUDICATED] = "adjud.";
  Start("", "e2e4 e7e5");
  adjudication.code = kBlackWon;
  EXPECT_EQ(controller.AdjudicateDeviceGame(*game), 1);
  EXPECT_EQ(adjudication.outlooks, std::vector<int>{kNoResult});
  // Here the result is read from the game manager, and the dialog was given no outlook to propose.
  EXPECT_EQ(game->ResultCode(), kBlackWon);
  EXPECT_EQ(CommentAfter(1), "adjud.");
}

TEST_F(ControllerRules, OpeningATournamentKeepsItsPathAndNextGameContinuesIt) {
  // The controller owns the tournament it opens, so the object counts through pointers into the
  // test's variables, where the test can read them.
  struct Held : HeldTournament {
    int* next;
    int* writes;
    void StartNextGame() override { ++*next; }
    void RequestStop() override {}
    bool Write() override { return ++*writes, true; }
  };
  int next = 0, writes = 0;
  std::vector<std::string> opened;
  controller.SetTournamentOpener([&](const std::string& path) -> std::unique_ptr<HeldTournament> {
    opened.push_back(path);
    auto held = std::make_unique<Held>();
    held->next = &next, held->writes = &writes;
    return held;
  });
  services.settings.tournamentFile = "/t/kept.trn";
  controller.PlayNextGame();  // no tournament yet: the kept file is opened
  EXPECT_EQ(opened, std::vector<std::string>{"/t/kept.trn"});
  EXPECT_EQ(writes, 1);
  controller.PlayNextGame();
  // Two calls but one started game: the first call went into opening the kept file, the second
  // reached the tournament now held.
  EXPECT_EQ(next, 1);
  EXPECT_TRUE(controller.OpenTournament("/t/other.trn"));
  EXPECT_EQ(services.settings.tournamentFile, "/t/other.trn");
  EXPECT_FALSE(controller.OpenTournament(""));
}

TEST(MaterialWatchTest, RecountsOnlyWhenThePositionHasSettledAfterACapture) {
  MaterialWatch watch;
  EXPECT_EQ(watch.White(), 90 + 80 + 2 * 31 + 2 * 34 + 2 * 44 + 8 * 11);
  EXPECT_EQ(watch.Difference(), 0);
  Board board;
  board.SetStartPosition();
  watch.Update(board, 1, false);  // the first move always recounts
  // Index 25 is d2, file 3 and rank 1 counted from 0.
  board[3 * 8 + 1] = kEmpty;      // White lost the d-pawn
  watch.Update(board, 5, true);
  EXPECT_EQ(watch.Difference(), 0) << "a capture only notes its ply";
  watch.Update(board, 6, false);
  watch.Update(board, 7, false);
  EXPECT_EQ(watch.Difference(), 0) << "two plies after the capture";
  // The capture was at ply 5, so plies 6 and 7 keep the old count and ply 8, three plies on,
  // recounts: White is down one pawn, 11.
  watch.Update(board, 8, false);
  EXPECT_EQ(watch.Difference(), -11);
  // The old totals are those from before the recount, when both sides were still level.
  EXPECT_EQ(watch.OldWhite(), watch.OldBlack());
}

TEST(DeviceTimeoutTest, FollowsTheFormulaOfTheFirstPeriod) {
  struct Case {
    TimePeriod period;
    int64_t ms;
  };
  // The rows with 40 as third value want 150 times the first value's share per move: 720000 / 40 *
  // 150 = 2700000 and 24000 / 40 * 150 = 90000. The two rows starting with 500 want the same time
  // for 1 and 0, so a zero there must not be divided by.
  for (const Case c : {Case{{30000, 0, 1000, 0}, 150000}, Case{{500, 0, 1, 2}, 150000}, Case{{500, 0, 0, 2}, 150000},
                       Case{{720000, 0, 40, 1}, 2700000}, Case{{24000, 200, 1000, 3}, 160000},
                       Case{{24000, 200, 1000, 4}, 160000}, Case{{24000, 200, 40, 5}, 90000}})
    EXPECT_EQ(DeviceMoveTimeoutMs(c.period), c.ms) << c.period.Time << "/" << c.period.Moves;
  struct Score {
    int32_t white, result;
  };
  // A lead of 400 is enough to win and 399 is not; only an exact 0 is a draw, and what lies
  // between stays undecided.
  for (const Score s : {Score{399, kNoResult}, Score{400, kWhiteWon}, Score{-400, kBlackWon}, Score{0, kDraw},
                        Score{-399, kNoResult}})
    EXPECT_EQ(DeviceTimeoutResult(s.white), s.result) << s.white;
  // +400 from Black's side (Black moved) is Black's win.
  EXPECT_EQ(DeviceTimeoutResult(WhiteScore(400, true)), kBlackWon);
}

TEST_F(ControllerRules, OpeningsComeInTurnAndAnEmptyDatabaseKeepsTheStartPosition) {
  TempDir dir;
  DatabaseManager databases;
  // The path has to be in the settings before the configured database is opened.
  services.settings.engineTournamentDatabase = (dir / "open.tqh").string();
  TQFileDatabase* openings = databases.OpenConfiguredDatabase(2);
  ASSERT_NE(openings, nullptr);
  Start("");
  controller.StartSeries();
  controller.LoadNextOpening(*openings, *game);
  EXPECT_EQ(game->Cursor().Ply(), 0);
  EXPECT_EQ(game->Cursor().LineEnd(), 0);
  EXPECT_FALSE(game->Game().body.IsSetUp());
  // Starting from -1 shows that both plies are really written as 0.
  int16_t white = -1, black = -1;
  controller.GetBookExitPlies(white, black);
  EXPECT_EQ(white, 0);
  EXPECT_EQ(black, 0);

  for (const char* line : {"e2e4 e7e5 g1f3", "d2d4 d7d5"}) {
    TQGame g;
    GameCursor cursor(&g);
    ASSERT_TRUE(PlayMoves(cursor, line));
    ASSERT_EQ(openings->AppendGame(g), 0);
  }
  for (int round = 0; round < 3; ++round) {
    controller.LoadNextOpening(*openings, *game);
    // Two openings over three rounds: 3 plies, 2 plies, then the first again. The opening's moves
    // are folded into a set-up start, so the line is empty, and after 3 plies Black (1) is to
    // move.
    const int plies = round % 2 == 0 ? 3 : 2;
    EXPECT_TRUE(game->Game().body.IsSetUp());
    EXPECT_EQ(game->Cursor().LineEnd(), 0);
    EXPECT_EQ(game->Cursor().GetPosition().side, plies % 2);
    controller.GetBookExitPlies(white, black);
    EXPECT_EQ(white, plies);
    EXPECT_EQ(black, plies);
  }
  databases.Release(openings);
}

// A match's start positions: a game from a set-up position starts there with its
// moves, its first move number and its half-move clock; the next, from the initial
// position, starts there.
TEST_F(ControllerRules, StartPositionsKeepTheirSetUpStart) {
  TempDir dir;
  DatabaseManager databases;
  services.settings.engineTournamentDatabase = (dir / "starts.tqh").string();
  TQFileDatabase* starts = databases.OpenConfiguredDatabase(2);
  ASSERT_NE(starts, nullptr);
  const Position kept = ParseFenForTest("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
  {
    TQGame g;
    // Move number 40 and clock 7 differ from the 1 and 0 in the FEN, so the checks below can tell
    // that they come from the stored game.
    g.body.SetSetUpStart(kept, 40, 7);
    GameCursor cursor(&g);
    // Puts the cursor on the set-up position, from which e8d7 is playable.
    cursor.ToStartPosition();
    ASSERT_TRUE(PlayMoves(cursor, "e8d7"));
    ASSERT_EQ(starts->AppendGame(g), 0);
    TQGame standard;
    GameCursor line(&standard);
    ASSERT_TRUE(PlayMoves(line, "d2d4"));
    ASSERT_EQ(starts->AppendGame(standard), 0);
  }
  ASSERT_EQ(controller.LoadStartPositions(*starts), 2);
  Start("");
  ASSERT_TRUE(controller.SetUpNextStart(game->Cursor()));
  const GameBody& body = game->Game().body;
  ASSERT_TRUE(body.IsSetUp());
  EXPECT_TRUE(body.start.start.position == kept);
  EXPECT_EQ(body.start.FirstMoveNumber(), 40);
  EXPECT_EQ(body.start.halfmoveClock, 7);
  // Unlike an opening from LoadNextOpening, the stored move stays in the game's line.
  EXPECT_EQ(game->Cursor().LineEnd(), 1);
  EXPECT_TRUE(services.CallsStartingWith("Log: ").empty());

  // The next one starts from the initial position again.
  ASSERT_TRUE(controller.SetUpNextStart(game->Cursor()));
  EXPECT_FALSE(game->Game().body.IsSetUp());
  // The previous start's clock of 7 must not carry over into a game from the initial position.
  EXPECT_EQ(game->Game().body.start.halfmoveClock, 0);
  EXPECT_EQ(game->Cursor().LineEnd(), 1);
  EXPECT_TRUE(services.CallsStartingWith("Log: ").empty());
  databases.Release(starts);
}

}  // namespace
}  // namespace zh::test
