// The move tutor list as a window over a recording host: it takes the game manager's
// tutor place and gives it back, and it goes without a step of it left to run, also
// when it is switched off in the handler that schedules its next evaluation while the
// shell's one deferred call is armed again there.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "app/ui/delayed_call.h"
#include "coach/recording_tutor_host.h"
#include "coach/ui/move_tutor_window.h"
#include "coach_ui/test_app.h"
#include "engines/game/game_manager.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

struct MoveTutorWindowTest : ::testing::Test {
  QApplication& app = CoachTestApp();
  RecordingServices services;
  FakeTimers timers{services.ticks};
  GameManager game;
  QWidget panel;
  RecordingTutorHost* host = nullptr;

  QPointer<MoveTutorWindow> Make() {
    auto recording = std::make_unique<RecordingTutorHost>(game.Cursor());
    host = recording.get();
    return new MoveTutorWindow(&panel, game, nullptr, nullptr, std::move(recording));
  }
};

TEST_F(MoveTutorWindowTest, SwitchedOffWhereItsNextEvaluationIsScheduledNoStepOfItRunsAfter) {
  QPointer<MoveTutorWindow> window = Make();
  EXPECT_EQ(game.MoveTutorWindow(), static_cast<MoveTutorView*>(window.data()));
  int deferred = 0;
  const CallbackLink count(&deferred, [](void* n, std::intptr_t) -> int32_t { return ++*static_cast<int*>(n); });
  // The handler after a move: the evaluation scheduled, the deferred call armed (a
  // text window closing), the tutor switched off and its pane removed.
  window->ScheduleAnalysis();
  CallLater(count, 0);
  window->StopAnalysis();
  window->StopAndClose();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(game.MoveTutorWindow(), nullptr);
  // The pending evaluation went with the window; the shell's call still comes.
  timers.Advance(1000);
  // Its timer may run late on a busy machine: the call is waited for, not a time.
  EXPECT_TRUE(QTest::qWaitFor([&] { return deferred != 0; }, 30000));
  QTest::qWait(3 * DelayedCall::kDelayMs);
  EXPECT_EQ(deferred, 1);
}

TEST_F(MoveTutorWindowTest, RemovedWhileTheEngineEvaluatesItWaitsHiddenThenGoes) {
  QPointer<MoveTutorWindow> window = Make();
  window->Tutor().EvaluateLastMove();
  timers.Advance(MoveTutor::kStartDelayMs);
  ASSERT_TRUE(host->evaluating);
  window->StopAndClose();
  ASSERT_FALSE(window.isNull());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->parentWidget(), nullptr);
  EXPECT_EQ(game.MoveTutorWindow(), nullptr);
  timers.Advance(5 * MoveTutor::kCloseRetryMs);
  EXPECT_FALSE(window.isNull());
  host->evaluating = false;
  timers.Advance(MoveTutor::kCloseRetryMs);
  EXPECT_TRUE(window.isNull());
}

}  // namespace
}  // namespace zh::test
