// What the analysis jobs and the test-set runner reach in the running program: the
// game window (title, screen updates, message line, tool button, analysis mode), its
// search display (frozen, idle line, the Stop button's target), the game manager's
// refresh, the message log and the clipboard. Both reach the window current at the
// call, so they outlive a window made again.
#pragma once

#include "analysis/jobs/analysis_host.h"
#include "analysis/testsets/test_set_view.h"
#include "core/services.h"

namespace zh {

class GameWindow;

// The jobs' host over the current game window.
class GameWindowJobHost final : public AnalysisHost {
 public:
  void RefreshViews() override;
  void SetWorkAreaTitle(std::string_view title) override;
  void FreezeSearchDisplay(int mode) override;
  void ThawSearchDisplay() override;
  StopTarget* SetStopTarget(StopTarget* target) override;
  void ShowIdleLine() override;
  void ClearMessageLine() override;
  void SetDisplayUpdates(bool on) override;

  // The search display's Stop button while a target is set.
  int32_t OnStop(std::intptr_t);

 private:
  CallbackLink previousLink_;
  bool linked_ = false;
};

// The test-set runner's windows: the jobs' host, the message log, the dialogs.
class ProgramTestSetView final : public TestSetView {
 public:
  void RefreshViews() override { host_.RefreshViews(); }
  void SetWorkAreaTitle(std::string_view title) override { host_.SetWorkAreaTitle(title); }
  StopTarget* SetStopTarget(StopTarget* target) override { return host_.SetStopTarget(target); }
  void ShowIdleLine() override { host_.ShowIdleLine(); }

  void AddLogLine(std::string_view text) override;
  void AppendToLogLine(std::string_view text) override;
  void ShowLog() override;
  bool IsLogCancelled() override;
  void SetLogOwner(LogOwner owner) override;
  void AddToolButton(int id) override;
  void RemoveToolButton(int id) override;
  void SwitchAnalysisOn() override;
  void SwitchAnalysisOff() override;
  void SetSearchDisplay(bool on) override;
  void SetClipboardText(const std::string& text) override;
  TestSetChoice RunTestSetDialog(TestSetDialogModel& model) override;
  TestResultsChoice RunResultsList(const TestResultsModel& model) override;

 private:
  GameWindowJobHost host_;
};

}  // namespace zh
