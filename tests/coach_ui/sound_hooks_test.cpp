#include "coach/ui/sound_hooks.h"

#include <gtest/gtest.h>

#include "coach/recording_audio_sink.h"
#include "core/rules/board.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// The folder above the generated data folder, wherever the tests run from.
std::string ProgramFolder() { return std::string(ZH_DATA_DIR) + "/.."; }

Move KnightMove() {
  Move move;
  move.from = static_cast<int8_t>(MakeSquare(6, 0));
  move.to = static_cast<int8_t>(MakeSquare(5, 2));
  move.piece = kKnight;
  move.complete = 1;
  return move;
}

// Start-up makes the board sounds first and the sound manager later, both on one
// sink; close removes them in the same order and the sink goes with the last.
TEST(SoundHooks, StagesShareOneSinkAndSpeakOnlyWithTheManager) {
  test::RecordingServices services;
  services.settings.programFolder = ProgramFolder();
  test::RecordingAudioSink* sink = nullptr;
  int sinksMade = 0;
  SoundHooks hooks([&] {
    ++sinksMade;
    auto made = std::make_unique<test::RecordingAudioSink>();
    sink = made.get();
    return made;
  });
  EXPECT_EQ(hooks.Sink(), nullptr);

  hooks.CreateSoundEffects();
  ASSERT_NE(hooks.Effects(), nullptr);
  EXPECT_EQ(hooks.Manager(), nullptr);
  hooks.Effects()->SpeakMove(KnightMove(), false);
  EXPECT_EQ(sinksMade, 0);  // nothing is spoken without the manager: no output opened

  hooks.CreateSoundManager();
  ASSERT_NE(hooks.Manager(), nullptr);
  EXPECT_EQ(sinksMade, 0);  // the output opens with the first sound
  EXPECT_EQ(hooks.Sink(), nullptr);
  hooks.Effects()->SpeakMove(KnightMove(), false);
  ASSERT_EQ(sinksMade, 1);
  EXPECT_EQ(hooks.Sink(), sink);
  EXPECT_FALSE(sink->calls.empty());  // the fragments went to the manager's queue
  hooks.PlayMoveSound();
  EXPECT_EQ(sinksMade, 1);  // one output for both

  hooks.DeleteSoundEffects();
  EXPECT_NE(hooks.Sink(), nullptr);  // still the manager's
  hooks.ShutdownSound();
  EXPECT_EQ(hooks.Manager(), nullptr);
  EXPECT_EQ(hooks.Sink(), nullptr);
}

TEST(SoundHooks, ShutdownBeforeTheEffectsLeavesThemSilentButSafe) {
  test::RecordingServices services;
  services.settings.programFolder = ProgramFolder();
  SoundHooks hooks([] { return std::make_unique<test::RecordingAudioSink>(); });
  hooks.SetSoundOn(true);
  hooks.CreateSoundManager();
  hooks.PlayMoveSound();
  hooks.ShutdownSound();
  ASSERT_NE(hooks.Effects(), nullptr);
  ASSERT_NE(hooks.Sink(), nullptr);
  hooks.Effects()->SpeakMove(KnightMove(), false);
  hooks.Effects()->Stop();
  hooks.DeleteSoundEffects();
  EXPECT_EQ(hooks.Sink(), nullptr);
}

}  // namespace
}  // namespace zh
