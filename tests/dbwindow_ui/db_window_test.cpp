// The database window off screen over a small header set: its rows drawn from the
// row models, its keys and buttons against recording calls, the guards, suspend and
// resume, the pick list, the EPD import and the bounds of a filtered list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "shell/app_params.h"
#include "widgets/touch_box.h"
#include "core/toolbox/profile_file.h"
#include "database/database_manager.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "app_ui/qt_app.h"
#include "dbwindow/ui/database_list_window.h"
#include "dbwindow/ui/db_window.h"
#include "dbwindow/ui/games_list_window.h"
#include "text/ui/modeless_text_window.h"
#include "app/ui/title_bars.h"
#include "dbwindow_ui/db_window_support.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow/ui/centered_text.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// What the window asked of the other subsystems.
struct RecordingCalls final : DbWindowCalls {
  std::vector<std::string> calls;
  std::vector<int32_t> lastGames;
  int32_t pick = 0;
  int32_t AnalyseGames(Database&, const std::vector<int32_t>& games) override {
    Note("analyse", games);
    return 0;
  }
  int32_t BlunderCheckGames(Database&, const std::vector<int32_t>& games) override {
    Note("blunders", games);
    return 0;
  }
  void MakeMateTraining(Database&) override { calls.push_back("mates"); }
  void PrintGames(Database&, const std::vector<int32_t>& games) override { Note("print", games); }
  void ShowCrosstable(Database&, const std::vector<int32_t>& games, bool tournament, int32_t& standing,
                      int32_t& picked) override {
    Note(tournament ? "tournament table" : "games table", games);
    standing = games.front();
    picked = pick;
  }
  void ShowRatingList() override { calls.push_back("rating list"); }
  void CalculateElo(Database&, int mode, const std::vector<int32_t>& games) override {
    Note("elo " + std::to_string(mode), games);
  }
  bool FindRating(const TQPlayer&, int& elo) override {
    elo = 2345;
    return true;
  }
  void Note(const std::string& what, const std::vector<int32_t>& games) {
    calls.push_back(what);
    lastGames = games;
  }
};

// A header set whose header reads fail for the game numbers in `unreadable`.
class DamagedHeaderSet final : public TqgDatabase {
 public:
  using TqgDatabase::TqgDatabase;
  std::set<int> unreadable;
  int ReadHeader(int n, GameHeader& header) override {
    return unreadable.count(n) ? kDbReadError : TqgDatabase::ReadHeader(n, header);
  }
};

GameHeader HeaderOf(int round, int sub, const char* source, const char* annotator) {
  GameHeader h;
  h.record = HeaderRecord::Game();
  h.white = TQPlayer("Karlsson", "Anders");
  h.black = TQPlayer("Berg", "Nils");
  h.tournament.SetTitle("Open");
  h.SetRoundPair(round, sub);
  h.source.SetTitle(source);
  h.annotator.SetName(annotator);
  return h;
}

class DbWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = config.folder / "games";
    services.fileDialogAnswers = {Chosen(base, 1, "*.TQH")};
    TQFileDatabase* made = manager.NewDatabaseDialog();
    ASSERT_NE(made, nullptr);
    const std::pair<int, int> rounds[] = {{3, 1}, {0, 2}, {0, 0}, {4, 0}, {5, 0}, {6, 0}};
    for (const auto& [round, sub] : rounds) {
      TQGame game;
      game.SetStandardStart();
      game.header = HeaderOf(round, sub, "Weekly", round == 4 ? "Holm" : "");
      ASSERT_EQ(made->AppendGame(game), 0);
    }
    made->FlushAll();
    manager.Release(made);
    services.fileDialogAnswers.clear();
    services.fileDialogRequests.clear();
    links.app = &app;
    links.databases = &manager;
    links.calls = &calls;
    links.jobRunning = [this] { return jobRunning; };
    links.showGameWindow = [this] { calls.calls.push_back("game window"); };
    links.minimiseFrame = [this] { calls.calls.push_back("minimise"); };
    links.askChoice = [this](std::string_view, std::string_view, std::string_view, int) {
      const int choice = choices.empty() ? 0 : choices.front();
      if (!choices.empty()) choices.erase(choices.begin());
      return choice;
    };
  }

  DBWindow& Window() {
    if (!window) {
      window = std::make_unique<DBWindow>(nullptr, WorkWindowSetup{}, links);
      window->resize(1000, 700);
      window->show();
    }
    return *window;
  }
  TQFileDatabase* Open() { return manager.Open(base + ".tqh", DatabaseManager::kHeaderSet); }
  GamesListWindow& List() { return *dynamic_cast<GamesListWindow*>(Window().List()); }

  ConfigFolder config;
  RecordingServices services;
  AppParams app{ShellEnvironment{}};
  DatabaseManager manager;
  RecordingCalls calls;
  DBWindowLinks links;
  bool jobRunning = false;
  // The answers of the choices of two, in order; 0 (cancelled) when none is left.
  std::vector<int> choices;
  std::string base;
  std::unique_ptr<DBWindow> window;
};

TEST_F(DbWindowTest, RowsShowRoundsSourcesAnnotatorsDeletedGamesAndReadErrors) {
  ASSERT_TRUE(Window().ShowDatabase(Open()));
  GamesListWindow& list = List();
  ASSERT_EQ(list.FoundCount(), 6);
  window->GetDatabase()->ToggleDeleted(3);
  const char* tournaments[] = {"Open (3.1)", "Open [2]", "Open", "Open (4) [Holm]", "Open (5)", "Open (6)"};
  for (int row = 0; row < 6; ++row) EXPECT_EQ(list.TextsOfRow(row).tournament, tournaments[row]) << row;
  EXPECT_TRUE(list.TextsOfRow(2).deleted);
  EXPECT_FALSE(list.TextsOfRow(1).deleted);
  list.Options().showSource = true;
  list.Options().showAnnotator = false;
  EXPECT_EQ(list.TextsOfRow(3).tournament, "Open (4);Weekly");
  // The rows on a grab: the deleted game in the font for deleted games.
  const QImage grab = list.grab().toImage();
  EXPECT_FALSE(grab.isNull());
  EXPECT_TRUE(list.RowContents(2).texts.deleted);
  EXPECT_EQ(list.RowContents(0).layout, 0);

  // A header that cannot be read: "Read error" and the number, the list usable.
  window->SuspendDatabase();
  auto damaged = std::make_unique<DamagedHeaderSet>(base, false);
  damaged->unreadable = {2};
  DamagedHeaderSet* raw = damaged.get();
  manager.Add(std::move(damaged), base + ".tqh");
  ASSERT_EQ(raw->ErrorState(), 0);
  ASSERT_EQ(raw->GetCount(), 6);
  Window().ShowDatabase(raw);
  ASSERT_EQ(List().FoundCount(), 6);
  EXPECT_EQ(List().TextsOfRow(1).white, "Read error2");
  EXPECT_TRUE(List().TextsOfRow(1).readError);
  EXPECT_FALSE(List().grab().isNull());
}

TEST_F(DbWindowTest, ListKeysCycleLayoutsAndFilter) {
  Window().ShowDatabase(Open());
  GamesListWindow& list = List();
  QWidget* rows = list.Rows();
  for (int expected : {2, 1, 0}) {
    QTest::keyClick(rows, Qt::Key_Q);
    EXPECT_EQ(list.Layouts().Of(0), expected);
    EXPECT_EQ(list.Layouts().Of(5), expected);
  }
  QTest::keyClick(rows, Qt::Key_Q);
  EXPECT_EQ(list.RowContents(0).layout, 2);
  EXPECT_NE(list.RowContents(0).moves, "Read error");
  QTest::keyClick(rows, Qt::Key_Q);
  EXPECT_EQ(list.RowContents(0).line, "Karlsson,Anders-Berg,Nils");
  QTest::keyClick(rows, Qt::Key_Q);
  // J asks for the plies and shows names with moves everywhere.
  services.numberAnswers = {7};
  QTest::keyClick(rows, Qt::Key_J);
  EXPECT_EQ(list.MovePlies(), 7);
  EXPECT_EQ(list.Layouts().Of(3), 1);
  // Ctrl+G goes to a game number.
  services.numberAnswers = {5};
  QTest::keyClick(rows, Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(list.CursorRow(), 4);
  // Delete marks the current game deleted, and back.
  QTest::keyClick(rows, Qt::Key_Delete);
  EXPECT_TRUE(list.TextsOfRow(4).deleted);
  QTest::keyClick(rows, Qt::Key_Delete);
  EXPECT_FALSE(list.TextsOfRow(4).deleted);
  // Tab filters with an empty mask: all games, no message.
  QTest::keyClick(rows, Qt::Key_Tab);
  EXPECT_EQ(list.FoundCount(), 6);
  EXPECT_TRUE(services.CallsStartingWith("WarningBox").empty());
  // Alt+Right moves the border between the name columns.
  const int share = list.Title().Share1();
  QTest::keyClick(rows, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(list.Title().Share1(), share + 1);
}

TEST_F(DbWindowTest, KeysAndButtonsReachTheirCommands) {
  Window().ShowDatabase(Open());
  DBWindow& w = *window;
  struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* call;
  } keys[] = {
      {Qt::Key_Y, Qt::ControlModifier, "analyse"},
      {Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, "blunders"},
      {Qt::Key_T, Qt::ShiftModifier | Qt::AltModifier, "mates"},
      {Qt::Key_T, Qt::NoModifier, "tournament table"},
      {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "rating list"},
      {Qt::Key_F6, Qt::NoModifier, "game window"},
      {Qt::Key_F12, Qt::NoModifier, "game window"},
      {Qt::Key_Escape, Qt::NoModifier, "game window"},
      {Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier, "minimise"},
  };
  for (const KeyCase& k : keys) {
    calls.calls.clear();
    QTest::keyClick(&w, k.key, k.modifiers);
    EXPECT_EQ(calls.calls, std::vector<std::string>{k.call}) << k.call;
  }
  // Keys swallowed without their modifiers, and Ctrl+2 going to the list.
  calls.calls.clear();
  for (Qt::Key key : {Qt::Key_B, Qt::Key_V, Qt::Key_Z}) QTest::keyClick(&w, key);
  QTest::keyClick(&w, Qt::Key_2, Qt::ControlModifier);
  EXPECT_TRUE(calls.calls.empty());
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());

  // Buttons: print, the analysis choice (analysis, then blunder check), the game window.
  const std::pair<int, std::string> buttons[] = {{27, "print"}, {17, "game window"}};
  for (const auto& [code, call] : buttons) {
    calls.calls.clear();
    ASSERT_TRUE(ClickButton(w.ButtonBar(), code));
    EXPECT_EQ(calls.calls, std::vector<std::string>{call}) << code;
  }
  calls.calls.clear();
  choices = {1, 2, 0};
  for (int i = 0; i < 3; ++i) ClickButton(w.ButtonBar(), 28);
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"analyse", "blunders"}));
  EXPECT_EQ(calls.lastGames, std::vector<int32_t>{1});
  // A code without a command beeps.
  services.calls.clear();
  w.OnButton(31);
  EXPECT_EQ(services.calls, std::vector<std::string>{"Beep"});

  // While a long job runs the guarded commands do nothing.
  jobRunning = true;
  calls.calls.clear();
  QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(calls.calls.empty());
  EXPECT_TRUE(services.fileDialogRequests.empty());
  jobRunning = false;

  // Without a database the guarded commands show message 92.
  w.SuspendDatabase();
  services.calls.clear();
  for (Qt::Key key : {Qt::Key_Y, Qt::Key_R, Qt::Key_L, Qt::Key_Z}) QTest::keyClick(&w, key, Qt::ControlModifier);
  EXPECT_EQ(services.CallsStartingWith("WarningBox: ").size(), 4u);
  EXPECT_TRUE(calls.calls.empty());
}

TEST_F(DbWindowTest, ReplaceWithoutACurrentGameBeepsAndAsksNothing) {
  services.fileDialogAnswers = {Chosen(config.folder / "empty", 1, "*.TQH")};
  ASSERT_TRUE(Window().NewDatabase());
  EXPECT_EQ(window->GetDatabase()->GetCount(), 0);
  services.calls.clear();
  QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(services.calls, std::vector<std::string>{"Beep"});
}

TEST_F(DbWindowTest, MenuItemsReachTheirEffects) {
  Window().ShowDatabase(Open());
  GamesListWindow& list = List();
  list.GoToRow(1);
  calls.pick = 4;
  // The game picked in the table is loaded and the game window comes up.
  list.RunMenuItem(MenuGAMELIST::kCrosstable);
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"tournament table", "game window"}));
  EXPECT_EQ(calls.lastGames, std::vector<int32_t>{2});
  list.Rules().Selection().AddRange(0, 3);
  calls.calls.clear();
  list.RunMenuItem(MenuGAMELIST::kCrosstable);
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"games table", "game window"}));
  EXPECT_EQ(calls.lastGames, (std::vector<int32_t>{1, 2, 3, 4}));
  calls.calls.clear();
  services.answers = {true, true};
  list.RunMenuItem(MenuGAMELIST::kCalculateElo);
  list.RunMenuItem(MenuGAMELIST::kUpdateElo);
  list.RunMenuItem(MenuGAMELIST::kRatingList);
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"elo 1", "elo 0", "rating list"}));
  // Ratings written from the list, then cleared: both 0 in every selected game.
  services.answers = {true, true};
  list.RunMenuItem(MenuGAMELIST::kWriteElos);
  GameHeader h;
  window->GetDatabase()->ReadHeader(2, h);
  EXPECT_EQ(h.GetWhiteElo(), 2345);
  list.RunMenuItem(MenuGAMELIST::kClearElos);
  for (int n = 1; n <= 4; ++n) {
    window->GetDatabase()->ReadHeader(n, h);
    EXPECT_EQ(h.GetWhiteElo(), 0);
    EXPECT_EQ(h.GetBlackElo(), 0);
  }
  window->GetDatabase()->ReadHeader(5, h);
  EXPECT_EQ(h.GetWhiteElo(), 0);
}

TEST_F(DbWindowTest, FilteredListScrolledPastAShorterResultHasNoRowsThere) {
  Window().ShowDatabase(Open());
  GamesListWindow& list = List();
  list.GoToRow(5);
  // A search that finds game 2 only, the list scrolled down before.
  list.SetFiltered(true);
  GamesListModel& model = list.Model();
  struct One final : ScanSource {
    int32_t TotalGames() override { return 6; }
    bool MaskActive() override { return true; }
    int32_t Begin() override { return 1; }
    int32_t Test(int32_t n) override { return n == 2 ? 0 : GamesListModel::kNoMatch; }
    void End() override {}
  } source;
  ScanView view;
  model.Search(1, source, view);
  ASSERT_EQ(list.FoundCount(), 1);
  for (int64_t row = 1; row < 6; ++row) EXPECT_EQ(list.RowContents(row).layout, -1) << row;
  EXPECT_FALSE(list.grab().isNull());
  // Loading a row past the result does nothing.
  list.Rules().GoTo(5, 0);
  calls.calls.clear();
  list.LoadSelected();
  EXPECT_EQ(list.LoadedRow(), -1);
  EXPECT_EQ(list.Model().LoadedRow(), -1);
}

TEST_F(DbWindowTest, SuspendAndResumeKeepPathKindAndRow) {
  Window().ShowDatabase(Open());
  const std::string path = base + ".tqh";
  List().GoToRow(3);
  services.calls.clear();
  window->ResumeDatabase();  // nothing suspended: nothing happens
  EXPECT_EQ(List().CursorRow(), 3);
  window->SuspendDatabase();
  EXPECT_EQ(window->GetDatabase(), nullptr);
  EXPECT_EQ(manager.OpenCount(), 0u);
  window->ResumeDatabase();
  ASSERT_NE(window->GetDatabase(), nullptr);
  EXPECT_EQ(window->StatusLine().Text().toStdString(), path);
  EXPECT_EQ(List().CursorRow(), 3);
  EXPECT_TRUE(services.calls.empty());
  // A database that cannot be opened again: the error, and nothing shown.
  window->SuspendDatabase();
  fs::rename(path, path + ".away");
  window->ResumeDatabase();
  EXPECT_EQ(window->GetDatabase(), nullptr);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: "), std::vector<std::string>{"ErrorBox: Cannot reopen\n" + path});
  fs::rename(path + ".away", path);
}

TEST_F(DbWindowTest, TextsReadInOneWindowHoldOneReferenceAndTheArchiveFollows) {
  // Two text items behind the games, a title in every language.
  {
    TQFileDatabase* database = Open();
    ASSERT_NE(database, nullptr);
    TqgDatabase* tqg = database->AsTqgDatabase();
    ASSERT_NE(tqg, nullptr);
    for (const char* name : {"First", "Second"}) {
      TQTextItem item;
      item.header.record = HeaderRecord::Text();
      item.header.text = name;
      for (int slot = 0; slot < 7; ++slot) item.SetTitle(slot, std::string(name) + " " + std::to_string(slot));
      ASSERT_EQ(tqg->AppendText(item), 0);
    }
    database->FlushAll();
    manager.Release(database);
  }
  Window().ShowDatabase(Open());
  Database* database = window->GetDatabase();
  ASSERT_EQ(database->GetCount(), 8);
  ASSERT_NE(window->OpenTextWindow(*database, 7, 0), nullptr);
  EXPECT_EQ(manager.UseCount(database), 2);
  ModelessTextWindow* reused = window->OpenTextWindow(*database, 8, 0);
  ASSERT_NE(reused, nullptr);
  EXPECT_EQ(window->TextWindows().size(), 1u);
  EXPECT_EQ(manager.UseCount(database), 2);
  for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(reused->Item().Title(slot), "Second " + std::to_string(slot));
  EXPECT_EQ(reused->Number(), 8);
  // The window closes: its one reference goes, and the archive finds nobody else.
  reused->close();
  EXPECT_TRUE(window->TextWindows().empty());
  EXPECT_EQ(manager.UseCount(database), 1);
  services.fileDialogAnswers = {Chosen(config.folder / "games.tqv", 1, "*.tqv")};
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
  EXPECT_TRUE(fs::exists(config.folder / "games.tqv"));
  ASSERT_NE(window->GetDatabase(), nullptr);
  EXPECT_EQ(window->GetDatabase()->GetCount(), 8);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DbWindowTest, PickListReopensAndMovesToTheFront) {
  {
    Window();
    window->Picks().Add(base + ".tqh");
    window->Picks().Add(config.folder / "other.tqh");
    services.listChoices = {1};
    window->RunPickList();
    ASSERT_NE(window->GetDatabase(), nullptr);
    EXPECT_EQ(window->Picks().Paths().front(), base + ".tqh");
    EXPECT_EQ(services.CallsStartingWith("ListDialog: Pick list").size(), 1u);
    window.reset();
  }
  ProfileFile file;
  ASSERT_TRUE(file.OpenDefault());
  file.SelectGroup("PickList");
  std::string first;
  ASSERT_TRUE(file.ReadString("Pick0", first));
  EXPECT_EQ(first, base + ".tqh");
}

TEST_F(DbWindowTest, EpdImportAddsTheFilesPositions) {
  // Without a database: message 92 and no file dialog.
  Window().ImportEpd();
  EXPECT_EQ(services.CallsStartingWith("WarningBox: ").size(), 1u);
  EXPECT_TRUE(services.fileDialogRequests.empty());
  window->ShowDatabase(Open());
  // The final positions of 50 opening lines, as pgn-extract gives them.
  const fs::path epd = config.folder / "lines.epd";
  const std::string command = std::string(ZH_PGN_EXTRACT) + " -s -F " + kEcoSource +
                              " 2>/dev/null | grep -o '{ \"[^\"]*\" }' | sed -n '2,51p'";
  std::vector<std::string> fens;
  {
    std::istringstream found(CommandOutput(command));
    std::ofstream out(epd);
    for (std::string line; std::getline(found, line);) {
      std::istringstream words(line.substr(3));
      std::string a, b, c, d;
      words >> a >> b >> c >> d;
      fens.push_back(a + " " + b + " " + c + " " + d);
      out << fens.back() << " id \"" << fens.size() << "\";\n";
    }
  }
  ASSERT_EQ(fens.size(), 50u);
  services.fileDialogAnswers = {Chosen(epd)};
  window->ImportEpd();
  ASSERT_EQ(window->GetDatabase()->GetCount(), 56);
  EXPECT_EQ(List().FoundCount(), 56);
  EXPECT_EQ(app.lastOpenPath, config.folder.path());
  // The games as the PGN writer exports them: their FEN tags.
  std::ofstream(config.folder / "out.pgn").close();
  services.fileDialogAnswers = {Chosen(config.folder / "out.pgn", 2, "*.PGN")};
  manager.CopyGamesTo(*window->GetDatabase(), nullptr);
  std::ifstream out(config.folder / "out.pgn");
  std::vector<std::string> exported;
  for (std::string line; std::getline(out, line);) {
    if (line.rfind("[FEN \"", 0) != 0) continue;
    std::istringstream words(line.substr(6));
    std::string a, b, c, d;
    words >> a >> b >> c >> d;
    exported.push_back(a + " " + b + " " + c + " " + d);
  }
  EXPECT_EQ(exported, fens);

  // A file that cannot be read (a folder in its place): its path, nothing added.
  const fs::path folder = config.folder / "broken.epd";
  fs::create_directory(folder);
  services.fileDialogAnswers = {Chosen(folder)};
  window->ImportEpd();
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: ").size(), 1u);
  EXPECT_NE(services.CallsStartingWith("ErrorBox: ").at(0).find(folder.string()), std::string::npos);
  EXPECT_EQ(window->GetDatabase()->GetCount(), 56);
}

// A list font's face name as the settings keep it: the program's own faces show in
// their DejaVu family, an installed family as itself, words at the end that name one
// of its styles give that style, anything else the program's sans face; what the
// dialog chose is kept with its style, the plain style as the family alone.
TEST(ListFontSettings, FaceNamesCarryTheirStyle) {
  TestApp();
  const struct {
    const char* stored;
    const char* family;
    bool bold, italic;
    const char* kept;
  } cases[] = {
      {"DejaVu Sans Bold", "DejaVu Sans", true, false, "DejaVu Sans Bold"},
      {"dejavu serif bold italic", "DejaVu Serif", true, true, "DejaVu Serif Bold Italic"},
      {"DejaVu Sans Mono Oblique", "DejaVu Sans Mono", false, true, "DejaVu Sans Mono Oblique"},
      {"DejaVu Serif", "DejaVu Serif", false, false, "DejaVu Serif"},
      {"RuruvezuRA ZozozER", "DejaVu Sans", false, false, "DejaVu Sans"},
      {"Times New Roman", "DejaVu Serif", false, false, "DejaVu Serif"},
      {"Nowhere Sans Bold", "DejaVu Sans", false, false, "DejaVu Sans"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const QFont font = StoredListFont(FontSpec{c.stored, 0, 16, true}, 14);
    const QFontInfo used(font);
    EXPECT_EQ(used.family(), c.family);
    EXPECT_EQ(used.bold(), c.bold);
    EXPECT_EQ(used.italic(), c.italic);
    EXPECT_EQ(font.pointSize(), 16);
    EXPECT_EQ(ListFontSetting(font), (FontSpec{c.kept, 0, 16, true}));
  }
}

}  // namespace
}  // namespace zh::test
