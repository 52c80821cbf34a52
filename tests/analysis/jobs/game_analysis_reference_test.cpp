// The full-game analysis judged by independent programs: stockfish (through the
// bridge) shows the winner's continuation after a resigned game, and stockfish
// itself checks every move of it and the mate it ends in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "analysis/jobs/game_analysis.h"
#include "analysis/jobs/job_fixture.h"
#include "core/rules/movelist.h"
#include "core/services.h"
#include "shell/message_ids.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/headerset/tqg_database.h"
#include "database/game/move_tree.h"
#include "database/pgn/pgn_writer.h"
#include "engines/book_manager.h"
#include "support/eco_lines.h"
#include "support/test_fen.h"
#include "support/pgn_corpus.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

constexpr const char* kReferenceStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::vector<std::string> SplitPlayed(const std::string& moves) {
  std::istringstream in(moves);
  std::vector<std::string> list;
  for (std::string m; in >> m;) list.push_back(m);
  return list;
}

// The book knows one position: the walk stops there at once.
class OnePositionBook : public BookManager {
 public:
  explicit OnePositionBook(const Position& known) : known_(test::TableKey(known)) {}
  bool HasMoves(const Position& position) override { return test::TableKey(position) == known_; }

 private:
  std::string known_;
};

class GameAnalysisReferenceTest : public test::JobTest {
 protected:
  bool Start() {
    if (!std::filesystem::exists(ZH_STOCKFISH)) return false;
    setenv("ZH_BRIDGE_NEW_GAME", "1", 1);
    // A second of stockfish's thought is a node count, and the waits run on the real
    // clock, ten times slowed down: on the fake clock a loaded machine let a one-second
    // search of the continuation end before stockfish had shown a line.
    setenv("ZH_BRIDGE_NODES_PER_SECOND", "200000", 1);
    RunOnTheRealClock(5, 10);
    if (AttachEngine(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng") == nullptr) return false;
    manager->BindLinks(Engine());
    return true;
  }
  void TearDown() override {
    unsetenv("ZH_BRIDGE_NEW_GAME");
    unsetenv("ZH_BRIDGE_NODES_PER_SECOND");
  }
};

// Twelve plies; white to move resigns: were it black's move, black mates in two
// (Qh4+ g3 Qxg3#).
constexpr const char* kResigned = "f2f3 e7e5 h2h3 b8c6 a2a3 d7d6 b2b3 c8e6 a3a4 a7a6 a1a2 a8b8";

TEST_F(GameAnalysisReferenceTest, AResignedGameShowsTheWinnersMateCheckedByStockfish) {
  test::UciEngine referee;
  if (!Start() || !referee.IsRunning()) GTEST_SKIP() << "stockfish or the bridge is missing";
  const std::vector<std::string> played = SplitPlayed(kResigned);
  ASSERT_EQ(played.size(), 12u);
  NewGame(kResigned);
  game.Game().header.SetResult(kBlackWon);
  AnalysisParams params;
  params.plyDepth = 2;
  const std::vector<Position> positions = test::Positions(kResigned);
  OnePositionBook book(positions[11]);
  EngineSession session(Engine());
  GameAnalysis job(game, session, &book, params, host);
  EXPECT_TRUE(job.Run(999));
  EXPECT_EQ(job.BookPly(), 11);

  const MoveLine& main = game.Game().body.mainLine;
  ASSERT_EQ(main.Count(), 12);
  const GameMove& last = *main.GetMove(11);
  ASSERT_NE(last.variations, nullptr) << Dump();
  const MoveLine& line = *last.variations->GetLine(0);
  // The line repeats the last move and says the rest in its comment: readers of the
  // game know no pass, so the pass and the moves after it are words.
  ASSERT_EQ(line.Count(), 1) << Dump();
  EXPECT_EQ(UciOf(*line.GetMove(0)), played[11]);
  const std::string comment = CommentAfter(*line.GetMove(0));
  const std::string said = GetMessageText(msg::M_ANALYSIS_WHITE_PASSES);
  ASSERT_EQ(comment.rfind(said, 0), 0u) << comment;

  // The final position as the loser's pass leaves it: black to move.
  referee.SetPosition(kReferenceStartFen, played);
  const std::optional<std::string> finalFen = referee.Fen();
  ASSERT_TRUE(finalFen.has_value());
  std::istringstream fields(*finalFen);
  std::string board, side, castling, ep, half, full;
  fields >> board >> side >> castling >> ep >> half >> full;
  ASSERT_EQ(side, "w");
  const std::string passed = board + " b " + castling + " - 0 " + full;

  // pgn-extract reads the comment's moves from that position.
  const std::string moves = (folder / "continuation.pgn").string();
  std::ofstream(moves, std::ios::binary) << "[Event \"?\"]\n[Result \"0-1\"]\n[SetUp \"1\"]\n[FEN \"" << passed
                                         << "\"]\n\n" << PgnAsciiText(comment.substr(said.size())) << " 0-1\n";
  EXPECT_EQ(test::PgnExtractErrors(ZH_PGN_EXTRACT, moves), "") << comment;
  const std::vector<std::vector<std::string>> read = test::PgnExtractMovetexts(ZH_PGN_EXTRACT, "-Wuci", moves);
  ASSERT_EQ(read.size(), 1u) << comment;
  std::vector<std::string> continuation;
  for (const std::string& token : read[0])
    if (token != "(" && token != ")") continuation.push_back(token);

  // Every move after the pass is legal where it stands.
  for (size_t i = 0; i < continuation.size(); ++i) {
    referee.SetPosition(passed, std::vector<std::string>(continuation.begin(), continuation.begin() + i));
    const auto perft = referee.Perft(1);
    ASSERT_TRUE(perft.has_value());
    EXPECT_TRUE(perft->perMove.count(continuation[i])) << continuation[i] << " after " << i << " moves";
  }
  // It ends in mate: no legal move, the side to move in check.
  referee.SetPosition(passed, continuation);
  const auto end = referee.Perft(1);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->nodes, 0u) << comment;
  const auto checkers = referee.Checkers();
  ASSERT_TRUE(checkers.has_value());
  EXPECT_FALSE(checkers->empty());
  // And stockfish finds the same mate in two on that position.
  referee.SetPosition(passed);
  referee.Send("go mate 2");
  const auto answer = referee.ReadUntil("bestmove", std::chrono::seconds(60));
  ASSERT_TRUE(answer.has_value());
  std::string score;
  for (const std::string& text : *answer)
    if (const size_t at = text.find(" score "); at != std::string::npos)
      score = text.substr(at + 7, text.find(' ', text.find(' ', at + 7) + 1) - at - 7);
  EXPECT_EQ(score, "mate 2");
  EXPECT_EQ(continuation.size(), 3u) << "the mate in two, move for move";
  // The stored game has no null move, and pgn-extract reads it as it is.
  const std::string file = (folder / "resigned.pgn").string();
  const std::string pgn = RenderPgnGame(game.Game());
  EXPECT_EQ(pgn.find("--"), std::string::npos) << pgn;
  std::ofstream(file, std::ios::binary) << pgn;
  EXPECT_EQ(test::PgnExtractErrors(ZH_PGN_EXTRACT, file), "");
}

// ---- reference games ----

std::string Join(const std::vector<std::string>& moves) {
  std::string text;
  for (const std::string& m : moves) text += m + " ";
  return text;
}

// `plies` moves from the end of `moves` that never repeat a position, chosen by a
// fixed rule; `skip` moves the rule on so that other lines come out.
std::vector<std::string> Extend(const std::vector<std::string>& moves, int plies, int skip) {
  Position position = test::Positions(Join(moves)).back();
  std::set<std::string> seen;
  for (const Position& p : test::Positions(Join(moves))) seen.insert(test::TableKey(p));
  std::vector<std::string> added;
  for (int ply = 0; ply < plies; ++ply) {
    MoveList legal;
    const int count = legal.GenerateLegal(position);
    bool moved = false;
    for (int k = 0; k < count && !moved; ++k) {
      const MoveCode& code = legal.At((ply * 5 + skip * 3 + k) % count);
      Position next = position;
      next.MakeMoveSquares(code.from, code.to, code.promotion);
      MoveList replies;
      if (seen.count(test::TableKey(next)) || replies.GenerateLegal(next) == 0) continue;
      seen.insert(test::TableKey(next));
      added.push_back(test::UciMove(code));
      position = next;
      moved = true;
    }
    if (!moved) break;
  }
  return added;
}

// Another legal move than `avoid` from the position after `moves`.
std::string OtherMove(const std::vector<std::string>& moves, const std::string& avoid, int skip) {
  const Position position = test::Positions(Join(moves)).back();
  MoveList legal;
  const int count = legal.GenerateLegal(position);
  for (int k = 0; k < count; ++k) {
    const std::string move = test::UciMove(legal.At((skip + k) % count));
    if (move != avoid) return move;
  }
  return {};
}

// The FENs of pgn-extract's --fencomments for each game of a file: one per ply.
std::vector<std::vector<std::string>> FenLines(const std::string& file) {
  const std::string out = test::RunCommand(std::string(ZH_PGN_EXTRACT) + " -s --fencomments " + file + " 2>/dev/null");
  std::vector<std::vector<std::string>> games;
  size_t at = 0;
  while ((at = out.find_first_of("[{", at)) != std::string::npos) {
    if (out[at] == '[') {
      if (out.compare(at, 7, "[Event ") == 0) games.emplace_back();
      at = out.find(']', at);
      continue;
    }
    const size_t end = out.find('}', at);
    if (end == std::string::npos) break;
    std::istringstream fields(out.substr(at + 1, end - at - 1));
    std::string a, b, c, d;
    fields >> a >> b >> c >> d;
    if (!games.empty()) games.back().push_back(a + " " + b + " " + c + " " + d);
    at = end;
  }
  return games;
}

// Every line below a move list holds at most `limit` moves; answers the number of lines.
int CheckLines(const MoveLine& line, int limit, int depth) {
  int lines = 0;
  for (const GameMove& m : line) {
    for (int v = 0; m.variations && v < m.variations->Count(); ++v) {
      const MoveLine& sub = *m.variations->GetLine(v);
      EXPECT_LE(sub.Count(), limit) << "a line at depth " << depth;
      lines += 1 + CheckLines(sub, limit, depth + 1);
    }
  }
  return lines;
}

class ReferenceDatabaseTest : public test::JobTest {
 protected:
  struct Stored {
    std::vector<std::string> moves;
    int elo = 0;
    int year = 0;
    std::string blackLast;
  };
  void Store(TqgDatabase& database, const Stored& s) {
    TQGame g;
    GameCursor cursor(&g);
    test::Enter(cursor, Join(s.moves));
    g.header.SetResult(kDraw);
    g.header.white = TQPlayer("Player", "White");
    g.header.black = TQPlayer(s.blackLast.empty() ? "Player" : s.blackLast, s.blackLast.empty() ? "Black" : "Garry");
    g.header.SetWhiteElo(s.elo);
    g.header.SetBlackElo(s.elo);
    g.header.SetDate(static_cast<uint32_t>(s.year) << 9);
    ASSERT_EQ(database.AppendGame(g), 0);
  }
  std::string enginePath;
};

// The analysed game follows one opening line and then moves of its own; fifteen
// reference games follow it for a known number of plies and go their own ways, five
// more come from other opening lines.
TEST_F(ReferenceDatabaseTest, TheNoveltyIsTheDeepestPlyAReferenceGameFollowsAsPgnExtractSees) {
  const auto eco = test::EcoLinesUci(ZH_PGN_EXTRACT);
  if (eco.empty()) GTEST_SKIP() << "pgn-extract or its ECO file is missing";
  enginePath = MakeEngine("TableA", "");
  ASSERT_NE(AttachEngine(enginePath), nullptr);
  const auto chosen = std::find_if(eco.begin(), eco.end(), [](const auto& line) { return line.size() >= 8; });
  ASSERT_NE(chosen, eco.end());
  const std::vector<std::string> opening = *chosen;
  const int m = static_cast<int>(opening.size());
  std::vector<std::string> analysed = opening;
  const std::vector<std::string> own = Extend(opening, 24, 0);
  ASSERT_EQ(own.size(), 24u);
  analysed.insert(analysed.end(), own.begin(), own.end());

  // Plies after the opening that each game shares with the analysed one.
  const int shared[] = {3, 5, 8, 8, 10, 12, 14, 12, 9, 11, 13, 7, 6, 15, 4};
  std::vector<Stored> stored;
  for (size_t i = 0; i < std::size(shared); ++i) {
    Stored s;
    s.moves.assign(analysed.begin(), analysed.begin() + m + shared[i]);
    s.moves.push_back(OtherMove(s.moves, analysed[static_cast<size_t>(m + shared[i])], static_cast<int>(i)));
    const std::vector<std::string> rest = Extend(s.moves, 40, static_cast<int>(i) + 1);
    s.moves.insert(s.moves.end(), rest.begin(), rest.end());
    s.year = 1990;
    if (shared[i] == 12 && i == 5) s.elo = 2700;        // the highest rated, 3 plies off
    if (shared[i] == 8 && i == 2) s.year = 2020;        // the most recent, 7 plies off
    if (shared[i] == 13) s.blackLast = "Kasparov";      // the same player, 2 plies off
    stored.push_back(s);
  }
  size_t others = 0;
  for (const auto& line : eco) {
    if (others == 5) break;
    if (line.empty() || line[0] == opening[0]) continue;
    Stored s;
    s.moves = line;
    const std::vector<std::string> rest = Extend(line, 20, static_cast<int>(others));
    s.moves.insert(s.moves.end(), rest.begin(), rest.end());
    stored.push_back(s);
    ++others;
  }
  ASSERT_EQ(stored.size(), 20u);

  const std::string base = (folder / "reference").string();
  {
    TqgDatabase database(base, true);
    ASSERT_EQ(database.ErrorState(), 0);
    for (const Stored& s : stored) Store(database, s);
    database.EndUpdate();
  }
  // The openings key of the program's data, filled with the games.
  std::filesystem::copy_file(std::string(ZH_DATA_DIR) + "/ECOVARS.CKO", base + ".cko");
  std::filesystem::copy_file(std::string(ZH_DATA_DIR) + "/ECOVARS.CPO", base + ".cpo");
  DatabaseManager databases;
  {
    TQFileDatabase* database = databases.Open(base + ".tqh", DatabaseManager::kHeaderSet);
    ASSERT_NE(database, nullptr);
    databases.ClassifyAllGames(*database);
    database->FlushAll();
    databases.Release(database);
  }

  // What pgn-extract sees: the deepest ply up to which a stored game follows.
  std::string storedPgn;
  {
    TqgDatabase database(base, false);
    for (int n = 1; n <= 20; ++n) {
      TQGame g;
      ASSERT_EQ(database.ReadGame(n, g, false), 0);
      storedPgn += RenderPgnGame(g);
    }
  }
  NewGame(Join(analysed));
  game.Game().header.SetResult(kDraw);
  game.Game().header.white = TQPlayer("Someone", "Else");
  game.Game().header.black = TQPlayer("Kasparov", "Garry");
  const std::string referenceFile = (folder / "reference.pgn").string();
  const std::string analysedFile = (folder / "analysed.pgn").string();
  std::ofstream(referenceFile, std::ios::binary) << storedPgn;
  std::ofstream(analysedFile, std::ios::binary) << RenderPgnGame(game.Game());
  const auto referenceFens = FenLines(referenceFile);
  const auto analysedFens = FenLines(analysedFile);
  ASSERT_EQ(referenceFens.size(), 20u);
  ASSERT_EQ(analysedFens.size(), 1u);
  ASSERT_EQ(analysedFens[0].size(), analysed.size());
  int deepest = 0;
  for (const auto& fens : referenceFens) {
    int common = 0;
    while (common < static_cast<int>(std::min(fens.size(), analysedFens[0].size())) &&
           fens[static_cast<size_t>(common)] == analysedFens[0][static_cast<size_t>(common)])
      ++common;
    deepest = std::max(deepest, common);
  }
  EXPECT_EQ(deepest, m + 15);

  AnalysisParams params;
  params.reference = true;
  params.referencePath = base + ".tqh";
  EngineSession session(Engine());
  GameAnalysis job(game, session, nullptr, params, host, &databases);
  ASSERT_TRUE(job.HasReference()) << "the database with its openings key is kept";
  EXPECT_TRUE(job.Run(999));
  EXPECT_EQ(job.NoveltyPly(), deepest);
  const MoveLine& main = game.Game().body.mainLine;
  ASSERT_EQ(main.Count(), static_cast<int>(analysed.size()));
  EXPECT_EQ(GetSymbols(*main.GetMove(deepest)).position, GameAnalysis::kNoveltySymbol);
  // The first game, the highest rated and the same player's; the most recent is too far.
  const int lines = CheckLines(main, GameAnalysis::kMergedPlies, 0);
  EXPECT_EQ(lines, 3) << Dump();
  for (const int ply : {m + 15, m + 12, m + 13}) {
    ASSERT_NE(main.GetMove(ply)->variations, nullptr) << ply;
    EXPECT_EQ(main.GetMove(ply)->variations->GetLine(0)->Count(), GameAnalysis::kMergedPlies) << ply;
  }
  EXPECT_EQ(main.GetMove(m + 8)->variations, nullptr);

  // The game with its reference lines is good PGN.
  const std::string exported = (folder / "exported.pgn").string();
  std::ofstream(exported, std::ios::binary) << RenderPgnGame(game.Game());
  EXPECT_EQ(test::PgnExtractErrors(ZH_PGN_EXTRACT, exported), "");
  const std::string games = test::RunCommand(std::string(ZH_PGN_EXTRACT) + " -s " + exported + " 2>/dev/null");
  EXPECT_NE(games.find("$146"), std::string::npos) << "the novelty symbol";
}

}  // namespace
}  // namespace zh
