// The tactics quiz's multiple-choice question: where the answer stands for a given
// random number, the verdict on each click, Escape as OK; and the question from the
// program's start-up after the table engine's move in sparring mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/quiz/tactics_steps.h"
#include "analysis/ui/analysis_dialogs.h"
#include "analysis/training/program_tutor.h"
#include "analysis/ui/multiple_choice_dialog.h"
#include "analysis/ui/quiz_options_dialog.h"
#include "shell/shell_hooks.h"
#include "app_ui/qt_app.h"
#include "engines/engine_query.h"
#include "engines/tactics_quiz.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/panes.h"
#include "analysis_ui/analysis_ui_support.h"
#include "app/ui/message_log.h"
#include "gamewindow_ui/display_lines_support.h"
#include "support/fake_timers.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

// After 1.e4 e5 2.Nf3 Nc6 the knight takes on e5 and loses it to Nc6xe5.
constexpr char kBefore[] = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
constexpr char kAfter[] = "r1bqkbnr/pppp1ppp/2n5/4N3/4P3/8/PPPP1PPP/RNBQKB1R b KQkq - 0 3";

Move MoveOn(const char* fen, const char* uci) {
  const Position position = ParseFenForTest(fen);
  Move move = Move::FromSquares(MakeSquare(uci[0] - 'a', uci[1] - '1'), MakeSquare(uci[2] - 'a', uci[3] - '1'));
  move.Complete(position.board);
  return move;
}

// The long texts of piece moves keep their padding to seven characters.
struct Question {
  Move weak = MoveOn(kBefore, "f3e5");
  Move answer = MoveOn(kAfter, "c6e5");
  Move other1 = MoveOn(kAfter, "d7d6");
  Move other2 = MoveOn(kAfter, "d8e7");
};

QString Text(const ModalTFChoice& d, ControlKind kind, int id) {
  QWidget* w = d.Control(kind, id);
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* radio = qobject_cast<QRadioButton*>(w)) return radio->text();
  return {};
}

TEST(MultipleChoiceDialog, TheAnswerStandsInSlotRMod3AndEachClickGetsItsVerdict) {
  TestApp();
  const Question q;
  struct Case {
    uint32_t r;
    std::array<const char*, 3> buttons;
  };
  constexpr Case kCases[] = {
      {0, {"Nc6xe5 ", "d7-d6", "Qd8-e7 "}},
      {1, {"Qd8-e7 ", "Nc6xe5 ", "d7-d6"}},
      {2, {"d7-d6", "Qd8-e7 ", "Nc6xe5 "}},
      {3000000005u, {"d7-d6", "Qd8-e7 ", "Nc6xe5 "}},
  };
  for (const Case& c : kCases) {
    ModalTFChoice dialog(nullptr);
    dialog.SetQuestion(c.r, q.weak, q.answer, q.other1, q.other2);
    EXPECT_EQ(Text(dialog, ControlKind::FixedText, 1), QString("What is the refutation of Nf3xe5 ?")) << c.r;
    for (int slot = 0; slot < 3; ++slot)
      EXPECT_EQ(Text(dialog, ControlKind::RadioButton, slot + 1), QString(c.buttons[slot])) << c.r << " " << slot;
    // Wrong, right, wrong again: the user may try as often as he likes.
    const int correct = static_cast<int>(c.r % 3);
    const int wrong = (correct + 1) % 3;
    auto click = [&](int slot) {
      dialog.ControlAs<QRadioButton>(ControlKind::RadioButton, slot + 1)->click();
      return Text(dialog, ControlKind::FixedText, 2);
    };
    EXPECT_EQ(click(wrong), QString("Wrong")) << c.r;
    EXPECT_EQ(click(correct), QString("Correct")) << c.r;
    EXPECT_EQ(click((correct + 2) % 3), QString("Wrong")) << c.r;
  }
}

TEST(MultipleChoiceDialog, EscapeClosesAsOk) {
  TestApp();
  const Question q;
  ModalTFChoice dialog(nullptr);
  dialog.SetQuestion(0, q.weak, q.answer, q.other1, q.other2);
  QTimer::singleShot(0, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

// A random source seeded by the test that keeps what it gave.
class SeededRandom final : public RandomService {
 public:
  explicit SeededRandom(uint32_t seed) : generator_(seed) {}
  uint32_t Next() override { return drawn.emplace_back(static_cast<uint32_t>(generator_())); }
  std::vector<uint32_t> drawn;

 private:
  std::mt19937 generator_;
};

constexpr char kChoiceStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The position after the coordinate moves from the start.
Position After(const std::string& moves) {
  Position position = ParseFenForTest(kChoiceStartFen);
  std::istringstream in(moves);
  for (std::string m; in >> m;)
    position.MakeMoveSquares((m[0] - 'a') * 8 + (m[1] - '1'), (m[2] - 'a') * 8 + (m[3] - '1'), 0);
  return position;
}

// A row of the table engine: the position's first four FEN fields, the depth asked
// ("*" any), the lines for the side to move.
std::string Row(const std::string& moves, const std::string& depth, const std::string& lines) {
  std::istringstream fields(ProgramFen(After(moves)));
  std::string a, b, c, d;
  fields >> a >> b >> c >> d;
  return a + " " + b + " " + c + " " + d + " | " + depth + " | 10 1000 | " + lines + "\n";
}

// The squares of a long move text ("Nc6xd4 ", "e5xd4") as coordinates.
std::string Coordinates(const std::string& text) {
  std::string squares;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] >= 'a' && text[i] <= 'h' && text[i + 1] >= '1' && text[i + 1] <= '8') squares += text.substr(i++, 2);
  return squares;
}

// The message lines below the board, in list mode.
std::vector<std::string> MessageLines(GameWindow& window) {
  std::vector<std::string> lines;
  QListWidget& list = window.BelowBoard().Messages().List();
  for (int i = 0; i < list.count(); ++i) lines.push_back(list.item(i)->text().toStdString());
  return lines;
}
// The message lines that hold one of the quiz's working notes.
std::vector<std::string> QuizNotesSaid(GameWindow& window) {
  std::vector<std::string> said;
  for (const std::string& line : MessageLines(window))
    for (const char* note : {"MCQ", "multiple choice", "1PlyEval", "Is it weak", "Deeper eval", "TrapDiff"})
      if (line.find(note) != std::string::npos) said.push_back(line);
  return said;
}

// From the program's start-up, the table engine playing black at the quiz's level:
// after 1.e4 e5 2.Nf3 Nc6 the user might play 3.Nd4, which loses the knight to Nxd4.
// The question's searches show nothing on the search display; the quiz's working notes
// reach the message line only once the user is to move.
TEST(MultipleChoiceStartUp, AfterTheEnginesMoveTheQuestionAsksForTheRefutation) {
  ProgramWithCoach program(std::string(ZH_TABLE_FOLDER) + "/TableA.eng");
  std::ofstream(program.engine.string() + ".lines")
      << Row("e2e4", "*", "cp 0 e7e5") << Row("e2e4 e7e5 g1f3", "*", "cp 0 b8c6")
      << Row("e2e4 e7e5 g1f3 b8c6", "1", "cp 40 f1c4 | cp 35 f3d4 | cp 30 f1b5 | cp 25 b1c3 | cp 20 h2h3 | cp 15 a2a3")
      << Row("e2e4 e7e5 g1f3 b8c6 f3d4", "5", "cp 111 c6d4 f1c4")
      << Row("e2e4 e7e5 g1f3 b8c6 f3d4", "1", "cp 50 e5d4 | cp 0 d8e7");
  uint64_t fakeTicks = 0;
  FakeTimers timers(fakeTicks);
  ProgramPlay& p = *program.play;
  p.Run([&] {
    // Sparring, as the user starts it.
    OnNextDialog<ModalTACTFIND>([](ModalTACTFIND& dialog) { dialog.accept(); });
    p.window->OnMenuCommand(43);
    ASSERT_TRUE(p.game->settings.quizMode);
    // The question's deferred step runs when the test moves the timers on; the
    // answers are placed by a seeded source.
    Services installed;
    installed.timers = &timers;
    SeededRandom random(20261213);
    installed.random = &random;
    ScopedServices guard(installed);
    p.window->BelowBoard().Messages().SetListMode(true);
    int questions = 0;
    std::function<void(ModalTFChoice&)> ask;
    std::function<void(ModalTFChoice&)> counting = [&](ModalTFChoice& dialog) {
      ++questions;
      if (ask) ask(dialog);
      dialog.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
    };

    // The user moves before the deferred step runs: with the engine to move it asks
    // nothing.
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    p.Drag("g1", "f3");
    ASSERT_TRUE(p.game->IsEngineToMove());
    OnNextDialog<ModalTFChoice>(counting);
    timers.Advance(100);
    EXPECT_EQ(QuizNotesSaid(*p.window), std::vector<std::string>{});
    ASSERT_TRUE(p.WaitForPly(4));
    ASSERT_EQ(p.game->Cursor().Ply(), 4);

    // Now it runs with the user to move.
    const std::set<std::string> legal = StockfishMoves(kChoiceStartFen, "e2e4 e7e5 g1f3 b8c6 f3d4");
    ASSERT_FALSE(legal.empty());
    std::string otherPosition = "(no question)";
    std::string shownText;
    ask = [&](ModalTFChoice& dialog) {
      otherPosition = ShownOfAnotherPosition(*p.window->SearchDisplay(), p.game->Cursor());
      shownText = p.window->SearchDisplay()->Model().Texts().fixed;
      for (int64_t i = 0; i < p.window->SearchDisplay()->LineList().Count(); ++i)
        shownText += " | " + p.window->SearchDisplay()->LineList().GetEntry(i);
      EXPECT_EQ(dialog.parentWidget(), p.window);
      EXPECT_EQ(Text(dialog, ControlKind::FixedText, 1), QString("What is the refutation of Nf3-d4 ?"));
      ASSERT_FALSE(random.drawn.empty());
      const int correct = static_cast<int>(random.drawn.back() % 3);
      std::set<std::string> shown;
      for (int slot = 0; slot < 3; ++slot) {
        const std::string move = Coordinates(Text(dialog, ControlKind::RadioButton, slot + 1).toStdString());
        shown.insert(move);
        EXPECT_TRUE(legal.count(move)) << move;
        if (slot == correct) {
          EXPECT_EQ(move, "c6d4");
        }
      }
      EXPECT_EQ(shown.size(), 3u);
      auto click = [&](int slot) {
        dialog.ControlAs<QRadioButton>(ControlKind::RadioButton, slot + 1)->click();
        return Text(dialog, ControlKind::FixedText, 2);
      };
      EXPECT_EQ(click((correct + 1) % 3), QString("Wrong"));
      EXPECT_EQ(click(correct), QString("Correct"));
      EXPECT_EQ(click((correct + 2) % 3), QString("Wrong"));
      EXPECT_EQ(click(correct), QString("Correct"));
    };
    EXPECT_EQ(questions, 0);
    // The notation's timer runs out while the question's engine searches (on a busy
    // machine its 200 ms pass during the search): that search still answers.
    QObject timerContext;
    bool ranOut = false;
    std::function<void()> runOut = [&] {
      const EngineProbe* probe = EngineProbe::Current();
      if (probe == nullptr || !probe->IsSearching()) return QTimer::singleShot(0, &timerContext, runOut);
      ranOut = true;
      p.game->OnTimer();
    };
    QTimer::singleShot(0, &timerContext, runOut);
    timers.Advance(100);
    EXPECT_TRUE(ranOut);
    EXPECT_EQ(questions, 1);
    // The question's searches of the position after 3.Nd4 (3...exd4, 3...Qe7) leave no
    // line of theirs on the search display: it shows lines of the board's position only.
    EXPECT_EQ(otherPosition, "") << shownText;
    // The question's working notes go to the dump window, its closing note among them;
    // the message line below the board keeps the coach's words.
    EXPECT_EQ(QuizNotesSaid(*p.window), std::vector<std::string>{});
    std::vector<std::string> dumped = p.services.CallsStartingWith("Dump: ");
    if (DumpWindow* dump = TheDumpWindow())
      for (int i = 0; i < dump->Lines().rowCount(); ++i) dumped.push_back(dump->Lines().Line(i).toStdString());
    EXPECT_TRUE(std::any_of(dumped.begin(), dumped.end(), [](const std::string& line) {
      return line.ends_with("...MCQ");
    })) << dumped.size();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  });
  SetTacticsQuizView(nullptr);
  ProgramTutor::SetProgramDialog(nullptr);
  ProgramTutor::SetProgramHintDialog(nullptr);
}

}  // namespace
}  // namespace zh::test
