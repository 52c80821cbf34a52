// What the game window's mode switches and command handlers call: the engine object,
// the engine manager, the game manager, the coach and the window's own parts. The
// window implements it over the real objects; tests record the calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zh {

struct DeviceMatchFacts;

class ModeHost {
 public:
  virtual ~ModeHost() = default;

  // The engine object; every engine call below does nothing without one.
  virtual bool HasEngine() const = 0;
  virtual void SaveGameParams() = 0;
  virtual void RestoreGameParams() = 0;
  virtual int SearchType() const = 0;
  virtual void SetSearchType(int type) = 0;
  virtual void SetAnalysisWord(int16_t word) = 0;
  virtual void SetNewSettingsFlag() = 0;
  virtual void CancelSearch() = 0;
  virtual void SetLevel(int32_t level) = 0;
  virtual bool EngineToMove() const = 0;
  // The path of the opening tree of kind 2 attached to the engine; empty without one.
  virtual std::string EditableTreePath() const = 0;

  // The engine manager.
  virtual void PauseClock() = 0;
  virtual void ResumeClock() = 0;
  // Around a box: the clock stands while it is up and runs on after it only when it
  // ran before it.
  virtual void HoldClock() { PauseClock(); }
  virtual void ReleaseClock() { ResumeClock(); }
  virtual void SelectEngine(int index) = 0;
  virtual void StartAnalysis() = 0;

  // The game manager.
  // The mode bytes (engine plays, analysis, book editing, move-list tutor) have
  // changed; the game manager, which keeps its own copy, takes them.
  virtual void ModesChanged() {}
  virtual void MarkBoardForRedraw() = 0;
  virtual void UpdateViews() = 0;
  virtual void UpdateAll() = 0;
  virtual void NewGame() = 0;
  virtual bool EngineSideAssigned() const = 0;
  virtual int GamePly() const = 0;
  // The engine plays the side to move at once (as Space asks it to).
  virtual void MoveNow() = 0;
  // Runs a game between engines: `games` games into the output database (none with
  // an empty name) under `name`.
  virtual void RunCompCompGame(int games, std::string_view name) = 0;

  // The move-list tutor's window.
  virtual bool HasTutorList() const = 0;
  virtual void ClearTutorList() = 0;
  virtual void EvaluateLastMove() = 0;
  virtual void StopTutor() = 0;

  // The coach: the text of its event for a switch, and the blitz sounds.
  virtual std::string CoachEvent(int event) = 0;
  virtual void SetBlitzSounds(bool on) = 0;

  // The application settings.
  virtual bool KeepClockInAnalysis() const = 0;
  virtual int PanelModeSetting() const = 0;
  // The search-display setting: the normal one, or the one of book editing.
  virtual void SetSearchDisplay(bool bookEdit) = 0;
  virtual void ToggleSearchDisplaySetting() = 0;

  // The window.
  virtual void EnableItem(int item, bool enabled) = 0;
  virtual void SetBookEditItems(bool on) = 0;
  virtual void SetPanelMode(int mode) = 0;
  virtual void RelayoutPanel() = 0;
  virtual void ShowMessageLine(std::string_view text) = 0;
  virtual void ShowStatus(std::string_view text) = 0;
  virtual void ShowLevelDescription() = 0;
  virtual void ThawSearchDisplay() = 0;
  virtual void SetAnalysisButton(int bitmap) = 0;
  virtual void SetLevelButtons(bool on) = 0;
  virtual void SetDisplayUpdates(bool on) = 0;
  virtual int BoardStyle() const = 0;
  virtual void ChangeBoardStyle(int style) = 0;
  virtual void Save3DSettings() = 0;
  virtual void Restore3DSettings() = 0;
  virtual void ClearTouchHighlight() = 0;
  virtual void ErrorBox(std::string_view text) = 0;

  // Dialogs: each answers whether it was confirmed.
  virtual bool OpenTree(int copy) = 0;
  virtual bool RunBlitzClockDialog() = 0;
  virtual bool RunTournamentClockDialog() = 0;
  // `value` in and out.
  virtual bool AskNumber(std::string_view prompt, int& value, int low, int high) = 0;
  virtual void ReapplyPalette() = 0;

  // The one-long-job slot: false, after the application's "Cannot start a second
  // process" box, when another job holds it.
  virtual bool ClaimJob(std::string_view name) = 0;
  virtual void ReleaseJob() = 0;
};

}  // namespace zh
