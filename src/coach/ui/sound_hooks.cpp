/*
 * Owns the sound services and passes the shell's calls on to them. Effects and the sound manager
 * play through a shared sink that opens its real output late, while music has its own MIDI player.
 * Services are made on request, and calls for a missing one do nothing or return an empty result.
 * The sink must outlive its users, so it is released when neither effects nor manager remain. The
 * coach and the live commentator reach these objects through callbacks that look them up at the
 * time of use, and these are withdrawn before teardown.
 */
#include "coach/ui/sound_hooks.h"

#include <QCoreApplication>
#include <QTimer>

#include "shell/app_params.h"
#include "shell/languages.h"
#include "shell/message_ids.h"
#include "shell/ui/app_shell.h"
#include "shell/locations.h"
#include "coach/fluidsynth_player.h"
#include "coach/game_annotator.h"
#include "coach/live_commentator.h"
#include "coach/ui/qt_audio_sink.h"
#include "core/services.h"

namespace zh {

SoundSetup ProgramSoundSetup(const std::string& dataFolder) {
  SoundSetup folders;
  folders.soundsFolder = JoinPath(dataFolder, "sounds");
  folders.resolve = [](const std::string& path) {
    // A path that is not found comes back unchanged, so the caller still has a name to try.
    return FindPathIgnoringCase(path).value_or(path);
  };
  // The settings of the running program; without one, English and short notation.
  folders.languageFolder = [] {
    const AppParams* params = AppShell::Instance() ? AppShell::Instance()->App() : nullptr;
    return std::string(Language(params ? params->language : 0).folder);
  };
  folders.notaType = [] {
    const AppParams* params = AppShell::Instance() ? AppShell::Instance()->App() : nullptr;
    return params ? int{params->notaType} : 0;
  };
  return folders;
}

namespace {

const AppParams* RunningParams() {
  return AppShell::Instance() ? AppShell::Instance()->App() : nullptr;
}

}  // namespace

SoundHooks::SoundHooks(SinkFactory makeSink, MidiFactory makeMidi)
    : makeSink_(std::move(makeSink)), makeMidi_(std::move(makeMidi)), chatterSettings_(RunningParams) {
  // The live commentator speaks through this coach and ticks with these sounds.
  SetLiveVoice({[this] { return chatter_.Get(); }, [this] { return effects_.get(); },
                [this] { return manager_.get(); }, [this] { return music_.get(); }});
}

SoundHooks::~SoundHooks() {
  // The live voice goes first because its callbacks point into this object. The effects go before
  // the manager, so that ShutdownSound finds no user left and can release the sink.
  SetLiveVoice({});
  SoundHooks::DeleteChatter();
  DeleteMusicPlayer();
  DeleteSoundEffects();
  ShutdownSound();
}

void SoundHooks::CreateMusicPlayer() {
  if (music_) return;
  midi_ = makeMidi_ ? makeMidi_() : std::make_unique<FluidSynthPlayer>();
  music_ = std::make_unique<MusicPlayer>(
      *midi_, JoinPath(JoinPath(Settings().programFolder, "data"), "music"));
}

void SoundHooks::DeleteMusicPlayer() {
  // The music player holds a reference to the MIDI player and must go before it.
  music_.reset();
  midi_.reset();
}

void SoundHooks::PlayIntro() {
  if (music_) music_->PlayIntro();
}

void SoundHooks::PlayRandomIntro() {
  if (music_) music_->PlayRandomIntro();
}

void SoundHooks::PlayRandomPiece() {
  if (music_) music_->PlayRandomPiece();
}

void SoundHooks::CloseMusic() {
  if (music_) music_->CloseAll();
}

bool SoundHooks::HasMusicFolder() const { return music_ && music_->HasMusicFolder(); }

bool SoundHooks::HasSecondMusicFolder() const { return music_ && music_->HasComposerFolder(); }

int SoundHooks::PollMusic() { return music_ ? music_->Poll() : 0; }

void SoundHooks::MakeSink() {
  if (sink_) return;
  // The output itself opens with the first sound played, or once the program's event
  // loop runs: on a later turn than the one that lays out the first window.
  sink_ = std::make_unique<DeferredAudioSink>([this] {
    if (makeSink_) return makeSink_();
    // Its line (no audio device) is one of the start-up's: in the program it reaches
    // the message log as those do, without bringing the log's window up over the
    // game window.
    return MakeAudioSink([](std::string_view line) {
      if (AppShell* app = AppShell::Instance())
        app->LogLineQuietly(line);
      else
        LogLine(line);
    });
  });
  // Without a Qt application no timer is set, and the output waits for its first use.
  if (QCoreApplication::instance()) OpenOutputLater(std::weak_ptr<int>(alive_), false);
}

void SoundHooks::OpenOutputLater(std::weak_ptr<int> alive, bool turnPassed, int afterMs) {
  // The timer has no owner object to cancel it, so the weak pointer is checked before any member
  // is read.
  QTimer::singleShot(afterMs, [this, alive, turnPassed] {
    if (alive.expired() || !sink_) return;
    // Events handled while the start-up still runs (an engine's start, a box) do not
    // count; it is looked at again a little later, not on every event.
    const AppShell* app = AppShell::Instance();
    // While the loop is not running, the check repeats every 50 ms and the turn count starts over.
    // Once it runs, one more pass with turnPassed set leads to the opening below.
    if (app && !app->IsLoopRunning()) return OpenOutputLater(alive, false, kStartUpCheckMs);
    if (!turnPassed) return OpenOutputLater(alive, true);
    sink_->Output();
  });
}

void SoundHooks::ReleaseUnusedSink() {
  // Effects and manager both hold a reference to the sink, so it stays until both are gone.
  if (!effects_ && !manager_) sink_.reset();
}

void SoundHooks::CreateSoundEffects() {
  if (effects_) return;
  MakeSink();
  // The manager may still be null here; CreateSoundManager hands it over later, so the two can be
  // made in either order.
  effects_ = std::make_unique<SoundEffects>(*sink_, manager_.get(),
                                            ProgramSoundSetup(JoinPath(Settings().programFolder, "data")));
}

void SoundHooks::DeleteSoundEffects() {
  effects_.reset();
  ReleaseUnusedSink();
}

void SoundHooks::CreateSoundManager() {
  if (manager_) return;
  MakeSink();
  manager_ = std::make_unique<SoundManager>(*sink_);
  if (effects_) effects_->SetManager(manager_.get());
  chatter_.SetSoundManager(manager_.get());
}

void SoundHooks::SetSoundOn(bool on) {
  // Makes the effects if needed, so the pointer below is not null even when sound is being
  // switched off.
  CreateSoundEffects();
  effects_->on = on;
}

void SoundHooks::SoundSwitchedOn() {
  if (toldNoDevice_) return;
  MakeSink();
  // Asking for the output opens it now, because whether a device exists is not known before.
  if (sink_->Output().HasDevice()) return;
  toldNoDevice_ = true;
  WarningBox(GetMessageText(msg::M_NO_SOUND_DEVICE));
}

void SoundHooks::PlayMoveSound() {
  if (effects_) effects_->PlayMove();
}

void SoundHooks::PlayCaptureSound() {
  if (effects_) effects_->PlayCapture();
}

void SoundHooks::SetBlitzSounds(bool on) {
  if (effects_) effects_->hitSet = on;
}

bool SoundHooks::HasSpokenMoves() const { return effects_ && effects_->HasSpokenNotation(); }

void SoundHooks::ShutdownSound() {
  if (!manager_) return;
  // The manager is shut down while its sink still exists. Effects and coach then lose their
  // pointers before the manager is destroyed, as they would otherwise keep a dangling one.
  manager_->Shutdown();
  if (effects_) effects_->SetManager(nullptr);
  chatter_.SetSoundManager(nullptr);
  manager_.reset();
  ReleaseUnusedSink();
}

// ---- the talking coach ----

void SoundHooks::RebuildChatter(std::string_view languageFolder) {
  // Passes the current manager, or null when there is none, before the new coach is built.
  chatter_.SetSoundManager(manager_.get());
  chatter_.Rebuild(languageFolder);
  // The full-game analysis explains its games in the coach's words.
  InstallGameAnnotator([this] { return chatter_.Get(); },
                       [] { return AppShell::Instance() ? AppShell::Instance()->Analysis() : nullptr; });
}

void SoundHooks::DeleteChatter() {
  // The annotator's callback asks for the coach, so it is removed before the coach is deleted.
  InstallGameAnnotator({}, {});
  chatter_.Delete();
}

void SoundHooks::TestTalkFile() {
  if (Chatter* coach = chatter_.Get()) {
    coach->ResetTalk();
    coach->SpeakText(kTalkInterrupt | kTalkInterrupt2);
  }
}

void SoundHooks::ResetTalk() {
  if (Chatter* coach = chatter_.Get()) coach->ResetTalk();
}

bool SoundHooks::SetTimeBasedChoice(bool on) {
  Chatter* coach = chatter_.Get();
  return coach ? coach->SetTimeBasedChoice(on) : false;
}

void SoundHooks::SetUserFirstName(std::string_view name) {
  if (Chatter* coach = chatter_.Get()) coach->SetUserName(name);
}

std::string SoundHooks::CreditText() {
  Chatter* coach = chatter_.Get();
  return coach ? coach->GetCoachAuthor() : std::string();
}

std::string SoundHooks::QuotedFarewell() {
  Chatter* coach = chatter_.Get();
  if (!coach) return {};
  // The order matters: the event prepares the remark, QuoteText then changes that text, and
  // GetText reads the result. Nothing is spoken here.
  coach->SayGeneralEvent123();
  coach->QuoteText();
  return coach->GetText();
}

void SoundHooks::OnDrawOffer() {
  if (Chatter* coach = chatter_.Get()) coach->SayGameEvent36();
}

void SoundHooks::OnDrawAccepted() {
  if (Chatter* coach = chatter_.Get()) coach->SayGameEvent37();
}

void SoundHooks::OnResignation() {
  if (Chatter* coach = chatter_.Get()) coach->SayGameEvent38();
}

std::string SoundHooks::GetText() {
  Chatter* coach = chatter_.Get();
  return coach ? coach->GetText() : std::string();
}

void SoundHooks::SpeakText(bool on) {
  // Flags of 0 leave out the interrupt bit, so the talk does not ask to replace the queue.
  if (Chatter* coach = chatter_.Get()) coach->SpeakText(on ? kTalkInterrupt : 0);
}

// ---- the live commentator ----

void SoundHooks::OnGameEnd(int code) {
  // The commentator is looked up at each call and may be absent, in which case the event is
  // dropped.
  if (LiveCommentator* live = LiveCommentator::Current()) live->OnGameEnd(code);
}

void SoundHooks::SetStartCount(int32_t count) {
  if (LiveCommentator* live = LiveCommentator::Current()) live->GreetByStartCount(count);
}

void SoundHooks::OnDrawDeclined() {
  if (LiveCommentator* live = LiveCommentator::Current()) live->RemarkOnDrawOffer();
}

void SoundHooks::RemarkIdle() {
  if (LiveCommentator* live = LiveCommentator::Current()) live->RemarkIdle();
}

}  // namespace zh
