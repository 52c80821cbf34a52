// Whole games of the scripted user against engine modules through the engine manager:
// ZelkoHome2, and test modules that play seeded random legal moves. The user's moves
// come from the board and the keyboard, the engine's arrive by the manager's
// move-ready link, the clocks run on the real clock, and the games end as the rules
// and the clock say.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "enginemodule/host/engine_host.h"
#include "engines/chess_engine.h"
#include "engines/engine_fixture.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/game/engine_game_wiring.h"
#include "engines/game/game_fixture.h"
#include "engines/game/manager_engine_control.h"
#include "engines/game/reference/scripted_user.h"
#include "engines/search_params.h"
#include "engines/time_control.h"
#include "support/fake_timers.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

using namespace std::chrono_literals;

std::string RandomModule(const char* name) { return std::string(ZH_RANDOM_FOLDER) + "/" + name + ".eng"; }

class EngineGames : public EngineTest {
 protected:
  EngineGames() {
    // The engine thinks in real time: the clock and its timers run at the speed of the
    // wall, so the manager's clock tick fires and a flag can fall.
    services.waitScript = [this](int32_t maxMs) {
      const auto start = std::chrono::steady_clock::now();
      if (maxMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(maxMs, 5)));
      inbox.Drain();
      timers.Advance(static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
    };
  }

  // The manager with one engine object playing the module.
  void SetUpEngine(const std::string& module = ZH_ZELKOHOME2_MODULE) {
    manager = std::make_unique<EngineManager>(token);
    engine = manager->Pool().GetSession(manager->Pool().CreateSession());
    ASSERT_NE(engine, nullptr);
    instance = Load(module);
    ASSERT_NE(instance, nullptr);
    WireEngineGame(*manager, *engine, *instance, control, game);
    game->SetBoard(&board);
    game->settings.enginePlays = 1;
  }

  ~EngineGames() override {
    if (control) control->Attach(nullptr);
    game.reset();
  }

  // Plays one game: the user (white) moves at random, entering moves in turn by drag,
  // two clicks, one click and keyboard; `afterMove` sees each move with the position
  // before it. The wait for the engine is bounded by `engineBoundMs`.
  void PlayOneGame(uint32_t seed, uint32_t engineBoundMs,
                   const std::function<void(const Position&, const std::string&)>& afterMove = {}) {
    game->NewGame();
    std::mt19937 random(seed);
    int userMoves = 0;
    // Hands the move at `ply` with the position before it to `afterMove`.
    auto seen = [&](int ply, const Position& before) {
      if (!afterMove) return;
      const GameMove& move = *game->Cursor().GetMove(ply);
      afterMove(before, UciMove(MoveCode(move.from, move.to, move.kind, move.promotion)));
    };
    while (game->ResultCode() == kNoResult) {
      const int ply = game->Cursor().Ply();
      const Position before = game->Cursor().GetPosition();
      const MoveList& legal = game->LegalMoves();
      ASSERT_GT(legal.Count(), 0);
      const MoveCode move = legal.At(static_cast<int>(random() % legal.Count()));
      EnterMove(*game, board, move, userMoves++ % 4);
      // A move the engine expected may be answered at once, while the user's is entered.
      ASSERT_GE(game->Cursor().Ply(), ply + 1) << "seed " << seed;
      ASSERT_LE(game->Cursor().Ply(), ply + 2) << "seed " << seed;
      ASSERT_EQ(game->Cursor().GetMove(ply)->from, move.from);
      ASSERT_EQ(game->Cursor().GetMove(ply)->to, move.to);
      seen(ply, before);
      if (game->ResultCode() != kNoResult && game->Cursor().Ply() == ply + 1) break;
      Position engineBefore = before;
      engineBefore.DoGameMove(*game->Cursor().GetMove(ply));
      ASSERT_TRUE(WaitFor([&] { return game->Cursor().Ply() == ply + 2 || game->ResultCode() != kNoResult; },
                          engineBoundMs))
          << "the engine did not move at ply " << ply + 1 << " of game " << seed;
      if (game->Cursor().Ply() == ply + 2) seen(ply + 1, engineBefore);
    }
  }

  FakeTimers timers{services.ticks};
  std::unique_ptr<EngineManager> manager;
  ChessEngine* engine = nullptr;
  EngineInstance* instance = nullptr;
  std::unique_ptr<ManagerEngineControl> control;
  std::unique_ptr<GameManager> game;
  FakeBoard board;
};

TEST_F(EngineGames, FixedDepthGamesEndByTheRulesAndPgnExtractAgrees) {
  SetUpEngine();
  engine->Params.SearchType = kLevelFixedDepth;
  std::vector<PlayedGame> games;
  for (int g = 0; g < 100; ++g) {
    engine->Params.SearchDepth = static_cast<int16_t>(1 + g % 4);
    PlayOneGame(static_cast<uint32_t>(g + 1), 60000);
    if (HasFatalFailure()) return;
    games.push_back(Finished(*game));
  }
  EXPECT_TRUE(Boxes().empty());
  CheckWithPgnExtract(games, "zh_engine_games");
}

TEST_F(EngineGames, RandomMoverGamesEndByTheRulesAndPgnExtractAgrees) {
  SetUpEngine(RandomModule("Random Mover"));
  engine->Params.SearchType = kLevelFixedDepth;
  engine->Params.SearchDepth = 1;
  std::vector<PlayedGame> games;
  for (int g = 0; g < 100; ++g) {
    PlayOneGame(static_cast<uint32_t>(g + 1), 30000);
    if (HasFatalFailure()) return;
    games.push_back(Finished(*game));
  }
  EXPECT_TRUE(Boxes().empty());
  CheckWithPgnExtract(games, "zh_random_games");
}

// Pieces other than kings of one colour.
bool HasArmy(const Board& board, bool black) {
  for (uint8_t piece : board.squares)
    if (piece != 0 && (piece & 7) != 1 && ((piece & 8) != 0) == black) return true;
  return false;
}

TEST_F(EngineGames, BlitzGamesOnTheRealClockEndAsThePositionOrTheFlagSays) {
  SetUpEngine();
  const TimePeriod blitz[2] = {{1000, 100, 1000, 3}, {0, 0, 1000, 5}};
  engine->SetTimeControl(blitz, kBlitzControl);
  UciEngine reference;
  ASSERT_TRUE(reference.IsRunning());
  const std::string start = FenForTest(Position());
  for (uint32_t g = 1; g <= 4; ++g) {
    std::vector<std::string> moves;
    PlayOneGame(g, 30000, [&](const Position&, const std::string& uci) {
      reference.SetPosition(start, moves);
      auto perft = reference.Perft(1, 30s);
      ASSERT_TRUE(perft.has_value());
      EXPECT_TRUE(perft->perMove.count(uci)) << uci << " after " << moves.size() << " plies";
      moves.push_back(uci);
    });
    if (HasFatalFailure()) return;
    const PlayedGame played = Finished(*game);
    const Board& board = game->Cursor().GetPosition().board;
    const bool blackToMove = game->IsBlackToMove();
    int expected = kDraw;
    if (played.endCode == kGameMate) {
      reference.SetPosition(start, moves);
      auto checkers = reference.Checkers();
      ASSERT_TRUE(checkers.has_value());
      EXPECT_FALSE(checkers->empty());
      expected = blackToMove ? kWhiteWon : kBlackWon;
    } else if (played.endCode == kGameGoesOn) {
      // The side to move ran out of time: its opponent wins unless it has a bare king.
      expected = blackToMove ? (HasArmy(board, false) ? kWhiteWon : kDraw) : (HasArmy(board, true) ? kBlackWon : kDraw);
    }
    EXPECT_EQ(game->ResultCode(), expected) << "game " << g << " end code " << played.endCode;
  }
  EXPECT_TRUE(Boxes().empty());
}

// The engine thinks until it is stopped: its flag falls on the real clock, and the
// result is what the flag fall gives against the user's material.
TEST_F(EngineGames, AFlagFallOnTheRealClockEndsTheGame) {
  SetUpEngine(RandomModule("Slow Mover"));
  const TimePeriod oneSecond[2] = {{100, 0, 1000, 3}, {0, 0, 0, 0}};
  engine->SetTimeControl(oneSecond, kBlitzControl);
  struct Case {
    const char* fen;
    int32_t result;
  };
  const Case cases[] = {
      {"7k/8/8/8/8/8/q7/4K3 w - - 0 1", kDraw},      // the user has a bare king
      {"7k/8/8/8/8/8/q7/4K2R w - - 0 1", kWhiteWon},  // the user has a rook
  };
  for (const Case& c : cases) {
    const Position start = ParseFenForTest(c.fen);
    game->NewGame(&start);
    board.Drag(SquareOf("e1"), SquareOf("f1"));
    ASSERT_EQ(game->Cursor().Ply(), 1) << c.fen;
    ASSERT_TRUE(manager->IsEngineThinking());
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return game->ResultCode() != kNoResult; }, 20000)) << c.fen;
    EXPECT_GE(std::chrono::steady_clock::now() - begun, 900ms);
    EXPECT_EQ(game->ResultCode(), c.result) << c.fen;
    EXPECT_EQ(game->Cursor().Ply(), 1);
    EXPECT_TRUE(manager->IsPaused());
    EXPECT_EQ(services.CallsStartingWith("WarningBox: ").size(), 1u);
    services.calls.clear();
    // The engine is stopped before the next game.
    control->CancelSearch();
    ASSERT_TRUE(WaitFor([&] { return engine->PostCount == 0; }, 20000));
  }
}

// The engine's host ends while the engine is to move: its move never comes, the user
// gets the board back with the clock paused, and "Engine stopped" is said once.
TEST_F(EngineGames, AnEngineWhoseHostEndsDuringItsMoveGivesTheUserTheBoard) {
  SetUpEngine(RandomModule("Vanishing Mover"));
  game->NewGame();
  board.Drag(SquareOf("e2"), SquareOf("e4"));
  ASSERT_EQ(game->Cursor().Ply(), 1);
  ASSERT_EQ(board.inputEnabled, 0);
  ASSERT_TRUE(manager->IsEngineThinking());
  const int32_t id = instance->Id();
  WaitFor([] { return false; }, 200);  // the module is inside its search
  // Asked to end, the host waits for the search that never ends and gives up on it.
  ASSERT_TRUE(enginehost::PostRequest(instance->HostThread(), eng::kRequestExit, id, 0));
  ASSERT_TRUE(WaitFor([&] { return board.inputEnabled != 0; }, 30000));
  EXPECT_TRUE(manager->IsPaused());
  EXPECT_FALSE(manager->IsEngineThinking());
  EXPECT_EQ(game->Cursor().Ply(), 1);
  EXPECT_EQ(game->ResultCode(), kNoResult);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes()[0].starts_with("ErrorBox: Engine stopped: Vanishing Mover")) << Boxes()[0];
  // Nothing more comes of it.
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(game->Cursor().Ply(), 1);
}

}  // namespace
}  // namespace zh::test
