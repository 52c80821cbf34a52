/*
 * Runs one training question beside the board, and below that the modal query asking whether to
 * take the test. Clicks on the action button, timer ticks and moves from the board go into the
 * question session; the button text, countdown and score rows are then redrawn from what the
 * session reports. The item supplies texts, marks and sounds, and the host carries out what
 * touches the board, the speakers and the game. The session therefore has to be advanced before
 * the widgets are refreshed. Closing goes through one method that stops the timer and the session
 * before the host is told.
 */
#include "analysis/ui/move_input_dialog.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>

#include "analysis/training/move_input_layout.h"
#include "analysis/training/training_walks.h"
#include "shell/message_ids.h"
#include "board/board_marks.h"
#include "gamewindow/ui/centered_text.h"

namespace zh {
namespace {

constexpr int kSolutionArrowColour = 7;
// The countdown prints seconds and the session gets one OnTick per period, so the period has to
// stay one second.
constexpr int kTickMs = 1000;

QRect ToRect(const LayoutBox& b) { return QRect(b.x, b.y, b.width, b.height); }

BoardMarks ToBoardMarks(const TrainingMarks& marks) {
  BoardMarks board;
  board.Clear();
  board.squares = marks.squares;
  board.arrows = marks.arrows;
  return board;
}

std::string Plain(int id) { return GetMessageTextPlain(id); }

}  // namespace

ModelessDialogTRAIN_MI::ModelessDialogTRAIN_MI(QWidget* parent, MoveInputHost& host, MoveInputItem& item,
                                               bool blackToMove, int totalPoints, int scoreSoFar, int panelWidth,
                                               int screenHeight)
    : ResourceDialog(kResourceId, 0, parent),
      host_(host),
      item_(item),
      session_(item, blackToMove, totalPoints, scoreSoFar) {
  setModal(false);
  setWindowTitle(ToQString(Plain(msg::M_TRAINING_QUESTIONS) + ": " +
                           Plain(blackToMove ? msg::M_BLACK_MOVE : msg::M_WHITE_MOVE)));
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Register(ControlKind::Edit, 1, text_);
  action_ = new QPushButton(this);
  connect(action_, &QPushButton::clicked, this, [this] { Act(); });
  Register(ControlKind::PushButton, 1, action_);
  retry_ = new QPushButton(MenuText(GetMessageText(msg::M_TRAIN_RETRY)), this);
  retry_->setEnabled(false);
  connect(retry_, &QPushButton::clicked, this, [this] { Retry(); });
  Register(ControlKind::PushButton, kRetryId, retry_);
  auto* frame = new QGroupBox(this);
  Register(ControlKind::GroupBox, 1, frame);
  for (int row = 0; row < 3; ++row) {
    labels_[row] = new QLabel(this);
    values_[row] = new QLabel(this);
    values_[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Labels take the odd ids and values the even ones: row 1 registers its label as 3 and its
    // value as 4.
    Register(ControlKind::FixedText, 1 + 2 * row, labels_[row]);
    Register(ControlKind::FixedText, 2 + 2 * row, values_[row]);
  }
  digits_ = new Digits(this);
  // Place finds the frame through its registered kind and id and sets the geometry of the other
  // controls, so it runs after they have been created and registered.
  Place(LayOutMoveInput(panelWidth, screenHeight));
  // The frame is a sibling of the other controls, not their parent, so it goes to the bottom of
  // the stack, where it can't cover them.
  frame->lower();
  ShowQuestion();
  timer_ = Timers().MakeTimer([this] { Tick(); });
  timer_->StartPeriodic(kTickMs);
  // Shown by hand so that the time is visible before the first tick arrives.
  ShowCountdown();
  UpdateActionButton();
}

ModelessDialogTRAIN_MI::~ModelessDialogTRAIN_MI() {
  // The tick callback holds `this`, so the timer is stopped before the members it uses are
  // destroyed.
  if (timer_) timer_->Stop();
}

void ModelessDialogTRAIN_MI::Place(const MoveInputLayout& l) {
  setFixedSize(l.dialog.width, l.dialog.height);
  text_->setGeometry(ToRect(l.text));
  action_->setGeometry(ToRect(l.action));
  retry_->setGeometry(ToRect(l.retry));
  Control(ControlKind::GroupBox, 1)->setGeometry(ToRect(l.frame));
  for (size_t row = 0; row < 3; ++row) {
    labels_[row]->setGeometry(ToRect(l.labels[row]));
    values_[row]->setGeometry(ToRect(l.values[row]));
  }
  digits_->setGeometry(ToRect(l.digits));
}

QString ModelessDialogTRAIN_MI::Text() const { return text_->toPlainText(); }
// A row of 3 or more wraps around the three labels: 4 reads row 1.
QString ModelessDialogTRAIN_MI::ScoreLabel(int row) const { return labels_[row % 3]->text(); }
QString ModelessDialogTRAIN_MI::ScoreValue(int row) const { return values_[row % 3]->text(); }

void ModelessDialogTRAIN_MI::ShowText(const std::string& text) { text_->setPlainText(ToQString(text)); }

// The second language is tried when the first has no sound. If neither has one the name is empty,
// which the host takes as silence.
std::string ModelessDialogTRAIN_MI::SoundOf(int group) const {
  const std::string& first = item_.GetText(group, host_.Language(), kSoundVariant);
  return !first.empty() ? first : item_.GetText(group, host_.SecondLanguage(), kSoundVariant);
}

std::string ModelessDialogTRAIN_MI::AnswerSound(const MoveCode& move) const {
  const std::string first = item_.GetAnswerText(move, host_.Language(), kSoundVariant);
  return !first.empty() ? first : item_.GetAnswerText(move, host_.SecondLanguage(), kSoundVariant);
}

void ModelessDialogTRAIN_MI::ShowQuestion() {
  std::string question = item_.GetTextFallback(kQuestionGroup, host_.Language(), host_.SecondLanguage());
  // A text of less than two characters counts as no question, and the sentence naming the side to
  // move is appended to it.
  if (question.size() < 2)
    question += GetMessageText(session_.BlackToMove() ? msg::M_TRAIN_BLACK_TO_PLAY : msg::M_TRAIN_WHITE_TO_PLAY) + ".";
  ShowText(question);
  BoardMarks none;
  none.Clear();
  // Cleared marks replace those a help or an earlier answer left on the board, which matters when
  // Retry shows the question again.
  host_.ShowMarks(none);
  host_.PlaySound(SoundOf(kQuestionGroup));
}

void ModelessDialogTRAIN_MI::Tick() {
  // A false answer stops the timer, so the beep and the final score come once for a run of the
  // timer. The countdown is redrawn in both cases.
  if (!session_.OnTick()) {
    timer_->Stop();
    Beep();
    ShowScore(true);
  }
  ShowCountdown();
}

void ModelessDialogTRAIN_MI::ShowCountdown() {
  const int left = session_.Remaining();
  char text[16];
  // Hours, minutes and seconds: 3725 gives 1:02:05. Even the largest int, 596523:14:07, fits the
  // 16 characters.
  std::snprintf(text, sizeof text, "%d:%02d:%02d", left / 3600, left / 60 % 60, left % 60);
  digits_->SetTime(QString::fromLatin1(text), left == 0);
}

void ModelessDialogTRAIN_MI::UpdateActionButton() {
  const QuestionButton state = session_.ButtonState();
  action_->setText(MenuText(GetMessageText(QuestionSession::ButtonTextId(state))));
  action_->setFocus();
  // The rows are final once the button stands at continue or the user has moved; before that the
  // session gives its interim rows.
  ShowScore(state == QuestionButton::kContinue || session_.Moved());
}

void ModelessDialogTRAIN_MI::ShowScore(bool final) {
  const std::vector<ScoreRow> rows = session_.ScoreLines(final);
  for (size_t row = 0; row < 3; ++row) {
    // The session may give fewer than three rows. The rest are blanked so that text from an
    // earlier state doesn't stay: with two rows, the third label and value become empty.
    const bool shown = row < rows.size();
    labels_[row]->setText(shown ? ToQString(GetMessageText(rows[row].labelId)) : QString());
    values_[row]->setText(shown ? ToQString(rows[row].value) : QString());
  }
}

void ModelessDialogTRAIN_MI::Act() {
  // The button's meaning is read from the session at the click. The session has to take the help
  // before ShowHelp runs, because that ends in UpdateActionButton, which reads the new state for
  // the next caption.
  switch (session_.ButtonState()) {
    case QuestionButton::kHelp1:
      session_.UseHelp1();
      ShowHelp(kFirstHelpGroup);
      break;
    case QuestionButton::kHelp2:
      session_.UseHelp2();
      ShowHelp(kSecondHelpGroup);
      break;
    case QuestionButton::kSolution:
      ShowSolution();
      break;
    case QuestionButton::kContinue:
      host_.RedrawBoard();
      Close();
      break;
  }
}

void ModelessDialogTRAIN_MI::ShowHelp(int group) {
  ShowText(item_.GetTextFallback(group, host_.Language(), host_.SecondLanguage()));
  host_.ShowMarks(ToBoardMarks(item_.BuildMarks(group)));
  UpdateActionButton();
  host_.PlaySound(SoundOf(group));
}

void ModelessDialogTRAIN_MI::ShowSolution() {
  host_.RefreshWindow();
  // Told first, so that UpdateActionButton at the end finds the state after the solution.
  session_.ShowSolution();
  const MoveCode best = item_.BestAnswer();
  ShowText(GetMessageText(msg::M_TRAIN_SOLUTION) + ": " + host_.MoveText(best) + "\r\n" +
           item_.GetComment(best, host_.Language(), host_.SecondLanguage()));
  host_.PlaySound(AnswerSound(best));
  BoardMarks marks = ToBoardMarks(item_.GetMarks(best));
  // The best move is drawn as an arrow from its start square to its target, on top of the marks
  // stored for that answer.
  marks.arrows.AddMark(Mark{kSolutionArrowColour, static_cast<uint8_t>(best.from), static_cast<uint8_t>(best.to)});
  host_.ShowMarks(marks);
  timer_->Stop();
  UpdateActionButton();
}

bool ModelessDialogTRAIN_MI::OnUserMove(const MoveCode& move) {
  // The clock stops at any move, right or wrong; Retry starts it again.
  timer_->Stop();
  const bool best = session_.OnUserMove(move);
  // A best answer leaves nothing to retry. For other moves the button is left as it is, and the
  // caller sets it through EnableRetry.
  if (best) retry_->setEnabled(false);
  ShowText(session_.MoveComment(move, host_.Language(), host_.SecondLanguage()));
  host_.PlaySound(AnswerSound(move));
  host_.ShowMarks(ToBoardMarks(item_.GetMarks(move)));
  UpdateActionButton();
  host_.RefreshWindow();
  return best;
}

void ModelessDialogTRAIN_MI::EnableRetry(bool on) { retry_->setEnabled(on); }

void ModelessDialogTRAIN_MI::Retry() {
  ShowQuestion();
  host_.AcceptNewMove();
  retry_->setEnabled(false);
  host_.RedrawBoard();
  // The session has to be reset before UpdateActionButton, which reads its button state and
  // whether the user has moved.
  session_.Retry();
  UpdateActionButton();
  timer_->StartPeriodic(kTickMs);
}

void ModelessDialogTRAIN_MI::Close() {
  if (closed_) return;
  // Set before the host is called, so a second or nested call returns at once and the session and
  // host are told of the end one time.
  closed_ = true;
  timer_->Stop();
  session_.Close();
  host_.RedrawBoard();
  host_.CloseDialog();
}

void ModelessDialogTRAIN_MI::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps Qt from closing the window by itself; the host decides when the
  // dialog goes.
  event->ignore();
  Close();
}

// ---- The query

std::string TrainingQueryText(int questions, int totalPoints) {
  // The singular word is used for exactly one question. The question count stands in the first
  // sentence, the points in the second.
  return GetMessageText(msg::M_TRAIN_GAME_HOLDS) + " " + std::to_string(questions) + " " +
         GetMessageText(questions == 1 ? msg::M_TRAIN_QUESTION : msg::M_TRAIN_QUESTIONS) + ". " + GetMessageText(msg::M_TRAIN_YOU_CAN_SCORE) + " " +
         std::to_string(totalPoints) + " " + GetMessageText(msg::M_TRAIN_POINTS) + ".";
}

namespace {

// The two radio buttons share the dialog as parent, so Qt makes them exclusive and reading the
// first one is enough to know the choice.
class ModalDialogTRAIN_QUERY final : public ResourceDialog {
 public:
  static constexpr int kResourceId = 264;

  ModalDialogTRAIN_QUERY(QWidget* parent, const std::string& text, bool likesTraining)
      : ResourceDialog(kResourceId, 0, parent) {
    setWindowTitle(ToQString(Plain(msg::M_TRAINING_QUESTIONS)));
    auto* layout = new QVBoxLayout(this);
    auto* words = new CenteredText(this, false);
    words->setMinimumSize(360, 60);
    words->SetText(ToQString(text));
    layout->addWidget(words);
    take_ = new QRadioButton(MenuText(GetMessageText(msg::M_TRAIN_TAKE_TEST)), this);
    auto* replay = new QRadioButton(MenuText(GetMessageText(msg::M_TRAIN_JUST_REPLAY)), this);
    (likesTraining ? take_ : replay)->setChecked(true);
    Register(ControlKind::RadioButton, 1, take_);
    Register(ControlKind::RadioButton, 2, replay);
    layout->addWidget(take_);
    layout->addWidget(replay);
    layout->addWidget(MakeStandardButtons(true));
  }
  bool TakesTest() const { return take_->isChecked(); }

 private:
  QRadioButton* take_;
};

}  // namespace

bool RunTrainingQuery(QWidget* parent, const GameBody& game, int questions, bool& likesTraining) {
  if (questions < 1) return false;
  ModalDialogTRAIN_QUERY dialog(parent, TrainingQueryText(questions, TotalTrainingPoints(game)), likesTraining);
  if (dialog.Run() == 0) return false;
  likesTraining = dialog.TakesTest();
  return likesTraining;
}

}  // namespace zh
