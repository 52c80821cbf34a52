// Engine-against-engine matches on the game window: a series of games played by the
// tournament controller, each stored in the engine-match database, with the score in
// the window's title.
#include <algorithm>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "shell/message_ids.h"
#include "core/info_box.h"
#include "core/rules/position.h"
#include "core/services.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "engines/engine_wait.h"
#include "engines/game/byte_guard.h"
#include "engines/game/game_manager.h"
#include "engines/tournament/tournament_controller.h"

namespace zh {

namespace {

constexpr uint32_t kNameWaitMs = 1000;
// The stop bitmap of the loops' tool button.
constexpr int kMatchStopBitmap = 34;

// Today as a header date: year from bit 9, month bits 5-8, day bits 0-4.
uint32_t Today() {
  const std::time_t now = static_cast<std::time_t>(Clock().WallTime());
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint32_t>(local.tm_year + 1900) << 9 | static_cast<uint32_t>(local.tm_mon + 1) << 5 |
         static_cast<uint32_t>(local.tm_mday);
}

// Tenths of a ply as "t/10.t%10".
std::string Tenths(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

}  // namespace

void GameManager::SetTournamentRunner(TournamentRunner* runner) {
  if (!givenTournament_) givenTournament_ = tournament_;
  runner_ = runner;
  tournament_ = runner ? runner : givenTournament_;
}

int32_t GameManager::OnMatchStopButton(std::intptr_t) {
  // The button belongs to the match loops: another job of the runner (a tournament)
  // is not theirs to stop.
  if (!compCompRunning_ && !deviceMatchRunning_) return 0;
  if (runner_ && runner_->IsRunning()) runner_->PressStop();
  return 0;
}

bool GameManager::MatchStopped() const {
  const bool runnerStopped = runner_ && runner_->StopRequested();
  if (deviceMatchRunning_) return deviceMatchStopped_ || runnerStopped;
  return compCompRunning_ && (tournamentStopped_ || runnerStopped);
}

int32_t GameManager::OnDeviceMatchStop(std::intptr_t) {
  if (deviceMatchRunning_) StopDeviceMatch(true);
  return 0;
}

void GameManager::MarkBookExits(int whiteExit, int blackExit, bool tournament) {
  if (whiteExit < 0 || blackExit < 0) return;
  GameCursor start(*cursor_);
  start.GoToPly(0);
  const std::string out = " " + GetMessageText(msg::M_MATCH_OUT_OF_BOOK);
  if (std::abs(whiteExit - blackExit) == 1 || tournament) {
    AttachToMove(start, GetMessageText(msg::M_MATCH_BOTH_ENGINES) + out, std::max(whiteExit, blackExit), false);
    return;
  }
  AttachToMove(start, GetMessageText(msg::M_MATCH_WHITE_ENGINE) + out, whiteExit, false);
  AttachToMove(start, GetMessageText(msg::M_MATCH_BLACK_ENGINE) + out, blackExit, false);
}

bool GameManager::SingleGameIsOver() const {
  // No move to play at the cursor (mate, stalemate), or a result at the end of the line.
  if (!cursor_->GetPosition().HasLegalMoves()) return true;
  const bool atEnd = cursor_->Lines().Count() == 0 && cursor_->Ply() >= cursor_->LineEnd();
  return atEnd && (resultCode_ != kNoResult || game_->header.GetResult() != kNoResult);
}

void GameManager::StartReturnGame(int exitPly) {
  // The moves up to the exit, alone: no comment, mark or variation of the first game
  // (its end's comment least of all) goes with them. The start position stays.
  cursor_->Rewind();
  struct Step {
    int from, to, promotion;
  };
  std::vector<Step> steps;
  const int end = std::min(exitPly, cursor_->LineEnd());
  for (int ply = 0; ply < end; ++ply) {
    const GameMove* move = cursor_->GetMove(ply);
    if (!move) break;
    steps.push_back({move->from, move->to, move->promotion});
  }
  cursor_->ClearGame();
  for (const Step& step : steps)
    if (cursor_->AddMove(step.from, step.to, step.promotion, 2) != 0) break;
}

void GameManager::RunCompCompGame(int engineA, int engineB, int games, bool alternate, int tournamentValue,
                                  bool tournament, int firstGame, const std::string& tournamentName,
                                  Database* positions) {
  // A single game goes on with the game on the board: when that game is over, the
  // match has no move to ask for and keeps the game as it stands.
  if (games == 1 && SingleGameIsOver()) {
    InfoBox(GetMessageText(msg::M_MATCH_GAME_OVER));
    return;
  }
  if (settings.moveListTutor) Window().ToggleMoveListTutor();
  const bool savedRecordEvals = settings.recordEvals;
  if (engineA != engineB) settings.recordEvals = true;
  // A settings sync during the match keeps the evaluations recorded.
  ByteGuard holdEvals(recordEvalsHeld_);
  Window().SetTutorSwitch(false);
  if (!runner_) return;
  TournamentRunner& runner = *runner_;
  if (games > 1) {
    if (FinishWithResult() == 0) return;
    Coach().HoldChatter(true);
    NewGame();
    Coach().HoldChatter(false);
  }
  // The window goes into its match mode before the job takes it, so that the job's
  // tool box comes back to the match's when the job ends.
  Window().SetMatchMode(true);
  if (!BeginProcess("CompComp")) {
    Window().SetMatchMode(false);
    return;
  }
  // An earlier job's last word (a series' count, say) is not this match's.
  Window().ShowMessageLine(std::string());
  DatabaseManager* databases = CurrentDatabaseManager();
  TQFileDatabase* database = databases ? databases->OpenConfiguredDatabase(1) : nullptr;
  if (!database && games > 1) {
    ErrorBox(GetMessageText(msg::M_MATCH_DATABASE_NOT_OPENED));
    EndProcess();
    Window().SetMatchMode(false);
    settings.recordEvals = savedRecordEvals;
    return;
  }
  // Announced only once the match really starts (no second process, a database to keep it).
  Coach().AnnounceEngineGame();
  const CallbackLink stopButton = CallbackLink::Bind<GameManager, &GameManager::OnMatchStopButton>(this);
  Window().AddToolButton(kMatchStopBitmap, stopButton);
  ByteGuard matchRunning(compCompRunning_);
  Window().SetDisplayUpdates(false);
  const int level = runner.LevelType(engineA);
  if (level > 6 && level != 8) {
    ErrorBox(GetMessageText(msg::M_MATCH_TIME_CONTROL_BAD));
    games = 0;
  } else if (engineA != engineB) {
    runner.CopySettings(engineA, engineB);
  }
  // A freshly loaded engine may not have told its name yet: one wait of at most 1 s.
  if (runner.PlayerName(engineA).empty() || runner.PlayerName(engineB).empty())
    WaitUntil([&] { return !runner.PlayerName(engineA).empty() && !runner.PlayerName(engineB).empty(); },
              DeadlineIn(kNameWaitMs));
  const std::string names[2] = {runner.PlayerName(engineA), runner.PlayerName(engineB)};
  const std::string demoTitle = GetMessageText(msg::M_MATCH_DEMO_TITLE);
  Window().SetTitle(settings.demo ? demoTitle : names[0] + " - " + names[1]);
  tournamentStopped_ = 0;
  runner.Begin(tournamentValue);
  if (tournament) runner.gameCounter = firstGame - 1;
  // The games of the positions' database from the first game on, each two games of the
  // match from one of them.
  if (tournament && positions) runner.LoadStartPositions(*positions);
  DisableBoardInput();

  const bool sameEngine = engineA == engineB;
  const bool sameBooks = runner.SameBooks(engineA, engineB);
  int wins[2] = {0, 0}, draws = 0, decided = 0;
  int bookExit[2] = {-1, -1};
  std::string score;  // the score line, once a game has counted
  int started = 0;
  for (int i = 0; i < games && !tournamentStopped_ && !runner.StopRequested(); ++i) {
    ++started;
    // With alternating colours the engines change places after each game, so the
    // white engine is always engineA here; `whiteIsFirst` names it.
    const bool whiteIsFirst = (i % 2 == 0) || !alternate || sameEngine;
    bool returnGame = false;
    if (games > 1) {
      runner.ResetTimeTables();
      ResetEvalWatch();
      runner.SetNewGame();
      if (i % 2 == 0 || !alternate || sameEngine || (!sameBooks && !tournament) || bookExit[0] < 0 ||
          bookExit[1] < 0) {
        cursor_->ClearGame();
        game_->SetStandardStart();
        cursor_->ToStartPosition();
        if (tournament) {
          runner.SetNextStart(std::max(0, firstGame - 1) + i / 2);
          runner.SetUpNextStart(*cursor_);
        }
        if (i > 0) Window().ShowMessageLine(GetMessageText(msg::M_GAME_WORD) + " #" + std::to_string(i + 1));
      } else {
        returnGame = true;
        StartReturnGame(std::min(bookExit[0], bookExit[1]));
        Window().ShowMessageLine(GetMessageText(msg::M_MATCH_RETURN_GAME) + "  (" + std::to_string(i + 1) + ".)");
      }
    }
    runner.NoteStartBoard(*cursor_);
    const int first = whiteIsFirst ? 0 : 1;
    game_->header.white = TQPlayer::FromText(names[first]);
    game_->header.black = TQPlayer::FromText(names[1 - first]);
    game_->header.SetRound(i + 1);
    game_->header.SetDate(Today());
    // The opening is classified when the game is over; the last game's is not this one's.
    game_->header.SetEco(0);
    game_->header.tournament = TQTournament();
    if (!tournamentName.empty()) {
      int16_t round = 0, subRound = 0;
      game_->header.tournament = TQTournament(tournamentName, static_cast<int>(Today() >> 9), round, subRound);
    }
    UpdateViews(true);
    gameModified = 0, changedByJob_ = 0;
    engineSideAssigned_ = 0;
    resultCode_ = kNoResult;
    game_->header.SetResult(kNoResult);
    engineMoves_ = 0;
    Engine().ResetClocks(IsBlackToMove() ? 1 : 0);

    const int result = runner.PlayEngineGame(*this, engineA, engineB);
    if (result != kNoResult) {
      SetGameResult(result);
      if (result == kDraw) AttachToMove(*cursor_, GetMessageText(msg::M_MATCH_DRAW), -1, false);
    }
    if (!returnGame) {
      bookExit[0] = runner.BookExitPly(0);
      bookExit[1] = runner.BookExitPly(1);
      if (alternate && games > 1 && !sameEngine) {
        if (board_ && !settings.demo) Window().FlipBoard();
        MarkBookExits(bookExit[0], bookExit[1], tournament);
      }
    }
    if (database && games > 1) {
      const bool isDecided = resultCode_ != kNoResult;
      if (!isDecided) game_->header.SetResult(kNoResult);
      if (isDecided) {
        ++decided;
        // Each decided game counts for the engine named on its winning side.
        if (resultCode_ == kDraw)
          ++draws;
        else if (resultCode_ == kWhiteWon)
          ++wins[first];
        else if (resultCode_ == kBlackWon)
          ++wins[1 - first];
      }
      score = names[0] + " - " + names[1] + "      " + std::to_string(wins[0]) + ":" + std::to_string(wins[1]) +
              ",   " + std::to_string(draws) + " " + GetMessageText(msg::M_MATCH_DRAWS);
      Window().SetTitle(settings.demo ? demoTitle : score);
      ClassifyEco();
      AnnotationSet* own = game_->body.GetGameAnnotations();
      const AnnotationSet kept = own ? *own : AnnotationSet();
      game_->body.AddGameComment("W=" + Tenths(runner.AverageDepthTenths(0)) + " ply, B=" +
                                 Tenths(runner.AverageDepthTenths(1)) + "ply");
      if (isDecided) {
        if (database->AppendGame(*game_) != 0) {
          ErrorBox(GetMessageText(msg::M_MATCH_GAME_NOT_SAVED));
        } else {
          database->FlushAll();
          Window().RefreshDatabaseList(database->BasePath());
        }
        if (!settings.demo) LearnFromGame(engineA, engineB);
      }
      if (AnnotationSet* after = game_->body.GetGameAnnotations()) *after = kept;
    }
    if (settings.readNota) Coach().StopAllSounds();
    if (alternate && !sameEngine) std::swap(engineA, engineB);
  }
  runner.End();
  // A game stopped in the middle has no side to move: no clock runs on for either side
  // (a running one would flag the ended game).
  if (started > 0) Engine().StopClockAtGameEnd();
  // The match's button goes with the match.
  Window().RemoveToolButton(kMatchStopBitmap, stopButton);
  EndProcess();
  Window().SetMatchMode(false);
  if (database) databases->Release(database);
  EnableBoardInput();
  Window().SetTutorSwitch(settings.tutor);
  Window().SetDisplayUpdates(true);
  settings.recordEvals = savedRecordEvals;
  gameModified = 0, changedByJob_ = 0;
  // The match's bar goes with the match: its final score stays in sight in a box
  // (not while the program closes: nothing may hold its end up).
  if (!score.empty() && !settings.demo && !ApplicationFlags().quitRequested) InfoBox(score);
}

}  // namespace zh

namespace zh {

namespace {

// An opponent of the "Rebel" family: the name starts with it within its first four
// characters.
bool IsRebelName(const std::string& name) {
  const size_t at = name.find("Rebel");
  return at != std::string::npos && at < 4;
}

}  // namespace

void GameManager::RunDeviceMatch(bool useStartPositions, Database* positions, int firstGame, bool continuing,
                                 bool saveGames, const std::string& opponent, const std::string& title) {
  if (!Engine().SupportsDeviceOpponent()) {
    ErrorBox(GetMessageText(msg::M_DEVMATCH_NO_AUTOPLAYER));
    return;
  }
  if (!runner_) return;
  TournamentRunner& runner = *runner_;
  deviceMatchStopped_ = 0;
  deviceGameLeft_ = 0;
  Window().SetDisplayUpdates(false);
  Window().SetTutorSwitch(false);
  Window().SetMatchMode(true);
  if (!BeginProcess("Autoplayer")) {
    Window().SetMatchMode(false);
    Window().SetDisplayUpdates(true);
    return;
  }
  Window().ShowMessageLine(std::string());
  // The search display's stop, the job's stop and the tool button end the match after
  // its game.
  const CallbackLink searchStop = Window().SearchStopLink();
  Window().SetSearchStopLink(CallbackLink::Bind<GameManager, &GameManager::OnDeviceMatchStop>(this));
  Window().SetJobStopLink(CallbackLink::Bind<GameManager, &GameManager::OnDeviceMatchStop>(this));
  const CallbackLink stopButton = CallbackLink::Bind<GameManager, &GameManager::OnMatchStopButton>(this);
  Window().AddToolButton(kMatchStopBitmap, stopButton);
  // The runner alone starts the engine: a device move must not start it again.
  const uint8_t savedEnginePlays = settings.enginePlays;
  settings.enginePlays = 0;
  deviceMatchRunning_ = 1;
  runner.Begin(0);
  DeviceMatchSetup& setup = DeviceSetup();
  bool withStarts = false, setupOpenings = false;
  if (useStartPositions && positions) {
    // The set-up serves the openings when it can; otherwise the runner's start positions.
    setupOpenings = setup.BeginMatch(firstGame - 1);
    withStarts = setupOpenings || runner.LoadStartPositions(*positions) > 0;
    if (withStarts) runner.gameCounter = firstGame - 1;
  }

  // A freshly loaded engine may not have told its name yet: one wait of at most 1 s.
  if (Engine().EngineName().empty())
    WaitUntil([&] { return !Engine().EngineName().empty(); }, DeadlineIn(kNameWaitMs));
  const std::string engineName = !deviceEngineName_.empty() ? deviceEngineName_ : Engine().EngineName();
  const int engineColour = deviceEngineColour_;
  const int gamesAsked = deviceMatchGames_;
  // The choice holds for this match only.
  deviceEngineColour_ = 2;
  deviceEngineName_.clear();
  deviceMatchGames_ = 0;
  const std::string opponentName = opponent.empty() ? settings.userFullName : opponent;
  const bool rebel = IsRebelName(opponentName);
  LogLine(GetMessageText(msg::M_DEVMATCH_VS) + " " + opponentName);
  const std::string matchTitle =
      !title.empty() ? title : GetMessageText(msg::M_DEVMATCH_TITLE) + "=" + Engine().LevelDescription() + ". ";
  DisableBoardInput();

  // Only a decided game counts for a side; a game that ended without a result (the
  // device's line gone, a time-out without a verdict) is counted apart.
  int engineWins = 0, opponentWins = 0, draws = 0, unfinished = 0;
  int startPly = 0;
  for (int k = 1; !deviceMatchStopped_ && !runner.StopRequested() && (gamesAsked <= 0 || k <= gamesAsked); ++k) {
    Engine().CancelSearch();
    deviceMatchStop_ = 0;
    if (withStarts) {
      if (k % 2 == 1) {
        NewGame();
        if (!setupOpenings) {
          runner.SetUpNextStart(*cursor_);
        } else if (!setup.LoadNextOpening(*positions, *this)) {
          deviceMatchStopped_ = 1;
          break;
        }
        startPly = cursor_->LineEnd();
        cursor_->GoToPly(startPly);
        engineSide_ = IsBlackToMove() ? 1 : 0;
      } else {
        // The same line again, its moves alone: nothing of the odd game's end comes with them.
        StartReturnGame(startPly);
        engineSide_ = IsBlackToMove() ? 0 : 1;
        runner.ResetTimeTables();
        ResetEvalWatch();
      }
      Window().ShowMessageLine(GetMessageText(msg::M_DEVMATCH_SETUP) + " " + std::to_string(k));
      setup.SetUpOnDevice(*this);
    } else {
      if (!(continuing && k == 1)) NewGame();
      engineSide_ = engineColour == 2 ? (k - 1) & 1 : engineColour;
    }
    engineSideAssigned_ = 1;
    enginePlaysSide_ = 1;
    game_->header.SetDate(Today());
    game_->header.SetRound(k);
    int16_t round = 0, subRound = 0;
    game_->header.tournament = TQTournament(matchTitle, static_cast<int>(Today() >> 9), round, subRound);
    if (!settings.town.empty()) game_->header.tournament.SetPlace(settings.town);
    const std::string& whiteName = engineSide_ == 0 ? engineName : opponentName;
    const std::string& blackName = engineSide_ == 0 ? opponentName : engineName;
    game_->header.white = TQPlayer::FromText(whiteName);
    game_->header.black = TQPlayer::FromText(blackName);
    gameModified = 1;
    resultCode_ = kNoResult;
    game_->header.SetResult(kNoResult);
    UpdateViews(true);

    int result = kNoResult;
    if (!deviceMatchStopped_) {
      RefreshBookMoves(true);
      result = runner.PlayDeviceGame(*this, k, continuing && k == 1, rebel, saveGames);
    }
    const std::string game = GetMessageText(msg::M_DEVMATCH_GAME) + std::to_string(k);
    if (result == kDraw) {
      LogLine(game + ": " + GetMessageText(msg::M_DEVMATCH_DRAW));
      ++draws;
    } else if (result == kWhiteWon || result == kBlackWon) {
      const bool engineWon = (result == kWhiteWon) == (engineSide_ == 0);
      LogLine(game + ": " + (engineWon ? engineName : opponentName) + " " + GetMessageText(msg::M_DEVMATCH_WINS));
      ++(engineWon ? engineWins : opponentWins);
    } else {
      LogLine(game + ": " + GetMessageText(msg::M_DEVMATCH_UNEXPECTED));
      ++unfinished;
    }
    std::string score = engineName + " - " + opponentName + ":   " + std::to_string(engineWins) + "-" +
                        std::to_string(opponentWins) + ",  " + std::to_string(draws) + " " +
                        GetMessageText(msg::M_DEVMATCH_DRAWS);
    if (unfinished > 0) score += ",  " + std::to_string(unfinished) + " " + GetMessageText(msg::M_DEVMATCH_UNFINISHED);
    Window().SetTitle(score);
  }
  runner.End();
  // However the match ended, no clock runs on for either side.
  Engine().StopClockAtGameEnd();
  deviceMatchRunning_ = 0;
  deviceMatchStop_ = 0;
  // A device move still on its way (it crossed the stop) finds the engine idle.
  deviceGameLeft_ = 1;
  settings.enginePlays = savedEnginePlays;
  Window().SetSearchStopLink(searchStop);
  Window().RemoveToolButton(kMatchStopBitmap, stopButton);
  EndProcess();
  Window().SetMatchMode(false);
  EnableBoardInput();
  Window().SetTutorSwitch(false);
  Window().SetDisplayUpdates(true);
}

}  // namespace zh
