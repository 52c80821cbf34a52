/*
 * Checks how a request to close the game window is decided, without a window or an engine.
 * DecideClose and QueryClose read the program's state through the CloseFacts interface, which
 * RecordingFacts answers from plain fields. One test pins which action wins when several reasons
 * apply, the other which questions and side effects happen, and in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamewindow/close_protocol.h"

namespace zh {
namespace {

// Answers from its fields and records what was asked of it.
struct RecordingFacts : CloseFacts {
  // With these defaults nothing stands in the way of closing, so a case sets only the facts that
  // differ.
  bool bookEdit = false, counts = false, abandon = true, tutorList = false, tutorActive = false;
  bool allowed = true, waitLoop = false, engineBusy = false, stopAsked = false, job = false;
  int number = 0;
  std::vector<std::string> calls;

  bool BookEditBusy() const override { return bookEdit; }
  // The comma operator logs the call first and then returns the field. Only the non-const members
  // log, since they are the ones that may ask the user or change something; the const queries stay
  // silent.
  bool GameCounts() override { return calls.push_back("counts"), counts; }
  bool MayAbandonGame() override { return calls.push_back("abandon?"), abandon; }
  bool HasTutorList() const override { return tutorList; }
  // The result tells whether a tutor was really active, which decides if a wait follows.
  bool StopTutor() override { return calls.push_back("stop tutor"), tutorActive; }
  void WaitMs(int ms) override { calls.push_back("wait " + std::to_string(ms)); }
  bool CloseAllowed() const override { return allowed; }
  bool InWaitLoop() const override { return waitLoop; }
  int WindowNumber() const override { return number; }
  bool EngineBusy() const override { return engineBusy; }
  bool EngineStopAsked() const override { return stopAsked; }
  bool JobRunning() const override { return job; }
};

TEST(CloseProtocol, ActionsInOrder) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    void (*set)(RecordingFacts&);
    CloseAction action;
  };
  // Several rows also set a fact that belongs to a later step, to prove the earlier one wins: book
  // editing beats a busy engine, the wait loop beats the second window, and the engine is stopped
  // before the job.
  const Case cases[] = {
      {"plain", [](RecordingFacts&) {}, CloseAction::kShutDown},
      {"book edit", [](RecordingFacts& f) { f.bookEdit = true, f.engineBusy = true; }, CloseAction::kRefuseBookEdit},
      {"declined abandonment", [](RecordingFacts& f) { f.counts = true, f.abandon = false; }, CloseAction::kRefuse},
      {"accepted abandonment", [](RecordingFacts& f) { f.counts = true; }, CloseAction::kShutDown},
      {"not allowed", [](RecordingFacts& f) { f.allowed = false, f.waitLoop = true; }, CloseAction::kRefuse},
      {"wait loop", [](RecordingFacts& f) { f.waitLoop = true, f.number = 1, f.engineBusy = true; },
       CloseAction::kSetQuitRequest},
      {"second window", [](RecordingFacts& f) { f.number = 1, f.engineBusy = true; }, CloseAction::kReportDone},
      {"engine busy", [](RecordingFacts& f) { f.engineBusy = true, f.job = true; }, CloseAction::kStopEngine},
      {"long job", [](RecordingFacts& f) { f.job = true; }, CloseAction::kStopJob},
      // The user closes again just after "Engine busy, cannot close": the engine keeps
      // the program open no longer (a running job still stops first).
      {"engine busy, closed again", [](RecordingFacts& f) { f.engineBusy = true, f.stopAsked = true; },
       CloseAction::kShutDown},
      {"engine busy and a job, closed again", [](RecordingFacts& f) { f.engineBusy = f.stopAsked = f.job = true; },
       CloseAction::kStopJob},
      {"idle tutor list", [](RecordingFacts& f) { f.tutorList = true; }, CloseAction::kShutDown},
      {"active tutor list", [](RecordingFacts& f) { f.tutorList = true, f.tutorActive = true; },
       CloseAction::kShutDown},
  };
  for (const Case& c : cases) {
    // Fresh facts for each row keep one case's settings and calls out of the next.
    RecordingFacts facts;
    c.set(facts);
    EXPECT_EQ(DecideClose(facts), c.action) << c.name;
  }
}

TEST(CloseProtocol, AskingStepsAndTheTutorWait) {
  RecordingFacts declined;
  declined.counts = true;
  declined.abandon = false;
  declined.tutorList = true;
  EXPECT_FALSE(QueryClose(declined));
  // Declining ends the query at once: the tutor list exists but must keep running, as the window
  // stays open.
  EXPECT_EQ(declined.calls, (std::vector<std::string>{"counts", "abandon?"}));

  RecordingFacts idle;
  idle.tutorList = true;
  EXPECT_TRUE(QueryClose(idle));
  // The game does not count, so the user is not asked; the tutor was idle, so there is no wait.
  EXPECT_EQ(idle.calls, (std::vector<std::string>{"counts", "stop tutor"}));

  RecordingFacts active;
  active.tutorList = true;
  active.tutorActive = true;
  EXPECT_TRUE(QueryClose(active));
  // Only a tutor that was active costs the 500 ms pause, and it comes after the stop.
  EXPECT_EQ(active.calls, (std::vector<std::string>{"counts", "stop tutor", "wait 500"}));

  RecordingFacts bookEdit;
  bookEdit.bookEdit = true;
  EXPECT_FALSE(QueryClose(bookEdit));
  // Book editing refuses before the first question, so nothing may have been asked or stopped.
  EXPECT_TRUE(bookEdit.calls.empty());
}

}  // namespace
}  // namespace zh
