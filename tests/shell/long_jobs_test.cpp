// The one long job: refusal of a second job, the stop key, the stop link and the
// progress shortcut's answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/long_jobs.h"
#include "shell/shell_hooks.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// Counts the calls a job makes to its pump and cancel functions and to its stop link.
struct Counters {
  int pumps = 0;
  int cancels = 0;
  int links = 0;
  int32_t Stop(std::intptr_t) { return ++links; }
};

// Both functions hold a reference to the counters, so these must outlive the jobs; the tests
// declare them first for that reason.
LongJobs MakeJobs(Counters& c) {
  return LongJobs([&c] { ++c.pumps; }, [&c] { ++c.cancels; });
}

TEST(LongJobs, SecondJobIsRefusedAndTheFirstLeftAlone) {
  test::RecordingServices services;
  Counters c;
  LongJobs jobs = MakeJobs(c);
  ASSERT_TRUE(jobs.BeginProcess("Match"));
  EXPECT_FALSE(jobs.BeginProcess("Search"));
  // The box names the job that is running, not the one that was refused.
  EXPECT_EQ(services.calls, std::vector<std::string>{"ErrorBox: Cannot start a second process\nMatch"});
  EXPECT_TRUE(jobs.IsProcessRunning());
  EXPECT_EQ(jobs.ProcessName(), "Match");
  jobs.EndProcess();
  EXPECT_TRUE(jobs.BeginProcess("Search"));
}

TEST(LongJobs, StopKeyAsksOnceAndPumpsOnce) {
  struct Case {
    const char* name;
    bool job;
    bool answer;
    bool stops;
    int questions;
  };
  // The third case queues a Yes that is never asked for: without a job there is no question, and
  // the poll answers false.
  for (const Case& k : {Case{"yes stops", true, true, true, 1}, Case{"no goes on", true, false, false, 1},
                        Case{"no job: only the wait ends", false, true, false, 0}}) {
    test::RecordingServices services;
    services.answers = {k.answer};
    Counters c;
    LongJobs jobs = MakeJobs(c);
    if (k.job) jobs.BeginProcess("Analysis");
    jobs.OnStopKey();
    // Read before the first poll: the wait is cancelled by the key itself, whatever the answer to
    // the question and even without a job.
    EXPECT_EQ(c.cancels, 1) << k.name;
    EXPECT_EQ(jobs.ProcessShouldStop(), k.stops) << k.name;
    // The key and the first poll together pump once.
    EXPECT_EQ(c.pumps, 1) << k.name;
    EXPECT_EQ(services.CallsStartingWith("AskYesNo").size(), static_cast<size_t>(k.questions)) << k.name;
    // The request was handled: the next poll neither asks nor stops.
    EXPECT_FALSE(jobs.ProcessShouldStop()) << k.name;
    EXPECT_EQ(services.CallsStartingWith("AskYesNo").size(), static_cast<size_t>(k.questions)) << k.name;
  }
}

TEST(LongJobs, StopProcessCallsTheLinkOnceAndEndsTheWait) {
  test::RecordingServices services;
  Counters c;
  LongJobs jobs = MakeJobs(c);
  jobs.BeginProcess("Database");
  jobs.SetStopLink(CallbackLink::Bind<Counters, &Counters::Stop>(&c));
  // The second call cancels the wait again but does not call the link again, so the counts end at
  // 2 and 1. Both requests are used up by a single poll.
  jobs.StopProcess();
  jobs.StopProcess();
  EXPECT_EQ(c.links, 1);
  EXPECT_EQ(c.cancels, 2);
  EXPECT_TRUE(jobs.ProcessShouldStop());
  EXPECT_FALSE(jobs.ProcessShouldStop());
}

TEST(LongJobs, CloseFeedbackAnswersWhetherStopWasPressed) {
  test::RecordingServices services;
  // The feedback setting outlives the test, so the previous value is kept and put back at the end.
  bool previous = EnableFeedback(true);
  OpenFeedbackIfEnabled(10, 0);
  EXPECT_FALSE(CloseFeedbackIfEnabled());
  OpenFeedbackIfEnabled(10, 0);
  // The queued answer stands for the user having pressed stop while the progress was shown.
  services.stopAnswers = {true};
  EXPECT_TRUE(CloseFeedbackIfEnabled());
  EnableFeedback(false);
  // With feedback disabled the answer is false even though a pressed stop is queued.
  services.stopAnswers = {true};
  EXPECT_FALSE(CloseFeedbackIfEnabled());
  EnableFeedback(previous);
}

// A job ends on the work window where it began, whichever window the user brought to
// the front meanwhile; without that window installed, on the current one.
TEST(LongJobs, AJobEndsOnTheWindowWhereItBegan) {
  // Logs the start and end calls it receives, so the order and the receiving window can both be
  // compared.
  struct Window final : WorkWindow {
    void OnProcessStart() override { calls.push_back("start"); }
    void OnProcessEnd() override { calls.push_back("end"); }
    std::vector<std::string> calls;
  };
  test::RecordingServices services;
  Window game, database;
  ShellHooks installed;
  installed.gameWindow = &game;
  installed.dbWindow = &database;
  installed.currentWindow = &database;
  ScopedHooks hooks(installed);
  Counters c;
  LongJobs jobs = MakeJobs(c);
  ASSERT_TRUE(jobs.BeginProcess("Mate training"));
  // The switch is made through CurrentHooks(), which gives the hooks in force, while the job is
  // still running.
  CurrentHooks().currentWindow = &game;
  jobs.EndProcess();
  EXPECT_EQ(database.calls, (std::vector<std::string>{"start", "end"}));
  EXPECT_EQ(game.calls, std::vector<std::string>{});
  // The window it began on went away meanwhile.
  CurrentHooks().currentWindow = &database;
  ASSERT_TRUE(jobs.BeginProcess("Mate training"));
  // Clearing the hook is how a window counts as gone. The end call then goes to the current
  // window, which gets an "end" without a "start" of its own.
  CurrentHooks().dbWindow = nullptr;
  CurrentHooks().currentWindow = &game;
  jobs.EndProcess();
  EXPECT_EQ(game.calls, std::vector<std::string>{"end"});
}

}  // namespace
}  // namespace zh
