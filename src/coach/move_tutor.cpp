/*
 * Runs the engine over the position on the board and turns its reports into a list of commented
 * candidates. A pass queries the main line and builds the commentary, then a timer starts the
 * evaluation, whose depth reports and end fill the list. Events run inside the query and between
 * list entries, so methods can be entered again while a pass or fill is under way; the flags turn
 * such calls into a request, a delay or a stop. Closing waits until no pass, fill or engine
 * evaluation is active.
 */
#include "coach/move_tutor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "shell/message_ids.h"
#include "coach/move_commentator.h"
#include "core/rules/notation.h"
#include "database/game/game_cursor.h"

namespace zh {

namespace {

// The text padded with blanks to `width` characters (UTF-8 counted by characters).
std::string PadTo(std::string text, int width) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a chess figurine of
  // three bytes takes one column.
  int length = 0;
  for (const unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++length;
  if (length < width) text.append(static_cast<size_t>(width - length), ' ');
  return text;
}

// Castling rights and en passant file count as well, because they change the legal moves even when
// the pieces stand the same.
bool SamePosition(const Position& a, const Position& b) {
  return std::memcmp(a.board.squares, b.board.squares, sizeof a.board.squares) == 0 && a.side == b.side &&
         a.castling == b.castling && a.epFile == b.epFile;
}

// A line of the list as the commentary takes it: its moves, valued by its score.
EvaluatedVariation AsVariation(const EvaluatedLine& line) {
  EvaluatedVariation variation;
  // The assignment through the base class replaces only the moves; the value is set separately
  // below.
  static_cast<Variation&>(variation) = line.line;
  variation.value = line.value;
  return variation;
}

}  // namespace

MoveTutor::MoveTutor(MoveTutorHost& host, MoveTutorDisplay& display)
    : host_(host),
      display_(display),
      scheduleTimer_(Timers().MakeTimer([this] { EvaluateLastMove(); })),
      startTimer_(Timers().MakeTimer([this] { StartEvaluationNow(); })),
      selectTimer_(Timers().MakeTimer([this] { OnSelect(); })),
      closeTimer_(Timers().MakeTimer([this] {
        StopAnalysis();
        CloseStep();  // may end the tutor: nothing after it
      })) {}

// Timers, info listener and evaluation all hold callbacks into this object, so each is detached
// before the members go.
MoveTutor::~MoveTutor() {
  StopTimers();
  host_.RemoveInfoListener(InfoLink());
  if (started_) host_.StopEvaluation();
  host_.RestoreMoveCallback();
}

void MoveTutor::StopTimers() {
  for (Timer* timer : {scheduleTimer_.get(), startTimer_.get(), selectTimer_.get(), closeTimer_.get()})
    if (timer) timer->Stop();
}

// ---- the evaluation

void MoveTutor::ScheduleEvaluation() {
  if (!closing_) scheduleTimer_->Start(kScheduleDelayMs);
}

void MoveTutor::ClearPendingEvaluation() { scheduleTimer_->Stop(); }

void MoveTutor::EvaluateLastMove() {
  if (closing_) return;
  // A pass runs events, so this can be reached while one is under way. The flag interrupts that
  // pass, and its loop then runs another for the new position, so passes do not nest.
  if (busy_) {
    restartRequested_ = true;
    return;
  }
  // The commentary of a fill that is under way stays until the fill ends.
  if (filling_) return ScheduleEvaluation();
  busy_ = true;
  do {
    restartRequested_ = false;
    // Cleared for each pass, or a stop meant for an earlier evaluation would end this one at once.
    stopRequested_ = false;
    RunPass();
  } while (restartRequested_ && !closing_);
  busy_ = false;
  if (stopRequested_ || closing_) {
    running_ = false;
    return;
  }
  // The evaluation starts from a timer, after this call has returned: StartEvaluationNow refuses
  // to run while busy_ is set.
  startTimer_->Start(kStartDelayMs);
}

void MoveTutor::RunPass() {
  ShowLastMove();
  const int sideName = host_.Cursor().GetPosition().IsBlackToMove() ? msg::M_TITLE_BLACK : msg::M_TITLE_WHITE;
  display_.SetLineText(GetMessageTextPlain(sideName) + ", " + GetMessageText(msg::M_TUTOR_EVALUATING) + "...");
  // Removed during the query: its reports would arrive with running_ set and be taken for depth
  // reports of the evaluation.
  host_.RemoveInfoListener(InfoLink());
  startTimer_->Stop();
  running_ = true;
  ended_ = false;
  maxDepth_ = 0;
  // Set back one interval so that the first report that is deep enough fills the list at once: at
  // 5000 ms it becomes 4800, and 5000 - 4800 is not below 200.
  lastFill_ = static_cast<int64_t>(Clock().TicksMs()) - static_cast<int64_t>(kFillIntervalMs);
  // Taken before the query lets events run. If the game moves on meanwhile, ShowsCurrentPosition
  // fails and the list is not filled with moves of the wrong position.
  evaluated_ = host_.Cursor().GetPosition();
  queryLine_ = EvaluatedVariation();
  const bool answered =
      host_.RunQuery(host_.Cursor(), [this] { return stopRequested_ || restartRequested_ || closing_; });
  if (stopRequested_ || restartRequested_ || closing_) return;
  if (answered) queryLine_ = host_.QueryLine();
  host_.AddInfoListener(InfoLink());
  display_.ClearList();
  shown_ = 0;
  ++generation_;
  PrepareCommentary();
  for (int i = 0; i < kPumpRounds && !restartRequested_ && !stopRequested_; ++i) host_.PumpEvents();
}

// A new commentary for the position; a capture with a much stronger piece makes the
// engine's answer to it the reference of every comment.
void MoveTutor::PrepareCommentary() {
  // The commentator keeps a reference to the book, so it must go before the book is replaced.
  commentator_.reset();
  book_ = host_.MakeBook();
  commentator_ = std::make_unique<MoveCommentator>(host_.Cursor(), *book_, host_.Voice());
  warnOnCapture_ = false;
  const GameMove* last = host_.Cursor().LastMove();
  if (queryLine_.value.kind == kEvalNone || queryLine_.Count() == 0 || last == nullptr || !last->IsCapture()) return;
  // Queen takes pawn differs by 900 - 100 = 800 and warns, rook takes knight by 450 - 300 = 150
  // also; bishop takes knight differs by 0 and does not.
  if (CommentaryPieceValue(last->piece) - CommentaryPieceValue(last->captured) <= kCaptureWarning) return;
  warnOnCapture_ = true;
  commentator_->SetReferenceLine(queryLine_);
}

void MoveTutor::StartEvaluationNow() {
  if (stopRequested_ || closing_ || busy_) return;
  // When the evaluation cannot start, OnEvaluationDone will not come, so the listener and running_
  // are taken back here.
  if (!host_.StartEvaluation(host_.Cursor(), CallbackLink::Bind<MoveTutor, &MoveTutor::OnEvaluationDone>(this))) {
    host_.RemoveInfoListener(InfoLink());
    running_ = false;
    return;
  }
  started_ = true;
}

int32_t MoveTutor::OnEvaluationDone(std::intptr_t) {
  // Set before the fill, because ListCandidates then lists every line, even if the search ended at
  // the wanted depth.
  ended_ = true;
  if (!stopRequested_) {
    maxDepth_ = static_cast<int16_t>(std::max<int>(maxDepth_, host_.Depth()));
    FillList();
  }
  host_.RemoveInfoListener(InfoLink());
  host_.RestoreMoveCallback();
  started_ = false;
  running_ = false;
  ++completed_;
  return 0;
}

void MoveTutor::StopAnalysis() {
  // Set before the host is told to stop, so that a query or evaluation ending inside those calls
  // already finds the request and fills nothing.
  stopRequested_ = true;
  restartRequested_ = false;
  startTimer_->Stop();
  host_.StopQuery();
  host_.StopEvaluation();
  host_.RemoveInfoListener(InfoLink());
  if (started_) host_.RestoreMoveCallback();
  started_ = false;
  // During a pass running_ is left alone; EvaluateLastMove clears it when its loop has ended.
  if (!busy_) running_ = false;
}

bool MoveTutor::RestartAnalysis() {
  // Read first, since StopAnalysis clears running_.
  const bool active = busy_ || running_;
  StopAnalysis();
  host_.CancelSearch();
  return active;
}

void MoveTutor::StopAndClose(std::function<void()> closed) {
  closed_ = std::move(closed);
  closing_ = true;
  StopAnalysis();
  scheduleTimer_->Stop();
  selectTimer_->Stop();
  CloseStep();
}

void MoveTutor::CloseStep() {
  // A pass or fill lets events run, so this step may be called from within one. Deleting the tutor
  // then would pull the object from under it, hence the retry.
  if (busy_ || filling_ || host_.IsEvaluating()) {
    closeTimer_->Start(kCloseRetryMs);
    return;
  }
  StopTimers();
  // Moved into a local so that the function survives its own call when it deletes the tutor.
  const std::function<void()> closed = std::move(closed_);
  if (closed) closed();  // may delete the tutor
}

// ---- engine reports

int32_t MoveTutor::OnInfo(std::intptr_t) {
  if (running_)
    OnDepthReport();
  else
    OnEngineInfo();
  return 0;
}

void MoveTutor::OnDepthReport() {
  host_.ResumeClock();
  const int depth = host_.Depth();
  if (depth > maxDepth_) maxDepth_ = static_cast<int16_t>(depth);
  const int64_t now = static_cast<int64_t>(Clock().TicksMs());
  if (depth < kWantedDepth || now - lastFill_ < static_cast<int64_t>(kFillIntervalMs)) return;
  FillList();
  // The time from before the fill is stored, so the time spent filling counts towards the
  // interval.
  lastFill_ = now;
}

void MoveTutor::OnEngineInfo() {
  if (running_ || busy_) return;
  if (host_.InBook()) return display_.SetLineText(GetMessageText(msg::M_SEARCH_BOOK_MOVE));
  EvaluatedVariation main;
  if (host_.MainLine(main) && main.Count() > 0) display_.SetLineText(LineText(EvaluatedLine{main, main.value}));
}

// ---- the list

void MoveTutor::FillList() {
  // A fill asked for while one runs (from an event between its entries) comes after it.
  if (filling_) {
    refill_ = true;
    return;
  }
  if (closing_ || !commentator_) return;
  filling_ = true;
  // A report arriving between two entries sets refill_, which also ends the entry loop in
  // ListCandidates. The list is then rebuilt from the newer results, and the position is compared
  // again before each round.
  do {
    refill_ = false;
    if (ShowsCurrentPosition()) FillOnce();
  } while (refill_ && !stopRequested_ && !closing_);
  filling_ = false;
}

void MoveTutor::FillOnce() {
  EvaluatedVariation lines;
  if (!host_.EvaluatedLines(lines) || lines.LineCount() == 0) {
    // Without evaluated lines the engine's main line serves as the only candidate.
    lines = EvaluatedVariation();
    EvaluatedVariation main;
    if (host_.MainLine(main) && main.Count() > 0) lines.AddLine(EvaluatedLine{main, main.value});
  }
  if (lines.LineCount() > 0) ListCandidates(lines);
}

void MoveTutor::ListCandidates(EvaluatedVariation& lines) {
  const EvalValue best = lines.LineAt(0).value;
  maxDepth_ = static_cast<int16_t>(std::max<int>(maxDepth_, host_.Depth()));
  display_.SetLineText(best.ToText() + " " + GetMessageText(msg::M_SEARCH_DEPTH) + "=" + std::to_string(maxDepth_));
  if (warnOnCapture_) {
    // With the queried answer at -80 and the best candidate at 10 the distance is 90, within the
    // window of 100, so the arrow is shown.
    if (std::abs(best.GetComparable() - queryLine_.value.GetComparable()) <= kRefutationWindow)
      host_.ShowArrow(queryLine_.Moves()[0], kHintArrow);
    else
      host_.RedrawBoard();
  }
  // Only at exactly the wanted depth, while the evaluation runs, is the list cut to the leading
  // moves: scores of 50, 30 and 5 leave two, as the third is 45 behind the best. Deeper or
  // finished searches list every line.
  const int count =
      !ended_ && maxDepth_ == kWantedDepth ? lines.CountNearBest(kNearMargin, kNearGap) : lines.LineCount();
  // Kept because later selections and double clicks look up their row here, after `lines` is gone.
  candidates_ = lines;
  shown_ = 0;
  display_.ClearList();
  const int generation = ++generation_;
  // The conditions are tested again after each PumpEvents, where a stop, a newer report or
  // ClearDisplay may have made this fill obsolete.
  for (int i = 0; i < count && !stopRequested_ && !refill_ && generation == generation_; ++i) {
    display_.AddEntry(EntryText(lines.LineAt(i), best, marks_[static_cast<size_t>(i)]));
    shown_ = i + 1;
    host_.PumpEvents();
  }
}

std::string MoveTutor::EntryText(EvaluatedLine& candidate, const EvalValue& best, MarkList& marks) {
  const int column = evaluated_.IsBlackToMove() ? kBlackColumn : kWhiteColumn;
  const EvaluatedVariation line = AsVariation(candidate);
  return PadTo(candidate.line.Moves()[0].text, column) + " " + commentator_->DescribeMove(line, best, marks);
}

std::string MoveTutor::LineText(const EvaluatedLine& line) const {
  std::string text;
  for (int i = 0; i < line.line.Count(); ++i) text += line.line.Moves()[i].text + " ";
  return text + " (" + line.value.ToText() + ")";
}

bool MoveTutor::ShowsCurrentPosition() const { return SamePosition(evaluated_, host_.Cursor().GetPosition()); }

EvaluatedLine MoveTutor::Candidate(int row) {
  if (row < 0 || row >= shown_) return EvaluatedLine{Variation(), EvalValue{kEvalNone, 0, 0}};
  return candidates_.LineAt(row);
}

void MoveTutor::OnSelect() {
  if (closing_) return;
  // A running fill is still replacing rows and marks, so the selection is tried again after it.
  if (filling_) return selectTimer_->Start(kSelectDelayMs);
  const int row = display_.SelectedRow();
  if (row < 0 || row >= shown_) return;
  const EvaluatedLine& line = candidates_.LineAt(row);
  if (line.line.Count() == 0) return;
  display_.SetLineText(LineText(line));
  const Move& first = line.line.Moves()[0];
  MarkList& marks = marks_[static_cast<size_t>(row)];
  marks.AddMark(Mark{kSelectionArrow, static_cast<uint8_t>(first.from), static_cast<uint8_t>(first.to)});
  host_.ShowMarks(marks);
}

void MoveTutor::OnDoubleClick() {
  const int row = display_.SelectedRow();
  // The list can outlast its position; a move from it need not be legal on the board now shown.
  if (closing_ || row < 0 || row >= shown_ || !ShowsCurrentPosition()) return;
  const Variation& line = candidates_.LineAt(row).line;
  if (line.Count() == 0) return;
  // A copy, so that the move handed to PlayMove does not depend on candidates_ staying unchanged.
  const Move move = line.Moves()[0];
  StopAnalysis();
  host_.PlayMove(move);
}

void MoveTutor::PlayBestMove() {
  EvaluatedVariation main;
  if (!host_.MainLine(main) || main.Count() == 0 || main.value.kind == kEvalNone) return;
  host_.ShowArrow(main.Moves()[0], kHintArrow);
}

// ---- texts

void MoveTutor::ClearDisplay() {
  display_.ClearList();
  display_.SetLineText("");
  display_.SetMoveText("--");
  shown_ = 0;
  // Ends a fill in progress, which would otherwise go on adding entries to the cleared list.
  ++generation_;
}

void MoveTutor::ShowText(const std::string& text) { display_.SetLineText(text); }

void MoveTutor::ShowLastMove() {
  const GameCursor& cursor = host_.Cursor();
  const int n = cursor.Ply() - 1;
  // The notation needs the position before the move, so a copy of the cursor is stepped back and
  // the game's own stays put. After three plies n is 2, the index of the third move; at the start
  // n is -1 and "--" is shown.
  GameCursor before(cursor);
  if (n >= 0) before.GoToPly(n);
  const GameMove* move = n >= 0 ? before.GetMove(n) : nullptr;
  if (move == nullptr) return display_.SetMoveText("--");
  NotationFormatter formatter(&before.GetStartRecord());
  display_.SetMoveText(formatter.FormatMoveString(before.GetPosition(), *move, n).ToUtf8());
}

}  // namespace zh
