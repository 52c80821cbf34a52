// Resignation, draw and doubling offers, the match mode and the 3D view size, with
// recording hooks, scripted boxes and a scripted random source.
#include "app/game_offers.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "app/recording_hooks.h"
#include "app/temp_folder.h"
#include "core/rules/symbols.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/game/game_manager.h"
#include "support/recording_services.h"
#include "support/test_fen.h"

namespace zh {
namespace {

// Hands out the queued values front first and 0 once the queue is empty, so a test that queues
// nothing still gets a defined roll.
struct ScriptedRandom final : RandomService {
  std::deque<uint32_t> values;
  uint32_t Next() override {
    const uint32_t v = values.empty() ? 0 : values.front();
    if (!values.empty()) values.pop_front();
    return v;
  }
};

// Every test starts from a game without a result in which the engine has Black. The member order
// matters: random stands ahead of scripted, which holds its address, and env ahead of app, which
// is built on it.
class GameOffersTest : public ::testing::Test {
 protected:
  GameOffersTest() {
    services.texts = {{15, "Draw accepted."}, {16, "I resign."}, {745, "accepts."}, {746, "not now."},
                      {747, "doubles?"}, {748, "doubled."}, {1806, "Game has already started"},
                      {1807, "3DBoardSize"}, {359, "~Width"}, {1829, "~Height"}, {1826, "I resign."}};
    env.locations = Locations{temp / "prog", temp / "prog/data", temp / "user"};
    game.settings.enginePlays = 0;
    game.AssignEngineSide(1);  // the engine plays Black
  }

  // Builds a new GameOffers for each call, so whatever has to last from one offer to the next must
  // live in game, app, playing or engine.
  GameOffers Offers() { return GameOffers(game, app, playing, nullptr, &engine); }
  // The shell's hook calls in the order they were made; tests clear it between steps so that each
  // check sees one step alone.
  std::vector<std::string>& Log() { return shell.log.calls; }

  test::RecordingServices services;
  ScriptedRandom random;
  ScopedServices scripted{Services{.random = &random}};
  test::TempFolder temp;
  ShellEnvironment env;
  AppParams app{env};
  PlayingParams playing;
  GameManager game;
  ChessEngine engine;
  test::RecordingShell shell;
};

TEST_F(GameOffersTest, DoublingResistanceAgainstTheRollDecides) {
  shell.rated.running = true;
  // r against rand() mod 5: 0 always accepts, 4 or more always refuses.
  for (int r = 0; r <= 5; ++r) {
    for (uint32_t roll = 0; roll < 5; ++roll) {
      SCOPED_TRACE(::testing::Message() << "r " << r << " roll " << roll);
      Log().clear();
      services.calls.clear();
      game.NewGame();
      game.AssignEngineSide(1);
      engine.DoublingResistance = static_cast<int16_t>(r);
      // Adding 35 keeps the remainder and changes the raw value: roll 3 is queued as 38, and 38
      // mod 5 is 3. Code that compared the raw number with the resistance would fail here.
      random.values = {roll + 5 * 7};  // the same remainder
      Offers().OfferDoubling();
      // With r 3 only roll 4 accepts, and with r 4 or 5 no roll does. The r == 0 term is needed
      // for roll 0, where 0 < 0 would refuse.
      const bool accepts = r == 0 || static_cast<uint32_t>(r) < roll;
      if (accepts) {
        EXPECT_EQ(Log(), (std::vector<std::string>{"Rated DoubleStake 128"}));
        // The second space belongs to the box text, since the recorder's own prefix ends after
        // one.
        EXPECT_EQ(services.CallsStartingWith("WarningBox: "), (std::vector<std::string>{"WarningBox:  accepts."}));
        EXPECT_EQ(game.ResultCode(), kNoResult);
      } else {
        // The engine has Black, so its refusal gives White the game. The end is reported first,
        // then the resignation, and the rated game is closed last.
        EXPECT_EQ(Log(), (std::vector<std::string>{"OnGameEnd 34", "OnResignation", "Rated GameFinished"}));
        EXPECT_EQ(game.ResultCode(), kWhiteWon);
      }
      // The flag is set after acceptance and refusal alike; playing is not reset between rounds,
      // so the later rounds check that it stays set.
      EXPECT_TRUE(playing.doubling);
    }
  }
}

// A refused doubling shows one error box and reaches no hook: the stake is not touched and the
// game does not end.
TEST_F(GameOffersTest, TheUserMayNotDoubleTwiceInARow) {
  shell.rated.mayDouble = false;
  Offers().OfferDoubling();
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: "), (std::vector<std::string>{"ErrorBox:  not now."}));
  EXPECT_TRUE(Log().empty());
}

TEST_F(GameOffersTest, DecliningTheEnginesDoublingLosesTheGame) {
  shell.rated.running = true;
  // The one queued answer is the user's No to the engine's doubling.
  services.answers = {false};
  Offers().OnEngineOffersDoubling();
  // Black wins with code 33, where the engine's own refusal gave 34. No OnResignation is logged
  // here, as it is the user who gives up.
  EXPECT_EQ(Log(), (std::vector<std::string>{"OnGameEnd 33", "Rated GameFinished"}));
  EXPECT_EQ(game.ResultCode(), kBlackWon);

  // Accepted: the engine's doubling is noted; outside a rated game nothing happens.
  game.NewGame();
  game.AssignEngineSide(1);
  Log().clear();
  services.answers = {true};
  Offers().OnEngineOffersDoubling();
  // The engine's accepted doubling passes 64, while the user's passes 128, so the two directions
  // must not be swapped.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Rated DoubleStake 64"}));
  shell.rated.running = false;
  Log().clear();
  Offers().OnEngineOffersDoubling();
  EXPECT_TRUE(Log().empty());
}

TEST_F(GameOffersTest, ADrawOfferAfterTheEndDoesNothing) {
  // White is checkmated in this position, yet no result has been entered, as the last check
  // confirms. The offer therefore has to be stopped by the position and not by the result code.
  game.NewPosition(test::ParseFenForTest("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"), 3);
  game.AssignEngineSide(1);
  // Comparing the number of service calls shows that no box of whatever kind was opened.
  const auto calls = services.calls.size();
  Offers().OfferDraw();
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(services.calls.size(), calls);
  EXPECT_EQ(game.ResultCode(), kNoResult);
}

TEST_F(GameOffersTest, DrawOffersAcceptedAndDeclined) {
  // A fresh engine has no reason to accept: the commentator counts the decline.
  Offers().OfferDraw();
  EXPECT_EQ(Log(), (std::vector<std::string>{"OnDrawDeclined"}));
  // A lost engine accepts: with Talk the box shows message 15.
  engine.LostEvals = 2;
  app.talk = true;
  Log().clear();
  Offers().OfferDraw();
  EXPECT_EQ(Log(), (std::vector<std::string>{"OnGameEnd 1", "OnDrawAccepted"}));
  EXPECT_EQ(services.CallsStartingWith("WarningBox: "), (std::vector<std::string>{"WarningBox: Draw accepted."}));
  EXPECT_EQ(game.ResultCode(), kDraw);
  // Without an engine in the game the commentator makes its idle remark; a game that
  // has its result is not given up, and the user is told so.
  Log().clear();
  services.calls.clear();
  Offers().OfferDraw();
  Offers().Resign();
  EXPECT_EQ(Log(), (std::vector<std::string>{"RemarkIdle"}));
  // The expected text comes from GetMessageText, so the check holds whatever text that id yields.
  EXPECT_EQ(services.CallsStartingWith("WarningBox: "),
            (std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_GAME_ALREADY_ENDED)}));
  EXPECT_EQ(game.ResultCode(), kDraw);
}

// The question put to the user is the text "remark", which is not in the fixture's message table.
// The log shows the remark being asked for first and the draw being entered only after the Yes.
TEST_F(GameOffersTest, TheEnginesDrawOfferAsksTheCoachsRemark) {
  services.answers = {true};
  Offers().OnEngineOffersDraw();
  EXPECT_EQ(services.CallsStartingWith("AskYesNo: "), (std::vector<std::string>{"AskYesNo: remark"}));
  EXPECT_EQ(Log(), (std::vector<std::string>{"OnDrawOffer", "OnGameEnd 1"}));
  EXPECT_EQ(game.ResultCode(), kDraw);
}

// Yes and No given after the game has ended under the box (here: white's flag fell)
// change nothing of it: the engine's draw offer writes no draw, the engine's doubling
// neither doubles nor gives the game up, and no "already ended" box follows.
TEST_F(GameOffersTest, AnAnswerAfterTheGameEndedUnderTheBoxChangesNothing) {
  // Ends the game while the question is open and only then returns the answer, so the caller gets
  // a Yes or No that belongs to a game already decided.
  struct EndingBoxes final : MessageBoxService {
    GameManager* game = nullptr;
    bool answer = true;
    int asked = 0;
    void ErrorBox(std::string_view) override {}
    void WarningBox(std::string_view) override { ++warnings; }
    bool AskOkCancel(std::string_view) override { return Ask(); }
    bool AskYesNo(std::string_view) override { return Ask(); }
    bool AskNumber(std::string_view, int32_t&, int32_t, int32_t) override { return false; }
    void Beep() override {}
    // Both kinds of question come through here, so the test does not depend on which one an offer
    // uses.
    bool Ask() {
      ++asked;
      game->SetGameResult(kBlackWon);
      return answer;
    }
    int warnings = 0;
  };
  EndingBoxes boxes;
  // Must be set before the first question, because Ask uses the pointer without a check.
  boxes.game = &game;
  ScopedServices scripted{Services{.boxes = &boxes}};
  // Without a rated game the engine's doubling does nothing, and the count of one question below
  // would fail.
  shell.rated.running = true;
  playing.doubling = true;
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    boxes.answer = yes;
    for (const bool doubling : {false, true}) {
      SCOPED_TRACE(doubling ? "the engine doubles" : "the engine offers a draw");
      game.NewGame();
      game.AssignEngineSide(1);
      Log().clear();
      boxes.warnings = boxes.asked = 0;
      if (doubling)
        Offers().OnEngineOffersDoubling();
      else
        Offers().OnEngineOffersDraw();
      EXPECT_EQ(boxes.asked, 1);
      EXPECT_EQ(game.ResultCode(), kBlackWon);
      EXPECT_EQ(boxes.warnings, 0);
      // The log may hold other calls, such as OnDrawOffer before the box, so only game ends and
      // rated calls are ruled out instead of asking for an empty log.
      for (const std::string& call : Log()) {
        EXPECT_FALSE(call.starts_with("OnGameEnd")) << call;
        EXPECT_FALSE(call.starts_with("Rated")) << call;
      }
    }
  }
}

TEST_F(GameOffersTest, ARatedGameCannotStartOnceTwoPliesArePlayed) {
  // A square is file times 8 plus rank, both counted from 0: 4 * 8 + 1 is 33 for e2, and 35 is e4.
  // One ply still lets the rated game start.
  game.Cursor().AddMove(4 * 8 + 1, 4 * 8 + 3, 0, 1);  // e2e4
  Offers().StartRatedGame();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Rated StartGame"}));
  game.Cursor().AddMove(4 * 8 + 6, 4 * 8 + 4, 0, 1);  // e7e5
  Log().clear();
  Offers().StartRatedGame();
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: "), (std::vector<std::string>{"ErrorBox: Game has already started"}));
}

TEST_F(GameOffersTest, MatchModeOnAndOffInTheirOrder) {
  // Threatened squares start on and the clock starts hidden, so that match mode is seen to clear
  // the one and show the other.
  playing.threatenedSqs = true;
  app.showClock = false;
  Offers().SetMatchMode(true);
  EXPECT_EQ(Log(), (std::vector<std::string>{"ClearToolBoxHighlight", "ShowMatchToolBox 1", "SetNormalMode 0",
                                             "SetClockShown 1", "SetDisplayUpdates 0", "SetBoardDrivenByMatch 1",
                                             "SetMenuCheck 17 0", "Freeze 1", "RelayoutGameWindow"}));
  EXPECT_FALSE(playing.threatenedSqs);
  // The fixture set this to 0, so the 1 comes from switching match mode on.
  EXPECT_EQ(game.settings.enginePlays, 1);
  Log().clear();
  Offers().SetMatchMode(false);
  // The board is thawed before the window is laid out again, and the layout comes last in both
  // directions.
  EXPECT_EQ(Log(), (std::vector<std::string>{"ShowMatchToolBox 0", "SetNormalMode 1", "SetClockShown 0",
                                             "SetDisplayUpdates 1", "Thaw", "RelayoutGameWindow"}));
}

TEST(Board3DSize, PercentOfTheScreenInIntegers) {
  // 1024 * 25 / 100 is 256, and 768 * 20 / 100 is 153.6, cut to 153.
  EXPECT_EQ(Board3DSize(25, 20, 1024, 768), std::make_pair(256, 153));
  // 29 x 0.01 x 800 in doubles truncates to 231.
  EXPECT_EQ(Board3DSize(29, 100, 800, 600), std::make_pair(232, 600));
}

TEST_F(GameOffersTest, AskingThe3DSizeStoresOnlyOnConfirmation) {
  std::string title, label1, label2;
  int limits[4] = {};
  // Plays the user: it notes the titles and limits it was given, writes both percentages through
  // the references and confirms.
  auto ask = [&](const std::string& t, const std::string& l1, int min1, int max1, int16_t& v1,
                 const std::string& l2, int min2, int max2, int16_t& v2) {
    title = t, label1 = l1, label2 = l2;
    limits[0] = min1, limits[1] = max1, limits[2] = min2, limits[3] = max2;
    v1 = 25;
    v2 = 50;
    return true;
  };
  // Starts at -1 so that a size which was never written would show.
  std::pair<int, int> size{-1, -1};
  ASSERT_TRUE(Ask3DBoardSize(app, 1024, 768, ask, size));
  EXPECT_EQ(title, "3DBoardSize");
  // The menu text "~Width" loses its tilde and gains a percent sign.
  EXPECT_EQ(label1, "Width %");
  EXPECT_EQ(label2, "Height %");
  EXPECT_EQ((std::vector<int>(limits, limits + 4)), (std::vector<int>{25, 100, 20, 100}));
  // 25 percent of 1024 is 256 and 50 percent of 768 is 384.
  EXPECT_EQ(size, std::make_pair(256, 384));
  EXPECT_EQ(app.view3DX, 25);
  EXPECT_EQ(app.view3DY, 50);

  // Writes 99 before it cancels. The stored 25 must survive, so the dialog may not be handed the
  // app's own field to write to.
  auto cancel = [](const std::string&, const std::string&, int, int, int16_t& v1, const std::string&, int, int,
                   int16_t&) {
    v1 = 99;
    return false;
  };
  EXPECT_FALSE(Ask3DBoardSize(app, 1024, 768, cancel, size));
  EXPECT_EQ(app.view3DX, 25);
  EXPECT_EQ(size, std::make_pair(256, 384));
}

}  // namespace
}  // namespace zh
