// What the game manager calls outside engine control: the game window's panels (the
// game window itself is the GameWindowView of engine_views.h), the coach and sounds, the media area, the tournament state, the adjudication
// question and the engine manager. Every class has a null form (its defaults), so the
// game runs headless before any window exists; the windows override what they show.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/rules/eval_value.h"
#include "core/rules/move.h"
#include "core/rules/position.h"
#include "core/rules/variation.h"
#include "core/services.h"
#include "engines/engine_views.h"

namespace zh {

class Database;
class GameCursor;
class TQGame;
class TrainingPayload;

// The settings of the "Playing" and "General" groups that the game manager reads.
struct GameSettings {
  // Mode bytes without keys.
  uint8_t enginePlays = 1;
  uint8_t analysisMode = 0;
  uint8_t bookEdit = 0;
  uint8_t quizMode = 0;
  uint8_t demo = 0;
  // "Playing".
  bool tutor = false;
  bool threatenedSquares = false;
  bool recordTime = false;
  bool recordEvals = false;
  bool checkBook = false;
  bool friendMode = false;
  bool spy = false;
  bool conference = false;
  bool moveListTutor = false;
  int16_t nLines = 1;
  // "General".
  bool sound = false;
  bool talk = false;
  // "Music" and the second music switch ("Cantus").
  bool music = false;
  bool cantus = false;
  bool ecoDisplay = false;
  bool readNota = false;
  bool analClock = false;
  int16_t oneClickLevel = 0;
  int16_t replaySpeed = 4;
  std::string machine;
  std::string town;
  // The user as a player of the game header.
  std::string userSurname;
  std::string userFirstName;
  std::string userFullName;
  // Turns, hints and saving.
  bool savedOnExit = false;
  int16_t hintDepth = 6;
  // The engine's tree learns from decided games.
  bool learning = true;
};

// A text panel with a move-click link: the notation window or the tree window.
class NotationView {
 public:
  virtual ~NotationView() = default;
  virtual bool IsVisible() const { return true; }
  virtual void Reformat(bool full) { (void)full; }
  virtual void UpdateMaterial() {}
  // The tree window: its rebuild (full) and redraw.
  virtual void Update(bool full) { (void)full; }
  virtual void Refresh() {}
  // The tree window: the move just made goes into its tree (before the update).
  virtual void AddGameMove() {}
  // True when the window used the key.
  virtual bool HandleKey(int keyCode) {
    (void)keyCode;
    return false;
  }
  // Called with the window's address after a click on a move.
  CallbackLink moveClick;
  // The tree window's move link: a move to show on the board.
  CallbackLink moveLink;
  // Cleared while a training question was answered wrongly.
  uint8_t training = 1;
};

// The list of book moves.
class BookListView {
 public:
  virtual ~BookListView() = default;
  virtual void ShowBookMoves(const GameCursor& cursor) { (void)cursor; }
  virtual void ClearMoves() {}
  // The selected move; a null move when none.
  virtual Move GetSelectedMove() { return {}; }
  virtual void EnableClicks() {}
  CallbackLink selection;
};

// The move-list tutor panel.
class MoveTutorView {
 public:
  virtual ~MoveTutorView() = default;
  virtual void StopAnalysis() {}
  virtual void ScheduleAnalysis() {}
  virtual void ClearPendingAnalysis() {}
  virtual void ShowLastMove() {}
  virtual void ShowText(const std::string& text) { (void)text; }
  virtual void Clear() {}
  // The hint: the engine's best move as an arrow on the board.
  virtual void PlayBestMove() {}
  // Stops the evaluation and the engine's search; true when the tutor was active.
  virtual bool RestartAnalysis() { return false; }
};

// The coach, the live commentator and the sounds.
class CoachView {
 public:
  virtual ~CoachView() = default;
  virtual void StartGame() {}
  virtual void RemarkAtStart(int engineSide) { (void)engineSide; }
  // True when a remark was made.
  virtual bool RemarkOnOpening() { return false; }
  virtual void CommentOnMove(const Move& move, const Position& position, const Move& lastMove,
                             bool engine) {
    (void)move, (void)position, (void)lastMove, (void)engine;
  }
  virtual void TakeBackRemark() {}
  // An engine-against-engine game or a tournament begins.
  virtual void AnnounceEngineGame() {}
  virtual void MateRemark(bool userWon) { (void)userWon; }
  virtual void StalemateRemark() {}
  virtual void SpeakMove(const Move& move, bool sayFrom) { (void)move, (void)sayFrom; }
  virtual void WarningBeep() {}
  virtual bool SoundsBlocked() const { return false; }
  // The hint of a finished query: its lines for the position, and the opponent's
  // last move (null when none).
  virtual void ShowHint(const Position& position, const EvaluatedVariation& lines, const Move& opponentLast) {
    (void)position, (void)lines, (void)opponentLast;
  }
  virtual void StopAllSounds() {}
  virtual void PlayWave(const std::string& path) { (void)path; }
  // A new game's sound, and the next piece of the background music when none plays.
  virtual void PlayNewGameSound() {}
  virtual void PollMusic() {}
  // The talking coach kept quiet (held) while a match starts its first game.
  virtual void HoldChatter(bool held) { (void)held; }
};

// The area below the board: videos and pictures of a move.
class MediaArea {
 public:
  virtual ~MediaArea() = default;
  // `description` is the move's text about the video (display text), empty when none.
  virtual void PlayVideo(const std::string& path, const std::string& description) { (void)path, (void)description; }
  virtual void ShowPicture(const std::string& path) { (void)path; }
};

// The tournament controller and the rated game as the game manager sees them.
class TournamentState {
 public:
  virtual ~TournamentState() = default;
  virtual bool IsRunning() const { return false; }
  virtual void SetRunningGame(uint8_t running) { (void)running; }
  virtual bool IsRatedGame() const { return false; }
  virtual void RatedGameFinished() {}
  virtual void EngineMoved(const GameCursor& cursor) { (void)cursor; }
};

// The game-attributes dialog before a save into `database`: 1 OK, 0 Cancel.
class GameAttributesAsker {
 public:
  virtual ~GameAttributesAsker() = default;
  virtual int Ask(TQGame& game, Database* database, const std::string& user, const std::string& title,
                  bool replace) {
    (void)game, (void)database, (void)user, (void)title, (void)replace;
    return 1;
  }
};

// The position trees of the engines' books learning a finished game: `engine` is 0
// for the current engine object, else the pool index + 1; `side` 0 white, 1 black.
class TreeLearner {
 public:
  virtual ~TreeLearner() = default;
  virtual void Learn(const TQGame& game, int engine, int side) { (void)game, (void)engine, (void)side; }
};

// Asks the user to adjudicate an unfinished game. Answers 1 after OK with the chosen
// result code in `code`, 0 after Cancel with `code` unchanged.
class AdjudicationAsker {
 public:
  virtual ~AdjudicationAsker() = default;
  virtual int Ask(int outlook, int32_t& code) {
    (void)outlook, (void)code;
    return 0;
  }
};

// The engine manager and the current engine object, as far as the game plays them.
class GameEngineControl {
 public:
  virtual ~GameEngineControl() = default;
  virtual bool HasEngine() const { return false; }
  // The move the engine has chosen.
  virtual Move GetEngineMove() { return {}; }
  virtual void StartEngineMove(const GameCursor& cursor) { (void)cursor; }
  virtual void StartPondering() {}
  virtual void CancelSearch() {}
  // The search display shows no search, as at the start of one.
  virtual void ClearSearchDisplay() {}
  virtual void SelectEngine(int index) { (void)index; }
  virtual void SearchGame(const GameCursor& cursor) { (void)cursor; }
  virtual void SwitchClock(int ply) { (void)ply; }
  virtual void PauseClock() {}
  // The game has its result: the clock pauses and marks no side as running.
  virtual void StopClockAtGameEnd() { PauseClock(); }
  // A new game's clocks; `side` is the side to move first (1 black).
  virtual void ResetClocks(int side) { (void)side; }
  // A loaded game's stored move times (hundredths, one per ply) fill the clock.
  virtual void FillClockFromGame(std::span<const int32_t> times) { (void)times; }
  // The game is back at `ply` from the ply after it: that ply's clock runs on from the
  // taken-back move's time.
  virtual void TakeBackClock(int ply) { (void)ply; }
  // The game is back at `ply`: the clock is set at the start of that ply's move, both
  // clocks showing each side's time there; with `run` the side to move's clock runs
  // from there, else it stands.
  virtual void ClockBackToPly(int ply, bool run = false) {
    (void)ply, (void)run;
    PauseClock();
  }
  // The game is taken back to `ply` from where its clock counts: every second each
  // side has used stays charged to it (the side to move's share is its move's time so
  // far); with `run` the side to move's clock runs, else it stands.
  virtual void TakeBackKeepingTime(int ply, bool run) { ClockBackToPly(ply, run); }
  // The engine's move did not go into the game: the clocks are as the move found them
  // and stand.
  // True when a clock ran before the engine was asked.
  virtual bool EngineMoveRefused() {
    PauseClock();
    return false;
  }
  virtual void ResumeClock() {}
  // Around a box the program raises: no clock runs while it is up, and the clock runs
  // on after it only when it ran before it or was asked to meanwhile.
  virtual void HoldClock() { PauseClock(); }
  virtual void ReleaseClock() {}
  // The clock runs (for either side).
  virtual bool IsClockRunning() const { return false; }
  virtual void AddExtraTime(int side) { (void)side; }
  // Hundredths of a second the running clock has counted for this move.
  virtual int32_t GetElapsed() const { return 0; }
  virtual std::string EngineName() const { return {}; }
  virtual std::string LevelDescription() const { return {}; }
  virtual int LevelType() const { return 4; }
  virtual bool IsInputLocked() const { return false; }
  virtual bool IsSelfDriven() const { return false; }
  // Every loaded engine of the current engine object can play a device opponent.
  virtual bool SupportsDeviceOpponent() const { return false; }
  virtual void SaveGameParams() {}
  virtual void RestoreGameParams() {}
  // The engine's latest score from its own side, with the depth the engine reported
  // as its second number; false (and `score` unchanged) when it has none.
  virtual bool GetScore(EvalValue& score) const {
    (void)score;
    return false;
  }
  // The tactics quiz's alert is on and its last decision played a tactic.
  virtual bool HasQuizTactic() const { return false; }
  // The engine object is inside its search start (its move came from the book).
  virtual bool IsStartingSearch() const { return false; }
  // Turns and queries: the search and its four blocking bytes, the best move so far,
  // the search stopped so that the engine plays what it has, a search of a position,
  // the client link bound to the game manager's engine move again.
  virtual bool IsSearching() const { return false; }
  virtual bool IsBlocked() const { return false; }
  // The search runs on the opponent's time: for the reply it expects, or on that reply.
  virtual bool IsOnOpponentsTime() const { return false; }
  // The engine was asked for its move at `ply` of the game and has not moved yet.
  virtual bool IsAskedToMoveAt(int ply) const {
    (void)ply;
    return false;
  }
  // That search started from `position`: the search for the expected reply searches
  // it, the one on that reply the position after it.
  virtual bool ThinksOnOpponentsTimeFrom(const Position& position) const {
    (void)position;
    return false;
  }
  virtual bool HasBestMove() const { return false; }
  virtual void StopSearch() {}
  virtual void SearchPosition(const Position& position) { (void)position; }
  virtual void BindMoveLink() {}
  // A query of `depth` plies: kind 0 threat (from the position), 1 hint, 2 best-move
  // arrow (from the game). Its end calls GameManager::OnQueryResult; the first move of
  // its first line is asked for then. False when no query started and no answer will
  // come (no engine, or a query still runs).
  virtual bool StartQuery(const GameCursor& cursor, int kind, int depth) {
    (void)cursor, (void)kind, (void)depth;
    return false;
  }
  virtual bool IsQueryRunning() const { return false; }
  // The query's engine plays what it has found so far.
  virtual void StopQuery() {}
  virtual Move QueryFirstMove() { return {}; }
  // Line n of the query's last answer; an empty line when absent.
  virtual EvaluatedLine QueryLine(int n) {
    (void)n;
    return EvaluatedLine{Variation(), EvalValue{kEvalNone, 0, 0}};
  }
  // A user move ends a running probe and query without an answer; true when the
  // query was running (the game gives its views back).
  virtual bool EndQueries() { return false; }
  // The friend mode's new strength level after a decided game.
  virtual void SetHandicapStrength(int level) { (void)level; }
  // Counts a decided game in the friend statistics; answers the new strength level.
  virtual int CountFriendGame(int outcome) {
    (void)outcome;
    return 0;
  }
};

}  // namespace zh
