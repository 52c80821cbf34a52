// The analysis jobs over a headless program: the engine fixture's table and inbox, an
// engine manager with one engine object, the game manager's game, a recording host
// and coach, and copies of the table engine in a folder of the test's own (so that
// tests running side by side do not share a table or a log).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/jobs/analysis_host.h"
#include "analysis/analysis_params.h"
#include "shell/shell_hooks.h"
#include "core/rules/fen.h"
#include "core/rules/position.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/move_tree.h"
#include "database/game_test_util.h"
#include "engines/chess_engine.h"
#include "engines/engine_fixture.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/game/game_manager.h"

namespace zh::test {

class RecordingCoach : public CoachHooks {
 public:
  bool SetTimeBasedChoice(bool on) override {
    const bool old = timeBased;
    timeBased = on;
    return old;
  }
  bool timeBased = true;
};

// The first four fields of the position's FEN, as the table engine keys its rows.
inline std::string TableKey(const Position& position) {
  StartRecord record;
  record.start.position = position;
  std::istringstream fields(FormatFen(record));
  std::string a, b, c, d;
  fields >> a >> b >> c >> d;
  return a + " " + b + " " + c + " " + d;
}

// The positions of a game given as coordinate moves, from the start.
inline std::vector<Position> Positions(const std::string& moves) {
  std::vector<Position> list{Position()};
  std::istringstream in(moves);
  std::string token;
  while (in >> token) {
    int from = 0, to = 0, promotion = 0;
    ParseCoordinates(token, from, to, promotion);
    Position next = list.back();
    next.MakeMoveSquares(from, to, promotion);
    list.push_back(next);
  }
  return list;
}

// A row of the table: the score for the side to move, the engine's line, depth, nodes.
struct TableRow {
  int score = 0;
  std::string line;
  int depth = 10;
  long long nodes = 1000;
  std::string second;  // "cp <score> <moves>" of a second line, when given
  bool mate = false;
};

class JobTest : public EngineTest {
 protected:
  JobTest() {
    folder = std::filesystem::temp_directory_path() /
             ("zh_jobs_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    pool.CreateSession();
    manager = std::make_unique<EngineManager>(token);
    manager->SetEngine(pool.GetSession(0));
    manager->SetEnginesFolder(folder.string());
    game.settings.enginePlays = 0;
  }
  ~JobTest() override {
    Engine().Shutdown();
    manager.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  ChessEngine& Engine() { return *pool.GetSession(0); }
  GameCursor& Cursor() { return game.Cursor(); }

  // A copy of the table engine under `name` with its table (and no searches logged).
  std::string MakeEngine(const std::string& name, const std::string& table) {
    const std::filesystem::path path = folder / (name + ".eng");
    // A loaded module's file is never written over: the engine reads its new table
    // at its next search.
    if (!std::filesystem::exists(path))
      std::filesystem::copy_file(std::filesystem::path(ZH_TABLE_FOLDER) / "TableA.eng", path);
    std::ofstream(path.string() + ".lines") << table;
    std::filesystem::remove(path.string() + ".log");
    return path.string();
  }
  EngineInstance* AttachEngine(const std::string& path) {
    EngineInstance* instance = Load(path);
    if (instance != nullptr) {
      EXPECT_TRUE(WaitFor([&] { return !instance->GetName().empty(); }));
      Engine().AttachEngine(instance);
    }
    return instance;
  }
  // The searches the engine received: one row each.
  std::vector<std::string> SearchLog(const std::string& path) {
    std::ifstream in(path + ".log");
    std::vector<std::string> rows;
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
  }

  // The table text for the positions of `moves`: row i for the position at ply i.
  static std::string Table(const std::string& moves, const std::vector<TableRow>& rows) {
    const std::vector<Position> positions = Positions(moves);
    std::string text;
    for (size_t i = 0; i < rows.size() && i < positions.size(); ++i) {
      const TableRow& r = rows[i];
      text += TableKey(positions[i]) + " | * | " + std::to_string(r.depth) + " " + std::to_string(r.nodes) + " | " +
              (r.mate ? "mate " : "cp ") + std::to_string(r.score) + " " + r.line;
      if (!r.second.empty()) text += " | " + r.second;
      text += "\n";
    }
    return text;
  }

  void NewGame(const std::string& moves) {
    game.NewGame();
    Enter(Cursor(), moves);
  }

  // The moves of a line with their symbols <move/position>, comments before in
  // angle brackets and after in braces, [Q] for a question, variations in parentheses.
  static std::string Dump(const MoveLine& line) {
    std::string out;
    for (const GameMove& m : line) {
      if (!out.empty()) out += ' ';
      const MoveSymbols symbols = GetSymbols(m);
      if (m.annotations) {
        const std::string& before = m.annotations->GetTextBefore(kAllLanguages);
        if (!before.empty()) out += "<" + before + "> ";
      }
      out += UciOf(m);
      if (symbols.move) out += "!" + std::to_string(symbols.move);
      if (m.annotations) {
        const std::string& after = m.annotations->GetTextAfter(kAllLanguages);
        if (!after.empty()) out += " {" + after + "}";
        if (m.annotations->GetTraining() != nullptr) out += " [Q]";
      }
      if (m.variations)
        for (int i = 0; i < m.variations->Count(); ++i) out += " (" + Dump(*m.variations->GetLine(i)) + ")";
    }
    return out;
  }
  static std::string UciOf(const GameMove& m) {
    std::string s = SquareName(m.from) + SquareName(m.to);
    if (m.promotion >= 2 && m.promotion <= 5) s += "??qnbr"[m.promotion];
    return s;
  }
  std::string Dump() { return Dump(game.Game().body.mainLine); }

  EnginePool pool;
  std::unique_ptr<EngineManager> manager;
  GameManager game;
  RecordingAnalysisHost host;
  RecordingCoach coach;
  ScopedHooks coachHooks{ShellHooks{.coach = &coach}};
  BlunderCheckParams params;
  std::filesystem::path folder;
};

}  // namespace zh::test
