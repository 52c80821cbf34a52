// The mate problem run against real searches: stockfish through the bridge as the
// mate engine ("mate1.eng"), checked by stockfish and pgn-extract; and the scripted
// stub ("mate2.eng") for the one-sided kinds, stops and an engine that ends.
#include "app/mate_solver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell/shell_hooks.h"
#include "app/temp_folder.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/pgn/pgn_writer.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_fixture.h"
#include "support/pgn_corpus.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

std::string SolverFolder() { return std::string(ZH_BRIDGE_FOLDER) + "/solver/"; }

// Records the level of every search the engine object starts.
struct SearchLog {
  std::vector<std::pair<int, int>> searches;  // mode, depth
  int32_t OnStart(std::intptr_t engine) {
    const auto& e = *reinterpret_cast<ChessEngine*>(engine);
    searches.emplace_back(e.Block().mode, e.Block().depth);
    return 0;
  }
};

class MateSolverTest : public test::EngineTest {
 protected:
  MateSolverTest() { cursor.callbacks[kVariationChoice].Clear(); }
  ~MateSolverTest() override { unsetenv("ZH_BRIDGE_NEW_GAME"); }

  void SetStart(const char* fen) {
    game.body.SetSetUpStart(test::ParseFenForTest(fen), 1);
    cursor.ToStartPosition();
  }

  EngineInstance* LoadMateEngine(const char* file) {
    // Every search of the bridge starts afresh, so that its mates are the shortest.
    setenv("ZH_BRIDGE_NEW_GAME", "1", 1);
    EngineInstance* mate = Load(SolverFolder() + file);
    if (mate != nullptr) {
      engine.SetSlot(kMateSlot, mate);
      engine.BindInstance(mate);
    }
    return mate;
  }

  void Run(int type, int depth) {
    MateSolver solver(&engine, [this] { ++refreshes; });
    solver.Run(cursor, type, depth);
    stopped = solver.Stopped();
  }

  // The root moves of the solution tree: the line's move at the start and its
  // variations.
  std::vector<GameMove> RootMoves() {
    std::vector<GameMove> moves;
    const GameMove* first = cursor.GetMove(0);
    if (first == nullptr || first->IsEmpty()) return moves;
    moves.push_back(*first);
    const GameMove* holder = cursor.GetVariationsAt(0);
    if (holder != nullptr && holder->variations != nullptr)
      for (int i = 0; i < holder->variations->Count(); ++i)
        moves.push_back(*holder->variations->GetLine(i)->GetMove(0));
    return moves;
  }

  ChessEngine engine;
  TQGame game;
  GameCursor cursor{&game};
  int refreshes = 0;
  bool stopped = false;
  test::TempFolder temp;
};

int CountGames(const std::string& pgn) {
  int n = 0;
  for (size_t at = pgn.find("[Event "); at != std::string::npos; at = pgn.find("[Event ", at + 1)) ++n;
  return n;
}

struct Problem {
  const char* fen;
  int moves;
};

// Composed mates in 2 and in 3; each is checked below to be no shorter.
const Problem kProblems[] = {
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2},
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2},
    {"k7/8/8/3K4/8/8/8/7R w - - 0 1", 3},
    {"7k/8/8/4K3/8/8/8/R7 w - - 0 1", 3},
};

// The mate distance stockfish reports for `go mate n` (searchmoves: only that move);
// 0 when it finds none.
int StockfishMate(test::UciEngine& sf, const std::string& fen, int n, const std::string& only = {}) {
  sf.Send("ucinewgame");
  sf.Sync();
  sf.SetPosition(fen);
  sf.Send("go mate " + std::to_string(n) + (only.empty() ? "" : " searchmoves " + only));
  const auto lines = sf.ReadUntil("bestmove", std::chrono::seconds(60));
  int found = 0;
  if (!lines) return 0;
  for (const std::string& line : *lines) {
    const size_t at = line.find(" score mate ");
    if (at != std::string::npos) found = std::atoi(line.c_str() + at + 12);
  }
  return found;
}

TEST_F(MateSolverTest, DirectMatesAreTreesOfLegalMatingLinesThatStockfishConfirms) {
  ASSERT_NE(LoadMateEngine("mate1.eng"), nullptr);
  test::UciEngine sf;
  ASSERT_TRUE(sf.IsRunning());
  for (const Problem& p : kProblems) {
    SCOPED_TRACE(p.fen);
    // The problem is a mate in n and not in n - 1.
    ASSERT_EQ(StockfishMate(sf, p.fen, p.moves), p.moves);
    ASSERT_NE(StockfishMate(sf, p.fen, p.moves - 1), p.moves - 1);

    cursor.ClearGame();
    SetStart(p.fen);
    Run(MateSolver::kDirectMate, 2 * p.moves - 1);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(cursor.Ply(), 0);

    const std::string pgnPath = temp / "tree.pgn";
    std::ofstream(pgnPath) << RenderPgnGame(game);
    const std::string split = temp / "split.pgn", log = temp / "log.txt";
    test::RunCommand(std::string(ZH_PGN_EXTRACT) + " -s --splitvariants -o " + split + " -l " + log + " " +
                     pgnPath);
    std::ifstream splitIn(split), logIn(log);
    std::stringstream splitText, logText;
    splitText << splitIn.rdbuf();
    logText << logIn.rdbuf();
    EXPECT_EQ(logText.str().find("llegal"), std::string::npos) << logText.str();
    const int lines = CountGames(splitText.str());
    EXPECT_GT(lines, 0);
    const std::string mates =
        test::RunCommand(std::string(ZH_PGN_EXTRACT) + " -s --checkmate " + split + " 2>/dev/null");
    EXPECT_EQ(CountGames(mates), lines) << splitText.str();

    const std::vector<GameMove> roots = RootMoves();
    ASSERT_FALSE(roots.empty());
    for (const GameMove& root : roots) {
      const std::string uci = test::UciMove(MoveCode(root.from, root.to, root.kind, root.promotion));
      EXPECT_EQ(StockfishMate(sf, p.fen, p.moves, uci), p.moves) << uci;
    }
  }
}

TEST_F(MateSolverTest, ARootMateInOneEntersTheMateAndAsksNoDefence) {
  ASSERT_NE(LoadMateEngine("mate1.eng"), nullptr);
  SearchLog log;
  engine.SearchStartedLink = CallbackLink::Bind<SearchLog, &SearchLog::OnStart>(&log);
  SetStart("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  Run(MateSolver::kDirectMate, 3);
  ASSERT_EQ(cursor.LineEnd(), 1);
  EXPECT_EQ(cursor.GetMove(0)->from, 3 * 8 + 0);  // d1
  EXPECT_EQ(cursor.GetMove(0)->to, 3 * 8 + 7);    // d8
  EXPECT_EQ(RootMoves().size(), 1u);
  EXPECT_EQ(log.searches.size(), 1u);
}

TEST_F(MateSolverTest, DefencesAreAskedTwoPliesShorterAndTheAnswerIsAttachedInTheLastSlot) {
  ASSERT_NE(LoadMateEngine("mate1.eng"), nullptr);
  SearchLog log;
  engine.SearchStartedLink = CallbackLink::Bind<SearchLog, &SearchLog::OnStart>(&log);
  // Mate in 2: 1. Kb6 Kb8 2. Rh8#; the defender is not in check after Kb6.
  SetStart("k7/8/2K5/8/8/8/8/7R w - - 0 1");
  Run(MateSolver::kDirectMate, 3);
  ASSERT_GE(log.searches.size(), 2u);
  EXPECT_EQ(log.searches[0], std::make_pair(3, 3));
  EXPECT_EQ(log.searches[1], std::make_pair(3, 1));  // length 3 less 2
  const GameMove* key = cursor.GetMove(0);
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key->annotations, nullptr);
  const std::string text = key->annotations->GetTextAfter(7);
  // "…", the defence 1... Kb8 (in the notation's letters) and its score.
  EXPECT_TRUE(text.starts_with("\xE2\x80\xA6" "1...")) << text;
  EXPECT_TRUE(text.ends_with("b8 (#1)")) << text;
  EXPECT_TRUE(key->annotations->GetTextAfter(0).empty());

  // In check the defender is not asked: 1. Nf6+ gxf6 2. Bxf7#.
  log.searches.clear();
  cursor.ClearGame();
  SetStart("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1");
  Run(MateSolver::kDirectMate, 3);
  ASSERT_GE(log.searches.size(), 2u);
  for (const auto& [mode, depth] : log.searches) EXPECT_EQ(depth, 3);
  EXPECT_EQ(cursor.GetMove(0)->annotations, nullptr);
}

class ScriptedSolverTest : public MateSolverTest {
 protected:
  ScriptedSolverTest() {
    setenv("ZH_STUB_SCRIPT", (temp / "script.txt").c_str(), 1);
    setenv("ZH_STUB_LOG", (temp / "stub.log").c_str(), 1);
  }
  ~ScriptedSolverTest() override {
    unsetenv("ZH_STUB_SCRIPT");
    unsetenv("ZH_STUB_LOG");
  }
  void Script(const std::string& text) { temp.Write("script.txt", text); }
  std::vector<std::string> StubLog() {
    std::ifstream in(temp / "stub.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Lines of the game's notation in order: main line then variations, as moves "e2e4".
std::vector<std::string> LineMoves(GameCursor& cursor) {
  std::vector<std::string> moves;
  for (int ply = 0; ply < cursor.LineEnd(); ++ply) {
    const GameMove* m = cursor.GetMove(ply);
    moves.push_back(test::UciMove(MoveCode(m->from, m->to, m->kind, m->promotion)));
  }
  return moves;
}

TEST_F(ScriptedSolverTest, BlackProblemInsertsExactlyTheEnginesMateLines) {
  ASSERT_NE(LoadMateEngine("mate2.eng"), nullptr);
  Script("2 e7e5 g1f3 b8c6\n3 d7d5 c2c4\ncp 80 a7a6\n");  // the last line is no mate
  SetStart("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  Run(MateSolver::kBlackProblem, 5);
  EXPECT_EQ(LineMoves(cursor), (std::vector<std::string>{"e7e5", "g1f3", "b8c6"}));
  const GameMove* holder = cursor.GetVariationsAt(0);
  ASSERT_TRUE(holder != nullptr && holder->variations != nullptr);
  ASSERT_EQ(holder->variations->Count(), 1);
  const MoveLine* second = holder->variations->GetLine(0);
  ASSERT_EQ(second->Count(), 2);
  EXPECT_EQ(second->GetMove(0)->from, 3 * 8 + 6);  // d7
  EXPECT_EQ(cursor.Ply(), 0);
  EXPECT_EQ(StubLog(), (std::vector<std::string>{"6 5 0"}));  // mode 6, mate depth 5
}

TEST_F(ScriptedSolverTest, WhiteProblemBuildsItsTreeFromTheAnswersAtEachPly) {
  ASSERT_NE(LoadMateEngine("mate2.eng"), nullptr);
  // Black: king h8, pawn h7; White: king f6, queen g1. At the root the engine answers
  // 1. Qg5 with score -1 (E = 2, B = 0), so each defence (h6, h5) is asked again; both
  // answers (score 1 at ply 2) come two plies too early and drop the defence.
  Script("@0 -1 g1g5\n@2 1 g5g7\n");
  SetStart("7k/7p/5K2/8/8/8/8/6Q1 w - - 0 1");
  Run(MateSolver::kWhiteProblem, 1);
  EXPECT_EQ(LineMoves(cursor), (std::vector<std::string>{"g1g5"}));
  EXPECT_EQ(cursor.VariationCount(0), -1);
  EXPECT_EQ(cursor.Ply(), 0);
  EXPECT_EQ(StubLog(), (std::vector<std::string>{"5 1 0", "5 1 2", "5 1 2"}));
}

TEST_F(ScriptedSolverTest, TheWrongSideToMoveLeavesTheGameByteForByte) {
  ASSERT_NE(LoadMateEngine("mate2.eng"), nullptr);
  Script("1 e7e5\n");
  SetStart("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  cursor.AddMove(6 * 8 + 7, 5 * 8 + 5, 0, 1);  // g8f6
  cursor.AddMove(6 * 8 + 0, 5 * 8 + 2, 0, 1);  // g1f3
  cursor.GoToPly(0);
  const std::string before = RenderPgnGame(game);
  Run(MateSolver::kWhiteProblem, 3);  // Black is to move
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: "), (std::vector<std::string>{"ErrorBox: White to move only!"}));
  EXPECT_EQ(RenderPgnGame(game), before);
  EXPECT_TRUE(StubLog().empty());

  cursor.Forward();  // White to move now
  services.calls.clear();
  Run(MateSolver::kBlackProblem, 3);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: "), (std::vector<std::string>{"ErrorBox: Black to move only!"}));
  EXPECT_EQ(RenderPgnGame(game), before);
  EXPECT_EQ(cursor.Ply(), 1);
}

TEST_F(ScriptedSolverTest, WithoutAMateEngineTheJobStartsAndEndsAndNothingChanges) {
  SetStart("k7/8/2K5/8/8/8/8/7R w - - 0 1");
  const std::string before = RenderPgnGame(game);
  Run(MateSolver::kDirectMate, 3);
  EXPECT_EQ(services.CallsStartingWith("BeginProcess: "), (std::vector<std::string>{"BeginProcess: Mate search"}));
  EXPECT_EQ(services.CallsStartingWith("EndProcess"), (std::vector<std::string>{"EndProcess"}));
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox: ").empty());
  EXPECT_EQ(RenderPgnGame(game), before);
  EXPECT_FALSE(services.processRunning);
}

TEST_F(ScriptedSolverTest, EveryExitRestoresTheLinksAndTheLevel) {
  ASSERT_NE(LoadMateEngine("mate2.eng"), nullptr);
  struct Host : GameWindowHost {} host;
  ScopedHooks hooks(ShellHooks{.gameHost = &host});
  int marker = 0;
  const CallbackLink stopLink(&marker, [](void*, std::intptr_t) { return 0; });
  const CallbackLink resultLink(&marker, [](void*, std::intptr_t) { return 1; });
  host.SetSearchStopLink(stopLink);
  engine.MoveReadyLink = resultLink;
  const SearchParams level = engine.Params;
  Script("2 e7e5\n");
  SetStart("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  Run(MateSolver::kBlackProblem, 3);
  EXPECT_EQ(host.SearchStopLink(), stopLink);
  EXPECT_EQ(engine.MoveReadyLink, resultLink);
  EXPECT_EQ(engine.Params, level);
  EXPECT_FALSE(services.processRunning);
}

TEST_F(ScriptedSolverTest, TheCursorReturnsToItsPly) {
  ASSERT_NE(LoadMateEngine("mate2.eng"), nullptr);
  Script("@1 3 d7d5 c2c4\n");
  SetStart("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  cursor.AddMove(4 * 8 + 1, 4 * 8 + 3, 0, 1);  // e2e4
  cursor.AddMove(7 * 8 + 6, 7 * 8 + 5, 0, 1);  // h7h6
  cursor.AddMove(3 * 8 + 1, 3 * 8 + 3, 0, 1);  // d2d4
  cursor.GoToPly(1);
  Run(MateSolver::kBlackProblem, 3);
  EXPECT_EQ(cursor.Ply(), 1);
  // The rest of the line was replaced by the engine's line.
  EXPECT_EQ(LineMoves(cursor), (std::vector<std::string>{"e2e4", "d7d5", "c2c4"}));
}

TEST_F(ScriptedSolverTest, StopDuringAWaitKeepsTheLinesSoFarAndEndsTheJob) {
  ASSERT_NE(LoadMateEngine("mate2.eng"), nullptr);
  struct Host : GameWindowHost {} host;
  ScopedHooks hooks(ShellHooks{.gameHost = &host});
  // The root mates in 2 by Kb6; the attacker's search after the defence never ends
  // until it is stopped.
  Script("@0 2 c6b6 a8b8 h1h8\n@2 never\n");
  SetStart("k7/8/2K5/8/8/8/8/7R w - - 0 1");
  int passes = 0;
  auto drain = services.waitScript;
  services.waitScript = [&](int32_t ms) {
    drain(ms);
    if (++passes == 200) host.SearchStopLink().Call(0);  // the search display's Stop
  };
  Run(MateSolver::kDirectMate, 3);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(LineMoves(cursor), (std::vector<std::string>{"c6b6", "a8b8"}));
  EXPECT_EQ(services.CallsStartingWith("EndProcess").size(), 1u);
  EXPECT_FALSE(services.processRunning);
}

TEST_F(ScriptedSolverTest, AnInstanceEndingMidSearchEndsTheWait) {
  EngineInstance* mate = LoadMateEngine("mate2.eng");
  ASSERT_NE(mate, nullptr);
  Script("never\n");
  SetStart("k7/8/2K5/8/8/8/8/7R w - - 0 1");
  int passes = 0;
  auto drain = services.waitScript;
  services.waitScript = [&](int32_t ms) {
    drain(ms);
    if (++passes == 200) mate->PostExit();
  };
  Run(MateSolver::kDirectMate, 3);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(cursor.LineEnd(), 0);
  EXPECT_FALSE(services.processRunning);
}

// A search cancelled from elsewhere (the stop key, the search display, a refresh of
// the game's views) ends without a result and leaves the engine object marked as
// searching: the run ends instead of waiting for ever.
TEST_F(ScriptedSolverTest, ASearchCancelledElsewhereEndsTheWait) {
  ASSERT_NE(LoadMateEngine("mate2.eng"), nullptr);
  Script("never\n");
  SetStart("k7/8/2K5/8/8/8/8/7R w - - 0 1");
  int passes = 0;
  auto drain = services.waitScript;
  services.waitScript = [&](int32_t ms) {
    drain(ms);
    if (++passes == 200) engine.CancelSearch();
  };
  Run(MateSolver::kDirectMate, 3);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(cursor.LineEnd(), 0);
  EXPECT_FALSE(services.processRunning);
}

}  // namespace
}  // namespace zh
