/*
 * Connects analysis jobs and the test-set runner to the game window, search display, message log
 * and dialogs. The windows are looked up anew at each call, and a call that finds none does
 * nothing or returns a neutral value. The state kept here concerns the Stop button: the first stop
 * target redirects it to OnStop, later targets only change whom OnStop reaches, and a null target
 * puts the old link back. ProgramTestSetView passes its window calls on to a GameWindowJobHost of
 * its own and handles the log and dialogs itself.
 */
#include "analysis/ui/game_window_job_host.h"

#include <QClipboard>
#include <QGuiApplication>

#include "analysis/ui/test_set_dialogs.h"
#include "app/ui/app_window.h"
#include "app/ui/message_log.h"
#include "app/ui/work_window_frame.h"
#include "shell/ui/app_shell.h"
#include "shell/long_jobs.h"
#include "core/services.h"
#include "engines/game/game_manager.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/search_display_window.h"

namespace zh {
namespace {

// Null without a shell or without its log, so callers test the result.
MessageLog* Log() {
  AppShell* app = AppShell::Instance();
  return app != nullptr ? app->Log() : nullptr;
}

}  // namespace

void GameWindowJobHost::RefreshViews() {
  GameWindow* window = GameWindow::Current();
  GameManager* game = window != nullptr ? window->Games() : nullptr;
  if (game == nullptr) return;
  // While a job drives the engine, the game manager's full refresh would cancel the
  // job's search (it restarts the engine for the shown position): only the views
  // are shown again.
  if (game->analysisRunning) {
    game->RefreshNotation();
    game->RedrawBoard();
  } else {
    game->UpdateAll();
  }
}

void GameWindowJobHost::SetWorkAreaTitle(std::string_view title) {
  if (GameWindow* window = GameWindow::Current()) window->SetTitle(title);
}

void GameWindowJobHost::FreezeSearchDisplay(int mode) { SrchDisplWindow::FreezeSearchDisplay(mode); }

void GameWindowJobHost::ThawSearchDisplay() { SrchDisplWindow::ThawSearchDisplay(); }

// The base class gets the target even when there is no window. The caller receives the previous
// target and can set it again when a nested job ends.
StopTarget* GameWindowJobHost::SetStopTarget(StopTarget* target) {
  StopTarget* previous = AnalysisHost::SetStopTarget(target);
  GameWindow* window = GameWindow::Current();
  if (window == nullptr) return previous;
  // While a job holds the Stop button the display is frozen: the button reaches the
  // job, which ends its own search, instead of stopping the engine under it. The
  // running job's stop (the stop key, Escape) reaches it the same way.
  AppShell* app = AppShell::Instance();
  // linked_ lets only the first target of a series save the old link. For the calls A, B, A, null,
  // the first links, the next two change only the target, and the last restores. Without the test,
  // B would save this host's own link as previousLink_ and the window's would be lost.
  if (target != nullptr && !linked_) {
    previousLink_ = window->SearchStopLink();
    // The link calls back into this object, so the target must be set to null before the host is
    // destroyed.
    const CallbackLink stop = CallbackLink::Bind<GameWindowJobHost, &GameWindowJobHost::OnStop>(this);
    window->SetSearchStopLink(stop);
    if (app != nullptr) app->Jobs().SetStopLink(stop);
    SrchDisplWindow::FreezeSearchDisplay(0);
    linked_ = true;
  } else if (target == nullptr && linked_) {
    // The window gets back the link saved from it; the shell's jobs get an empty one, as none was
    // saved for them.
    window->SetSearchStopLink(previousLink_);
    if (app != nullptr) app->Jobs().SetStopLink(CallbackLink());
    SrchDisplWindow::ThawSearchDisplay();
    linked_ = false;
  }
  return previous;
}

// The target is looked up at the moment of the click, so a change of target needs no new link.
// With no target the click has no effect.
int32_t GameWindowJobHost::OnStop(std::intptr_t) {
  if (StopTarget* target = CurrentStopTarget()) target->Stop();
  return 0;
}

void GameWindowJobHost::ShowIdleLine() {
  GameWindow* window = GameWindow::Current();
  if (window != nullptr && window->SearchDisplay() != nullptr) window->SearchDisplay()->ShowIdleLine();
}

void GameWindowJobHost::ClearMessageLine() {
  if (GameWindow* window = GameWindow::Current()) window->ShowMessageLine({});
}

void GameWindowJobHost::SetDisplayUpdates(bool on) {
  if (GameWindow* window = GameWindow::Current()) window->SetDisplayUpdates(on);
}

void ProgramTestSetView::AddLogLine(std::string_view text) {
  if (MessageLog* log = Log()) log->AddLine(std::string(text));
}

// The last line is replaced by `text`, not extended, so whatever should stay of the old line has
// to be in `text`.
void ProgramTestSetView::AppendToLogLine(std::string_view text) {
  if (MessageLog* log = Log()) log->ReplaceLastLine(std::string(text));
}

void ProgramTestSetView::ShowLog() {
  MessageLog* log = Log();
  if (log == nullptr || log->Window() == nullptr) return;
  log->Window()->show();
  log->Window()->raise();
}

// The user closing the log is the sign to cancel; a log that does not exist counts as not
// cancelled.
bool ProgramTestSetView::IsLogCancelled() {
  MessageLog* log = Log();
  return log != nullptr && log->ClosedByUser();
}

void ProgramTestSetView::SetLogOwner(LogOwner owner) {
  AppShell* app = AppShell::Instance();
  if (app == nullptr || app->Log() == nullptr) return;
  // Any owner other than kGameWindow means the database window. The casts give both branches the
  // one type that the conditional expression needs.
  app->Log()->SetParent(owner == kGameWindow ? static_cast<QWidget*>(app->GameWindow())
                                             : static_cast<QWidget*>(app->DBWindow()));
}

void ProgramTestSetView::AddToolButton(int id) {
  if (GameWindow* window = GameWindow::Current())
    window->AddToolButton(id, CallbackLink());  // the job stops through the search display
}

void ProgramTestSetView::RemoveToolButton(int id) {
  if (GameWindow* window = GameWindow::Current()) window->RemoveToolButton(id, CallbackLink());
}

void ProgramTestSetView::SwitchAnalysisOn() {
  if (GameWindow* window = GameWindow::Current()) window->Modes().ToggleAnalysis();
}

void ProgramTestSetView::SwitchAnalysisOff() {
  GameWindow* window = GameWindow::Current();
  // The mode is switched by a toggle, so it is called only while analysisMode is nonzero;
  // otherwise this does nothing.
  if (window != nullptr && PlayingSettings().analysisMode != 0) window->Modes().ToggleEngineOpponent();
}

// Acts on the search display directly, without touching the Stop link; the freeze here uses mode
// 1, where linking the Stop button uses 0.
void ProgramTestSetView::SetSearchDisplay(bool on) {
  if (on)
    SrchDisplWindow::ThawSearchDisplay();
  else
    SrchDisplWindow::FreezeSearchDisplay(1);
}

void ProgramTestSetView::SetClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

TestSetChoice ProgramTestSetView::RunTestSetDialog(TestSetDialogModel& model) {
  AppShell* app = AppShell::Instance();
  // Without a shell the parent is null and the dialog becomes a top-level window of its own.
  ModalTESTSET dialog(app != nullptr ? app->Frame() : nullptr, model);
  return dialog.Choose();
}

TestResultsChoice ProgramTestSetView::RunResultsList(const TestResultsModel& model) {
  AppShell* app = AppShell::Instance();
  ModalTESTRESULTS dialog(app != nullptr ? app->Frame() : nullptr, model);
  return dialog.Choose();
}

}  // namespace zh
