// The game manager on a fake board, with a recording engine manager, game window and
// adjudication question.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "shell/message_ids.h"
#include "engines/game/game_doubles.h"
#include "engines/game/game_fixture.h"
#include "engines/game/game_manager.h"
#include "support/fake_board.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh::test {

// Builds a game manager whose links lead to recording doubles, with message texts set so that
// tests can compare what is shown. Tests call Start for a position, act through the board or the
// manager, then read the cursor and the logs. Start empties the board and service logs, but those
// of the engine and window doubles keep growing.
class GameManagerTest : public ::testing::Test {
 protected:
  GameManagerTest() {
    services.texts[msg::M_GAME_ILLEGAL_ENGINE_MOVE] = "Engine - illegal move: ";
    services.texts[msg::M_GAME_PLEASE_RETRY] = "\nplease retry.";
    services.texts[msg::M_GAME_INCONSISTENT] = "Incons";
    services.texts[msg::M_GAME_TIME_OVER] = "Time over";
    services.texts[msg::M_GAME_PLY_LIMIT] = "Draw: 250 moves rule";
    GameManager::Links links;
    links.engine = &engine;
    links.window = &window;
    links.adjudication = &adjudication;
    links.pickPieceSet = [this](int style) { window.pieceSetStyles.push_back(style); };
    game = std::make_unique<GameManager>(links);
    // Off by default, so a test can enter moves for both sides; tests of engine play switch it on
    // before Start.
    game->settings.enginePlays = 0;
    game->SetBoard(&board);
  }

  // A new game from a FEN (empty: the start position) with the moves played.
  void Start(std::string_view fen, std::string_view moves = {}) {
    if (fen.empty()) {
      game->NewGame();
    } else {
      const Position start = ParseFenForTest(fen);
      game->NewGame(&start);
    }
    // These moves go straight to the cursor, past the manager, which is why the views are updated
    // afterwards.
    ASSERT_TRUE(PlayMoves(game->Cursor(), moves));
    game->UpdateViews(false);
    board.calls.clear();
    services.calls.clear();
  }

  std::string LastMove() {
    const GameCursor& cursor = game->Cursor();
    if (cursor.Ply() == 0) return "-";
    // The move that led to the current ply, which after a step back is not the line's last.
    const GameMove& m = *cursor.GetMove(cursor.Ply() - 1);
    std::string text = UciMove(MoveCode(m.from, m.to, m.kind, m.promotion));
    return text;
  }

  int Beeps() const {
    int n = 0;
    for (const auto& c : services.calls) n += c == "Beep";
    return n;
  }

  RecordingServices services;
  // Takes its clock from services, which must therefore be declared first.
  FakeTimers timers{services.ticks};
  FakeBoard board;
  FakeEngineControl engine;
  FakeWindow window;
  FakeAdjudication adjudication;
  // Declared last and so destroyed first, while the doubles it points to still exist.
  std::unique_ptr<GameManager> game;
};

}  // namespace zh::test
