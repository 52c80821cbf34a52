#include "app/game_offers.h"

#include <string>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "core/rules/symbols.h"
#include "core/services.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_views.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// The menu item whose check mark the match mode takes away.
constexpr int kMatchMenuItem = 17;

}  // namespace

GameOffers::GameOffers(GameManager& game, AppParams& app, PlayingParams& playing, EngineManager* engines,
                       ChessEngine* engine)
    : game_(game), app_(app), playing_(playing), engines_(engines), engine_(engine) {
  if (engine_ == nullptr && engines_ != nullptr) engine_ = engines_->Engine();
}

bool GameOffers::EngineTakesPart() {
  if (game_.IsEngineInGame()) return true;
  Coach().RemarkIdle();
  return false;
}

void GameOffers::SetResult(int32_t code) { game_.SetGameResult(code); }

void GameOffers::PauseClock() {
  if (engines_ != nullptr) engines_->PauseClock();
}

void GameOffers::HoldClock() {
  if (engines_ != nullptr) engines_->HoldClock();
}

void GameOffers::ReleaseClock() {
  if (engines_ != nullptr) engines_->ReleaseClock();
}

bool GameOffers::GameEndedMeanwhile() { return game_.ResultCode() != kNoResult; }

void GameOffers::CancelSearch() {
  if (engine_ != nullptr) engine_->CancelSearch();
}

std::string GameOffers::EngineName() const { return engine_ != nullptr ? engine_->GetPlayerEngineName() : std::string(); }

void GameOffers::Resign() {
  // A game that has its result (a loaded one, or one that has ended) is not given up.
  if (game_.ResultCode() != kNoResult) {
    WarningBox(GetMessageText(msg::M_GAME_ALREADY_ENDED));
    return;
  }
  if (!EngineTakesPart()) return;
  CancelSearch();
  SetResult(kResultUserGivesUp);
  Coach().OnGameEnd(kResultUserGivesUp);
  if (RatedGame().IsRunning()) RatedGame().GameFinished();
  PauseClock();
}

void GameOffers::OfferDraw() {
  if (!EngineTakesPart()) return;
  if (game_.CheckGameEnd(false, false) != 0) return;
  const bool accepted = engine_ != nullptr && engine_->AcceptsDraw();
  if (!accepted) {
    Coach().OnDrawDeclined();
    return;
  }
  CancelSearch();
  SetResult(kResultDraw);
  Coach().OnGameEnd(kResultDraw);
  Coach().OnDrawAccepted();
  WarningBox(app_.talk ? GetMessageText(msg::M_DRAW_ACCEPTED) : Coach().GetText());
  if (RatedGame().IsRunning()) RatedGame().GameFinished();
  PauseClock();
}

void GameOffers::OfferDoubling() {
  if (!EngineTakesPart()) return;
  playing_.doubling = true;
  if (engine_ == nullptr || game_.CheckGameEnd(false, false) != 0) return;
  HoldClock();
  if (!RatedGame().MayUserDouble()) {
    ErrorBox(EngineName() + " " + GetMessageText(msg::M_DOUBLING_NOT_NOW));
  } else if (engine_->AcceptsDoubling()) {
    RatedGame().DoubleStake(RatedGameHooks::kUserDoubled);
    WarningBox(EngineName() + " " + GetMessageText(msg::M_DOUBLING_ACCEPTED));
    game_.AttachToLastMove(app_.surName + " " + GetMessageText(msg::M_DOUBLED));
  } else {
    CancelSearch();
    EngineResigns();
  }
  ReleaseClock();
}

void GameOffers::OnEngineOffersDoubling() {
  if (!EngineTakesPart()) return;
  if (!RatedGame().IsRunning() || !playing_.doubling) return;
  // One box at a time: an offer that comes while the user reads another box of the
  // game's is not made.
  if (engines_ != nullptr && engines_->IsClockHeld()) return;
  HoldClock();
  const bool yes = AskYesNo(EngineName() + " " + GetMessageText(msg::M_DOUBLING_OFFERED));
  // A game that ended while the box was up stays as it ended.
  if (!GameEndedMeanwhile()) {
    if (yes) {
      RatedGame().DoubleStake(RatedGameHooks::kEngineDoubled);
      game_.AttachToLastMove(EngineName() + " " + GetMessageText(msg::M_DOUBLED));
    } else {
      Resign();
    }
  }
  ReleaseClock();
}

void GameOffers::OnEngineOffersDraw() {
  if (!EngineTakesPart()) return;
  Coach().OnDrawOffer();
  std::string question;
  if (app_.talk) {
    question = GetMessageText(msg::M_DRAW_ACCEPTED);
    Coach().SpeakText(true);
  } else {
    question = Coach().GetText();
  }
  // The engine's clock stands while the user reads its offer: the offer comes with its
  // move, which is played once the box has its answer.
  HoldClock();
  // An answer changes nothing of a game that ended while the box was up.
  if (AskYesNo(question) && !GameEndedMeanwhile()) {
    SetResult(kResultDraw);
    if (RatedGame().IsRunning()) RatedGame().GameFinished();
    Coach().OnGameEnd(kResultDraw);
    PauseClock();
  }
  ReleaseClock();
}

bool GameOffers::EngineResigns() {
  if (!EngineTakesPart()) return false;
  // The clocks stand from the moment the engine gives up, while its box is up too.
  PauseClock();
  Coach().OnGameEnd(kResultEngineGivesUp);
  Coach().OnResignation();
  // The box comes over an empty search display, as those of the other ends do: the
  // resigning search's line is of a move that will not be played.
  if (engine_ != nullptr) SearchDisplay().Reset(*engine_);
  WarningBox(app_.talk ? GetMessageText(msg::M_ENGINE_RESIGNS) : Coach().GetText());
  SetResult(kResultEngineGivesUp);
  if (RatedGame().IsRunning()) RatedGame().GameFinished();
  PauseClock();
  return true;
}

void GameOffers::StartRatedGame() {
  if (!EngineTakesPart()) return;
  if (RatedGame().IsRunning() || game_.Cursor().LineEnd() > 1 || game_.Cursor().Lines().Count() > 0) {
    ErrorBox(GetMessageText(msg::M_GAME_ALREADY_STARTED));
    return;
  }
  RatedGame().StartGame();
}

void GameOffers::CancelRatedGame() {
  if (!RatedGame().IsRunning()) return;
  // Leaving the rated mode cancels the engine's search: a move it owes is asked again
  // at the level it played before.
  const bool engineToMove = game_.IsEngineToMove();
  RatedGame().CancelGame();
  if (engineToMove) game_.MoveNow();
}

void GameOffers::SetMatchMode(bool on) {
  GameWindowHost& host = GameHost();
  if (on) {
    host.ClearToolBoxHighlight();
    host.ShowMatchToolBox(true);
    host.SetNormalMode(false);
    host.SetClockShown(true);
    host.SetDisplayUpdates(false);
    host.SetBoardDrivenByMatch(true);
    playing_.enginePlays = true;
    game_.settings.enginePlays = 1;
    playing_.threatenedSqs = false;
    host.SetMenuCheck(kMatchMenuItem, false);
    host.FreezeSearchDisplay(true);
  } else {
    host.ShowMatchToolBox(false);
    host.SetNormalMode(true);
    host.SetClockShown(app_.showClock);
    host.SetDisplayUpdates(true);
    host.ThawSearchDisplay();
  }
  host.RelayoutGameWindow();
}

std::pair<int, int> Board3DSize(int percentX, int percentY, int screenWidth, int screenHeight) {
  return {percentX * screenWidth / 100, percentY * screenHeight / 100};
}

bool Ask3DBoardSize(AppParams& app, int screenWidth, int screenHeight, const AskTwoShortsFn& ask,
                    std::pair<int, int>& size) {
  int16_t x = app.view3DX, y = app.view3DY;
  if (!ask || !ask(GetMessageText(msg::M_3D_BOARD_SIZE), GetMessageTextPlain(msg::M_D3_WIDTH) + " %",
                   kMin3DWidthPercent, kMax3DPercent, x, GetMessageTextPlain(msg::M_D3_HEIGHT) + " %",
                   kMin3DHeightPercent, kMax3DPercent, y))
    return false;
  app.view3DX = x;
  app.view3DY = y;
  size = Board3DSize(x, y, screenWidth, screenHeight);
  return true;
}

}  // namespace zh
