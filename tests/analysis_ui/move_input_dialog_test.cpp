// The training dialogs over a recording host on the fake clock: the query, the
// move-input dialog's buttons, the user's moves, the countdown and the score rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <string>
#include <vector>

#include "analysis/training/training_question.h"
#include "analysis/training/training_walks.h"
#include "analysis/ui/move_input_dialog.h"
#include "analysis_ui/analysis_ui_support.h"
#include "shell/message_ids.h"
#include "board/board_marks.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "gamewindow/ui/centered_text.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

// Drives the move-input training dialog and the training query and checks what they leave behind.
// The dialog reports marks, sounds, redraws and its closing to a recording host; the tests compare
// that record with the control texts, the points and the score written into the item. Open must
// run before the button helpers, which look inside the dialog it made. Countdown time passes when
// a test advances the fake timers, so results are exact to the second. Squares are numbered file
// by file: e4 is 4 * 8 + 3 = 35, and the host's move text reverses that.
int InputSquare(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }
MoveCode InputCode(const char* from, const char* to) {
  return MoveCode(static_cast<uint8_t>(InputSquare(from)), static_cast<uint8_t>(InputSquare(to)), 0, 0);
}

class RecordingHost final : public MoveInputHost {
 public:
  // Keeps the latest marks for inspection, while the log keeps the order of calls; a later call
  // overwrites the earlier marks.
  void ShowMarks(const BoardMarks& m) override {
    marks = m;
    log.push_back("marks");
  }
  void RedrawBoard() override { log.push_back("redraw"); }
  // Leaves no trace in the log, so the exact log comparisons below hold however often the dialog
  // asks for a refresh.
  void RefreshWindow() override {}
  std::string MoveText(const MoveCode& move) override {
    return std::string(1, static_cast<char>('a' + move.to / 8)) + std::to_string(move.to % 8 + 1);
  }
  void PlaySound(const std::string& name) override {
    // An empty name is dropped, so an answer without a sound adds no entry and the last entry is
    // the last sound that had a name.
    if (!name.empty()) sounds.push_back(name);
  }
  void AcceptNewMove() override { log.push_back("accept"); }
  void CloseDialog() override { log.push_back("close"); }
  int Language() override { return 0; }
  int SecondLanguage() override { return 1; }

  BoardMarks marks{};
  std::vector<std::string> log, sounds;
};

class Beeper final : public MessageBoxService {
 public:
  void ErrorBox(std::string_view) override {}
  void WarningBox(std::string_view) override {}
  bool AskOkCancel(std::string_view) override { return false; }
  bool AskYesNo(std::string_view) override { return false; }
  void Beep() override { ++beeps; }
  int beeps = 0;
};

// A question worth 6: e4 (6, with a comment and a sound) or d4 (2, silent), two
// helps with marks, a question sound.
std::unique_ptr<MoveInputItem> QuestionItem(int time) {
  auto item = std::make_unique<MoveInputItem>();
  item->time = time;
  item->maxPoints = 6;
  item->SetText(0, 0, 0, "What is the best opening move?");
  // The last number separates the kinds of string: 0 is the text to show, 1 the name of the sound
  // to play. The answer texts below use the same split.
  item->SetText(0, 0, 1, "question");
  item->SetText(2, 0, 0, "Take the centre.");
  item->SetText(2, 8, 0, SquareMark{1, static_cast<uint8_t>(InputSquare("e4"))}.ToText());
  item->SetText(3, 0, 0, "Open a line for the bishop.");
  item->AddAnswer(InputCode("e2", "e4"));
  // Equal to maxPoints, so this is the full-score answer; d4 keeps a value of 2 and still counts
  // as a wrong move.
  item->SetAnswerValue(InputCode("e2", "e4"), 6);
  item->SetAnswerText(InputCode("e2", "e4"), "Right!", 0, 0);
  item->SetAnswerText(InputCode("e2", "e4"), "good", 0, 1);
  item->AddAnswer(InputCode("d2", "d4"));
  item->SetAnswerValue(InputCode("d2", "d4"), 2);
  return item;
}

class MoveInputDialogTest : public ::testing::Test {
 protected:
  MoveInputDialogTest() {
    TestApp();
    // Starts from a copy of the services in force, so the ones not replaced here stay as they
    // were.
    Services s = CurrentServices();
    s.texts = &texts_;
    s.boxes = &beeper_;
    guard_ = std::make_unique<ScopedServices>(s);
  }
  std::string Text(int id) { return texts_.GetMessageText(id); }
  // The default 4 points out of 20 feed the total row: an answer that scores 2 makes it 6/20.
  // Opening again replaces the earlier dialog, while the host's log and sounds carry over.
  ModelessDialogTRAIN_MI& Open(MoveInputItem& item, int total = 20, int soFar = 4) {
    dialog_ = std::make_unique<ModelessDialogTRAIN_MI>(nullptr, host_, item, false, total, soFar, 300, 768);
    return *dialog_;
  }
  QPushButton& Action() { return *dialog_->ControlAs<QPushButton>(ControlKind::PushButton, 1); }
  QPushButton& Retry() { return *dialog_->ControlAs<QPushButton>(ControlKind::PushButton, 2); }

  // The order of these members matters, as they are destroyed from the last to the first: the
  // dialog goes before the host it was given, and the guard before the texts and the beeper its
  // services point to. The timers need the tick counter of the services above them.
  RecordingServices services_;
  FakeTimers timers_{services_.ticks};
  ShellTexts texts_{ZH_DATA_DIR, 0};
  Beeper beeper_;
  std::unique_ptr<ScopedServices> guard_;
  RecordingHost host_;
  std::unique_ptr<ModelessDialogTRAIN_MI> dialog_;
};

TEST_F(MoveInputDialogTest, TheActionButtonGoesThroughHelpsSolutionAndContinue) {
  auto item = QuestionItem(100);
  ModelessDialogTRAIN_MI& d = Open(*item);
  EXPECT_EQ(d.windowTitle(), QString::fromStdString(GetMessageTextPlain(msg::M_TRAINING_QUESTIONS) + ": " +
                                                     GetMessageTextPlain(msg::M_WHITE_MOVE)));
  EXPECT_EQ(d.Text(), QString("What is the best opening move?"));
  EXPECT_EQ(host_.sounds, (std::vector<std::string>{"question"}));
  EXPECT_FALSE(d.grab().isNull());
  for (QWidget* w : d.findChildren<QWidget*>())
    EXPECT_FALSE(w->property("text").toString().contains("NOTEXT"));
  EXPECT_EQ(Action().text(), MenuText(Text(msg::M_TRAIN_HELP)));
  // Not final yet: the points to win now, the question's 6 for the best answer at once.
  EXPECT_EQ(d.ScoreLabel(0), QString::fromStdString(Text(msg::M_TRAIN_POINTS_NOW)));
  EXPECT_EQ(d.ScoreValue(0), QString("6"));

  Action().click();  // help 1: the group-2 text and its marks
  EXPECT_EQ(d.Text(), QString("Take the centre."));
  // The expected marks are built from the item's own group 2 on a cleared set, so a mark left over
  // on the board from elsewhere would show as a difference.
  EXPECT_FALSE(host_.marks.Differs(
      [&] {
        BoardMarks m;
        m.Clear();
        m.squares = item->BuildMarks(2).squares;
        m.arrows = item->BuildMarks(2).arrows;
        return m;
      }()));
  EXPECT_EQ(host_.marks.squares.ValueAt(InputSquare("e4")), 1);
  EXPECT_EQ(Action().text(), MenuText(Text(msg::M_TRAIN_SECOND_HELP)));

  Action().click();  // help 2
  EXPECT_EQ(d.Text(), QString("Open a line for the bishop."));
  EXPECT_EQ(Action().text(), MenuText(Text(msg::M_TRAIN_SOLUTION)));

  Action().click();  // the solution: move, comment, arrow in colour 7; the clock stops
  // The e4 comes from the host's move text: 35 / 8 = 4 gives the file e, and 35 % 8 + 1 = 4 the
  // rank.
  EXPECT_EQ(d.Text(), QString::fromStdString(Text(msg::M_TRAIN_SOLUTION) + ": e4\nRight!"));
  ASSERT_EQ(host_.marks.arrows.Count(), 1);
  EXPECT_EQ(host_.marks.arrows.GetMark(0).colour, 7);
  EXPECT_EQ(host_.marks.arrows.GetMark(0).to, InputSquare("e4"));
  EXPECT_EQ(host_.sounds.back(), "good");
  EXPECT_EQ(timers_.ActiveCount(), 0);
  EXPECT_EQ(Action().text(), MenuText(Text(msg::M_TRAIN_CONTINUE)));
  EXPECT_EQ(d.ScoreLabel(0), QString::fromStdString(Text(msg::M_TRAIN_POINTS_SCORED)));

  // Emptied so that the exact comparison after the click covers this click alone, without the
  // calls of the helps and the solution.
  host_.log.clear();
  Action().click();  // continue: the board again, and the game lets the dialog go
  EXPECT_EQ(host_.log, (std::vector<std::string>{"redraw", "redraw", "close"}));
  EXPECT_TRUE(item->answered);
  EXPECT_EQ(item->score, 0);  // never moved
}

TEST_F(MoveInputDialogTest, MovesRetriesAndTheClock) {
  {
    // A wrong answer without a comment; a retry; then the best move after 30 of 100
    // seconds scores 6 - 1 (the retry) with no bonus, but the lowest attempt counts.
    auto item = QuestionItem(100);
    ModelessDialogTRAIN_MI& d = Open(*item);
    // The move is among the answers and worth 2, yet the result is false: only the best answer
    // ends the question here.
    EXPECT_FALSE(d.OnUserMove(InputCode("d2", "d4")));
    EXPECT_EQ(d.Text(), QString::fromStdString(Text(msg::M_TRAIN_WRONG_MOVE) + "."));
    // After a wrong move the button offers the solution at once, although neither help was used.
    EXPECT_EQ(Action().text(), MenuText(Text(msg::M_TRAIN_SOLUTION)));
    // Needed before the click, because Qt ignores click() on a disabled button.
    d.EnableRetry(true);
    Retry().click();
    EXPECT_EQ(d.Session().Retries(), 1);
    EXPECT_FALSE(Retry().isEnabled());
    EXPECT_EQ(host_.log.back(), "redraw");
    EXPECT_NE(std::find(host_.log.begin(), host_.log.end(), "accept"), host_.log.end());
    EXPECT_EQ(d.Text(), QString("What is the best opening move?"));
    // One running timer shows that the clock goes on after the retry and was not started a second
    // time beside the old one.
    EXPECT_EQ(timers_.ActiveCount(), 1);
    timers_.Advance(30'000);
    EXPECT_TRUE(d.OnUserMove(InputCode("e2", "e4")));
    EXPECT_EQ(d.Text(), QString("Right!"));
    EXPECT_EQ(Action().text(), MenuText(Text(msg::M_TRAIN_CONTINUE)));
    EXPECT_EQ(d.Session().ComputePoints(6).points, 5);
    // The second try is worth 5, but the first try's 2 is lower and stays: min(2, 5) = 2.
    EXPECT_EQ(item->score, 2);
    // The 4 points so far plus this question's 2 make 6, and 6 * 100 / 20 = 30.
    EXPECT_EQ(d.ScoreValue(1), QString("6/20 =  30%"));
  }
  {
    // Time over: a beep, the final score, the digits at 0.
    auto item = QuestionItem(0);  // an allowance of 0 gives 5 seconds
    // A total of 0 checks that the percentage is shown as 0% instead of dividing by zero.
    ModelessDialogTRAIN_MI& d = Open(*item, 0, 0);
    EXPECT_EQ(d.Countdown().TextWindow().Text(), QString("0:00:05"));
    timers_.Advance(2'000);
    EXPECT_EQ(d.Countdown().TextWindow().Text(), QString("0:00:03"));
    // 2 + 3 seconds reach the allowance of 5 exactly, so the time must run out on the last second
    // and not one tick later.
    timers_.Advance(3'000);
    EXPECT_EQ(beeper_.beeps, 1);
    EXPECT_TRUE(d.Session().TimedOut());
    EXPECT_EQ(d.ScoreLabel(0), QString::fromStdString(Text(msg::M_TRAIN_POINTS_SCORED)));
    EXPECT_EQ(d.ScoreValue(1), QString("0/0 =  0%"));
    EXPECT_EQ(timers_.ActiveCount(), 0);
  }
}

TEST_F(MoveInputDialogTest, LayoutAndTheCloseBox) {
  auto item = QuestionItem(100);
  ModelessDialogTRAIN_MI& d = Open(*item);
  EXPECT_EQ(d.size(), QSize(400, 576));
  const QWidget& digits = d.Countdown();
  EXPECT_EQ(digits.size(), QSize(160, 42));
  EXPECT_EQ(digits.x(), (d.width() - 160) / 2);
  // QRect's bottom() is top + height - 1, hence the + 1: the digits end at 576 - 15 = 561.
  EXPECT_EQ(digits.geometry().bottom() + 1, d.height() - 15);
  EXPECT_EQ(d.Control(ControlKind::Edit, 1)->geometry().topLeft(), QPoint(15, 15));
  d.close();  // the close box ends the question
  EXPECT_EQ(host_.log.back(), "close");
  EXPECT_TRUE(item->answered);
  EXPECT_EQ(item->score, 0);
}

TEST_F(MoveInputDialogTest, TheQueryAsksOnlyForQuestionsAndKeepsTheSettingOnCancel) {
  TQGame game;
  GameCursor cursor(&game);
  ASSERT_EQ(cursor.AddMove(InputSquare("e2"), InputSquare("e4"), 0, 0), 0);
  ASSERT_EQ(cursor.AddMove(InputSquare("e7"), InputSquare("e5"), 0, 0), 0);
  // Back to the start, since the first question belongs to the first move.
  cursor.Rewind();
  ASSERT_TRUE(AttachMoveQuestion(cursor, InputCode("e2", "e4"), 0, 60, 5));
  // The 5 and 7 points add up to the 12 that the query must work out itself, as it is given only
  // the game and the number of questions.
  ASSERT_TRUE(AttachMoveQuestion(cursor, InputCode("e7", "e5"), 1, 60, 7));
  EXPECT_EQ(TrainingQueryText(2, 12), Text(msg::M_TRAIN_GAME_HOLDS) + " 2 " + Text(msg::M_TRAIN_QUESTIONS) + ". " +
                                          Text(msg::M_TRAIN_YOU_CAN_SCORE) + " 12 " + Text(msg::M_TRAIN_POINTS) + ".");
  bool likes = true;
  // No closing action is queued here, so a dialog that opened by mistake would wait for input and
  // hang the test.
  EXPECT_FALSE(RunTrainingQuery(nullptr, game.body, 0, likes));  // no dialog
  struct Case {
    bool likes;
    const char* act;  // "take", "replay", "cancel"
    bool answer, after;
  };
  // Accepting stores the chosen button, so take turns false into true and replay true into false.
  // Cancel runs from both settings, because a cancel that always wrote the same value would pass
  // one of them.
  const Case cases[] = {{false, "take", true, true}, {true, "replay", false, false}, {true, "cancel", false, true},
                        {false, "cancel", false, false}};
  for (const Case& c : cases) {
    likes = c.likes;
    bool checkedAtStart = false;
    // Queued before the query starts, since the query blocks in its own event loop; the zero timer
    // then fires inside that loop with the dialog on screen.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<ResourceDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_FALSE(dialog->grab().isNull());
      for (QWidget* w : dialog->findChildren<QWidget*>())
        EXPECT_FALSE(w->property("text").toString().contains("NOTEXT"));
      auto* words = dialog->findChild<CenteredText*>();
      ASSERT_NE(words, nullptr);
      EXPECT_EQ(words->Text().toStdString(), TrainingQueryText(2, 12));
      // Read before a button is set below, as it must show the setting the dialog opened with.
      checkedAtStart = dialog->ControlAs<QRadioButton>(ControlKind::RadioButton, 1)->isChecked();
      const std::string act = c.act;
      // Cancel leaves without touching the buttons.
      if (act == "cancel") return dialog->reject();
      dialog->ControlAs<QRadioButton>(ControlKind::RadioButton, act == "take" ? 1 : 2)->setChecked(true);
      dialog->accept();
    });
    EXPECT_EQ(RunTrainingQuery(nullptr, game.body, CountTrainingQuestions(game.body), likes), c.answer) << c.act;
    EXPECT_EQ(checkedAtStart, c.likes) << c.act;
    EXPECT_EQ(likes, c.after) << c.act;
  }
}

}  // namespace
}  // namespace zh::test
