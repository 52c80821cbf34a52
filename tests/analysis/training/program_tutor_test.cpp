// The program's tutor on the fake clock: the real engine manager times the engine's
// move, a game manager plays against the slow mover (which thinks until it is
// stopped), and the evaluation watch calls the tutor through its blunder link.
#include "analysis/training/program_tutor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/jobs/job_fixture.h"
#include "analysis/recording_analysis_remarks.h"
#include "shell/playing_params.h"
#include "engines/eval_watch.h"
#include "engines/game/manager_engine_control.h"
#include "enginemodule/interface/records.h"

namespace zh {
namespace {

int Square(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }

class ProgramTutorTest : public test::JobTest {
 protected:
  ProgramTutorTest() {
    previousRemarks_ = SetAnalysisRemarks(&remarks);
    slow = AttachEngine(std::string(ZH_RANDOM_FOLDER) + "/Slow Mover.eng");
    manager->BindLinks(Engine());
    GameManager::Links links;
    links.engine = &control;
    played = std::make_unique<GameManager>(links);
    control.Attach(played.get());
    tutor = std::make_unique<ProgramTutor>(*manager, playing);
    tutor->AttachGame(played.get());
    tutor->SetDialog([this](TutorSession& session) {
      Dialog shown;
      shown.text = session.Text();
      shown.pausedByUser = manager->IsPausedByUser();
      shown.showing = tutor->ShowingTutor();
      // The engine's clock stands while the dialog is open.
      const int32_t elapsed = manager->Elapsed();
      services.ticks += 5000;
      shown.clockStood = manager->Elapsed() == elapsed;
      dialogs.push_back(shown);
      if (onDialog) onDialog(session);
      return toggleBox;
    });
  }
  ~ProgramTutorTest() override {
    // The engine's answer finds no game.
    control.Attach(nullptr);
    Engine().StopSearch();
    tutor.reset();
    played.reset();
    SetAnalysisRemarks(previousRemarks_);
  }

  // Runs the engines' reports until `condition` holds, on real time: the fake clock
  // stands still.
  bool Drain(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      inbox.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // A new game in which the user plays e2-e4 after `userMs` of thought; the engine
  // thinks on its answer from then on.
  bool UserPlays(int userMs = 0) {
    played->settings.enginePlays = 1;
    played->NewGame();
    return UserMoves("e2", userMs, "e4");
  }
  bool UserMoves(const char* from, int userMs, const char* to) {
    services.ticks += static_cast<uint64_t>(userMs);
    played->PlayMove(Move::FromSquares(Square(from), Square(to)));
    return Drain([&] { return Engine().Searching && !Engine().AwaitingStart; });
  }

  // Stopped, the engine answers, and its move is played. The slow mover loses a stop
  // that comes before its search has begun: the stop is repeated.
  bool EngineAnswers() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      Engine().StopSearch();
      const auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (std::chrono::steady_clock::now() < retry) {
        inbox.Drain();
        if (played->Cursor().Ply() == 2) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return false;
  }

  // The watch sees the evaluation jump when the engine has thought `hundredths`.
  void WatchCallsAt(int hundredths) {
    services.ticks += static_cast<uint64_t>(10 * (hundredths - manager->Elapsed()));
    ASSERT_EQ(manager->Elapsed(), hundredths);
    ASSERT_TRUE(watch.BlunderLink.IsSet());
    watch.BlunderLink.Call(reinterpret_cast<std::intptr_t>(&watch));
  }

  // The engine reports its main line d7-d5 with `score` for itself (black).
  bool EngineShows(int score) {
    eng::MainLineBlock block{};
    block.line_count = 1;
    block.line_move_counts[0] = 1;
    block.lines[0][0].from = static_cast<uint8_t>(Square("d7"));
    block.lines[0][0].to = static_cast<uint8_t>(Square("d5"));
    block.line_score_values[0] = static_cast<int16_t>(score);
    block.line_score_types[0] = 1;
    block.depth = 8;
    block.flags = 0x2 | 0x1000u | 0x100000u;
    // A report that comes while the end of a cancelled search (the ponder search of
    // the last game) is awaited counts for nothing: it is sent again.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      Inject(eng::kReportMainLine, slow->Id(), &block, sizeof block);
      const auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (std::chrono::steady_clock::now() < retry) {
        inbox.Drain();
        Variation line;
        EvalValue value;
        if (Engine().GetMainLine(line) && line.Count() > 0 && line.At(0).from == Square("d7") &&
            line.At(0).to == Square("d5") && Engine().GetScore(value) && std::abs(value.value) == std::abs(score))
          return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return false;
  }

  struct Step {
    int hundredths;
    int mark;
    size_t dialogs;
  };

  // The engine thinks on and the watch calls again and again: the tutor marks the
  // long thought, then speaks once.
  void WalkTheClock(bool friendMode, const std::vector<Step>& steps) {
    playing.Play().friendMode = friendMode;
    ASSERT_TRUE(UserPlays());
    EXPECT_TRUE(tutor->Tutor().checkRequested);
    EXPECT_TRUE(played->IsEngineToMove());
    for (const Step& step : steps) {
      WatchCallsAt(step.hundredths);
      EXPECT_EQ(tutor->TutorMark(), step.mark) << step.hundredths;
      EXPECT_EQ(dialogs.size(), step.dialogs) << step.hundredths;
    }
    // The dialog came with the clock paused by the user and the tutor shown; both
    // are over after it, and the check is spent.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].pausedByUser);
    EXPECT_TRUE(dialogs[0].showing);
    EXPECT_TRUE(dialogs[0].clockStood);
    EXPECT_FALSE(manager->IsPausedByUser());
    EXPECT_FALSE(manager->IsPaused());
    EXPECT_FALSE(tutor->ShowingTutor());
    EXPECT_FALSE(tutor->Tutor().checkRequested);
    WatchCallsAt(2000);
    EXPECT_EQ(dialogs.size(), 1u);
  }

  struct Dialog {
    std::string text;
    bool pausedByUser = false, showing = false, clockStood = false;
  };

  EvalWatch watch;
  RecordingAnalysisRemarks remarks;
  PlayingParams playing;
  ManagerEngineControl control{*manager};
  EngineInstance* slow = nullptr;
  std::unique_ptr<GameManager> played;
  std::unique_ptr<ProgramTutor> tutor;
  std::vector<Dialog> dialogs;
  std::function<void(TutorSession&)> onDialog;
  bool toggleBox = false;

 private:
  AnalysisRemarks* previousRemarks_ = nullptr;
};

TEST_F(ProgramTutorTest, SevenSecondsOfThoughtBringTheDialogHalfASecondTheMark) {
  ASSERT_NE(slow, nullptr);
  WalkTheClock(false, {{10, 0, 0}, {50, 0, 0}, {51, 1, 0}, {700, 1, 0}, {701, 0, 1}});
}

TEST_F(ProgramTutorTest, WithFriendTwoSecondsBringTheDialog) {
  ASSERT_NE(slow, nullptr);
  WalkTheClock(true, {{50, 0, 0}, {51, 1, 0}, {200, 1, 0}, {201, 0, 1}});
}

TEST_F(ProgramTutorTest, NothingHappensUnlessEnabledRequestedSetAndTheEngineToMove) {
  ASSERT_NE(slow, nullptr);
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"as played", [] {}},
      {"not enabled", [this] { tutor->Tutor().enabled = false; }},
      {"not requested", [this] { tutor->Tutor().checkRequested = false; }},
      {"Tutor off", [this] { playing.tutor = false; }},
      // The engine answered: the user is to move, the request still stands.
      {"user to move",
       [this] { ASSERT_TRUE(EngineAnswers()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playing.tutor = true;
    dialogs.clear();
    ASSERT_TRUE(UserPlays());
    tutor->Tutor().enabled = true;
    c.change();
    const bool speaks = std::string(c.name) == "as played";
    if (std::string(c.name) == "user to move") {
      EXPECT_TRUE(tutor->Tutor().checkRequested);
      EXPECT_FALSE(played->IsEngineToMove());
      services.ticks += 20000;
      watch.BlunderLink.Call(0);
    } else {
      WatchCallsAt(900);
    }
    EXPECT_EQ(dialogs.size(), speaks ? 1u : 0u);
    EXPECT_EQ(tutor->TutorMark(), 0);
    if (played->Cursor().Ply() == 1) {
      ASSERT_TRUE(EngineAnswers());
    }
  }
}

TEST_F(ProgramTutorTest, TheOpeningRemarkFollowsTheEnginesValue) {
  ASSERT_NE(slow, nullptr);
  struct Case {
    int engineScore;  // for the engine, black
    std::vector<int> events;
  };
  const std::vector<Case> cases = {{10, {}}, {199, {21, 23}}, {200, {22, 23}}, {-300, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engineScore);
    dialogs.clear();
    remarks.said.clear();
    ASSERT_TRUE(UserPlays());
    ASSERT_TRUE(EngineShows(c.engineScore));
    WatchCallsAt(701);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(remarks.said, c.events);
    EXPECT_EQ(dialogs[0].text.empty(), c.events.empty()) << dialogs[0].text;
    ASSERT_TRUE(EngineAnswers());
  }
}

TEST_F(ProgramTutorTest, TheCheckBoxSwitchesTheSettingAndTheTutor) {
  ASSERT_NE(slow, nullptr);
  toggleBox = true;
  ASSERT_TRUE(UserPlays());
  WatchCallsAt(701);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_FALSE(playing.tutor);
  EXPECT_FALSE(tutor->Tutor().enabled);
  // Off now: the next user move is watched in vain.
  ASSERT_TRUE(EngineAnswers());
  toggleBox = false;
  ASSERT_TRUE(UserPlays());
  WatchCallsAt(900);
  EXPECT_EQ(dialogs.size(), 1u);
}

// "Go on": the engine's move that came while the dialog was open (held by the game
// manager) is played, then the live commentator speaks; without a held move it only
// speaks, and the engine thinks on.
TEST_F(ProgramTutorTest, GoOnPlaysTheHeldMoveThenTheCommentatorSpeaks) {
  ASSERT_NE(slow, nullptr);
  std::vector<int> remarkPlies;
  tutor->SetLiveRemark([&] { remarkPlies.push_back(played->Cursor().Ply()); });
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held move" : "no move");
    remarkPlies.clear();
    dialogs.clear();
    onDialog = [&](TutorSession& session) {
      if (held) {
        played->SetHoldOnly(true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!played->IsMovePending() && std::chrono::steady_clock::now() < end) {
          Engine().StopSearch();
          const auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
          while (!played->IsMovePending() && std::chrono::steady_clock::now() < retry) {
            inbox.Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }
        ASSERT_TRUE(played->IsMovePending());
        EXPECT_EQ(played->Cursor().Ply(), 1);
      }
      session.GoOn();
    };
    ASSERT_TRUE(UserPlays());
    WatchCallsAt(701);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(remarkPlies, (std::vector<int>{held ? 2 : 1}));
    EXPECT_FALSE(played->IsMovePending());
    if (!held) {
      EXPECT_TRUE(played->IsEngineToMove());
      ASSERT_TRUE(EngineAnswers());
    }
  }
  // Without the link (no commentator) nothing speaks.
  tutor->SetLiveRemark({});
  EXPECT_FALSE(tutor->LiveCommentatorOn());
}

TEST_F(ProgramTutorTest, TakeBackUndoesTheMoveAndItsClock) {
  ASSERT_NE(slow, nullptr);
  onDialog = [](TutorSession& session) { session.TakeBack(); };
  // A new game's clock stands until the engine's first move; then the user thinks
  // 12.3 seconds on d2-d4.
  ASSERT_TRUE(UserPlays());
  ASSERT_TRUE(EngineAnswers());
  ASSERT_TRUE(UserMoves("d2", 12300, "d4"));
  EXPECT_EQ(manager->Ply(), 3);
  EXPECT_TRUE(manager->IsEngineThinking());
  const int32_t firstMove = manager->Engine()->Clock.GetMoveTime(0);
  WatchCallsAt(701);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(played->Cursor().Ply(), 2);
  EXPECT_EQ(played->Cursor().LineEnd(), 3);  // kept as the continuation to overwrite
  EXPECT_EQ(played->forcedOverwrite, 1);
  // The clock is the user's again; the taken-back move's time stays his, charged to
  // his move before it, and the clock counts his new move from nothing.
  EXPECT_EQ(manager->Ply(), 2);
  EXPECT_FALSE(manager->IsEngineThinking());
  EXPECT_FALSE(manager->IsPausedByUser());
  EXPECT_EQ(manager->Engine()->Clock.GetMoveTime(0), firstMove + 1230);
  EXPECT_EQ(manager->Elapsed(), 0);
  services.ticks += 1000;
  EXPECT_EQ(manager->Elapsed(), 100);
}

}  // namespace
}  // namespace zh
