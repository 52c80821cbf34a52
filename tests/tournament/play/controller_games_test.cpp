// The controller playing random movers: one engine object for both sides binds its
// links once, hands no time over and never ponders; two engines hand the time over;
// a resignation and an accepted draw offer end the game with their codes.
#include <gtest/gtest.h>

#include "engines/chess_engine.h"
#include "tournament/play/tournament_fixture.h"

namespace zh::test {
namespace {

class ControllerGames : public TournamentPlayTest {
 protected:
  int AddRandomSession(const std::string& file) {
    const int index = manager->Pool().CreateSession();
    ChessEngine* engine = manager->Pool().GetSession(index);
    EngineInstance* instance = Load((dir / "Engines" / file).string());
    EXPECT_NE(instance, nullptr);
    if (!instance) return -1;
    engine->AttachEngine(instance);
    engine->Params.BookOn = 0;
    manager->BindLinks(*engine);
    return index;
  }
  void Begin() {
    game->NewGame();
    controller->Begin(0);
    controller->StartSeries();
  }
  void End() {
    controller->StopSeries();
    controller->End();
  }
};

TEST_F(ControllerGames, OneEngineForBothSidesBindsOnceHandsNoTimeAndNeverPonders) {
  const int one = AddRandomSession("RandomA.eng");
  ASSERT_GE(one, 0);
  controller->ponder = 1;
  Begin();
  const int result = controller->PlayEngineGame(*game, one, one);
  End();
  EXPECT_NE(result, kNoResult);
  EXPECT_GT(game->Cursor().LineEnd(), 0);
  EXPECT_EQ(controller->linkBindings, 1);
  EXPECT_EQ(controller->timeHandOvers, 0);
  EXPECT_EQ(controller->ponderStarts, 0);
  // The links are the engine's own again.
  EXPECT_FALSE(manager->Pool().GetSession(one)->ResignLink.IsSet());
}

TEST_F(ControllerGames, TwoEnginesBindTheirLinksAndHandTheTimeOver) {
  const int white = AddRandomSession("RandomA.eng");
  const int black = AddRandomSession("RandomB.eng");
  Begin();
  controller->PlayEngineGame(*game, white, black);
  End();
  EXPECT_EQ(controller->linkBindings, 2);
  EXPECT_EQ(controller->timeHandOvers, game->Cursor().LineEnd() - 1);
  EXPECT_EQ(controller->ponderStarts, 0);
}

// A book that knows 1.e4 only.
class FirstMoveBook : public BookManager {
 public:
  Move GameBookMove(const GameCursor& cursor, uint16_t) override {
    Move move;
    if (cursor.Ply() == 0) move.from = 33, move.to = 35;  // e2-e4, squares file * 8 + rank
    return move;
  }
};

// A move from the book comes within the start of the mover's turn: the game goes on
// with the other side's turn, and is not held waiting for a move nobody was asked for.
TEST_F(ControllerGames, AMoveFromTheBookHandsTheTurnOn) {
  const int white = AddRandomSession("RandomA.eng");
  const int black = AddRandomSession("RandomB.eng");
  FirstMoveBook book;
  ChessEngine& whiteEngine = *manager->Pool().GetSession(white);
  whiteEngine.Book = &book;
  whiteEngine.Params.BookOn = 1;
  controller->moveDeadlineMs = 5000;
  Begin();
  const int result = controller->PlayEngineGame(*game, white, black);
  End();
  whiteEngine.Book = nullptr;
  EXPECT_NE(result, kNoResult);
  EXPECT_GT(game->Cursor().LineEnd(), 1);
}

TEST_F(ControllerGames, ResignationAndAcceptedDrawEndTheGame) {
  const int white = AddRandomSession("RandomA.eng");
  const int black = AddRandomSession("RandomB.eng");
  // The side to move resigns: the other side wins.
  bool blackToMove = false;
  AtPly(6, [&] {
    blackToMove = game->IsBlackToMove();
    manager->Pool().GetSession(blackToMove ? black : white)->ResignLink.Call(0);
  });
  Begin();
  int result = controller->PlayEngineGame(*game, white, black);
  End();
  EXPECT_EQ(result, blackToMove ? kWhiteWon : kBlackWon);

  // A draw offer that the engine to move accepts.
  AtPly(8, [&] {
    ChessEngine* toMove = manager->Pool().GetSession(game->IsBlackToMove() ? black : white);
    toMove->LowEvals = 1;
    manager->Pool().GetSession(game->IsBlackToMove() ? white : black)->DrawOfferLink.Call(0);
  });
  Begin();
  result = controller->PlayEngineGame(*game, white, black);
  End();
  EXPECT_EQ(result, kDraw);
}

}  // namespace
}  // namespace zh::test
