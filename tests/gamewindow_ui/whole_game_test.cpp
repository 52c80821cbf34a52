// Whole games in the game window: the real engine host with ZelkoHome2, the engine
// manager, the game manager and the window, the clock tick and the game manager's
// timer on fake timers. The user's moves are seeded random legal moves dragged with
// the mouse; the engine answers from real searches.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "shell/message_ids.h"
#include "widgets/frames.h"
#include "core/rules/movelist.h"
#include "core/rules/notation.h"
#include "engines/chess_engine.h"
#include "engines/engine_fixture.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/eval_watch.h"
#include "engines/game/engine_game_wiring.h"
#include "engines/game/manager_engine_control.h"
#include "engines/search_params.h"
#include "engines/time_control.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/clock_window.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/play_support.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

using namespace std::chrono_literals;

QRgb Rgb(const ColorRecord& c) {
  return QColor::fromRgba64(c.red, c.green, c.blue).rgb();
}

// Engine hooks that call `before` ahead of each report they dispatch.
struct WatchedHooks : RecordingEngineHooks {
  using RecordingEngineHooks::RecordingEngineHooks;
  std::function<void()> before;
  void DispatchEngineReport(int32_t code, int32_t id, const void* block) override {
    if (before) before();
    RecordingEngineHooks::DispatchEngineReport(code, id, block);
  }
};

// The piece letters that the program's start-up sets for English.
NotationSettings EnglishLetters() {
  NotationSettings settings;
  settings.SetEnglishLetters();
  return settings;
}

struct WholeGameTest : EngineTest, GameWindowParts {
  ScopedNotationSettings letters{EnglishLetters()};
  WatchedHooks watchedHooks{table};
  ScopedHooks watchedScope{ShellHooks{.game = &watchedHooks}};
  FakeTimers timers{services.ticks};
  std::unique_ptr<EngineManager> manager;
  // The evaluation watch feeds the profile from the engine's reports, as in the program.
  std::unique_ptr<EvalWatch> watch;
  ChessEngine* engine = nullptr;
  std::unique_ptr<ManagerEngineControl> control;
  std::unique_ptr<GameManager> game;
  QWidget frame;
  std::unique_ptr<GameWindow> window;
  BoardWindow2D* board = nullptr;
  std::mt19937 random;
  // The least the fake clock moves on in a pass of a wait.
  uint64_t fakeStepMs = 0;

  WholeGameTest() {
    // A program run by an earlier test of this suite leaves its quit request behind.
    ApplicationFlags().quitRequested = 0;
    LoadBundle();
  }
  ~WholeGameTest() override {
    watchedHooks.before = nullptr;
    window.reset();
    if (control) control->Attach(nullptr);
    game.reset();
    watch.reset();
    SetCurrentChessClock(nullptr);
  }

  // The engine plays ZelkoHome2; the window holds the board and the clock.
  void SetUpGame() {
    manager = std::make_unique<EngineManager>(token);
    watch = std::make_unique<EvalWatch>();
    engine = manager->Pool().GetSession(manager->Pool().CreateSession());
    ASSERT_NE(engine, nullptr);
    EngineInstance* instance = Load(ZH_ZELKOHOME2_MODULE);
    ASSERT_NE(instance, nullptr);
    WireEngineGame(*manager, *engine, *instance, control, game);
    game->settings.enginePlays = 1;

    GameWindowLinks links;
    links.app = app.get();
    links.playing = &playing;
    links.pieces = &Cache();
    links.game = game.get();
    links.engines = manager.get();
    frame.resize(1600, 1024);
    window = std::make_unique<GameWindow>(&frame, WindowSetup(), links);
    window->setGeometry(0, 0, 1280, 1024);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    board = dynamic_cast<BoardWindow2D*>(window->BoardWidget());
    ASSERT_NE(board, nullptr);
    // The clock that shows the times is the panel's own, the current clock.
    ASSERT_NE(Clock(), nullptr);
    ASSERT_EQ(CurrentChessClock(), Clock());
    game->NewGame();
    // The user looks at the board before the first move: the timers that the window's
    // start-up set (the game manager's 200 ms timer after the notation's first layout)
    // run out now, as they do in the program, and not in the middle of the engine's
    // first search, which that timer's RestartAnalysis would cancel.
    timers.Advance(1000);
    watchedHooks.before = [this] { TakeTurnView(); };
  }

  // Waits in real time for the engine, passing its reports on; the fake clock moves
  // on by the time the wait took.
  bool WaitReal(const std::function<bool()>& condition, std::chrono::seconds bound = 60s) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      const auto start = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(1ms);
      inbox.Drain();
      QCoreApplication::processEvents();
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      timers.Advance(std::max<uint64_t>(fakeStepMs, static_cast<uint64_t>(took.count())));
    }
    return true;
  }

  // One random legal move of the user dragged on the board, also made on `after`;
  // false when none is left.
  bool UserMove(std::vector<std::string>& played, Position* after = nullptr) {
    MoveList legal;
    legal.GenerateLegal(game->Cursor().GetPosition());
    if (legal.Count() == 0) return false;
    const MoveCode move = legal.At(static_cast<int>(random() % legal.Count()));
    int asked = 0;
    if (move.kind & kPromotion) AnswerPromotion(move.promotion, &asked);
    DragMove(*board, move.from, move.to);
    if (move.kind & kPromotion) {
      EXPECT_EQ(asked, 1);
    }
    played.push_back(UciMove(move));
    if (after) after->MakeMoveSquares(move.from, move.to, move.promotion);
    return true;
  }

  // The board's square colours at the squares' corners: how many of the 64 show the
  // colour of their square (the last move's marks may cover a few).
  int SquaresInColour(const std::string& name) {
    const QImage grab = Grab(*window, name);
    const QRgb light = Rgb(app->boardColors.lightSquares), dark = Rgb(app->boardColors.darkSquares);
    int right = 0;
    for (int square = 0; square < 64; ++square) {
      const QPoint p = board->pos() + board->SquareOrigin(square) + QPoint(2, 2);
      const bool isDark = ((square / 8) + (square % 8)) % 2 == 0;
      right += grab.pixel(p) == (isDark ? dark : light);
    }
    return right;
  }

  void PlayToTheEnd(uint32_t seed, const std::string& grabs);

  // The digital clock of the window's panel (the panel may make it anew).
  DigitalChessClockWindow* Clock() const {
    return window ? dynamic_cast<DigitalChessClockWindow*>(window->ClockWindow()) : nullptr;
  }

  QRect PartRect(QWidget* part) const {
    EXPECT_NE(part, nullptr);
    return part ? QRect(part->mapTo(window.get(), QPoint(0, 0)), part->size()) : QRect();
  }
  static int ColoursIn(const QImage& image, const QRect& rect) {
    std::set<QRgb> colours;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x) colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
  }

  // What the search display and the profile show when the engine's move is played.
  // The engine goes on at once (the opponent's likely reply, then pondering), and the
  // start of that search clears the display: the view is taken before the first
  // report that follows the move.
  struct EngineTurnView {
    bool taken = false;
    std::string depth;
    Variation line;
    int profileDepth = 0;
  };
  // The cursor ply of the engine's search; -1 outside an engine turn.
  int watchedPly = -1;
  EngineTurnView turnView;
  int judgedTurns = 0;

  void TakeTurnView() {
    if (watchedPly < 0 || turnView.taken || game->Cursor().Ply() <= watchedPly) return;
    turnView.taken = true;
    SrchDisplWindow* display = window->SearchDisplay();
    EvalProfileWindow* profile = window->Profile();
    if (display) {
      turnView.depth = display->Model().Texts().depth;
      turnView.line = display->Model().BoardLine();
    }
    if (profile) turnView.profileDepth = profile->Model().History().GetDepth(watchedPly);
  }

  // After an engine move from `searched` (the position at `ply`): the search display
  // showed a depth and a main line starting with a legal move, and the profile held
  // the engine's evaluation of that ply.
  // On a loaded machine the next search may have cleared the display, or begun to fill
  // it again, before the view was taken (a depth without a line, or a line without a
  // depth): such a turn is not judged, but most turns are (judgedTurns).
  void CheckEngineTurn(const Position& searched, int ply) {
    ASSERT_TRUE(turnView.taken) << "ply " << ply;
    const std::string& depth = turnView.depth;
    if (depth.empty() || turnView.line.Count() == 0) return;
    ++judgedTurns;
    const size_t equals = depth.find('=');
    ASSERT_NE(equals, std::string::npos) << "ply " << ply << ": " << depth;
    EXPECT_GT(std::atoi(depth.c_str() + equals + 1), 0) << "ply " << ply << ": " << depth;
    ASSERT_GT(turnView.line.Count(), 0) << "ply " << ply;
    const Move first = turnView.line.At(0);
    MoveList legal;
    legal.GenerateLegal(searched);
    bool found = false;
    for (int i = 0; i < legal.Count(); ++i)
      found = found || (legal.At(i).from == first.from && legal.At(i).to == first.to);
    EXPECT_TRUE(found) << "ply " << ply;
    EXPECT_GT(turnView.profileDepth, 0) << "ply " << ply;
  }

  // The plies that the notation window shows entries of (0 for the first move).
  static std::set<int> NotationPlies() {
    std::set<int> plies;
    if (NotationWindow* notation = NotationWindow::Current())
      for (const auto& line : notation->Layout().Lines())
        for (const NotaEntry& entry : line)
          if (entry.ply >= 0 && entry.ply != kNotaGameLevel) plies.insert(entry.ply);
    return plies;
  }
  static std::set<int> FirstPlies(int count) {
    std::set<int> plies;
    for (int ply = 0; ply < count; ++ply) plies.insert(ply);
    return plies;
  }

  std::vector<std::string> EndTexts() const {
    std::vector<std::string> found;
    for (int id : {msg::M_GAME_MATE, msg::M_GAME_STALEMATE, msg::M_GAME_NO_MATERIAL,
                   msg::M_GAME_REPETITION, msg::M_GAME_FIFTY_MOVES, msg::M_GAME_PLY_LIMIT})
      for (const std::string& call : services.CallsStartingWith("WarningBox: "))
        if (call.find(services.texts.at(id)) != std::string::npos) found.push_back(call);
    return found;
  }
};

// Plays one game to its end; grabs at the start, after 20 plies and at the end when
// `grabs` names them. The game's moves are compared after every ply.
void WholeGameTest::PlayToTheEnd(uint32_t seed, const std::string& grabs) {
  game->NewGame();
  random.seed(seed);
  int panelStart[2] = {0, 0};
  if (!grabs.empty()) {
    EXPECT_GE(SquaresInColour(grabs + "_start"), 64);
    const QImage start = window->grab().toImage();
    panelStart[0] = ColoursIn(start, PartRect(window->Notation()));
    panelStart[1] = ColoursIn(start, PartRect(window->SearchDisplay()));
  }
  services.calls.clear();
  std::vector<std::string> played;
  int engineTicks = 0;
  bool middleGrabbed = grabs.empty();
  while (game->ResultCode() == kNoResult) {
    const int ply = game->Cursor().Ply();
    ASSERT_LT(ply, 600) << "seed " << seed;
    // The user's turn: a fake tick raises White's elapsed time, Black's stands.
    if (ply > 0) {
      const int32_t white = Clock()->WhiteTime(), black = Clock()->BlackTime();
      timers.Advance(1000);
      EXPECT_GT(Clock()->WhiteTime(), white) << "ply " << ply;
      EXPECT_EQ(Clock()->BlackTime(), black) << "ply " << ply;
    }
    // The engine's turn is watched from the user's move on: a pondered reply may be
    // played while the drag is still being handled.
    Position searched = game->Cursor().GetPosition();
    watchedPly = ply + 1;
    turnView = EngineTurnView();
    ASSERT_TRUE(UserMove(played, &searched));
    ASSERT_GE(game->Cursor().Ply(), ply + 1) << played.back();
    const std::vector<std::string> afterUser = UciMoves(game->Game());
    ASSERT_GE(afterUser.size(), played.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), afterUser.begin())) << "seed " << seed;
    if (game->ResultCode() != kNoResult) break;
    // The engine's turn: each fake tick raises Black's elapsed time, White's stands
    // (after the first tick of the turn: the profile's redraw shows White's time as
    // recorded for the move, which after the first move replaces the 0.10 s that the
    // new game showed). The engine's move comes only with its reports; when it came
    // with a tick (or during the drag, a pondered reply), the turn is not judged.
    if (game->Cursor().Ply() == ply + 1) {
      const int32_t black = Clock()->BlackTime();
      timers.Advance(1000);
      const int32_t white = Clock()->WhiteTime();
      const int32_t firstBlack = Clock()->BlackTime();
      timers.Advance(1000);
      if (game->Cursor().Ply() == ply + 1) {
        ++engineTicks;
        EXPECT_GT(firstBlack, black) << "ply " << ply + 1;
        EXPECT_GT(Clock()->BlackTime(), firstBlack) << "ply " << ply + 1;
        EXPECT_EQ(Clock()->WhiteTime(), white) << "ply " << ply + 1;
      }
    }
    ASSERT_TRUE(WaitReal([&] {
      return game->Cursor().Ply() == ply + 2 || game->ResultCode() != kNoResult;
    })) << "the engine did not answer at ply "
        << ply + 1 << " of seed " << seed;
    TakeTurnView();  // no report came after the move
    watchedPly = -1;
    const std::vector<std::string> now = UciMoves(game->Game());
    ASSERT_EQ(now.size(), static_cast<size_t>(game->Cursor().Ply()));
    ASSERT_LE(now.size(), played.size() + 1);
    ASSERT_TRUE(std::equal(played.begin(), played.end(), now.begin())) << "seed " << seed;
    played = now;
    if (game->Cursor().Ply() == ply + 2) CheckEngineTurn(searched, ply + 1);
    // One entry per move; the result after the last one is filed at the line's end.
    std::set<int> shown = NotationPlies();
    shown.erase(game->Cursor().Ply());
    EXPECT_EQ(shown, FirstPlies(game->Cursor().Ply())) << "seed " << seed;
    if (!middleGrabbed && game->Cursor().Ply() >= 20) {
      middleGrabbed = true;
      EXPECT_GE(SquaresInColour(grabs + "_middle"), 60);
      // The clock digits and the notation rows carry ink; the search rows are left to
      // the end grab, as the engine's pondering may have cleared them just now.
      const QImage middle = Grab(*window, grabs + "_middle_panel");
      EXPECT_GT(ColoursIn(middle, PartRect(window->ClockWindow())), 2);
      EXPECT_GT(ColoursIn(middle, PartRect(window->Notation())), panelStart[0]);
    }
  }
  watchedPly = -1;
  EXPECT_GT(engineTicks, 0) << "seed " << seed;
  EXPECT_GT(judgedTurns, 0) << "seed " << seed;
  EXPECT_EQ(EndTexts().size(), 1u) << "seed " << seed << " result " << game->ResultCode();
  if (!grabs.empty()) {
    EXPECT_GE(SquaresInColour(grabs + "_end"), 60);
    // The panel's clock digits carry ink; the notation rows and the search rows hold
    // more colours than the empty panes of the start.
    const QImage grab = Grab(*window, grabs + "_panel");
    EXPECT_GT(ColoursIn(grab, PartRect(window->ClockWindow())), 2);
    EXPECT_GT(ColoursIn(grab, PartRect(window->Notation())), panelStart[0]);
    EXPECT_GT(ColoursIn(grab, PartRect(window->SearchDisplay())), panelStart[1]);
    // The ink is the times, not text 153 of a clock that never got one.
    for (Digits* digits : {&Clock()->WhiteDigits(), &Clock()->BlackDigits()}) {
      const QString text = digits->TextWindow().Text();
      EXPECT_TRUE(!text.isEmpty() && text[0].isDigit()) << text.toStdString();
    }
  }
}

TEST_F(WholeGameTest, FixedDepthGamesRunToTheirEndAndEveryTickCountsForTheSideToMove) {
  SetUpGame();
  if (HasFatalFailure()) return;
  engine->Params.SearchType = kLevelFixedDepth;
  engine->Params.SearchDepth = 3;
  manager->TimeControlChanged();
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    PlayToTheEnd(seed, seed == 1 ? "whole_game" : "");
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(WholeGameTest, TheUsersFlagFallsInAOneMinuteBlitz) {
  SetUpGame();
  if (HasFatalFailure()) return;
  const TimePeriod oneMinute[2] = {{6000, 0, 1000, 3}, {0, 0, 0, 0}};
  engine->SetTimeControl(oneMinute, kBlitzControl);
  manager->ResetClocks(0);
  random.seed(1);
  std::vector<std::string> played;
  ASSERT_TRUE(UserMove(played));
  // The engine answers on its own: its module takes a few seconds of real time for a
  // move of a minute's game.
  ASSERT_TRUE(WaitReal([&] { return game->Cursor().Ply() == 2; }, 30s))
      << "ply " << game->Cursor().Ply();
  // The user thinks on: the fake clock runs past White's minute.
  for (int second = 0; second < 62 && game->ResultCode() == kNoResult; ++second)
    timers.Advance(1000);
  EXPECT_EQ(game->ResultCode(), kBlackWon);
  EXPECT_EQ(Clock()->WhiteTime(), ClockView::kTimeOver);
  EXPECT_EQ(
      services.CallsStartingWith("WarningBox: " + services.texts.at(msg::M_GAME_TIME_OVER)).size(),
      1u);
  EXPECT_EQ(Clock()->WhiteDigits().TextWindow().Text(),
            QString::fromStdString(services.texts.at(153)));
  // Text 153 in light red where White's digits stand.
  const QImage grab = Grab(*Clock(), "whole_game_time_over");
  const QRect digits = Clock()->WhiteDigits().geometry();
  const QRgb lightRed = NamedQColor(12).rgb() & 0xFFFFFFu;
  int red = 0;
  for (int y = digits.top(); y <= digits.bottom(); ++y)
    for (int x = digits.left(); x <= digits.right(); ++x)
      red += (grab.pixel(x, y) & 0xFFFFFFu) == lightRed;
  EXPECT_GT(red, 20);
}

TEST_F(WholeGameTest, AfterASetUpWithBlackToMoveEachTickCountsForTheSideToMove) {
  SetUpGame();
  if (HasFatalFailure()) return;
  engine->Params.SearchType = kLevelFixedDepth;
  engine->Params.SearchDepth = 3;
  manager->TimeControlChanged();
  game->NewPosition(ParseFenForTest("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"), 1);
  random.seed(1);
  std::vector<std::string> played;
  // The user plays Black's move; the engine thinks for White: White's clock runs.
  ASSERT_TRUE(UserMove(played));
  ASSERT_EQ(game->Cursor().Ply(), 1);
  timers.Advance(1000);
  const int32_t black = Clock()->BlackTime();
  const int32_t white = Clock()->WhiteTime();
  timers.Advance(1000);
  ASSERT_EQ(game->Cursor().Ply(), 1) << "the engine's move came with a tick";
  EXPECT_GT(Clock()->WhiteTime(), white);
  EXPECT_EQ(Clock()->BlackTime(), black);
  ASSERT_TRUE(WaitReal([&] { return game->Cursor().Ply() == 2; }));
  // Black to move again: Black's clock runs, White's stands.
  const int32_t whiteAfter = Clock()->WhiteTime(), blackBefore = Clock()->BlackTime();
  timers.Advance(1000);
  EXPECT_GT(Clock()->BlackTime(), blackBefore);
  EXPECT_EQ(Clock()->WhiteTime(), whiteAfter);
}

}  // namespace
}  // namespace zh::test
