/*
 * Plays sound files through QtAudioSink and checks the finish reports its handler receives, then
 * checks what SoundHooks falls back to when there is no audio output. The first two tests skip
 * without an output device and the third skips with one, so one machine does not run all three
 * bodies. Each playback test installs its handler before opening a file and pumps the Qt event
 * loop while it waits for the report.
 */
#include "coach/ui/qt_audio_sink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QThread>

#include "coach/ui/sound_hooks.h"
#include "coach_ui/test_app.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// Lets the event loop run for about `ms` milliseconds.
void Wait(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents();
    // processEvents returns once the pending events are handled, so without this sleep the loop
    // would spin at full load.
    QThread::msleep(5);
  }
}

QApplication& App() { return test::CoachTestApp(); }

TEST(QtAudioSink, PlaysAGeneratedFileToItsEnd) {
  App();
  if (QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "no audio output device";
  QtAudioSink sink;
  std::vector<std::pair<AudioHandle, bool>> reports;
  sink.SetFinishedHandler([&](AudioHandle h, bool ok) { reports.emplace_back(h, ok); });
  const AudioHandle handle = sink.Open(std::string(ZH_SOUNDS_DIR) + "/board/move.wav");
  ASSERT_NE(handle, 0);
  ASSERT_TRUE(sink.Start(handle));
  // Start has to return before its report is delivered, so the handler cannot have run yet.
  EXPECT_TRUE(reports.empty());
  QElapsedTimer timer;
  // The 5000 ms are only an upper limit: the loop ends within one 20 ms slice of the first report,
  // and a sink that stays silent fails the size check below.
  timer.start();
  while (reports.empty() && timer.elapsed() < 5000) Wait(20);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::make_pair(handle, true));
}

TEST(QtAudioSink, OpensNoMissingFileAndReportsAStopAsAborted) {
  App();
  if (QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "no audio output device";
  QtAudioSink sink;
  std::vector<std::pair<AudioHandle, bool>> reports;
  sink.SetFinishedHandler([&](AudioHandle h, bool ok) { reports.emplace_back(h, ok); });
  EXPECT_EQ(sink.Open("/nonexistent/none.wav"), 0);
  const AudioHandle handle = sink.Open(std::string(ZH_SOUNDS_DIR) + "/board/newgame.wav");
  ASSERT_TRUE(sink.Start(handle));
  sink.Stop(handle);
  EXPECT_TRUE(reports.empty());  // never inside the caller
  Wait(50);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::make_pair(handle, false));
}

TEST(SoundHooks, NoAudioDeviceGivesOneLogLineAndTheNullSink) {
  App();
  if (!QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "this machine has audio output";
  test::RecordingServices services;
  SoundHooks hooks;
  hooks.SetSoundOn(true);
  EXPECT_EQ(hooks.Sink(), nullptr);  // the output opens with the first sound
  EXPECT_TRUE(services.CallsStartingWith("Log:").empty());
  hooks.PlayMoveSound();
  ASSERT_NE(dynamic_cast<NullAudioSink*>(hooks.Sink()), nullptr);
  EXPECT_EQ(services.CallsStartingWith("Log:").size(), 1u);
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
  // Switching the sound off must not add a second log line.
  hooks.SetSoundOn(false);
  EXPECT_EQ(services.CallsStartingWith("Log:").size(), 1u);
  EXPECT_FALSE(hooks.Effects()->on);
  hooks.ShutdownSound();
  EXPECT_EQ(hooks.Manager(), nullptr);
}

}  // namespace
}  // namespace zh
