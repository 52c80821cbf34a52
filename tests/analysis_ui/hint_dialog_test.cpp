// The hint dialog: its buttons over the hint's session, and from the program's
// start-up F2 after the engine's reply, with the engine's clock paused while it is
// open and every square it marks shown on the board.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "analysis/recording_analysis_remarks.h"
#include "analysis/training/hint_session.h"
#include "analysis/training/program_tutor.h"
#include "analysis/training/tutor_choices.h"
#include "analysis/ui/hint_dialog.h"
#include "analysis_ui/analysis_ui_support.h"
#include "core/rules/board.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/message_window.h"
#include "shell/message_ids.h"
#include "shell/ui/app_shell.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/panel_sight_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

int Square(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }

class MarkingHost final : public HintHost {
 public:
  bool Query(const Position&, int, int, EvaluatedVariation& result) override {
    result = answer;
    return answer.LineCount() > 0;
  }
  int HintDepth() override { return 3; }
  void ShowMessage(int) override {}
  void ShowSquareMarker(int square, int colour) override { marks.emplace_back(square, colour); }
  void ClearMarkers() override { marks.clear(); }
  void SetDisplayUpdates(bool) override {}
  void RunHintDialog(HintSession&) override {}

  EvaluatedVariation answer;
  std::vector<std::pair<int, int>> marks;
};

std::vector<std::pair<int, int>> Marked(SquareSet squares, int colour) {
  std::vector<std::pair<int, int>> marks;
  for (int s = 0; s < 64; ++s)
    if (squares.Contains(s)) marks.emplace_back(s, colour);
  return marks;
}

EvaluatedLine Line(const char* from, const char* to, int value) {
  EvaluatedLine line;
  line.line.Append(Move::FromSquares(Square(from), Square(to)));
  line.value = {kEvalCentipawns, static_cast<int16_t>(value), 0};
  return line;
}

class HintDialog : public WithProgramTexts {};

TEST_F(HintDialog, EachButtonMarksItsSetAndShowsTheCoachsWords) {
  // The bishop on b5 is attacked by the pawn on a6; the hint retreats it.
  const Position p = ParseFenForTest("r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4");
  EvaluatedVariation lines;
  lines.AddLine(Line("b5", "a4", 30));
  lines.AddLine(Line("b5", "c6", 0));
  MarkingHost host;
  host.answer.AddLine(Line("a6", "b5", 20));
  RecordingAnalysisRemarks remarks;
  HintSession session(host, remarks, p, lines, Move::FromSquares(Square("a7"), Square("a6")));
  ModalDialogHINT dialog(nullptr, session);
  EXPECT_EQ(dialog.windowTitle(), QString("Hint"));
  for (QWidget* w : dialog.findChildren<QWidget*>())
    EXPECT_FALSE(w->property("text").toString().contains("NOTEXT"));

  struct Case {
    int button;
    std::vector<std::pair<int, int>> marks;
  };
  const Move hint = session.HintMove();
  const std::vector<Case> cases = {
      {1, {{hint.from, 1}, {hint.to, 1}}},
      {6, Marked(AttackedPieces(p), 3)},
      {3, Marked(UndefendedAttackedPieces(p), 2)},
      {4, Marked(DefendedAttackedPieces(p), 1)},
      {5, Marked(HintPieceGroup(p, hint), 1)},
  };
  EXPECT_FALSE(cases[1].marks.empty());
  for (const Case& c : cases) {
    dialog.ControlAs<QPushButton>(ControlKind::PushButton, c.button)->click();
    EXPECT_EQ(host.marks, c.marks) << c.button;
    EXPECT_EQ(dialog.Words().Text(), QString::fromStdString(session.Text())) << c.button;
  }
  // Button 1: lines 30 apart are no clear hint; button 2: the other side's best
  // reply stays within 100 of the hint.
  dialog.ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();
  EXPECT_EQ(remarks.said.back(), 19);
  dialog.ControlAs<QPushButton>(ControlKind::PushButton, 2)->click();
  EXPECT_EQ(remarks.said.back(), 24);
  EXPECT_FALSE(dialog.Words().Text().isEmpty());
}

TEST(HintDialogStartUp, F2ShowsTheDialogWithTheEnginesClockPaused) {
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  ProgramPlay p;
  p.Run([&] {
    p.Playing().hintDepth = 1;
    p.SyncSettings();
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    EngineManager* engines = EngineManager::Current();
    ASSERT_NE(engines, nullptr);

    bool seen = false, paused = false;
    int fromMark = -1, toMark = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<ModalDialogHINT*>(QApplication::activeModalWidget());
      if (dialog == nullptr || seen) return;
      seen = true;
      paused = engines->IsPausedByUser();
      EXPECT_EQ(dialog->parentWidget(), p.window);
      const QImage before = OnScreen(*p.board);
      dialog->ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();
      // The marks reach the screen while the dialog is open, though the game window
      // holds its updates meanwhile.
      const QImage after = OnScreen(*p.board);
      EXPECT_NE(after, before);
      EXPECT_EQ(after, p.board->grab().toImage().convertToFormat(QImage::Format_RGB32));
      // The hint's squares stand together on the board.
      for (int s = 0; s < 64; ++s) {
        if (p.board->marks.squares.ValueAt(s) != 1) continue;
        (fromMark < 0 ? fromMark : toMark) = s;
      }
      dialog->ControlAs<QPushButton>(ControlKind::CancelButton, 1)->click();
    });
    poll.start(20);
    p.Key(Qt::Key_F2);
    ASSERT_TRUE(p.Wait([&] { return seen && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(paused);
    EXPECT_FALSE(engines->IsPausedByUser());
    EXPECT_GE(fromMark, 0);
    EXPECT_GE(toMark, 0);
    MoveList legal;
    legal.GenerateLegal(p.game->Cursor().GetPosition());
    bool legalMove = false;
    for (int i = 0; i < legal.Count(); ++i) {
      const Move m = Move::FromCode(legal.At(i));
      legalMove |= (m.from == fromMark && m.to == toMark) || (m.from == toMark && m.to == fromMark);
    }
    EXPECT_TRUE(legalMove);
    EXPECT_TRUE(p.board->updatesEnabled());
  });
  ProgramTutor::SetProgramHintDialog(nullptr);
}

// After 1.e4 and the engine's answer, F2: the dialog opens below the clocks and the
// notation's title, which stay in sight; the lines shown while it is open are the
// hint's, numbered from White's second move, and their first move is the one the hint
// names; the threats' line goes on from Black's second move. Escape closes the dialog
// as Cancel does.
TEST(HintDialogStartUp, TheShownLinesAreTheHintsNumberedAsInTheGame) {
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  ProgramPlay p;
  p.Run([&] {
    p.Playing().hintDepth = 3;
    p.SyncSettings();
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    SrchDisplWindow& display = *p.window->SearchDisplay();

    bool seen = false, closed = false;
    std::string covered = "not seen";
    std::vector<int> hintNumbers, threatNumbers;
    Move shownFirst;
    std::vector<int> marked;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<ModalDialogHINT*>(QApplication::activeModalWidget());
      if (dialog == nullptr || seen) return;
      seen = true;
      covered = CoveredPanelParts(*dialog, *p.window);
      hintNumbers = ShownMoveNumbers(display);
      if (display.Model().BoardLine().Count() > 0) shownFirst = display.Model().BoardLine().Moves()[0];
      dialog->ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();  // the hint in words
      for (int s = 0; s < 64; ++s)
        if (p.board->marks.squares.ValueAt(s) == 1) marked.push_back(s);
      dialog->ControlAs<QPushButton>(ControlKind::PushButton, 2)->click();  // the threats
      threatNumbers = ShownMoveNumbers(display);
      // Escape as the user presses it: to the widget that has the keyboard.
      QWidget* keyboard = QApplication::focusWidget();
      QTest::keyClick(keyboard != nullptr ? keyboard : dialog, Qt::Key_Escape);
      closed = !dialog->isVisible();
    });
    poll.start(20);
    p.Key(Qt::Key_F2);
    ASSERT_TRUE(p.Wait([&] { return seen && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(closed) << "Escape left the dialog open";
    EXPECT_EQ(covered, "");
    ASSERT_FALSE(hintNumbers.empty());
    EXPECT_EQ(hintNumbers.front(), 2);
    for (size_t i = 1; i < hintNumbers.size(); ++i) EXPECT_GE(hintNumbers[i], 2);
    ASSERT_FALSE(threatNumbers.empty());
    EXPECT_EQ(threatNumbers.front(), 2);
    // The hint in words names the first move of the lines shown.
    ASSERT_FALSE(shownFirst.IsNull());
    std::vector<int> shown = {shownFirst.from, shownFirst.to};
    std::ranges::sort(shown);
    EXPECT_EQ(marked, shown) << SquareName(shownFirst.from) << SquareName(shownFirst.to) << " shown";
  });
  ProgramTutor::SetProgramHintDialog(nullptr);
}

// A hint searched for 99 seconds: F2 again, on its grey box, while it is being found
// says so on the message line; Escape on its grey box ends the search, and the hint comes with what
// the engine has found so far.
TEST(HintDialogStartUp, EscapeOnTheWaitingBoxEndsTheHintsSearch) {
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  ProgramPlay p;
  p.Run([&] {
    p.Playing().hintDepth = 99;
    p.SyncSettings();
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    MessageWindow* messages = MessageWindow::Current();
    ASSERT_NE(messages, nullptr);

    bool hinted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<ModalDialogHINT*>(QApplication::activeModalWidget());
      if (dialog == nullptr || hinted) return;
      hinted = true;
      dialog->ControlAs<QPushButton>(ControlKind::CancelButton, 1)->click();
    });
    poll.start(20);
    p.Key(Qt::Key_F2);
    ClockPanel* panel = p.app->CurrentClockPanel();
    ASSERT_NE(panel, nullptr);
    // F2 again on the box in front.
    QTest::keyClick(panel->Widget(), Qt::Key_F2);
    EXPECT_EQ(messages->Line().Text().toStdString(), GetMessageText(msg::M_GAME_HINT_RUNNING));
    QTest::keyClick(panel->Widget(), Qt::Key_Escape);
    // The query's end closes the box for good and shows the hint.
    EXPECT_TRUE(p.Wait([&] { return hinted && p.app->CurrentClockPanel() == nullptr; }, std::chrono::seconds(30)));
  });
  ProgramTutor::SetProgramHintDialog(nullptr);
}

}  // namespace
}  // namespace zh::test
