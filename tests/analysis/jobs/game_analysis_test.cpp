// The full-game analysis over the table engine: where the walk starts and stops, the
// final position, a stop, the start and end of a run and the analysis of database
// games; and the pure parts: the choice of reference games and the material balance.
#include "analysis/jobs/game_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "analysis/jobs/analysis_start.h"
#include "analysis/jobs/job_fixture.h"
#include "core/rules/movelist.h"
#include "core/services.h"
#include "core/temp_dir.h"
#include "database/game/annotation_set.h"
#include "database/game/move_tree.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_writer.h"
#include "engines/engine_views.h"
#include "shell/message_ids.h"
#include "support/test_fen.h"

namespace zh {
namespace {

// ---- the choice of reference games ----

ReferenceEntry Entry(uint32_t number, int leaving, int whiteElo = 0, int blackElo = 0, int year = 0,
                     const char* white = "", const char* black = "") {
  // Brace initialisation refuses to narrow a run-time int silently, so the ply needs the explicit
  // cast to 16 bits. Elo and year default to 0 and the names to empty, so a case spells out only
  // the field it wants to be chosen by.
  return ReferenceEntry{number, static_cast<int16_t>(leaving), whiteElo, blackElo, year, white, black};
}

// One row of the choice test. The order of the found games matters, because both the limits on how
// many take part and the tie between equal games go by position in the list. A novelty of -1 means
// that no game qualified, and then nothing is merged.
struct ChoiceCase {
  const char* name;
  std::vector<ReferenceEntry> found;
  int novelty;
  std::vector<uint32_t> merged;  // game numbers in merge order
};

class ReferenceChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ReferenceChoiceTable, ChoosesAndMerges) {
  const ChoiceCase& c = GetParam();
  // The analysed game: 40 plies, "Carlsen, Magnus" against "Short, Nigel".
  const ReferenceChoice choice = ChooseReferenceGames(c.found, 40, "Carlsen, Magnus", "Short, Nigel");
  EXPECT_EQ(choice.noveltyPly, c.novelty);
  std::vector<uint32_t> merged;
  // The choice reports indexes into the found list, not game numbers, so they are translated
  // before the comparison with the expected numbers.
  for (const size_t i : choice.merged) merged.push_back(c.found[i].number);
  EXPECT_EQ(merged, c.merged);
}

// Eleven games that leave at ply 12 with nothing else to choose them by.
std::vector<ReferenceEntry> Plain(size_t count, int leaving) {
  std::vector<ReferenceEntry> list;
  // Numbers run from 100, so the game at index i is 100 + i. In the expected lists a number below
  // 100 therefore marks an entry that a case put in by hand. Both the count and the leaving ply
  // come from the caller.
  for (size_t i = 0; i < count; ++i) list.push_back(Entry(static_cast<uint32_t>(100 + i), leaving));
  return list;
}

// The list is taken by value, so calls can be nested to replace several entries, as in
// With(With(Plain(6, 20), 3, a), 5, b). The index is not checked and must lie below the list's
// size.
std::vector<ReferenceEntry> With(std::vector<ReferenceEntry> list, size_t at, ReferenceEntry entry) {
  list[at] = entry;
  return list;
}

// Merge order is the first eligible game, then the games chosen by rating, date or player, then
// peers that leave at the novelty. The expected peers come from the first three entries of the
// list: in FirstAndItsPeers game 4 at index 3 stays out although it leaves at 12, and in
// MostRecent so does 103. The limit cases sit just past the edge: index 10 is the eleventh game,
// index 15 the sixteenth. Case names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceChoiceTable,
    ::testing::Values(
        ChoiceCase{"NoneFoundGivesNoStop", {}, -1, {}},
        ChoiceCase{"OnlyGamesThatLeaveAtTheEnd", {Entry(1, 40), Entry(2, 44)}, -1, {}},
        // The first eligible game sets the novelty; the first three that leave there
        // come along.
        ChoiceCase{"FirstAndItsPeers", {Entry(1, 40), Entry(2, 12), Entry(3, 12), Entry(4, 12)}, 12, {2, 3}},
        // Mean Elo with 0 counting 2000: (0 + 2500) / 2 = 2250 beats 2200 + 2200.
        ChoiceCase{"HighestRatedUnratedCounts2000",
                   With(With(Plain(6, 20), 3, Entry(4, 24, 2200, 2200)), 5, Entry(6, 23, 0, 2500)),
                   20,
                   {100, 6, 101, 102}},
        ChoiceCase{"MostRecent", With(Plain(4, 20), 2, Entry(7, 25, 0, 0, 1999)), 20, {100, 7, 101}},
        ChoiceCase{"SamePlayerEitherColour",
                   With(With(Plain(5, 20), 3, Entry(8, 22, 0, 0, 0, "Short, Nigel", "X")), 4,
                        Entry(9, 21, 0, 0, 0, "Y", "Z")),
                   20,
                   {100, 8, 101, 102}},
        // A differing game 5 plies off is merged, one 6 plies off is not.
        ChoiceCase{"FivePliesAwayMerged", With(Plain(4, 20), 3, Entry(5, 15, 2600, 2600)), 20, {100, 5, 101, 102}},
        ChoiceCase{"SixPliesAwayNot", With(Plain(4, 20), 3, Entry(5, 26, 2600, 2600)), 20, {100, 101, 102}},
        // A game chosen twice is merged once.
        ChoiceCase{"SameGameChosenTwice", {Entry(1, 20, 2700, 2700, 2020), Entry(2, 20)}, 20, {1, 2}},
        // Only the first ten take part in the first choice, the first fifteen in the others.
        ChoiceCase{"FirstChoiceWithinTen", With(Plain(11, 40), 10, Entry(11, 8)), -1, {}},
        ChoiceCase{"OthersWithinFifteen",
                   With(With(Plain(16, 40), 0, Entry(1, 10)), 15, Entry(16, 11, 2800, 2800, 2030)),
                   10,
                   {1}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// ---- material ----

TEST(GameAnalysisMaterial, PieceValuesTimesTen) {
  // The sign follows forBlack and not the side to move: the two queen rows share one position with
  // White to move and differ only in sign. The bishop against knight row pins the difference of
  // the two values, 30, rather than either value itself.
  struct Case {
    const char* fen;
    bool forBlack;
    int balance;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, 0},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false, 800},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", true, -800},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", true, -110},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, 0},
      {"3nk3/8/8/8/8/8/8/2B1K3 w - - 0 1", false, 30},
      {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", true, 440},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameAnalysis::MaterialBalance(test::ParseFenForTest(c.fen), c.forBlack), c.balance) << c.fen;
}

// Count returns how often the same move of the same side was counted before, so the first call
// gives 0 and the second 1.
TEST(GameAnalysisTally, CountsEqualMovesPerSideInTenEntries) {
  MoveTally tally;
  Move a;
  a.from = 12, a.to = 28;
  EXPECT_EQ(tally.Count(a, 0), 0);
  EXPECT_EQ(tally.Count(a, 0), 1);
  EXPECT_EQ(tally.Count(a, 1), 0) << "the other side's move is another entry";
  // The move a already holds two entries, one for each side. These eight moves, from 0-16 to 7-23,
  // differ from it and from each other, which brings the table to exactly ten.
  for (int i = 0; i < 8; ++i) {
    Move m;
    m.from = static_cast<int8_t>(i), m.to = static_cast<int8_t>(i + 16);
    tally.Count(m, 0);
  }
  EXPECT_EQ(tally.Size(), MoveTally::kCapacity);
  Move extra;
  extra.from = 40, extra.to = 48;
  EXPECT_EQ(tally.Count(extra, 0), 0);
  EXPECT_EQ(tally.Count(extra, 0), 0) << "a full table enters nothing";
  // A full table still counts the moves it already holds: a was counted twice for side 0 before,
  // so this gives 2.
  EXPECT_EQ(tally.Count(a, 0), 2);
}

// ---- the walk over the table engine ----

// A game of `plies` moves whose positions never repeat, each with a reply.
std::string FreshGame(int plies) {
  Position position;
  // The start position is entered first, so that no later move can lead back to it unnoticed.
  std::set<std::string> seen{test::FenForTest(position)};
  std::string moves;
  for (int ply = 0; ply < plies; ++ply) {
    MoveList legal;
    const int count = legal.GenerateLegal(position);
    bool moved = false;
    for (int k = 0; k < count && !moved; ++k) {
      // The offset of 7 for each ply varies which move is tried first while the game stays the
      // same on every run. With 20 legal moves at ply 3 the search begins at index 21 % 20 = 1,
      // and k then takes it through the whole list once if needed.
      const MoveCode& code = legal.At((ply * 7 + k) % count);
      Position next = position;
      next.MakeMoveSquares(code.from, code.to, code.promotion);
      MoveList replies;
      // A repeated position would make the mapping from position to ply ambiguous in
      // SearchedPlies. A position without replies would end the game early and could not be
      // searched as a final position.
      if (seen.count(test::FenForTest(next)) || replies.GenerateLegal(next) == 0) continue;
      seen.insert(test::FenForTest(next));
      moves += test::UciMove(code) + " ";
      position = next;
      moved = true;
    }
    // The game may come out shorter than asked when no move qualifies, so a test that depends on
    // the exact length has to check it.
    if (!moved) break;
  }
  return moves;
}

// The book knows one position.
class SinglePositionBook : public BookManager {
 public:
  // The key leaves out the two move counters of the FEN, so the book recognises the position
  // whatever its move number.
  explicit SinglePositionBook(const Position& known) : known_(test::TableKey(known)) {}
  bool HasMoves(const Position& position) override { return test::TableKey(position) == known_; }

 private:
  std::string known_;
};

// Takes the place of the real annotator and notes the book ply it is run with. The list belongs to
// the fixture and is held by reference, so the record can still be read once the job has finished
// with the annotator.
class RecordingAnnotator : public GameAnnotatorHooks {
 public:
  RecordingAnnotator(std::vector<int>& runs, bool answer) : runs_(runs), answer_(answer) {}
  bool Run(int bookPly) override {
    runs_.push_back(bookPly);
    return answer_;
  }

 private:
  std::vector<int>& runs_;
  bool answer_;
};

// Reference games from a list: each entry's game is given as coordinate moves.
class ListedReferences : public ReferenceSource {
 public:
  std::vector<ReferenceEntry> FindGames(const GameCursor&, size_t limit) override {
    // The limit is cut to the number of entries, since an iterator moved past the end of the
    // vector would be undefined behaviour.
    return {entries.begin(), entries.begin() + static_cast<long>(std::min(limit, entries.size()))};
  }
  // Returns 0 on success and 1 for a number that has no game in the map, in which case the passed
  // game stays untouched.
  int LoadGame(uint32_t number, TQGame& game) override {
    const auto found = games.find(number);
    if (found == games.end()) return 1;
    GameCursor cursor(&game);
    test::Enter(cursor, found->second);
    return 0;
  }
  std::vector<ReferenceEntry> entries;
  std::map<uint32_t, std::string> games;
};

class GameAnalysisTest : public test::JobTest {
 protected:
  GameAnalysisTest() {
    // The maker is a program-wide setting and the lambda captures this fixture, so the destructor
    // must put the previous maker back before the fixture is gone. The answer is read when an
    // annotator is made, so a test can still change it before running a job.
    previousMaker = SetGameAnnotatorMaker([this](TQGame&, const EvalHistory&, int) {
      return std::make_unique<RecordingAnnotator>(annotatorRuns, annotatorAnswer);
    });
  }
  ~GameAnalysisTest() override { SetGameAnnotatorMaker(previousMaker); }

  bool Attach(const std::string& table = "") {
    enginePath = MakeEngine("TableA", table);
    // The engine reports to the manager, as in the program: queries hear their end there.
    manager->BindLinks(Engine());
    // The table is written before the engine is attached. When an engine is already active the
    // second half is skipped, and the call only replaces the table and clears the log.
    return Engine().GetActiveInstance() != nullptr || AttachEngine(enginePath) != nullptr;
  }
  // A game of the moves with a result (1: a draw gets no final query).
  void Game(const std::string& moves, int result = kDraw) {
    NewGame(moves);
    game.Game().header.SetResult(result);
  }
  // The plies the walk examined, in order: the final position's search, then each
  // examined position's survey (the one search of 25 lines at depth 1 each gets).
  std::vector<int> SearchedPlies(const std::string& moves) {
    std::map<std::string, int> plyOf;
    const std::vector<Position> positions = test::Positions(moves);
    // A position that occurs twice would keep only its later ply, so the moves passed in must not
    // repeat a position.
    for (size_t i = 0; i < positions.size(); ++i) plyOf[test::TableKey(positions[i])] = static_cast<int>(i);
    std::vector<int> plies;
    const std::vector<std::string> rows = SearchLog(enginePath);
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string& row = rows[i];
      const auto found = plyOf.find(row.substr(0, row.find(" |")));
      // The first row counts whatever its limits are, because the final position is searched with
      // the job's own settings. Later rows count only as surveys, so the deeper searches of the
      // same positions do not list a ply twice. Positions outside the game, such as those after a
      // pass, are dropped because the map lacks them.
      const bool survey = row.find("| 1 | 25") != std::string::npos;
      if ((i == 0 || survey) && found != plyOf.end()) plies.push_back(found->second);
    }
    return plies;
  }
  static std::vector<int> Descending(int from, int to) {
    std::vector<int> plies;
    for (int p = from; p >= to; --p) plies.push_back(p);
    return plies;
  }
  uint16_t Medals() { return game.Game().body.ChangeMedals(0, true); }

  AnalysisParams analysis;
  std::string enginePath;
  std::vector<int> annotatorRuns;
  bool annotatorAnswer = true;
  GameAnnotatorMaker previousMaker;
};

TEST_F(GameAnalysisTest, BookPositionAtPly60StopsTheWalkAndAt61ItDoesNot) {
  ASSERT_TRUE(Attach());
  const std::string moves = FreshGame(64);
  const std::vector<Position> positions = test::Positions(moves);
  ASSERT_EQ(positions.size(), 65u);
  for (const int bookAt : {60, 61}) {
    SCOPED_TRACE(bookAt);
    Game(moves);
    annotatorRuns.clear();
    SinglePositionBook book(positions[static_cast<size_t>(bookAt)]);
    EngineSession session(Engine());
    // The log grows over all searches of an engine, and SearchedPlies treats its first row as the
    // final position. Without the removal the second round would read the rows of the first.
    std::filesystem::remove(enginePath + ".log");
    GameAnalysis job(game, session, &book, analysis, host);
    EXPECT_TRUE(job.Run(999));
    const MoveLine& line = game.Game().body.mainLine;
    if (bookAt == 60) {
      EXPECT_EQ(job.BookPly(), 60);
      // Moves are indexed from 0, so GetMove(60) is the one played from the position at ply 60,
      // the first move that leaves the book.
      EXPECT_EQ(CommentAfter(*line.GetMove(60)), "Book");
      EXPECT_EQ(SearchedPlies(moves), Descending(64, 61)) << "the end, then 63 down to 61";
      EXPECT_EQ(annotatorRuns, std::vector<int>{60});
    } else {
      EXPECT_EQ(job.BookPly(), -1);
      EXPECT_EQ(SearchedPlies(moves), Descending(64, 1)) << "the first move is never examined";
      EXPECT_EQ(annotatorRuns, std::vector<int>{-1});
    }
    EXPECT_EQ(Medals() & GameAnalysis::kAnnotatedMedal, GameAnalysis::kAnnotatedMedal);
  }
}

TEST_F(GameAnalysisTest, WithReferenceGamesTheWalkEndsAfterTheNoveltyAndMakesNoBookStop) {
  ASSERT_TRUE(Attach());
  const std::string moves = FreshGame(30);
  Game(moves);
  // The reference game follows the first 10 plies and then goes its own way.
  std::string reference;
  {
    std::istringstream in(moves);
    std::string m;
    for (int i = 0; i < 10 && in >> m; ++i) reference += m + " ";
  }
  const std::vector<Position> positions = test::Positions(reference);
  MoveList legal;
  legal.GenerateLegal(positions.back());
  const std::vector<Position> game10 = test::Positions(moves);
  std::string other;
  for (const MoveCode& code : legal) {
    Position next = positions.back();
    next.MakeMoveSquares(code.from, code.to, code.promotion);
    // The reference has to part from the game at its eleventh move, so a legal move is picked
    // whose position differs from the game's position after 11 plies.
    if (test::TableKey(next) != test::TableKey(game10[11])) {
      other = test::UciMove(code);
      break;
    }
  }
  auto references = std::make_unique<ListedReferences>();
  references->entries = {Entry(7, 10)};
  references->games[7] = reference + other;
  // This book knows the position at ply 5. The walk would only reach it by going on below the
  // novelty, and the expected book ply of -1 shows that it plays no part here.
  SinglePositionBook book(positions[5]);
  EngineSession session(Engine());
  GameAnalysis job(game, session, &book, analysis, host);
  // The job takes ownership of the source, and it must be set before Run, which looks for the
  // games.
  job.SetReferenceSource(std::move(references));
  EXPECT_TRUE(job.Run(999));
  EXPECT_EQ(job.NoveltyPly(), 10);
  EXPECT_EQ(job.BookPly(), -1);
  EXPECT_EQ(SearchedPlies(moves), Descending(30, 11)) << "the last examined move is the one after the novelty";
  const MoveLine& line = game.Game().body.mainLine;
  EXPECT_EQ(GetSymbols(*line.GetMove(10)).position, GameAnalysis::kNoveltySymbol);
  ASSERT_NE(line.GetMove(10)->variations, nullptr);
  EXPECT_EQ(Dump(*line.GetMove(10)->variations->GetLine(0)), other);
}

TEST_F(GameAnalysisTest, SidesSelectTheExaminedMoves) {
  ASSERT_TRUE(Attach());
  const std::string moves = FreshGame(12);
  // An even ply has White to move. The rows show 0 as White's moves, 1 as Black's and 2 as both.
  // The values 16 and 32 depend on the result: after a white win 16 takes the odd plies, the
  // loser's moves, and 32 the even ones, the winner's. A draw has neither, so both take all moves.
  struct Case {
    int sides;
    int result;
    std::vector<int> plies;  // searched after the end position
  } cases[] = {
      {16, kDraw, Descending(11, 1)},
      {32, kDraw, Descending(11, 1)},
      {2, kDraw, Descending(11, 1)},
      {0, kDraw, {10, 8, 6, 4, 2}},
      {1, kDraw, {11, 9, 7, 5, 3, 1}},
      {16, kWhiteWon, {11, 9, 7, 5, 3, 1}},
      {32, kWhiteWon, {10, 8, 6, 4, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sides) + " result " + std::to_string(c.result));
    // A white win with white to move at the end asks no final query.
    Game(moves, c.result);
    analysis.sides = static_cast<int16_t>(c.sides);
    std::filesystem::remove(enginePath + ".log");
    EngineSession session(Engine());
    GameAnalysis job(game, session, nullptr, analysis, host);
    EXPECT_TRUE(job.Run(999));
    // The final position at ply 12 is searched first whichever side is selected, so it heads every
    // expected list.
    std::vector<int> expected{12};
    expected.insert(expected.end(), c.plies.begin(), c.plies.end());
    EXPECT_EQ(SearchedPlies(moves), expected);
  }
}

TEST_F(GameAnalysisTest, AGameOfOnePlyHasItsFinalPositionSearchedAndItsMedalsWritten) {
  ASSERT_TRUE(Attach());
  Game("e2e4");
  EngineSession session(Engine());
  GameAnalysis job(game, session, nullptr, analysis, host);
  EXPECT_TRUE(job.Run(999));
  EXPECT_EQ(SearchedPlies("e2e4"), std::vector<int>{1});
  EXPECT_EQ(job.Evals().GetItem(1).kind, kEvalCentipawns);
  EXPECT_EQ(annotatorRuns, std::vector<int>{-1});
  EXPECT_EQ(Medals(), GameAnalysis::kAnnotatedMedal);
}

TEST_F(GameAnalysisTest, StartPlyBelowThreeAndStartMove999StartAtTheEnd) {
  ASSERT_TRUE(Attach());
  const std::string moves = FreshGame(10);
  // Run takes a ply, so start move 999 arrives as 1998, far beyond the ten plies, and begins at
  // the end like 0 and 2. Only 6 lies within the game and is used as it stands.
  for (const int startPly : {0, 2, 2 * 999, 6}) {
    SCOPED_TRACE(startPly);
    Game(moves);
    std::filesystem::remove(enginePath + ".log");
    EngineSession session(Engine());
    GameAnalysis job(game, session, nullptr, analysis, host);
    EXPECT_TRUE(job.Run(startPly));
    const std::vector<int> plies = SearchedPlies(moves);
    ASSERT_FALSE(plies.empty());
    EXPECT_EQ(plies.front(), startPly == 6 ? 6 : 10);
  }
}

TEST_F(GameAnalysisTest, AStartPositionThatIsMateIsNotSearchedAndNothingStepsBeforeIt) {
  ASSERT_TRUE(Attach());
  // Fool's mate: white to move and mated, and a stalemate with black to move.
  for (const char* fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 0 1",
                          "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
    SCOPED_TRACE(fen);
    const Position start = test::ParseFenForTest(fen);
    game.NewGame(&start);
    game.Game().header.SetResult(kBlackWon);
    std::filesystem::remove(enginePath + ".log");
    annotatorRuns.clear();
    EngineSession session(Engine());
    GameAnalysis job(game, session, nullptr, analysis, host);
    EXPECT_TRUE(job.Run(999));
    EXPECT_TRUE(SearchLog(enginePath).empty());
    EXPECT_EQ(job.Evals().GetItem(0).kind, kEvalNone);
    // The annotator still runs when nothing could be searched, and -1 tells it that no book
    // position was met.
    EXPECT_EQ(annotatorRuns, std::vector<int>{-1});
    EXPECT_EQ(game.Game().body.mainLine.Count(), 0);
  }
}

TEST_F(GameAnalysisTest, AMatedEndIsSearchedOnePlyEarlier) {
  ASSERT_TRUE(Attach());
  const std::string moves = "f2f3 e7e5 g2g4 d8h4";
  Game(moves, kBlackWon);
  analysis.sides = 0;  // white's moves: plies 2 and 0; only ply 2 is examined
  EngineSession session(Engine());
  GameAnalysis job(game, session, nullptr, analysis, host);
  EXPECT_TRUE(job.Run(999));
  // Ply 4 is the mate, so the end search moves to ply 3. Of White's plies, 2 gets its survey and 0
  // is the first move, which is never examined.
  EXPECT_EQ(SearchedPlies(moves), (std::vector<int>{3, 2}));
  EXPECT_EQ(job.Evals().GetItem(4).kind, kEvalNone);
  EXPECT_EQ(job.Evals().GetItem(3).kind, kEvalCentipawns);
  EXPECT_EQ(Dump(), "f2f3 e7e5 g2g4 d8h4") << "a mated side has no continuation to show";
}

// The loser to move at the end: the winner's continuation with the loser passing.
TEST_F(GameAnalysisTest, ALostFinalPositionGetsTheWinnersContinuationAfterTheLastMove) {
  // After 1.f3 e5 white resigns; black threatens Qh4 (not mate while g2 stands).
  const std::string moves = "f2f3 e7e5";
  Position threat = test::Positions(moves).back();
  // Giving the move to Black turns the final position into the one after a white pass. The en
  // passant file is cleared as well, because that right lapses with the pass and the field is part
  // of the table key; otherwise the row would not match the position searched.
  threat.side = 1;
  threat.epFile = 0;
  const std::vector<Position> line = test::Positions(moves);
  std::string table = test::TableKey(threat) + " | * | 10 1000 | cp 300 d8h4\n";
  ASSERT_TRUE(Attach(table));
  Game(moves, kBlackWon);
  analysis.plyDepth = 6;
  analysis.sides = 3;  // no values of the mask's own; all moves
  EngineSession session(Engine());
  GameAnalysis job(game, session, nullptr, analysis, host);
  EXPECT_TRUE(job.Run(999));
  const std::string dump = Dump();
  EXPECT_EQ(dump.substr(0, std::string("f2f3 e7e5 (e7e5 ").size()), "f2f3 e7e5 (e7e5 ") << dump;
  const GameMove* last = game.Game().body.mainLine.GetMove(1);
  ASSERT_NE(last->variations, nullptr);
  // The line repeats the last move; white's pass and the engine's moves until the
  // threat no longer changes the evaluation are its comment, as no reader of the game
  // knows a pass.
  const MoveLine& continuation = *last->variations->GetLine(0);
  ASSERT_EQ(continuation.Count(), 1);
  EXPECT_EQ(UciOf(*continuation.GetMove(0)), "e7e5");
  const std::string said = GetMessageText(msg::M_ANALYSIS_WHITE_PASSES);
  const std::string comment = CommentAfter(*continuation.GetMove(0));
  EXPECT_EQ(PgnAsciiText(comment), said + " 2... Qh4+ 3. g3 a5");
  EXPECT_EQ(game.Game().body.mainLine.Count(), 2) << "the main line keeps its moves";
  EXPECT_EQ(dump, "f2f3 e7e5 (e7e5 {" + comment + "})");
}

// ---- a stop, the start and the end of a run ----

class AnalysisStartTest : public GameAnalysisTest {
 protected:
  // Does nothing when stopped. Only its address matters, as the tests check that the host gets
  // this very target back.
  struct Target : StopTarget {
    void Stop() override {}
  };
  class TutorWindow : public GameWindowView {
   public:
    explicit TutorWindow(GameManager& game) : game_(game) {}
    void ToggleMoveListTutor() override { game_.settings.moveListTutor = !game_.settings.moveListTutor; }

   private:
    GameManager& game_;
  };
  // One function serves all three links. They are told apart by their data pointers, the addresses
  // of mainLine, depth and moveReady, so a link restored to the wrong place fails the comparison.
  static int32_t Noop(void*, std::intptr_t) { return 0; }

  // Leaves the game with annotations and the engine, host and coach with settings that
  // ExpectRestored compares one by one, so a value changed here must be changed there too. A
  // failed ASSERT returns from this helper only, and the calling test goes on.
  void Prepare(const std::string& moves) {
    ASSERT_TRUE(Attach());
    Game(moves);
    // Old annotations: a comment, a symbol and a variation.
    GameCursor& cursor = Cursor();
    cursor.Rewind();
    AddComment(*const_cast<GameMove*>(cursor.GetMove(0)), "old", true, 0);
    cursor.SetMoveSymbol(1, 2);
    // The variation is an alternative to Black's first move, so the cursor must stand after e2e4
    // when the line begins. EndLine and Rewind then bring it back to the start of the main line.
    cursor.Forward();
    ASSERT_EQ(cursor.BeginNewLine(), 0);
    ASSERT_EQ(cursor.AddMove(MakeSquare(3, 6), MakeSquare(3, 4), 0, 2), 0) << "d7d5 as a variation";
    cursor.EndLine();
    cursor.Rewind();
    game.Game().header.annotator.SetName("Someone");
    Engine().MainLineLink = CallbackLink(&mainLine, &Noop);
    Engine().DepthLink = CallbackLink(&depth, &Noop);
    Engine().MoveReadyLink = CallbackLink(&moveReady, &Noop);
    Engine().Params = SearchParams{9, 12, kLevelFixedTime, 2, kNoSlot, 1, 1, 0};
    Engine().SetNumberOfMainlines(3);
    Engine().Book = &book;
    host.SetStopTarget(&previous);
    coach.timeBased = true;
  }
  // Also resumes the clock, to show that a single resume ends the pause the run leaves behind. It
  // therefore changes state and belongs at the end of a test.
  void ExpectRestored() {
    EXPECT_EQ(Engine().MainLineLink, CallbackLink(&mainLine, &Noop));
    EXPECT_EQ(Engine().DepthLink, CallbackLink(&depth, &Noop));
    EXPECT_EQ(Engine().MoveReadyLink, CallbackLink(&moveReady, &Noop));
    EXPECT_EQ(Engine().Params, (SearchParams{9, 12, kLevelFixedTime, 2, kNoSlot, 1, 1, 0}));
    EXPECT_EQ(Engine().NumberOfMainlines, 3);
    EXPECT_EQ(Engine().Book, &book);
    EXPECT_EQ(host.CurrentStopTarget(), &previous);
    EXPECT_TRUE(coach.timeBased);
    EXPECT_EQ(game.analysisRunning, 0);
    EXPECT_EQ(services.CallsStartingWith("BeginProcess").size(), services.CallsStartingWith("EndProcess").size());
    EXPECT_TRUE(manager->IsPaused()) << "the clock stays paused";
    manager->ResumeClock();
    EXPECT_FALSE(manager->IsPaused()) << "the user's pause is over";
  }
  AnalysisContext Context() { return AnalysisContext{game, *manager, host, &window, nullptr}; }

  int mainLine = 0, depth = 0, moveReady = 0;
  Target previous;
  BookManager book;
  TutorWindow window{game};
};

TEST_F(AnalysisStartTest, AStopDuringTheFirstSearchLeavesTheGameStrippedWithItsAnnotator) {
  Prepare("e2e4 e7e5 g1f3 b8c6");
  // The earlier script is kept and run at each wait, so the waiting done by the fixture still
  // takes place beside the stop.
  auto pass = services.waitScript;
  services.waitScript = [&](int32_t ms) {
    // The stop is sent only once the first search is in the log and the job has put its own target
    // in place. Before that the call would reach the previous target, which ignores it.
    if (SearchLog(enginePath).size() == 1 && host.CurrentStopTarget() != &previous) host.CurrentStopTarget()->Stop();
    pass(ms);
  };
  EXPECT_FALSE(StartGameAnalysis(Context(), analysis, {}));
  EXPECT_EQ(SearchLog(enginePath).size(), 1u);
  EXPECT_EQ(Dump(), "e2e4 e7e5 g1f3 b8c6") << "no old annotation, no new symbol";
  EXPECT_EQ(game.Game().header.annotator.Name(), "TableA (30s)");
  EXPECT_TRUE(annotatorRuns.empty());
  EXPECT_EQ(Medals(), 0);
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "Title: Analysis stopped"), host.calls.end());
  // The stop target is the job's while it runs and the previous one after it.
  ASSERT_GE(host.calls.size(), 2u);
  EXPECT_EQ(host.calls.front(), "StopTarget");
  const auto idle = std::find(host.calls.begin(), host.calls.end(), "Idle");
  ASSERT_NE(idle, host.calls.end());
  // The previous target is put back directly before the host goes idle. Stepping back one entry is
  // valid because the first call was just shown to be StopTarget, so Idle cannot be the first.
  EXPECT_EQ(*(idle - 1), "StopTarget");
  ExpectRestored();
}

TEST_F(AnalysisStartTest, AFullRunSetsTrainingAddsTheTextAndGivesEverythingBack) {
  Prepare("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
  game.settings.moveListTutor = true;
  game.settings.enginePlays = 1;
  analysis.training = true;
  analysis.internalShort = 2;  // start move 2: ply 4
  EXPECT_TRUE(StartGameAnalysis(Context(), analysis, "From here"));
  EXPECT_FALSE(game.settings.moveListTutor) << "the game window switched it off";
  EXPECT_EQ(game.settings.enginePlays, 1);
  EXPECT_EQ(game.trainingShown, 1);
  EXPECT_EQ(CommentAfter(*game.Game().body.mainLine.GetMove(3)), "From here");
  EXPECT_EQ(services.CallsStartingWith("BeginProcess"), (std::vector<std::string>{"BeginProcess: Game analysis"}));
  // The walk starts at ply 4, so the last two plies are not searched. The text goes to the move
  // that leads to that ply, which has index 3.
  EXPECT_EQ(SearchedPlies("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(annotatorRuns, std::vector<int>{-1});
  ExpectRestored();
}

TEST_F(AnalysisStartTest, TheSlotTakenChangesNothing) {
  Prepare("e2e4 e7e5");
  const std::string before = Dump();
  // With another process running the start must be refused before it touches anything.
  // ExpectRestored does not fit here, since it expects the paused clock that a run leaves and this
  // clock never stopped.
  services.processRunning = true;
  EXPECT_FALSE(StartGameAnalysis(Context(), analysis, "text"));
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(game.Game().header.annotator.Name(), "Someone");
  EXPECT_TRUE(SearchLog(enginePath).empty());
  EXPECT_EQ(host.CurrentStopTarget(), &previous);
  EXPECT_EQ(game.analysisRunning, 0);
  EXPECT_FALSE(manager->IsPaused());
}

TEST_F(AnalysisStartTest, DatabaseGamesReplaceTheStoredOnesOrFollowThem) {
  ASSERT_TRUE(Attach());
  test::TempDir dir;
  const std::string base = (dir / "games").string();
  const char* const stored[] = {"e2e4 e7e5 g1f3", "d2d4 d7d5 c2c4 e7e6"};
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    // Each round has a database of its own name, so the second does not find the four games that
    // the first leaves behind.
    TqgDatabase database(base + (replace ? "r" : "k"), true);
    ASSERT_EQ(database.ErrorState(), 0);
    for (const char* moves : stored) {
      TQGame g;
      GameCursor c(&g);
      test::Enter(c, moves);
      g.header.SetResult(kDraw);
      ASSERT_EQ(database.AppendGame(g), 0);
    }
    database.EndUpdate();
    analysis.replace = replace;
    EXPECT_EQ(AnalyseGames(Context(), database, {1, 2}, analysis), 2);
    for (int n = 1; n <= 2; ++n) {
      TQGame read;
      ASSERT_EQ(database.ReadGame(n, read, false), 0);
      EXPECT_EQ(read.header.annotator.Name(), replace ? "TableA (30s)" : "") << n;
      EXPECT_EQ(Dump(read.body.mainLine), stored[n - 1]) << n;
    }
    // Without "Replace" the analysed games follow as new ones.
    ASSERT_EQ(database.GetCount(), replace ? 2 : 4);
    // With replacement the count is 2 and the loop does not run. Otherwise the copies keep the
    // order of their originals: game 3 is compared with stored[0] and game 4 with stored[1].
    for (int n = 3; n <= database.GetCount(); ++n) {
      TQGame read;
      ASSERT_EQ(database.ReadGame(n, read, false), 0);
      EXPECT_EQ(read.header.annotator.Name(), "TableA (30s)") << n;
      EXPECT_EQ(Dump(read.body.mainLine), stored[n - 3]) << n;
    }
  }
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
}

}  // namespace
}  // namespace zh
