// Rated games in the running program: the program's start-up with the game window,
// the coach (music through a fake MIDI player) and the rated games installed as
// main() installs them, the engine ZelkoHome2 from the engines folder, the dialogs
// scripted and the game played on the board with the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <thread>

#include "shell/app_params.h"
#include "shell/shell_hooks.h"
#include "shell/message_ids.h"
#include "app/temp_folder.h"
#include "app/ui/layout_dialog.h"
#include "app/ui/options_dialog.h"
#include "widgets/frames.h"
#include "widgets/touch_box.h"
#include "program/zelko_app.h"
#include "board/ui/board_window_2d.h"
#include "coach/fake_midi_player.h"
#include "coach/ui/sound_hooks.h"
#include "core/rules/movelist.h"
#include "core/services.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "engines/search_params.h"
#include "engines/time_control.h"
#include "gamewindow/clock_model.h"
#include "engines/ui/clock_dialogs.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/game_window.h"
#include "program/game_window_startup.h"
#include "support/boxes_seen.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/work_window_shell.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/start_up_support.h"
#include "tournament/rated_game_manager.h"
#include "tournament/ui/award_dialog.h"
#include "tournament/ui/rated_game_dialog.h"
#include "tournament/ui/rated_game_program.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kOpponent = 1800;

// Runs `act` on the next modal dialog of type D once it shows (for at most 30 s).
template <class D>
void OnNextDialog(std::function<void(D&)> act, int tries = 3000) {
  QTimer::singleShot(10, [act, tries] {
    if (auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget())) return act(*dialog);
    if (tries > 0) return OnNextDialog<D>(act, tries - 1);
    ADD_FAILURE() << "no dialog " << typeid(D).name();
  });
}

// Lets the program's events (the engine's reports among them) run until `condition`.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds bound = 90s) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The user looks at the board for a while: the timers that a new game or a layout
// armed run out, as in the program, before the next move.
void Idle(std::chrono::milliseconds span = 600ms) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(2ms);
  }
}

void ClickCell(TouchBox& box, int id) {
  for (int i = 0; i < box.Count(); ++i) {
    const Location& cell = box.Cell(i);
    if (cell.Id() != id) continue;
    const QPoint centre(cell.x + cell.Width() / 2, cell.y + box.CellSize().height() / 2);
    QTest::mouseClick(&box, Qt::LeftButton, {}, centre);
    return;
  }
  ADD_FAILURE() << "no cell " << id;
}

// How many pixels of a field show exactly the colour.
int PixelsOf(const QImage& grab, const QWidget& window, const QWidget& field, const QColor& colour) {
  const QRect rect(field.mapTo(&window, QPoint(0, 0)), field.size());
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) count += grab.pixel(x, y) == colour.rgb();
  return count;
}

// The user's record in "rating32.dat" as Python's struct reads it: name, games,
// balance, and the last game's rating, colour and result.
std::string LastGameByPython(const fs::path& file) {
  const char* script =
      "import struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "assert struct.unpack('>h',d[:2])[0]==11\n"
      "r=d[2:2+20064]\n"
      "g,p,b=struct.unpack('<iii',r[52:64])\n"
      "o=64+4*(g-1)\n"
      "print(r[:52].split(b'\\0')[0].decode('cp1252'),g,b,*struct.unpack('<hBB',r[o:o+4]),sep='|')\n";
  return CommandOutput(std::string(ZH_PYTHON3) + " -c \"" + QString(script).replace("\"", "\\\"").toStdString() + "\" '" +
               file.string() + "'");
}

struct RatedGameProgramTest : ::testing::Test {
  ConfigFolder config;
  RecordingServices services;
  BoxesSeen boxes{services};
  FakeMidiPlayer* midi = nullptr;
  SoundHooks sound{{}, [this] {
                     auto player = std::make_unique<FakeMidiPlayer>();
                     midi = player.get();
                     return player;
                   }};
  ScopedHooks hooks{ShellHooks{.coach = &sound}};
  std::unique_ptr<ZelkoApp> app;
  GameWindow* window = nullptr;
  GameManager* game = nullptr;
  RatedGameManager* rated = nullptr;
  ChessEngine* engine = nullptr;
  BoardWindow2D* board = nullptr;

  RatedGameProgramTest() {
    InstallGameWindowFactories();
    InstallRatedGameWindows(&sound);
  }
  ~RatedGameProgramTest() override {
    app.reset();
    SetGameWindowFactory(nullptr);
    SetClockPanelFactory(nullptr);
    SetRatedGameDisplay(nullptr);
    CommandRegistry::Program().Clear();
    SetWorkWindowShell(nullptr);
  }

  // Starts the program and runs `play` in its event loop; the program then closes.
  void Run(const std::function<void()>& play) {
    AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
    options.boxes = &boxes;
    // The program's own engines folder, which holds ZelkoHome2 alone.
    options.enginesFolder = fs::path(ZH_ZELKOHOME2_MODULE).parent_path().string();
    options.runEventLoop = [&] {
      window = dynamic_cast<GameWindow*>(app->GameWindow());
      game = app->Games();
      rated = app->RatedGames();
      engine = EngineManager::Current() ? EngineManager::Current()->Engine() : nullptr;
      board = window ? dynamic_cast<BoardWindow2D*>(window->BoardWidget()) : nullptr;
      if (window && game && rated && engine && board) {
        app->App()->surName = "Smith";
        app->App()->christName = "Ann";
        app->Frame()->show();
        play();
      } else {
        ADD_FAILURE() << "the program lacks a part";
      }
      return app->Frame()->close() ? 0 : 1;
    };
    app = std::make_unique<ZelkoApp>(options);
    EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  }

  // The rated-game command by its key: the blitz dialog confirmed as it stands (it
  // shows unless the engine plays to a clock already), the rated-game dialog at
  // `rating`.
  void StartRatedGame(int rating, bool blitzDialog = true) {
    auto rated = [rating](ModalDialogTOURN_GAME& dialog) {
      EXPECT_LE(dialog.Slider().minimum(), rating);
      EXPECT_GE(dialog.Slider().maximum(), rating);
      dialog.Slider().setValue(rating);
      dialog.accept();
    };
    if (blitzDialog)
      OnNextDialog<ModalDialogBLITZ_CLOCK>([rated](ModalDialogBLITZ_CLOCK& blitz) {
        OnNextDialog<ModalDialogTOURN_GAME>(rated);
        blitz.accept();
      });
    else
      OnNextDialog<ModalDialogTOURN_GAME>(rated);
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    // The engine offers a doubling by itself only by chance: a random roll on its
    // evaluation, every other move of its own (the question refused, the user
    // resigns). Here its offers come through its remark link, when the test says.
    engine->RemarkArmed = false;
    Idle();
  }

  // The first legal move dragged on the board; the engine's answer awaited.
  void UserMoveAndAnswer() {
    const int before = game->Cursor().LineEnd();
    MoveList legal;
    legal.GenerateLegal(game->Cursor().GetPosition());
    ASSERT_GT(legal.Count(), 0);
    DragMove(*board, legal.At(0).from, legal.At(0).to);
    ASSERT_EQ(game->Cursor().LineEnd(), before + 1);
    ASSERT_TRUE(WaitFor([&] { return game->Cursor().LineEnd() == before + 2; }));
  }

  SeriousModeDisplay& Display() { return *window->GetSeriousModeDisplay(); }

  // One game lost by resigning, with the serious mode, the account and the take-back.
  void LoseByResigning() {
    const std::string user = rated->UserName();
    // The user's last rated game had black and left him 3 dollars in debt.
    rated->File().RecordGame(user, 1, 1900, 1, false, -3);
    ASSERT_TRUE(rated->File().Save());

    // Cancel in the rated-game dialog starts nothing; the blitz clock stays set.
    OnNextDialog<ModalDialogBLITZ_CLOCK>([](ModalDialogBLITZ_CLOCK& blitz) {
      OnNextDialog<ModalDialogTOURN_GAME>([](ModalDialogTOURN_GAME& dialog) { dialog.reject(); });
      blitz.accept();
    });
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(rated->IsRunning());
    EXPECT_FALSE(window->SeriousMode());
    EXPECT_TRUE(window->MainTouchBox().isVisible());
    EXPECT_EQ(engine->Params.SearchType, kLevelClock);

    StartRatedGame(kOpponent, false);
    ASSERT_TRUE(rated->IsRunning());
    EXPECT_EQ(rated->UserColour(), 0);
    EXPECT_EQ(rated->OpponentRating(), kOpponent);
    // The engine plays at level type 2, at the playing level of rating band 1.
    EXPECT_EQ(engine->Params.SearchType, kLevelStrength);
    EXPECT_EQ(engine->Strength.kind, EngineStrength::kLevel);
    EXPECT_TRUE(engine->Strength.level == 2 || engine->Strength.level == 3) << engine->Strength.level;
    EXPECT_EQ(engine->Estimator.TargetRating(), kOpponent);

    // Serious mode: the serious touch box and the account in the panel.
    EXPECT_TRUE(window->SeriousMode());
    EXPECT_TRUE(window->SeriousTouchBox().isVisible());
    EXPECT_FALSE(window->MainTouchBox().isVisible());
    ASSERT_TRUE(Display().isVisible());
    EXPECT_EQ(Display().Balance().Text(), "$-3");
    EXPECT_EQ(Display().Stake().Text(), "$1");
    const QImage grab = window->grab().toImage();
    EXPECT_GT(PixelsOf(grab, *window, Display().Balance(), NamedQColor(12)), 10);
    EXPECT_EQ(PixelsOf(grab, *window, Display().Balance(), NamedQColor(10)), 0);
    EXPECT_GT(PixelsOf(grab, *window, Display().Stake(), NamedQColor(10)), 10);

    UserMoveAndAnswer();
    EXPECT_TRUE(engine->RemarkLink.IsSet());

    // Cell 41 takes the user's move back while the engine thinks (its answer has not
    // come in); ten seconds of its thinking later it is too late.
    MoveList legal;
    legal.GenerateLegal(game->Cursor().GetPosition());
    DragMove(*board, legal.At(0).from, legal.At(0).to);
    ASSERT_EQ(game->Cursor().LineEnd(), 3);
    ASSERT_TRUE(game->IsEngineToMove());
    ClickCell(window->SeriousTouchBox(), 41);
    EXPECT_EQ(game->Cursor().Ply(), 2);
    EXPECT_TRUE(services.CallsStartingWith("WarningBox: Too late").empty());
    DragMove(*board, legal.At(0).from, legal.At(0).to);
    ASSERT_EQ(game->Cursor().Ply(), 3);
    services.ticks += 11000;
    ClickCell(window->SeriousTouchBox(), 41);
    EXPECT_EQ(services.CallsStartingWith("WarningBox: Too late...").size(), 1u);
    EXPECT_EQ(game->Cursor().Ply(), 3);
    ASSERT_TRUE(WaitFor([&] { return game->Cursor().LineEnd() == 4; }));

    // The user resigns through cell 40 (no question came before): the loss costs the
    // stake, serious mode ends.
    EXPECT_TRUE(services.CallsStartingWith("AskYesNo:").empty());
    ClickCell(window->SeriousTouchBox(), 40);
    EXPECT_FALSE(rated->IsRunning());
    EXPECT_EQ(rated->Balance(), -4);
    EXPECT_FALSE(window->SeriousMode());
    EXPECT_TRUE(window->MainTouchBox().isVisible());
    EXPECT_FALSE(window->SeriousTouchBox().isVisible());
    EXPECT_FALSE(Display().isVisible());
    EXPECT_FALSE(engine->RemarkLink.IsSet());
    // Python's struct reads the loss from the file: rating, colour, result, balance.
    EXPECT_EQ(LastGameByPython(rated->File().Path()), user + "|2|-4|1800|0|0\n");
  }

  // Three wins more, the last with black: the sixth game, with white, brings level 18
  // ("Newcomer"), better than none.
  void DoubleAndWin(std::string& remark, std::string& title, bool& playedWhileOpen) {
    const std::string user = rated->UserName();
    for (int colour : {0, 0, 1}) rated->File().RecordGame(user, colour, 1500, colour ? 0 : 2, false, -4);
    app->App()->title = AppParams::kUntitled;
    StartRatedGame(kOpponent, false);
    ASSERT_TRUE(rated->IsRunning());
    EXPECT_EQ(rated->UserColour(), 0);
    UserMoveAndAnswer();

    // The engine doubles: asked through its remark link, accepted.
    const size_t questions = services.CallsStartingWith("AskYesNo:").size();
    services.answers.push_back(true);
    engine->RemarkLink.Call(0);
    const auto asked = services.CallsStartingWith("AskYesNo:");
    ASSERT_EQ(asked.size(), questions + 1);
    EXPECT_NE(asked.back().find("doubles the stake. Do you accept?"), std::string::npos) << asked.back();
    EXPECT_EQ(rated->Stake(), 2);
    EXPECT_EQ(Display().Stake().Text(), "$2");

    // The user doubles through cell 42; an engine without resistance accepts.
    engine->DoublingResistance = 0;
    const size_t warnings = services.CallsStartingWith("WarningBox:").size();
    ClickCell(window->SeriousTouchBox(), 42);
    EXPECT_EQ(rated->Stake(), 4);
    EXPECT_EQ(Display().Stake().Text(), "$4");
    const auto accepted = services.CallsStartingWith("WarningBox:");
    ASSERT_EQ(accepted.size(), warnings + 1);
    EXPECT_NE(accepted.back().find("accepts the doubling."), std::string::npos) << accepted.back();

    // The engine resigns: the win reaches level 18, the award shows with the music.
    OnNextDialog<ModalDialogAWARD>([&](ModalDialogAWARD& award) {
      remark = award.RemarkLine().Text().toStdString();
      title = award.TitleLine().Text().toStdString();
      playedWhileOpen = midi && midi->IsPlaying();
      // The award picture of the bitmap manager.
      const auto labels = award.findChildren<QLabel*>();
      EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return !l->pixmap().isNull(); }));
      award.accept();
    });
    engine->ResignLink.Call(0);
    EXPECT_FALSE(rated->IsRunning());
    EXPECT_EQ(rated->Balance(), 0);
    EXPECT_EQ(app->App()->title, 18);
    ASSERT_TRUE(midi);
    EXPECT_FALSE(midi->IsPlaying());
    EXPECT_FALSE(engine->RemarkLink.IsSet());
    const size_t piecesSoFar = midi->opened.size();

    // A second win at the same level plays the winner's piece and shows no dialog.
    // The engine plays to the blitz clock again: no blitz dialog this time.
    EXPECT_EQ(engine->Params.SearchType, kLevelClock);
    StartRatedGame(kOpponent, false);
    ASSERT_TRUE(rated->IsRunning());
    EXPECT_EQ(rated->Stake(), 1);
    EXPECT_EQ(Display().Stake().Text(), "$1");
    // The colours alternate: the user has black, the board turned, and the engine
    // opens.
    EXPECT_EQ(rated->UserColour(), 1);
    EXPECT_TRUE(board->IsFlipped());
    const size_t questionsBefore = services.CallsStartingWith("AskYesNo:").size();
    ASSERT_TRUE(WaitFor([&] { return game->Cursor().LineEnd() == 1; }));
    UserMoveAndAnswer();
    // No offer of the engine came between: the game goes on to its resignation.
    EXPECT_EQ(services.CallsStartingWith("AskYesNo:").size(), questionsBefore);
    engine->ResignLink.Call(0);
    EXPECT_FALSE(rated->IsRunning());
    EXPECT_EQ(midi->opened.size(), piecesSoFar + 1);
    EXPECT_TRUE(midi->IsPlaying());

    // In a tournament game the doubling cell does nothing.
    const size_t boxes = services.calls.size();
    rated->StartTournamentGame(nullptr, 0);
    window->SetSeriousMode(true);
    ClickCell(window->SeriousTouchBox(), 42);
    EXPECT_EQ(rated->Stake(), 1);
    EXPECT_EQ(services.calls.size(), boxes);
    rated->GameFinished(3);
    EXPECT_FALSE(window->SeriousMode());
  }
};

// The rated games as the user plays them after one start of the program.
TEST_F(RatedGameProgramTest, RatedGamesAfterTheProgramsStartUp) {
  std::string remark, title;
  bool playedWhileOpen = false;
  Run([&] {
    LoseByResigning();
    DoubleAndWin(remark, title, playedWhileOpen);
  });
  EXPECT_FALSE(remark.empty());
  EXPECT_EQ(title, "\"Newcomer\"");
  EXPECT_TRUE(playedWhileOpen);
}

// A rating file that cannot be read (its version bytes swapped) is there at the start:
// the first rated game keeps it under a name that says so and tells the user once, with
// that path; the new file holds the new game alone.
TEST_F(RatedGameProgramTest, AnUnreadableRatingFileIsKeptAndTheUserToldOnce) {
  const fs::path folder = config.folder / "zelkohome";
  fs::create_directories(folder);
  std::string bytes(2 + 20064, '\0');
  bytes[0] = 11;  // version 11 with its two bytes swapped
  std::memcpy(bytes.data() + 2, "Old Player", 10);
  bytes[2 + 52] = 3;  // three games
  std::ofstream(folder / "rating32.dat", std::ios::binary) << bytes;
  std::string user, setAside;
  int32_t balance = 0;
  Run([&] {
    ASSERT_EQ(rated->File().Path(), folder / "rating32.dat");
    user = rated->UserName();
    setAside = GetMessageText(msg::M_RATING_FILE_SET_ASIDE);
    StartRatedGame(kOpponent);
    ASSERT_TRUE(rated->IsRunning());
    UserMoveAndAnswer();
    ClickCell(window->SeriousTouchBox(), 40);
    EXPECT_FALSE(rated->IsRunning());
    balance = rated->Balance();
  });
  const fs::path aside = folder / "rating32.dat.unreadable";
  std::ifstream in(aside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  EXPECT_EQ(services.CallsStartingWith("WarningBox: " + setAside),
            std::vector<std::string>{"WarningBox: " + setAside + aside.string()});
  EXPECT_EQ(LastGameByPython(folder / "rating32.dat"), user + "|1|" + std::to_string(balance) + "|1800|0|0\n");
}

// A rated game at a clock level of two minutes: over several moves each clock runs down
// by its own side's thinking, the user's too (his moves are recorded with his time),
// and after the user resigns each clock shows its own side's time.
TEST_F(RatedGameProgramTest, BothClocksRunDownAndKeepTheirOwnTimesAfterResigning) {
  Run([&] {
    const TimePeriod blitz[2] = {{12000, 0, 1000, 3}, {}};
    ASSERT_TRUE(engine->SetTimeControl(blitz, kBlitzControl));
    engine->GameParams = engine->Params;
    // The last rated game had black: the user has white in this one.
    rated->File().RecordGame(rated->UserName(), 1, 1900, 1, false, 0);
    ASSERT_TRUE(rated->File().Save());
    StartRatedGame(kOpponent, false);
    ASSERT_TRUE(rated->IsRunning());
    ASSERT_EQ(rated->UserColour(), 0);
    ASSERT_EQ(engine->Params.SearchType, kLevelStrength);
    ChessClock* clock = CurrentChessClock();
    ASSERT_NE(clock, nullptr);
    const TimeControl& times = engine->Clock;
    constexpr int32_t kTwoMinutes = 12030;
    int32_t user = 0;
    for (int move = 0; move < 3; ++move) {
      SCOPED_TRACE(move);
      // The user thinks 20 s; his first move starts the clock and takes no time.
      const int ply = game->Cursor().Ply();
      services.ticks += 20000;
      EngineManager::Current()->OnClockTick();
      UserMoveAndAnswer();
      if (ply > 0) user += 2000;
      EXPECT_NEAR(times.GetMoveTime(ply), ply > 0 ? 2000 : 0, 60);
      int32_t engineUsed = 0;
      for (int p = 1; p < game->Cursor().Ply(); p += 2) engineUsed += times.GetMoveTime(p);
      EngineManager::Current()->OnClockTick();
      EXPECT_NEAR(clock->WhiteTime(), kTwoMinutes - user, 60);
      EXPECT_NEAR(clock->BlackTime(), kTwoMinutes - engineUsed, 60);
    }
    services.ticks += 5000;
    EngineManager::Current()->OnClockTick();
    const int32_t white = clock->WhiteTime(), black = clock->BlackTime();
    EXPECT_NEAR(white, kTwoMinutes - user - 500, 60);
    ClickCell(window->SeriousTouchBox(), 40);
    ASSERT_FALSE(rated->IsRunning());
    services.ticks += 30000;
    EngineManager::Current()->OnClockTick();
    Idle(100ms);
    EXPECT_EQ(clock->WhiteTime(), white);
    EXPECT_EQ(clock->BlackTime(), black);
  });
}

// The serious mode's Cancel (cell 38) takes the running game out of the rating, before
// the first move and after it: the provisional loss leaves the file (Python's struct
// reads it back), serious mode ends and the game goes on unrated, so that its flag
// records nothing.
TEST_F(RatedGameProgramTest, CancelTakesTheGameOutOfTheRatingBeforeAndAfterItsFirstMoves) {
  Run([&] {
    const TimePeriod blitz[2] = {{6000, 0, 1000, 3}, {}};
    ASSERT_TRUE(engine->SetTimeControl(blitz, kBlitzControl));
    engine->GameParams = engine->Params;
    const std::string user = rated->UserName();
    const fs::path file = rated->File().Path();
    // The last rated game had black and left the user 3 dollars in debt.
    rated->File().RecordGame(user, 1, 1900, 1, false, -3);
    ASSERT_TRUE(rated->File().Save());
    const std::string before = user + "|1|-3|1900|1|1\n";
    ASSERT_EQ(LastGameByPython(file), before);

    // Before the first move, the user with white.
    StartRatedGame(kOpponent, false);
    ASSERT_TRUE(rated->IsRunning());
    ASSERT_EQ(rated->UserColour(), 0);
    EXPECT_EQ(LastGameByPython(file), user + "|2|-4|1800|0|0\n");
    ClickCell(window->SeriousTouchBox(), 38);
    EXPECT_FALSE(rated->IsRunning());
    EXPECT_FALSE(window->SeriousMode());
    EXPECT_TRUE(window->MainTouchBox().isVisible());
    EXPECT_EQ(LastGameByPython(file), before);
    EXPECT_EQ(game->Cursor().LineEnd(), 0);

    // After the first moves, the user with black (his last game had white).
    rated->File().RecordGame(user, 0, 1900, 2, false, -2);
    ASSERT_TRUE(rated->File().Save());
    StartRatedGame(kOpponent, false);
    ASSERT_TRUE(rated->IsRunning());
    ASSERT_EQ(rated->UserColour(), 1);
    ASSERT_TRUE(WaitFor([&] { return game->Cursor().LineEnd() == 1; }));
    UserMoveAndAnswer();
    EXPECT_EQ(LastGameByPython(file), user + "|3|-3|1800|1|0\n");
    const int moves = game->Cursor().LineEnd();
    ClickCell(window->SeriousTouchBox(), 38);
    EXPECT_FALSE(rated->IsRunning());
    EXPECT_FALSE(window->SeriousMode());
    EXPECT_EQ(game->Cursor().LineEnd(), moves);
    EXPECT_EQ(game->ResultCode(), kNoResult);
    const std::string kept = user + "|2|-2|1900|0|2\n";
    EXPECT_EQ(LastGameByPython(file), kept);
    EXPECT_TRUE(services.CallsStartingWith("ErrorBox: " + GetMessageText(msg::M_GAME_ALREADY_STARTED)).empty());

    // The user's flag falls in the unrated game: the file stays as it is.
    services.ticks += 120000;
    EngineManager::Current()->OnClockTick();
    Idle(100ms);
    EXPECT_EQ(game->ResultCode(), kWhiteWon);
    EXPECT_EQ(LastGameByPython(file), kept);
  });
}

// The engine's doubling that would come while the box of the user's own doubling is up
// is not offered: one box at a time. The clocks stand under the box, and the user's runs
// on after it.
TEST_F(RatedGameProgramTest, NoDoublingOfTheEngineComesOverTheUsersDoublingBox) {
  Run([&] {
    const TimePeriod blitz[2] = {{6000, 0, 1000, 3}, {}};
    ASSERT_TRUE(engine->SetTimeControl(blitz, kBlitzControl));
    engine->GameParams = engine->Params;
    StartRatedGame(kOpponent, false);
    ASSERT_TRUE(rated->IsRunning());
    ASSERT_EQ(rated->UserColour(), 0);
    UserMoveAndAnswer();
    EngineManager& clocks = *EngineManager::Current();
    ASSERT_FALSE(clocks.IsPaused());
    const size_t questions = services.CallsStartingWith("AskYesNo:").size();
    bool pausedUnderTheBox = false;
    boxes.seen = [&] {
      pausedUnderTheBox = clocks.IsPaused();
      engine->RemarkLink.Call(0);
    };
    engine->DoublingResistance = 0;
    ClickCell(window->SeriousTouchBox(), 42);
    boxes.seen = nullptr;
    EXPECT_TRUE(pausedUnderTheBox);
    EXPECT_EQ(services.CallsStartingWith("AskYesNo:").size(), questions);
    EXPECT_TRUE(rated->IsRunning());
    EXPECT_EQ(rated->Stake(), 2);
    EXPECT_EQ(game->ResultCode(), kNoResult);
    EXPECT_FALSE(clocks.IsPaused()) << "the user's clock runs on";
  });
}

// While a rated game runs the general options are refused, the layout dialog offers no
// analogue clock, closing asks first, and a board made anew shows the user's side.
TEST_F(RatedGameProgramTest, ARatedGameGuardsTheDialogsTheCloseAndTheBoard) {
  Run([&] {
    // The last rated game had white: the user has black in this one.
    rated->File().RecordGame(rated->UserName(), 0, 1900, 1, false, 0);
    ASSERT_TRUE(rated->File().Save());
    StartRatedGame(kOpponent);
    ASSERT_TRUE(rated->IsRunning());
    ASSERT_EQ(rated->UserColour(), 1);
    ASSERT_TRUE(WaitFor([&] { return game->Cursor().LineEnd() == 1; }));
    ASSERT_TRUE(window->Board()->IsFlipped());

    // Any dialog that shows is noted and closed.
    std::vector<std::string> shown;
    auto noteDialog = [&shown] {
      QTimer::singleShot(0, [&shown] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        shown.push_back(modal->metaObject()->className());
        if (auto* layout = qobject_cast<ModalDialogLAYOUT*>(modal)) {
          QCheckBox* analogue = layout->Box(6);
          shown.back() += analogue && analogue->isEnabled() ? " analogue" : " digital only";
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      });
    };
    noteDialog();
    window->OnMenuCommand(71);  // general options
    Idle(100ms);
    noteDialog();
    window->OnMenuCommand(73);  // layout
    Idle(100ms);
    EXPECT_EQ(shown, (std::vector<std::string>{"zh::ModalDialogLAYOUT digital only"}));

    // Ctrl+3 makes a new board: black stays at the bottom.
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    ASSERT_NE(window->Board(), nullptr);
    EXPECT_TRUE(window->Board()->IsFlipped());

    // Closing the game window asks whether to leave the rated game, with the clocks
    // held while the question waits; No keeps the program open and the game's clock
    // running.
    const std::string question = "AskYesNo: " + GetMessageText(msg::M_RG_ABANDON);
    services.answers.push_back(false);
    bool heldUnderTheQuestion = false;
    boxes.asked = [&] { heldUnderTheQuestion = EngineManager::Current()->IsClockHeld(); };
    EXPECT_FALSE(window->close());
    boxes.asked = nullptr;
    EXPECT_EQ(services.CallsStartingWith(question).size(), 1u);
    EXPECT_TRUE(heldUnderTheQuestion);
    EXPECT_FALSE(EngineManager::Current()->IsClockHeld());
    EXPECT_TRUE(rated->IsRunning());

    // The user resigns: the program closes without a question.
    ClickCell(window->SeriousTouchBox(), 40);
    EXPECT_FALSE(rated->IsRunning());
    EXPECT_FALSE(game->GameCounts());
  });
}

}  // namespace
}  // namespace zh::test
