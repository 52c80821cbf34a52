// The game on the game window: the game and its cursor, the user's moves from the
// board and the keyboard, the engine's moves, the end of the game, the result,
// replay, take-back, variations and the marks of each move. Runs headless; windows
// and the engine manager are reached through the interfaces of game_views.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/board_marks.h"
#include "core/rules/move.h"
#include "core/rules/movelist.h"
#include "core/rules/symbols.h"
#include "core/services.h"
#include "engines/device_match_setup.h"
#include "engines/game/game_end_tester.h"
#include "engines/game/game_views.h"
#include "engines/game/keyboard_move_entry.h"

namespace zh {

class BoardWindow;
class Database;
struct BackgroundSearchJob;
class TournamentRunner;
struct SquareList;
class GameCursor;
class TQGame;

// Result codes beside kBlackWon, kDraw, kWhiteWon and kNoResult, resolved against the
// engine's side.
enum EngineResultCode : int32_t {
  kEngineWins = 33,
  kUserWins = 34,
};

class GameManager {
 public:
  // The pieces the game manager talks to; each null entry gets its null form.
  struct Links {
    GameWindowView* window = nullptr;
    CoachView* coach = nullptr;
    MediaArea* media = nullptr;
    TournamentState* tournament = nullptr;
    AdjudicationAsker* adjudication = nullptr;
    GameEngineControl* engine = nullptr;
    GameAttributesAsker* attributes = nullptr;
    TreeLearner* learner = nullptr;
    // Puts the settings' database and list names back to their defaults.
    std::function<void()> resetFileNames;
    // Makes the board's piece set of a style ready in the program's cache.
    std::function<void(int style)> pickPieceSet;
  };

  GameManager();
  explicit GameManager(const Links& links);
  ~GameManager();
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;

  GameSettings settings;
  // New settings; what a running loop holds (the evaluations an engine match records,
  // the engine kept from a device match's moves) stays.
  void ApplySettings(const GameSettings& fresh);

  // The one-line message below the board.
  void ShowMessageLine(const std::string& text) { Window().ShowMessageLine(text); }

  // Binding.
  void SetBoard(BoardWindow* board);
  // The game window's view; null: the null form.
  void SetWindow(GameWindowView* window) { window_ = window ? window : &nullWindow_; }
  void SetNotationWindow(NotationView* window);
  void SetTreeNotationWindow(NotationView* window);
  void SetBookListWindow(BookListView* window);
  void SetMoveTutorWindow(MoveTutorView* window) { moveTutor_ = window; }
  MoveTutorView* MoveTutorWindow() const { return moveTutor_; }

  TQGame& Game() { return *game_; }
  GameCursor& Cursor() { return *cursor_; }
  const MoveList& LegalMoves() const { return legalMoves_; }
  const BoardMarks& Marks() const { return marks_; }
  KeyboardMoveEntry& Keyboard() { return keyboard_; }
  int32_t ResultCode() const { return resultCode_; }
  // The game has come to its end (mate, stalemate, a draw, a resignation, a flag fall,
  // an adjudication) and the cursor stands at that end or after it in the game's line:
  // the engine plays, holds and thinks no more until a move goes in before the end or
  // another game starts.
  bool IsGameOver() const;
  int16_t EngineMoves() const { return engineMoves_; }
  int32_t EngineSide() const { return engineSide_; }

  // Starts a new game from the start position (or `start` when given).
  void NewGame(const Position* start = nullptr);

  // User moves.
  int32_t OnPieceLifted(std::intptr_t board);
  int32_t OnButtonUp(std::intptr_t board);
  int32_t OnBoardMove(std::intptr_t board);
  int32_t OnBookListMove(std::intptr_t list);
  void PlayMove(const Move& move);
  // A move from a device's board. After a device match the game it left waits for the
  // user: a device move that crossed the match's stop goes in, but the engine neither
  // answers it nor starts a clock.
  void PlayDeviceMove(const Move& move);
  void AfterMove(int from, int to, int promotion);
  // Asked for the promotion piece of a user move (type 2-5; 0 when unbound).
  CallbackLink promotionLink;
  // Asked which variation to follow while replaying; 0xFFFF when unbound.
  CallbackLink variationLink;
  // Answers the cursor's question when a move is entered in the middle of the game
  // (the cursor's variation-choice bits; unbound: a new variation).
  CallbackLink ownerLink;

  // Views and state.
  void UpdateViews(bool full);
  void RestartAnalysis();
  // The evaluation watch follows the cursor's ply; a new or loaded game resets it.
  void UpdateEvalWatch();
  void ResetEvalWatch();
  // A loaded game's stored evaluations and move times go to the profile and the clock.
  void LoadStoredEvalsAndTimes();
  int RefreshBookMoves(bool force);
  void RedrawBoardWithMarks();
  void RebuildLegalMoves();
  void EnableBoardInput();
  void DisableBoardInput();
  bool IsBlackToMove() const;
  bool IsEngineInGame() const { return enginePlaysSide_ != 0; }
  // The engine's clock keeps the time of the user's ply when the engine starts its
  // move: in engine-plays mode, rated games included (the user's clock runs down there
  // as in any game). In an engine match no user moves:
  // each engine object records its own think times, which must not be overwritten.
  // A device match records the device's time for its moves as the user's.
  bool RecordsPlyTime() const {
    return (settings.enginePlays && !tournament_->IsRunning()) || deviceMatchRunning_;
  }
  bool IsEngineToMove() const;
  void AssignEngineSide(int side);
  bool EngineSideAssigned() const { return engineSideAssigned_ != 0; }
  // After a change of engine: the engine's side again (the header names the new
  // engine) and the notation shows it.
  void ReassignEngineSide();
  // After a change of level: a game under way notes the new level at its move (the
  // header keeps the level it was begun at); one without moves begins at it.
  void NoteLevelChange();
  // After the user dialog: the header's player names again (the user's side takes the
  // new name), and the notation shows them.
  void UpdatePlayerNames();
  // The flag of the rated game (false when there is none).
  bool IsRatedGame();
  // Closing the window: whether the running game counts (a rated game), and whether
  // the user lets it go.
  bool GameCounts();
  bool MayAbandonGame();
  void StopTournamentGame(bool flag);
  void StopDeviceMatch(bool flag);
  // Tool button 34 of both match loops: the runner stops the match after this game;
  // it acts only while one of the two loops plays (never on a tournament's games).
  int32_t OnMatchStopButton(std::intptr_t = 0);
  // The search display's stop in a device match.
  int32_t OnDeviceMatchStop(std::intptr_t = 0);
  bool IsDeviceMatchRunning() const { return deviceMatchRunning_ != 0; }
  // The next device match's engine: its colour when no start positions are used (0
  // White, 1 Black, 2 both in turn) and its name in the games (empty: its own).
  void SetDeviceMatchPlayer(int engineColour, std::string engineName) {
    deviceEngineColour_ = engineColour;
    deviceEngineName_ = std::move(engineName);
  }
  // The next device match ends after this many games (0: when it is stopped).
  void SetDeviceMatchGames(int games) { deviceMatchGames_ = games; }
  void SetDeviceMatchRunning(bool on) { deviceMatchRunning_ = on; }
  // A device reported a position (cleared by NewGame).
  void OnDevicePosition() { devicePosition_ = 1; }
  uint8_t DevicePosition() const { return devicePosition_; }
  void ClearDevicePosition() { devicePosition_ = 0; }

  // Engine moves, the timer, keys and the end of the game.
  int32_t OnEngineMove(std::intptr_t engine = 0);
  int PlayEngineMove(const Move& move, uint8_t& played);
  void SetHoldEngineMove(bool flag);
  void SetHoldOnly(bool flag) { holdEngineMove_ = flag; }
  void StorePendingMove(const Move& move);
  void PlayPendingEngineMove();
  bool IsMovePending() const { return movePending_ != 0; }
  // A flag fell: the side to move's, or with 1 (the engine manager's
  // kFlagOfSideNotToMove) the other side's.
  int32_t OnTimeOver(std::intptr_t flagged = 0);
  int CheckGameEnd(bool showMessage, bool setResult);
  int32_t OnNotationClick(std::intptr_t window);
  void OnTimer();
  int KeyInput(int keyCode);
  // The engine's host ended while it was to move: the board takes input again.
  void OnEngineEnded();
  // The engine was asked to move and no engine is loaded to search it: the user is
  // told once a game, and the board takes input again.
  void OnNoEngineMove();

  // Results and adjudication.
  void SetGameResult(int32_t code);
  int FinishWithResult();
  int AdjudicateIfDue();
  int RunAdjudicationDialog(int outlook, int32_t& code);
  bool IsGameWorthSaving(bool savedOnExit) const;
  // An analysis job wrote into the game: it counts as changed, and the autosave keeps
  // it before another game replaces it, as a game played against the engine.
  void MarkChangedByJob() { gameModified = 1, changedByJob_ = 1; }

  // Replay, take-back, variations and annotations.
  void ReplayForward();
  void StepForward();
  // One ply back: browsing (the clock stands while browsed back and runs again when
  // the game's end is reached again), or the user's take-back (the clocks show each
  // side's time at that ply and the user's clock runs from there).
  void TakeBackMove();
  void TakeBackByUser();
  // The tutor's take back: the clock is taken back with the move, not kept.
  void ClearTakeBackMark() { clockKeptTakeBack_ = 0; }
  // The game window's display updates and palette, for dialogs over the game.
  void SetDisplayUpdates(bool on) { Window().SetDisplayUpdates(on); }
  void ReapplyPalette() { Window().ReapplyPalette(); }
  void GotoPly(int ply);
  void GotoPlyDialog();
  void GotoStart() { GotoPly(0); }
  void GotoEnd();
  void GotoVariationStart();
  void AutoReplay();
  // The replay loop's wait in steps of 50 ms; -1 ends the loop.
  void SetReplayDelay(int16_t delay) { replayDelay_ = delay; }
  // While AutoReplay runs; StopAutoReplay ends it after the step under way (Escape).
  bool IsAutoReplaying() const { return autoReplaying_ != 0; }
  void StopAutoReplay() { replayDelay_ = -1; }
  int16_t ReplayDelay() const { return replayDelay_; }
  void DeleteVariation();
  void PromoteVariation();
  void AttachToLastMove(const std::string& text);
  void AttachToMove(GameCursor& cursor, const std::string& text, int offset, bool flag);
  void SetMoveSymbol(GameCursor& cursor, int symbol, int offset);
  void RecordMoveTime();
  void RecordEngineEval();
  void UpdateAll() { UpdateViews(true); }
  void RefreshNotation();
  void CopyPosition(Position& out) const;
  void ShowArrow(const Move& move, int colour);
  void ShowSquareMarker(int square, int colour);
  void ShowSquareMarkers(const SquareList& squares, int colour);
  void SetSquareColors(const BoardMarks& marks);
  void RedrawBoard();
  void FillMarksFromMove(BoardMarks& marks);
  int32_t OnSquareColorsEdited(std::intptr_t board);
  int32_t OnArrowsEdited(std::intptr_t board);
  // The board's coloured squares and arrows into the move before the cursor; a beep
  // and false without one.
  bool StoreBoardMarks();
  void ShowMoveMedia();
  // Plays a wave file through the coach's sound output.
  void PlayWave(const std::string& path);
  // The file of a medium named in an annotation (kind 16 sound, 17 picture, 18 video):
  // in the source database's media folder of the kind, else in `mediaFolder`; empty
  // when neither is known or the name is no plain file name.
  std::string MediaPath(const std::string& name, int kind) const;
  // Notes where the source database keeps its media, so that a database closed behind
  // its game is never asked again.
  void KeepSourceMedia();
  Move GetLastMove() const;
  Move GetMoveBeforeLast() const;
  void OpenTrainingDialog();
  void CloseMoveInputDialog();
  // The board turned back as it stood before a training question turned it.
  void TurnBoardBackAfterTraining();
  // The open question's box goes with the game it belongs to, before another game
  // replaces it; a wait for its answer ends without reading that game again.
  void LeaveTrainingQuestion();
  void CheckTrainingMove(int from, int to);
  void SetKeysEnabled(bool on) { keysEnabled_ = on; }
  // Ends the wait for a training move without advancing the game.
  void StopTrainingWait() { trainingStop_ = 1; }

  // Engine turns, hints and threats (game_manager_turns.cpp).
  void MoveNow();
  void RequestTakeBack();
  void ShowHint();
  // The hint's query answered as an arrow on the board. The game window's commands ask
  // for the hint (F2) and the threat (T), and no key, menu item or tutor call asks for
  // the arrow, so it stays uncalled.
  void ShowBestMoveArrow();
  void ShowThreat();
  int32_t OnQueryResult(int32_t code);
  void StopQuery();
  void ShowThreatInAnalysis();
  void StartThreatSearch();
  void ShowThreatMark(const BackgroundSearchJob& job);
  bool IsQueryRunning() const { return queryRunning_ != 0; }
  // A hint is being found (the screen's updates are off until it comes).
  bool IsHintRunning();
  // The queries answered so far.
  int32_t QueryAnswers() const { return queryAnswers_; }

  // New game, loading, saving and autosave (game_manager_files.cpp).
  void NewPosition(const Position& position, int firstMove);
  // 0 loaded, 4 refused (a load runs, or the game in play is not settled), or
  // kGameNotRead: the stored game cannot be read and the current one stays.
  int LoadGame(Database* database, int number, int ply, bool showTraining);
  static constexpr int kGameNotRead = 6;
  // Puts a game back as a loaded game at `ply` (one that a job, which loaded games of
  // its own, had left): the game window is the user's again.
  void RestoreGame(const TQGame& game, int ply);
  int LoadAutosavedGame();
  int SaveGame(Database* database);
  int ReplaceGame(Database* database, int number);
  int AutosaveGame(bool force, bool noAdjudication);
  // The program's close asks the autosave's question before the engines go, while
  // the engine's evaluation can preselect the answer and the window can still take it;
  // the autosave at exit then asks nothing. False when the user cancelled: the game
  // goes on unchanged.
  bool SettleResultBeforeExit();
  void LearnFromGame(int engineA, int engineB);
  int MergeGames(Database* database, GameCursor& target, const std::vector<int32_t>& numbers);
  void GotoPositionInGame(const GameCursor& cursor);
  const Database* SourceDatabase() const { return sourceDatabase_; }

  // Engine matches (game_manager_match.cpp): the runner plays each game.
  // The runner also becomes the tournament state the game asks (null: the one given).
  void SetTournamentRunner(TournamentRunner* runner);
  // With `positions` (a tournament) each game starts from a game of that database, from
  // `firstGame` on, each played with both colours.
  void RunCompCompGame(int engineA, int engineB, int games, bool alternate, int tournamentValue,
                       bool tournament, int firstGame, const std::string& tournamentName,
                       Database* positions = nullptr);
  bool TournamentStopped() const { return tournamentStopped_ != 0; }
  void ClearTournamentStop() { tournamentStopped_ = 0; }
  // A match of the current engine object against the device opponent, game after game
  // until it is stopped (game_manager_device_match.cpp). `positions`: the tournament
  // database of start positions when `useStartPositions` is set; with `saveGames` the
  // device is told to save each game at its end.
  void RunDeviceMatch(bool useStartPositions, Database* positions, int firstGame, bool continuing, bool saveGames,
                      const std::string& opponent, const std::string& title);
  // The current device game is to end (its end or a stop of the match).
  bool DeviceGameStopped() const { return deviceMatchStop_ != 0; }
  bool DeviceMatchStopped() const { return deviceMatchStopped_ != 0; }
  // An engine or device match runs and has been told to stop.
  bool MatchStopped() const;
  // The openings and the set-up on the device of a device match (null: the null form).
  void SetDeviceMatchSetup(DeviceMatchSetup* setup) { deviceSetup_ = setup ? setup : &nullDeviceSetup_; }
  DeviceMatchSetup& DeviceSetup() { return *deviceSetup_; }

  // The game has changes that are not stored; the next move of the user or the
  // engine overwrites the rest of the line; a step forward onto a move with a training
  // question asks it; the board's moves answer the open training question.
  uint8_t gameModified = 0;
  uint8_t forcedOverwrite = 0;
  uint8_t showMoveMedia = 1;
  uint8_t trainingInput = 0;
  // Set while an analysis job drives the engine; training questions are shown; the
  // engine setup was changed by a job (the engine menu is built again).
  uint8_t analysisRunning = 0;
  uint8_t trainingShown = 0;
  uint8_t engineSetupChanged = 0;
  // The media folder of games that come from no database of the program's own format
  // ("" when none).
  std::string mediaFolder;

 private:
  // The autosave's question about an undecided game; true when it set a result.
  bool AdjudicateForAutosave();
  // Writes the result that the game already has once more (a loaded game's, one set
  // before): where the game ended stays as it was.
  void RewriteResult();
  // A move that goes into the game's line before its end (or into a loaded game that
  // has a result) goes on with the game: it has no result until it ends again. True
  // when the game was reopened.
  bool ResumeIfBeforeEnd(int plyBefore);
  void TakeBackStep(bool byUser);
  // Browsed back to the game's end: the clock that browsing stopped runs again.
  void ResumeBrowsedClock();
  // The engine's side as it was before Move now gave the engine the side to move; the
  // game's record names the engine only when its move has gone in.
  void KeepSideForMoveNow(int side);
  void SettleMoveNowSide(bool played);
  // The engine's move did not go into the game: the clocks go back to where they stood.
  void RefuseEngineMove();
  // `withLevel`: the level becomes the header's tournament too.
  void WriteEnginePlayers(bool withLevel);
  static std::string LevelTitle(const std::string& level);
  void CheckQuizMove(int from, int to);
  void ScheduleQuizQuestion();
  bool TryOneClickMove(int square);
  bool SameKindCanReach(const Move& move) const;
  void MarkTargets();
  void MarkLiftedTargets(int square);
  void ButtonUpAfterCancel();
  void ShowEndMessage(int code, bool setResult);
  int ClampedPly(const GameCursor& cursor, int offset) const;
  GameMove* MoveBeforeCurrent() const;
  void StepForwardImpl(bool withQuestions);
  void RunQuery(int kind);
  // The views a query took, given back without an answer.
  void EndQueryViews(int32_t code);
  void ShowHintOfQuery();
  // The read game becomes the current one, from `database` (null: none), at `ply`.
  void TakeGame(std::unique_ptr<TQGame> game, Database* database, int ply, bool showTraining);
  void PrepareNewGame();
  void FinishNewGame();
  void ClassifyEco();
  int StoreGame(Database* database, int number, bool replace);
  void MarkBookExits(int whiteExit, int blackExit, bool tournament);
  // A match's single game has nothing to play: no move at the cursor, or a result at
  // the end of the line.
  bool SingleGameIsOver() const;
  // The return game of a pair: the first game's moves up to `exitPly`, nothing else.
  void StartReturnGame(int exitPly);
  bool NextMoveHasQuestion(int ahead) const;

  GameWindowView& Window() { return *window_; }
  CoachView& Coach() { return *coach_; }
  TournamentState& Tournament() { return *tournament_; }
  GameEngineControl& Engine() { return *engine_; }
  bool TournamentRunning() { return tournament_->IsRunning(); }

  // Null forms for the links that were not given.
  GameWindowView nullWindow_;
  CoachView nullCoach_;
  MediaArea nullMedia_;
  TournamentState nullTournament_;
  AdjudicationAsker nullAdjudication_;
  GameEngineControl nullEngine_;
  GameWindowView* window_;
  CoachView* coach_;
  MediaArea* media_;
  TournamentState* tournament_;
  AdjudicationAsker* adjudication_;
  GameEngineControl* engine_;
  GameAttributesAsker nullAttributes_;
  TreeLearner nullLearner_;
  GameAttributesAsker* attributes_;
  TreeLearner* learner_;
  std::function<void()> resetFileNames_;
  DeviceMatchSetup nullDeviceSetup_;
  DeviceMatchSetup* deviceSetup_ = &nullDeviceSetup_;
  TournamentRunner* runner_ = nullptr;
  TournamentState* givenTournament_ = nullptr;
  Database* sourceDatabase_ = nullptr;
  // The source database's media files by kind (sound, picture, video): their folder and
  // extension; empty when it keeps none.
  struct MediaPlace {
    std::string folder, extension;
  };
  std::array<MediaPlace, 3> sourceMedia_;
  // Cleared when the manager goes, so that a late background result is dropped.
  std::shared_ptr<GameManager*> alive_ = std::make_shared<GameManager*>(this);

  std::unique_ptr<TQGame> game_;
  std::unique_ptr<GameCursor> cursor_;
  BoardWindow* board_ = nullptr;
  NotationView* notation_ = nullptr;
  NotationView* tree_ = nullptr;
  MoveTutorView* moveTutor_ = nullptr;
  BookListView* bookList_ = nullptr;
  GameEndTester endTester_;
  KeyboardMoveEntry keyboard_;
  BoardMarks marks_;
  MoveList legalMoves_;
  std::unique_ptr<Timer> timer_;
  std::unique_ptr<Timer> quizTimer_;

  uint8_t enginePlaysSide_ = 0;
  uint8_t adjudicationAnswered_ = 0;
  uint8_t notationBusy_ = 0;
  uint8_t addingMove_ = 0;
  uint8_t engineSideAssigned_ = 0;
  // The board's turn before a training question turned it to the mover's side; -1:
  // no question turned it.
  int8_t flipBeforeTraining_ = -1;
  // The level that the game's header or its last level note names.
  std::string levelTold_;
  uint8_t keysEnabled_ = 1;
  uint8_t tournamentStopped_ = 0;
  uint8_t deviceMatchStopped_ = 0;
  uint8_t deviceMatchRunning_ = 0;
  // An engine match of RunCompCompGame plays: its tool button stops it.
  uint8_t compCompRunning_ = 0;
  int deviceEngineColour_ = 2;
  std::string deviceEngineName_;
  int deviceMatchGames_ = 0;
  uint8_t recordEvalsHeld_ = 0;
  uint8_t deviceMatchStop_ = 0;
  uint8_t devicePosition_ = 0;
  // The game a device match has left, until the user takes it up (a move of his own,
  // move now, another game or position).
  uint8_t deviceGameLeft_ = 0;
  uint8_t deviceMoveEntry_ = 0;
  int32_t engineSide_ = 1;
  int16_t engineMoves_ = 0;
  int32_t resultCode_ = kNoResult;
  // The ply at which the game came to its end in its line (-1: it goes on).
  int endPly_ = -1;
  int16_t replayDelay_ = 0;
  uint8_t autoReplaying_ = 0;
  Move pendingMove_;
  uint8_t movePending_ = 0;
  uint8_t holdEngineMove_ = 0;
  uint8_t holdWithTutorCheck_ = 0;
  uint8_t pieceLifted_ = 0;
  uint8_t takeBackRemarkArmed_ = 1;
  uint8_t moveNowGuard_ = 0;
  uint8_t playingEngineMove_ = 0;
  uint8_t notationClickGuard_ = 0;
  uint8_t bookListGuard_ = 0;
  uint8_t queryRunning_ = 0;
  uint8_t engineMoving_ = 0;
  uint8_t replayGuard_ = 1;
  uint8_t lastFromSquare_ = 255;
  uint8_t clockKeptTakeBack_ = 0;
  // The ply of the game's end whose running clock browsing stopped (-1: none).
  int browseHeldPly_ = -1;
  // The ply at which a take-back set the clocks (-1: none since the last move).
  int clockSetAtPly_ = -1;
  // Move now's side for the engine, not yet written into the game (-1: none), and the
  // engine's side as it was before.
  int moveNowSide_ = -1;
  uint8_t sideAssignedBefore_ = 0, playsSideBefore_ = 0;
  int32_t engineSideBefore_ = 1;
  uint8_t noEngineTold_ = 0;
  // The clock last ran for moves of a variation.
  uint8_t clockInVariation_ = 0;
  // The user declined the loaded game's test: its questions stay unasked.
  uint8_t questionsDeclined_ = 0;
  uint8_t clickSquares_[2] = {255, 255};
  int16_t clickCount_ = 0;
  uint8_t trainingStop_ = 0;
  // The game holds what a job wrote and was not stored since.
  uint8_t changedByJob_ = 0;
  uint8_t inBoardMove_ = 0;
  uint8_t queryKind_ = 0;
  int32_t queryAnswers_ = 0;
  uint8_t loading_ = 0;
  uint8_t autosaving_ = 0;
  uint8_t newGameRunning_ = 0;
};

}  // namespace zh
