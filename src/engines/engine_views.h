// What engine control shows in the windows of the game: the chess clocks and the
// clock panel's side marker, the search display, the evaluation profile, the status
// window's level text, the game window's refresh, and the coach's and sound's calls.
// The windows implement these views; until one is installed the null form stands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/rules/board.h"
#include "core/rules/eval_value.h"
#include "core/rules/move.h"
#include "core/services.h"

namespace zh {

class ChessEngine;
class EvalHistory;
class TQGame;
class MoveLine;

// The chess clock window: four displays, each given a time in hundredths.
class ClockView {
 public:
  // The clock panel marks a side: first clock, second clock, neither.
  static constexpr int kFirstClock = 0, kSecondClock = 1, kNoClock = 3;
  // A countdown given this shows that the time is over.
  static constexpr int32_t kTimeOver = -1;

  virtual ~ClockView() = default;
  // `clock` 0 or 1.
  virtual void ShowCountdown(int clock, int32_t hundredths) { (void)clock, (void)hundredths; }
  virtual void ShowCountUp(int clock, int32_t hundredths) { (void)clock, (void)hundredths; }
  virtual void MarkSide(int side) { (void)side; }
};

// The engine search display.
class SearchView {
 public:
  // Lamp values: off, quiet, doubtful move, blunder.
  static constexpr int kLampOff = -1, kLampQuiet = 0, kLampDoubtful = 1, kLampBlunder = 2;

  virtual ~SearchView() = default;
  virtual void ShowMoveTime(int32_t hundredths) { (void)hundredths; }
  virtual void Reset(ChessEngine& engine) { (void)engine; }
  virtual void SetLamp(int value) { (void)value; }
  virtual void ShowBookName(std::string_view name) { (void)name; }
  virtual void ShowEngineName(std::string_view name) { (void)name; }
};

// The evaluation profile below the notation.
class EvalProfileView {
 public:
  virtual ~EvalProfileView() = default;
  // True when the entry of the ply changed.
  virtual bool StoreScore(int ply, const EvalValue& score, int16_t depth) {
    (void)ply, (void)score, (void)depth;
    return false;
  }
  virtual void ShowPly(int ply, bool emphasised) { (void)ply, (void)emphasised; }
  virtual void Redraw() {}
  virtual void Clear() {}
  // The entries from `ply` on become none (the moves they scored were taken back).
  virtual void TruncateFrom(int ply) { (void)ply; }
  // The auto-redraw byte.
  virtual bool AutoRedraw() const { return false; }
  // The scores it keeps per ply; null when it keeps none.
  virtual const EvalHistory* History() const { return nullptr; }
};

// The game window around the board and its status window, its search display and
// evaluation profile, as engine control and the game manager call them.
class GameWindowView {
 public:
  virtual ~GameWindowView() = default;
  virtual void ShowLevelText(std::string_view text) { (void)text; }
  // Called when the clock resumes.
  virtual void RefreshAfterClockResume() {}
  // The playing engine's name in the search display and the status window.
  virtual void ShowEngineName() {}
  virtual void SetDisplayUpdates(bool on) { (void)on; }
  // The window's mode while an engine or device match runs: its match tool box, its
  // board driven by the match, its search display frozen.
  virtual void SetMatchMode(bool on) { (void)on; }
  virtual void CloseAnimation() {}
  virtual void ResumeEngineOpponent() {}
  virtual void SwitchToConference(int lines) { (void)lines; }
  virtual void ReapplyPalette() {}
  virtual void UpdateQuizDisplay() {}
  virtual void SetWorkWindowsUpdates(bool on) { (void)on; }
  // The go-to-ply dialog: the chosen ply, -1 for Cancel.
  virtual int GotoPlyDialog(int current) {
    (void)current;
    return -1;
  }
  virtual void ShowMessageLine(const std::string& text) { (void)text; }
  virtual void SetSearchDisplayStyle(bool emphasised) { (void)emphasised; }
  virtual bool IsSearchDisplayVisible() const { return false; }
  virtual bool IsAnalysisPaused() const { return false; }
  virtual void SetEvalPlyCount(int plies) { (void)plies; }
  virtual void ShowEvalPly(int ply, bool emphasised) { (void)ply, (void)emphasised; }
  // The game's views show another position of the game.
  virtual void FollowGamePosition() {}
  virtual void SetEngineSideOnProfile(int side) { (void)side; }
  virtual void ShowDiagram(const Board& board, const std::string& arrows) { (void)board, (void)arrows; }
  // Whether the user takes the test of a loaded game with training questions; the
  // questions are asked unless the user declines.
  virtual bool AskTrainingTest(const TQGame& game) {
    (void)game;
    return true;
  }
  // Keeps the flip so that the side to move is at the bottom.
  virtual void OpenTrainingDialog(uint8_t blackToMove) { (void)blackToMove; }
  virtual void CloseTrainingDialog() {}
  // Whether the training dialog exists; the game manager waits while it does.
  virtual bool IsTrainingDialogOpen() const { return false; }
  // Tells the dialog the entered move; answers whether it was wrong.
  virtual bool CheckTrainingAnswer(const Move& move) {
    (void)move;
    return false;
  }
  // Queries: the clock panel's stop button (bound to StopQuery) while one runs, the
  // frozen search display of a hint, the tutor switch.
  virtual void OpenQueryPanel() {}
  virtual void CloseQueryPanel(int32_t code) { (void)code; }
  virtual void FreezeSearchDisplay(bool frozen) { (void)frozen; }
  virtual void SetTutorSwitch(bool on) { (void)on; }
  // The move-list tutor switched on or off (the playing settings' flag with it).
  virtual void ToggleMoveListTutor() {}
  // Play modes: book-edit off, engine play on.
  virtual void SwitchBookEditOff() {}
  virtual void SwitchEnginePlayOn() {}
  // Matches: the window's title, the board's flip, the evaluation watch's reset.
  virtual void SetTitle(const std::string& title) { (void)title; }
  virtual void FlipBoard() {}
  virtual void ResetEvalWatch() {}
  // The search display names the engine's opening book.
  virtual void ShowBookName() {}
  // A loaded game's stored evaluations fill the evaluation profile.
  virtual void LoadProfileFromGame(const MoveLine& line) { (void)line; }
  // The database list shows a changed database (its base path) again.
  virtual void RefreshDatabaseList(std::string_view database) { (void)database; }
  // Long loops: a tool button of the titled touch box with the link it calls, and the
  // link of the search display's stop button (an empty link: none).
  virtual void AddToolButton(int bitmap, CallbackLink link) { (void)bitmap, (void)link; }
  virtual void RemoveToolButton(int bitmap, CallbackLink link) { (void)bitmap, (void)link; }
  virtual CallbackLink SearchStopLink() const { return {}; }
  virtual void SetSearchStopLink(CallbackLink link) { (void)link; }
  // The link the running job's stop calls once (the job's end clears it).
  virtual void SetJobStopLink(CallbackLink link) { (void)link; }
};

// The live commentator and the sound effects, as far as engine control calls them.
class CoachCalls {
 public:
  virtual ~CoachCalls() = default;
  // Once per clock tick while a move has run more than 12 s.
  virtual void ThinkingTime(int32_t seconds) { (void)seconds; }
  // The clock's tick while a time-control dialog is open.
  virtual void PlayTick() {}
  virtual void StopTick() {}
};

// The installed views; a null entry means none of that window exists.
struct EngineViews {
  ClockView* clock = nullptr;
  SearchView* search = nullptr;
  EvalProfileView* profile = nullptr;
  GameWindowView* gameWindow = nullptr;
  CoachCalls* coach = nullptr;
};

EngineViews& CurrentEngineViews();
// Each answers the installed view or its null form.
ClockView& ClockDisplay();
SearchView& SearchDisplay();
GameWindowView& GameWindowDisplay();
CoachCalls& EngineCoach();
// The profile exists only while a window shows it: null otherwise.
EvalProfileView* EvalProfile();

// Installs views for the lifetime of the guard; null entries keep the current ones.
class ScopedEngineViews {
 public:
  explicit ScopedEngineViews(const EngineViews& views);
  ~ScopedEngineViews();
  ScopedEngineViews(const ScopedEngineViews&) = delete;
  ScopedEngineViews& operator=(const ScopedEngineViews&) = delete;

 private:
  EngineViews saved_;
};

}  // namespace zh
