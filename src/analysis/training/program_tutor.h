// The tutor of the running program: its host over the game manager, the engine
// manager and the playing settings; it listens to the evaluation watch (its blunder
// link) and is the installed tutor while it lives. It is the hint dialog's host too.
#pragma once

#include <functional>
#include <memory>

#include "analysis/training/engine_tutor.h"
#include "board/board_marks.h"

namespace zh {

class EngineManager;
class GameManager;
class PlayingParams;

class ProgramTutor final : public TutorHost, public HintHost {
 public:
  // Made at start-up before the game manager, which is attached when it exists.
  ProgramTutor(EngineManager& engines, PlayingParams& playing);
  void AttachGame(GameManager* game);
  ~ProgramTutor() override;
  ProgramTutor(const ProgramTutor&) = delete;
  ProgramTutor& operator=(const ProgramTutor&) = delete;

  EngineTutor& Tutor() { return tutor_; }
  // The game manager's tutor mark: 1 while the engine thinks long after a user move,
  // 0 when the tutor spoke.
  int TutorMark() const { return tutorMark_; }
  bool ShowingTutor() const { return showing_; }

  int ThinkingHundredths() override;
  bool EngineToMove() override;
  void PauseClock() override;
  void ResumeClock() override;
  bool BoxUp() override;
  void TakeBackClock() override;
  bool MainLine(Variation& line, EvalValue& value) override;
  bool ReplyQuery(const Position& position, EvaluatedVariation& lines) override;
  bool TutorSetting() override;
  bool FriendSetting() override;
  void ToggleTutorSetting() override;
  int UserSide() override;
  Position PositionBeforeUserMove() override;
  Move UserMove() override;
  void SetTutorMark(int mark) override { tutorMark_ = mark; }
  // While the dialog shows, the engine's move is held back for its "go on".
  void SetShowingTutor(bool showing) override;
  bool DoPendingStep() override;
  // The live commentator's remark after "go on" goes through the link that start-up
  // installs (the commentator gates it by its own setting); none without the link.
  bool LiveCommentatorOn() override { return static_cast<bool>(liveRemark_); }
  void LiveCommentatorRemark() override {
    if (liveRemark_) liveRemark_();
  }
  void ClearTakeBackMark() override;
  void TakeBackByUser() override;
  void ShowSquareMarker(int square, int colour) override;
  void ShowArrow(const Move& move, int colour) override;
  void ReapplyPalette() override;
  void RedrawBoard() override;
  // Runs the dialog installed by the game window (none: the tutor's words stay
  // unshown); it answers whether the user changed the check box.
  bool RunTutorDialog(TutorSession& session) override;
  void SetDialog(std::function<bool(TutorSession&)> dialog) { dialog_ = std::move(dialog); }
  // The dialog of every tutor that has none of its own; the program's start-up sets it.
  static void SetProgramDialog(std::function<bool(TutorSession&)> dialog);
  void SetLiveRemark(std::function<void()> remark) { liveRemark_ = std::move(remark); }

  // The hint of the game manager's finished query.
  void ShowHint(const Position& position, const EvaluatedVariation& lines, const Move& opponentLast) {
    tutor_.ShowHint(*this, position, lines, opponentLast);
  }
  bool Query(const Position& position, int depth, int lines, EvaluatedVariation& result) override;
  int HintDepth() override;
  void ShowMessage(int id) override;
  void ClearMarkers() override;
  void SetDisplayUpdates(bool on) override;
  void RunHintDialog(HintSession& session) override;
  // The hint dialog of every tutor; the program's start-up sets it.
  static void SetProgramHintDialog(std::function<void(HintSession&)> dialog);

 private:
  static int32_t OnBlunder(void* self, std::intptr_t argument);
  int MoveNumberOf(const Position& position) const;

  GameManager* game_ = nullptr;
  EngineManager& engines_;
  PlayingParams& playing_;
  // The tutor is made before the coach installs its remarks at the end of start-up.
  InstalledRemarksForwarder remarks_;
  EngineTutor tutor_;
  zh::Tutor* previous_ = nullptr;
  std::function<bool(TutorSession&)> dialog_;
  std::function<void()> liveRemark_;
  BoardMarks marks_;
  int tutorMark_ = 0;
  bool showing_ = false;
  // Whether the clock ran when the tutor's or the hint's box came up.
  bool ranBeforeBox_ = false;
};

}  // namespace zh
