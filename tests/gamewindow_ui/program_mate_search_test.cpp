// The mate search in the running program: Ctrl+M with the mate dialog scripted, the
// mate module shipped beside ZelkoHome2 in the engines folder, the solutions checked
// by pgn-extract and stockfish; and a start with the mate module present.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/temp_folder.h"
#include "database/game/game_cursor.h"
#include "database/game/move_tree.h"
#include "database/pgn/pgn_writer.h"
#include "engines/engine_instance.h"
#include "engines/engine_load_choice.h"
#include "engines/engine_table.h"
#include "engines/ui/engine_selection_dialog.h"
#include "engines/ui/participant_dialog.h"
#include "engines/ui/mate_options_dialog.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/pgn_corpus.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

std::string MateModulePath() {
  return (std::filesystem::path(ZH_ZELKOHOME2_MODULE).parent_path() / "mate.eng").string();
}

// The program with the mate module in its engines folder.
struct MateProgram : ProgramPlay {
  MateProgram() { std::filesystem::copy_file(MateModulePath(), config.folder / "Engines/mate.eng"); }

  // Ctrl+M with the dialog set to a direct mate in `moves`; `during` runs at every
  // pass of the event loop while the search goes on.
  void RunMateSearch(int moves, const std::function<void()>& during) {
    OnNextModal([&](QWidget& modal) {
      auto& dialog = dynamic_cast<ModalDialogMATE_OPT&>(modal);
      listed.clear();
      for (int i = 0; i < dialog.EngineList()->count(); ++i)
        listed.push_back(dialog.EngineList()->item(i)->text().toStdString());
      dialog.KindRadio(0)->setChecked(true);
      dialog.DepthField()->setValue(moves);
      dialog.accept();
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, during);
    watch.start(0);
    Key(Qt::Key_M, Qt::ControlModifier);
  }

  // What the titled box shows while the job runs.
  void WatchJob() {
    if (window->CurrentTouchBox() != &window->Titled()) return;
    title = window->Titled().Title().Text().toStdString();
    for (int i = 0; i < window->Titled().Count(); ++i) stopShown |= window->Titled().Cell(i).Id() == kStopJobButton;
  }

  std::vector<std::string> listed;
  std::string title;
  bool stopShown = false;
};

// The mate distance of stockfish's `go mate n` (searching `only` alone when given).
int StockfishMate(UciEngine& sf, const std::string& fen, int n, const std::string& only = {}) {
  sf.Send("ucinewgame");
  sf.Sync();
  sf.SetPosition(fen);
  sf.Send("go depth " + std::to_string(8 * n + 2) + " mate " + std::to_string(n) +
          (only.empty() ? "" : " searchmoves " + only));
  const auto lines = sf.ReadUntil("bestmove", std::chrono::seconds(60));
  int found = 0;
  for (const std::string& line : lines.value_or(std::vector<std::string>{})) {
    const size_t at = line.find(" score mate ");
    if (at != std::string::npos) found = std::atoi(line.c_str() + at + 12);
  }
  return found <= n ? found : 0;
}

int CountGames(const std::string& pgn) {
  int n = 0;
  for (size_t at = pgn.find("[Event "); at != std::string::npos; at = pgn.find("[Event ", at + 1)) ++n;
  return n;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The keys of the solution tree: the first move and the variations beside it.
std::vector<std::string> Keys(GameCursor& cursor) {
  std::vector<std::string> keys;
  const GameMove* first = cursor.GetMove(0);
  if (first == nullptr || first->IsEmpty()) return keys;
  keys.push_back(UciMove(MoveCode(first->from, first->to, first->kind, first->promotion)));
  const GameMove* holder = cursor.GetVariationsAt(0);
  if (holder != nullptr && holder->variations != nullptr)
    for (int i = 0; i < holder->variations->Count(); ++i) {
      const GameMove* m = holder->variations->GetLine(i)->GetMove(0);
      keys.push_back(UciMove(MoveCode(m->from, m->to, m->kind, m->promotion)));
    }
  return keys;
}

TEST(ProgramMateSearch, CtrlMSolvesMatesWithTheShippedModule) {
  MateProgram p;
  UciEngine sf;
  ASSERT_TRUE(sf.IsRunning());
  TempFolder temp;
  const struct {
    const char* fen;
    int moves;
  } problems[] = {
      {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2},
      {"k7/8/8/3K4/8/8/8/7R w - - 0 1", 3},
      {"7k/8/8/4K3/8/8/8/R7 w - - 0 1", 3},
  };
  p.Run([&] {
    for (const auto& problem : problems) {
      SCOPED_TRACE(problem.fen);
      ASSERT_EQ(StockfishMate(sf, problem.fen, problem.moves), problem.moves);
      ASSERT_EQ(StockfishMate(sf, problem.fen, problem.moves - 1), 0);
      p.game->NewPosition(ParseFenForTest(problem.fen), 1);
      const SearchParams level = p.engine->Params;
      p.title.clear();
      p.stopShown = false;
      p.RunMateSearch(problem.moves, [&] { p.WatchJob(); });

      // The dialog found the module in the engines folder and loaded it.
      EXPECT_EQ(p.listed, std::vector<std::string>{"Mate Zelko"});
      ASSERT_TRUE(EngineTable::Current());
      bool loaded = false;
      for (int i = 0; i < EngineTable::Current()->Count(); ++i)
        if (EngineInstance* e = EngineTable::Current()->GetInstance(i))
          loaded |= e->GetPath() == p.config.folder / "Engines/mate.eng";
      EXPECT_TRUE(loaded);
      EXPECT_EQ(p.title, "Mate search");
      EXPECT_TRUE(p.stopShown);
      EXPECT_EQ(p.window->CurrentTouchBox(), &p.window->MainTouchBox());
      EXPECT_EQ(p.game->Cursor().Ply(), 0);
      EXPECT_EQ(p.engine->Params, level);

      // Every line of the tree ends in mate.
      const std::string tree = temp / "tree.pgn", split = temp / "split.pgn", log = temp / "log.txt";
      std::ofstream(tree) << RenderPgnGame(*p.game->Cursor().Game());
      RunCommand(std::string(ZH_PGN_EXTRACT) + " -s --splitvariants -o " + split + " -l " + log + " " + tree);
      EXPECT_EQ(ReadAll(log).find("llegal"), std::string::npos) << ReadAll(log);
      const int lines = CountGames(ReadAll(split));
      EXPECT_GT(lines, 0);
      const std::string mates = RunCommand(std::string(ZH_PGN_EXTRACT) + " -s --checkmate " + split + " 2>/dev/null");
      EXPECT_EQ(CountGames(mates), lines) << ReadAll(split);

      // Stockfish mates as soon with every key.
      const std::vector<std::string> keys = Keys(p.game->Cursor());
      ASSERT_FALSE(keys.empty());
      for (const std::string& key : keys) EXPECT_EQ(StockfishMate(sf, problem.fen, problem.moves, key), problem.moves) << key;
    }
  });
}

// The game's views follow the run's moves: the notation's timer fires and the views
// are brought up to date while the engine searches. Neither ends, stops or empties the
// run's searches: the run finds the tree it finds when nothing else happens. On a busy
// machine the timer comes in the middle of a search; here it is called at the moment
// the engine reports each search begun.
TEST(ProgramMateSearch, TheGamesTimerAndViewsDuringARunLeaveItsSearchesWhole) {
  MateProgram p;
  const char* fen = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
  p.Run([&] {
    p.game->NewPosition(ParseFenForTest(fen), 1);
    p.RunMateSearch(2, [] {});
    const std::string quiet = RenderPgnGame(*p.game->Cursor().Game());
    ASSERT_FALSE(Keys(p.game->Cursor()).empty());

    struct Hook {
      MateProgram* program = nullptr;
      CallbackLink started;
      int calls = 0;
    } hook{&p, p.engine->SearchStartedLink};
    p.engine->SearchStartedLink = CallbackLink(&hook, [](void* object, std::intptr_t argument) {
      auto& h = *static_cast<Hook*>(object);
      const int32_t answer = h.started.Call(argument);
      if (h.program->app->Jobs().IsProcessRunning()) {
        ++h.calls;
        // What the notation's timer does when it fires, and a full view update.
        h.program->game->OnTimer();
        h.program->game->UpdateAll();
      }
      return answer;
    });
    p.game->NewPosition(ParseFenForTest(fen), 1);
    p.RunMateSearch(2, [] {});
    p.engine->SearchStartedLink = hook.started;
    EXPECT_GT(hook.calls, 1);
    EXPECT_FALSE(p.app->Jobs().IsProcessRunning());
    EXPECT_FALSE(Keys(p.game->Cursor()).empty());
    EXPECT_EQ(RenderPgnGame(*p.game->Cursor().Game()), quiet);
  });
}

// How the user stops the run: the job's stop button, or Escape on the game window.
struct MateStop {
  const char* name;
  void (*stop)(MateProgram&);
};
const MateStop kMateStops[] = {
    {"StopButton", [](MateProgram& p) { ClickCell(p.window->Titled(), kStopJobButton); }},
    {"Escape", [](MateProgram& p) { QTest::keyClick(p.window, Qt::Key_Escape); }},
};

class ProgramMateSearchStop : public ::testing::TestWithParam<MateStop> {};

// The job's stop button or Escape pressed while the run works through the defences of a
// middlegame mate in 3 with a quiet key (from a played game), searched as a mate in
// 10: the engine stops, the run starts no further search and the job ends; the lines
// entered so far stay and the main box comes back. The click comes from the engine's
// report that it started to search a defence: on a busy machine the search can end
// before the event loop turns again, so a look at the engine from a timer might never
// find it searching.
TEST_P(ProgramMateSearchStop, EndsARunInTheMiddleOfItsTree) {
  MateProgram p;
  const MateStop& how = GetParam();
  const char* fen = "rnb2rk1/pp3pp1/4pn2/3pP3/3p3Q/2NB3N/PPP2PP1/R3K2R w KQ - 0 1";
  p.Run([&] {
    p.game->NewPosition(ParseFenForTest(fen), 1);
    const SearchParams level = p.engine->Params;
    struct Watch {
      MateProgram* program = nullptr;
      CallbackLink started;        // the window's own link, called on
      bool clicked = false;
      int searches = 0;            // searches of the job that started before the click
      bool searchingAtClick = false;
      bool searchedOn = false;     // a search started after the click
      bool forced = false;         // the click did not end the run: the test ended it
      const MateStop* how = nullptr;
      std::string key;
      std::chrono::steady_clock::time_point clickedAt;

      void OnSearchStarted() {
        MateProgram& p = *program;
        if (!p.app->Jobs().IsProcessRunning()) return;
        if (clicked) {
          searchedOn = true;
          return;
        }
        ++searches;
        // In the tree: the key is entered and the engine searches a defence.
        if (p.game->Cursor().Ply() == 0) return;
        EXPECT_EQ(p.window->CurrentTouchBox(), &p.window->Titled());
        const GameMove* entered = p.game->Cursor().GetMove(0);
        if (entered == nullptr) return;
        key = UciMove(MoveCode(entered->from, entered->to, entered->kind, entered->promotion));
        clicked = true;
        searchingAtClick = p.engine->Searching;
        clickedAt = std::chrono::steady_clock::now();
        how->stop(p);
      }
    } watch;
    watch.program = &p;
    watch.how = &how;
    watch.started = p.engine->SearchStartedLink;
    p.engine->SearchStartedLink = CallbackLink(&watch, [](void* object, std::intptr_t argument) {
      auto& w = *static_cast<Watch*>(object);
      const int32_t answer = w.started.Call(argument);
      w.OnSearchStarted();
      return answer;
    });
    p.RunMateSearch(10, [&] {
      p.WatchJob();
      if (!p.app->Jobs().IsProcessRunning() || !watch.clicked) return;
      if (!watch.forced && std::chrono::steady_clock::now() - watch.clickedAt > std::chrono::seconds(30)) {
        watch.forced = true;
        p.window->SearchStopLink().Call(0);
      }
    });
    p.engine->SearchStartedLink = watch.started;
    // The run's steps before its tree: the dialog found the module, the job began and
    // its first search (the key's) started.
    EXPECT_EQ(p.listed, std::vector<std::string>{"Mate Zelko"});
    EXPECT_EQ(p.title, "Mate search");
    ASSERT_TRUE(watch.clicked) << "the run ended before its tree was searched, after " << watch.searches
                               << " searches at the start";
    EXPECT_TRUE(watch.searchingAtClick);
    EXPECT_FALSE(watch.searchedOn);
    EXPECT_FALSE(watch.forced);
    QTRY_VERIFY_WITH_TIMEOUT(!p.app->Jobs().IsProcessRunning(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(p.window->CurrentTouchBox() == &p.window->MainTouchBox(), 10000);
    // The key that the run had entered stays, the cursor is back at the start and the
    // engine keeps its level.
    const GameMove* key = p.game->Cursor().GetMove(0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(UciMove(MoveCode(key->from, key->to, key->kind, key->promotion)), watch.key);
    EXPECT_EQ(p.game->Cursor().Ply(), 0);
    EXPECT_EQ(p.engine->Params, level);
    // The program plays on: Ctrl+M again runs a fresh job to its end.
    p.game->NewPosition(ParseFenForTest("k7/8/2K5/8/8/8/8/7R w - - 0 1"), 1);
    p.RunMateSearch(2, [] {});
    EXPECT_FALSE(Keys(p.game->Cursor()).empty());
    EXPECT_EQ(p.window->CurrentTouchBox(), &p.window->MainTouchBox());
  });
}

INSTANTIATE_TEST_SUITE_P(Stops, ProgramMateSearchStop, ::testing::ValuesIn(kMateStops),
                         [](const ::testing::TestParamInfo<MateStop>& info) { return std::string(info.param.name); });

TEST(ProgramMateSearch, AStartWithTheMateModulePlaysWithZelkoHome2AndListsItNowhere) {
  MateProgram p;
  p.Run([&] {
    ASSERT_TRUE(p.engine->Slots[1]);
    EXPECT_EQ(p.engine->Slots[1]->GetName(), "Zelko Home 2");
    for (int i = 0; i < EngineTable::Current()->Count(); ++i)
      EXPECT_FALSE(EngineTable::Current()->GetInstance(i)->GetName().starts_with("Mate"));
    p.Drag("e2", "e4");
    EXPECT_TRUE(p.WaitForPly(2));

    // The load dialog's installed modules.
    const std::string folder = p.config.folder / "Engines";
    EngineLoadChoice choice(*EngineTable::Current());
    choice.Fill(folder);
    EXPECT_EQ(choice.Loaded().size(), 1u);
    for (const std::string& text : choice.Available()) EXPECT_FALSE(text.starts_with("Mate")) << text;
    // The selection dialog's list and the participant dialog's engine choice.
    const auto texts = [](QWidget& dialog) {
      std::vector<std::string> out;
      for (QListWidget* list : dialog.findChildren<QListWidget*>())
        for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
      return out;
    };
    ModalENGINE selection(p.window, *EngineTable::Current(), folder);
    EXPECT_EQ(texts(selection), std::vector<std::string>{"Zelko Home 2"});
    ModalENGSPEC participant(p.window, *EngineTable::Current(), folder);
    std::vector<std::string> offered;
    OnNextModal([&](QWidget& modal) {
      offered = texts(modal);
      static_cast<QDialog&>(modal).reject();
    });
    participant.SelectEngine();
    EXPECT_EQ(offered, std::vector<std::string>{"Zelko Home 2"});
  });
}

}  // namespace
}  // namespace zh::test
