// The tutor: armed by the user's move while the engine plays, it interrupts when the
// engine's evaluation has jumped and the engine keeps thinking, and its session says
// what the move allows. Windows only show the session's text and marks.
#pragma once

#include <string>

#include "analysis/analysis_remarks.h"
#include "analysis/training/hint_session.h"
#include "analysis/training/tutor_choices.h"
#include "core/rules/eval_value.h"
#include "core/rules/variation.h"
#include "engines/tactics_quiz.h"

namespace zh {

class TutorSession;

// What the tutor needs of the game, the engine manager and the board.
class TutorHost {
 public:
  virtual ~TutorHost() = default;
  // Engine manager.
  virtual int ThinkingHundredths() = 0;
  virtual bool EngineToMove() = 0;
  virtual void PauseClock() = 0;
  virtual void ResumeClock() = 0;
  virtual void TakeBackClock() = 0;
  // Another box of the program's is up: the tutor's waits for a later evaluation.
  virtual bool BoxUp() { return false; }
  // The engine's main line and value (white's view); false without an engine.
  virtual bool MainLine(Variation& line, EvalValue& value) = 0;
  // The 2-line search of depth 5 from `position`; false when it found nothing.
  virtual bool ReplyQuery(const Position& position, EvaluatedVariation& lines) = 0;
  // Settings.
  virtual bool TutorSetting() = 0;
  virtual bool FriendSetting() = 0;
  virtual void ToggleTutorSetting() = 0;
  // Game manager.
  virtual int UserSide() = 0;  // 0 white, 1 black
  virtual Position PositionBeforeUserMove() = 0;
  virtual Move UserMove() = 0;
  virtual void SetTutorMark(int mark) = 0;
  virtual void SetShowingTutor(bool showing) = 0;
  virtual bool DoPendingStep() = 0;
  virtual bool LiveCommentatorOn() = 0;
  virtual void LiveCommentatorRemark() = 0;
  virtual void ClearTakeBackMark() = 0;
  virtual void TakeBackByUser() = 0;
  virtual void ShowSquareMarker(int square, int colour) = 0;
  virtual void ShowArrow(const Move& move, int colour) = 0;
  // Window.
  virtual void ReapplyPalette() = 0;
  virtual void RedrawBoard() = 0;
  // Shows the tutor dialog over `session`; answers whether the user changed its check box.
  virtual bool RunTutorDialog(TutorSession& session) = 0;
};

// The logic of the tutor's dialog: its opening remark and its four buttons.
class TutorSession {
 public:
  TutorSession(TutorHost& host, AnalysisRemarks& remarks);

  // The coach's words, in quotes; empty when the coach says nothing.
  const std::string& Text() const { return text_; }
  const Move& ThreatMove() const { return threat_; }

  // Buttons 1 and 2: explain the threat, button 2 with marks on the board.
  void Explain(bool withMarks);
  // Button 3: go on with the game.
  void GoOn();
  // Button 4: take the user's move back.
  void TakeBack();

 private:
  void Show(const std::string& words);

  TutorHost& host_;
  AnalysisRemarks& remarks_;
  Move threat_{};
  Variation line_;
  std::string text_;
};

class EngineTutor final : public Tutor {
 public:
  EngineTutor(TutorHost& host, AnalysisRemarks& remarks) : host_(host), remarks_(remarks) {}

  bool IsOn() const override { return enabled; }
  void RequestCheck() override { checkRequested = true; }
  void OnEvaluation() override;
  void CheckAfterMove() override;
  // The finished hint query's `lines` for `position`: the hint dialog with the
  // engine's clock paused and the display updates off.
  void ShowHint(HintHost& hints, const Position& position, const EvaluatedVariation& lines, const Move& opponentLast);

  bool checkRequested = false;
  bool enabled = true;

 private:
  TutorHost& host_;
  AnalysisRemarks& remarks_;
};

}  // namespace zh
