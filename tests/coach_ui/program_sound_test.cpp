// The program started in-process on a machine without audio output: the sound
// services are made at their start-up stage on the null sink and shut down at exit.
#include <gtest/gtest.h>

#include <fstream>

#include <dlfcn.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QAudioDevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <memory>
#include <string>

#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "app/temp_folder.h"
#include "app/ui/message_log.h"
#include "app/ui/options_dialog.h"
#include "app/ui/work_window_frame.h"
#include "program/game_window_startup.h"
#include "program/zelko_app.h"
#include "analysis/analysis_remarks.h"
#include "coach/chatter.h"
#include "coach/live_commentator.h"
#include "coach/program_coach.h"
#include "coach/ui/sound_hooks.h"
#include "core/services.h"
#include "engines/engine_views.h"
#include "gamewindow/ui/game_window.h"
#include "widgets/resource_dialog.h"
#include "coach_ui/test_app.h"

namespace zh {
namespace {

class Boxes final : public MessageBoxService {
 public:
  std::vector<std::string> shown;
  void ErrorBox(std::string_view text) override { shown.emplace_back(text); }
  void WarningBox(std::string_view text) override { shown.emplace_back(text); }
  bool AskOkCancel(std::string_view text) override { return shown.emplace_back(text), false; }
  bool AskYesNo(std::string_view text) override { return shown.emplace_back(text), false; }
};

class Log final : public StatusService {
 public:
  std::vector<std::string> lines;
  void ShowStatus(std::string_view) override {}
  void LogLine(std::string_view text) override { lines.emplace_back(text); }
  void DumpText(std::string_view) override {}
};

class Clock final : public ClockService {
 public:
  uint64_t ticks = 1000;
  uint64_t TicksMs() override { return ticks; }
  int64_t WallTime() override { return 0; }
};

TEST(ProgramSound, StartsAndEndsWithoutAudioDevice) {
  test::CoachTestApp();
  if (!QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "this machine has audio output";

  test::TempFolder user;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string oldConfig = old ? old : "";
  setenv("XDG_CONFIG_HOME", user.path().c_str(), 1);

  Log log;
  ScopedServices logged(Services{.status = &log});
  Boxes boxes;
  Clock clock;
  SoundHooks sound;
  ScopedHooks hooks(ShellHooks{.coach = &sound});
  bool madeAtStart = false, outputAfterStart = false, soundOn = false, boardFound = false, musicFound = false;
  bool coachSpeaksForTheAnalysis = false;
  bool commentatorReady = false;
  bool logWindowStayedDown = false, logWindowShown = false, keysStayed = false;
  std::vector<std::string> logWindowLines;
  std::string credit, farewell;
  AppStartOptions options;
  options.screenSize = QSize(1024, 768);
  options.colourCount = 0;
  options.physicalMemoryKb = 524288;
  options.logon = [] { return false; };  // the first start's user dialog, cancelled
  // No default opening book, and no engine module: the one box says so.
  options.defaultBook = "";
  options.enginesFolder = "/nonexistent/Engines";
  options.boxes = &boxes;
  options.clock = &clock;
  options.pump = [&] { clock.ticks += 100; };
  std::unique_ptr<ZelkoApp> app;
  options.runEventLoop = [&] {
    // The board sounds and the manager are made; the machine's output opens once the
    // event loop runs (here: without a sound server, the null output).
    madeAtStart = sound.Manager() != nullptr && sound.Effects() != nullptr && sound.Sink() == nullptr;
    for (int turn = 0; turn < 10 && !sound.Sink(); ++turn) QCoreApplication::processEvents();
    outputAfterStart = dynamic_cast<NullAudioSink*>(sound.Sink()) != nullptr;
    // Its line goes to the message log as the start-up's lines do: the log's window
    // does not come up over the game window, and shows the line once a job opens it.
    MessageLog* messageLog = app->Log();
    logWindowStayedDown = messageLog && !(messageLog->Window() && messageLog->Window()->isVisible());
    // It comes up beside the game window without taking the keys from it.
    QWidget* const active = QApplication::activeWindow();
    if (messageLog) {
      messageLog->AddLine("a job's first line");
      QCoreApplication::processEvents();
      if (MessageLogWindow* window = messageLog->Window()) {
        logWindowShown = window->isVisible();
        for (int row = 0; row < window->Lines().rowCount(); ++row)
          logWindowLines.push_back(window->Lines().Line(row).toStdString());
      }
    }
    keysStayed = active && QApplication::activeWindow() == active;
    soundOn = sound.Effects() && sound.Effects()->on;
    // The sounds are found in the program's data folder.
    boardFound = sound.Effects() &&
                 std::filesystem::is_regular_file(sound.Effects()->BoardFolder() + "/tick.wav");
    // The music player looks into the program's music folder.
    musicFound = sound.Music() && sound.Music()->HasMusicFolder() && sound.Music()->HasComposerFolder();
    // The talking coach is made last, from the English scripts, and gives the analysis
    // its words.
    if (sound.TheChatter()) {
      InstalledAnalysisRemarks().SayMateIn(3);
      coachSpeaksForTheAnalysis = InstalledAnalysisRemarks().GetText().find(" in 3") != std::string::npos;
      credit = Coach().CreditText();
      farewell = Coach().QuotedFarewell();
    }
    // The live commentator is made with the game manager, hears the engine manager's
    // clock and greeted the user by the start count.
    auto* coach = dynamic_cast<ProgramCoach*>(&EngineCoach());
    if (LiveCommentator* live = LiveCommentator::Current())
      commentatorReady = coach && coach->Live() == live && live->greetingMade == 1;
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  app.reset();
  // The running program writes its technical lines into protocol.txt of the user folder.
  std::ifstream protocol(std::filesystem::path(user.path()) / "zelkohome" / "protocol.txt");
  for (std::string line; std::getline(protocol, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    log.lines.push_back(line);
  }
  if (old)
    setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");

  EXPECT_TRUE(madeAtStart);
  EXPECT_TRUE(outputAfterStart);
  EXPECT_TRUE(logWindowStayedDown);
  EXPECT_TRUE(logWindowShown);
  EXPECT_TRUE(keysStayed);
  EXPECT_EQ(std::count(logWindowLines.begin(), logWindowLines.end(),
                       "No audio output device: sounds and spoken moves are silent"),
            1);
  EXPECT_TRUE(soundOn);
  EXPECT_TRUE(boardFound);
  EXPECT_TRUE(musicFound);
  EXPECT_TRUE(coachSpeaksForTheAnalysis);
  EXPECT_TRUE(commentatorReady);
  EXPECT_EQ(LiveCommentator::Current(), nullptr);
  EXPECT_EQ(credit, "ZelkoHome");
  ASSERT_GT(farewell.size(), 2u);
  EXPECT_EQ(farewell.front(), '"');
  EXPECT_EQ(farewell.back(), '"');
  EXPECT_EQ(sound.TheChatter(), nullptr);  // removed at close
  EXPECT_NE(dynamic_cast<NullAnalysisRemarks*>(&InstalledAnalysisRemarks()), nullptr);
  EXPECT_EQ(sound.Manager(), nullptr);  // shut down at exit
  EXPECT_EQ(sound.Music(), nullptr);
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"No engine found"});
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(),
                       "No audio output device: sounds and spoken moves are silent"),
            1);
}

// The game window's menu command Options...
constexpr int kOptionsCommand = 71;

// Sound, the coach's talk or music switched on in the options dialog on a machine
// without a sound device: the user is told so once, however often he switches them on.
TEST(ProgramSound, SwitchingSoundOnWithoutADeviceSaysSoOnce) {
  test::CoachTestApp();
  test::TempFolder user;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string oldConfig = old ? old : "";
  setenv("XDG_CONFIG_HOME", user.path().c_str(), 1);
  Boxes boxes;
  Clock clock;
  InstallGameWindowFactories();  // the game window with its menu commands
  // The machine's output as one without a device makes it, whatever this machine has.
  SoundHooks sound([] { return std::make_unique<NullAudioSink>(); });
  ScopedHooks hooks(ShellHooks{.coach = &sound});
  AppStartOptions options;
  options.screenSize = QSize(1024, 768);
  options.colourCount = 0;
  options.physicalMemoryKb = 524288;
  options.logon = [] { return false; };
  options.defaultBook = "";
  options.enginesFolder = "/nonexistent/Engines";
  options.boxes = &boxes;
  options.clock = &clock;
  options.pump = [&] { clock.ticks += 100; };
  std::unique_ptr<ZelkoApp> app;
  // The text as the running program reads it from its message files.
  const auto toldCount = [&] {
    return std::count(boxes.shown.begin(), boxes.shown.end(), GetMessageText(msg::M_NO_SOUND_DEVICE));
  };
  std::vector<long> counts;
  options.runEventLoop = [&] {
    // The Options menu of the game window, these boxes checked and the others cleared; OK.
    const auto choose = [&](const std::set<int>& on) {
      bool shown = false;
      QTimer poll;  // answers the dialog once it is up, from its own event loop
      QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ModalDialogOPTIONS*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        poll.stop();
        shown = true;
        for (const int box : {3, 4, 5, 7, 9})  // music, sound, talk, moves read aloud, second music
          if (auto* b = dialog->ControlAs<QCheckBox>(ControlKind::CheckBox, box)) b->setChecked(on.contains(box));
        dialog->accept();
      });
      poll.start(0);
      auto* window = dynamic_cast<GameWindow*>(app->GameWindow());
      ASSERT_NE(window, nullptr);
      window->OnMenuCommand(kOptionsCommand);
      EXPECT_TRUE(shown);
      counts.push_back(toldCount());
    };
    choose({});        // all off: nothing to say
    choose({4});       // sound on
    choose({});        // off again
    choose({4, 5});    // sound and talk on once more: said already
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  app.reset();
  if (old)
    setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(counts, (std::vector<long>{0, 1, 1, 1}));
}

// A start and an exit with the real music player and no music: the synthesiser's
// library is never loaded. Run in a process of its own, where nothing before it
// loaded the library; its exit code says what it found.
bool SynthesiserLoaded() {
  void* handle = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// 0: not loaded after the exit; 1: loaded; 2 and 3: the start failed or was not clean.
int RunWithoutMusic() {
  if (SynthesiserLoaded()) return 3;
  test::TempFolder user;
  setenv("XDG_CONFIG_HOME", user.path().c_str(), 1);
  Boxes boxes;
  Clock clock;
  SoundHooks sound;
  ScopedHooks hooks(ShellHooks{.coach = &sound});
  AppStartOptions options;
  options.screenSize = QSize(1024, 768);
  options.colourCount = 0;
  options.physicalMemoryKb = 524288;
  options.logon = [] { return false; };
  options.defaultBook = "";
  options.enginesFolder = "/nonexistent/Engines";
  options.boxes = &boxes;
  options.clock = &clock;
  options.pump = [&] { clock.ticks += 100; };
  std::unique_ptr<ZelkoApp> app;
  bool musicPlayerMade = false;
  options.runEventLoop = [&] {
    musicPlayerMade = sound.Music() != nullptr;
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  const int code = app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"});
  app.reset();
  if (code != 0 || !musicPlayerMade) return 2;
  return SynthesiserLoaded() ? 1 : 0;
}

void StartAndExitWithoutMusic() {
  test::CoachTestApp();
  std::_Exit(RunWithoutMusic());
}

TEST(ProgramSound, NoMusicLeavesTheSynthesiserUnloadedAtExit) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartAndExitWithoutMusic(), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// The shell's coach calls reach the live commentator through the sound hooks.
TEST(ProgramSound, TheShellsCoachCallsReachTheLiveCommentator) {
  test::CoachTestApp();
  SoundHooks sound;
  ScopedHooks hooks(ShellHooks{.coach = &sound});
  Coach().OnDrawDeclined();  // no commentator: nothing happens
  {
    LiveCommentator live;
    Coach().OnDrawDeclined();
    Coach().OnDrawDeclined();
    EXPECT_EQ(live.drawOffers, 2);
    // Without a coach nothing is said, and nothing fails.
    Coach().SetStartCount(3);
    Coach().RemarkIdle();
    Coach().OnGameEnd(1);
    EXPECT_EQ(live.greetingMade, 0);
  }
  EXPECT_EQ(LiveCommentator::Current(), nullptr);
}

}  // namespace
}  // namespace zh
