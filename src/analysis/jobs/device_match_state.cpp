#include "analysis/jobs/device_match_state.h"

#include <algorithm>

#include "shell/message_ids.h"
#include "core/services.h"
#include "database/database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "engines/device_manager.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// A game that did not read leaves a fresh game behind.
void ClearGame(GameManager& game) {
  game.Cursor().ClearGame();
  game.Game().SetStandardStart();
  game.Cursor().ToStartPosition();
}

}  // namespace

bool DeviceMatchState::BeginMatch(int32_t lastOpening) {
  openingNumber = std::max(lastOpening, 0);
  return true;
}

bool DeviceMatchState::LoadNextOpening(Database& openings, GameManager& game) {
  const int count = openings.GetCount();
  // Each game is looked at once at most: the search ends where it began.
  for (int tries = 0; tries < count; ++tries) {
    openingNumber = openingNumber >= count ? 1 : openingNumber + 1;
    GameHeader header;
    if (openings.ReadHeaderRecord(openingNumber, header) != 0 || !header.IsGame() || header.record.IsDeleted())
      continue;
    TQGame& target = game.Game();
    if (openings.ReadGame(openingNumber, target, true) != 0) {
      ClearGame(game);
      continue;
    }
    // The match's game is a new one that starts from the opening, not the stored item.
    target.database = DatabaseLink();
    target.number = -1;
    GameCursor& cursor = game.Cursor();
    cursor.Rewind();
    cursor.GoToPly(cursor.LineEnd());
    game.RebuildLegalMoves();
    return true;
  }
  ErrorBox(GetMessageText(msg::M_DEVMATCH_NO_OPENING));
  return false;
}

bool DeviceMatchState::Pause(uint32_t ms) {
  return WaitUntil([this] { return setupDone; }, DeadlineIn(ms)) != WaitEnd::kDeadline;
}

bool DeviceMatchState::SendMoves(GameManager& game) {
  const GameCursor& cursor = game.Cursor();
  for (int ply = 0; ply < cursor.Ply(); ++ply) {
    const GameMove* move = cursor.GetMove(ply);
    if (move == nullptr) break;
    devices_->SendMove(Move::FromGameMove(*move));
    if (Pause(kPauseMs)) return true;
  }
  return false;
}

void DeviceMatchState::SetUpOnDevice(GameManager& game) {
  setupDone = false;
  if (devices_ == nullptr) {
    setupDone = true;
    return;
  }
  if (!opponentReady) {
    const WaitEnd end = WaitUntil([this] { return opponentReady || setupDone; }, DeadlineIn(kOpponentWaitMs));
    if (setupDone || end == WaitEnd::kQuit) return;
    if (!opponentReady) {
      setupDone = true;
      devices_->EndRatedGame();
      return;
    }
  }
  if (Pause(kPauseMs)) return;
  devices_->SendResetCommand();
  if (Pause(kPauseMs)) return;
  devices_->SendOnOff(false);
  if (Pause(kPauseMs)) return;
  if (devices_->EventsEnabled()) devices_->SendCommand(kBookOffCommand);
  // The moves go out from 1400 ms on, again on every pass, until the device answers.
  if (Pause(kPauseMs)) return;
  while (!setupDone) {
    if (SendMoves(game)) return;
    if (Pause(kWaitSliceMs)) return;
  }
}

}  // namespace zh
