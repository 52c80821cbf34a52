// The program started in-process with its sound services on a recording sink: the
// boards' move sounds, moves read aloud, the new game's sound and the clock dialogs'
// tick, driven as a user drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "app/ui/options_dialog.h"
#include "program/zelko_app.h"
#include "board/d3/camera.h"
#include "board/ui/board_window_2d.h"
#include "board/ui/d3/d3_board_win.h"
#include "coach/fake_midi_player.h"
#include "coach/recording_audio_sink.h"
#include "coach/ui/sound_hooks.h"
#include "coach_ui/test_app.h"
#include "core/rules/board.h"
#include "core/temp_dir.h"
#include "engines/game/game_manager.h"
#include "engines/ui/clock_dialogs.h"
#include "gamewindow/ui/coach_remarks.h"
#include "gamewindow/ui/game_window.h"
#include "program/game_window_startup.h"
#include "gamewindow/work_window_metrics.h"
#include "gamewindow/work_window_shell.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

int Square(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }

// The board sounds played since the last look, as file names.
std::vector<std::string> TakeBoardSounds(test::RecordingAudioSink& sink) {
  std::vector<std::string> names;
  for (const std::string& call : sink.calls)
    if (call.rfind("PlayOnce ", 0) == 0) names.push_back(fs::path(call.substr(9)).filename().string());
  sink.calls.clear();
  return names;
}

bool OneOf(const std::vector<std::string>& played, std::initializer_list<const char*> names) {
  return played.size() == 1 && std::find(names.begin(), names.end(), played[0]) != names.end();
}

// A wave file's length in milliseconds as sox reports it.
double SoxMs(const std::string& path) {
  const std::string out = test::CommandOutput(std::string(ZH_SOX) + " --i -D '" + path + "'");
  return out.empty() ? -1 : std::stod(out) * 1000;
}

// Accepts the next modal dialog with Return once it shows.
void AcceptNextDialog() {
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return AcceptNextDialog();
    QTest::keyClick(dialog, Qt::Key_Return);
  });
}

// The sound switch as the options dialog leaves it: the settings, the board sounds'
// switch and the game manager's copy.
void SetSound(ZelkoApp& app, bool on) {
  app.App()->sound = on;
  Coach().SetSoundOn(on);
  app.Games()->settings.sound = on;
}

struct RunningProgram {
  test::ConfigFolder config;
  test::RecordingServices services;
  test::RecordingAudioSink* sink = nullptr;
  test::FakeMidiPlayer* midi = nullptr;
  SoundHooks sound{[this] {
                     auto made = std::make_unique<test::RecordingAudioSink>();
                     sink = made.get();
                     return made;
                   },
                   [this] {
                     auto made = std::make_unique<test::FakeMidiPlayer>();
                     midi = made.get();
                     return made;
                   }};
  ScopedHooks hooks{ShellHooks{.coach = &sound}};
  std::unique_ptr<ZelkoApp> app;

  RunningProgram() {
    test::CoachTestApp();
    ApplicationFlags().quitRequested = 0;
    InstallGameWindowFactories();
  }
  ~RunningProgram() {
    SetGameWindowFactory(nullptr);
    SetClockPanelFactory(nullptr);
    SetWorkWindowShell(nullptr);
  }

  // Starts the program, runs `use` inside its event loop and closes it.
  void Run(const std::function<void(GameWindow&)>& use) {
    AppStartOptions options = test::StartOptions(config, services, QSize(1280, 1024));
    bool ran = false;
    options.runEventLoop = [&] {
      // The sound output opens once the event loop turns.
      for (int turn = 0; turn < 10 && !sink; ++turn) QApplication::processEvents();
      EXPECT_NE(sink, nullptr);
      auto* window = dynamic_cast<GameWindow*>(app->GameWindow());
      EXPECT_NE(window, nullptr);
      if (window) use(*window), ran = true;
      return app->Frame()->close() ? 0 : 1;
    };
    app = std::make_unique<ZelkoApp>(options);
    EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
    EXPECT_TRUE(ran);
    app.reset();
  }
};

TEST(ProgramCoach, TheBoardsSoundTheirMovesAndCapturesInTheRunningProgram) {
  RunningProgram program;
  program.Run([&](GameWindow& window) {
    ZelkoApp& app = *program.app;
    auto* board = dynamic_cast<BoardWindow2D*>(window.Board());
    ASSERT_NE(board, nullptr);
    test::RecordingAudioSink& sink = *program.sink;
    SetSound(app, true);
    // No engine is installed: the user plays both sides.
    app.Games()->settings.enginePlays = 0;
    // A new game stops what plays and plays its own sound.
    app.Games()->NewGame();
    EXPECT_EQ(TakeBoardSounds(sink), std::vector<std::string>{"newgame.wav"});
    // With both music switches on it starts a piece of the music folder.
    app.Games()->settings.music = app.Games()->settings.cantus = true;
    app.Games()->NewGame();
    ASSERT_NE(program.midi, nullptr);
    EXPECT_EQ(program.midi->opened.size(), 1u);
    app.Games()->settings.music = app.Games()->settings.cantus = false;
    TakeBoardSounds(sink);

    test::DragMove(*board, Square("e2"), Square("e4"));
    EXPECT_TRUE(OneOf(TakeBoardSounds(sink), {"move.wav", "move2.wav", "move3.wav", "move4.wav"}));
    test::DragMove(*board, Square("d7"), Square("d5"));
    TakeBoardSounds(sink);
    test::DragMove(*board, Square("e4"), Square("d5"));
    EXPECT_TRUE(OneOf(TakeBoardSounds(sink), {"capture.wav", "capture2.wav", "capture3.wav"}));
    ASSERT_EQ(app.Games()->Cursor().Ply(), 3);

    // Blitz levels play the "hit" set.
    Coach().SetBlitzSounds(true);
    test::DragMove(*board, Square("d8"), Square("d5"));
    EXPECT_TRUE(OneOf(TakeBoardSounds(sink), {"caphit1.wav", "caphit2.wav", "caphit3.wav"}));
    test::DragMove(*board, Square("b1"), Square("c3"));
    EXPECT_TRUE(OneOf(TakeBoardSounds(sink), {"movehit1.wav", "movehit2.wav", "movehit3.wav"}));
    Coach().SetBlitzSounds(false);

    // Without "Sound" the board is silent, and so is the next game.
    SetSound(app, false);
    test::DragMove(*board, Square("d5"), Square("a5"));
    ASSERT_EQ(app.Games()->Cursor().Ply(), 6);
    app.Games()->NewGame();
    EXPECT_TRUE(sink.calls.empty());

    // The 3D board sounds its moves as well.
    SetSound(app, true);
    AcceptNextDialog();  // the 3D board's size, as offered
    window.ChangeBoardStyle(app.App()->boardType | k3DStyleBit);
    auto* d3 = dynamic_cast<d3::D3BoardWin*>(window.Board());
    ASSERT_NE(d3, nullptr);
    TakeBoardSounds(sink);
    auto centre = [&](const char* name) {
      d3::ScreenPoint p;
      const auto& square = d3->Scene().BoardObjects()[static_cast<size_t>(Square(name))];
      EXPECT_TRUE(d3::ProjectPoint(d3->Settings(), square.Polygons()[0].centre + d3::Vec3{0, 0, d3::kLift}, p));
      return QPoint(p.x, p.y);
    };
    QWidget& inlay = d3->Inlay();
    QTest::mousePress(&inlay, Qt::LeftButton, {}, centre("e2"));
    QTest::mouseMove(&inlay, centre("e4"));
    QTest::mouseRelease(&inlay, Qt::LeftButton, {}, centre("e4"));
    EXPECT_EQ(app.Games()->Cursor().Ply(), 1);
    EXPECT_TRUE(OneOf(TakeBoardSounds(sink), {"move.wav", "move2.wav", "move3.wav", "move4.wav"}));
  });
}

TEST(ProgramCoach, EngineMovesAreReadAloudFromTheGeneratedFragments) {
  RunningProgram program;
  program.Run([&](GameWindow&) {
    ZelkoApp& app = *program.app;
    {
      // The generated English fragments are there: the box can be switched on.
      ModalDialogOPTIONS dialog(nullptr, *app.App(), *app.Playing());
      EXPECT_TRUE(dialog.Control(ControlKind::CheckBox, 7)->isEnabled());
    }
    test::RecordingAudioSink& sink = *program.sink;
    app.App()->readNota = true;
    app.Games()->settings.readNota = true;
    sink.calls.clear();
    // The engine's move takes the road of every engine move from here.
    Move knight = Move::FromSquares(Square("g1"), Square("f3"), 0);
    knight.CompleteFrom(app.Games()->Cursor().GetPosition().board);
    uint8_t played = 0;
    app.Games()->PlayEngineMove(knight, played);
    ASSERT_EQ(played, 1);
    sink.FinishAll();

    const std::vector<std::string> names = SpokenMoveFragments(knight, false, app.App()->notaType);
    EXPECT_EQ(names, (std::vector<std::string>{"Na", "f3"}));
    ASSERT_EQ(sink.started.size(), names.size());
    double summed = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(fs::path(sink.started[i]).filename(), names[i] + ".wav");
      EXPECT_EQ(fs::path(sink.started[i]).parent_path(), fs::path(program.sound.Effects()->NotationFolder()));
      summed += SoxMs(sink.started[i]);
    }
    test::TempDir dir;
    const std::string joined = (dir.Path() / "spoken.wav").string();
    std::string error;
    ASSERT_TRUE(sink.JoinStarted(joined, error)) << error;
    EXPECT_GT(summed, 100.0);
    EXPECT_NEAR(SoxMs(joined), summed, 10.0);
  });
}

// Without spoken fragments the options dialog keeps its box off.
TEST(ProgramCoach, TheReadNotationBoxNeedsTheSpokenFragments) {
  test::CoachTestApp();
  test::RecordingServices services;
  test::TempDir empty;
  AppParams app{ShellEnvironment{}};
  PlayingParams playing;
  for (const std::string& folder : {empty.Path().string(), std::string(ZH_DATA_DIR) + "/.."}) {
    services.settings.programFolder = folder;
    SoundHooks sound([] { return std::make_unique<test::RecordingAudioSink>(); });
    ScopedHooks hooks(ShellHooks{.coach = &sound});
    sound.CreateSoundEffects();
    ModalDialogOPTIONS dialog(nullptr, app, playing);
    EXPECT_EQ(dialog.Control(ControlKind::CheckBox, 7)->isEnabled(), folder != empty.Path().string()) << folder;
  }
}

TEST(ProgramCoach, TheTimeControlDialogsTickWhileOpen) {
  RunningProgram program;
  program.Run([&](GameWindow&) {
    test::RecordingAudioSink& sink = *program.sink;
    const std::string tick = program.sound.Effects()->BoardFolder() + "/tick.wav";
    auto check = [&](QDialog& dialog) {
      sink.calls.clear();
      dialog.show();
      EXPECT_EQ(sink.loopingEffect, tick);
      EXPECT_EQ(std::count(sink.calls.begin(), sink.calls.end(), "PlayLoop " + tick), 1);
      dialog.hide();
      EXPECT_TRUE(sink.loopingEffect.empty());
    };
    ModalDialogTOURN_CLOCK tournament;
    check(tournament);
    ModalDialogBLITZ_CLOCK blitz;
    check(blitz);
  });
}

// While the sound manager plays a file (a remark, a spoken move) the engine's move on
// the board stays silent; once it has ended the board sounds again.
TEST(ProgramCoach, AnEngineMoveIsSilentWhileTheSoundManagerPlays) {
  RunningProgram program;
  program.Run([&](GameWindow&) {
    ZelkoApp& app = *program.app;
    test::RecordingAudioSink& sink = *program.sink;
    SetSound(app, true);
    app.Games()->settings.readNota = false;
    auto engineMove = [&](const char* from, const char* to) {
      Move move = Move::FromSquares(Square(from), Square(to), 0);
      move.CompleteFrom(app.Games()->Cursor().GetPosition().board);
      uint8_t played = 0;
      app.Games()->PlayEngineMove(move, played);
      EXPECT_EQ(played, 1) << from << to;
    };
    app.Games()->PlayWave(program.sound.Effects()->BoardFolder() + "/tick.wav");
    ASSERT_TRUE(program.sound.Manager()->Playing());
    TakeBoardSounds(sink);
    engineMove("g1", "f3");
    EXPECT_TRUE(TakeBoardSounds(sink).empty());
    sink.FinishAll();
    ASSERT_FALSE(program.sound.Manager()->Playing());
    engineMove("g8", "f6");
    EXPECT_TRUE(OneOf(TakeBoardSounds(sink), {"move.wav", "move2.wav", "move3.wav", "move4.wav"}));
  });
}

// The coach's remarks of the game window (the clock panel's, the modes', '?') are
// spoken only while "Talk" is on; otherwise they are only shown.
TEST(ProgramCoach, TheWindowsCoachRemarksSpeakOnlyWithTalkOn) {
  RunningProgram program;
  program.Run([&](GameWindow&) {
    ZelkoApp& app = *program.app;
    test::RecordingAudioSink& sink = *program.sink;
    AppParams& params = *app.App();
    params.talkPath = std::string(ZH_DATA_DIR) + "/talk.cht";
    Coach().RebuildChatter(params.LanguageFolder(params.Environment().locations.dataFolder));
    auto spoken = [&](bool talk) {
      params.talk = talk;
      sink.FinishAll();
      sink.calls.clear();
      std::string shown;
      for (const int event : {13, 124, 125}) shown += CoachEventRemark(event);
      shown += MarginRemark(150);
      EXPECT_FALSE(shown.empty());
      return std::count_if(sink.calls.begin(), sink.calls.end(),
                           [](const std::string& call) { return call.rfind("Open ", 0) == 0; });
    };
    EXPECT_EQ(spoken(false), 0);
    EXPECT_GT(spoken(true), 0);
    sink.FinishAll();
  });
}

}  // namespace
}  // namespace zh
