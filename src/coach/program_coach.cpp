/*
 * Passes the game's events on to two kinds of receiver: remarks go to the linked live commentator,
 * while sounds and the talk on mates and stalemates go to services looked up anew at each call. A
 * commentator or service that is not there turns the call into a no-op or a false answer, so
 * callers need no checks of their own.
 */
#include "coach/program_coach.h"

#include "coach/chatter.h"
#include "coach/music_player.h"
#include "coach/sound_effects.h"
#include "coach/sound_manager.h"
#include "core/services.h"

namespace zh {

namespace {

// A getter that is set decides alone: if `own` returns null, the result is null and `installed` is
// not tried. Only an empty `own` falls back on the installed getter.
template <typename T>
T* Ask(const std::function<T*()>& own, const std::function<T*()>& installed) {
  if (own) return own();
  return installed ? installed() : nullptr;
}

}  // namespace

ProgramCoach::ProgramCoach(LiveVoice voice) : voice_(std::move(voice)) {}

void ProgramCoach::StartGame() {
  if (live_) live_->StartGame();
}

void ProgramCoach::RemarkAtStart(int engineSide) {
  if (live_) live_->RemarkAtStart(engineSide);
}

bool ProgramCoach::RemarkOnOpening() { return live_ && live_->RemarkOnOpening(); }

void ProgramCoach::CommentOnMove(const Move& move, const Position& position, const Move& lastMove, bool engine) {
  if (live_) live_->CommentOnMove(move, position, lastMove, engine);
}

void ProgramCoach::TakeBackRemark() {
  if (live_) live_->RemarkOnTakeBack();
}

void ProgramCoach::AnnounceEngineGame() {
  if (live_) live_->AnnounceEngineGame();
}

void ProgramCoach::ThinkingTime(int32_t seconds) {
  if (live_) live_->RemarkOnClock(seconds);
}

Chatter* ProgramCoach::TheChatter() const { return Ask(voice_.chatter, InstalledLiveVoice().chatter); }
SoundEffects* ProgramCoach::Effects() const { return Ask(voice_.effects, InstalledLiveVoice().effects); }
SoundManager* ProgramCoach::Manager() const { return Ask(voice_.manager, InstalledLiveVoice().manager); }
MusicPlayer* ProgramCoach::Music() const { return Ask(voice_.music, InstalledLiveVoice().music); }

void ProgramCoach::SpeakPrepared(Chatter& chatter) { chatter.SpeakText(kTalkAppend); }

// The chatter must prepare its text before SpeakPrepared, which passes no text of its own and only
// has the prepared talk spoken.
void ProgramCoach::MateRemark(bool userWon) {
  if (Chatter* chatter = TheChatter()) {
    chatter->TalkGameEvent75or74(userWon);
    SpeakPrepared(*chatter);
  }
}

void ProgramCoach::StalemateRemark() {
  if (Chatter* chatter = TheChatter()) {
    chatter->TalkGameEvent77();
    SpeakPrepared(*chatter);
  }
}

void ProgramCoach::SpeakMove(const Move& move, bool sayFrom) {
  if (SoundEffects* effects = Effects()) effects->SpeakMove(move, sayFrom);
}

void ProgramCoach::WarningBeep() { Beep(); }

// Without a sound manager the answer is false, so the board's sounds are not held back.
bool ProgramCoach::SoundsBlocked() const {
  const SoundManager* manager = Manager();
  return manager != nullptr && manager->Playing();
}

void ProgramCoach::StopAllSounds() {
  if (SoundManager* manager = Manager()) manager->StopAll();
  if (SoundEffects* effects = Effects()) effects->Stop();
}

// With kPlayCloseAfter the end of the file runs SoundManager::Close, which also empties the talk
// queue.
void ProgramCoach::PlayWave(const std::string& path) {
  if (SoundManager* manager = Manager()) manager->PlayWave(path, kPlayCloseAfter);
}

void ProgramCoach::PlayNewGameSound() {
  if (SoundEffects* effects = Effects()) effects->PlayNewGame();
}

void ProgramCoach::PollMusic() {
  if (MusicPlayer* music = Music()) music->Poll();
}

void ProgramCoach::PlayTick() {
  if (SoundEffects* effects = Effects()) effects->PlayTick();
}

void ProgramCoach::StopTick() {
  if (SoundEffects* effects = Effects()) effects->StopBoardSound();
}

}  // namespace zh
