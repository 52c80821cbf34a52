// The game window's dialog commands without registered handlers: each opens the
// engines', devices', language or printer dialog itself, and what OK and Cancel do.
#include <QDesktopServices>
#include <QDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTextBrowser>
#include <filesystem>
#include <fstream>
#include <memory>

#include "shell/message_file.h"
#include "widgets/help_viewer.h"
#include "shell/message_ids.h"
#include "app/temp_folder.h"
#include "app/ui/layout_dialog.h"
#include "app/ui/print_commands.h"
#include "app/ui/small_dialogs.h"
#include "database/game/game_cursor.h"
#include "database/game_test_util.h"
#include "engines/book_manager.h"
#include "engines/chess_engine.h"
#include "engines/device_manager.h"
#include "engines/engine_manager.h"
#include "engines/engine_table.h"
#include "engines/game/game_views.h"
#include "engines/ui/clock_dialogs.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow/ui/status_window.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

// Records what the window asks of the move-list tutor panel.
struct RecordingTutorList final : MoveTutorView {
  std::vector<std::string> calls;
  void StopAnalysis() override { calls.push_back("stop"); }
  void ScheduleAnalysis() override { calls.push_back("evaluate"); }
  void Clear() override { calls.push_back("clear"); }
};

// Facts that pass every check of the device match.
DeviceMatchFacts ReadyDeviceFacts() {
  DeviceMatchFacts f;
  f.deviceLoaded = f.autoplayerFunctions = f.treeWritable = true;
  f.treeSize = 1 << 20;
  f.hashSize = 1 << 16;
  return f;
}

// An opening tree attached to the engine object.
struct TreeBook final : BookManager {
  std::string FileName() const override { return "/books/main.ctg"; }
  bool IsPositionTree() const override { return true; }
};

struct DialogCommandsTest : GameWindowFixture {
  CommandRegistry registry;  // stays empty: the window answers every command
  EngineManager engines{0, nullptr, 1 << 20};
  ChessEngine* engine = nullptr;

  DialogCommandsTest() {
    engine = engines.Pool().GetSession(engines.Pool().CreateSession());
    engines.SetEngine(engine);
    links.engines = &engines;
    links.registry = &registry;
  }
  ~DialogCommandsTest() override { window.reset(); }

  // The class of the modal dialog that the command opens; the dialog is cancelled.
  std::string DialogOf(GameWindow& w, int id) {
    std::string shown;
    OnNextModal([&](QWidget& modal) {
      shown = modal.metaObject()->className();
      if (auto* dialog = qobject_cast<QDialog*>(&modal)) dialog->reject();
    });
    w.OnMenuCommand(id);
    return shown;
  }
  int ErrorBoxes(const std::string& text) const {
    int n = 0;
    for (const std::string& c : services.CallsStartingWith("ErrorBox: "))
      n += c == "ErrorBox: " + text;
    return n;
  }
};

TEST_F(DialogCommandsTest, EachDialogCommandOpensItsDialog) {
  ShellTexts texts(test_paths::Get(test_paths::kDataDir), 0);
  links.texts = &texts;
  TempFolder folder;
  DeviceManager::Links deviceLinks;
  deviceLinks.devicesFolder = folder.path();
  deviceLinks.settingsFile = std::filesystem::path(folder.path()) / "Z5.ini";
  DeviceManager devices(deviceLinks);
  links.devices = [&] { return &devices; };
  GameWindow& w = Make({1280, 1024});
  // The device match past its checks reaches its set-up dialog.
  w.deviceFacts = ReadyDeviceFacts;
  const std::pair<int, const char*> rows[] = {
      {6, "zh::ModalDialogCOMP_COMP"},    {7, "zh::ModalDialogCOMP_DEV"},
      {39, "zh::ModalDialogENG_LOAD"},    {40, "zh::ModalDialogCOMP_OPT"},
      {41, "zh::ModalDialogBLITZ_CLOCK"}, {42, "zh::ModalDialogTOURN_CLOCK"},
      {45, "zh::ModalDialogMATE_OPT"},    {76, "zh::ModalDialogLANG"},
      {104, "zh::ModalDialogDEV_LOAD"},
  };
  for (auto [id, dialog] : rows) {
    EXPECT_EQ(DialogOf(w, id), dialog) << id;
    // A cancelled match leaves no match running.
    EXPECT_FALSE(playing.matchRunning) << id;
  }
}

TEST_F(DialogCommandsTest, ClockDialogsSetTheLevelOnOkOnly) {
  GameWindow& w = Make({1280, 1024});
  playing.analysis = 1;
  playing.enginePlays = false;
  const TimePeriod before = engine->BlitzControl[0];
  EXPECT_EQ(DialogOf(w, 41), "zh::ModalDialogBLITZ_CLOCK");
  EXPECT_EQ(engine->BlitzControl[0].Time, before.Time);
  EXPECT_FALSE(playing.Play().blitz);
  EXPECT_EQ(playing.analysis, 1);

  playing.Play().friendMode = true;
  OnNextModal([](QWidget& modal) {
    auto& dialog = static_cast<ModalDialogBLITZ_CLOCK&>(modal);
    dialog.Field(0)->setValue(dialog.Field(0)->value() + 3);
    dialog.accept();
  });
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(engine->BlitzControl[0].Time, before.Time + 3 * 6000);
  EXPECT_TRUE(playing.Play().blitz);
  EXPECT_FALSE(playing.Play().friendMode);  // one level mode at a time
  EXPECT_EQ(playing.analysis, 0);           // the clock level ends analysis
  EXPECT_TRUE(engine->Stale);

  OnNextModal([](QWidget& modal) { static_cast<QDialog&>(modal).accept(); });
  QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
  EXPECT_TRUE(playing.Play().tourn);
  EXPECT_FALSE(playing.Play().blitz);
}

TEST_F(DialogCommandsTest, PlusAndMinusStepTheEngineLevelWhileAnalysing) {
  GameWindow& w = Make({1280, 1024});
  engine->Params.SearchDepth = 5;
  QTest::keyClicks(&w, "+");
  EXPECT_EQ(engine->Params.SearchDepth, 5);
  playing.analysis = 1;
  QTest::keyClicks(&w, "++-");
  EXPECT_EQ(engine->Params.SearchDepth, 6);
}

// Alt+F2 over the window's engine object: the engine analyses without end and button
// 12 shows the analysis bitmap; again, the engine plays at its game level.
TEST_F(DialogCommandsTest, TheAnalysisSwitchReachesTheEngineAndButton12) {
  GameWindow& w = Make({1280, 1024}, 2);
  engine->Params.SearchType = kLevelFixedDepth;
  engine->Params.EngineType = 0;  // the automatic choice: no module needs to be loaded
  QTest::keyClick(&w, Qt::Key_F2, Qt::AltModifier);
  ASSERT_EQ(playing.analysis, 1);
  EXPECT_EQ(engine->Params.SearchType, kLevelInfinite);
  EXPECT_EQ(w.TouchButtonBitmap(12), kAnalysisBitmap);
  QTest::keyClick(&w, Qt::Key_F2, Qt::AltModifier);
  ASSERT_EQ(playing.analysis, 0);
  EXPECT_EQ(engine->Params.SearchType, kLevelFixedDepth);
  EXPECT_EQ(w.TouchButtonBitmap(12), kEnginePlaysBitmap);
}

// The friend level chosen in its number dialog becomes the engine's handicap level, as
// the engine manager sets it at start-up; Cancel leaves the engine as it was.
TEST_F(DialogCommandsTest, TheFriendLevelBecomesTheEnginesHandicap) {
  GameWindow& w = Make({1280, 1024});
  engine->Params.SearchType = kLevelFixedDepth;
  const int16_t depth = engine->Params.SearchDepth;
  EXPECT_EQ(DialogOf(w, 53), "zh::ModalDialogNUMBER");
  EXPECT_EQ(engine->Params.SearchType, kLevelFixedDepth);
  EXPECT_FALSE(playing.Play().friendMode);
  OnNextModal([](QWidget& modal) {
    auto& dialog = static_cast<ModalDialogNUMBER&>(modal);
    dialog.Field().setValue(600);  // the dialog shows the negated level
    dialog.accept();
  });
  QTest::keyClick(&w, Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_TRUE(playing.Play().friendMode);
  EXPECT_EQ(engine->Params.SearchType, kLevelHandicap);
  EXPECT_EQ(engine->Handicap.Record().FunThreshold, -600);
  EXPECT_TRUE(engine->Handicap.Record().Weak);  // the weak side of the friend levels
  EXPECT_EQ(engine->Params.SearchDepth, depth);
}

// Analysis pauses the clock unless the analysis clock of the settings keeps it going;
// the panel mode follows the same setting.
TEST_F(DialogCommandsTest, AnalysisKeepsTheClockOnlyWithTheAnalysisClock) {
  GameWindow& w = Make({1280, 1024});
  app->rightPanel = true;  // the panel's other setting has no say
  for (bool analClock : {false, true}) {
    SCOPED_TRACE(analClock);
    app->analClock = analClock;
    engines.ResumeClock();
    ASSERT_FALSE(engines.IsPaused());
    QTest::keyClick(&w, Qt::Key_F2, Qt::AltModifier);
    ASSERT_EQ(playing.analysis, 1);
    EXPECT_EQ(engines.IsPaused(), !analClock);
    EXPECT_EQ(w.RightArea().PanelMode(), analClock ? 1 : 0);
    QTest::keyClick(&w, Qt::Key_F2, Qt::AltModifier);
    ASSERT_EQ(playing.analysis, 0);
  }
}

TEST_F(DialogCommandsTest, DeviceMatchAndDevicesWithoutDevices) {
  GameWindow& w = Make({1280, 1024});
  // Without a loaded device the facts of the program stop the match at once.
  w.OnMenuCommand(7);
  EXPECT_EQ(ErrorBoxes("No Device loaded."), 1);
  EXPECT_FALSE(playing.matchRunning);
  EXPECT_FALSE(w.CurrentDeviceFacts().deviceLoaded);
  // Without the device list the load command says so.
  w.OnMenuCommand(104);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: ").size(), 2u);
}

// A window without a game has no match to run: the facts pass, no flag stays set.
TEST_F(DialogCommandsTest, DeviceMatchWithoutAGameLeavesNoMatchRunning) {
  links.game = nullptr;
  GameWindow& w = Make({1280, 1024});
  w.deviceFacts = ReadyDeviceFacts;
  w.OnMenuCommand(7);
  EXPECT_FALSE(playing.matchRunning);
  EXPECT_FALSE(playing.matchBoard);
}

// A device match past its checks closes the search display's variation board before
// its set-up dialog.
TEST_F(DialogCommandsTest, DeviceMatchClosesTheVariationBoard) {
  SetThePieceSets(&Cache());
  GameWindow& w = Make({1280, 1024});
  w.deviceFacts = ReadyDeviceFacts;
  ASSERT_TRUE(w.SearchDisplay());
  w.SearchDisplay()->ToggleVariationBoard();
  ASSERT_TRUE(w.SearchDisplay()->VariationBoard());
  EXPECT_EQ(DialogOf(w, 7), "zh::ModalDialogCOMP_DEV");
  EXPECT_FALSE(w.SearchDisplay()->VariationBoard());
  SetThePieceSets(nullptr);
}

// The device match reads the hash that the engine's time control needs.
TEST_F(DialogCommandsTest, DeviceFactsNeedTheHashOfTheTimeControl) {
  GameWindow& w = Make({1280, 1024});
  engines.Table().SetDefaultHashKb(16384);
  engine->SetTimeControl(nullptr, kTournamentControl);  // 2 hours for 40 moves
  DeviceMatchFacts facts = w.CurrentDeviceFacts();
  EXPECT_EQ(facts.hashSize, 16384);
  EXPECT_EQ(facts.neededHashSize, 72000);  // (7 200 s / 40) / 1 s x 400 KB
  facts.deviceLoaded = facts.autoplayerFunctions = facts.treeWritable = true;
  facts.treeSize = 1 << 20;
  EXPECT_EQ(DeviceMatchError(facts), "Hash tables are too small\nfor this time control.");
  engine->SetTimeControl(nullptr, kBlitzControl);  // 4 minutes and 2 s a move
  EXPECT_EQ(w.CurrentDeviceFacts().neededHashSize, 2400);  // (240 s / 60 + 2 s) x 400 KB
}

// The handicap dialog: Cancel changes nothing; OK ends analysis, sets the handicap
// level and shows its description.
TEST_F(DialogCommandsTest, HandicapOnOkOnly) {
  GameWindow& w = Make({1280, 1024});
  ASSERT_TRUE(w.Status());
  playing.analysis = 1;
  playing.enginePlays = false;
  const int type = engine->Params.SearchType;
  EXPECT_EQ(DialogOf(w, 52), "zh::ModalDialogHAND_OPT");
  EXPECT_EQ(engine->Params.SearchType, type);
  EXPECT_EQ(playing.analysis, 1);
  w.Status()->SetTimeControlText("before");
  OnNextModal([](QWidget& modal) { static_cast<QDialog&>(modal).accept(); });
  QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(engine->Params.SearchType, kLevelHandicap);
  EXPECT_EQ(playing.analysis, 0);
  EXPECT_EQ(w.Status()->TimeControlText().toStdString(), engine->DescribeLevel());
}

TEST_F(DialogCommandsTest, HelpWithoutItsPagesSaysSo) {
  TempFolder empty;
  environment.locations.dataFolder = empty.path();
  app = std::make_unique<AppParams>(environment);
  app->boardColors = BoardColors(1);
  app->boardColors.texture = 0;
  links.app = app.get();
  services.texts[2210] = "no help";
  GameWindow& w = Make({1280, 1024});
  w.OnMenuCommand(105);
  EXPECT_EQ(ErrorBoxes("no help"), 1);
  // The program's own pages hold the contents page.
  for (const char* language : {"ZK_E", "ZK_D"})
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::string(test_paths::Get(test_paths::kSourceDir)) +
                                         "/data/help/" + language + "/index.html"))
        << language;
}

// Help opens the contents page of the help pages in the user's language, in the
// program's own help window.
TEST_F(DialogCommandsTest, HelpOpensTheContentsPage) {
  environment.locations.dataFolder = std::string(test_paths::Get(test_paths::kSourceDir)) + "/data";
  app = std::make_unique<AppParams>(environment);
  app->boardColors = BoardColors(1);
  app->boardColors.texture = 0;
  links.app = app.get();
  GameWindow& w = Make({1280, 1024});
  w.OnMenuCommand(105);
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
  HelpWindow* help = CurrentHelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  const std::filesystem::path page = help->CurrentPage().toStdString();
  delete help;
  EXPECT_EQ(page.filename(), "index.html");
  EXPECT_EQ(page.parent_path().filename(), "ZK_E");
  EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;
}

// A print goes into the PDF file that the user picks in a save dialog (which
// proposes a name not yet taken, beside the last file), and he is told where it went.
TEST_F(DialogCommandsTest, PrintCommandsPrintTheGame) {
  TempFolder folder;
  const std::string pdf = folder.path() + "/game.pdf";
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(folder.path() + "/earlier.pdf"));
  PrintService print(*app, PrintingPieceSets(*links.pieces), std::move(printer));
  links.print = &print;
  GameWindow& w = Make({1280, 1024});
  Enter(game.Cursor(), "e2e4 e7e5 g1f3");
  // The print dialog of command 100 comes first; cancelled, nothing is printed.
  EXPECT_EQ(DialogOf(w, 100), "QPrintDialog");
  EXPECT_FALSE(std::filesystem::exists(pdf));
  FileDialogAnswer chosen;
  chosen.ok = true;
  chosen.path = pdf;
  services.fileDialogAnswers = {chosen};
  services.calls.clear();
  w.OnMenuCommand(98);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 0u);
  ASSERT_EQ(services.fileDialogRequests.size(), 1u);
  EXPECT_EQ(services.fileDialogRequests[0].fileName, pdf);
  EXPECT_TRUE(services.fileDialogRequests[0].IsSave());
  EXPECT_EQ(services.CallsStartingWith("InfoBox"),
            std::vector<std::string>{"InfoBox: " + GetMessageText(msg::M_PRINTED_INTO) + "\n" + pdf});
}

// The layout command hands the print layout the notation font the user chose.
TEST_F(DialogCommandsTest, LayoutCommandGivesThePrintLayoutTheNewNotationFont) {
  TempFolder folder;
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(folder.path() + "/layout.pdf"));
  PrintService print(*app, PrintingPieceSets(*links.pieces), std::move(printer));
  links.print = &print;
  GameWindow& w = Make({1280, 1024});
  ASSERT_NE(print.Layout().Font().height, 24);
  OnNextModal([](QWidget& modal) {
    auto& dialog = dynamic_cast<ModalDialogLAYOUT&>(modal);
    dialog.ControlAs<QSpinBox>(ControlKind::Edit, 2)->setValue(24);
    dialog.accept();
  });
  w.OnMenuCommand(73);
  EXPECT_EQ(app->fontNota.height, 24);
  EXPECT_EQ(print.Layout().Font().height, 24);
}

// Without a printer the print commands ask where the PDF file goes; cancelled,
// nothing is printed and nothing more is said.
TEST_F(DialogCommandsTest, PrintCommandsWithoutAPrinterAskForAFile) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::NativeFormat);
  printer->setPrinterName(QString());
  if (!printer->printerName().isEmpty()) GTEST_SKIP() << "a printer is installed";
  PrintService print(*app, PrintingPieceSets(*links.pieces), std::move(printer));
  links.print = &print;
  GameWindow& w = Make({1280, 1024});
  Enter(game.Cursor(), "e2e4 e7e5 g1f3");
  for (int id : {98, 99}) {
    services.calls.clear();
    services.fileDialogRequests.clear();
    // The diagram's size is asked first, and taken.
    if (id == 99) OnNextModal([](QWidget& modal) { static_cast<QDialog&>(modal).accept(); });
    w.OnMenuCommand(id);
    ASSERT_EQ(services.fileDialogRequests.size(), 1u) << id;
    const FileDialogRequest& request = services.fileDialogRequests[0];
    EXPECT_TRUE(request.IsSave()) << id;
    EXPECT_EQ(request.style & FileDialogRequest::kNoOverwritePrompt, 0) << id;
    EXPECT_EQ(std::filesystem::path(request.fileName).extension(), ".pdf") << id;
    EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty()) << id;
    EXPECT_TRUE(services.CallsStartingWith("InfoBox").empty()) << id;
  }
}

TEST_F(DialogCommandsTest, TutorAndTreeReachTheirObjects) {
  RecordingTutorList list;
  game.SetMoveTutorWindow(&list);
  std::vector<bool> tutor;
  links.tutorEnabled = [&](bool on) { tutor.push_back(on); };
  GameWindow& w = Make({1280, 1024});

  playing.tutor = true;
  QTest::keyClick(&w, Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(tutor, std::vector<bool>{false});

  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(playing.moveListTutor);
  EXPECT_EQ(list.calls, (std::vector<std::string>{"clear", "evaluate"}));
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(list.calls.back(), "stop");

  // Book editing starts on the engine's opening tree and names it.
  TreeBook tree;
  engine->Book = &tree;
  QTest::keyClick(&w, Qt::Key_F11);
  EXPECT_TRUE(playing.bookEdit);
  EXPECT_EQ(services.CallsStartingWith("Status: /books/main.ctg").size(), 1u);
  QTest::keyClick(&w, Qt::Key_F11);
  EXPECT_FALSE(playing.bookEdit);
  engine->Book = nullptr;
}

}  // namespace
}  // namespace zh::test
