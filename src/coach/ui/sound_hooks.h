// The sound services as the shell reaches them: made at the start-up stage that
// switches the board sounds on, shut down at close.
#pragma once

#include <functional>
#include <memory>

#include "shell/shell_hooks.h"
#include "coach/audio_sink.h"
#include "coach/chatter_host.h"
#include "coach/midi_player.h"
#include "coach/music_player.h"
#include "coach/sound_effects.h"
#include "coach/sound_manager.h"

namespace zh {

class SoundHooks : public CoachHooks {
 public:
  using SinkFactory = std::function<std::unique_ptr<AudioSink>()>;
  using MidiFactory = std::function<std::unique_ptr<MidiPlayer>()>;
  // Without a factory the machine's output (or the null sink) is used; music plays
  // through fluidsynth unless another MIDI player is made.
  explicit SoundHooks(SinkFactory makeSink = {}, MidiFactory makeMidi = {});
  ~SoundHooks() override;

  // The board sounds and the sound manager share one sink, made with the first; the
  // machine's output behind it opens with the first sound or on the event loop's
  // second turn, whichever comes first.
  void CreateSoundEffects() override;
  void DeleteSoundEffects() override;
  void CreateSoundManager() override;
  // Makes the board sounds when start-up has not.
  void SetSoundOn(bool on) override;
  // Opens the machine's output when it is not open yet; without a device the user is
  // told once.
  void SoundSwitchedOn() override;
  // Stops the open file and removes the sound manager.
  void ShutdownSound() override;
  // Completions come from the sink on the GUI thread; nothing is pending here.
  void SoundManagerNotice() override {}
  // The boards' move and capture sounds, from the "hit" set while the blitz flag is on.
  void PlayMoveSound() override;
  void PlayCaptureSound() override;
  void SetBlitzSounds(bool on) override;
  // The spoken fragments of moves are installed.
  bool HasSpokenMoves() const override;

  // The music player over the data folder's "music".
  void CreateMusicPlayer() override;
  void DeleteMusicPlayer() override;
  void PlayIntro() override;
  void PlayRandomIntro() override;
  void PlayRandomPiece() override;
  void CloseMusic() override;
  bool HasMusicFolder() const override;
  bool HasSecondMusicFolder() const override;
  int PollMusic() override;
  // The MIDI player reports its ends on the GUI thread itself.
  void MusicPlayerNotice() override {}

  // The talking coach, made from the scripts of the language folder's language.
  void RebuildChatter(std::string_view languageFolder) override;
  void DeleteChatter() override;
  // Prepares the talk of event 0 and speaks it with flags 3.
  void TestTalkFile() override;
  void ResetTalk() override;
  bool SetTimeBasedChoice(bool on) override;
  void SetUserFirstName(std::string_view name) override;
  // The author line of the coach's script.
  std::string CreditText() override;
  // The remark of general event 123 between double quotes.
  std::string QuotedFarewell() override;
  // The game window's draw offer, draw acceptance and resignation (game events 36,
  // 37 and 38).
  void OnDrawOffer() override;
  void OnDrawAccepted() override;
  void OnResignation() override;
  std::string GetText() override;
  // The live commentator's calls from the shell: the game's end, the start count's
  // greeting, a declined draw offer and the remark when no game runs.
  void OnGameEnd(int code) override;
  void SetStartCount(int32_t count) override;
  void OnDrawDeclined() override;
  void RemarkIdle() override;
  // Speaks the prepared talk, interrupting what is spoken when `on`.
  void SpeakText(bool on) override;

  SoundEffects* Effects() { return effects_.get(); }
  Chatter* TheChatter() { return chatter_.Get(); }
  MusicPlayer* Music() { return music_.get(); }
  SoundManager* Manager() { return manager_.get(); }
  // The machine's output once a sound has opened it, else null.
  AudioSink* Sink() { return sink_ ? sink_->Made() : nullptr; }

 private:
  void MakeSink();
  // Opens the machine's output from the event loop, one turn after the program's loop
  // started (at once without a program).
  void OpenOutputLater(std::weak_ptr<int> alive, bool turnPassed, int afterMs = 0);
  static constexpr int kStartUpCheckMs = 50;
  void ReleaseUnusedSink();

  SinkFactory makeSink_;
  std::unique_ptr<DeferredAudioSink> sink_;
  std::unique_ptr<SoundManager> manager_;
  std::unique_ptr<SoundEffects> effects_;
  MidiFactory makeMidi_;
  std::unique_ptr<MidiPlayer> midi_;
  std::unique_ptr<MusicPlayer> music_;
  AppChatterSettings chatterSettings_;
  bool toldNoDevice_ = false;
  // Calls posted to the event loop do nothing once the hooks are gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  ChatterHost chatter_{chatterSettings_};
};

// The sound folders of the program's data folder: paths found without regard to
// case, fragments in the current language's folder.
SoundSetup ProgramSoundSetup(const std::string& dataFolder);

}  // namespace zh
