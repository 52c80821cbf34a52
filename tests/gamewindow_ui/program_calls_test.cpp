// The calls the game manager, the engine manager and the shell's dialogs make into the
// game window, driven from the program's start-up as the user reaches them: new games
// and loaded games leaving book editing, the levels dialog's switches, the match mode,
// the hint's clock panel, the go-to-ply dialog, the diagrams of pawn structures and
// piece paths, Ctrl+E, "?", the coach's remarks of the mode switches and the database
// window around the engine match.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <set>
#include <string>

#include "app/game_offers.h"
#include "shell/message_ids.h"
#include "app/ui/commands/levels_dialog.h"
#include "app/ui/small_dialogs.h"
#include "widgets/touch_box.h"
#include "coach/chatter_host.h"
#include "coach/live_commentator.h"
#include "core/rules/square_marks.h"
#include "core/temp_dir.h"
#include "database/database_manager.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/headerset/tqg_database.h"
#include "engines/ui/match_dialog.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/command_table.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/clock_window.h"
#include "gamewindow/ui/coach_remarks.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_level_support.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {
namespace {

// The English scripts' texts of the events the tests meet.
const std::set<std::string> kHintThinking = {"Let me have a look.", "One moment, I am thinking.",
                                             "Hmm, let me see."};
const std::set<std::string> kAnalysisOn = {"Let's have a look at this.", "Interesting."};
const std::set<std::string> kEnginePlaysOff = {"Let's go on.", "As you wish."};

QString Plain(QString text) {
  return text.remove('~').remove('&');
}

// The coach of the English scripts, as the program's sound hooks make it at start-up.
struct EnglishCoach {
  explicit EnglishCoach(ProgramPlay& p) : settings([&p] { return p.app->App(); }), host(settings) {
    host.Rebuild(std::string(ZH_DATA_DIR) + "/English");
    LiveVoice voice;
    voice.chatter = [this] { return host.Get(); };
    SetLiveVoice(voice);
  }
  ~EnglishCoach() { SetLiveVoice({}); }
  AppChatterSettings settings;
  ChatterHost host;
};

// Plays the moves on the board without the engine answering.
void PlayAlone(ProgramPlay& p, std::initializer_list<std::pair<const char*, const char*>> moves) {
  p.Playing().enginePlays = false;
  p.SyncSettings();
  for (const auto& [from, to] : moves) p.Drag(from, to);
}

// Book editing as its switch leaves it, without a tree to edit.
void EnterBookEditing(ProgramPlay& p) {
  PlayingParams& playing = p.Playing();
  playing.bookEdit = true;
  playing.enginePlays = false;
  playing.analysis = 1;
  p.window->SetBookEditItems(true);
  p.SyncSettings();
}

void ExpectBookEditingLeft(ProgramPlay& p) {
  EXPECT_FALSE(p.Playing().bookEdit);
  EXPECT_FALSE(p.game->settings.bookEdit);
  EXPECT_TRUE(
      Plain(p.window->MenuAction(kBookEditItem)->text())
          .startsWith(Plain(QString::fromStdString(GetMessageText(kBookEditOffMessage)) + '\t')));
  ASSERT_NE(p.window->Notation(), nullptr);
  EXPECT_TRUE(p.window->Notation()->isVisible());
}

TEST(ProgramCalls, ANewOrLoadedGameLeavesBookEditing) {
  TempDir folder;
  ProgramPlay p;
  p.Run([&] {
    EnterBookEditing(p);
    p.Key(Qt::Key_N, Qt::ControlModifier);
    ExpectBookEditingLeft(p);
    EXPECT_TRUE(p.Playing().enginePlays);
    EXPECT_TRUE(p.game->settings.enginePlays);

    PlayAlone(p, {{"e2", "e4"}, {"e7", "e5"}});
    TqgDatabase games((folder / "games").string(), true);
    ASSERT_EQ(games.AppendGame(p.game->Game()), 0);
    games.FlushAll();
    EnterBookEditing(p);
    ASSERT_EQ(p.game->LoadGame(&games, 1, 2, false), 0);
    ExpectBookEditingLeft(p);
    EXPECT_EQ(p.game->Cursor().Ply(), 2);
  });
}

// Clicks the switch (1 conference, 2 move-list tutor) when it is not at `on`.
void SetSwitch(ModalLEVELS& levels, int id, bool on) {
  auto* box = levels.ControlAs<QCheckBox>(ControlKind::CheckBox, id);
  ASSERT_TRUE(box && box->isEnabled());
  if (box->isChecked() != on) box->click();
}

TEST(ProgramCalls, TheLevelsDialogsSwitchesChangeTheWindowsModes) {
  ProgramPlay p;
  p.Run([&] {
    for (const bool on : {true, false}) {
      RunLevels(p, [&](ModalLEVELS& levels) { SetSwitch(levels, 1, on); });
      EXPECT_EQ(p.Playing().conference, on);
      EXPECT_EQ(p.game->settings.conference, on);
    }

    // The tutor's list comes into the panel and goes again.
    for (const bool on : {true, false}) {
      RunLevels(p, [&](ModalLEVELS& levels) { SetSwitch(levels, 2, on); });
      EXPECT_EQ(p.Playing().moveListTutor, on);
      EXPECT_EQ(p.game->settings.moveListTutor != 0, on);
      EXPECT_EQ(p.window->RightArea().HasTutorList(), on);
    }

    // Friend mode asks its level in a second dialog.
    OnNextModal([&](QWidget& modal) {
      auto* levels = qobject_cast<ModalLEVELS*>(&modal);
      if (!levels) return;
      OnNextModal([](QWidget& number) {
        auto& dialog = static_cast<ModalDialogNUMBER&>(number);
        dialog.Field().setValue(300);
        dialog.accept();
      });
      levels->Radio(kRadioFriend)->click();
      levels->accept();
    });
    p.Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(p.Playing().Play().friendMode);
    EXPECT_TRUE(p.game->settings.friendMode);

    // Analysis on; the dialog's OK ends it: engine play again, its items enabled.
    p.window->OnMenuCommand(4);
    ASSERT_TRUE(p.Playing().analysis);
    EXPECT_FALSE(p.window->IsMenuItemEnabled(19));
    RunLevels(p, [](ModalLEVELS&) {});
    EXPECT_FALSE(p.Playing().analysis);
    EXPECT_TRUE(p.Playing().enginePlays);
    EXPECT_FALSE(p.game->settings.analysisMode);
    for (const int item : {19, 20, 21}) EXPECT_TRUE(p.window->IsMenuItemEnabled(item)) << item;
  });
}

QImage Part(const QImage& image, const QRect& rect) {
  return image.copy(rect);
}

TEST(ProgramCalls, MatchModeShowsTheSeriousBoxAndTakesNoMoves) {
  ProgramPlay p;
  p.Run([&] {
    p.app->App()->showClock = false;
    p.window->Relayout();
    ASSERT_FALSE(p.window->ClockWindow() && p.window->ClockWindow()->isVisible());
    GameOffers* offers = p.window->Offers();
    ASSERT_NE(offers, nullptr);

    offers->SetMatchMode(true);
    EXPECT_EQ(p.window->CurrentTouchBox(), &p.window->SeriousTouchBox());
    const QImage shown = p.window->grab().toImage();
    const QRect box = p.window->SeriousTouchBox().geometry();
    EXPECT_EQ(Part(shown, box), p.window->SeriousTouchBox().grab().toImage());
    EXPECT_NE(Part(shown, box),
              p.window->MainTouchBox().grab(QRect(QPoint(), box.size())).toImage());
    ASSERT_NE(p.window->ClockWindow(), nullptr);
    EXPECT_TRUE(p.window->ClockWindow()->isVisible());
    EXPECT_FALSE(p.window->DisplayUpdates());
    p.Drag("e2", "e4");
    EXPECT_EQ(p.game->Cursor().Ply(), 0);

    offers->SetMatchMode(false);
    EXPECT_EQ(p.window->CurrentTouchBox(), &p.window->MainTouchBox());
    EXPECT_TRUE(p.window->DisplayUpdates());
    EXPECT_FALSE(p.window->ClockWindow()->isVisible());
    PlayAlone(p, {{"e2", "e4"}});
    EXPECT_EQ(p.game->Cursor().Ply(), 1);
  });
}

// The application's clock panel, noting the values it ends with.
struct NotingPanel : Panel {
  NotingPanel(QWidget* parent, std::vector<int32_t>& ends) : Panel(parent, QFont()), ends_(ends) {}
  int32_t End() override {
    ends_.push_back(Value(0));
    return Panel::End();
  }
  std::vector<int32_t>& ends_;
};

// The engine is stockfish through the bridge module, in the default engine's place.
TEST(ProgramCalls, TheHintShowsTheClockPanelWhoseCloseStopsIt) {
  ProgramPlay p;
  std::filesystem::copy_file(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng",
                             std::filesystem::path(p.config.folder.path()) / "Engines" / "ZelkoHome2.eng",
                             std::filesystem::copy_options::overwrite_existing);
  p.Run([&] {
    ASSERT_NE(p.engine->GetPlayerEngineName().find("Stockfish"), std::string::npos);
    EnglishCoach coach(p);
    std::vector<int32_t> ends;
    SetClockPanelFactory([&ends](QWidget* parent, const std::string&, int) {
      return std::make_unique<NotingPanel>(parent, ends);
    });
    // A search that only the stop ends.
    p.Playing().hintDepth = 60;
    PlayAlone(p, {{"e2", "e4"}, {"e7", "e5"}});
    p.Key(Qt::Key_F2);
    auto* panel = dynamic_cast<Panel*>(p.app->CurrentClockPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(kHintThinking.contains(panel->TextWindow().Text().toStdString()))
        << panel->TextWindow().Text().toStdString();
    // The search goes on until the panel's close stops it.
    EXPECT_FALSE(p.Wait([&] { return p.game->QueryAnswers() > 0; }, std::chrono::seconds(1)));
    panel->close();
    EXPECT_TRUE(p.Wait([&] { return p.game->QueryAnswers() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(p.app->CurrentClockPanel(), nullptr);
    // The stop's close and the query's end: the second keeps the query's code.
    ASSERT_EQ(ends.size(), 2u);

    p.Key(Qt::Key_F2);
    ASSERT_NE(p.app->CurrentClockPanel(), nullptr);
    p.window->View().CloseQueryPanel(7);
    EXPECT_EQ(p.app->CurrentClockPanel(), nullptr);
    EXPECT_EQ(ends.back(), 7);
    // The search under way, the query is stopped for the next test.
    EXPECT_FALSE(p.Wait([&] { return p.game->QueryAnswers() > 1; }, std::chrono::seconds(1)));
    p.game->StopQuery();
    EXPECT_TRUE(p.Wait([&] { return p.game->QueryAnswers() == 2; }, std::chrono::seconds(30)));
  });
}

TEST(ProgramCalls, CtrlGGoesToTheAnsweredPly) {
  ProgramPlay p;
  p.Run([&] {
    PlayAlone(p,
              {{"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}, {"b8", "c6"}, {"f1", "b5"}, {"a7", "a6"}});
    ASSERT_EQ(p.game->Cursor().Ply(), 6);
    struct Case {
      bool ok;
      int expected;
    };
    for (const Case c : {Case{true, 5}, Case{false, 5}}) {
      OnNextModal([&](QWidget& modal) {
        auto& dialog = static_cast<ModalDialogNUMBER&>(modal);
        EXPECT_EQ(dialog.Field().maximum(), 6);
        dialog.Field().setValue(c.ok ? 5 : 1);
        c.ok ? dialog.accept() : dialog.reject();
      });
      p.Key(Qt::Key_G, Qt::ControlModifier);
      EXPECT_EQ(p.game->Cursor().Ply(), c.expected) << c.ok;
    }
  });
}

// The square's picture in a diagram with a one-pixel frame, not flipped.
QImage SquareOf(const QImage& diagram, const char* name) {
  const int s = (diagram.width() - 2) / 8;
  const int file = name[0] - 'a', rank = name[1] - '1';
  return diagram.copy(1 + file * s, 1 + (7 - rank) * s, s, s);
}

QImage DiagramImage(GameWindow& window) {
  auto* label = qobject_cast<QLabel*>(window.Diagram());
  return label ? label->pixmap().toImage() : QImage();
}

TEST(ProgramCalls, PawnStructuresAndPiecePathsShowTheirDiagramUntilTheNextMove) {
  ProgramPlay p;
  p.Run([&] {
    PlayAlone(p, {{"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}});
    ASSERT_EQ(p.game->Cursor().Ply(), 3);
    GameCursor& cursor = p.game->Cursor();
    GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(1)))->Append(kPawnStructureAnnotation, 1);
    SquareMarkList path;
    path.SetMark(SquareMark{1, static_cast<uint8_t>(ProgramPlay::Sq("f3"))});
    GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(2)))
        ->Append(kPiecePathAnnotation, 0, path.GetText());

    p.game->GotoPly(2);
    const QImage pawns = DiagramImage(*p.window);
    ASSERT_FALSE(pawns.isNull());
    // a4 and a5 are empty squares of e4's and e5's colours.
    EXPECT_NE(SquareOf(pawns, "e4"), SquareOf(pawns, "a4"));
    EXPECT_NE(SquareOf(pawns, "e5"), SquareOf(pawns, "a5"));
    EXPECT_NE(SquareOf(pawns, "h2"), SquareOf(pawns, "h4"));
    for (const char* piece : {"d1", "g1", "b8", "f3"}) {
      // a3 or a4, whichever is of the square's colour: both are empty.
      const char empty[3] = {
          'a', static_cast<char>((piece[0] - 'a' + piece[1] - '1') % 2 ? '4' : '3'), 0};
      EXPECT_EQ(SquareOf(pawns, piece), SquareOf(pawns, empty)) << piece;
    }

    p.game->GotoPly(3);
    const QImage knight = DiagramImage(*p.window);
    ASSERT_FALSE(knight.isNull());
    EXPECT_NE(SquareOf(knight, "f3"), SquareOf(knight, "h3"));
    EXPECT_EQ(SquareOf(knight, "e4"), SquareOf(knight, "a4"));
    // The arrow from g1 to f3 crosses the left edge of g2, halfway up.
    const int s = (knight.width() - 2) / 8;
    EXPECT_NE(knight.pixel(1 + 6 * s, 1 + 6 * s + s / 2),
              knight.pixel(1 + 2 * s, 1 + 6 * s + s / 2));

    p.Drag("b8", "c6");
    EXPECT_TRUE(p.Wait([&] { return p.window->Diagram() == nullptr; }, std::chrono::seconds(5)));
  });
}

TEST(ProgramCalls, CtrlEStoresTheBoardsMarksInTheMove) {
  TempDir folder;
  ProgramPlay p;
  p.Run([&] {
    p.Key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(p.services.CallsStartingWith("Beep").size(), 1u);

    PlayAlone(p, {{"e2", "e4"}, {"e7", "e5"}});
    p.board->marks.ToggleSquareColor(ProgramPlay::Sq("d4"), 1);
    p.board->marks.ToggleSquareColor(ProgramPlay::Sq("f5"), 3);
    p.board->marks.ToggleArrow(Mark{2, static_cast<uint8_t>(ProgramPlay::Sq("g1")),
                                    static_cast<uint8_t>(ProgramPlay::Sq("f3"))});
    const MarkList arrows = p.board->marks.arrows;
    p.Key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(p.services.CallsStartingWith("Beep").size(), 1u);
    const AnnotationSet* stored = p.game->Cursor().GetMove(1)->annotations;
    ASSERT_NE(stored, nullptr);
    SquareMarkList squares;
    squares.SetText(stored->GetSquares());
    ASSERT_EQ(squares.Count(), 2);
    EXPECT_EQ(stored->GetArrows(), arrows.Text());

    TqgDatabase games((folder / "marks").string(), true);
    ASSERT_EQ(games.AppendGame(p.game->Game()), 0);
    games.FlushAll();
    TQGame back;
    ASSERT_EQ(games.ReadGame(1, back, true), 0);
    GameCursor read(&back);
    const AnnotationSet* reread = read.GetMove(1)->annotations;
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetSquares(), stored->GetSquares());
    EXPECT_EQ(reread->GetArrows(), stored->GetArrows());
  });
}

TEST(ProgramCalls, TheQuestionMarkSaysWhoStandsBetter) {
  ProgramPlay p;
  p.Run([&] {
    struct Case {
      int16_t whiteScore;
      std::set<std::string> remarks;
    };
    const Case cases[] = {
        {-300, {"I am winning.", "This should be mine."}},
        {0, {"You stand a little better.", "I don't quite like my position."}},
        {300, {"You are winning.", "This looks bad for me."}},
    };
    EnglishCoach coach(p);
    int asked = 0;
    int16_t score = 0;
    RegisterGameManagerCommands(CommandRegistry::Program(), *p.game,
                                [&](const GameCursor&, int, EvalValue& value) {
                                  ++asked;
                                  value = EvalValue{kEvalCentipawns, score, 0};
                                  return true;
                                });
    for (const Case& c : cases) {
      score = c.whiteScore;
      p.Key(Qt::Key_Question, Qt::ShiftModifier);
      EXPECT_TRUE(c.remarks.contains(p.window->MessageLine()))
          << c.whiteScore << ": " << p.window->MessageLine();
    }
    EXPECT_EQ(asked, 3);
    p.window->OnMenuCommand(4);
    ASSERT_TRUE(p.Playing().analysis);
    p.window->ShowMessageLine("unchanged");
    p.Key(Qt::Key_Question, Qt::ShiftModifier);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(p.window->MessageLine(), "unchanged");
  });
}

TEST(ProgramCalls, TheCoachRemarksOnAnalysisAndOnEnginePlayOff) {
  ProgramPlay p;
  p.Run([&] {
    EnglishCoach coach(p);
    p.window->OnMenuCommand(4);
    ASSERT_TRUE(p.Playing().analysis);
    EXPECT_TRUE(kAnalysisOn.contains(p.window->MessageLine())) << p.window->MessageLine();
    p.window->OnMenuCommand(3);  // engine play on
    ASSERT_TRUE(p.Playing().enginePlays);
    p.window->OnMenuCommand(3);  // and off
    ASSERT_FALSE(p.Playing().enginePlays);
    EXPECT_TRUE(kEnginePlaysOff.contains(p.window->MessageLine())) << p.window->MessageLine();
  });
}

// The database window as the game window's jobs reach it.
struct RecordingDatabaseWindow : WorkWindow {
  std::vector<std::string> calls;
  bool takesSearch = false;
  const TQGame* searched = nullptr;
  void SuspendDatabase() override { calls.push_back("suspend"); }
  void ResumeDatabase() override { calls.push_back("resume"); }
  bool TakesPositionSearch() const override { return takesSearch; }
  void SearchPosition(const TQGame& game) override {
    calls.push_back("search");
    searched = &game;
  }
  void ShowListFrom(int32_t game) override { calls.push_back("list from " + std::to_string(game)); }
};

TEST(ProgramCalls, TheEngineMatchLetsTheDatabaseWindowGo) {
  ProgramPlay p;
  p.Run([&] {
    RecordingDatabaseWindow database;
    ScopedHooks installed(ShellHooks{.dbWindow = &database});

    OnNextModal([](QWidget& modal) { static_cast<QDialog&>(modal).reject(); });
    p.window->OnMenuCommand(6);
    EXPECT_EQ(database.calls, (std::vector<std::string>{"suspend", "resume"}));

    // A single game, which keeps no game in the match database: the database window
    // comes back as it was. A game stored meanwhile: its list from that game.
    DatabaseManager* databases = CurrentDatabaseManager();
    ASSERT_NE(databases, nullptr);
    TQFileDatabase* output = databases->OpenConfiguredDatabase(1);
    ASSERT_NE(output, nullptr);
    const int count = output->GetCount();
    for (const bool stored : {false, true}) {
      database.calls.clear();
      // Each match over a new game: a single game over the game the last one ended is
      // refused as over.
      p.Key(Qt::Key_N, Qt::ControlModifier);
      OnNextModal([&](QWidget& modal) {
        auto& dialog = static_cast<ModalDialogCOMP_COMP&>(modal);
        dialog.SingleGameBox()->setChecked(true);
        if (stored)
          QTimer::singleShot(0, [&] { ASSERT_EQ(output->AppendGame(p.game->Game()), 0); });
        dialog.accept();
      });
      p.window->OnMenuCommand(6);
      const std::string after = stored ? "list from " + std::to_string(count + 1) : "resume";
      EXPECT_EQ(database.calls, (std::vector<std::string>{"suspend", after})) << stored;
    }
    databases->Release(output);
  });
}

TEST(ProgramCalls, NotationItemOneSearchesTheDatabaseWindowWhileItTakesTheSearch) {
  ProgramPlay p;
  p.Run([&] {
    RecordingDatabaseWindow database;
    ScopedHooks installed(ShellHooks{.dbWindow = &database});
    PlayAlone(p, {{"d2", "d4"}});
    NotationWindow* notation = p.window->Notation();
    ASSERT_NE(notation, nullptr);
    for (const bool takes : {false, true}) {
      database.takesSearch = takes;
      std::unique_ptr<QMenu> menu = notation->BuildMenu();
      QAction* search = menu->actions().front();
      EXPECT_EQ(search->isEnabled(), takes);
      // The marker of a text becomes the item's accelerator, as in the other menus.
      std::string colour = "(none)";
      for (QAction* action : menu->actions())
        if (action->data().toInt() == nota_menu::kMoveColour) colour = action->text().toStdString();
      EXPECT_EQ(colour, "&Colour...");
      if (takes) search->trigger();
    }
    EXPECT_EQ(database.calls, (std::vector<std::string>{"search"}));
    EXPECT_EQ(database.searched, &p.game->Game());
  });
}

}  // namespace
}  // namespace zh::test
