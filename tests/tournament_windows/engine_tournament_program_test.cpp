// Engine tournaments in the running program, as the user makes and plays them:
// command 9 names a new tournament in the save dialog, its dialog takes four engines
// and plays a round robin whose stored games agree with pgn-extract and whose
// crosstable (tool button 35) agrees with Python's count over the PGN export;
// command 10 opens another file, which the settings keep, and the next start's
// command 11 continues it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "board/board_window.h"
#include "books/ui/book_commands.h"
#include "database/pgn/pgn_writer.h"
#include "engines/tournament/tournament_controller.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_table.h"
#include "engines/ui/engine_params_dialog.h"
#include "engines/ui/match_dialog.h"
#include "engines/game/game_manager.h"
#include "engines/ui/participant_dialog.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "gamewindow_ui/program_play_support.h"
#include "tournament/engine_tournament.h"
#include "tournament/ui/engine_tournament_dialog.h"
#include "tournament/ui/table_dialog.h"
#include "tournament/ui/tournament_commands.h"
#include "tournament/ui/tournament_table.h"
#include "tournament_windows/window_support.h"
#include "core/services.h"
#include "shell/message_ids.h"
#include "support/file_size_limit.h"
#include "support/test_fen.h"
#include "widgets/resource_dialog.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

std::string RunCommand(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[4096];
  for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

int CountEvents(const std::string& pgn) { return Occurrences(pgn, "[Event "); }

FileDialogAnswer Chosen(const fs::path& path) {
  FileDialogAnswer answer;
  answer.ok = true;
  answer.path = path.string();
  return answer;
}

// The participant dialog as the user fills it: the module, then the title typed.
void AnswerParticipant(const std::string& file, const std::string& title) {
  OnNextModal<ModalENGSPEC>([=](ModalENGSPEC& d) {
    EngineSpec picked;
    picked.path = file;
    picked.name = title;
    d.SetSpec(picked);
    d.ControlAs<QLineEdit>(ControlKind::Edit, 1)->setText(QString::fromStdString(title));
    d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
  });
}

// Name -> "points/games" of every row of a tab-filled round-robin table.
std::map<std::string, std::string> TableScores(const std::string& text, const std::vector<std::string>& names) {
  std::map<std::string, std::string> scores;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream split(line);
    for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
    for (const std::string& name : names)
      if (cells.size() > 2 && cells[1].find(name) != std::string::npos)
        for (const std::string& cell : cells)
          if (cell.find('/') != std::string::npos) scores[name] = cell;
  }
  return scores;
}

class TournamentProgram : public ::testing::Test {
 protected:
  TournamentProgram() {
    const fs::path engines = p.config.folder / "Engines";
    for (const char* copy : {"ZelkoA.eng", "ZelkoB.eng"}) fs::copy_file(ZH_ZELKOHOME2_MODULE, engines / copy);
    fs::copy_file(fs::path(ZH_BRIDGE_FOLDER) / "Stockfish Bridge.eng", engines / "Bridge.eng");
    fs::copy_file(fs::path(ZH_RANDOM_FOLDER) / "Random Mover.eng", engines / "Random.eng");
    InstallEngineTournaments();
  }
  ~TournamentProgram() override {
    p.app.reset();
    CommandRegistry::Program().Clear();
    SetTournamentWindows(nullptr, nullptr);
    SetGameWindowFactory(nullptr);
    SetClockPanelFactory(nullptr);
    SetWorkWindowShell(nullptr);
  }

  // The participants added in the tournament dialog as the user adds them: for each
  // (module file, title), the Add button and the participant dialog filled.
  static void AddParticipants(ModalENGTOURN& d,
                              const std::vector<std::pair<std::string, std::string>>& participants) {
    for (const auto& [file, title] : participants) {
      AnswerParticipant(file, title);
      d.ButtonAt(ModalENGTOURN::kAddEngine)->click();
    }
  }

  EngineTournament* Held() const {
    return dynamic_cast<EngineTournament*>(p.app->Tournament()->Tournament());
  }

  // The games firstGame..lastGame of the engine tournament database.
  static std::vector<std::unique_ptr<TQGame>> TournamentGames(const EngineTournament& t) {
    std::vector<std::unique_ptr<TQGame>> games;
    TQFileDatabase* database = CurrentDatabaseManager()->OpenConfiguredDatabase(2);
    if (!database) return games;
    for (int n = t.firstGame; n <= t.lastGame; ++n) {
      games.push_back(std::make_unique<TQGame>());
      EXPECT_EQ(database->ReadGame(n, *games.back(), true), 0) << n;
    }
    CurrentDatabaseManager()->Release(database);
    return games;
  }

  // Ctrl+Shift+O on the tournament's file, the dialog's crosstable button, Cancel.
  void ShowCrosstableFromTheDialog(const fs::path& file) {
    Services dialogs;
    dialogs.fileDialogs = &p.services;
    ScopedServices scripted(dialogs);
    p.services.fileDialogAnswers.push_back(Chosen(file));
    bool shown = false;
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
      d.ButtonAt(ModalENGTOURN::kCrosstable)->click();
      shown = true;
      d.reject();
    });
    QTest::keyClick(p.window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(shown);
  }

  // The tool buttons that the titled box holds.
  std::vector<int> ToolCells() const {
    std::vector<int> ids;
    const TouchBox& box = p.window->Titled();
    for (int i = 0; i < box.Count(); ++i)
      if (ToolPlaceOfButton(box.Cell(i).Id()) >= 0) ids.push_back(box.Cell(i).Id());
    return ids;
  }

  ProgramPlay p;
};

TEST_F(TournamentProgram, ANewRoundRobinIsPlayedStoredAndCrossTabledThenContinuedAfterARestart) {
  const fs::path folder = p.config.folder.path();
  const std::vector<std::string> titles = {"ZelkoA", "ZelkoB", "Bridge", "Random"};
  // Another tournament on disk: one game of ZelkoHome2 against the random mover.
  const fs::path other = folder / "other.trn";
  {
    EngineTournament next(other);
    EngineSpec a, b;
    a.path = "ZelkoA.eng", a.title = a.name = "Alpha";
    b.path = "Random.eng", b.title = b.name = "Rnd";
    ASSERT_TRUE(next.AddParticipant(a) && next.AddParticipant(b));
    next.blitz[0] = TimePeriod{500, 5, 1000, 3};
    ASSERT_TRUE(next.Write());
  }
  std::string pgnText;
  p.Run([&] {
    RealTimeTicks clock(p.services.ticks);
    Services dialogs;
    dialogs.fileDialogs = &p.services;
    ScopedServices scripted(dialogs);
    // 9: the new file's name, without its extension, then the dialog.
    p.services.fileDialogAnswers.push_back(Chosen(folder / "club"));
    int rows = 0;
    QString countLine;
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
      AddParticipants(d, {{"ZelkoA.eng", "ZelkoA"}, {"ZelkoB.eng", "ZelkoB"}, {"Bridge.eng", "Bridge"},
                          {"Random.eng", "Random"}});
      rows = d.Participants()->count();
      d.Cycles()->setValue(1);
      d.Working().blitz[0] = TimePeriod{500, 5, 1000, 3};  // 5 s + 0.05 s a move
      d.Working().timeControlType = 0;
      countLine = d.GameCountLine()->text();
      d.ButtonAt(ModalENGTOURN::kPlay)->click();
    });
    p.window->OnMenuCommand(9);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(countLine, "6 games");
    const FileDialogRequest& asked = p.services.fileDialogRequests.back();
    EXPECT_TRUE(asked.IsSave());
    EXPECT_EQ(asked.defaultExtension, "trn");
    EXPECT_TRUE(fs::exists(folder / "club.trn"));
    EngineTournament* t = Held();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->complete, 1);
    ASSERT_EQ(t->played.size(), 6u);
    EXPECT_EQ(t->lastGame - t->firstGame + 1, 6);

    // The stored games: results by the end positions, the PGN export for the counts.
    int mates = 0, stalemates = 0;
    const auto games = TournamentGames(*t);
    ASSERT_EQ(games.size(), 6u);
    for (size_t k = 0; k < games.size(); ++k) {
      TQGame& g = *games[k];
      GameCursor cursor(&g);
      cursor.GoToPly(cursor.LineEnd());
      const Position& end = cursor.GetPosition();
      EXPECT_EQ(g.header.GetResult(), t->played[k].result) << k;
      if (end.IsCheckmate()) {
        ++mates;
        EXPECT_EQ(g.header.GetResult(), end.side == 1 ? kWhiteWon : kBlackWon) << k;
      }
      if (end.IsStalemate()) {
        ++stalemates;
        EXPECT_EQ(g.header.GetResult(), kDraw) << k;
      }
      pgnText += RenderPgnGame(g);
    }
    const fs::path pgn = folder / "tournament.pgn";
    std::ofstream(pgn, std::ios::binary) << pgnText;
    const std::string extract = std::string(ZH_PGN_EXTRACT) + " -s ";
    EXPECT_EQ(CountEvents(RunCommand(extract + pgn.string() + " 2>/dev/null")), 6);
    const std::string mated = RunCommand(extract + "--checkmate " + pgn.string() + " 2>/dev/null");
    const std::string stale = RunCommand(extract + "--stalemate " + pgn.string() + " 2>/dev/null");
    EXPECT_EQ(CountEvents(mated), mates);
    EXPECT_EQ(CountEvents(stale), stalemates);
    // What pgn-extract selects is scored as such: a win for the mating side, a draw.
    EXPECT_EQ(Occurrences(mated, "[Result \"1-0\"]") + Occurrences(mated, "[Result \"0-1\"]"), mates);
    EXPECT_EQ(Occurrences(stale, "[Result \"1/2-1/2\"]"), stalemates);

    // Button 35 of the titled box: the crosstable of the tournament's games.
    std::string table;
    bool roundRobin = false;
    OnNextModal<TableDialog>([&](TableDialog& d) {
      table = d.Table() ? d.Table()->WriteText(true) : std::string();
      roundRobin = d.Table() && d.Table()->Kind() && dynamic_cast<const RibbenTournament*>(d.Table()->Kind());
      d.CloseButton().click();
    });
    // The tournament's buttons went with it: its dialog shows the crosstable.
    EXPECT_EQ(p.window->ToolCount(), 0);
    ShowCrosstableFromTheDialog(folder / "club.trn");
    EXPECT_TRUE(roundRobin);
    const std::string script =
        "import re,sys,collections\n"
        "t=open(sys.argv[1],encoding='latin-1').read()\n"
        "p=collections.Counter(); n=collections.Counter()\n"
        "for g in re.split(r'(?=\\[Event )',t):\n"
        "  w=re.search(r'\\[White \"([^\"]*)\"\\]',g); b=re.search(r'\\[Black \"([^\"]*)\"\\]',g); "
        "r=re.search(r'\\[Result \"([^\"]*)\"\\]',g)\n"
        "  if not (w and b and r): continue\n"
        "  s={'1-0':(1,0),'0-1':(0,1),'1/2-1/2':(0.5,0.5)}.get(r.group(1))\n"
        "  if s is None: continue\n"
        "  p[w.group(1)]+=s[0]; p[b.group(1)]+=s[1]; n[w.group(1)]+=1; n[b.group(1)]+=1\n"
        "for k in sorted(n): print(k, '%.1f/%d' % (p[k], n[k]))\n";
    std::ofstream(folder / "points.py") << script;
    std::map<std::string, std::string> counted;
    std::istringstream lines(RunCommand(std::string(ZH_PYTHON3) + " " + (folder / "points.py").string() + " " +
                                        pgn.string()));
    for (std::string name, score; lines >> name >> score;) counted[name] = score;
    EXPECT_EQ(counted.size(), 4u);
    EXPECT_EQ(TableScores(table, titles), counted) << table;

    // 10: another file, whose dialog is only confirmed.
    p.services.fileDialogAnswers.push_back(Chosen(other));
    OnNextModal<ModalENGTOURN>([](ModalENGTOURN& d) { d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click(); });
    QTest::keyClick(p.window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(p.services.fileDialogRequests.back().IsSave());
    ASSERT_NE(Held(), nullptr);
    EXPECT_EQ(Held()->path, other);
  });

  // The settings file keeps the tournament, as Python's configparser reads it.
  std::ofstream(folder / "ini.py") << "import configparser,sys\n"
                                      "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
                                      "c.optionxform=str\n"
                                      "c.read(sys.argv[1],encoding='latin-1')\n"
                                      "print([c[s]['EngTourn'] for s in c.sections() if 'EngTourn' in c[s]][0])\n";
  const fs::path ini = folder / "zelkohome" / "Z5.ini";
  ASSERT_TRUE(fs::exists(ini));
  std::string kept = RunCommand(std::string(ZH_PYTHON3) + " " + (folder / "ini.py").string() + " " + ini.string());
  while (!kept.empty() && kept.back() == '\n') kept.pop_back();
  EXPECT_EQ(kept, other.string());

  // The next start: 11 opens the kept tournament, which plays its game.
  p.Run([&] {
    RealTimeTicks clock(p.services.ticks);
    std::vector<std::string> shown;
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
      for (int i = 0; i < d.Participants()->count(); ++i) shown.push_back(d.Participants()->item(i)->text().toStdString());
      d.ButtonAt(ModalENGTOURN::kPlay)->click();
    });
    QTest::keyClick(p.window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown, (std::vector<std::string>{"Alpha", "Rnd"}));
    EngineTournament* t = Held();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->path, other);
    ASSERT_EQ(t->played.size(), 1u);
    EXPECT_EQ(t->complete, 1);
    const auto games = TournamentGames(*t);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_GT(GameCursor(games[0].get()).LineEnd(), 0);
    EXPECT_EQ(games[0]->header.GetResult(), t->played[0].result);
  });
}

// The same when the tournament was started by its key: Ctrl+Shift+O (open a
// tournament), and after a restart Ctrl+Shift+H (the kept tournament's next game). F12,
// then Alt+F4 and Ctrl+Q, say once how it is stopped; Escape stops it.
TEST_F(TournamentProgram, AKeyTheTournamentStartedByItsKeyDoesNotTakeSaysHowToStopIt) {
  const fs::path folder = p.config.folder.path();
  fs::copy_file(folder / "Engines" / "Random.eng", folder / "Engines" / "Rover.eng");
  const fs::path file = folder / "keyed.trn";
  {
    EngineTournament keyed(file);
    EngineSpec a, b;
    a.path = "Random.eng", a.title = a.name = "Random";
    b.path = "Rover.eng", b.title = b.name = "Rover";
    ASSERT_TRUE(keyed.AddParticipant(a) && keyed.AddParticipant(b));
    keyed.cycles = 2;
    keyed.blitz[0] = TimePeriod{300, 5, 1000, 3};
    ASSERT_TRUE(keyed.Write());
  }
  const std::string hint = "A process is running: Esc or the stop button ends it.";
  for (const Qt::Key key : {Qt::Key_O, Qt::Key_H}) {
    SCOPED_TRACE(key == Qt::Key_O ? "Ctrl+Shift+O" : "Ctrl+Shift+H");
    p.Run([&] {
      RealTimeTicks clock(p.services.ticks);
      Services dialogs;
      dialogs.fileDialogs = &p.services;
      ScopedServices scripted(dialogs);
      p.services.fileDialogAnswers.push_back(Chosen(file));
      std::vector<std::string> lines;
      bool done = false;
      QTimer watch;
      watch.setInterval(5);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (done || !p.app->Tournament()->IsRunning() || p.game->Cursor().Ply() < 1) return;
        done = true;
        p.window->ShowMessageLine("game");
        QTest::keyClick(p.window, Qt::Key_F12);
        lines.push_back(p.window->MessageLine());
        p.window->ShowMessageLine("game");
        QTest::keyClick(p.window, Qt::Key_F4, Qt::AltModifier);
        QTest::keyClick(p.window, Qt::Key_Q, Qt::ControlModifier);
        lines.push_back(p.window->MessageLine());
        QTest::keyClick(p.window, Qt::Key_Escape);
      });
      OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
        watch.start();
        d.ButtonAt(ModalENGTOURN::kPlay)->click();
      });
      QTest::keyClick(p.window, key, Qt::ControlModifier | Qt::ShiftModifier);
      watch.stop();
      EXPECT_TRUE(done);
      EXPECT_EQ(lines, (std::vector<std::string>{hint, "game"}));
      EXPECT_FALSE(p.app->Tournament()->IsRunning());
      ASSERT_NE(Held(), nullptr);
      EXPECT_EQ(Held()->path, file);
    });
  }
}

}  // namespace
}  // namespace zh::test

namespace zh::test {
namespace {

// Ctrl+Shift+O on a tournament file that cannot grow (a full disk): the changed
// Title is not kept, and a box says so with the cause and the file; the file stays
// as it was. With room again the same change is kept, with no box.
TEST_F(TournamentProgram, AChangeThatCannotBeWrittenToTheTournamentFileIsSaidWithItsCause) {
  const fs::path folder = p.config.folder.path();
  const fs::path file = folder / "t.trn";
  p.Run([&] {
    Services dialogs;
    dialogs.fileDialogs = &p.services;
    ScopedServices scripted(dialogs);
    p.services.fileDialogAnswers.push_back(Chosen(folder / "t"));
    OnNextModal<ModalENGTOURN>([](ModalENGTOURN& d) {
      AddParticipants(d, {{"Random.eng", "Random"}, {"ZelkoA.eng", "ZelkoA"}});
      d.ControlAs<QLineEdit>(ControlKind::Edit, 1)->setText("First title");
      d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
    });
    p.window->OnMenuCommand(9);
    ASSERT_TRUE(fs::exists(file));
    std::ifstream in(file, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(before.find("Title=First title"), std::string::npos) << before;

    const auto changeTitle = [&](const std::string& title, bool full) {
      p.services.calls.clear();
      p.services.fileDialogAnswers.push_back(Chosen(file));
      std::unique_ptr<ScopedFileSizeLimit> limit;
      OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
        d.ControlAs<QLineEdit>(ControlKind::Edit, 1)->setText(QString::fromStdString(title));
        if (full) {
          limit = std::make_unique<ScopedFileSizeLimit>(16);
          ASSERT_TRUE(limit->Active());
        }
        d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
      });
      QTest::keyClick(p.window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
      limit.reset();
    };
    changeTitle("Second title", true);
    EXPECT_EQ(p.services.CallsStartingWith("ErrorBox"),
              std::vector<std::string>{"ErrorBox: " + GetMessageText(msg::M_SETTINGS_FILE_NOT_WRITTEN) + "\n" +
                                       GetMessageText(msg::M_FILE_NO_SPACE) + ": " + file.string()});
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);

    changeTitle("Third title", false);
    EXPECT_EQ(p.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{});
    std::ifstream after(file, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
    EXPECT_NE(kept.find("Title=Third title"), std::string::npos) << kept;
  });
}

// A brand-new tournament has no schedule to start afresh: its first Play (two random
// movers, stopped with Escape once their game is under way) warns of nothing of the
// kind and writes the schedule. Changed after that, the tournament warns that it
// starts afresh.
TEST_F(TournamentProgram, OnlyAScheduledTournamentWarnsThatItStartsAfresh) {
  const fs::path folder = p.config.folder.path();
  fs::copy_file(folder / "Engines" / "Random.eng", folder / "Engines" / "Rover.eng");
  const std::string afresh = "WarningBox: Tournament modified, starting afresh.";
  p.Run([&] {
    RealTimeTicks clock(p.services.ticks);
    Services dialogs;
    dialogs.fileDialogs = &p.services;
    ScopedServices scripted(dialogs);
    p.services.fileDialogAnswers.push_back(Chosen(folder / "fresh"));
    // Escape once the first game has its first move: the run stops there.
    bool escaped = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (escaped || !p.app->Tournament()->IsRunning() || p.game->Cursor().Ply() < 1) return;
      escaped = true;
      QTest::keyClick(p.window, Qt::Key_Escape);
    });
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
      AddParticipants(d, {{"Random.eng", "Random"}, {"Rover.eng", "Rover"}});
      d.Cycles()->setValue(1);
      d.Working().blitz[0] = TimePeriod{300, 5, 1000, 3};
      d.Working().timeControlType = 0;
      watch.start();
      d.ButtonAt(ModalENGTOURN::kPlay)->click();
    });
    p.window->OnMenuCommand(9);
    watch.stop();
    EXPECT_TRUE(escaped);
    ASSERT_NE(Held(), nullptr);
    EXPECT_EQ(Held()->count, 2);
    EXPECT_EQ(Held()->created, 1);
    EXPECT_EQ(p.services.CallsStartingWith(afresh), std::vector<std::string>{});

    // Opened again and given a third participant: the written schedule goes.
    p.services.fileDialogAnswers.push_back(Chosen(folder / "fresh.trn"));
    OnNextModal<ModalENGTOURN>([](ModalENGTOURN& d) {
      AddParticipants(d, {{"ZelkoA.eng", "ZelkoA"}});
      d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
    });
    p.window->OnMenuCommand(10);
    ASSERT_NE(Held(), nullptr);
    EXPECT_EQ(Held()->count, 3);
    EXPECT_EQ(Held()->created, 0);
    EXPECT_EQ(p.services.CallsStartingWith(afresh), std::vector<std::string>{afresh});
  });
}

TEST_F(TournamentProgram, TheHumansNextGameIsPlayedInSeriousModeAndStoredInItsRecord) {
  const fs::path folder = p.config.folder.path();
  const fs::path file = folder / "club.trn";
  {
    // The user has Black in the only game: the engine moves first.
    EngineTournament club(file);
    EngineSpec engine, human;
    engine.path = "Random.eng", engine.title = engine.name = "Rnd";
    human.path = "human", human.title = human.name = "You";
    ASSERT_TRUE(club.AddParticipant(engine) && club.AddParticipant(human));
    ASSERT_TRUE(club.Write());
  }
  p.Run([&] {
    RealTimeTicks clock(p.services.ticks);
    Services dialogs;
    dialogs.fileDialogs = &p.services;
    ScopedServices scripted(dialogs);
    p.services.fileDialogAnswers.push_back(Chosen(file));
    bool nextGameEnabled = false;
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
      nextGameEnabled = d.ButtonAt(ModalENGTOURN::kNextGame)->isEnabled();
      d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
    });
    p.window->OnMenuCommand(10);
    EXPECT_TRUE(nextGameEnabled);
    EXPECT_FALSE(p.window->SeriousMode());

    QTest::keyClick(p.window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EngineTournament* t = Held();
    ASSERT_NE(t, nullptr);
    EXPECT_GT(t->currentGame, 0);
    EXPECT_TRUE(p.window->SeriousMode());
    EXPECT_EQ(p.window->Board()->IsFlipped(), 1);
    EXPECT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 1; }, std::chrono::seconds(30)));

    // The user resigns: the game goes into its scheduled record, won by White.
    const int record = t->currentGame;
    QTest::keyClick(p.window, Qt::Key_0, Qt::ControlModifier);
    TQFileDatabase* database = CurrentDatabaseManager()->OpenConfiguredDatabase(2);
    ASSERT_NE(database, nullptr);
    TQGame stored;
    ASSERT_EQ(database->ReadGame(record, stored, true), 0);
    CurrentDatabaseManager()->Release(database);
    EXPECT_EQ(stored.header.GetResult(), kWhiteWon);
    EXPECT_EQ(stored.header.white.LastName(), "Rnd");
    EXPECT_EQ(stored.header.black.LastName(), "You");
    EXPECT_GE(GameCursor(&stored).LineEnd(), 1);
  });
}

// The program starts with its default tree (the user's copy of the shipped one), and its
// window has looked a move up in it. The tournament's participants play from a tree
// chosen in its dialog: the shipped one, or the user's copy that the window has open,
// also under another spelling of its path; nothing says that it cannot be opened. A
// damaged tree is reported once and the games are played without it. Every game is
// played out and the program closes afterwards.
TEST_F(TournamentProgram, ParticipantsPlayFromTheTreeTheProgramHasOpen) {
  const fs::path folder = p.config.folder.path();
  const fs::path shipped = fs::path(ZH_DATA_DIR) / "General.ctg";
  ASSERT_TRUE(fs::exists(shipped));
  p.options.defaultBook.reset();
  InstallBookDialogs();
  const fs::path damaged = folder / "damaged" / "General.ctg";
  fs::create_directories(damaged.parent_path());
  for (const char* extension : {".ctg", ".ctb", ".cto"})
    fs::copy_file(fs::path(shipped).replace_extension(extension), fs::path(damaged).replace_extension(extension));
  fs::resize_file(damaged, 100);
  enum Tree { kShipped, kOwnCopy, kOwnCopyOtherwise, kDamaged };
  for (const Tree chosen : {kShipped, kOwnCopy, kOwnCopyOtherwise, kDamaged}) {
    SCOPED_TRACE(chosen);
    p.Run([&] {
      RealTimeTicks clock(p.services.ticks);
      Services dialogs;
      dialogs.fileDialogs = &p.services;
      ScopedServices scripted(dialogs);
      ASSERT_NE(p.engine->Book, nullptr);
      const fs::path open = p.engine->Book->FileName();
      EXPECT_EQ(open.filename(), "General.ctg");
      // The window's book is read: its files stay open.
      p.engine->Book->BookMove(p.game->Cursor().GetPosition());
      const fs::path tree = chosen == kShipped            ? shipped
                            : chosen == kOwnCopy          ? open
                            : chosen == kOwnCopyOtherwise ? open.parent_path() / "." / open.filename()
                                                          : damaged;
      p.services.fileDialogAnswers.push_back(Chosen(folder / ("t" + std::to_string(chosen))));
      p.services.fileDialogAnswers.push_back(Chosen(tree));
      OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
        AddParticipants(d, {{"ZelkoA.eng", "ZelkoA"}, {"ZelkoB.eng", "ZelkoB"}});
        d.ButtonAt(ModalENGTOURN::kBook)->click();
        d.Cycles()->setValue(1);
        d.Working().blitz[0] = TimePeriod{300, 5, 1000, 3};
        d.Working().timeControlType = 0;
        d.ButtonAt(ModalENGTOURN::kPlay)->click();
      });
      p.window->OnMenuCommand(9);
      EngineTournament* t = Held();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->complete, 1);
      ASSERT_EQ(t->played.size(), 1u);
      const auto games = TournamentGames(*t);
      ASSERT_EQ(games.size(), 1u);
      for (const auto& game : games) {
        // Played out, not stored without moves.
        EXPECT_GT(GameCursor(game.get()).LineEnd(), 4);
        EXPECT_NE(game->header.GetResult(), kNoResult);
      }
      const std::vector<std::string> said =
          chosen == kDamaged ? std::vector<std::string>{"ErrorBox: Cannot open\n" + damaged.string()}
                             : std::vector<std::string>{};
      EXPECT_EQ(p.services.CallsStartingWith("ErrorBox"), said);
      // The game window's engine has its own book back.
      ChessEngine* engine = EngineManager::Current()->Engine();
      ASSERT_TRUE(engine != nullptr && engine->Book != nullptr);
      EXPECT_EQ(engine->Book->FileName(), open.string());
    });
  }
}

// A participant's parameters are edited on its engine, loaded for the moment: their
// dialog bears the engine's name also when the engine, busy as it starts, tells it
// long after its start. The program's clock runs ten times faster than real time until
// the name is let out, 3 s of that clock after the engine's start, then with real time.
TEST_F(TournamentProgram, AParticipantsParametersBearTheNameOfAnEngineThatTellsItLate) {
  const fs::path folder = p.config.folder.path();
  fs::copy_file(fs::path(ZH_PARAM_FOLDER) / "Tuner.eng", folder / "Engines" / "Tuner.eng");
  const fs::path gate = folder / "name_gate";
  setenv("ZH_STUB_NAME_GATE", gate.c_str(), 1);
  const auto openGate = [&] { std::ofstream(gate).put('\n'); };
  bool opened = false;
  std::string title;
  p.Run([&] {
    uint64_t started = 0;
    auto last = std::chrono::steady_clock::now();
    QTimer clock;
    clock.setInterval(5);
    QObject::connect(&clock, &QTimer::timeout, [&] {
      const auto now = std::chrono::steady_clock::now();
      const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
      last = now;
      p.services.ticks += opened ? static_cast<uint64_t>(real) : 50;
      if (opened) return;
      const EngineTable* table = EngineTable::Current();
      for (int i = 0; table != nullptr && started == 0 && i < table->Count(); ++i) {
        const EngineInstance* engine = table->GetInstance(i);
        if (engine->GetPath().ends_with("Tuner.eng") && engine->StartResultReceived()) started = p.services.ticks;
      }
      if (started != 0 && p.services.ticks >= started + 3000) {
        openGate();
        opened = true;
      }
    });
    clock.start();
    Services dialogs;
    dialogs.fileDialogs = &p.services;
    ScopedServices scripted(dialogs);
    p.services.fileDialogAnswers.push_back(Chosen(folder / "tuning"));
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
      OnNextModal<ModalENGSPEC>([&](ModalENGSPEC& participant) {
        EngineSpec picked;
        picked.path = "Tuner.eng";
        participant.SetSpec(picked);
        OnNextModal<ModalEngParams>([&](ModalEngParams& params) {
          title = params.windowTitle().toStdString();
          params.reject();
        });
        participant.ControlAs<QPushButton>(ControlKind::PushButton, 3)->click();
        participant.reject();
      });
      d.ButtonAt(ModalENGTOURN::kAddEngine)->click();
      d.reject();
    });
    p.window->OnMenuCommand(9);
  });
  openGate();  // also where the name was not waited for: the engine ends only after it
  unsetenv("ZH_STUB_NAME_GATE");
  EXPECT_TRUE(opened);
  EXPECT_EQ(title, "Parameters: Tuner 1.0: Pro");
}


// Two participants of one engine module, each with a hash size of its own, and a third:
// a round robin at 1 s + 0.01 s. The module runs one engine in the program, which
// plays both sides of their game, each side's moves with that side's hash size; every
// game of the crosstable is played and stored, and nothing is said.
TEST_F(TournamentProgram, TwoParticipantsOfOneModulePlayEachOtherWithTheirOwnSettings) {
  const fs::path folder = p.config.folder.path();
  p.Run([&] {
    RealTimeTicks clock(p.services.ticks);
    Services dialogs;
    dialogs.fileDialogs = &p.services;
    ScopedServices scripted(dialogs);
    p.services.fileDialogAnswers.push_back(Chosen(folder / "shared"));
    // The hash sizes that the engine holds while each side of the shared game moves.
    std::map<int, std::set<int32_t>> hashBySide;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      const std::string& white = p.game->Game().header.white.LastName();
      const std::string& black = p.game->Game().header.black.LastName();
      if (!white.starts_with("Zelko") || !black.starts_with("Zelko")) return;
      EngineTable* table = EngineTable::Current();
      ChessEngine* mover = EngineManager::Current() ? EngineManager::Current()->Engine() : nullptr;
      if (!table || !mover || !mover->Searching) return;
      for (int i = 0; i < table->Count(); ++i)
        if (EngineInstance* e = table->GetInstance(i); e && e->GetPath().ends_with("ZelkoA.eng") && mover->Slots[1] == e)
          hashBySide[p.game->IsBlackToMove() ? 1 : 0].insert(e->WantedHashKb());
    });
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
      AddParticipants(d, {{"ZelkoA.eng", "ZelkoA"}, {"ZelkoA.eng", "Zelko1MB"}, {"Random.eng", "Random"}});
      d.Working().participants[0].hash = 2048;
      d.Working().participants[1].hash = 1024;
      d.Cycles()->setValue(1);
      d.Working().blitz[0] = TimePeriod{100, 1, 1000, 3};
      d.Working().timeControlType = 0;
      watch.start();
      d.ButtonAt(ModalENGTOURN::kPlay)->click();
    });
    p.window->OnMenuCommand(9);
    watch.stop();
    EngineTournament* t = Held();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->complete, 1);
    EXPECT_EQ(t->played.size(), 3u);
    EXPECT_EQ(p.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{});
    const auto games = TournamentGames(*t);
    ASSERT_EQ(games.size(), 3u);
    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto& game : games) {
      EXPECT_GT(GameCursor(game.get()).LineEnd(), 0);
      EXPECT_NE(game->header.GetResult(), kNoResult);
      pairs.insert({game->header.white.LastName(), game->header.black.LastName()});
    }
    EXPECT_EQ(pairs.size(), 3u);
    // Each side's moves with its own hash size (white and black by the schedule).
    std::string whiteTitle, blackTitle;
    for (const auto& [white, black] : pairs)
      if (white.starts_with("Zelko") && black.starts_with("Zelko")) whiteTitle = white, blackTitle = black;
    ASSERT_FALSE(whiteTitle.empty());
    const auto hashOf = [](const std::string& title) { return std::set<int32_t>{title == "ZelkoA" ? 2048 : 1024}; };
    EXPECT_EQ(hashBySide[0], hashOf(whiteTitle));
    EXPECT_EQ(hashBySide[1], hashOf(blackTitle));
  });
}

// While a tournament plays, a key that it does not take (F12, Alt+F4) says once how
// the tournament is stopped; Escape stops it.
TEST_F(TournamentProgram, AKeyTheRunningTournamentDoesNotTakeSaysHowToStopIt) {
  const fs::path folder = p.config.folder.path();
  fs::copy_file(folder / "Engines" / "Random.eng", folder / "Engines" / "Rover.eng");
  const std::string hint = "A process is running: Esc or the stop button ends it.";
  p.Run([&] {
    RealTimeTicks clock(p.services.ticks);
    Services dialogs;
    dialogs.fileDialogs = &p.services;
    ScopedServices scripted(dialogs);
    p.services.fileDialogAnswers.push_back(Chosen(folder / "keys"));
    std::vector<std::string> lines;
    bool done = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (done || !p.app->Tournament()->IsRunning() || p.game->Cursor().Ply() < 1) return;
      done = true;
      QTest::keyClick(p.window, Qt::Key_F12);
      lines.push_back(p.window->MessageLine());
      p.window->ShowMessageLine("game");
      QTest::keyClick(p.window, Qt::Key_F4, Qt::AltModifier);
      lines.push_back(p.window->MessageLine());
      QTest::keyClick(p.window, Qt::Key_Escape);
    });
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
      AddParticipants(d, {{"Random.eng", "Random"}, {"Rover.eng", "Rover"}});
      d.Cycles()->setValue(1);
      d.Working().blitz[0] = TimePeriod{300, 5, 1000, 3};
      d.Working().timeControlType = 0;
      watch.start();
      d.ButtonAt(ModalENGTOURN::kPlay)->click();
    });
    p.window->OnMenuCommand(9);
    watch.stop();
    EXPECT_TRUE(done);
    EXPECT_EQ(lines, (std::vector<std::string>{hint, "game"}));
    EXPECT_FALSE(p.app->Tournament()->IsRunning());
  });
}

}  // namespace
}  // namespace zh::test

namespace zh::test {
namespace {

// A gauntlet of the two shipped modules, Pelta B22 against two participants of
// ZelkoHome2, two cycles at 1 s + 0.01 s: stopped with Escape in its second game, the
// program closed and started again, Play of the kept tournament plays the games left.
// Every scheduled game is stored once with its result, its pairing and its opening's
// code, none more is appended, and the crosstable scores them.
TEST_F(TournamentProgram, AGauntletStoppedInItsSecondGameEndsAfterARestartWithEveryGameOnce) {
  const fs::path folder = p.config.folder.path();
  int firstGame = 0, lastGame = 0, playedBefore = 0;
  p.Run([&] {
    RealTimeTicks clock(p.services.ticks);
    Services dialogs;
    dialogs.fileDialogs = &p.services;
    ScopedServices scripted(dialogs);
    p.services.fileDialogAnswers.push_back(Chosen(folder / "gauntlet"));
    bool escaped = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      EngineTournament* t = Held();
      if (escaped || !t || !p.app->Tournament()->IsRunning() || t->played.size() != 1 || p.game->Cursor().Ply() < 4)
        return;
      escaped = true;
      QTest::keyClick(p.window, Qt::Key_Escape);
    });
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
      AddParticipants(d, {{ZH_PELTA_MODULE, "Pelta"}, {"ZelkoA.eng", "Zelko"}, {"ZelkoA.eng", "Zelko1MB"}});
      d.Working().participants[2].hash = 1024;
      d.Gauntlet()->click();
      d.Cycles()->setValue(2);
      d.Working().blitz[0] = TimePeriod{100, 1, 1000, 3};
      d.Working().timeControlType = 0;
      watch.start();
      d.ButtonAt(ModalENGTOURN::kPlay)->click();
    });
    p.window->OnMenuCommand(9);
    watch.stop();
    EXPECT_TRUE(escaped);
    EngineTournament* t = Held();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, EngineTournament::kGauntlet);
    EXPECT_EQ(t->complete, 0);
    firstGame = t->firstGame, lastGame = t->lastGame;
    playedBefore = static_cast<int>(t->played.size());
    EXPECT_EQ(playedBefore, 1);
    EXPECT_EQ(lastGame - firstGame + 1, 4);
    EXPECT_EQ(p.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{});
  });

  p.Run([&] {
    RealTimeTicks clock(p.services.ticks);
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) { d.ButtonAt(ModalENGTOURN::kPlay)->click(); });
    QTest::keyClick(p.window, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EngineTournament* t = Held();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->path, folder / "gauntlet.trn");
    EXPECT_EQ(t->complete, 1);
    EXPECT_EQ(t->firstGame, firstGame);
    EXPECT_EQ(t->lastGame, lastGame);
    EXPECT_EQ(static_cast<int>(t->played.size()), 4 - playedBefore);
    EXPECT_EQ(p.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{});
    const auto games = TournamentGames(*t);
    ASSERT_EQ(games.size(), 4u);
    // The gauntlet's order: the first participant black in the first cycle, white in
    // the second.
    const std::vector<std::pair<std::string, std::string>> schedule = {
        {"Zelko", "Pelta"}, {"Zelko1MB", "Pelta"}, {"Pelta", "Zelko"}, {"Pelta", "Zelko1MB"}};
    for (size_t k = 0; k < games.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_GT(GameCursor(games[k].get()).LineEnd(), 0);
      EXPECT_NE(games[k]->header.GetResult(), kNoResult);
      EXPECT_EQ(std::make_pair(games[k]->header.white.LastName(), games[k]->header.black.LastName()), schedule[k]);
      // Stored with its opening's code, as a match game is.
      EXPECT_GE(games[k]->header.GetEco(), 128);
    }
    TQFileDatabase* database = CurrentDatabaseManager()->OpenConfiguredDatabase(2);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->GetCount(), lastGame);  // nothing appended after the schedule

    CurrentDatabaseManager()->Release(database);

    // The crosstable of the tournament's games: Pelta's two pairings, two games each,
    // scored as the stored results score them.
    std::string table;
    OnNextModal<TableDialog>([&](TableDialog& d) {
      table = d.Table() ? d.Table()->WriteText(true) : std::string();
      d.CloseButton().click();
    });
    ShowCrosstableFromTheDialog(folder / "gauntlet.trn");
    std::map<std::string, double> stored;
    for (const auto& game : games) {
      const double white = game->header.GetResult() == kWhiteWon ? 1 : game->header.GetResult() == kDraw ? 0.5 : 0;
      stored[game->header.white.LastName() == "Pelta" ? game->header.black.LastName() : game->header.white.LastName()] +=
          game->header.white.LastName() == "Pelta" ? white : 1 - white;
    }
    std::map<std::string, double> shown;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string first, dash, opponent, sep;
      double pelta = -1, other = -1;
      if (words >> first >> dash >> opponent >> pelta >> sep >> other && first == "Pelta") {
        EXPECT_EQ(pelta + other, 2.0) << line;
        shown[opponent] = pelta;
      }
    }
    EXPECT_EQ(shown, stored) << table;
  });
}

// A positions database of set-up positions (a mate for White, a mate for Black to
// move); Alt+C, "Positions from database...", OK: each match game starts from its
// position and is stored with it, and the match's stop button goes with the match.
// Then a round robin of two engines in the same run: while its game is played the bar
// holds the tournament's two buttons only, the board turned for the user's last game
// with Black shows the engines' game from White's side, the match's stop reaches no
// tournament game, and the game is stored; its buttons go when it ends.
TEST_F(TournamentProgram, AMatchFromSetUpPositionsThenATournamentEachJobWithItsOwnButtons) {
  const fs::path folder = p.config.folder.path();
  const std::vector<std::string> fens = {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
                                         "3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1"};
  {
    TqgDatabase positions((folder / "positions").string(), true);
    for (const std::string& fen : fens) {
      TQGame game;
      game.body.SetSetUpStart(ParseFenForTest(fen), 1);
      ASSERT_EQ(positions.AppendGame(game), 0);
    }
    positions.FlushAll();
  }
  p.Run([&] {
    Services dialogs;
    dialogs.fileDialogs = &p.services;
    ScopedServices scripted(dialogs);
    p.services.fileDialogAnswers.push_back(Chosen(folder / "positions.tqh"));
    OnNextModal<ModalDialogCOMP_COMP>([&](ModalDialogCOMP_COMP& dialog) {
      dialog.ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();
      dialog.accept();
    });
    p.Key(Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(ToolCells(), std::vector<int>{});
    TQFileDatabase* matches = CurrentDatabaseManager()->OpenConfiguredDatabase(1);
    ASSERT_NE(matches, nullptr);
    ASSERT_EQ(matches->GetCount(), 4);
    for (int n = 1; n <= matches->GetCount(); ++n) {
      SCOPED_TRACE(n);
      TQGame stored;
      ASSERT_EQ(matches->ReadGame(n, stored, true), 0);
      const int from = (stored.header.GetRound() - 1) / 2;
      ASSERT_TRUE(stored.body.IsSetUp());
      EXPECT_TRUE(stored.body.start.start.position == ParseFenForTest(fens[static_cast<size_t>(from)]));
      // Each a mate in one for the side to move.
      EXPECT_EQ(GameCursor(&stored).LineEnd(), 1);
      EXPECT_EQ(stored.header.GetResult(), from == 0 ? kWhiteWon : kBlackWon);
    }
    CurrentDatabaseManager()->Release(matches);

    RealTimeTicks clock(p.services.ticks);
    p.services.fileDialogAnswers.push_back(Chosen(folder / "pair"));
    std::vector<int> duringGame;
    bool seen = false;
    // The board turned as the user's last game with Black left it.
    ASSERT_NE(p.window->Board(), nullptr);
    p.window->Board()->SetFlipped(1);
    int flippedDuringGame = -1;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (seen || !p.app->Tournament()->IsRunning() || p.game->Cursor().Ply() < 4) return;
      seen = true;
      duringGame = ToolCells();
      flippedDuringGame = p.window->Board()->IsFlipped();
      // What a button of the match calls, pressed while the tournament plays.
      p.game->OnMatchStopButton();
    });
    OnNextModal<ModalENGTOURN>([&](ModalENGTOURN& d) {
      AddParticipants(d, {{"ZelkoA.eng", "ZelkoA"}, {"ZelkoB.eng", "ZelkoB"}});
      d.Cycles()->setValue(1);
      d.Working().blitz[0] = TimePeriod{200, 2, 1000, 3};
      d.Working().timeControlType = 0;
      watch.start();
      d.ButtonAt(ModalENGTOURN::kPlay)->click();
    });
    p.window->OnMenuCommand(9);
    watch.stop();
    EXPECT_TRUE(seen);
    EXPECT_EQ(duringGame, (std::vector<int>{kFirstToolButton, kFirstToolButton + 1}));
    EXPECT_EQ(flippedDuringGame, 0);
    EngineTournament* t = Held();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->complete, 1);
    ASSERT_EQ(t->played.size(), 1u);
    const auto games = TournamentGames(*t);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_GE(GameCursor(games[0].get()).LineEnd(), 4);
    EXPECT_NE(games[0]->header.GetResult(), kNoResult);
    EXPECT_EQ(ToolCells(), std::vector<int>{});
  });
}

}  // namespace
}  // namespace zh::test
