// From the program's start-up, the table engine playing black at the quiz's level:
// its answer sets a tactic, the alert plays below the board, and the user's next move
// in sparring mode takes it away.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/training/program_tutor.h"
#include "analysis/quiz/tactics_steps.h"
#include "analysis/ui/quiz_options_dialog.h"
#include "analysis_ui/analysis_ui_support.h"
#include "app/ui/small_widgets.h"
#include "database/game/game_cursor.h"
#include "core/services.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/search_display_window.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

constexpr char kAlertStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A row of the table engine for the position after `moves`, any depth, with the
// lines for the side to move.
std::string Row(const std::string& moves, const std::string& lines) {
  Position position = ParseFenForTest(kAlertStartFen);
  std::istringstream in(moves);
  for (std::string m; in >> m;)
    position.MakeMoveSquares((m[0] - 'a') * 8 + (m[1] - '1'), (m[2] - 'a') * 8 + (m[3] - '1'), 0);
  std::istringstream fields(ProgramFen(position));
  std::string a, b, c, d;
  fields >> a >> b >> c >> d;
  return a + " " + b + " " + c + " " + d + " | * | 10 1000 | " + lines + "\n";
}

// After 1.e4 black has eight near-best answers; the reply searches find each as good
// as e7e5 but d7d5, after which white's e4xd5 (which loses nothing by exchange) wins
// 2 pawns against the next reply: the quiz plays d7d5 and sets the tactic.
std::string TacticTable() {
  const std::vector<std::string> candidates = {"e7e5", "d7d5", "g8f6", "c7c5", "b8c6", "e7e6", "d7d6", "g7g6"};
  std::string lines;
  int value = 30;
  for (const std::string& c : candidates) {
    lines += (lines.empty() ? "cp " : " | cp ") + std::to_string(value) + " " + c;
    value -= 5;
  }
  std::string table = Row("e2e4", lines);
  for (const std::string& c : candidates)
    table += Row("e2e4 " + c, c == "d7d5" ? "cp 200 e4d5 | cp -100 g1f3" : "cp 0 g1f3");
  return table;
}

// The move numbers of the lines as the display shows them, read each time it has taken
// an engine's main line: the display is read at that event, however short it keeps
// the lines. While it lives the engines' main lines come through it.
struct LinesSeen {
  explicit LinesSeen(SrchDisplWindow& shown) : display(&shown) {
    EngineManager::Current()->SetMainLineLink(CallbackLink(this, &LinesSeen::OnMainLine));
  }
  ~LinesSeen() { display->AttachToEngine(); }
  LinesSeen(const LinesSeen&) = delete;
  LinesSeen& operator=(const LinesSeen&) = delete;

  SrchDisplWindow* display;
  std::vector<int> numbers;  // the last lines shown, empty until lines are shown

  static int32_t OnMainLine(void* object, std::intptr_t engine) {
    auto& seen = *static_cast<LinesSeen*>(object);
    const int32_t answer = seen.display->OnMainLine(engine);
    if (std::vector<int> shown = ShownMoveNumbers(*seen.display); !shown.empty()) seen.numbers = std::move(shown);
    return answer;
  }
};

TEST(TacticAlertStartUp, TheAlertShowsBelowTheBoardUntilTheUsersMove) {
  ProgramWithCoach program(std::string(ZH_TABLE_FOLDER) + "/TableA.eng");
  std::ofstream(program.engine.string() + ".lines") << TacticTable();
  ProgramPlay& p = *program.play;
  p.Run([&] {
    // Sparring with the alert on, as the user starts it.
    OnNextDialog<ModalTACTFIND>([](ModalTACTFIND& dialog) {
      dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(true);
      dialog.accept();
    });
    p.window->OnMenuCommand(43);
    ASSERT_TRUE(p.game->settings.quizMode);
    BelowBoardWindow& below = p.window->BelowBoard();
    ASSERT_TRUE(below.isVisible());
    const QImage before = below.grab().toImage();

    // The user opens; the engine answers at the quiz's level.
    // The lines of the quiz's searches are numbered as the game goes on: its last
    // search, of the refutation after 1...d5, begins with White's second move. The
    // question step that follows the engine's move a moment later searches with the
    // display frozen and leaves it empty, so the lines are read as they are shown.
    std::vector<int> numbers;
    {
      LinesSeen seen(*p.window->SearchDisplay());
      p.Drag("e2", "e4");
      ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 2 && !p.game->IsEngineToMove(); }));
      numbers = seen.numbers;
    }
    const GameMove& played = *p.game->Cursor().GetMove(1);
    EXPECT_EQ(SquareName(played.from) + SquareName(played.to), "d7d5");
    EXPECT_EQ(p.engine->Quiz.tactic, 1);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), 2);
    EXPECT_GE(*std::min_element(numbers.begin(), numbers.end()), 2);
    ASSERT_NE(below.Animation(), nullptr);
    EXPECT_TRUE(below.Animation()->isVisible());
    EXPECT_TRUE(below.rect().contains(below.Animation()->geometry()));
    // The grab shows it where it stands (the message line beside it changes too).
    const QRect at = below.Animation()->geometry();
    EXPECT_NE(below.grab().toImage().copy(at), before.copy(at));

    // The user's move ends the alert.
    p.Drag("e4", "d5");
    EXPECT_EQ(below.Animation(), nullptr);
  });
  SetTacticsQuizView(nullptr);
  ProgramTutor::SetProgramDialog(nullptr);
  ProgramTutor::SetProgramHintDialog(nullptr);
}

}  // namespace
}  // namespace zh::test
