// The analysis jobs started as the user starts them: the program's start-up with
// stockfish (through the bridge) as its engine, the keys pressed on the game window,
// the dialogs filled with QTest; the results judged by pgn-extract and stockfish.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "analysis/jobs/blunder_referee.h"
#include "analysis_ui/analysis_ui_support.h"
#include "analysis/jobs/corr_analysis.h"
#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/blunder_dialog.h"
#include "core/rules/eval_value.h"
#include "analysis/ui/comparative_dialog.h"
#include "analysis/ui/corr_analysis_dialog.h"
#include "analysis/ui/game_analysis_dialog.h"
#include "analysis/ui/game_window_job_host.h"
#include "analysis/ui/test_set_dialogs.h"
#include "shell/message_ids.h"
#include "engines/ui/engine_selection_dialog.h"
#include "shell/shell_hooks.h"
#include "analysis/analysis_params.h"
#include "shell/app_params.h"
#include "app/ui/message_log.h"
#include "database/headerset/tqg_database.h"
#include "database/keys/epd_import.h"
#include "database/shown_database.h"
#include "database/game/annotation_set.h"
#include "database/notation_layout.h"
#include "database/pgn/pgn_database.h"
#include "database/pgn/pgn_writer.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/pgn_corpus.h"
#include "widgets/bmp_button.h"

namespace zh::test {
namespace {

// Thirty plies; each side throws away a piece twice (plies 12 and 22 for white,
// 17 and 27 for black, as stockfish judges them).
constexpr const char* kGame =
    "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d3 d7d6 e1g1 e8g8 c4e6 f7e6 b2b4 c5b6 "
    "b4b5 b6d4 b5c6 d4b6 c6b7 c8b7 f3d4 e5d4 a2a4 a8b8 a4a5 g7g5 a5b6 a7b6";
constexpr const char* kJobsStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

template <class T>
T* Control(const ResourceDialog& d, ControlKind kind, int id) {
  return d.ControlAs<T>(kind, id);
}

// The database window as the jobs reach it: suspend and resume in order.
class RecordingDatabaseWindow final : public WorkWindow {
 public:
  void SuspendDatabase() override { calls.push_back("suspend"); }
  void ResumeDatabase() override { calls.push_back(resumeNote ? "resume " + resumeNote() : "resume"); }
  std::vector<std::string> calls;
  std::function<std::string()> resumeNote;
};

// The program's clock follows real time: the engines' searches and the jobs' waits
// are timed by it.
class RealClock final : public ClockService {
 public:
  uint64_t TicksMs() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  int64_t WallTime() override { return static_cast<int64_t>(std::time(nullptr)); }
};

class ProgramJobs : public ::testing::Test {
 protected:
  ProgramJobs() {
    play.options.clock = &clock;
    setenv("ZH_BRIDGE_NEW_GAME", "1", 1);
    // The highest number among the modules named after the program makes it the default.
    std::filesystem::copy_file(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng",
                               play.config.folder / "Engines/ZelkoHome9.eng");
    InstallAnalysisDialogs(hooks);
    installed = std::make_unique<ScopedHooks>(hooks);
  }
  ~ProgramJobs() override { unsetenv("ZH_BRIDGE_NEW_GAME"); }

  bool Ready() const { return std::filesystem::exists(ZH_STOCKFISH) && referee.Ready(); }

  // The fixture game in the game manager, the cursor at its end; the engine watches.
  void LoadFixtureGame() {
    // A new game has the engine play: engine play goes off after it.
    play.game->NewGame();
    play.Playing().enginePlays = false;
    play.SyncSettings();
    // Played on the board, as the user enters a game.
    for (const std::string& move : Split(kGame)) play.Drag(move.substr(0, 2).c_str(), move.substr(2, 2).c_str());
    EXPECT_EQ(play.game->Cursor().Ply(), 30);
  }

  // Runs `body` with the database window replaced by a recording one.
  void WithRecordingDatabase(const std::function<void()>& body) {
    WorkWindow* old = CurrentHooks().dbWindow;
    CurrentHooks().dbWindow = &database;
    body();
    CurrentHooks().dbWindow = old;
  }

  RealClock clock;
  ProgramPlay play;
  ShellHooks hooks;
  std::unique_ptr<ScopedHooks> installed;
  RecordingDatabaseWindow database;
  Referee referee;
};

std::string JobMoveText(const GameMove& m) {
  std::string s = SquareName(m.from) + SquareName(m.to);
  if (m.promotion >= 2 && m.promotion <= 5) s += "??qnbr"[m.promotion];
  return s;
}

// Every move of `line` and of every variation below it is legal where it stands (a
// passing move ends what stockfish can follow); `checked` counts the moves.
void ExpectLegalTree(UciEngine& uci, const MoveLine& line, std::vector<std::string> path, int& checked) {
  for (const GameMove& m : line) {
    if (m.IsNull()) return;
    uci.SetPosition(kJobsStartFen, path);
    const auto perft = uci.Perft(1);
    ASSERT_TRUE(perft.has_value());
    const std::string move = JobMoveText(m);
    EXPECT_TRUE(perft->perMove.count(move)) << move << " after " << path.size() << " plies";
    ++checked;
    for (int v = 0; m.variations && v < m.variations->Count(); ++v)
      ExpectLegalTree(uci, *m.variations->GetLine(v), path, checked);
    path.push_back(move);
  }
}

// The moves of a line and its variations that carry an evaluation (a position symbol
// or the engine's value) and a judgement (a move symbol).
void CountMarks(const MoveLine& line, int& evaluated, int& judged) {
  for (const GameMove& m : line) {
    evaluated += GetSymbols(m).position != 0 || (m.annotations && m.annotations->HasEngineEval());
    judged += GetSymbols(m).move != 0;
    for (int v = 0; m.variations && v < m.variations->Count(); ++v)
      CountMarks(*m.variations->GetLine(v), evaluated, judged);
  }
}

TEST_F(ProgramJobs, CtrlYAnalysesTheWholeGameWithStockfish) {
  if (!Ready()) GTEST_SKIP() << "stockfish or the bridge is missing";
  play.Run([&] {
    WithRecordingDatabase([&] {
      LoadFixtureGame();
      ChessEngine& engine = *play.engine;
      const SearchParams params = engine.Params;
      const int16_t lines = engine.NumberOfMainlines;
      const CallbackLink mainLine = engine.MainLineLink, depth = engine.DepthLink;
      int startMove = 0;
      OnNextDialog<ModalDialogANALYSIS>([&](ModalDialogANALYSIS& d) {
        database.calls.push_back("dialog");
        startMove = Control<QSpinBox>(d, ControlKind::NumberField, 3)->value();
        Control<QSpinBox>(d, ControlKind::NumberField, 1)->setValue(1);
        Control<QRadioButton>(d, ControlKind::RadioButton, 6)->click();
        Control<QCheckBox>(d, ControlKind::CheckBox, 1)->setChecked(true);
        d.accept();
      });
      database.resumeNote = [&] { return play.game->Game().header.annotator.Name(); };
      play.Key(Qt::Key_Y, Qt::ControlModifier);
      EXPECT_EQ(startMove, 16);
      const std::string annotator = "Stockfish Bridge (1s)";
      EXPECT_EQ(database.calls, (std::vector<std::string>{"suspend", "dialog", "resume " + annotator}));
      EXPECT_EQ(play.game->Game().header.annotator.Name(), annotator);
      EXPECT_EQ(play.app->Analysis()->plyDepth, 1);
      EXPECT_EQ(play.app->Analysis()->sides, 2);

      // The game carries the evaluations (position symbols) and the judgements (move
      // symbols); the notation window shows the judgements and the variations.
      int evaluated = 0, judged = 0;
      CountMarks(play.game->Game().body.mainLine, evaluated, judged);
      EXPECT_GT(evaluated, 0);
      EXPECT_GT(judged, 0);
      const FullNota& nota = play.window->Notation()->Layout();
      int shownJudgements = 0;
      for (const auto& row : nota.Lines())
        for (const NotaEntry& e : row) {
          const std::string text = nota.EntryText(e);
          shownJudgements += text.find_first_of("?!") != std::string::npos;
        }
      EXPECT_GT(shownJudgements, 0);
      EXPECT_GT(nota.Contexts().size(), 1u) << "variations stand in the notation";

      // The game passes pgn-extract, and the written lines are legal for stockfish.
      const std::string file = play.config.folder / "analysed.pgn";
      std::ofstream(file, std::ios::binary) << RenderPgnGame(play.game->Game());
      EXPECT_EQ(PgnExtractErrors(ZH_PGN_EXTRACT, file), "");
      int checked = 0;
      ExpectLegalTree(referee.uci, play.game->Game().body.mainLine, {}, checked);
      EXPECT_GT(checked, 30) << "the variations' moves were checked too";

      // The engine is given back as it was, and the display is idle.
      EXPECT_EQ(engine.Params, params);
      EXPECT_EQ(engine.NumberOfMainlines, lines);
      EXPECT_EQ(engine.MainLineLink, mainLine);
      EXPECT_EQ(engine.DepthLink, depth);
      EXPECT_EQ(play.window->SearchDisplay()->Model().Texts().name, GetMessageText(msg::M_SEARCH_IDLE));
    });
  });
}

TEST_F(ProgramJobs, CancelledAnalysisResumesTheDatabaseWindow) {
  play.Run([&] {
    WithRecordingDatabase([&] {
      LoadFixtureGame();
      OnNextDialog<ModalDialogANALYSIS>([&](ModalDialogANALYSIS& d) {
        database.calls.push_back("dialog");
        d.reject();
      });
      play.Key(Qt::Key_Y, Qt::ControlModifier);
      EXPECT_EQ(database.calls, (std::vector<std::string>{"suspend", "dialog", "resume"}));
      EXPECT_TRUE(play.game->Game().header.annotator.Name().empty());
    });
  });
}

TEST_F(ProgramJobs, CtrlShiftBMarksWhatStockfishsAnswersGive) {
  if (!Ready()) GTEST_SKIP() << "stockfish or the bridge is missing";
  std::vector<Answer> answers;
  const MarkSet expected = ExpectedMarks(referee, Split(kGame), answers);
  play.Run([&] {
    LoadFixtureGame();
    OnNextDialog<ModalBLUNDER>([](ModalBLUNDER& d) {
      Control<QRadioButton>(d, ControlKind::RadioButton, 6)->click();  // by depth
      Control<QSpinBox>(d, ControlKind::NumberField, 2)->setValue(12);
      Control<QSpinBox>(d, ControlKind::NumberField, 3)->setValue(60);
      Control<QCheckBox>(d, ControlKind::CheckBox, ModalBLUNDER::kEraseAnnos)->click();
      d.accept();
    });
    play.Key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(play.services.CallsStartingWith("ErrorBox").empty()) << "the check ran in the window's slot";
    EXPECT_EQ(Describe(FoundMarks(play.game->Game().body.mainLine)), Describe(expected));
  });
}

TEST_F(ProgramJobs, StopEndsTheBlunderCheckAndASecondJobIsRefused) {
  if (!Ready()) GTEST_SKIP() << "stockfish or the bridge is missing";
  play.Run([&] {
    LoadFixtureGame();
    OnNextDialog<ModalBLUNDER>([](ModalBLUNDER& d) {
      Control<QRadioButton>(d, ControlKind::RadioButton, 5)->click();  // by time
      Control<QSpinBox>(d, ControlKind::NumberField, 1)->setValue(1);
      d.accept();
    });
    QString title;
    bool updatesDuringRun = true, stopped = false;
    std::function<void()> whileRunning = [&] {
      if (!play.app->Jobs().IsProcessRunning()) return QTimer::singleShot(200, whileRunning);
      updatesDuringRun = play.window->DisplayUpdates();
      // A second job while the check runs, from the menu.
      OnNextDialog<ModalBLUNDER>([](ModalBLUNDER& d) { d.accept(); });
      play.window->OnMenuCommand(96);
      QTest::mouseClick(&play.window->SearchDisplay()->StopButton(), Qt::LeftButton);
      title = play.window->Titled().Title().Text();
      stopped = true;
    };
    QTimer::singleShot(1500, whileRunning);
    const auto start = std::chrono::steady_clock::now();
    play.Key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(stopped);
    EXPECT_EQ(title.toStdString(), GetMessageText(msg::M_ANALYSIS_STOPPED));
    EXPECT_FALSE(updatesDuringRun);
    EXPECT_TRUE(play.window->DisplayUpdates());
    // Thirty searches of a second each were asked for; the stop ended the run early.
    EXPECT_LT(took, std::chrono::seconds(15));
    // (A loaded machine may add that the engine was slow to answer.)
    const std::vector<std::string> errors = play.services.CallsStartingWith("ErrorBox");
    EXPECT_EQ(std::count(errors.begin(), errors.end(),
                         "ErrorBox: Cannot start a second process\n" + GetMessageTextPlain(msg::M_BLUNDER_CHECK_TITLE)),
              1);
  });
}


TEST_F(ProgramJobs, CtrlShiftTGrowsALegalTreeAndPromotesTheBestCandidate) {
  if (!Ready()) GTEST_SKIP() << "stockfish or the bridge is missing";
  play.Run([&] {
    // A new game has the engine play: engine play goes off after it.
    play.game->NewGame();
    play.Playing().enginePlays = false;
    play.SyncSettings();
    play.game->UpdateAll();
    OnNextDialog<ModalCORRANAL>([](ModalCORRANAL& d) {
      Control<QRadioButton>(d, ControlKind::RadioButton, 2)->click();  // by depth
      Control<QSpinBox>(d, ControlKind::NumberField, 2)->setValue(10);
      Control<QSpinBox>(d, ControlKind::NumberField, ModalCORRANAL::kBranch1)->setValue(3);
      Control<QSpinBox>(d, ControlKind::NumberField, ModalCORRANAL::kAhead)->setValue(2);
      d.accept();
    });
    play.Key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(play.services.CallsStartingWith("ErrorBox").empty());
    const MoveLine& tree = play.game->Game().body.mainLine;
    int checked = 0;
    ExpectLegalTree(referee.uci, tree, {}, checked);
    ASSERT_GT(tree.Count(), 0);
    const GameMove& first = *tree.GetMove(0);
    ASSERT_NE(first.variations, nullptr);
    EXPECT_EQ(first.variations->Count(), 2) << "three candidates at the root";
    EXPECT_GE(checked, 3 + 3 * 2);
    // Every stored evaluation of a search goes with the depth it was searched to.
    int evaluations = 0;
    const std::function<void(const MoveLine&)> depths = [&](const MoveLine& line) {
      for (const GameMove& m : line) {
        if (m.annotations != nullptr && m.annotations->HasEngineEval()) {
          const EvalValue value = m.annotations->GetEngineEval();
          if (value.kind == kEvalCentipawns) {
            ++evaluations;
            EXPECT_GE(value.extra, 10) << value.ToText();
          }
        }
        for (int v = 0; m.variations && v < m.variations->Count(); ++v) depths(*m.variations->GetLine(v));
      }
    };
    depths(tree);
    EXPECT_GT(evaluations, 0);
    // The main line's candidate carries the best value of the leaves for white.
    int best = 0;
    ASSERT_TRUE(CorrLineValue(tree, 0, false, best));
    for (int v = 0; v < first.variations->Count(); ++v) {
      int value = 0;
      if (CorrLineValue(*first.variations->GetLine(v), 0, false, value)) {
        EXPECT_LE(value, best) << v;
      }
    }
  });
}

// Picks the module named `name` in the engine selection dialog, in `colour`.
void PickEngine(ModalENGINE& d, const QString& name, QColor colour) {
  auto* list = d.ControlAs<QListWidget>(ControlKind::ListBox, 1);
  const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << name.toStdString();
  list->setCurrentItem(found.front());
  d.SetColourPicker([colour](QWidget*, QColor) { return std::optional<QColor>(colour); });
  d.ChooseColour();
  d.accept();
}

// Pixels of the grab within a few steps of `colour`.
int CountNear(const QImage& image, QColor colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                   std::abs(c.blue() - colour.blue()) <
               24;
    }
  return count;
}

TEST_F(ProgramJobs, AltShiftCComparesTwoEnginesEachInItsColour) {
  if (!Ready()) GTEST_SKIP() << "stockfish or the bridge is missing";
  setenv("ZH_BRIDGE_NAME_FROM_FILE", "1", 1);
  for (const char* name : {"Fish A", "Fish B"})
    std::filesystem::copy_file(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng",
                               play.config.folder / ("Engines/" + std::string(name) + ".eng"));
  const QColor red(200, 0, 0), blue(0, 0, 200);
  play.Run([&] {
    // A new game has the engine play: engine play goes off after it.
    play.game->NewGame();
    play.Playing().enginePlays = false;
    play.SyncSettings();
    Enter(play.game->Cursor(), "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6");
    play.game->UpdateAll();
    OnNextDialog<ModalCOMPARATIVE>([&](ModalCOMPARATIVE& d) {
      OnNextDialog<ModalENGINE>([&](ModalENGINE& e) { PickEngine(e, "Fish A", red); });
      Control<QPushButton>(d, ControlKind::PushButton, ModalCOMPARATIVE::kAdd)->click();
      OnNextDialog<ModalENGINE>([&](ModalENGINE& e) { PickEngine(e, "Fish B", blue); });
      Control<QPushButton>(d, ControlKind::PushButton, ModalCOMPARATIVE::kAdd)->click();
      Control<QRadioButton>(d, ControlKind::RadioButton, 6)->click();  // by depth
      Control<QSpinBox>(d, ControlKind::NumberField, 2)->setValue(8);
      d.accept();
    });
    play.Key(Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_EQ(play.app->BlunderParams()->nEngines, 2u);
    // The last word says what was done: from the game window no stored game is replaced.
    EXPECT_EQ(play.window->statusText, GetMessageText(msg::M_COMPARATIVE_DONE) + " 2");

    // Every move has a line of each engine, labelled and coloured.
    std::map<std::string, int> labelled;
    for (const GameMove& m : play.game->Game().body.mainLine)
      for (int v = 0; m.variations && v < m.variations->Count(); ++v) {
        const GameMove& head = *m.variations->GetLine(v)->GetMove(0);
        ASSERT_NE(head.annotations, nullptr);
        const std::string before = head.annotations->GetTextBefore(kAllLanguages);
        const bool a = before.find("Fish A:") != std::string::npos, b = before.find("Fish B:") != std::string::npos;
        EXPECT_TRUE(a != b) << before;
        EXPECT_EQ(head.annotations->GetColour(), static_cast<int64_t>(a ? 200 : 200 << 16)) << before;
        ++labelled[a ? "A" : "B"];
      }
    // Both engines mark the same moves, all but at most one of the eight.
    EXPECT_GE(labelled["A"], 7);
    EXPECT_EQ(labelled["A"], labelled["B"]);

    // The notation window shows both colours.
    play.window->Notation()->Reformat(false);
    const QImage grab = play.window->Notation()->grab().toImage();
    EXPECT_GT(CountNear(grab, red), 20);
    EXPECT_GT(CountNear(grab, blue), 20);
    // The last engine of the list stays loaded.
    std::string loaded;
    EngineManager::Current()->Engine()->GetEngineName(loaded, false);
    EXPECT_EQ(loaded, "Fish B");
  });
  unsetenv("ZH_BRIDGE_NAME_FROM_FILE");
}

// The labels of the test set's positions: the EPD "id", stored as the white player.
std::vector<std::string> EpdLabels(const std::string& epd) {
  std::vector<std::string> labels;
  std::istringstream lines(epd);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("id \"");
    if (at == std::string::npos) continue;
    const size_t start = at + 4;
    labels.push_back(line.substr(start, line.find('"', start) - start));
  }
  return labels;
}

TEST_F(ProgramJobs, TestSetRunsOverTheShownDatabaseAndItsResultsAreListedCopiedAndDeleted) {
  if (!Ready()) GTEST_SKIP() << "stockfish or the bridge is missing";
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/tests/analysis/testsets/sixteen.epd");
  std::stringstream epd;
  epd << in.rdbuf();
  const std::string base = play.config.folder / "sixteen";
  std::ofstream(base + ".epd") << epd.str();
  auto database = std::make_unique<TqgDatabase>(base, true);
  ASSERT_EQ(database->ErrorState(), 0);
  ASSERT_EQ(EpdImport(base, [&](TQGame& g) { return database->AsFileDatabase()->AppendGame(g); }), 1);
  ASSERT_EQ(database->GetCount(), 16);
  SetTestSetFactories([](AppShell&) { return std::make_unique<ProgramTestSetView>(); },
                      [&](AppShell&) { return std::make_unique<FixedShownDatabase>(database.get()); });
  constexpr auto kKeys = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
  play.Run([&] {
    std::string title, name;
    int first = 0;
    OnNextDialog<ModalTESTSET>([&](ModalTESTSET& d) {
      title = d.windowTitle().toStdString();
      name = Control<QLineEdit>(d, ControlKind::Edit, 1)->text().toStdString();
      first = Control<QSpinBox>(d, ControlKind::NumberField, ModalTESTSET::kFirstPosition)->value();
      Control<QSpinBox>(d, ControlKind::NumberField, ModalTESTSET::kTime)->setValue(3);
      Control<QSpinBox>(d, ControlKind::NumberField, ModalTESTSET::kExtraPly)->setValue(0);
      d.accept();
    });
    play.Key(Qt::Key_S, kKeys);
    EXPECT_TRUE(title.starts_with("Engine test set: sixteen")) << title;
    // The engine, its hash in MB and the machine.
    EXPECT_TRUE(name.starts_with("Stockfish Bridge-") && name.find("MB") != std::string::npos) << name;
    EXPECT_EQ(first, 1);

    // One line per position, then the summary.
    ASSERT_NE(play.app->Log()->Window(), nullptr);
    const LineModel& lines = play.app->Log()->Window()->Lines();
    std::vector<std::string> positions;
    for (int row = 0; row < lines.rowCount(); ++row) {
      const std::string line = lines.Line(row).toStdString();
      if (std::isdigit(static_cast<unsigned char>(line[0])) && line.find(". ") != std::string::npos)
        positions.push_back(line);
    }
    ASSERT_EQ(positions.size(), 16u);
    const std::string summary = lines.Line(lines.rowCount() - 1).toStdString();
    EXPECT_TRUE(summary.starts_with(GetMessageText(msg::M_TESTSET_SOLVED) + ": 12 of 16 = 75%.")) << summary;

    // The table that the log's times give.
    const std::vector<std::string> labels = EpdLabels(epd.str());
    ASSERT_EQ(labels.size(), 16u);
    std::string table = "(Paste it into Excel)\t" + name + "\t\r\n";
    int total = 0, solved = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
      const size_t at = positions[i].find("solved in ");
      const int seconds = at != std::string::npos ? std::stoi(positions[i].substr(at + 10)) : 3;
      solved += at != std::string::npos;
      total += seconds;
      table += labels[i] + "\t" + std::to_string(seconds) + "\t\r\n";
    }
    table += "\r\nTotal time: \t" + std::to_string(total) + "\t\r\nTotal solved: \t" + std::to_string(solved) + "\t\r\n";

    // The results: listed, copied, deleted by name after the question.
    QStringList listed;
    OnNextDialog<ModalTESTSET>([&](ModalTESTSET& d) { Control<QPushButton>(d, ControlKind::PushButton, 1)->click(); });
    OnNextDialog<ModalTESTRESULTS>([&](ModalTESTRESULTS& d) {
      auto* list = Control<QListWidget>(d, ControlKind::ListBox, 1);
      for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
      Control<QPushButton>(d, ControlKind::PushButton, ModalTESTRESULTS::kDelete)->click();  // nothing selected
      Control<QPushButton>(d, ControlKind::PushButton, ModalTESTRESULTS::kCopy)->click();
      OnNextDialog<ModalTESTRESULTS>([&](ModalTESTRESULTS& again) {
        Control<QListWidget>(again, ControlKind::ListBox, 1)->setCurrentRow(1);  // the "--" line
        Control<QPushButton>(again, ControlKind::PushButton, ModalTESTRESULTS::kDelete)->click();
      });
    });
    play.services.answers.push_back(true);
    play.Key(Qt::Key_S, kKeys);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].toStdString(), name);
    EXPECT_TRUE(listed[1].startsWith("--" + QString::fromStdString(GetMessageText(msg::M_TESTSET_SOLVED))));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), table);
    EXPECT_EQ(play.services.CallsStartingWith("AskOkCancel"),
              (std::vector<std::string>{"AskOkCancel: " + GetMessageText(msg::M_TESTSET_DELETE_NAME) + name}));
    TQGame game;
    ASSERT_EQ(database->ReadGame(1, game, true), 0);
    EXPECT_TRUE(!game.body.GameAnnotations() || game.body.GameAnnotations()->GetTextAfter(kAllLanguages).empty());
  });
  play.app.reset();
  SetTestSetFactories(nullptr, nullptr);
}


// The full-game analysis with an engine that never ends a search by itself, as an
// engine whose own time keeping overruns the time it is given: a table module made
// the program's engine, holding every search until it is told to stop. The program's
// clock is the test's, run on by a timer five times faster than real time (an engine
// still has a second of real time to answer a stop).
class ProgramJobsOverrun : public ::testing::Test {
 protected:
  ProgramJobsOverrun() {
    // The highest number among the modules named after the program makes it the default.
    std::filesystem::copy_file(std::string(ZH_TABLE_FOLDER) + "/TableA.eng", Engines() / "ZelkoHome9.eng");
    Table("");
    InstallAnalysisDialogs(hooks);
    installed = std::make_unique<ScopedHooks>(hooks);
  }

  std::filesystem::path Engines() const { return play.config.folder / "Engines"; }
  void Table(const std::string& rows) { std::ofstream(Engines() / "ZelkoHome9.eng.lines") << rows; }
  // The searches the module was asked for: "<position> | <depth> | <lines>[ | <n>s]".
  std::vector<std::string> Searches() const {
    std::vector<std::string> lines;
    std::ifstream in(Engines() / "ZelkoHome9.eng.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  void PlayMoves(const char* moves) {
    play.game->NewGame();
    play.Playing().enginePlays = false;
    play.SyncSettings();
    for (const std::string& move : Split(moves)) play.Drag(move.substr(0, 2).c_str(), move.substr(2, 2).c_str());
  }

  // Ctrl+Y with `seconds` a position; `whileRunning` runs on each tick of the clock
  // while the job runs. A job that goes on past `watchdogMs` of the clock is stopped
  // with the search display's Stop button, and the test fails. With `keepBook` the
  // engine's opening book ends the walk.
  void Analyse(int seconds, const std::function<void()>& whileRunning, uint64_t watchdogMs, bool keepBook = false) {
    OnNextDialog<ModalDialogANALYSIS>([&](ModalDialogANALYSIS& d) {
      Control<QSpinBox>(d, ControlKind::NumberField, 1)->setValue(seconds);
      Control<QRadioButton>(d, ControlKind::RadioButton, 6)->click();
      d.accept();
    });
    Table("* | hold! | 1 0\n");
    // Without an opening book the walk goes back to the game's start.
    BookManager* const book = play.engine->Book;
    if (!keepBook) play.engine->Book = nullptr;
    start = play.services.ticks;
    bool watchdog = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      play.services.ticks += 25;
      if (!play.app->Jobs().IsProcessRunning()) return;
      if (whileRunning) whileRunning();
      if (!watchdog && play.services.ticks - start > watchdogMs) {
        watchdog = true;
        QTest::mouseClick(&play.window->SearchDisplay()->StopButton(), Qt::LeftButton);
      }
    });
    ticker.start(5);
    play.Key(Qt::Key_Y, Qt::ControlModifier);
    ticker.stop();
    end = play.services.ticks;
    play.engine->Book = book;
    Table("");
    EXPECT_FALSE(watchdog) << "the job ran on until the watchdog stopped it";
    for (const std::string& call : play.services.calls)
      EXPECT_EQ(call.find("does not answer"), std::string::npos) << call;
  }

  ProgramPlay play;
  ShellHooks hooks;
  std::unique_ptr<ScopedHooks> installed;
  uint64_t start = 0, end = 0;
};

// Each search ends when its level's time is up (a search to a fixed depth when the
// time of a position is up), the engine stopped with what it found: the job takes the
// sum of its searches' times, not the engine's own.
TEST_F(ProgramJobsOverrun, EverySearchEndsWhenItsTimeIsUp) {
  play.Run([&] {
    PlayMoves("a2a3 a7a6 h2h3");
    Analyse(1, nullptr, 300000);
    const std::vector<std::string> searches = Searches();
    ASSERT_GE(searches.size(), 3u) << "the final position, a query and the walk's searches; annotator "
                                   << play.game->Game().header.annotator.Name();
    uint64_t budget = 0;
    int timed = 0, byDepth = 0;
    for (const std::string& line : searches) {
      const size_t mark = line.rfind("| ");
      const bool clock = line.back() == 's';
      budget += clock ? std::stoul(line.substr(mark + 2)) * 1000 : 1000;
      (clock ? timed : byDepth) += 1;
    }
    EXPECT_GT(timed, 0);
    EXPECT_GT(byDepth, 0);
    // The engine's settling pause at the end and the clock's steps besides.
    EXPECT_LE(end - start, budget + budget / 2 + 1000) << searches.size() << " searches";
    EXPECT_EQ(play.game->Game().header.annotator.Name(), "ZelkoHome9 (1s)");
  });
}

// Escape during the job stops it at once: the search under way is stopped, no further
// search starts, the work area says so, and the engine is given back idle.
TEST_F(ProgramJobsOverrun, EscapeStopsTheJob) {
  play.Run([&] {
    PlayMoves("a2a3 a7a6 h2h3");
    size_t atEscape = 0;
    bool pressed = false;
    QString title;
    Analyse(
        30,
        [&] {
          if (pressed || Searches().size() < 2) return;
          pressed = true;
          atEscape = Searches().size();
          QTest::keyClick(play.window, Qt::Key_Escape);
          title = play.window->Titled().Title().Text();
        },
        600000);
    ASSERT_TRUE(pressed) << Searches().size() << " searches, annotator "
                         << play.game->Game().header.annotator.Name();
    EXPECT_EQ(Searches().size(), atEscape) << "no search after the stop";
    EXPECT_EQ(title.toStdString(), GetMessageText(msg::M_ANALYSIS_STOPPED));
    EXPECT_FALSE(play.app->Jobs().IsProcessRunning());
    EXPECT_FALSE(play.engine->Searching);
    EXPECT_TRUE(play.window->DisplayUpdates());
    // The word stays under the board once the job has ended.
    for (int i = 0; i < 50; ++i) play.Step();
    EXPECT_EQ(play.window->MessageLine(), GetMessageText(msg::M_ANALYSIS_STOPPED));
  });
}

// The Stop button of the search display during the job stops it at the search under
// way: no further search starts, and the engine is given back idle.
TEST_F(ProgramJobsOverrun, TheStopButtonStopsTheJob) {
  play.Run([&] {
    PlayMoves("a2a3 a7a6 h2h3");
    size_t atStop = 0;
    bool pressed = false;
    Analyse(
        30,
        [&] {
          if (pressed || Searches().size() < 2) return;
          pressed = true;
          atStop = Searches().size();
          QTest::mouseClick(&play.window->SearchDisplay()->StopButton(), Qt::LeftButton);
        },
        600000);
    ASSERT_TRUE(pressed) << Searches().size() << " searches";
    EXPECT_EQ(Searches().size(), atStop) << "no search after the stop";
    EXPECT_FALSE(play.app->Jobs().IsProcessRunning());
    EXPECT_FALSE(play.engine->Searching);
  });
}

// A second run over the same game walks it as the first did: the book stops the walk
// short of the start, and the next Ctrl+Y starts from the move the user stands at, not
// from where the walk ended. Both runs ask the engine the same searches.
TEST_F(ProgramJobsOverrun, ASecondRunWalksTheGameAsTheFirst) {
  const std::filesystem::path folder = play.config.folder.path();
  for (const char* ext : {".ctg", ".ctb", ".cto"})
    std::filesystem::copy_file(std::string(ZH_DATA_DIR) + "/General" + ext, folder / (std::string("General") + ext));
  play.options.defaultBook = (folder / "General.ctg").string();
  play.Run([&] {
    ASSERT_NE(play.engine->Book, nullptr);
    // The Spanish opening of the tree, then moves no book holds.
    PlayMoves("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 h2h3 h7h6 a2a3");
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
      std::filesystem::remove(Engines() / "ZelkoHome9.eng.log");
      Analyse(1, nullptr, 300000, true);
      runs.push_back(Searches());
      EXPECT_EQ(play.game->Cursor().Ply(), 9) << "run " << run;
    }
    EXPECT_GE(runs[0].size(), 3u);
    EXPECT_EQ(runs[1], runs[0]);
  });
}

// The stop key during the job asks whether to stop it: Yes stops it at once, as Escape
// does; No lets the walk go on to its end.
TEST_F(ProgramJobsOverrun, TheStopKeyAsksAndAYesStopsTheJob) {
  play.Run([&] {
    const std::string question = "AskYesNo: '" + GetMessageTextPlain(msg::M_GAME_ANALYSIS_TITLE) + "'\n" +
                                 GetMessageText(msg::M_JOB_STOP_QUESTION);
    for (const bool yes : {true, false}) {
      SCOPED_TRACE(yes ? "Yes" : "No");
      PlayMoves("a2a3 a7a6 h2h3");
      std::filesystem::remove(Engines() / "ZelkoHome9.eng.log");
      play.services.calls.clear();
      size_t atKey = 0;
      bool pressed = false;
      Analyse(
          1,
          [&] {
            if (pressed || Searches().size() < 2) return;
            pressed = true;
            atKey = Searches().size();
            play.services.answers.push_back(yes);
            QTest::keyClick(play.window, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
          },
          300000);
      ASSERT_TRUE(pressed) << Searches().size() << " searches";
      EXPECT_EQ(play.services.CallsStartingWith("AskYesNo"), std::vector<std::string>{question});
      EXPECT_FALSE(play.app->Jobs().IsProcessRunning());
      if (yes) {
        EXPECT_EQ(Searches().size(), atKey) << "no search after the stop";
        EXPECT_EQ(play.window->Titled().Title().Text().toStdString(), GetMessageText(msg::M_ANALYSIS_STOPPED));
      } else {
        EXPECT_GT(Searches().size(), atKey + 2) << "the walk goes on";
        EXPECT_NE(play.window->Titled().Title().Text().toStdString(), GetMessageText(msg::M_ANALYSIS_STOPPED));
      }
      EXPECT_FALSE(play.engine->Searching);
    }
  });
}

// The stop key during a test-set run asks whether to stop it: Yes ends the run in the
// position it is at, No lets it go on through every position.
TEST_F(ProgramJobsOverrun, TheStopKeyAsksAndAYesStopsATestSetRun) {
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/tests/analysis/testsets/sixteen.epd");
  std::string three, line;
  for (int i = 0; i < 3 && std::getline(in, line); ++i) three += line + "\n";
  const std::string base = play.config.folder / "three";
  std::ofstream(base + ".epd") << three;
  auto database = std::make_unique<TqgDatabase>(base, true);
  ASSERT_EQ(EpdImport(base, [&](TQGame& g) { return database->AsFileDatabase()->AppendGame(g); }), 1);
  ASSERT_EQ(database->GetCount(), 3);
  SetTestSetFactories([](AppShell&) { return std::make_unique<ProgramTestSetView>(); },
                      [&](AppShell&) { return std::make_unique<FixedShownDatabase>(database.get()); });
  play.Run([&] {
    const std::string question = "AskYesNo: '" + GetMessageText(msg::M_TESTSET_JOB) + "'\n" +
                                 GetMessageText(msg::M_JOB_STOP_QUESTION);
    for (const bool yes : {true, false}) {
      SCOPED_TRACE(yes ? "Yes" : "No");
      std::filesystem::remove(Engines() / "ZelkoHome9.eng.log");
      play.services.calls.clear();
      OnNextDialog<ModalTESTSET>([&](ModalTESTSET& d) {
        Control<QSpinBox>(d, ControlKind::NumberField, ModalTESTSET::kTime)->setValue(1);
        Control<QSpinBox>(d, ControlKind::NumberField, ModalTESTSET::kExtraPly)->setValue(0);
        Control<QSpinBox>(d, ControlKind::NumberField, ModalTESTSET::kFirstPosition)->setValue(1);
        d.accept();
      });
      Table("* | hold! | 1 0\n");
      const int before = play.app->Log()->Window() != nullptr ? play.app->Log()->Window()->Lines().rowCount() : 0;
      bool pressed = false;
      QTimer ticker;
      QObject::connect(&ticker, &QTimer::timeout, [&] {
        play.services.ticks += 25;
        if (pressed || !play.app->Jobs().IsProcessRunning()) return;
        const std::vector<std::string> searches = Searches();
        if (std::none_of(searches.begin(), searches.end(), [](const std::string& s) { return s.starts_with("r5k1/"); }))
          return;
        pressed = true;
        play.services.answers.push_back(yes);
        QTest::keyClick(play.window, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
      });
      ticker.start(5);
      play.Key(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
      ticker.stop();
      Table("");
      ASSERT_TRUE(pressed) << "the second position was never searched";
      EXPECT_EQ(play.services.CallsStartingWith("AskYesNo"), std::vector<std::string>{question});
      EXPECT_FALSE(play.app->Jobs().IsProcessRunning());
      // Position lines ("1. <title>"), then the summary.
      const LineModel& lines = play.app->Log()->Window()->Lines();
      int positions = 0;
      for (int row = before; row < lines.rowCount(); ++row)
        positions += lines.Line(row).size() > 2 && lines.Line(row)[0].isDigit() && lines.Line(row)[1] == '.';
      EXPECT_EQ(positions, yes ? 2 : 3) << "the run ends in the position it is at";
      const std::string summary = lines.Line(lines.rowCount() - 1).toStdString();
      EXPECT_TRUE(summary.starts_with(GetMessageText(msg::M_TESTSET_SOLVED) + ": 0 of " + (yes ? "1" : "3")))
          << summary;
    }
  });
  play.app.reset();
  SetTestSetFactories(nullptr, nullptr);
}

// The test set on a PGN file: the result goes into the test game as a comment before
// its movetext, and nothing else of the file changes. The game is the corpus's first: an
// Event longer than the game record holds with characters outside its code page, a long
// Site, tags outside the reader's table (UTCDate, UTCTime, Variant, Opening), a FEN with
// its clocks; they all stay byte for byte, and so does the movetext.
TEST_F(ProgramJobsOverrun, ATestSetOnAPgnFileAddsItsResultAndChangesNothingElse) {
  std::ifstream corpus(std::string(ZH_SOURCE_DIR) + "/tests/data/pychess_games.pgn", std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(corpus), {}};
  const std::string first = all.substr(0, all.find("[Event ", 1));
  const size_t blank = first.find("\n\n");
  ASSERT_NE(blank, std::string::npos);
  const std::string tags = first.substr(0, blank + 1);
  const std::string movetext = first.substr(blank + 2);
  ASSERT_NE(tags.find("[UTCDate "), std::string::npos);
  ASSERT_NE(tags.find(" 7 20\"]"), std::string::npos);
  const std::string base = play.config.folder / "puzzles";
  std::ofstream(base + ".pgn", std::ios::binary) << first;
  auto database = std::make_unique<PgnDatabase>(base, false);
  ASSERT_EQ(database->GetCount(), 1);
  SetTestSetFactories([](AppShell&) { return std::make_unique<ProgramTestSetView>(); },
                      [&](AppShell&) { return std::make_unique<FixedShownDatabase>(database.get()); });
  std::string name;
  play.Run([&] {
    OnNextDialog<ModalTESTSET>([&](ModalTESTSET& d) {
      Control<QSpinBox>(d, ControlKind::NumberField, ModalTESTSET::kTime)->setValue(1);
      Control<QSpinBox>(d, ControlKind::NumberField, ModalTESTSET::kExtraPly)->setValue(0);
      Control<QSpinBox>(d, ControlKind::NumberField, ModalTESTSET::kFirstPosition)->setValue(1);
      name = Control<QLineEdit>(d, ControlKind::Edit, 1)->text().toStdString();
      d.accept();
    });
    Table("* | hold! | 1 0\n");
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { play.services.ticks += 25; });
    ticker.start(5);
    play.Key(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ticker.stop();
    Table("");
    // The log has the position's line and no write error.
    ASSERT_NE(play.app->Log()->Window(), nullptr);
    const LineModel& lines = play.app->Log()->Window()->Lines();
    for (int row = 0; row < lines.rowCount(); ++row)
      EXPECT_EQ(lines.Line(row).toStdString().find(GetMessageText(msg::M_TESTSET_WRITE_ERROR)), std::string::npos);
  });
  play.app.reset();
  SetTestSetFactories(nullptr, nullptr);
  database.reset();
  std::ifstream in(base + ".pgn", std::ios::binary);
  const std::string after{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(name.empty());
  // The tags as they were, the result as a comment, the movetext as it was.
  ASSERT_TRUE(after.starts_with(tags + "\n{'" + name + "'")) << after;
  ASSERT_TRUE(after.ends_with("}\n" + movetext)) << after;
  const std::string comment = after.substr(tags.size() + 1, after.size() - tags.size() - 1 - movetext.size());
  EXPECT_NE(comment.find(">1s"), std::string::npos) << comment;
  // pgn-extract reads the one game with its tags, its result comment and its moves.
  const std::string out = RunCommand(std::string(ZH_PGN_EXTRACT) + " -s " + base + ".pgn 2>&1");
  EXPECT_NE(out.find("[UTCTime \"21:40:30\"]"), std::string::npos) << out;
  EXPECT_NE(out.find("Nxe4"), std::string::npos) << out;
  EXPECT_NE(out.find("'" + name + "'"), std::string::npos) << out;
}

// A game loaded from a database while the engine plays, as it does after a new game:
// while the full-game analysis walks it, no clock runs, the engine searches the job's
// positions only (never the game's start, which the walk does not examine), and the
// board does not stay at the game's start.
TEST_F(ProgramJobsOverrun, ALoadedGameIsWalkedWithTheClocksStoppedAwayFromTheStart) {
  const std::string base = play.config.folder / "Loaded";
  {
    TqgDatabase database(base, true);
    TQGame game;
    GameCursor cursor(&game);
    Enter(cursor, "a2a3 a7a6 h2h3 h7h6 b2b3");
    ASSERT_EQ(database.AsFileDatabase()->AppendGame(game), 0);
  }
  play.Run([&] {
    play.game->NewGame();
    ASSERT_TRUE(play.Playing().enginePlays);
    TqgDatabase database(base, false);
    ASSERT_EQ(play.game->LoadGame(&database, 1, 0, true), 0);
    EngineManager& engines = *EngineManager::Current();
    int ticks = 0, running = 0, atStart = 0;
    Analyse(
        1,
        [&] {
          ++ticks;
          running += !engines.IsPaused();
          // The walk never stands at the game's start; the board must not stay there.
          atStart += play.game->Cursor().Ply() > 0 && !play.board->board.DiffersFrom(Position().board);
        },
        300000);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(running, 0) << "ticks with a running clock, of " << ticks;
    EXPECT_EQ(atStart, 0) << "ticks with the board at the game's start, of " << ticks;
    const std::vector<std::string> searches = Searches();
    EXPECT_GE(searches.size(), 3u);
    for (const std::string& search : searches)
      EXPECT_FALSE(search.starts_with("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR")) << search;
  });
}

// The middle of the notation's first move entry, in the rows' coordinates.
std::optional<QPoint> FirstMovePoint(NotationWindow& w) {
  const auto& lines = w.Layout().Lines();
  for (int r = 0; r < static_cast<int>(lines.size()); ++r)
    for (size_t i = 0; i < lines[r].size() && lines[r][i].ply >= 0; ++i) {
      if (!IsMoveEntry(lines[r][i])) continue;
      const int left = i == 0 ? 0 : lines[r][i - 1].x;
      return QPoint((left + lines[r][i].x) / 2 - w.Rules().FirstColumn() * w.CharWidth(),
                    static_cast<int>(r - w.TopRow()) * w.RowHeight() + w.RowHeight() / 2);
    }
  return std::nullopt;
}

// While the job walks the game, the board on the screen shows the position under
// examination; a press on the board and a click in the notation do nothing, and the
// walk goes on to its end.
TEST_F(ProgramJobsOverrun, TheBoardShowsTheWalkWhileTheUserCannotMoveIt) {
  play.Run([&] {
    PlayMoves("a2a3 a7a6 h2h3 h7h6");
    play.window->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(play.window->window()));
    const QImage before = OnScreen(*play.board);
    const Board finalBoard = play.game->Cursor().GetPosition().board;
    const int end = play.game->Cursor().LineEnd();
    NotationWindow* notation = play.window->Notation();
    ASSERT_NE(notation, nullptr);
    bool checked = false;
    Analyse(
        1,
        [&] {
          GameCursor& cursor = play.game->Cursor();
          if (checked || Searches().size() < 2 || cursor.Ply() > end - 2) return;
          checked = true;
          const int ply = cursor.Ply();
          const Board shown = cursor.GetPosition().board;
          EXPECT_FALSE(play.board->board.DiffersFrom(shown));
          EXPECT_TRUE(shown.DiffersFrom(finalBoard));
          const QImage screen = OnScreen(*play.board);
          EXPECT_TRUE(screen == play.board->grab().toImage().convertToFormat(QImage::Format_RGB32))
              << "the screen shows the board as it was before ply " << ply;
          EXPECT_TRUE(screen != before);

          // A press on a piece lifts nothing; a click on a move leaves the walk's cursor.
          const int half = play.board->SquareSize() / 2;
          const uint8_t from = play.board->fromSquare, current = play.board->currentSquare;
          const QPoint knight = play.board->SquareOrigin(ProgramPlay::Sq("b1")) + QPoint(half, half);
          QTest::mousePress(play.board, Qt::LeftButton, {}, knight);
          EXPECT_EQ(play.board->fromSquare, from);
          EXPECT_EQ(play.board->currentSquare, current);
          QTest::mouseRelease(play.board, Qt::LeftButton, {}, knight);
          const std::optional<QPoint> move = FirstMovePoint(*notation);
          ASSERT_TRUE(move);
          QTest::mouseClick(notation->Rows(), Qt::LeftButton, {}, *move);
          EXPECT_EQ(cursor.Ply(), ply);
          EXPECT_FALSE(play.board->board.DiffersFrom(shown));
        },
        300000);
    EXPECT_TRUE(checked) << Searches().size() << " searches, game of " << end << " plies";
    EXPECT_EQ(play.game->Cursor().LineEnd(), end);
    EXPECT_EQ(play.game->Game().header.annotator.Name(), "ZelkoHome9 (1s)");
    EXPECT_TRUE(play.window->DisplayUpdates());
  });
}

}  // namespace
}  // namespace zh::test
