// The program's link actions with their services replaced: sounds into a recording
// sink, web addresses into a recorder, and the error signal where an action has no
// target.
#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <fstream>

#include "coach/recording_audio_sink.h"
#include "coach/sound_manager.h"
#include "support/recording_services.h"
#include "text/ui/program_link_actions.h"

namespace zh {
namespace {

struct ActionsFixture {
  ActionsFixture() : actions(Make()) {}
  ProgramLinkActions::Services Make() {
    ProgramLinkActions::Services s;
    s.sound = &sound;
    s.screen = [] { return QSize(1280, 1024); };
    s.openUrl = [this](const QUrl& url) {
      opened.push_back(url.toString().toStdString());
      return browserWorks;
    };
    s.crosstable = [this](Database&, int32_t firstGame) { crosstables.push_back(firstGame); };
    return s;
  }
  size_t Beeps() { return services.CallsStartingWith("Beep").size(); }

  test::RecordingServices services;
  test::RecordingAudioSink sink;
  SoundManager sound{sink};
  std::vector<std::string> opened;
  std::vector<int32_t> crosstables;
  bool browserWorks = true;
  ProgramLinkActions actions;
};

TEST(ProgramLinkActions, SoundsPlayIntoTheSinkAndStop) {
  ActionsFixture f;
  const std::filesystem::path wave = std::filesystem::temp_directory_path() / "zh_link_sound.wav";
  std::ofstream(wave) << "RIFF";
  f.actions.PlayWave(wave.string());
  EXPECT_EQ(f.sink.started, std::vector<std::string>{wave.string()});
  EXPECT_TRUE(f.sound.Playing());
  f.actions.StopSound();
  EXPECT_EQ(std::count(f.sink.calls.begin(), f.sink.calls.end(), "Stop " + std::to_string(f.sound.DeviceId())), 1);
  std::filesystem::remove(wave);
}

// A link's sound closes its file when it has played, so that nothing is left open
// for the exit to wait on.
TEST(ProgramLinkActions, ALinksSoundIsClosedOnceItHasPlayed) {
  ActionsFixture f;
  const std::filesystem::path wave = std::filesystem::temp_directory_path() / "zh_link_sound_closed.wav";
  std::ofstream(wave) << "RIFF";
  f.actions.PlayWave(wave.string());
  EXPECT_EQ(f.sound.PlayFlags(), kPlayCloseAfter);
  ASSERT_NE(f.sound.DeviceId(), 0);
  f.sink.Finish();
  EXPECT_FALSE(f.sound.Playing());
  EXPECT_EQ(f.sound.DeviceId(), 0);
  std::filesystem::remove(wave);
}

TEST(ProgramLinkActions, WebAddressesAndTheErrorSignal) {
  ActionsFixture f;
  EXPECT_EQ(f.actions.OpenWebAddress("https://example.org/a?b=c"), 0);
  EXPECT_EQ(f.opened, std::vector<std::string>{"https://example.org/a?b=c"});
  f.browserWorks = false;
  EXPECT_EQ(f.actions.OpenWebAddress("mailto:someone@example.org"), 2);
  EXPECT_EQ(f.actions.ScreenWidth(), 1280);
  // What belongs to the database window, a crosstable without a database and a note
  // without a window give the error signal.
  const size_t before = f.Beeps();
  f.actions.ShowKey(1, 2);
  f.actions.ShowTournamentCrosstable(nullptr, 3);
  f.actions.OpenPinNote("title", "", 0, 0);
  EXPECT_EQ(f.Beeps(), before + 3);
  EXPECT_TRUE(f.crosstables.empty());
}

}  // namespace
}  // namespace zh
