// The move tutor: after each move it lets the engine evaluate every legal move of the
// position now on the board and lists the candidates, best first, each with its score
// and a sentence of the move commentary. Selecting a candidate shows its line and its
// marks; double-clicking plays it. Every deferred step is a timer of the tutor's own,
// so none outlives it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "coach/move_tutor_host.h"
#include "core/rules/position.h"
#include "core/rules/variation.h"
#include "database/game/annotation_values.h"

namespace zh {

class BookMoves;
class MoveCommentator;
class Timer;

class MoveTutor {
 public:
  // From this depth on every engine report fills the list.
  static constexpr int16_t kWantedDepth = 2;
  // The leading candidates at the wanted depth: within this of the best, and of the
  // candidate before.
  static constexpr int kNearMargin = 40;
  static constexpr int kNearGap = 30;
  // A capture with a piece worth more than this above the piece taken is answered.
  static constexpr int kCaptureWarning = 99;
  // The refutation is shown when the best candidate lies within this of it.
  static constexpr int kRefutationWindow = 100;
  static constexpr int kHintArrow = 3;
  static constexpr int kSelectionArrow = 1;
  static constexpr int kPumpRounds = 10;
  static constexpr int32_t kScheduleDelayMs = 10;
  static constexpr int32_t kStartDelayMs = 10;
  static constexpr int32_t kSelectDelayMs = 10;
  static constexpr int32_t kCloseRetryMs = 100;
  // Engine reports refill the list at most this often.
  static constexpr uint64_t kFillIntervalMs = 200;
  // The move column: the notation padded to this many characters.
  static constexpr int kWhiteColumn = 7;
  static constexpr int kBlackColumn = 10;

  MoveTutor(MoveTutorHost& host, MoveTutorDisplay& display);
  ~MoveTutor();
  MoveTutor(const MoveTutor&) = delete;
  MoveTutor& operator=(const MoveTutor&) = delete;

  // The evaluation of the position now on the board, and its deferred form.
  void EvaluateLastMove();
  void ScheduleEvaluation();
  void ClearPendingEvaluation();
  void FillList();
  void StopAnalysis();
  // StopAnalysis, and the engine's search cancelled; true when the tutor was active.
  bool RestartAnalysis();
  // Stops, then calls `closed` once no evaluation runs any more (retrying every
  // 100 ms); no step of the tutor runs after that call.
  void StopAndClose(std::function<void()> closed);
  void ClearDisplay();
  void ShowText(const std::string& text);
  void ShowLastMove();
  // The hint: the first move of the engine's main line as an arrow.
  void PlayBestMove();
  void OnSelect();
  void OnDoubleClick();
  // The info listener: depth reports while evaluating, else the engine's line.
  int32_t OnInfo(std::intptr_t engine);
  void OnDepthReport();
  void OnEngineInfo();
  int32_t OnEvaluationDone(std::intptr_t);

  // State for the window and for tests.
  bool IsBusy() const { return busy_; }
  bool IsRunning() const { return running_; }
  bool IsFilling() const { return filling_; }
  bool WarnsOnCapture() const { return warnOnCapture_; }
  int MaxDepth() const { return maxDepth_; }
  int CandidateCount() const { return shown_; }
  // Evaluations that ran to their end.
  int Completed() const { return completed_; }
  // Candidate `row` of the list; an empty line outside it.
  EvaluatedLine Candidate(int row);
  const MarkList& Marks(int row) const { return marks_[static_cast<size_t>(row)]; }
  CallbackLink InfoLink() { return CallbackLink::Bind<MoveTutor, &MoveTutor::OnInfo>(this); }

 private:
  void RunPass();
  void PrepareCommentary();
  void StartEvaluationNow();
  void FillOnce();
  void ListCandidates(EvaluatedVariation& candidates);
  std::string EntryText(EvaluatedLine& candidate, const EvalValue& best, MarkList& marks);
  std::string LineText(const EvaluatedLine& line) const;
  bool ShowsCurrentPosition() const;
  void CloseStep();
  void StopTimers();

  MoveTutorHost& host_;
  MoveTutorDisplay& display_;
  std::unique_ptr<BookMoves> book_;
  std::unique_ptr<MoveCommentator> commentator_;
  EvaluatedVariation candidates_;
  std::array<MarkList, EvaluatedVariation::kMaxLines> marks_{};
  int shown_ = 0;
  // The position whose candidates are listed (set when its evaluation starts).
  Position evaluated_{};
  EvaluatedVariation queryLine_;
  std::unique_ptr<Timer> scheduleTimer_, startTimer_, selectTimer_, closeTimer_;
  std::function<void()> closed_;

  bool busy_ = false;
  bool restartRequested_ = false;
  bool stopRequested_ = false;
  bool running_ = false;
  bool started_ = false;
  bool filling_ = false;
  bool refill_ = false;
  bool ended_ = false;
  bool closing_ = false;
  bool warnOnCapture_ = false;
  int16_t maxDepth_ = 0;
  int64_t lastFill_ = 0;
  // Counts the list's clearings: a fill stops when the list is cleared under it.
  int generation_ = 0;
  int completed_ = 0;
};

}  // namespace zh
