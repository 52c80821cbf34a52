// The game window's mode switches over the window and the objects it links.
#pragma once

#include "shell/app_params.h"
#include "shell/help_ids.h"
#include "shell/playing_params.h"
#include "app/ui/small_dialogs.h"
#include "widgets/touch_box.h"
#include "board/d3/d3_settings.h"
#include "core/services.h"
#include "database/game/game_cursor.h"
#include "engines/book_manager.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "engines/game/game_views.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/mode_host.h"
#include "gamewindow/ui/coach_remarks.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/search_display_window.h"

namespace zh {

// The mode switches' view of the window and the objects it links.
class GameWindowModes final : public ModeHost {
 public:
  // Window and links are held by reference, so both must outlive this object. The links are read
  // again at each call, so one that is set or cleared later takes effect without rebuilding the
  // host.
  GameWindowModes(GameWindow& window, const GameWindowLinks& links) : w_(window), links_(links) {}

  // Looked up afresh each time instead of being cached, so the calls after SelectEngine() reach
  // whatever engine the manager then has. Null without an engine manager, which is why the callers
  // test it and quietly do nothing.
  ChessEngine* Engine() const { return links_.engines ? links_.engines->Engine() : nullptr; }

  bool HasEngine() const override { return Engine() != nullptr; }
  void SaveGameParams() override {
    if (ChessEngine* e = Engine()) e->SaveGameParams(false);
  }
  void RestoreGameParams() override {
    if (ChessEngine* e = Engine()) e->RestoreGameParams();
  }
  // 0 also stands for "no engine"; HasEngine() tells the two apart.
  int SearchType() const override { return Engine() ? Engine()->Params.SearchType : 0; }
  void SetSearchType(int type) override {
    if (ChessEngine* e = Engine()) e->Params.SearchType = type;
  }
  // The word only goes into the public member below; neither the engine nor the views are told.
  void SetAnalysisWord(int16_t word) override { analysisWord = word; }
  void SetNewSettingsFlag() override {
    if (ChessEngine* e = Engine()) e->Stale = true;
  }
  void CancelSearch() override {
    if (ChessEngine* e = Engine()) e->CancelSearch();
  }
  // The friend level: the engine plays at that handicap (level type 15, weak flag by level).
  void SetLevel(int32_t level) override {
    // The level is narrowed to 16 bits, so it has to lie within -32768 to 32767 to arrive
    // unchanged.
    if (ChessEngine* e = Engine()) e->SetFunThreshold(static_cast<int16_t>(level));
  }
  bool EngineToMove() const override { return links_.game && links_.game->IsEngineToMove(); }
  // The engine's book when it is an opening tree.
  std::string EditableTreePath() const override {
    const ChessEngine* e = Engine();
    // Each test guards the dereference after it, so the order matters. No engine, no book, or a
    // book that is no position tree all give the empty string.
    return e && e->Book && e->Book->IsPositionTree() ? e->Book->FileName() : std::string();
  }
  void PauseClock() override {
    if (links_.engines) links_.engines->PauseClock();
  }
  void ResumeClock() override {
    if (links_.engines) links_.engines->ResumeClock();
  }
  void HoldClock() override {
    if (links_.engines) links_.engines->HoldClock();
  }
  void ReleaseClock() override {
    if (links_.engines) links_.engines->ReleaseClock();
  }
  void SelectEngine(int index) override {
    if (links_.engines) links_.engines->SelectEngine(index);
  }
  void StartAnalysis() override {
    // The restart is asked for even while the analysis is halted, and the notice follows it, so
    // the notice is the last thing written to the search display here.
    if (links_.game) links_.game->RestartAnalysis();
    // The user's halt stays with the analysis mode: it starts no search, and the
    // display says why.
    if (SearchFlags().analysisHalted)
      if (SrchDisplWindow* search = w_.SearchDisplay()) search->ShowAnalysisHalted();
  }
  void ModesChanged() override { w_.SyncGameSettings(); }
  void MarkBoardForRedraw() override {
    if (links_.game) links_.game->RedrawBoard();
  }
  void UpdateViews() override {
    if (links_.game) links_.game->UpdateViews(false);
  }
  void UpdateAll() override {
    if (links_.game) links_.game->UpdateAll();
  }
  void NewGame() override {
    if (links_.game) links_.game->NewGame();
  }
  bool EngineSideAssigned() const override { return links_.game && links_.game->EngineSideAssigned(); }
  // Without a game manager the answer is 0, the same as for a cursor standing at the start of a
  // game.
  int GamePly() const override { return links_.game ? links_.game->Cursor().Ply() : 0; }
  void MoveNow() override {
    if (links_.game) links_.game->MoveNow();
  }
  // Engine object 0 against itself, the games kept in no database.
  void RunCompCompGame(int games, std::string_view name) override {
    // The demonstration byte and the modes go with the match.
    w_.SyncGameSettings();
    // The name is copied into a string of its own, so the caller's view need not last beyond this
    // call. Without a game manager only the settings above are synchronised.
    if (links_.game)
      links_.game->RunCompCompGame(0, 0, games, false, 0, false, 1, std::string(name));
  }
  bool HasTutorList() const override {
    // A list counts whether it belongs to the game manager or to the right area. The clear,
    // evaluate and stop calls below reach the game manager's list alone, so they can do nothing
    // although this answers true.
    return TutorList() != nullptr || w_.RightArea().HasTutorList();
  }
  void ClearTutorList() override {
    if (MoveTutorView* list = TutorList()) list->Clear();
  }
  void EvaluateLastMove() override {
    if (MoveTutorView* list = TutorList()) list->ScheduleAnalysis();
  }
  void StopTutor() override {
    if (MoveTutorView* list = TutorList()) list->StopAnalysis();
  }
  std::string CoachEvent(int event) override { return CoachEventRemark(event); }
  void SetBlitzSounds(bool on) override { Coach().SetBlitzSounds(on); }
  // The analysis clock ("AnalClock"): the clock runs on and shows while analysing.
  bool KeepClockInAnalysis() const override { return links_.app && links_.app->analClock; }
  int PanelModeSetting() const override { return links_.app && links_.app->rightPanel ? 1 : 0; }
  void SetSearchDisplay(bool bookEdit) override {
    // Outside book editing the display setting is forced on; in book editing it takes the value of
    // showSrchDisplTr. With showSrchDisplTr false, entering turns the display off and a later call
    // with false turns it on again, whatever the setting was before. Only the setting changes
    // here; laying out the panel is a separate call.
    if (links_.app) links_.app->showSrchDispl = bookEdit ? links_.app->showSrchDisplTr : true;
  }
  void ToggleSearchDisplaySetting() override {
    if (links_.app) links_.app->showSrchDispl = !links_.app->showSrchDispl;
  }
  void EnableItem(int item, bool enabled) override { w_.SetMenuEnabled(item, enabled); }
  void SetBookEditItems(bool on) override { w_.SetBookEditItems(on); }
  void SetPanelMode(int mode) override { w_.RightArea().SetPanelMode(mode); }
  void RelayoutPanel() override { w_.Relayout(); }
  void ShowMessageLine(std::string_view text) override { w_.ShowMessageLine(text); }
  void ShowStatus(std::string_view text) override { Status().ShowStatus(text); }
  void ShowLevelDescription() override { w_.ShowLevelDescription(); }
  void ThawSearchDisplay() override { w_.ThawSearchDisplay(); }
  void SetAnalysisButton(int bitmap) override { w_.SetTouchButtonBitmap(12, bitmap); }
  void SetLevelButtons(bool on) override {
    if (SrchDisplWindow* search = w_.SearchDisplay()) search->ShowLevelButtons(on);
  }
  void SetDisplayUpdates(bool on) override { w_.SetDisplayUpdates(on); }
  int BoardStyle() const override { return w_.BoardStyle(); }
  void ChangeBoardStyle(int style) override { w_.ChangeBoardStyle(style); }
  // Takes a full copy of the shared settings. There is one slot, so a second save replaces the
  // first, and Restore3DSettings() needs a save before it to bring back anything but the slot's
  // initial state.
  void Save3DSettings() override { saved3D_ = d3::TheD3Settings(); }
  void Restore3DSettings() override {
    d3::TheD3Settings() = saved3D_;
    // The window is told only after the shared settings are back, so that it updates from the
    // restored values.
    w_.Update3DSettings();
  }
  void ClearTouchHighlight() override { w_.MainTouchBox().ClearHighlight(); }
  // The zh:: is needed: without it the name would find this member and the call would recurse
  // without end.
  void ErrorBox(std::string_view text) override { zh::ErrorBox(text); }
  // Runs the command straight from the registry, with no dialog of the window to fall back on as
  // RunClock() has. Any nonzero copy picks command 83.
  bool OpenTree(int copy) override { return w_.Registry().Run(copy ? 83 : 81); }
  // A handler registered for the command stands in for the window's dialog.
  bool RunBlitzClockDialog() override { return RunClock(41); }
  bool RunTournamentClockDialog() override { return RunClock(42); }
  bool AskNumber(std::string_view prompt, int& value, int low, int high) override {
    // The dialog works on 16-bit numbers, so value, low and high must all fit in that range; the
    // local variable is there because an int cannot be bound to its short parameter.
    int16_t v = static_cast<int16_t>(value);
    const bool ok =
        AskNumberShort(prompt, v, static_cast<int16_t>(low), static_cast<int16_t>(high), help::kFriendLevel);
    // Copied back whatever the answer was, so a caller has to look at the result before it relies
    // on value.
    value = v;
    return ok;
  }
  void ReapplyPalette() override { w_.RestorePalette(); }
  // Jobs are claimed from the application, not from this object; the answer is the one
  // BeginProcess() gives, and ReleaseJob() is the matching end.
  bool ClaimJob(std::string_view name) override { return App().BeginProcess(name); }
  void ReleaseJob() override { App().EndProcess(); }

  // Stays 1 until SetAnalysisWord() stores another; public, so it can be read without an accessor.
  int16_t analysisWord = 1;

 private:
  bool RunClock(int command) {
    const CommandRegistry& registry = w_.Registry();
    // A registered handler wins, and its result is passed on. Otherwise the command becomes the
    // dialog's flag: 41 calls RunClockDialog(false), 42 calls RunClockDialog(true).
    return registry.Has(command) ? registry.Run(command) : w_.RunClockDialog(command == 42);
  }
  // The game manager's move-list tutor panel.
  MoveTutorView* TutorList() const {
    // Null without a game manager or while it has no such panel, so each caller tests it before
    // use.
    return links_.game ? links_.game->MoveTutorWindow() : nullptr;
  }

  GameWindow& w_;
  const GameWindowLinks& links_;
  d3::D3Settings saved3D_;
};

}  // namespace zh
