// The live commentator against the game manager: a fake engine control and window,
// chat scripts whose remarks name their event numbers, scripted engine evaluations,
// and a random source that the tests script where the gates matter.
#include "coach/live_commentator.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_params.h"
#include "shell/coach_voice.h"
#include "coach/chatter.h"
#include "coach/coach_games.h"
#include "coach/numbered_scripts.h"
#include "coach/recording_audio_sink.h"
#include "coach/sound_effects.h"
#include "coach/sound_manager.h"
#include "core/rules/symbols.h"
#include "core/services.h"
#include "engines/eval_watch.h"
#include "engines/game/game_doubles.h"
#include "engines/game/game_fixture.h"
#include "engines/game/game_manager.h"
#include "support/fake_board.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

namespace fs = std::filesystem;
using test::PromotionOf;
using test::SquareOf;

class CoachNames final : public ChatterSettings {
 public:
  std::string talkFolder;
  std::string ChristName() const override { return "Ann"; }
  std::string SurName() const override { return "Vos"; }
  std::string Town() const override { return "Gent"; }
  bool Male() const override { return false; }
  std::string TalkFolder() const override { return talkFolder; }
};

// Draws the queued numbers, then 99: every gate fails unless the test says otherwise.
class ScriptedRandom final : public RandomService {
 public:
  std::deque<uint32_t> draws;
  uint32_t Next() override {
    if (draws.empty()) return 99;
    const uint32_t draw = draws.front();
    draws.pop_front();
    return draw;
  }
};

// A shown line and the talk kind in force when it was shown.
struct Shown {
  int event;  // 0 for the blank line
  int16_t talkKind;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << "{" << shown.event << ", " << shown.talkKind << "}";
}

// The event number of a shown remark ("\"Event 61\""), 0 for the blank line.
int EventOf(const std::string& line) {
  if (line == " ") return 0;
  EXPECT_TRUE(line.size() > 2 && line.front() == '"' && line.back() == '"') << line;
  const size_t digits = line.find_first_of("0123456789");
  return digits == std::string::npos ? -1 : std::stoi(line.substr(digits));
}

Move MoveOf(std::string_view uci) {
  return Move::FromSquares(SquareOf(uci.substr(0, 2)), SquareOf(uci.substr(2, 2)),
                           uci.size() > 4 ? PromotionOf(uci[4]) : 0);
}

Services RandomOnly(RandomService& random) {
  Services services;
  services.random = &random;
  return services;
}

class LiveCommentatorTest : public ::testing::Test {
 protected:
  class Window final : public test::FakeWindow {
   public:
    const LiveCommentator* live = nullptr;
    std::vector<Shown> shown;
    void ShowMessageLine(const std::string& text) override {
      FakeWindow::ShowMessageLine(text);
      shown.push_back({EventOf(text), live ? live->talkKind : int16_t{-1}});
    }
  };

  LiveCommentatorTest() {
    names.talkFolder = scripts.talk.string();
    chatter =
        std::make_unique<Chatter>(ChatterFolders{scripts.chat.string(), "English"}, names, &sound);
    LiveCommentator::Links links;
    links.chatter = [this] { return chatter.get(); };
    links.effects = [this] { return &effects; };
    links.app = [this]() -> const AppParams* { return &app; };
    links.switches = [this] { return switches; };
    links.evaluation = [this] {
      return watchEvaluation ? LiveEvaluation(EvalWatch::Current()) : evaluation;
    };
    links.evals = [this]() -> const EvalHistory* { return &evals; };
    links.engineRemarks = [this] { return engineFlag; };
    links.ratedGame = [this] { return rated; };
    live = std::make_unique<LiveCommentator>(links);
    window.live = live.get();
    GameManager::Links gameLinks;
    gameLinks.engine = &engine;
    gameLinks.window = &window;
    gameLinks.coach = live.get();
    game = std::make_unique<GameManager>(gameLinks);
    game->SetBoard(&board);
    game->settings.enginePlays = 1;
    live->AttachGame(game.get());
    app.chatter = true;
    app.sound = true;
    app.talk = false;
    app.garrulous = false;
  }
  ~LiveCommentatorTest() override { live->AttachGame(nullptr); }

  // A new game from the FEN (empty: the start position); nothing shown so far.
  void Start(std::string_view fen = {}) {
    if (fen.empty()) {
      game->NewGame();
    } else {
      const Position start = test::ParseFenForTest(fen);
      game->NewGame(&start);
    }
    window.shown.clear();
  }
  // Plays the moves, each by the side whose turn it is: the user on the board, the
  // engine through its move-ready step.
  void Play(std::string_view moves) {
    std::istringstream words{std::string(moves)};
    for (std::string uci; words >> uci;) {
      const int ply = game->Cursor().Ply();
      if (game->IsEngineToMove()) {
        engine.moves.push_back(MoveOf(uci));
        game->OnEngineMove();
      } else {
        game->PlayMove(MoveOf(uci));
      }
      ASSERT_EQ(game->Cursor().Ply(), ply + 1) << uci;
    }
  }
  void EngineMove(std::string_view uci) {
    engine.moves.push_back(MoveOf(uci));
    game->OnEngineMove();
  }
  std::vector<int> Events() const {
    std::vector<int> events;
    for (const Shown& s : window.shown) events.push_back(s.event);
    return events;
  }
  int Ticks() const {
    int n = 0;
    for (const auto& call : sink.calls) n += call.find("tick.wav") != std::string::npos;
    return n;
  }
  // The talk files of the events, so that the sink can play them.
  void WriteTalk(std::initializer_list<int> events) {
    for (int n : events)
      test::WriteAll(scripts.talk / "Chatter" / (std::to_string(n) + ".wav"), "RIFF");
  }

  test::RecordingServices services;
  ScriptedRandom random;
  ScopedServices scriptedRandom{RandomOnly(random)};
  test::FakeTimers timers{services.ticks};
  test::NumberedScripts scripts;
  CoachNames names;
  test::RecordingAudioSink sink;
  SoundManager sound{sink};
  SoundEffects effects{sink, &sound, SoundSetup{"/sounds", {}, {}, {}}};
  std::unique_ptr<Chatter> chatter;
  AppParams app{ShellEnvironment{}};
  LiveSwitches switches;
  EngineEvaluation evaluation;
  // The program's evaluation link: the installed evaluation watch in place of `evaluation`.
  bool watchEvaluation = false;
  EvalHistory evals;
  bool engineFlag = false;
  bool rated = false;
  test::FakeBoard board;
  test::FakeEngineControl engine;
  Window window;
  std::unique_ptr<LiveCommentator> live;
  std::unique_ptr<GameManager> game;
};

EngineEvaluation Eval(int score, int swing = 0) {
  return {EvalValue{kEvalCentipawns, static_cast<int16_t>(score), 0}, swing};
}

// ---- the move comment, rule by rule

// A game with scripted evaluations: the start and game-count remarks, the engine's
// swings at the bounds of 69 and 70, the development remark, the once-per-game
// remark, the score remarks, and the trend remarks over the means of the last 6 and
// 20 plies (values for which 7 and 21 plies, or the plies before, would stay silent).
TEST_F(LiveCommentatorTest, AScriptedGameGivesItsEventsAndTalkKinds) {
  app.garrulous = true;
  game->NewGame();  // the second game since the commentator was made: the game count
  const std::vector<std::pair<std::string, EngineEvaluation>> plies = {
      {"a2a3", {}},        {"a7a6", Eval(-50, -101)},
      {"h2h3", {}},        {"h7h6", Eval(-50, -250)},
      {"b2b3", {}},        {"b7b6", Eval(-50, -251)},
      {"g2g3", {}},        {"g7g6", Eval(-50, 300)},
      {"c2c3", {}},        {"c7c6", {{kEvalNone, 0, 0}, -101}},
      {"f2f3", {}},        {"f7f6", {}},
      {"a3a4", {}},        {"a6a5", {}},
      {"h3h4", {}},        {"h6h5", {}},
      {"e2e3", {}},        {"e7e6", {}},
      {"d2d3", {}},        {"d7d6", {}},
      {"g1e2", {}},        {"g8e7", {}},
      {"b1d2", {}},        {"b8d7", {}},
      {"a1a2", {}},        {"a8a7", Eval(-150)},
      {"a2a3", Eval(60)},  {"a7a6", Eval(-30)},
      {"e2f4", Eval(150)}, {"e7f5", Eval(-300)}};
  for (size_t i = 0; i < plies.size(); ++i) {
    const int ply = static_cast<int>(i) + 1;
    evaluation = plies[i].second;
    engineFlag = ply >= 21;
    evals.Clear();
    if (ply == 29)  // rising for white: mean6 300, mean20 90
      for (int p = 10; p <= 29; ++p)
        evals.SetItem(p, EvalValue{kEvalCentipawns, int16_t(p >= 24 ? 300 : 0), 0}, 10);
    if (ply == 30)  // falling: mean6 -300, mean20 -90
      for (int p = 11; p <= 30; ++p)
        evals.SetItem(p, EvalValue{kEvalCentipawns, int16_t(p >= 25 ? -300 : 0), 0}, 10);
    Play(plies[i].first);
  }
  const std::vector<Shown> expected = {
      {33, 3}, {44, 4}, {0, 16}, {69, 16}, {0, 16},  {69, 16}, {0, 16},  {70, 16},
      {0, 16}, {0, 16}, {0, 16}, {0, 16},  {0, 16},  {0, 16},  {88, 16}, {0, 16},
      {0, 16}, {0, 16}, {0, 16}, {0, 16},  {0, 16},  {0, 16},  {94, 16}, {0, 16},
      {0, 16}, {0, 16}, {0, 16}, {72, 16}, {55, 16}, {0, 16},  {58, 16}, {78, 16}};
  EXPECT_EQ(window.shown, expected);
}

// The program's link: the watch's score (white's view) as of the engine's move, with
// the jump its search saw, gives the engine's swing remark; the user's next move still
// sees the score, but no jump.
TEST_F(LiveCommentatorTest, TheWatchsScoreAndJumpReachTheEnginesSwingRemark) {
  EvalWatch watch;
  watchEvaluation = true;
  Start();
  Play("e2e4");  // the engine takes black
  ASSERT_EQ(watch.CurrentPly(), 1);
  watch.Check(EvalValue{kEvalCentipawns, 30, 0}, false, 5);
  Play("e7e5 g1f3");
  ASSERT_EQ(watch.CurrentPly(), 3);
  watch.Check(EvalValue{kEvalCentipawns, -300, 0}, false, 5);  // black gains 330
  ASSERT_EQ(watch.LastDifference(), -330);
  window.shown.clear();
  EngineMove("b8c6");
  ASSERT_EQ(window.shown.size(), 1u);
  EXPECT_EQ(window.shown.back().event, 70);
  Play("f1c4");
  const EngineEvaluation atUserMove = LiveEvaluation(&watch);
  EXPECT_EQ(atUserMove.score.GetComparable(), -300);
  EXPECT_EQ(atUserMove.swing, 0);
}

// Quiet queen moves near the king and castling into a shelter, as the user's and as
// the engine's moves.
TEST_F(LiveCommentatorTest, QueenSortiesAndCastlingDependOnDistanceMaterialAndShelter) {
  struct Case {
    const char* fen;
    const char* move;
    int user, engine;  // the event shown, 0 for the blank line
  };
  const Case cases[] = {
      // From distance 5 to 2 of the king: no gate.
      {"4k3/4p3/8/8/8/4Q3/8/4K3 w - - 0 1", "e3e6", 98, 97},
      // From 5 to 4: the distance changes by 1 only.
      {"4k3/4p3/8/8/8/4Q3/8/4K3 w - - 0 1", "e3e4", 0, 0},
      // Material 1850; shelters 12 and 8 keep the coach quiet, 4 does not.
      {"4k3/8/8/8/8/8/PP3PPP/3QK2R w K - 0 1", "e1g1", 0, 0},
      {"4k3/8/8/8/8/8/PPP3PP/3QK2R w K - 0 1", "e1g1", 0, 0},
      {"4k3/8/8/8/8/8/PPPP3P/3QK2R w K - 0 1", "e1g1", 90, 89},
      // Shelter 4 with material 1750.
      {"4k3/8/8/8/8/8/PPP4P/3QK2R w K - 0 1", "e1g1", 0, 0},
      // Shelter 4 with material 1800 (rooks, knights and three pawns): not above it.
      {"4k3/8/8/8/8/8/PP5P/RNN1K2R w K - 0 1", "e1g1", 0, 0},
  };
  for (const Case& c : cases) {
    for (bool byEngine : {false, true}) {
      Start(c.fen);
      if (byEngine)
        EngineMove(c.move);
      else
        Play(c.move);
      ASSERT_FALSE(window.shown.empty()) << c.fen << " " << c.move;
      EXPECT_EQ(window.shown.back().event, byEngine ? c.engine : c.user) << c.fen << " " << c.move;
    }
  }
}

// A rook that changes file (material 1850, no queen to attack): an open file gets its
// own remark or none, never the half-open one; a half-open file gets that one.
TEST_F(LiveCommentatorTest, ARookOnAnOpenFileIsNeverCalledHalfOpen) {
  struct Case {
    const char* fen;
    int user, engine;  // the event shown after a1c1, 0 for the blank line
  };
  const Case cases[] = {
      {"4k3/pp3ppp/8/8/8/8/PP3PPP/R2Q2K1 w - - 0 1", 85, 84},   // open
      {"4k3/pp3ppp/8/8/8/8/PP3PPP/R1nQ2K1 w - - 0 1", 0, 0},   // open, but a capture
      {"4k3/ppp2ppp/8/8/8/8/PP3PPP/R2Q2K1 w - - 0 1", 87, 86},  // half-open
      {"4k3/pp3ppp/8/8/8/8/PPP2PPP/R2Q2K1 w - - 0 1", 0, 0},    // the mover's own pawn
  };
  app.garrulous = true;
  for (const Case& c : cases) {
    for (bool byEngine : {false, true}) {
      Start(c.fen);
      if (byEngine)
        EngineMove("a1c1");
      else
        Play("a1c1");
      ASSERT_FALSE(window.shown.empty()) << c.fen;
      EXPECT_EQ(window.shown.back().event, byEngine ? c.engine : c.user) << c.fen;
    }
  }
}

// The engine's mate in its score remark: the text of 73, spoken as the mate (76); a
// score of centipawns speaks 73 itself.
TEST_F(LiveCommentatorTest, TheEnginesMateIsSpokenInTheMateForm) {
  WriteTalk({73, 76});
  const std::pair<EvalValue, std::string> cases[] = {
      {EvalValue{kEvalMate, -3, 0}, "76.wav"},  // black (the engine) mates in 3
      {EvalValue{kEvalCentipawns, -400, 0}, "73.wav"},
  };
  for (const auto& [score, talk] : cases) {
    app.garrulous = false;
    app.talk = false;
    evaluation = {};
    Start();
    // Pawn moves that repeat no position: a repetition would end the game, and the
    // engine plays no move after the end.
    std::string pawns;
    for (const char* file : {"b", "c", "d", "e", "f", "g", "h"})
      pawns += std::string(file) + "2" + file + "3 " + file + "7" + file + "6 ";
    for (const char* file : {"b", "c", "d", "e", "f", "g", "h"})
      pawns += std::string(file) + "3" + file + "4 " + file + "6" + file + "5 ";
    Play(pawns + "a2a3");  // 29 plies, the engine (black) to move
    app.garrulous = true;
    app.talk = true;
    sink.FinishAll();
    const size_t spoken = sink.started.size();
    evaluation = {score, 0};
    EngineMove("a7a6");
    ASSERT_EQ(sink.started.size(), spoken + 1) << talk;
    EXPECT_EQ(fs::path(sink.started.back()).filename(), talk);
    EXPECT_EQ(chatter->GetText(), "Event 73");
  }
}

// The knight's gate ends the step silently: the remark before is not shown again.
TEST_F(LiveCommentatorTest, AKnightWhoseGateFailsShowsABlankAndSpeaksNothing) {
  WriteTalk({69});
  for (bool talk : {false, true}) {
    app.talk = talk;
    Start("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    Play("a2a3");
    evaluation = Eval(-50, -120);
    Play("a7a6");
    evaluation = {};
    sink.FinishAll();
    const size_t spoken = sink.started.size();
    random.draws = {60};  // the knight's 60 % gate fails
    Play("f3g5");
    if (talk) {
      EXPECT_TRUE(window.shown.empty());
      EXPECT_EQ(sink.started.size(), spoken);
      ASSERT_GE(spoken, 1u);
      EXPECT_EQ(fs::path(sink.started.back()).filename(), "69.wav");
    } else {
      EXPECT_EQ(Events(), (std::vector<int>{0, 69, 0}));
    }
  }
  // The same knight with its gate passing.
  app.talk = false;
  Start("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
  random.draws = {60, 59, 0};  // the start remark's gate fails, the knight's passes
  Play("f3g5");
  EXPECT_EQ(Events(), (std::vector<int>{99}));
}

TEST_F(LiveCommentatorTest, TheTimeBasedChoiceIsRestoredAfterEveryPath) {
  constexpr char kFen[] = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  struct Path {
    const char* name;
    const char* move;
    std::deque<uint32_t> draws;
  };
  const Path paths[] = {
      {"the silent end", "d1e2", {}},
      {"the knight's silent end", "f3g5", {60, 60}},
      {"a remark", "f3g5", {60, 0, 0}},
      {"an empty target", "", {}},
  };
  for (const Path& path : paths) {
    Start(kFen);
    random.draws = path.draws;
    chatter->SetTimeBasedChoice(true);
    if (*path.move)
      Play(path.move);
    else  // a4 is empty: the step ends at once
      live->CommentOnMove(MoveOf("a2a4"), game->Cursor().GetPosition(), Move{}, false);
    EXPECT_TRUE(chatter->SetTimeBasedChoice(true)) << path.name;
  }
}

// ---- the game's frame

TEST_F(LiveCommentatorTest, TheFirstNewGameMakesNoCountAndLaterOnesCountOnwards) {
  LiveCommentator::Links links;
  links.chatter = [this] { return chatter.get(); };
  LiveCommentator fresh{links};
  EXPECT_EQ(fresh.gamesStarted, 1);
  fresh.StartGame();  // the first new game after start-up: no remark
  EXPECT_EQ(fresh.gamesStarted, 2);
  // The game manager's first game was the fixture's commentator's first new game.
  EXPECT_TRUE(window.shown.empty());
  for (int i = 0; i < 7; ++i) game->NewGame();  // games 2 to 8
  EXPECT_EQ(window.shown,
            (std::vector<Shown>{{33, 3}, {33, 3}, {33, 3}, {33, 3}, {33, 3}, {34, 3}, {34, 3}}));
}

TEST_F(LiveCommentatorTest, TheGreetingFollowsTheStartCount) {
  const std::pair<int, int> cases[] = {{0, 111},  {1, 111},  {2, 112}, {15, 112},
                                       {16, 113}, {50, 113}, {51, 114}};
  for (const auto& [starts, event] : cases) {
    window.shown.clear();
    live->GreetByStartCount(starts);
    EXPECT_EQ(window.shown, (std::vector<Shown>{{event, 3}})) << starts;
  }
  EXPECT_EQ(live->greetingMade, 1);
}

TEST_F(LiveCommentatorTest, WithTheCoachOffOnlyTheOpeningIsSpoken) {
  WriteTalk({33, 44, 107, 117});
  test::WriteAll(scripts.talk / "ECO" / "7.wav", "RIFF");
  app.chatter = false;
  app.talk = true;
  app.garrulous = true;
  Start();
  Play("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
  const auto before =
      std::make_tuple(live->takeBacks, live->clockRemarkMade, live->onceRemarkMade,
                      live->developmentRemarkMade, live->clockRemarkAllowed, live->greetingMade,
                      live->tickPlayed, live->longestThinkRemarked, live->talkKind);
  const int16_t games = live->gamesStarted;
  live->GreetByStartCount(3);
  live->RemarkAtStart(1);
  live->RemarkOnClock(30);
  live->RemarkOnTakeBack();
  live->RemarkOnDrawOffer();
  live->RemarkIdle();
  live->AnnounceEngineGame();
  live->RemarkFromTutorDialog();
  live->OnGameEnd(33);
  EXPECT_TRUE(sink.started.empty());
  // The fifth report of one opening speaks its name.
  const uint16_t eco = 11 * 128;
  int made = 0;
  for (int i = 0; i < 5; ++i) made += live->RemarkOnOpening(eco);
  EXPECT_EQ(made, 1);
  ASSERT_EQ(sink.started.size(), 1u);
  EXPECT_EQ(fs::path(sink.started[0]).filename(), "7.wav");
  EXPECT_TRUE(window.shown.empty());
  EXPECT_EQ(before, std::make_tuple(live->takeBacks, live->clockRemarkMade, live->onceRemarkMade,
                                    live->developmentRemarkMade, live->clockRemarkAllowed,
                                    live->greetingMade, live->tickPlayed,
                                    live->longestThinkRemarked, live->talkKind));
  EXPECT_EQ(live->drawOffers, 1);
  game->NewGame();
  EXPECT_EQ(live->gamesStarted, games + 1);
  EXPECT_TRUE(window.shown.empty());
  // Game-end remarks under their playing switch.
  switches.endRemarksWithCoachOff = true;
  app.talk = false;
  live->OnGameEnd(1);
  EXPECT_EQ(Events(), (std::vector<int>{42}));
}

// The coach off: the moves of both sides, a take-back and a new game say nothing, and
// leave every field but the draw offers (a new game clears them) and the game count.
TEST_F(LiveCommentatorTest, WithTheCoachOffMovesTakeBacksAndNewGamesLeaveTheState) {
  app.chatter = false;
  app.garrulous = true;
  Start();
  live->takeBacks = 2;
  live->clockRemarkMade = live->onceRemarkMade = live->developmentRemarkMade = 1;
  live->openingDone = 1;  // the opening remark, which the coach off still makes, is done
  live->clockRemarkAllowed = 0;
  live->tickPlayed = 1;
  live->longestThinkRemarked = 20;
  live->talkKind = LiveCommentator::kTalkStart;
  live->drawOffers = 3;
  const auto fields = [this] {
    return std::make_tuple(live->takeBacks, live->clockRemarkMade, live->onceRemarkMade,
                           live->developmentRemarkMade, live->openingDone, live->clockRemarkAllowed,
                           live->greetingMade, live->tickPlayed, live->longestThinkRemarked,
                           live->talkKind);
  };
  const auto before = fields();
  const int16_t games = live->gamesStarted;
  Play("e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 c7c6 g1f3 c8g4 f1e2 e7e6 c1d2 f8b4 a2a3 b8d7");
  game->TakeBackMove();
  EXPECT_EQ(live->drawOffers, 3);
  game->NewGame();
  EXPECT_TRUE(window.shown.empty());
  EXPECT_EQ(fields(), before);
  EXPECT_EQ(live->gamesStarted, games + 1);
  EXPECT_EQ(live->drawOffers, 0);
}

TEST_F(LiveCommentatorTest, TheStartRemarkAndTheOpeningRemark) {
  random.draws = {60};
  live->RemarkAtStart(1);
  random.draws = {59, 0};
  live->RemarkAtStart(1);
  random.draws = {0, 0};
  live->RemarkAtStart(0);
  EXPECT_EQ(window.shown, (std::vector<Shown>{{44, 4}, {43, 4}}));
  // Before ply 2 no opening is tried; from ply 31 on none is.
  window.shown.clear();
  Start();
  Play("e2e4");
  int made = 0;
  for (int i = 0; i < 5; ++i) made += live->RemarkOnOpening(128);
  EXPECT_EQ(made, 0);
  Play("e7e5");
  for (int i = 0; i < 5; ++i) made += live->RemarkOnOpening(128);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(live->openingDone, 1);
  EXPECT_FALSE(live->RemarkOnOpening(128));
}

// The remarks outside a game against the engine: no game runs, an engine game
// begins, the user goes on from the tutor's dialog.
TEST_F(LiveCommentatorTest, TheIdleEngineGameAndTutorRemarks) {
  live->talkKind = LiveCommentator::kTalkMove;
  live->RemarkIdle();
  live->AnnounceEngineGame();
  live->RemarkFromTutorDialog();
  EXPECT_EQ(Events(), (std::vector<int>{45, 116, 32}));
}

TEST_F(LiveCommentatorTest, GameEndsAfterFiftyAndFiftyOnePlies) {
  Start();
  std::string shuffle;
  for (int i = 0; i < 12; ++i) shuffle += "g1f3 g8f6 f3g1 f6g8 ";
  ASSERT_TRUE(test::PlayMoves(game->Cursor(), shuffle + "b1c3 b8c6"));
  ASSERT_EQ(game->Cursor().Ply(), 50);
  live->OnGameEnd(kEngineWins);
  ASSERT_TRUE(test::PlayMoves(game->Cursor(), "c3b1"));
  live->OnGameEnd(kEngineWins);
  live->OnGameEnd(1);
  live->OnGameEnd(kUserWins);
  live->OnGameEnd(2);  // no new remark: the last one is shown again
  EXPECT_EQ(Events(), (std::vector<int>{40, 39, 42, 41, 41}));
}

TEST_F(LiveCommentatorTest, TakeBacksAndDrawOffersCountUp) {
  for (int i = 0; i < 5; ++i) live->RemarkOnTakeBack();
  EXPECT_EQ(Events(), (std::vector<int>{107, 108, 109, 110, 110}));
  window.shown.clear();
  app.chatter = false;
  live->RemarkOnDrawOffer();
  app.chatter = true;
  live->RemarkOnDrawOffer();
  live->RemarkOnDrawOffer();
  live->RemarkOnDrawOffer();
  EXPECT_EQ(Events(), (std::vector<int>{118, 119, 119}));
  // A new game starts both counts again.
  window.shown.clear();
  live->StartGame();
  window.shown.clear();
  live->RemarkOnTakeBack();
  live->RemarkOnDrawOffer();
  EXPECT_EQ(Events(), (std::vector<int>{107, 117}));
  // Through the game manager: a take-back after more than two engine moves.
  Start();
  Play("e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3");
  window.shown.clear();
  game->TakeBackMove();
  EXPECT_EQ(Events(), (std::vector<int>{107}));
}

// ---- the clock

TEST_F(LiveCommentatorTest, ClockRemarksAndTheTick) {
  Start();
  Play("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6");  // 8 plies, the user to move
  window.shown.clear();
  live->RemarkOnClock(13);  // no greeting yet
  EXPECT_TRUE(window.shown.empty());
  EXPECT_EQ(Ticks(), 1);
  live->RemarkOnClock(14);  // one tick a move
  EXPECT_EQ(Ticks(), 1);
  live->GreetByStartCount(5);
  window.shown.clear();
  live->RemarkOnClock(13);  // 8 plies are not enough
  EXPECT_TRUE(window.shown.empty());
  Play("e1g1");  // the engine to move
  window.shown.clear();
  live->RemarkOnClock(13);
  EXPECT_EQ(window.shown, (std::vector<Shown>{{79, 16}}));
  EXPECT_EQ(live->clockRemarkMade, 1);
  live->RemarkOnClock(30);  // nothing until the next move allows it
  EXPECT_EQ(Ticks(), 1);    // never while the engine thinks
  Play("f8e7");             // the user to move
  window.shown.clear();
  random.draws = {0, 0};
  live->RemarkOnClock(15);  // not above 15 s
  EXPECT_EQ(Ticks(), 2);
  random.draws = {40};
  live->RemarkOnClock(16);  // the 40 % gate fails
  random.draws = {39, 0};
  live->RemarkOnClock(16);
  EXPECT_EQ(live->longestThinkRemarked, 16);
  Play("f1e1 b7b5");
  random.draws = {0, 0};
  live->RemarkOnClock(16);  // not above the last remarked time
  random.draws = {0, 0};
  live->RemarkOnClock(17);
  EXPECT_EQ(Events(), (std::vector<int>{60, 0, 0, 60}));
  EXPECT_EQ(Ticks(), 3);
  // The later remarks and the tick have their switch; "Sound" the tick; a rated game
  // silences the clock.
  Play("a4b3 d7d6");
  switches.laterClockRemarks = false;
  window.shown.clear();
  random.draws = {0, 0};
  live->RemarkOnClock(40);
  EXPECT_TRUE(window.shown.empty());
  EXPECT_EQ(Ticks(), 3);
  switches.laterClockRemarks = true;
  app.sound = false;
  random.draws = {0, 0};
  live->RemarkOnClock(41);
  EXPECT_EQ(Ticks(), 3);
  app.sound = true;
  rated = true;
  live->RemarkOnClock(42);
  EXPECT_EQ(Ticks(), 3);
  EXPECT_EQ(Events(), (std::vector<int>{60}));
}

// The user's flag falls on the 9th ply's move: the tick that ends the game, and every
// tick after it, says nothing of the clock and plays no tick.
TEST_F(LiveCommentatorTest, NoClockRemarkOnceTheGameHasEnded) {
  Start();
  live->GreetByStartCount(5);
  Play("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7");  // the user to move
  ASSERT_FALSE(game->IsEngineToMove());
  game->OnTimeOver();
  ASSERT_EQ(game->ResultCode(), kBlackWon);
  window.shown.clear();
  random.draws = {0, 0};
  live->RemarkOnClock(13);
  live->RemarkOnClock(30);
  EXPECT_EQ(Events(), std::vector<int>{});
  EXPECT_EQ(Ticks(), 0);
  EXPECT_EQ(live->clockRemarkMade, 0);
}

// ---- speaking and showing

TEST_F(LiveCommentatorTest, DeliverSpeaksWithTheTalkKindAndShowsQuotedRemarks) {
  WriteTalk({107});
  chatter->SayGameEvent107();
  live->talkKind = LiveCommentator::kTalkStart;
  app.talk = true;
  live->Deliver(false);
  EXPECT_TRUE(window.lines.empty());
  ASSERT_EQ(sink.started.size(), 1u);
  EXPECT_EQ(sound.Queue()->Flags(), LiveCommentator::kTalkStart);
  live->Deliver(true);
  app.talk = false;
  live->Deliver(false);
  chatter->ClearText();
  live->Deliver(false);
  EXPECT_EQ(window.lines, (std::vector<std::string>{"\"Event 107\"", "\"Event 107\"", " "}));
}

// ---- the facts behind the move remarks

// The position's FEN with `side` to move and no en-passant file.
std::string CommentatorFenWithMover(const Position& position, int side) {
  Position copy = position;
  copy.side = static_cast<uint32_t>(side);
  copy.epFile = 0;
  return test::FenForTest(copy);
}

struct Claim {
  int event;
  Position after;
  int from, to, mover;
  std::string where;
};

TEST_F(LiveCommentatorTest, MoveRemarksHoldInStockfishAndThePawnFacts) {
  app.garrulous = true;
  test::UciEngine stockfish;
  ASSERT_TRUE(stockfish.IsRunning());
  const auto games = test::RandomCoachGames(100);
  ASSERT_EQ(games.size(), 100u);
  const std::set<int> facts = {61, 48, 63, 49, 103, 104, 82, 83, 84, 85};
  std::vector<Claim> claims;
  std::set<int> seen;
  size_t unfinished = 0;
  for (size_t g = 0; g < games.size(); ++g) {
    game->NewGame(&games[g].start);
    for (size_t i = 0; i < games[g].moves.size(); ++i) {
      window.shown.clear();
      const Move move = Move::FromCode(games[g].moves[i]);
      const int ply = game->Cursor().Ply();
      if (i % 2 == 0) {
        game->PlayMove(move);
      } else {
        engine.moves.push_back(move);
        game->OnEngineMove();
      }
      if (game->Cursor().Ply() != ply + 1) {
        ++unfinished;
        break;
      }
      if (game->ResultCode() != kNoResult) break;
      ASSERT_FALSE(window.shown.empty()) << "game " << g << " ply " << ply + 1;
      const int event = window.shown.back().event;
      seen.insert(event);
      if (!facts.count(event)) continue;
      const Position& after = game->Cursor().GetPosition();
      claims.push_back({event, after, move.from, move.to, after.IsBlackToMove() ? 0 : 1,
                        "game " + std::to_string(g) + " ply " + std::to_string(ply + 1) + " " +
                            SquareName(move.from) + SquareName(move.to) + " event " +
                            std::to_string(event) + " " + test::FenForTest(after)});
    }
  }
  // Every game is played to its end: its last move, or the game manager's result.
  EXPECT_EQ(unfinished, 0u);
  for (int event : {61, 48, 63, 49, 103, 104, 82, 83, 84, 85})
    EXPECT_TRUE(seen.count(event)) << event;

  std::vector<std::string> pawnFens;
  for (const Claim& c : claims) pawnFens.push_back(test::FenForTest(c.after));
  const auto pawnFacts = test::RunCoachScript("pawn_facts.py", pawnFens);
  ASSERT_EQ(pawnFacts.size(), claims.size());
  for (size_t k = 0; k < claims.size(); ++k) {
    const Claim& c = claims[k];
    const std::string to = SquareName(c.to);
    switch (c.event) {
      case 61:
      case 48: {
        stockfish.SetPosition(test::FenForTest(c.after));
        const auto checkers = stockfish.Checkers();
        EXPECT_TRUE(checkers && !checkers->empty()) << c.where;
        break;
      }
      case 63:
      case 49: {
        stockfish.SetPosition(CommentatorFenWithMover(c.after, c.mover));
        const auto perft = stockfish.Perft(1);
        ASSERT_TRUE(perft) << c.where;
        bool takesQueen = false;
        for (const auto& [uci, count] : perft->perMove) {
          if (uci.substr(0, 2) != to) continue;
          const int target = c.after.board.squares[SquareOf(uci.substr(2, 2))];
          takesQueen |= TypeOf(target) == kQueen && (ColourOf(target) != 0) == (c.mover == 0);
        }
        EXPECT_TRUE(takesQueen) << c.where;
        break;
      }
      case 103:
      case 104:
        EXPECT_TRUE(test::PawnFactSquares(pawnFacts[k], "passed", c.mover).count(to)) << c.where << "\n"
                                                                     << pawnFacts[k];
        break;
      case 82:
      case 83: {
        EXPECT_TRUE(test::PawnFactSquares(pawnFacts[k], "outpost", c.mover).count(to)) << c.where << "\n"
                                                                      << pawnFacts[k];
        // The guard: with only the kings and pawns left (no pins) and an enemy knight
        // on the square, a pawn of the mover can take it.
        Position probe = c.after;
        probe.castling = 0;
        for (int s = 0; s < 64; ++s)
          if (TypeOf(probe.board.squares[s]) != kKing && TypeOf(probe.board.squares[s]) != kPawn)
            probe.board.squares[s] = kEmpty;
        probe.board.squares[c.to] = static_cast<uint8_t>(kKnight | (c.mover == 0 ? kBlackBit : 0));
        stockfish.SetPosition(CommentatorFenWithMover(probe, c.mover));
        const auto perft = stockfish.Perft(1);
        ASSERT_TRUE(perft) << c.where;
        bool guarded = false;
        for (const auto& [uci, count] : perft->perMove)
          guarded |= uci.substr(2, 2) == to &&
                     TypeOf(probe.board.squares[SquareOf(uci.substr(0, 2))]) == kPawn;
        EXPECT_TRUE(guarded) << c.where;
        break;
      }
      default: {  // 84, 85: no pawn on ranks 2 to 7 of the rook's file
        const std::string placement =
            test::FenForTest(c.after).substr(0, test::FenForTest(c.after).find(' '));
        std::vector<std::string> rows;
        std::istringstream in(placement);
        for (std::string row; std::getline(in, row, '/');) rows.push_back(row);
        for (int rank = 2; rank <= 7; ++rank) {
          int file = 0;
          for (char ch : rows[static_cast<size_t>(8 - rank)]) {
            if (std::isdigit(static_cast<unsigned char>(ch))) {
              file += ch - '0';
              continue;
            }
            EXPECT_FALSE(file == FileOf(c.to) && (ch == 'p' || ch == 'P'))
                << c.where << " rank " << rank;
            ++file;
          }
        }
      }
    }
  }
}

// The game window reaches the coach through the voice that lives as long as a
// commentator does; its score link goes to the current commentator.
TEST(CoachVoiceOfTheWindow, LivesWithTheCommentatorsAndLinksTheCurrentOnesScores) {
  ASSERT_EQ(InstalledCoachVoice(), nullptr);
  EvalHistory history;
  {
    LiveCommentator outer;
    CoachVoice* voice = InstalledCoachVoice();
    ASSERT_NE(voice, nullptr);
    {
      LiveCommentator inner;
      voice->SetEvalHistory([&] { return &history; });
      EXPECT_EQ(inner.Evals(), &history);
      EXPECT_EQ(outer.Evals(), nullptr);
    }
    EXPECT_EQ(InstalledCoachVoice(), voice);
    // No coach installed: no remark, and nothing is spoken.
    SetLiveVoice({});
    EXPECT_EQ(voice->EventRemark(13, true), "");
    EXPECT_EQ(voice->MarginRemark(150, true), "");
  }
  EXPECT_EQ(InstalledCoachVoice(), nullptr);
}

}  // namespace
}  // namespace zh
