// The word under the board around the analysis jobs: a job stopped leaves "Analysis
// stopped"; the next job clears it when it starts, and a run to its end leaves its own
// last word or none.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_params.h"
#include "analysis/jobs/analysis_start.h"
#include "analysis/jobs/blunder_check.h"
#include "analysis/jobs/corr_analysis.h"
#include "analysis/jobs/job_fixture.h"
#include "engines/engine_entry.h"
#include "shell/message_ids.h"

namespace zh::test {
namespace {

// The message line as the game window shows it: the status line's last word, empty
// after a clear; and what it showed at each search of the engine.
class MessageLineHost : public RecordingAnalysisHost {
 public:
  void ClearMessageLine() override {
    RecordingAnalysisHost::ClearMessageLine();
    line.clear();
  }
  void ShowStatusLine(std::string_view text) override {
    RecordingAnalysisHost::ShowStatusLine(text);
    line.assign(text);
  }
  std::string line;
};

class JobWords : public JobTest {
 protected:
  JobWords() {
    params.doPly = true;
    params.plyDepth = 6;
    params.thresh = 0;
    params.engines[0].path = "TableA.eng";
    params.engines[0].name = "TableA";
    params.nEngines = 1;
    corr.doPly = true;
    corr.plyDepth = 6;
    corr.branch1 = corr.branch2 = corr.branch3 = 1;
    corr.nAhead = 1;
    analysis.plyDepth = 1;
    analysis.verbose = false;
  }

  // Runs `job` on a fresh game; with `stop`, the job is stopped at its first wait for
  // the engine. Answers the words the line showed while the engine searched.
  std::vector<std::string> Run(const std::function<void()>& job, bool stop) {
    NewGame("e2e4 e7e5 g1f3");
    game.Cursor().GoToPly(2);
    std::vector<std::string> seen;
    auto pass = services.waitScript;
    services.waitScript = [&](int32_t ms) {
      if (host.CurrentStopTarget() != nullptr) {
        seen.push_back(host.line);
        if (stop) host.CurrentStopTarget()->Stop();
      }
      pass(ms);
    };
    job();
    services.waitScript = pass;
    return seen;
  }

  MessageLineHost host;
  CorrAnalParams corr;
  AnalysisParams analysis;
};

TEST_F(JobWords, EveryJobClearsTheStopWordAndEndsWithItsOwn) {
  ASSERT_NE(AttachEngine(MakeEngine("TableA", "")), nullptr);
  const std::string stopped = GetMessageText(msg::M_ANALYSIS_STOPPED);
  struct Case {
    const char* job;
    std::function<void()> run;
    std::string lastWord;  // of a run to its end
  };
  const std::vector<Case> cases = {
      {"blunder check",
       [&] {
         BlunderCheck check(game, *manager, params, host);
         bool found = false;
         check.Run(found, EngineSpec());
       },
       ""},
      {"comparative analysis", [&] { RunComparativeJob(game, *manager, params, host); },
       GetMessageText(msg::M_COMPARATIVE_DONE) + " 1"},
      {"correspondence analysis",
       [&] {
         CorrAnalysis job(game, *manager, corr, host);
         job.Run();
       },
       ""},
      {"full analysis", [&] { StartGameAnalysis(AnalysisContext{game, *manager, host}, analysis, {}); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    Run(c.run, true);
    if (c.lastWord.empty()) {
      EXPECT_EQ(host.line, stopped) << "the stop's word stays after the job";
    }
    host.line = stopped;  // as any stopped job leaves it
    const std::vector<std::string> seen = Run(c.run, false);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), stopped), 0) << "while the engine searches";
    EXPECT_EQ(host.line, c.lastWord);
  }
}

}  // namespace
}  // namespace zh::test
