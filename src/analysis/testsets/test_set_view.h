// What the test-set runner asks of the windows beyond an analysis job's host: the
// message log, the game window's stop tool button, its analysis mode, the search
// display, the clipboard and the two dialogs. The base class is the null form (no
// windows: the dialogs answer Cancel); the recording form keeps every call for tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/jobs/analysis_host.h"

namespace zh {

class TestSetDialogModel;
class TestResultsModel;

// What the test-set dialog was left with.
enum class TestSetChoice { kCancel, kOk, kShowResults };

// What the results list was left with; `line` is the selected line.
struct TestResultsChoice {
  enum Action { kClose, kDeleteSelected, kDeleteAll, kCopyTable } action = kClose;
  int line = -1;
};

class TestSetView : public AnalysisHost {
 public:
  // The game window's tool button that the job adds while it runs.
  static constexpr int kStopToolButton = 34;
  // Owners of the message log window.
  enum LogOwner { kDatabaseWindow = 0, kGameWindow = 1 };

  // The message log: a new line, text added to the last line, the window shown, the
  // log's own cancel flag, the window that owns it.
  virtual void AddLogLine(std::string_view text) { (void)text; }
  virtual void AppendToLogLine(std::string_view text) { (void)text; }
  virtual void ShowLog() {}
  virtual bool IsLogCancelled() { return false; }
  virtual void SetLogOwner(LogOwner owner) { (void)owner; }
  // A tool button of the game window, and its removal.
  virtual void AddToolButton(int id) { (void)id; }
  virtual void RemoveToolButton(int id) { (void)id; }
  // The game window's analysis mode is switched on; off again (the engine plays).
  virtual void SwitchAnalysisOn() {}
  virtual void SwitchAnalysisOff() {}
  // The engine search display shows the engine's reports, or not.
  virtual void SetSearchDisplay(bool on) { (void)on; }
  virtual void SetClipboardText(const std::string& text) { (void)text; }
  // The dialogs; the models hold their fields and rules.
  virtual TestSetChoice RunTestSetDialog(TestSetDialogModel& model) {
    (void)model;
    return TestSetChoice::kCancel;
  }
  virtual TestResultsChoice RunResultsList(const TestResultsModel& model) {
    (void)model;
    return {};
  }
};

class RecordingTestSetView : public TestSetView {
 public:
  void AddLogLine(std::string_view text) override { log.emplace_back(text); }
  void AppendToLogLine(std::string_view text) override {
    if (log.empty()) log.emplace_back();
    log.back() += text;
  }
  void ShowLog() override { calls.push_back("ShowLog"); }
  bool IsLogCancelled() override { return logCancelled && logCancelled(); }
  void SetLogOwner(LogOwner owner) override {
    calls.push_back(owner == kGameWindow ? "LogOwner game" : "LogOwner database");
  }
  void AddToolButton(int id) override { calls.push_back("AddTool " + std::to_string(id)); }
  void RemoveToolButton(int id) override { calls.push_back("RemoveTool " + std::to_string(id)); }
  void SwitchAnalysisOn() override { calls.push_back("Analysis on"); }
  void SwitchAnalysisOff() override { calls.push_back("Analysis off"); }
  void SetSearchDisplay(bool on) override { calls.push_back(on ? "Display on" : "Display off"); }
  void SetClipboardText(const std::string& text) override { clipboard = text; }
  TestSetChoice RunTestSetDialog(TestSetDialogModel& model) override {
    calls.push_back("TestSetDialog");
    return dialog ? dialog(model) : TestSetChoice::kCancel;
  }
  TestResultsChoice RunResultsList(const TestResultsModel& model) override {
    calls.push_back("ResultsList");
    return resultsList ? resultsList(model) : TestResultsChoice{};
  }
  void SetWorkAreaTitle(std::string_view title) override {
    calls.push_back("Title: " + std::string(title));
  }

  std::vector<std::string> log;
  std::vector<std::string> calls;
  std::string clipboard;
  std::function<bool()> logCancelled;
  std::function<TestSetChoice(TestSetDialogModel&)> dialog;
  std::function<TestResultsChoice(const TestResultsModel&)> resultsList;
};

}  // namespace zh
