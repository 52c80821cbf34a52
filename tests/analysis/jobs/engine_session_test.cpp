// The engine session's bounded waits: a timed search that outlives its time is
// stopped after its margin and still answers; the job's stop ends a depth search.
#include "analysis/jobs/engine_session.h"

#include <gtest/gtest.h>

#include "analysis/jobs/job_fixture.h"
#include "shell/message_ids.h"

namespace zh {
namespace {

class EngineSessionTest : public test::JobTest {
 protected:
  // The slow mover thinks until it is stopped.
  bool Start() {
    return AttachEngine(std::string(ZH_RANDOM_FOLDER) + "/Slow Mover.eng") != nullptr;
  }
};

TEST_F(EngineSessionTest, ATimedSearchIsStoppedAfterItsTimeAndMargin) {
  ASSERT_TRUE(Start());
  Engine().AutoControl.Time = 500;
  EngineSession session(Engine());
  session.Save();
  session.SetLevel(2, false, 1);
  session.SetPosition(Position());
  const uint64_t begin = services.ticks;
  const SessionResult result = session.SearchAndWait(nullptr);
  EXPECT_EQ(result.end, SearchEnd::kDone);
  EXPECT_TRUE(result.HasLine()) << "the stopped engine answers with its move";
  EXPECT_GE(services.ticks - begin, 2000u + EngineSession::kTimeMarginMs);
  EXPECT_LT(services.ticks - begin, 2000u + EngineSession::kTimeMarginMs + ChessEngine::kUnbindWaitMs);
  EXPECT_EQ(session.SearchCount(), 1);
  session.Restore();
  EXPECT_EQ(Engine().AutoControl.Time, 500) << "the job gives the user's time per move back";
}

TEST_F(EngineSessionTest, TheJobsStopEndsADepthSearch) {
  ASSERT_TRUE(Start());
  EngineSession session(Engine());
  session.Save();
  session.SetLevel(30, true, 1);
  session.SetPosition(Position());
  int polls = 0;
  const SessionResult result = session.SearchAndWait([&] { return ++polls > 50; });
  EXPECT_EQ(result.end, SearchEnd::kStopped);
  EXPECT_FALSE(result.HasLine());
  EXPECT_FALSE(Engine().Searching);
  // A stop that came before the start searches nothing.
  EXPECT_EQ(session.SearchAndWait([] { return true; }).end, SearchEnd::kStopped);
  EXPECT_EQ(session.SearchCount(), 1);
}

// A depth search has no time bound: when its end was counted as an older search's (one
// whose end never came), the wait ends as soon as no search is outstanding, with no
// answer, instead of waiting for ever, and the user is told that the engine does not
// answer. The fake clock's ten minutes stand for "for ever".
TEST_F(EngineSessionTest, ADepthSearchWhoseEndGoesUnheardEndsWithoutAnAnswer) {
  ASSERT_NE(AttachEngine(std::string(ZH_RANDOM_FOLDER) + "/Random Mover.eng"), nullptr);
  EngineSession session(Engine());
  Engine().PostCount += 1;  // an older search's end that never came
  session.Save();
  session.SetLevel(30, true, 1);
  session.SetPosition(Position());
  const uint64_t begin = services.ticks;
  const SessionResult result = session.SearchAndWait([&] { return services.ticks - begin > 600000; });
  EXPECT_EQ(result.end, SearchEnd::kNoAnswer);
  EXPECT_LT(services.ticks - begin, 60000u);
  const std::vector<std::string> boxes = services.CallsStartingWith("ErrorBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(GetMessageText(msg::M_ENGINE_NO_ANSWER)), std::string::npos) << boxes[0];
}

}  // namespace
}  // namespace zh
