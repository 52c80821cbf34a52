#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QKeySequence>
#include <QGuiApplication>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "app/ui/key_map.h"
#include "widgets/touch_box.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/move_tree.h"
#include "database/game_test_util.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/start_up_support.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

// The English message texts of the build's message table.
std::map<int, std::string> EnglishTexts() {
  std::map<int, std::string> texts;
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/data/messages.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.starts_with("id\t")) continue;
    std::istringstream fields(line);
    std::string id, name, en;
    std::getline(fields, id, '\t'), std::getline(fields, name, '\t'),
        std::getline(fields, en, '\t');
    if (!en.empty()) texts[std::stoi(id)] = en;
  }
  return texts;
}

struct CommandsTest : GameWindowFixture {
  CommandRegistry registry;
  std::vector<int> ran;
  bool rated = false;
  bool clockStopped = false;

  CommandsTest() {
    services.texts = EnglishTexts();
    links.registry = &registry;
    links.ratedGame = [this] { return rated; };
    links.anyRatedGame = [this] { return rated; };
    links.clockStopped = [this] { return clockStopped; };
  }
  // Every command answers through the registry and is recorded.
  void RecordAll() {
    for (const GameCommand& c : GameCommands()) Record(c.id);
    for (int id : {kReplaceGameCommand, kPreviousGameCommand, kStoreBoardMarksCommand}) Record(id);
  }
  void Record(int id) {
    registry.Register(id, [this, id] { return ran.push_back(id), true; });
  }
  int Beeps() const { return static_cast<int>(services.CallsStartingWith("Beep").size()); }
  static void Click(TouchBox& box, int id) {
    for (int i = 0; i < box.Count(); ++i)
      if (box.Cell(i).Id() == id) {
        const QPoint at(box.Cell(i).x + box.Cell(i).Width() / 2,
                        box.Cell(i).y + box.CellSize().height() / 2);
        QTest::mouseClick(&box, Qt::LeftButton, {}, at);
        return;
      }
    ADD_FAILURE() << "no cell " << id;
  }
  static std::vector<int> Ids(const QMenu& menu) {
    std::vector<int> ids;
    for (QAction* a : menu.actions()) ids.push_back(a->isSeparator() ? -1 : a->data().toInt());
    return ids;
  }
};

TEST_F(CommandsTest, MenusHoldTheItemsOfTheTable) {
  GameWindow& w = Make({1280, 1024});
  using M = GameMenu;
  const std::vector<std::pair<M, std::vector<int>>> table = {
      {M::kBoard, {2, 55, 64, 78, 35, -1, 99}},
      {M::kStyle2D, {56, 57, 58, 59, 60, 61, 62, -1, 63}},
      {M::kStyle3D, {65, 66, 67, 68, 69, 70}},
      {M::kGame, {3, 4, 5, 46, -1, 19, 20, 21, -1, 36, 37, 103, 98}},
      {M::kMoves, {23, 22, -1, 26, 27, 28, 29, 33, 34}},
      {M::kCoach, {24, 25, 31, -1, 94, -1, 95, 96, 97, -1, 16, 17, 18}},
      {M::kEngine, {38, -1, 41, 42, -1, 52, 53, 43, 45, -1, 39, 40, 44, 8, 54, -1, 47}},
      {M::kEngineMatch, {6, 7, 48, 15, -1, 9, 10, 11, -1, 12, 13, 14, -1, 49, 50}},
      {M::kTree, {81, 83, 82, 84, 85, 86, 87, 88, 92, -1, 79, 80}},
      {M::kOptions, {71, 73, 76, 75, 104, 100, 101, -1, 72, -1, 77}},
      {M::kHelp, {105, 106}},
  };
  for (const auto& [menu, ids] : table) {
    ASSERT_TRUE(w.PopupMenu(menu));
    EXPECT_EQ(Ids(*w.PopupMenu(menu)), ids) << static_cast<int>(menu);
  }
  const std::pair<int, M> submenus[] = {{8, M::kEngineMatch}, {27, M::kMarks},   {28, M::kEvals},
                                        {47, M::kTree},       {55, M::kStyle2D}, {64, M::kStyle3D}};
  for (auto [item, menu] : submenus)
    EXPECT_EQ(w.MenuAction(item)->menu(), w.PopupMenu(menu)) << item;
  // Every text the table names exists.
  for (const GameCommand& c : GameCommands())
    if (c.message >= 0) {
      EXPECT_TRUE(services.texts.contains(c.message)) << "message " << c.message;
    }
  EXPECT_EQ(w.MenuAction(2)->text().toStdString(), services.texts[91] + "\tCtrl-N");
  EXPECT_TRUE(w.MenuAction(38)->text().endsWith("\tCtrl-V"));
  EXPECT_EQ(w.MenuAction(7)->text().toStdString(), "Engine - Device...\tAlt-Ctrl-J");
}

TEST_F(CommandsTest, ClockAndBookEditItems) {
  for (int id : {79, 80, 81, 83, 84, 85, 86, 87, 88, 92}) Record(id);
  GameWindow& w = Make({1280, 1024});
  clockStopped = true;
  w.OpenMenu(GameMenu::kGame, {100, 900});
  EXPECT_EQ(w.MenuAction(19)->text().toStdString(), services.texts[599] + "\tCtrl-Q");
  w.PopupMenu(GameMenu::kGame)->close();
  clockStopped = false;
  w.OpenMenu(GameMenu::kTree, {100, 900});
  EXPECT_EQ(w.MenuAction(19)->text().toStdString(), services.texts[486] + "\tCtrl-Q");
  for (int id : {84, 85, 86, 87, 88, 92}) EXPECT_FALSE(w.MenuAction(id)->isEnabled()) << id;
  EXPECT_TRUE(w.MenuAction(81)->isEnabled());
  w.PopupMenu(GameMenu::kTree)->close();
  playing.bookEdit = true;
  w.SetBookEditItems(true);
  w.OpenMenu(GameMenu::kTree, {100, 900});
  for (int id : {84, 85, 86, 87, 88, 92}) EXPECT_TRUE(w.MenuAction(id)->isEnabled()) << id;
  EXPECT_EQ(w.MenuAction(82)->text().toStdString(), services.texts[543] + "\tF11");
  w.PopupMenu(GameMenu::kTree)->close();
}

TEST_F(CommandsTest, TheOpenGameMenuShowsTextsAndAccelerators) {
  GameWindow& w = Make({1280, 1024});
  w.OpenMenu(GameMenu::kGame, {200, 980});
  QMenu* menu = w.PopupMenu(GameMenu::kGame);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  const QImage image = Grab(*menu, "game_menu");
  // Text on the left and the accelerators on the right: both halves hold ink.
  auto inked = [&](int x0, int x1) {
    const QRgb back = image.pixel(image.width() / 2, 2);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = x0; x < x1; ++x) n += image.pixel(x, y) != back;
    return n;
  };
  EXPECT_GT(inked(0, image.width() / 3), 100);
  EXPECT_GT(inked(image.width() * 2 / 3, image.width()), 100);
  menu->close();
}

// One row per key of the key map.
struct KeyRow {
  int key;
  Qt::KeyboardModifiers mods;
  int command;  // 0: none
  bool analysing = false;
};

TEST_F(CommandsTest, KeysGiveTheirCommands) {
  RecordAll();
  GameWindow& w = Make({1280, 1024});
  constexpr auto C = Qt::ControlModifier, S = Qt::ShiftModifier, A = Qt::AltModifier;
  const KeyRow rows[] = {
      {Qt::Key_0, C, 21},
      {Qt::Key_1, C, 56},
      {Qt::Key_7, C, 62},
      {Qt::Key_1, C | S, 65},
      {Qt::Key_6, C | S, 70},
      {Qt::Key_A, C, 26},
      {Qt::Key_A, A, 3},
      {Qt::Key_B, C, 80},
      {Qt::Key_B, C | S, 96},
      {Qt::Key_C, A, 6},
      {Qt::Key_C, A | S, 15},
      {Qt::Key_C, C | S, 46},
      {Qt::Key_D, C, 20},
      {Qt::Key_F, C, 78},
      {Qt::Key_F, S | A, 53},
      {Qt::Key_H, C, 52},
      {Qt::Key_H, C | S, 11},
      {Qt::Key_J, C | A, 7},
      {Qt::Key_J, S | A, 104},
      {Qt::Key_L, C | S, 73},
      {Qt::Key_M, C, 45},
      {Qt::Key_M, C | S, 49},
      {Qt::Key_N, C, 2},
      {Qt::Key_O, C, 71},
      {Qt::Key_O, C | S, 10},
      {Qt::Key_P, C | S, 44},
      {Qt::Key_Q, C, 19},
      {Qt::Key_R, C, kReplaceGameCommand},
      {Qt::Key_R, C | S, 5},
      {Qt::Key_S, {}, 35},
      {Qt::Key_S, C, 36},
      {Qt::Key_S, C | S, 43},
      {Qt::Key_S, C | A | S, 48},
      {Qt::Key_T, A, 16},
      {Qt::Key_T, C, 42},
      {Qt::Key_T, C | S, 97},
      {Qt::Key_U, C, 75},
      {Qt::Key_V, C, 38},
      {Qt::Key_V, C | S, 14},
      {Qt::Key_Y, C, 95},
      {Qt::Key_Z, C, 41},
      {Qt::Key_Z, C | S, 94},
      {Qt::Key_F2, {}, 24},
      {Qt::Key_F2, A, 4},
      {Qt::Key_F2, A, 3, true},
      {Qt::Key_F3, {}, 39},
      {Qt::Key_F3, A, 4},
      {Qt::Key_F3, A, 54, true},
      {Qt::Key_F4, {}, 79},
      {Qt::Key_F5, {}, 80},
      {Qt::Key_F10, {}, 37},
      {Qt::Key_F10, C, kPreviousGameCommand},
      {Qt::Key_F11, {}, 82},
      {Qt::Key_F11, C, 81},
      {Qt::Key_F11, C | S, 84},
      {Qt::Key_F11, C | A | S, 83},
      {Qt::Key_Down, C | A, 72},
      {Qt::Key_Space, {}, 23},
      {Qt::Key_Space, C, 4},
      {Qt::Key_Space, C, 3, true},
      {Qt::Key_Asterisk, {}, 103},
      {Qt::Key_Question, S, 25},
      {Qt::Key_T, S, 31},
      {Qt::Key_E, C, kStoreBoardMarksCommand},
      // Not taken: Ctrl+Shift+7 asks for no style.
      {Qt::Key_7, C | S, 0},
  };
  for (const KeyRow& r : rows) {
    ran.clear();
    playing.analysis = r.analysing;
    const int beeps = Beeps();
    QTest::keyClick(&w, static_cast<Qt::Key>(r.key), r.mods);
    const std::string what =
        QKeySequence(r.key | r.mods).toString().toStdString() + (r.analysing ? " analysing" : "");
    if (r.command) {
      EXPECT_EQ(ran, std::vector<int>{r.command}) << what;
    } else {
      EXPECT_TRUE(ran.empty()) << what;
      EXPECT_EQ(Beeps(), beeps + 1) << what;
    }
  }
}

// Ctrl+Shift+digit as keyboards report it: the key is the shifted symbol of the
// layout ('@' on a US board, '"' on a German one, the digit itself on a French one),
// the native key code names the digit row's key. Without a native code the US symbols
// stand for their digits.
TEST_F(CommandsTest, CtrlShiftDigitsPickTheirBoardOnEveryLayout) {
  RecordAll();
  GameWindow& w = Make({1280, 1024});
  struct Row {
    int key;
    quint32 scanCode;
    int command;  // 0: not a board style
    const char* what;
  };
  const Row rows[] = {
      {Qt::Key_Exclam, 10, 65, "US 1"},
      {Qt::Key_At, 11, 66, "US 2"},
      {Qt::Key_QuoteDbl, 11, 66, "German 2"},
      {Qt::Key_3, 12, 67, "French 3"},
      {Qt::Key_sterling, 12, 67, "British 3"},
      {Qt::Key_Dollar, 13, 68, "US 4"},
      {Qt::Key_Percent, 14, 69, "US 5"},
      {Qt::Key_Ampersand, 15, 70, "German 6"},
      {Qt::Key_AsciiCircum, 15, 70, "US 6"},
      {Qt::Key_At, 0, 66, "US 2 without a native code"},
      {Qt::Key_Dollar, 0, 68, "US 4 without a native code"},
      {Qt::Key_At, 48, 0, "British '@' beside the semicolon"},
  };
  for (const Row& r : rows) {
    ran.clear();
    QKeyEvent press(QEvent::KeyPress, r.key, Qt::ControlModifier | Qt::ShiftModifier, r.scanCode, 0, 0);
    QApplication::sendEvent(&w, &press);
    if (r.command)
      EXPECT_EQ(ran, std::vector<int>{r.command}) << r.what;
    else
      EXPECT_TRUE(ran.empty()) << r.what;
  }
  EXPECT_EQ(DigitRowKey(19), 0);
  EXPECT_EQ(DigitRowKey(9), -1);
  EXPECT_EQ(DigitRowKey(20), -1);
}

TEST_F(CommandsTest, KeysThatDependOnTheState) {
  RecordAll();
  std::vector<int> steps;
  links.adjustLevel = [&](int step) { steps.push_back(step); };
  int shown = 0;
  links.showDatabase = [&] { ++shown; };
  GameWindow& w = Make({1280, 1024});
  int stops = 0;
  int state = 0;
  w.searchState = [&] { return state; };
  w.stopEngineTrace = [&] { ++stops; };

  // Alt+F2 with book editing toggles only the search display.
  playing.bookEdit = true;
  const bool display = app->showSrchDispl;
  QTest::keyClick(&w, Qt::Key_F2, Qt::AltModifier);
  EXPECT_TRUE(ran.empty());
  EXPECT_NE(app->showSrchDispl, display);
  playing.bookEdit = false;

  // "+" and "-" step the level only while analysing.
  QTest::keyClicks(&w, "+-");
  EXPECT_TRUE(steps.empty());
  playing.analysis = 1;
  QTest::keyClicks(&w, "+-");
  EXPECT_EQ(steps, (std::vector<int>{1, -1}));
  playing.analysis = 0;

  // Escape: stops a searching engine, else closes the move input and shows the list.
  state = 1;
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(shown, 0);
  state = 0;
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(shown, 1);
  for (Qt::Key k : {Qt::Key_F6, Qt::Key_F12}) QTest::keyClick(&w, k);
  QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(shown, 4);
  EXPECT_TRUE(ran.empty());

  // A key with further modifiers goes on to the game manager.
  std::vector<int> handedOn;
  w.keyTrace = [&](int code) { handedOn.push_back(code); };
  QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(handedOn.size(), 1u);
}

// "y" asks the engine for its next best move while analysing; otherwise it is taken
// and does nothing (no beep, nothing for the game manager).
TEST_F(CommandsTest, YAsksForTheNextBestMoveOnlyWhileAnalysing) {
  RecordAll();
  GameWindow& w = Make({1280, 1024});
  int asked = 0;
  w.nextBestTrace = [&] { ++asked; };
  std::vector<int> handedOn;
  w.keyTrace = [&](int code) { handedOn.push_back(code); };
  const int beeps = Beeps();
  QTest::keyClicks(&w, "y");
  EXPECT_EQ(asked, 0);
  playing.analysis = 1;
  QTest::keyClicks(&w, "yy");
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(handedOn.empty());
  EXPECT_EQ(Beeps(), beeps);
}

// The game manager decides from its own settings whether its restart of the engine
// starts an analysis or cancels the search: Alt+F2 switches them with the window's.
TEST_F(CommandsTest, TheAnalysisSwitchReachesTheGameManager) {
  GameWindow& w = Make({1280, 1024});
  playing.enginePlays = true;
  QTest::keyClick(&w, Qt::Key_F2, Qt::AltModifier);
  EXPECT_EQ(playing.analysis, 1);
  EXPECT_EQ(game.settings.analysisMode, 1);
  EXPECT_EQ(game.settings.enginePlays, 0);
  QTest::keyClick(&w, Qt::Key_F2, Qt::AltModifier);
  EXPECT_EQ(playing.analysis, 0);
  EXPECT_EQ(game.settings.analysisMode, 0);
  EXPECT_EQ(game.settings.enginePlays, 1);
}

TEST_F(CommandsTest, DisplayUpdatesOffLeaveOnlyTheRatedGameKeys) {
  RecordAll();
  GameWindow& w = Make({1280, 1024});
  std::vector<int> handedOn;
  w.keyTrace = [&](int code) { handedOn.push_back(code); };
  w.SetDisplayUpdates(false);
  rated = true;
  QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(ran, (std::vector<int>{21, 20, 78, 58}));
  EXPECT_TRUE(handedOn.empty());
  for (Qt::Key k : {Qt::Key_N, Qt::Key_Q}) QTest::keyClick(&w, k, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_Space);
  EXPECT_EQ(ran.size(), 4u);
  EXPECT_EQ(handedOn.size(), 3u);
  // Without a rated game, none acts.
  rated = false;
  ran.clear();
  QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
  EXPECT_TRUE(ran.empty());
  // Touches do nothing either.
  const int beeps = Beeps();
  Click(w.MainTouchBox(), 3);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(Beeps(), beeps);
}

TEST_F(CommandsTest, KeyAndTouchGuardsDropReenteredEvents) {
  GameWindow& w = Make({1280, 1024});
  int runs = 0;
  bool byKey = true;
  registry.Register(2, [&] {
    // The same kind of event arrives again while the command runs.
    if (++runs == 1) {
      if (byKey)
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
      else
        Click(w.MainTouchBox(), 3);
    }
    return true;
  });
  QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(runs, 1);
  runs = 0;
  byKey = false;
  Click(w.MainTouchBox(), 3);
  EXPECT_EQ(runs, 1);
}

TEST_F(CommandsTest, TouchButtonsOpenTheirMenusAboveThemselves) {
  RecordAll();
  for (int screenClass : {0, 1, 2}) {
    SCOPED_TRACE(screenClass);
    GameWindow& w = Make({1280, 1024}, screenClass);
    TouchBox& box = w.MainTouchBox();
    std::vector<int> present;
    for (int i = 0; i < box.Count(); ++i)
      if (box.Cell(i).Id() > 0) present.push_back(box.Cell(i).Id());
    std::vector<int> expected;
    for (const TouchCell& c : MainTouchCells(screenClass))
      if (c.id) expected.push_back(c.id);
    EXPECT_EQ(present, expected);
    for (int button : present) {
      const GameMenu menu = MenuOfButton(button);
      if (menu == GameMenu::kNone) continue;
      Click(box, button);
      QMenu* popup = w.PopupMenu(menu);
      ASSERT_TRUE(popup->isVisible()) << button;
      const QRect screen = w.screen()->availableGeometry();
      EXPECT_TRUE(screen.contains(popup->geometry())) << button;
      EXPECT_LE(popup->geometry().top(), box.mapToGlobal(QPoint(0, 0)).y()) << button;
      popup->close();
    }
  }
}

TEST_F(CommandsTest, TouchMarksComeFromTheSettings) {
  GameWindow& w = Make({1280, 1024});
  playing.analysis = 1;
  playing.enginePlays = false;
  playing.searchMode = true;
  Click(w.MainTouchBox(), 5);
  EXPECT_TRUE(w.MenuAction(4)->isChecked());
  EXPECT_FALSE(w.MenuAction(3)->isChecked());
  EXPECT_TRUE(w.MenuAction(46)->isChecked());
  w.PopupMenu(GameMenu::kGame)->close();
  playing.tutor = false;
  playing.squareMarks = true;
  playing.legalMoveMarks = true;
  Click(w.MainTouchBox(), 9);
  EXPECT_FALSE(w.MenuAction(16)->isChecked());
  EXPECT_TRUE(w.MenuAction(17)->isChecked());
  EXPECT_TRUE(w.MenuAction(18)->isChecked());
  EXPECT_FALSE(w.MenuAction(94)->isChecked());
  w.PopupMenu(GameMenu::kCoach)->close();

  struct Row {
    EngineMenuFacts facts;
    int checked;
    bool next;
  };
  const Row rows[] = {
      {{1, false, false, false, 3}, 41, false}, {{1, true, false, true, 3}, 42, true},
      {{4, false, false, true, 2}, 38, false},  {{8, false, false, false, 0}, 38, false},
      {{9, false, false, false, 0}, 45, false}, {{15, false, false, false, 0}, 52, false},
      {{15, false, true, false, 0}, 53, false}, {{16, false, false, false, 0}, 43, false}};
  for (const Row& r : rows) {
    w.engineMenuFacts = [&] { return r.facts; };
    Click(w.MainTouchBox(), 6);
    for (int item : {41, 42, 43, 45, 38, 52, 53})
      EXPECT_EQ(w.MenuAction(item)->isChecked(), item == r.checked)
          << r.facts.levelType << " item " << item;
    EXPECT_EQ(w.MenuAction(54)->isEnabled(), r.next) << r.facts.levelType;
    w.PopupMenu(GameMenu::kEngine)->close();
  }
}

TEST_F(CommandsTest, UnknownCellsBeepAndButton12FollowsTheMode) {
  RecordAll();
  GameWindow& w = Make({1280, 1024}, 2);
  const int beeps = Beeps();
  w.OnTouch(43, {});
  EXPECT_EQ(Beeps(), beeps + 1);
  // Button 12 is the Alt+F2 switch: command 4, or 3 while analysing.
  Click(w.MainTouchBox(), 12);
  playing.analysis = 1;
  Click(w.MainTouchBox(), 12);
  EXPECT_EQ(ran, (std::vector<int>{4, 3}));
  EXPECT_EQ(w.TouchButtonBitmap(12), kEnginePlaysBitmap);
  w.SetTouchButtonBitmap(12, kAnalysisBitmap);
  EXPECT_EQ(w.TouchButtonBitmap(12), kAnalysisBitmap);
}

TEST_F(CommandsTest, SymbolMenusMarkTheMoveBeforeTheCursor) {
  GameWindow& w = Make({1280, 1024});
  GameCursor& cursor = game.Cursor();
  w.OnSymbolMenu(GameMenu::kMarks, 2);  // no moves: nothing happens
  EXPECT_EQ(cursor.LineEnd(), 0);
  Enter(cursor, "e2e4 e7e5");
  ASSERT_EQ(cursor.Ply(), 2);
  auto symbols = [&](int ply) { return GetSymbols(*cursor.GetMove(ply)); };
  const int moves[] = {0, 1, 2, 5, 6, 3, 4, 22, 8};
  for (int c = 1; c <= 10; ++c) {
    w.OnSymbolMenu(GameMenu::kMarks, c);
    EXPECT_EQ(symbols(1).move, moves[(c - 1) % 9]) << c;
  }
  const int positions[] = {0, 18, 16, 14, 11, 13, 15, 17, 19, 44, 132, 36, 40, 138, 32, 146};
  for (int c = 1; c <= 16; ++c) {
    w.OnSymbolMenu(GameMenu::kEvals, c);
    EXPECT_EQ(symbols(1).position, positions[c - 1]) << c;
  }
  EXPECT_EQ(symbols(0).move, 0);
  // At the start of the game the first move takes the symbol.
  cursor.Rewind();
  w.OnSymbolMenu(GameMenu::kMarks, 2);
  EXPECT_EQ(symbols(0).move, 1);
}

TEST_F(CommandsTest, SubsystemCommandsWaitForTheirHandlers) {
  GameWindow& w = Make({1280, 1024});
  const int beeps = Beeps();
  QTest::keyClick(&w, Qt::Key_F4);
  EXPECT_EQ(Beeps(), beeps + 1);
  w.OpenMenu(GameMenu::kTree, {100, 900});
  for (int id : {79, 80, 81, 83}) EXPECT_FALSE(w.MenuAction(id)->isEnabled()) << id;
  w.PopupMenu(GameMenu::kTree)->close();
  Record(79);
  QTest::keyClick(&w, Qt::Key_F4);
  EXPECT_EQ(ran, std::vector<int>{79});
  EXPECT_EQ(Beeps(), beeps + 1);
  w.OpenMenu(GameMenu::kTree, {100, 900});
  EXPECT_TRUE(w.MenuAction(79)->isEnabled());
  w.PopupMenu(GameMenu::kTree)->close();
}

TEST_F(CommandsTest, ABookEditSwitchDuringAPendingOneLeavesTheByte) {
  GameWindow& w = Make({1280, 1024});
  bool inner = false;
  registry.Register(81, [&] {
    w.OnMenuCommand(82);  // the tree dialog pumps events: another switch arrives
    inner = playing.bookEdit;
    return false;
  });
  QTest::keyClick(&w, Qt::Key_F11);
  EXPECT_TRUE(inner);              // the inner switch left the byte as the pending one set it
  EXPECT_FALSE(playing.bookEdit);  // no tree came: back to off
  EXPECT_FALSE(w.Modes().BookEditBusy());
}

// While the book-edit switch waits for its tree, the window may not close; once book
// editing is on, the layout dialog edits the search display of book editing.
TEST_F(CommandsTest, AWindowWithAPendingBookEditSwitchRefusesToClose) {
  GameWindow& w = Make({1280, 1024});
  std::optional<CloseAction> action;
  registry.Register(81, [&] {
    action = w.Close();  // a close request arrives while the tree dialog pumps events
    return false;
  });
  QTest::keyClick(&w, Qt::Key_F11);
  EXPECT_EQ(action, CloseAction::kRefuseBookEdit);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"), std::vector<std::string>{"ErrorBox: In BookEdit"});
  EXPECT_TRUE(w.QueryClose());
  EXPECT_FALSE(w.IsBookEditing());
  playing.bookEdit = true;
  EXPECT_TRUE(w.IsBookEditing());
}

TEST_F(CommandsTest, GameEditsForTheNotationMenu) {
  GameWindow& w = Make({1280, 1024});
  GameCursor& cursor = game.Cursor();
  w.ToggleDiagramMark();  // no moves: the start position's text takes the mark
  Enter(cursor, "e2e4 e7e5 g1f3");
  cursor.GoToPly(2);
  auto textAfter = [&](int ply) {
    return GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(ply)))->GetTextAfter(0);
  };
  w.ToggleDiagramMark();
  EXPECT_EQ(textAfter(1), " \x9E");
  w.ToggleDiagramMark();
  EXPECT_EQ(textAfter(1), " ");
  GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(1)))->SetTextAfter("old \x04", 0, 0);
  w.ToggleDiagramMark();  // the older mark counts as a mark too: both go
  EXPECT_EQ(textAfter(1), "old ");
  w.CutLine(2);
  EXPECT_EQ(cursor.LineEnd(), 2);
  w.CutLine(1);
  EXPECT_EQ(cursor.LineEnd(), 0);
}

}  // namespace
}  // namespace zh::test

namespace zh::test {
namespace {

// Message texts mark their mnemonic with '~'; a menu shows it underlined instead.
TEST_F(CommandsTest, MenuTextsShowTheirMnemonicsAndNoTilde) {
  GameWindow& w = Make({1280, 1024});
  playing.bookEdit = true;
  w.SetBookEditItems(true);
  for (int m = 1; m <= static_cast<int>(GameMenu::kEvals); ++m) {
    const QMenu* menu = w.PopupMenu(static_cast<GameMenu>(m));
    if (!menu) continue;
    for (const QAction* a : menu->actions()) EXPECT_FALSE(a->text().contains('~')) << a->text().toStdString();
  }
  EXPECT_EQ(QKeySequence::mnemonic(w.MenuAction(46)->text()), QKeySequence(Qt::ALT | Qt::Key_C));
  const QString parameters = w.MenuAction(44)->text();
  EXPECT_TRUE(parameters.section('\t', 0, 0).endsWith("s...")) << parameters.toStdString();
}

// Each menu of the touch box ends just above its button and starts at its left edge;
// opened near the window's top, a menu stays on the screen.
void ExpectMenusJustAboveTheirButtons(GameWindow& w) {
  const QRect area = w.screen()->availableGeometry();
  TouchBox& box = w.MainTouchBox();
  for (int cell : {2, 4, 5, 6, 7, 8, 9, 10}) {
    int index = 0;
    while (index < box.Count() && box.Cell(index).Id() != cell) ++index;
    ASSERT_LT(index, box.Count()) << cell;
    const QPoint button = box.mapToGlobal(QPoint(box.Cell(index).x, box.Cell(index).y));
    CommandsTest::Click(box, cell);
    QMenu* menu = w.PopupMenu(MenuOfButton(cell));
    ASSERT_TRUE(menu && menu->isVisible()) << cell;
    const QRect placed = menu->geometry();
    EXPECT_NEAR(placed.bottom() + 1, button.y() - 10, 2) << cell;
    // At its button's left edge, unless that would push it off the screen's right side.
    EXPECT_EQ(placed.left(), std::min(button.x(), area.right() + 1 - placed.width())) << cell;
    menu->close();
  }
  w.OpenMenu(GameMenu::kEngine, {10, 20});
  QMenu* menu = w.PopupMenu(GameMenu::kEngine);
  EXPECT_TRUE(area.contains(menu->geometry())) << menu->geometry().y();
  menu->close();
}

// The window fills the screen.
TEST_F(CommandsTest, TouchBoxMenusOpenJustAboveTheirButtons) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  GameWindow& w = Make(area.size());
  frame.move(area.topLeft());
  ExpectMenusJustAboveTheirButtons(w);
}

// On a screen of 1600x1000, with the game window where the program's start-up puts it.
// The offscreen platform's screen is fixed when the application starts: on any other
// screen the test runs again in a child whose platform reads a screen of that size.
TEST(TouchBoxMenus, OpenJustAboveTheirButtonsOnA1600By1000Screen) {
  const QSize large(1600, 1000);
  if (QGuiApplication::primaryScreen()->size() != large) {
    // As on the virtual X screen without a window manager: windows have no frame.
    TempFolder folder;
    const std::string config = folder.Write(
        "screen.json",
        R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false, "screens": [)"
        R"({"name": "large", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96,)"
        R"( "logicalBaseDpi": 96, "dpr": 1}]})");
    ExpectPassInChild("TouchBoxMenus.OpenJustAboveTheirButtonsOnA1600By1000Screen",
                      {{"QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + config)}});
    return;
  }
  ConfigFolder config;
  RecordingServices services;
  AppStartOptions options = StartOptions(config, services, large);
  options.screenSize.reset();  // the program measures the screen itself
  RunProgramOnce(options, [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_TRUE(window);
    EXPECT_EQ(app.Frame()->frameGeometry(), QRect(QPoint(0, 0), large));
    EXPECT_EQ(window->mapToGlobal(window->rect().bottomRight()), QPoint(1599, 999));
    ExpectMenusJustAboveTheirButtons(*window);
  });
}

}  // namespace
}  // namespace zh::test
