// The game window's playing modes and the handlers that switch between them: engine
// plays, analysis, search mode, book editing and the move-list tutor, and the
// commands built on them (levels, matches, the demo and the long analysis jobs).
#pragma once

#include <functional>
#include <string>

#include "gamewindow/command_rules.h"
#include "gamewindow/mode_host.h"

namespace zh {

class PlayingParams;

// The coach's general events that the switches show in the message line.
inline constexpr int kCoachEventEnginePlaysOff = 125;
inline constexpr int kCoachEventAnalysis = 124;
// Search types of the engine object.
inline constexpr int kSearchTypeTimeControl = 1;
inline constexpr int kSearchTypeLevels = 4;
inline constexpr int kSearchTypeAnalysis = 7;
inline constexpr int kSearchTypeSparring = 16;
// Touch button 12's bitmaps.
inline constexpr int kAnalysisBitmap = 15;
inline constexpr int kEnginePlaysBitmap = 29;
// The 3D style the demo plays on.
inline constexpr int kDemoStyle = 34;
inline constexpr int kDemoGames = 30000;

class GameModes {
 public:
  GameModes(PlayingParams& playing, ModeHost& host) : playing_(playing), host_(host) {}

  void ToggleEngineOpponent();
  void ToggleAnalysis();
  void ToggleSearchMode();
  void ToggleBookEdit();
  // Command 82 (F11): book editing switched by the user; when it ends, the engine plays
  // its turn at once.
  void BookEditCommand();
  void ToggleMoveListTutor();
  void StartEngineAnalysis();
  void ResumeEngineOpponent();
  void ClearLevelModes();
  void EndAnalysisAndBookEdit();
  void SetSearchMode(bool on);
  bool BookEditBusy() const { return bookEditBusy_; }

  // Command 4: engine play while analysing, else analysis.
  void AnalysisCommand();
  // Command 53. The prompt's message text comes in `message`.
  void SetFriendLevel(std::string_view message);
  // The friend level's question alone (the clock untouched): the engine's strength
  // offset in `level`; false on Cancel.
  bool AskFriendLevel(std::string_view message, int& level);
  // The tactics quiz ends: the engine back to the levels, the level-type flags cleared.
  void StopSparring();
  // Command 43 after its options dialog was confirmed.
  void StartSparring();
  // Command 77.
  void RunDemo();
  // Command 6 or 7's first steps: the search mode off and, in friend or sparring mode,
  // the clock dialog; false when that dialog was cancelled.
  void PrepareMatch(bool tournamentClock);
  // Command 7: the checks in order, each failing one ends the match with its error
  // box. `facts` is read when asked for. True when the match may run.
  bool CheckDeviceMatch(const std::function<DeviceMatchFacts()>& facts);
  // Commands 15, 95, 96 and 97 after their dialog: the job run with the panel and
  // screen updates switched around it; `name` names the one running process (empty:
  // the job needs no slot). False when another job runs.
  bool RunJob(std::string_view name, const std::function<void()>& job);

 private:
  void SetItems(std::initializer_list<int> items, bool enabled);

  PlayingParams& playing_;
  ModeHost& host_;
  bool bookEditBusy_ = false;
  // The game's ply when book editing began.
  int bookEditPly_ = 0;
};

}  // namespace zh
