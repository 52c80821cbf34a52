// What an analysis job asks of the game window and the search display while it drives
// the engine itself. The base class is the null form (no window: nothing to show, the
// stop target is kept so that it can be given back); the recording form keeps every
// call for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zh {

// The object the search display's Stop button reaches while a job runs.
class StopTarget {
 public:
  virtual ~StopTarget() = default;
  virtual void Stop() = 0;
};

class AnalysisHost {
 public:
  virtual ~AnalysisHost() = default;
  // Board, notation and panels shown again (the game manager's full refresh).
  virtual void RefreshViews() {}
  // The title of the game window's work area.
  virtual void SetWorkAreaTitle(std::string_view title) { (void)title; }
  // The search display stops showing the engine's reports, and shows them again.
  virtual void FreezeSearchDisplay(int mode) { (void)mode; }
  virtual void ThawSearchDisplay() {}
  // The search display's Stop button reaches `target` (null: its own); answers the
  // target it reached before.
  virtual StopTarget* SetStopTarget(StopTarget* target) {
    StopTarget* previous = stopTarget_;
    stopTarget_ = target;
    return previous;
  }
  StopTarget* CurrentStopTarget() const { return stopTarget_; }
  // The search display's line when no engine thinks.
  virtual void ShowIdleLine() {}
  // The one-line message below the board is cleared.
  virtual void ClearMessageLine() {}
  // The status line (the core status service without a window).
  virtual void ShowStatusLine(std::string_view text);
  // The game window's screen updates off and on around a job.
  virtual void SetDisplayUpdates(bool on) { (void)on; }

 private:
  StopTarget* stopTarget_ = nullptr;
};

class RecordingAnalysisHost : public AnalysisHost {
 public:
  void RefreshViews() override { ++refreshes; }
  void SetWorkAreaTitle(std::string_view title) override { calls.push_back("Title: " + std::string(title)); }
  void FreezeSearchDisplay(int mode) override { calls.push_back("Freeze " + std::to_string(mode)); }
  void ThawSearchDisplay() override { calls.push_back("Thaw"); }
  StopTarget* SetStopTarget(StopTarget* target) override {
    calls.push_back(target ? "StopTarget" : "StopTarget none");
    return AnalysisHost::SetStopTarget(target);
  }
  void ShowIdleLine() override { calls.push_back("Idle"); }
  void ClearMessageLine() override { calls.push_back("ClearMessage"); }
  void ShowStatusLine(std::string_view text) override {
    calls.push_back("Status: " + std::string(text));
    AnalysisHost::ShowStatusLine(text);
  }
  void SetDisplayUpdates(bool on) override { calls.push_back(on ? "Updates on" : "Updates off"); }

  int refreshes = 0;
  std::vector<std::string> calls;
};

}  // namespace zh
