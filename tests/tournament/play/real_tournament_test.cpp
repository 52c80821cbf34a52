// A real tournament headless: two copies of ZelkoHome2 and two of the random mover,
// a double round robin at 5 s + 0.05 s. The schedule follows the Berger table, every
// move is legal by stockfish's perft, pgn-extract reads the stored games without an
// error and picks exactly the mates and stalemates that the end positions give, and
// the points counted by Python from the PGN equal those of the result codes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "database/game/game_cursor.h"
#include "database/pgn/pgn_writer.h"
#include "engines/game/game_end_tester.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"
#include "tournament/play/tournament_fixture.h"

namespace zh::test {
namespace {

std::string RunCommand(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[4096];
  for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

int CountEvents(const std::string& pgn) {
  int n = 0;
  for (size_t at = pgn.find("[Event "); at != std::string::npos; at = pgn.find("[Event ", at + 1)) ++n;
  return n;
}

// The pairs of the Berger table of four in `rounds` order, 1-based, white first.
std::vector<std::pair<int, int>> BergerPairs() {
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/tests/tournament/data/berger_tables.txt");
  std::vector<std::pair<int, int>> pairs;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("4 ")) continue;
    std::istringstream cells(line.substr(line.find(':') + 1));
    for (std::string pair; cells >> pair;)
      pairs.emplace_back(std::stoi(pair.substr(0, pair.find('-'))), std::stoi(pair.substr(pair.find('-') + 1)));
  }
  return pairs;
}

using RealTournament = TournamentPlayTest;

TEST_F(RealTournament, DoubleRoundRobinOfFourIsPlayedStoredAndScored) {
  AppendOtherGames({kDraw, kWhiteWon});
  const std::vector<std::string> titles = {"ZelkoA", "RandomA", "ZelkoB", "RandomB"};
  auto t = MakeTournament(titles, 2);
  t->Play();
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(t->firstGame, 3);
  ASSERT_EQ(t->lastGame, 14);
  ASSERT_EQ(t->played.size(), 12u);
  EXPECT_EQ(t->complete, 1);

  const auto stored = StoredGames();
  ASSERT_EQ(stored.size(), 14u);
  // The Berger table, then the same with colours reversed.
  const auto berger = BergerPairs();
  ASSERT_EQ(berger.size(), 6u);
  for (int k = 0; k < 12; ++k) {
    const auto [w, b] = berger[static_cast<size_t>(k % 6)];
    const int white = k < 6 ? w : b, black = k < 6 ? b : w;
    const TQGame& g = *stored[static_cast<size_t>(k + 2)];
    EXPECT_EQ(g.header.white.LastName(), titles[static_cast<size_t>(white - 1)]) << "record " << k + 3;
    EXPECT_EQ(g.header.black.LastName(), titles[static_cast<size_t>(black - 1)]) << "record " << k + 3;
    EXPECT_EQ(t->played[static_cast<size_t>(k)].number, k + 3);
  }

  // Every move legal by stockfish; the result tag is the code PlayEngineGame gave;
  // mates and stalemates by the end position.
  UciEngine reference;
  ASSERT_TRUE(reference.IsRunning());
  const std::string start = FenForTest(Position());
  std::string all;
  int mates = 0, stalemates = 0;
  std::map<std::string, int> halfPoints;
  for (int k = 0; k < 12; ++k) {
    TQGame& g = *stored[static_cast<size_t>(k + 2)];
    GameCursor cursor(&g);
    std::vector<std::string> moves;
    for (int ply = 0; ply < cursor.LineEnd(); ++ply) {
      const GameMove& m = *cursor.GetMove(ply);
      const std::string uci = UciMove(MoveCode(m.from, m.to, m.kind, m.promotion));
      reference.SetPosition(start, moves);
      const auto perft = reference.Perft(1, std::chrono::seconds(30));
      ASSERT_TRUE(perft.has_value());
      EXPECT_TRUE(perft->perMove.count(uci)) << uci << " at ply " << ply << " of record " << k + 3;
      moves.push_back(uci);
    }
    cursor.GoToPly(cursor.LineEnd());
    const Position& end = cursor.GetPosition();
    mates += end.IsCheckmate();
    stalemates += end.IsStalemate();
    const int code = t->played[static_cast<size_t>(k)].result;
    EXPECT_EQ(g.header.GetResult(), code) << "record " << k + 3;
    if (end.IsCheckmate()) {
      EXPECT_EQ(code, end.side == 1 ? kWhiteWon : kBlackWon) << "record " << k + 3;
    }
    if (end.IsStalemate()) {
      EXPECT_EQ(code, kDraw) << "record " << k + 3;
    }
    const std::string white = g.header.white.LastName(), black = g.header.black.LastName();
    if (code == kWhiteWon) halfPoints[white] += 2;
    if (code == kBlackWon) halfPoints[black] += 2;
    if (code == kDraw) halfPoints[white] += 1, halfPoints[black] += 1;
    all += RenderPgnGame(g);
  }
  const std::filesystem::path pgn = dir / "tournament.pgn";
  std::ofstream(pgn, std::ios::binary) << all;
  const std::string log = (dir / "errors.log").string();
  const std::string extract = std::string(ZH_PGN_EXTRACT) + " -s ";
  RunCommand(extract + "-l " + log + " " + pgn.string() + " > /dev/null 2>&1");
  std::ifstream errors(log);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>()), "");
  EXPECT_EQ(CountEvents(RunCommand(extract + pgn.string() + " 2>/dev/null")), 12);
  EXPECT_EQ(CountEvents(RunCommand(extract + "--checkmate " + pgn.string() + " 2>/dev/null")), mates);
  EXPECT_EQ(CountEvents(RunCommand(extract + "--stalemate " + pgn.string() + " 2>/dev/null")), stalemates);

  // Python's count of the points from the PGN's tags, in half points.
  const std::string script =
      "import re,sys,collections\n"
      "t=open(sys.argv[1],encoding='latin-1').read()\n"
      "p=collections.Counter()\n"
      "for g in re.split(r'(?=\\[Event )',t):\n"
      "  w=re.search(r'\\[White \"([^\"]*)\"\\]',g); b=re.search(r'\\[Black \"([^\"]*)\"\\]',g); r=re.search(r'\\[Result \"([^\"]*)\"\\]',g)\n"
      "  if not (w and b and r): continue\n"
      "  s={'1-0':(2,0),'0-1':(0,2),'1/2-1/2':(1,1)}.get(r.group(1),(0,0))\n"
      "  p[w.group(1)]+=s[0]; p[b.group(1)]+=s[1]\n"
      "for k in sorted(p): print(k, p[k])\n";
  std::ofstream(dir / "points.py") << script;
  std::string expected;
  for (const auto& [name, points] : halfPoints) expected += name + " " + std::to_string(points) + "\n";
  std::string counted;
  std::istringstream lines(RunCommand(std::string(ZH_PYTHON3) + " " + (dir / "points.py").string() + " " + pgn.string()));
  for (std::string line; std::getline(lines, line);)
    if (!line.ends_with(" 0")) counted += line + "\n";
  std::string expectedNonZero;
  std::istringstream e(expected);
  for (std::string line; std::getline(e, line);)
    if (!line.ends_with(" 0")) expectedNonZero += line + "\n";
  EXPECT_EQ(counted, expectedNonZero);
}

}  // namespace
}  // namespace zh::test
