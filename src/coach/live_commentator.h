// The live commentator: the coach's remarks while a game against the engine is
// played. It decides whether and which remark is made (a greeting, the game count,
// the start and the opening, one remark after a move of either side, the clock,
// take-backs, draw offers and the end of the game); the talking coach words it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/rules/eval_value.h"
#include "core/rules/move.h"
#include "core/rules/position.h"
#include "engines/engine_views.h"
#include "engines/game/game_views.h"

namespace zh {

class AppParams;
class Chatter;
class EvalHistory;
class EvalWatch;
class GameManager;
class MusicPlayer;
class SoundEffects;
class SoundManager;

// The playing switches the commentator reads.
struct LiveSwitches {
  bool gameRunning = true;
  // The clock remarks after the first one, and the clock tick.
  bool laterClockRemarks = true;
  // Game-end remarks are made even with the coach off.
  bool endRemarksWithCoachOff = false;
  // The engine's score is not used.
  bool noEvaluation = false;
};

// The engine's evaluation as of the move just played (white's view; kind none when
// there is none) and its last score swing (0 unless the evaluation jumped).
struct EngineEvaluation {
  EvalValue score{kEvalNone, 0, 0};
  int32_t swing = 0;
};

// The engine's evaluation and swing as the program's evaluation watch holds them (both
// white's view already); none without a watch.
EngineEvaluation LiveEvaluation(const EvalWatch* watch);

// Where the remarks are spoken and the clock ticks: the program's talking coach and
// board sounds, with the sound manager and the music player that the program's coach
// (program_coach.h) plays through. Until the sound services install theirs, the
// commentator is silent.
struct LiveVoice {
  std::function<Chatter*()> chatter;
  std::function<SoundEffects*()> effects;
  std::function<SoundManager*()> manager;
  std::function<MusicPlayer*()> music;
};
void SetLiveVoice(LiveVoice voice);
const LiveVoice& InstalledLiveVoice();

class LiveCommentator final : public CoachView, public CoachCalls {
 public:
  // What the commentator reads; every empty entry answers its default (no settings:
  // the defaults of the settings records; no evaluation; no rated game).
  struct Links {
    std::function<Chatter*()> chatter;  // empty: the installed voice
    std::function<SoundEffects*()> effects;
    std::function<const AppParams*()> app;
    std::function<LiveSwitches()> switches;
    std::function<EngineEvaluation()> evaluation;
    std::function<const EvalHistory*()> evals;
    // The current engine's flag for its once-per-game remark (events 93/94).
    std::function<bool()> engineRemarks;
    std::function<bool()> ratedGame;
  };

  // Talk kinds handed to the speaker.
  static constexpr int16_t kTalkGreeting = 3, kTalkStart = 4, kTalkMove = 16;

  explicit LiveCommentator(Links links = {});
  ~LiveCommentator() override;
  LiveCommentator(const LiveCommentator&) = delete;
  LiveCommentator& operator=(const LiveCommentator&) = delete;

  // The commentator of the program, or null.
  static LiveCommentator* Current();

  // The game it comments on (none: no remark that needs the game is made).
  void AttachGame(GameManager* game) { game_ = game; }
  // The game's scores per ply, as the window that keeps them holds them (the trend
  // remarks read them); an empty link: none.
  void SetEvalHistory(std::function<const EvalHistory*()> evals) { links_.evals = std::move(evals); }
  const EvalHistory* Evals() const { return links_.evals ? links_.evals() : nullptr; }

  void StartGame() override;
  void GreetByStartCount(int32_t starts);
  void RemarkAtStart(int flag) override;
  // True when a remark was made.
  bool RemarkOnOpening(uint16_t eco);
  bool RemarkOnOpening() override { return RemarkOnOpening(0); }
  // `position` stands after the move, `previousMove` is the move before it.
  void CommentOnMove(const Move& move, const Position& position, const Move& previousMove,
                     bool byEngine) override;
  // `elapsed`: seconds of the running move.
  void RemarkOnClock(int32_t elapsed);
  void RemarkOnTakeBack();
  void OnGameEnd(int code);
  void RemarkOnDrawOffer();
  void RemarkIdle();
  void AnnounceEngineGame() override;
  void RemarkFromTutorDialog();
  // Speaks and shows the coach's current remark.
  void Deliver(bool textWanted);

  // The game manager's and the engine manager's names for the same steps.
  void TakeBackRemark() override { RemarkOnTakeBack(); }
  void ThinkingTime(int32_t seconds) override { RemarkOnClock(seconds); }
  // While held the coach is off, whatever the "Chatter" setting says.
  void HoldChatter(bool held) override { chatterHeld = held ? 1 : 0; }

  // The state, in the order the commentator keeps it.
  int16_t drawOffers = 0;
  int16_t takeBacks = 0;
  int16_t gamesStarted = 0;
  uint8_t clockRemarkMade = 0;
  uint8_t onceRemarkMade = 0;
  uint8_t developmentRemarkMade = 0;
  uint8_t openingDone = 0;
  uint8_t clockRemarkAllowed = 0;
  uint8_t greetingMade = 0;
  uint8_t tickPlayed = 0;
  int32_t longestThinkRemarked = 0;
  int16_t talkKind = 0;
  uint8_t chatterHeld = 0;

  // The coach that speaks the remarks (the move tutor's comments use it too).
  Chatter* Voice() const;

 private:
  struct MoveFacts;
  bool CoachOn() const;
  bool Garrulous() const;
  // A gate of `percent`: passes when a draw of 0..99 is below it, or when garrulous.
  bool Gate(int percent) const;
  int Plies() const;
  bool EngineToMove() const;
  // The move rules; each answers whether it made a remark.
  bool ScoreRules(const MoveFacts& m);
  bool CastlingRule(const MoveFacts& m);
  bool PieceRules(const MoveFacts& m);
  bool CaptureAndCheckRules(const MoveFacts& m);
  // Answers 1 for a remark, 0 to go on, -1 when the step ends silently.
  int AttackRules(const MoveFacts& m);
  bool LongMoveRules(const MoveFacts& m);
  bool EvaluationRules(const MoveFacts& m);
  void ScoreRemark(const MoveFacts& m);
  void EngineRemark(const MoveFacts& m);

  Links links_;
  GameManager* game_ = nullptr;
  LiveCommentator* previous_ = nullptr;
};

}  // namespace zh
