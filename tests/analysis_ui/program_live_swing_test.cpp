// The talking coach from the program's start-up, in a game against a table engine that
// holds black: when the user's move turns the engine's score by more than 100 in the
// engine's favour, the engine's answer draws the coach's swing remark (its scripts'
// "big swing" wordings beyond 250), whichever side the engine plays.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_ui/analysis_ui_support.h"
#include "core/rules/position.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/app_params.h"

namespace zh::test {
namespace {

// A row of the table engine for the position after the coordinate moves from the start:
// any depth, the line for the side to move.
std::string SwingRow(const std::string& moves, const std::string& line) {
  Position position;
  std::istringstream in(moves);
  for (std::string m; in >> m;)
    position.MakeMoveSquares(ProgramPlay::Sq(m.substr(0, 2).c_str()), ProgramPlay::Sq(m.substr(2, 2).c_str()), 0);
  return FenPosition(ProgramFen(position)) + " | * | 10 1000 | " + line + "\n";
}

// 1.e4 c5 2.Nf3 e6 3.Bc4 d5 4.Nc3?: the engine's score (black's view, as the table
// gives it for black to move) goes from -5 to +425, and it answers 4...dxc4.
TEST(ProgramLiveSwing, TheEnginesAnswerToABlunderDrawsTheSwingRemark) {
  ProgramWithCoach program(std::string(ZH_TABLE_FOLDER) + "/TableA.eng");
  ProgramPlay& p = *program.play;
  const std::vector<std::pair<std::string, std::string>> plies = {
      {"e2e4", "cp -30 c7c5"}, {"g1f3", "cp -20 e7e6"}, {"f1c4", "cp -5 d7d5"}, {"b1c3", "cp 425 d5c4"}};
  std::ofstream lines(program.engine.string() + ".lines");
  std::string played;
  for (const auto& [user, answer] : plies) {
    played += (played.empty() ? "" : " ") + user;
    lines << SwingRow(played, answer);
    played += " " + answer.substr(answer.rfind(' ') + 1);
  }
  lines.close();
  p.Run([&] {
    ASSERT_TRUE(p.app->App()->chatter);
    MessageWindow* messages = MessageWindow::Current();
    ASSERT_NE(messages, nullptr);
    messages->SetListMode(true);
    p.game->NewGame();
    int ply = 0;
    size_t before = 0;
    for (const auto& [user, answer] : plies) {
      before = MessageLines(*messages).size();
      p.Drag(user.substr(0, 2).c_str(), user.substr(2, 2).c_str());
      ply += 2;
      ASSERT_TRUE(p.WaitForPly(ply)) << user;
      if (user != "b1c3") {
        EXPECT_FALSE(SaysBigSwing(MessageLines(*messages), before)) << user;
      }
    }
    EXPECT_TRUE(SaysBigSwing(MessageLines(*messages), before)) << ::testing::PrintToString(MessageLines(*messages));
  });
}

}  // namespace
}  // namespace zh::test
