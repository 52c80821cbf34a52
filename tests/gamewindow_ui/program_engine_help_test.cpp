// The engine's help in the running program: the hint (F2), the threat (Shift-T) and
// move now (Space), from the program's start-up with ZelkoHome2 as its engine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRect>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/levels_choice.h"
#include "app/ui/options_dialog.h"
#include "shell/app_params.h"
#include "shell/long_jobs.h"
#include "shell/message_file.h"
#include "shell/message_ids.h"
#include "widgets/resource_dialog.h"
#include "app/ui/small_dialogs.h"
#include "core/rules/movelist.h"
#include "core/toolbox/profile_file.h"
#include "board/d3/d3_settings.h"
#include "board/ui/d3/d3_board_win.h"
#include "books/book_manager.h"
#include "database/eco_table.h"
#include "gamewindow/search_display_model.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_level_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

constexpr int kRedArrow = 3;

// The legal moves of `position` with the side to move switched, by stockfish.
std::map<std::string, uint64_t> SwitchedSideMoves(Position position) {
  position.side ^= 1;
  position.epFile = 0;
  UciEngine stockfish;
  EXPECT_TRUE(stockfish.IsRunning());
  stockfish.SetPosition(FenForTest(position));
  const auto perft = stockfish.Perft(1);
  return perft ? perft->perMove : std::map<std::string, uint64_t>{};
}

TEST(ProgramEngineHelp, HintAndThreatAnswerOnceAndGiveTheBoardBack) {
  ProgramPlay p;
  p.Run([&] {
    // The hint's depth setting is the seconds the query may think.
    p.Playing().hintDepth = 1;
    p.SyncSettings();
    ASSERT_EQ(p.game->settings.hintDepth, 1);
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    const SearchParams level = p.engine->Params;
    const CallbackLink draw = p.engine->DrawOfferLink, resign = p.engine->ResignLink;

    p.Key(Qt::Key_F2);
    ASSERT_TRUE(p.Wait([&] { return p.game->QueryAnswers() == 1; }));
    EXPECT_TRUE(p.board->updatesEnabled());
    EXPECT_FALSE(SearchFlags().frozen);
    EXPECT_EQ(p.engine->Params, level);

    // Twice in a row: the second one is refused while the first runs, and the engine
    // keeps its own level and links.
    p.game->ShowHint();
    p.game->ShowHint();
    ASSERT_TRUE(p.Wait([&] { return p.game->QueryAnswers() == 2; }));
    EXPECT_FALSE(p.Wait([&] { return p.game->QueryAnswers() > 2; }, std::chrono::seconds(2)));
    EXPECT_EQ(p.engine->Params, level);
    EXPECT_TRUE(p.engine->DrawOfferLink == draw);
    EXPECT_TRUE(p.engine->ResignLink == resign);
    EXPECT_TRUE(p.board->updatesEnabled());

    // The next drag is answered.
    p.Drag("d2", "d4");
    ASSERT_TRUE(p.WaitForPly(4));

    // The threat: what the side that has just moved would play now, as a red arrow.
    p.Key(Qt::Key_T, Qt::ShiftModifier);
    ASSERT_TRUE(p.Wait([&] { return p.game->QueryAnswers() == 3; }));
    const MarkList& arrows = p.board->marks.arrows;
    ASSERT_EQ(arrows.Count(), 1);
    const Mark arrow = arrows.GetMark(0);
    EXPECT_EQ(arrow.colour, kRedArrow);
    const std::string move = UciMove(MoveCode(arrow.from, arrow.to, 0, 0));
    const auto moves = SwitchedSideMoves(p.game->Cursor().GetPosition());
    EXPECT_TRUE(moves.count(move)) << move;
    EXPECT_TRUE(p.board->updatesEnabled());
    EXPECT_FALSE(SearchFlags().frozen);
  });
}

// At five seconds a move a hint thinks for its own time (the hint setting, read as
// seconds): afterwards the engine's level is five seconds a move again, in memory and
// in the settings that the program writes at its end.
TEST(ProgramEngineHelp, AHintLeavesTheUsersTimePerMove) {
  ProgramPlay p;
  SearchParams level;
  p.Run([&] {
    p.Playing().hintDepth = 1;
    p.SyncSettings();
    SetSecondsAMove(p, 5);
    level = p.engine->Params;
    ASSERT_EQ(p.engine->AutoControl.Time, 500);
    p.Key(Qt::Key_F2);
    ASSERT_TRUE(p.Wait([&] { return p.game->QueryAnswers() == 1; }));
    EXPECT_EQ(p.engine->Params, level);
    EXPECT_EQ(p.engine->AutoControl.Time, 500);
  });
  ProfileFile saved;
  ASSERT_TRUE(saved.Open(std::filesystem::path(p.config.folder.path()) / "zelkohome" / "Z5.ini"));
  saved.SelectGroup("Time");
  EXPECT_EQ(saved.ReadText("AutoTime"), "500");
  saved.SelectGroup("Search");
  EXPECT_EQ(saved.ReadText("SearchType"), std::to_string(kLevelFixedTime));
}

// A user move while the hint's search runs ends the query: the engine answers the
// move at its own level, and the views come back.
TEST(ProgramEngineHelp, AUserMoveDuringAQueryStopsIt) {
  ProgramPlay p;
  p.Run([&] {
    p.Playing().hintDepth = 30;
    p.SyncSettings();
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    const SearchParams level = p.engine->Params;
    p.game->ShowHint();
    ASSERT_TRUE(p.Wait([&] { return p.engine->Searching && p.engine->Params.SearchType == kLevelFixedTime; }));
    MoveList legal;
    legal.GenerateLegal(p.game->Cursor().GetPosition());
    ASSERT_GT(legal.Count(), 0);
    p.game->PlayMove(Move::FromCode(legal.At(0)));
    EXPECT_EQ(p.engine->Params, level);
    ASSERT_TRUE(p.WaitForPly(4));
    EXPECT_EQ(p.game->QueryAnswers(), 0);
    EXPECT_TRUE(p.board->updatesEnabled());
    EXPECT_FALSE(SearchFlags().frozen);
    EXPECT_EQ(p.engine->Params, level);
  });
}

// At a minute a move, Space makes the engine play what it has at once; with the user
// to move, the engine takes the user's side.
TEST(ProgramEngineHelp, SpacePlaysTheEnginesMoveAtOnce) {
  ProgramPlay p;
  p.Run([&] {
    SetSecondsAMove(p, 60);
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.Wait([&] { return p.engine->HasBestMove(); }));
    const auto pressed = std::chrono::steady_clock::now();
    p.Key(Qt::Key_Space);
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 2; }, std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(2));
    EXPECT_EQ(p.game->Cursor().LineEnd(), 2);

    // The user to move: Space hands the user's side to the engine.
    ASSERT_TRUE(p.Wait([&] { return !p.engine->Searching; }));
    const int engineSide = p.game->EngineSide();
    p.Key(Qt::Key_Space);
    EXPECT_EQ(p.game->EngineSide(), 1 - engineSide);
    ASSERT_TRUE(p.Wait([&] { return p.engine->HasBestMove(); }));
    p.Key(Qt::Key_Space);
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 3; }, std::chrono::seconds(5)));
  });
}

// In analysis, Space plays the analysis's best move and the analysis goes on from the
// new position.
TEST(ProgramEngineHelp, SpaceInAnalysisPlaysTheBestMoveAndAnalysesOn) {
  ProgramPlay p;
  p.Run([&] {
    p.window->OnMenuCommand(4);
    ASSERT_EQ(p.game->settings.analysisMode, 1);
    ASSERT_TRUE(p.Wait([&] { return p.engine->Searching && p.engine->HasBestMove(); }));
    Variation line;
    ASSERT_TRUE(p.engine->GetMainLine(line) && line.Count() > 0);
    const Move best = line.At(0);
    p.Key(Qt::Key_Space);
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    const GameMove* played = p.game->Cursor().LastMove();
    ASSERT_TRUE(played);
    EXPECT_EQ(played->from, best.from);
    EXPECT_EQ(played->to, best.to);
    EXPECT_TRUE(p.Wait([&] { return p.engine->Searching && p.engine->HasBestMove(); }));
    EXPECT_EQ(p.engine->Params.SearchType, kLevelInfinite);
  });
}

// Settings changed through the window reach the game at once: a command's switch, and
// the one-click level read from the general settings.
TEST(ProgramSettings, WindowChangesReachTheGameAtOnce) {
  ProgramPlay p;
  p.Run([&] {
    const bool tutor = p.game->settings.tutor;
    p.window->OnMenuCommand(16);
    EXPECT_EQ(p.game->settings.tutor, !tutor);
    EXPECT_EQ(p.Playing().tutor, !tutor);

    // One click on d3 is enough at level 1: only d2-d3 reaches it.
    p.app->App()->oneClick = 1;
    p.SyncSettings();
    const int half = p.board->SquareSize() / 2;
    QTest::mouseClick(p.board, Qt::LeftButton, {}, p.board->SquareOrigin(ProgramPlay::Sq("d3")) + QPoint(half, half));
    ASSERT_GE(p.game->Cursor().LineEnd(), 1);
    const GameMove* first = p.game->Cursor().GetMove(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->from, ProgramPlay::Sq("d2"));
    EXPECT_EQ(first->to, ProgramPlay::Sq("d3"));
  });
}

// What the options, levels and logon dialogs and the search display's menu change is
// in the game's settings as soon as they close.
TEST(ProgramSettings, DialogChangesReachTheGameAtOnce) {
  auto flip = [](int id) {
    return [id](ResourceDialog& d) {
      auto* box = qobject_cast<QCheckBox*>(d.Control(ControlKind::CheckBox, id));
      ASSERT_NE(box, nullptr) << id;
      ASSERT_TRUE(box->isEnabled()) << id;
      box->click();
    };
  };
  auto text = [](int id, const char* value) {
    return [id, value](ResourceDialog& d) {
      auto* edit = qobject_cast<QLineEdit*>(d.Control(ControlKind::Edit, id));
      ASSERT_NE(edit, nullptr) << id;
      edit->setText(value);
    };
  };
  ProgramPlay p;
  p.Run([&] {
    const GameSettings& game = p.game->settings;
    const PlayingParams& playing = p.Playing();
    const AppParams& general = *p.app->App();
    struct Row {
      const char* what;
      int command;  // 0: the search display's menu item 10
      std::function<void(ResourceDialog&)> change;
      std::function<std::string()> inGame, inShell;
    } rows[] = {
        {"options: RecordEvals", 71, flip(6), [&] { return std::to_string(game.recordEvals); },
         [&] { return std::to_string(playing.recordEvals); }},
        {"options: Sound", 71, flip(4), [&] { return std::to_string(game.sound); },
         [&] { return std::to_string(general.sound); }},
        {"levels: quiz", 38,
         [](ResourceDialog& d) {
           auto* radio = qobject_cast<QRadioButton*>(d.Control(ControlKind::RadioButton, kRadioQuiz));
           ASSERT_NE(radio, nullptr);
           radio->click();
         },
         [&] { return std::to_string(game.quizMode); }, [&] { return std::to_string(playing.Play().quizMode); }},
        {"logon: town", 75, text(3, "Ptuj"), [&] { return game.town; }, [&] { return general.town; }},
        {"display: CheckBook", 0, nullptr, [&] { return std::to_string(game.checkBook); },
         [&] { return std::to_string(playing.checkBook); }},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      const std::string before = row.inGame();
      ASSERT_EQ(before, row.inShell());
      if (row.command == 0) {
        p.window->SearchDisplay()->RunMenuRight(10);
      } else {
        OnNextModal([&](QWidget& modal) {
          auto& dialog = dynamic_cast<ResourceDialog&>(modal);
          row.change(dialog);
          dialog.accept();
        });
        p.window->OnMenuCommand(row.command);
      }
      EXPECT_NE(row.inShell(), before);
      EXPECT_EQ(row.inGame(), row.inShell());
    }
  });
}

// After the computer options of a game under way the header names the engine on its
// side again.
TEST(ProgramSettings, EngineOptionsNameTheEngineOnItsSideAgain) {
  ProgramPlay p;
  p.Run([&] {
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    ASSERT_EQ(p.game->EngineSide(), 1);
    GameHeader& header = p.game->Game().header;
    const TQPlayer engine = header.black;
    ASSERT_FALSE(engine.LastName().empty());
    header.black = TQPlayer::FromText("Somebody Else");
    OnNextModal([](QWidget& modal) { static_cast<QDialog&>(modal).accept(); });
    p.window->OnMenuCommand(40);
    EXPECT_EQ(p.game->EngineSide(), 1);
    EXPECT_EQ(header.black.LastName(), engine.LastName());
    EXPECT_EQ(header.black.FirstName(), engine.FirstName());
  });
}

// With "ECODisplay" the message line names the opening once four plies are played.
TEST(ProgramSettings, TheMessageLineNamesTheOpening) {
  ProgramPlay p;
  p.Run([&] {
    p.Playing().enginePlays = false;
    p.Playing().Play().ecoDisplay = true;
    p.SyncSettings();
    for (const auto& [from, to] : {std::pair{"e2", "e4"}, {"c7", "c5"}, {"g1", "f3"}, {"d7", "d6"}}) p.Drag(from, to);
    ASSERT_EQ(p.game->Cursor().Ply(), 4);
    const uint16_t code = CurrentEcoTable()->Classify(p.game->Cursor(), true);
    ASSERT_NE(code, 0);
    EXPECT_NE(GetOpeningName(code).find("Sicilian"), std::string::npos) << GetOpeningName(code);
    EXPECT_EQ(p.window->MessageLine(), GetOpeningName(code));
  });
}

// Without engine play, each move refreshes the book moves: the search display turns to
// its book area, under the engine's book name when the engine has a book.
TEST(ProgramSettings, TheBookRefreshTurnsTheSearchDisplayToTheBook) {
  ProgramPlay p;
  p.Run([&] {
    p.Playing().enginePlays = false;
    p.SyncSettings();
    SrchDisplWindow* display = p.window->SearchDisplay();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->Model().Texts().area, MainArea::Book);
    display->Model().MutableTexts().name = "none";
    p.Drag("e2", "e4");
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    EXPECT_EQ(display->Model().Texts().area, MainArea::Book);
    std::string book = "none";
    if (p.engine->Book) {
      const std::string path = p.engine->Book->FileName();
      book = path.substr(path.find_last_of("/\\") + 1);
    }
    EXPECT_EQ(display->Model().Texts().name, book);
  });
}

// The friend level's number dialog (Shift+Alt+F) puts the game in friend mode at once;
// Cancel leaves it as it was.
TEST(ProgramSettings, TheFriendLevelCommandReachesTheGameAtOnce) {
  ProgramPlay p;
  p.Run([&] {
    ASSERT_FALSE(p.game->settings.friendMode);
    OnNextModal([](QWidget& modal) { static_cast<ModalDialogNUMBER&>(modal).reject(); });
    p.Key(Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_FALSE(p.game->settings.friendMode);
    OnNextModal([](QWidget& modal) {
      auto& dialog = static_cast<ModalDialogNUMBER&>(modal);
      dialog.Field().setValue(600);
      dialog.accept();
    });
    p.Key(Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(p.Playing().Play().friendMode);
    EXPECT_TRUE(p.game->settings.friendMode);
  });
}

// With "Sound" off the board asks for no move sound, neither for the user's move nor for
// the engine's; with it on, both are heard.
TEST(ProgramSettings, SoundOffPlaysNoMoveSound) {
  struct Sounds : CoachHooks {
    int played = 0;
    void PlayMoveSound() override { ++played; }
    void PlayCaptureSound() override { ++played; }
  } sounds;
  ProgramPlay p;
  p.Run([&] {
    CoachHooks* before = CurrentHooks().coach;
    CurrentHooks().coach = &sounds;
    struct Case {
      bool sound;
      const char* from;
      const char* to;
      bool heard;
    };
    constexpr Case kCases[] = {{true, "e2", "e4", true}, {false, "d2", "d4", false}};
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.from);
      p.app->App()->sound = c.sound;
      p.SyncSettings();
      ASSERT_EQ(p.game->settings.sound, c.sound);
      sounds.played = 0;
      const int ply = p.game->Cursor().Ply();
      p.Drag(c.from, c.to);
      ASSERT_TRUE(p.WaitForPly(ply + 2));
      EXPECT_EQ(sounds.played > 0, c.heard);
    }
    CurrentHooks().coach = before;
  });
}

// The engine-match loop's title (the product's during the demonstration) and its board
// turn between games reach the program's game window.
TEST(ProgramSettings, TheMatchLoopsTitleAndTurnReachTheWindow) {
  ProgramPlay p;
  p.Run([&] {
    GameWindowView* view = CurrentEngineViews().gameWindow;
    ASSERT_NE(view, nullptr);
    view->SetTitle(GetMessageText(msg::M_MATCH_DEMO_TITLE));
    EXPECT_EQ(p.window->jobTitle, "Zelko Home 2");
    const uint8_t flipped = p.board->IsFlipped();
    view->FlipBoard();
    EXPECT_NE(p.board->IsFlipped(), flipped);
  });
}

// The demo command plays the engine against itself on the demonstration board under the
// product's title, with the demonstration byte in the game's settings, without turning
// the board; the loop's stop button ends it after its game, and the byte goes off.
TEST(ProgramSettings, TheDemoPlaysUnderTheProductTitleAndStopsOnItsButton) {
  ProgramPlay p;
  p.Run([&] {
    struct Seen {
      bool on = true;
      int ticks = 0;
      bool stopped = false, forced = false;
      uint8_t demoByte = 0;
      std::string title;
      int flippedBefore = -1, flippedAfter = -1;
    };
    auto seen = std::make_shared<Seen>();
    std::function<void()> step = [&p, seen, &step] {
      if (!seen->on) return;
      QTimer::singleShot(20, step);
      GameManager& game = *p.game;
      if (seen->flippedBefore < 0 && p.app->Jobs().IsProcessRunning() && p.window->Board())
        seen->flippedBefore = p.window->Board()->IsFlipped();
      if (seen->stopped) return;
      if (++seen->ticks > 3000) {  // a minute: the button did nothing
        seen->forced = seen->stopped = true;
        game.StopTournamentGame(true);
        return;
      }
      if (!p.app->Jobs().IsProcessRunning() || game.Cursor().Ply() < 2) return;
      seen->demoByte = game.settings.demo;
      seen->title = p.window->jobTitle;
      seen->flippedAfter = p.window->Board() ? p.window->Board()->IsFlipped() : -1;
      // Marked first: the click waits for the engines with events running.
      seen->stopped = true;
      ClickCell(p.window->Titled(), kFirstToolButton + ToolPlace(p.window->ToolCount() - 1));
    };
    QTimer::singleShot(20, step);
    p.window->OnMenuCommand(77);
    seen->on = false;
    EXPECT_TRUE(seen->stopped);
    EXPECT_FALSE(seen->forced);
    EXPECT_EQ(seen->demoByte, 1);
    EXPECT_EQ(seen->title, "Zelko Home 2");
    EXPECT_EQ(seen->flippedAfter, seen->flippedBefore);
    EXPECT_FALSE(p.Playing().demoRunning);
    EXPECT_EQ(p.game->settings.demo, 0);
    EXPECT_EQ(p.window->BoardStyle(), GameWindow::kDefault2DStyle);
  });
}

// Options (the menu's command) with the talking coach cleared: ticking the spoken
// remarks ticks the coach again, and the dialog says that the one needs the other.
TEST(ProgramSettings, TheOptionsSayThatSpokenRemarksNeedTheCoach) {
  ProgramPlay p;
  p.Run([&] {
    AppParams& general = *p.app->App();
    const std::filesystem::path talk = p.config.folder / "talk.cht";
    std::ofstream(talk) << "\n";
    general.talkPath = talk.string();
    general.life = 5;
    general.chatter = false;
    general.talk = false;
    bool seen = false, chatterTicked = false, said = false;
    OnNextModal([&](QWidget& modal) {
      auto* dialog = qobject_cast<ModalDialogOPTIONS*>(&modal);
      if (dialog == nullptr) return;
      seen = true;
      dialog->ControlAs<QCheckBox>(ControlKind::CheckBox, 5)->click();
      chatterTicked = dialog->ControlAs<QCheckBox>(ControlKind::CheckBox, 2)->isChecked();
      for (QLabel* label : dialog->findChildren<QLabel*>())
        said = said || (label->isVisible() && label->text().toStdString() == GetMessageTextPlain(msg::M_TALK_NEEDS_COACH));
      dialog->reject();
    });
    p.window->OnMenuCommand(71);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(chatterTicked);
    EXPECT_TRUE(said);
  });
}

// The demonstration's board is a 3D board of its own size; once the demonstration has
// ended, by its stop button or by Escape, the user's board comes back and a 3D board of
// the user's size stands as it stood before: the same scale, fitted to its own size
// and centred in its window. Whether the user's board was that 3D board or a 2D one.
TEST(ProgramSettings, AfterTheDemoTheUsers3DBoardKeepsItsSize) {
  constexpr int kSmall3D = 65, kPlain2D = 57, kDemoCommand = 77;
  ProgramPlay p;
  p.Run([&] {
    for (const bool escape : {false, true}) {
      for (const int userItem : {kSmall3D, kPlain2D}) {
        SCOPED_TRACE(std::string(escape ? "Escape" : "stop button") + ", the user's board item " +
                     std::to_string(userItem));
        p.window->OnMenuCommand(kSmall3D);
        auto* before = dynamic_cast<d3::D3BoardWin*>(p.window->BoardWidget());
        ASSERT_NE(before, nullptr);
        const d3::D3Settings settings = before->Settings();
        const QRect geometry = before->geometry();
        if (userItem != kSmall3D) p.window->OnMenuCommand(userItem);
        const int userStyle = p.window->BoardStyle();

        // The steps outlive this turn of the loop: the last one finds the state gone off.
        struct Steps {
          bool on = true, stopped = false, forced = false;
          int ticks = 0;
          std::function<void()> step;
        };
        auto steps = std::make_shared<Steps>();
        steps->step = [&p, escape, weak = std::weak_ptr<Steps>(steps)] {
          const std::shared_ptr<Steps> s = weak.lock();
          if (!s || !s->on) return;
          QTimer::singleShot(20, s->step);
          if (s->stopped) return;
          if (++s->ticks > 3000) {  // a minute: the stop did nothing
            s->forced = s->stopped = true;
            p.game->StopTournamentGame(true);
            return;
          }
          if (!p.app->Jobs().IsProcessRunning() || p.game->Cursor().Ply() < 2) return;
          s->stopped = true;
          if (escape)
            QTest::keyClick(p.window, Qt::Key_Escape);
          else
            ClickCell(p.window->Titled(), kFirstToolButton + ToolPlace(p.window->ToolCount() - 1));
        };
        QTimer::singleShot(20, steps->step);
        p.window->OnMenuCommand(kDemoCommand);
        steps->on = false;
        EXPECT_TRUE(steps->stopped);
        EXPECT_FALSE(steps->forced) << "the demonstration did not stop";
        EXPECT_FALSE(p.Playing().demoRunning);
        EXPECT_EQ(p.window->BoardStyle(), userStyle);

        p.window->OnMenuCommand(kSmall3D);
        auto* after = dynamic_cast<d3::D3BoardWin*>(p.window->BoardWidget());
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->geometry(), geometry);
        EXPECT_DOUBLE_EQ(after->Settings().scale, settings.scale);
        EXPECT_DOUBLE_EQ(after->Settings().sizeCoeff, settings.sizeCoeff);
        EXPECT_EQ(after->Settings().centreX, settings.centreX);
        EXPECT_EQ(after->Settings().centreY, settings.centreY);
        p.window->OnMenuCommand(kPlain2D);
      }
    }
  });
}

}  // namespace
}  // namespace zh::test
