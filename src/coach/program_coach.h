// The coach as the game manager and the engine manager reach it in the running
// program: the live commentator's remarks passed on, and the sounds around the game
// (the new game's sound and music, spoken moves, sounds of annotations, the warning
// beep, the clock's tick) with the spoken remarks on mates and stalemates.
#pragma once

#include <functional>
#include <string>

#include "coach/live_commentator.h"
#include "engines/engine_views.h"
#include "engines/game/game_views.h"

namespace zh {

class ProgramCoach final : public CoachView, public CoachCalls {
 public:
  // Empty entries of `voice` answer what the sound services installed
  // (InstalledLiveVoice); without a service its sounds are silent.
  explicit ProgramCoach(LiveVoice voice = {});

  // The commentator comes after the game manager, so that the game manager's own
  // first game is not one of the user's; until then no remark is made.
  void SetLive(LiveCommentator* live) { live_ = live; }
  LiveCommentator* Live() { return live_; }

  // The live commentator's steps.
  void StartGame() override;
  void RemarkAtStart(int engineSide) override;
  bool RemarkOnOpening() override;
  void CommentOnMove(const Move& move, const Position& position, const Move& lastMove, bool engine) override;
  void TakeBackRemark() override;
  void AnnounceEngineGame() override;
  void ThinkingTime(int32_t seconds) override;

  // The spoken remark on a mate, won or lost by the user, and on a stalemate.
  void MateRemark(bool userWon) override;
  void StalemateRemark() override;
  void SpeakMove(const Move& move, bool sayFrom) override;
  void WarningBeep() override;
  // A board's move sound waits while the sound manager plays a file (a remark, a
  // spoken move): the board stays silent.
  bool SoundsBlocked() const override;
  // Stops the queued sounds and the board's sound.
  void StopAllSounds() override;
  // Plays one wave file now, closing it when it ends.
  void PlayWave(const std::string& path) override;
  void PlayNewGameSound() override;
  void PollMusic() override;
  void HoldChatter(bool held) override {
    if (live_) live_->HoldChatter(held);
  }
  // The clock's tick, looping until the next board sound or StopTick.
  void PlayTick() override;
  void StopTick() override;

  // The hint of a finished query goes to the tutor that start-up links here; without
  // one it is not shown.
  using HintLink = std::function<void(const Position&, const EvaluatedVariation&, const Move&)>;
  void SetHintLink(HintLink link) { hint_ = std::move(link); }
  void ShowHint(const Position& position, const EvaluatedVariation& lines, const Move& opponentLast) override {
    if (hint_) hint_(position, lines, opponentLast);
  }

 private:
  Chatter* TheChatter() const;
  SoundEffects* Effects() const;
  SoundManager* Manager() const;
  MusicPlayer* Music() const;
  // Speaks the prepared talk after what is being spoken.
  void SpeakPrepared(Chatter& chatter);

  LiveCommentator* live_ = nullptr;
  LiveVoice voice_;
  HintLink hint_;
};

}  // namespace zh
