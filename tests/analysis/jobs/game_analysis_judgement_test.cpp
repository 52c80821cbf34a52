// The judgement of single moves over the table engine: the only-move test, the mistake
// test with its better line, the refutation test with its deferred remark, the line
// builder, the alternatives pass, the quiet-position remarks and training questions.
// Remarks and commentary are the recording forms, so comments read "[event N: ...]".
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "analysis/jobs/game_analysis.h"
#include "analysis/jobs/job_fixture.h"
#include "analysis/recording_analysis_remarks.h"
#include "analysis/recording_game_annotator.h"
#include "analysis/training/training_question.h"
#include "database/game/annotation_set.h"
#include "database/game/annotation_values.h"
#include "support/test_fen.h"

namespace zh {
namespace {

// The job's annotator is its own; this one hands everything to the test's recorder.
class ForwardingAnnotator : public GameAnnotatorHooks {
 public:
  explicit ForwardingAnnotator(RecordingGameAnnotator& to) : to_(to) {}
  bool Run(int bookPly) override { return to_.Run(bookPly); }
  bool FindCaptureAhead(int ply, const Move& move, int moves) override {
    return to_.FindCaptureAhead(ply, move, moves);
  }
  void NoteExchange(int ply) override { to_.NoteExchange(ply); }
  void NoteCheck(int ply) override { to_.NoteCheck(ply); }
  void NoteThreat(int ply, const Move& threat, int value) override { to_.NoteThreat(ply, threat, value); }
  void ClearMark(int ply) override { to_.ClearMark(ply); }

 private:
  RecordingGameAnnotator& to_;
};

class JudgementTest : public test::JobTest {
 protected:
  JudgementTest() {
    previousMaker = SetGameAnnotatorMaker(
        [this](TQGame&, const EvalHistory&, int) { return std::make_unique<ForwardingAnnotator>(annotator); });
  }
  ~JudgementTest() override {
    job.reset();
    session.reset();
    SetGameAnnotatorMaker(previousMaker);
  }

  // The engine with `table`; a loaded engine reads its new table at its next search.
  void Attach(const std::string& table) {
    enginePath = MakeEngine("TableA", table);
    manager->BindLinks(Engine());
    if (Engine().GetActiveInstance() == nullptr) {
      ASSERT_NE(AttachEngine(enginePath), nullptr);
    }
  }
  // A game of the moves from `fen` (the start position when empty), a draw.
  void Game(const std::string& moves, const std::string& fen = "") {
    if (fen.empty()) {
      game.NewGame();
    } else {
      const Position start = test::ParseFenForTest(fen);
      game.NewGame(&start);
    }
    test::Enter(Cursor(), moves);
    game.Game().header.SetResult(kDraw);
    start = fen.empty() ? Position() : test::ParseFenForTest(fen);
    positions.assign(1, start);
    std::istringstream in(moves);
    for (std::string token; in >> token;) {
      int from = 0, to = 0, promotion = 0;
      test::ParseCoordinates(token, from, to, promotion);
      Position next = positions.back();
      next.MakeMoveSquares(from, to, promotion);
      positions.push_back(next);
    }
  }
  // The job over the game, its cursor at `ply`.
  GameAnalysis& Job(int ply) {
    job.reset();
    session = std::make_unique<EngineSession>(Engine());
    job = std::make_unique<GameAnalysis>(game, *session, nullptr, analysis, host);
    Cursor().GoToPly(ply);
    std::filesystem::remove(enginePath + ".log");
    return *job;
  }
  // A table row for a position: level "*" (any), "0" (timed), "1" (the survey), "3"
  // (the short query); lines as "cp <score for the side to move> <moves>".
  static std::string Row(const Position& position, const std::string& level, const std::vector<std::string>& lines) {
    std::string row = test::TableKey(position) + " | " + level + " | 10 1000";
    for (const std::string& line : lines) row += " | " + line;
    return row + "\n";
  }
  static Position After(Position position, const std::string& move) {
    int from = 0, to = 0, promotion = 0;
    test::ParseCoordinates(move, from, to, promotion);
    position.MakeMoveSquares(from, to, promotion);
    return position;
  }
  // Searches of the log for the position: its levels and lines as "level/lines".
  std::vector<std::string> SearchesOf(const Position& position) {
    std::vector<std::string> found;
    const std::string key = test::TableKey(position);
    for (const std::string& row : SearchLog(enginePath)) {
      if (row.rfind(key + " |", 0) != 0) continue;
      std::istringstream cells(row.substr(key.size() + 2));
      int level = 0, lines = 0;
      char bar = 0;
      cells >> level >> bar >> lines;
      found.push_back(std::to_string(level) + "/" + std::to_string(lines));
    }
    return found;
  }
  int Surveys() {
    int n = 0;
    for (const std::string& row : SearchLog(enginePath)) n += row.find("| 1 | 25") != std::string::npos;
    return n;
  }
  const GameMove& MainMove(int ply) { return *game.Game().body.mainLine.GetMove(ply); }
  static Move MoveOf(const std::string& uci) {
    int from = 0, to = 0, promotion = 0;
    test::ParseCoordinates(uci, from, to, promotion);
    return Move::FromSquares(from, to, promotion);
  }

  AnalysisParams analysis;
  std::string enginePath;
  Position start;
  std::vector<Position> positions;
  RecordingAnalysisRemarks remarks;
  RecordingMoveCommentary commentary;
  ScopedAnalysisWords words{&remarks, &commentary};
  RecordingGameAnnotator annotator;
  GameAnnotatorMaker previousMaker;
  std::unique_ptr<EngineSession> session;
  std::unique_ptr<GameAnalysis> job;
};

// ---- the scores compared ----

// The first 50 plies of a game of the library's file (Linares 2017, B84) with
// stockfish's depth-14 scores of plies 30 to 50 as the engine's (for the side to move,
// its first move): 20.Nd5 gives up 84 of Nb3-c5's 100, 22...Qe6 141 of Qe7-e5's 8. The
// mistake test compares the played move's position with the best line's score from
// the mover's side: both are mistakes, each with the better line of stockfish's move.
TEST_F(JudgementTest, AGamesLossesAreTheMoversOwnAgainstTheBestLine) {
  const std::string moves =
      "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 f1e2 e7e6 e1g1 f8e7 a2a4 b8c6 c1e3 e8g8 f2f4 d8c7 "
      "g1h1 f8e8 e2f3 e7f8 d1d2 a8b8 d2f2 e6e5 f4e5 d6e5 d4b3 c6b4 e3a7 b8a8 a7b6 c7e7 a1d1 c8e6 c3d5 e6d5 "
      "e4d5 e5e4 d5d6 e7e6 b3c5 e6f5 f3e2 f5f2 f1f2 b4d5";
  const char* stockfish[] = {"cp 29 d4b3",   "cp -10 c8e6", "cp 57 e3a7",   "cp -54 b8a8", "cp 40 a7b6",
                             "cp -56 c7e7",  "cp 55 a4a5",  "cp -23 c8g4",  "cp 100 b3c5", "cp -16 e6d5",
                             "cp 32 e4d5",   "cp -42 e5e4", "cp 58 d5d6",   "cp 8 e7e5",   "cp 133 b3c5",
                             "cp -107 e6f5", "cp 129 f3e2", "cp -108 f5f2", "cp 159 f1f2", "cp -135 f6d5",
                             "cp 122 f2f6"};
  Game(moves);
  std::string table;
  for (int ply = 30; ply <= 50; ++ply) table += Row(positions[static_cast<size_t>(ply)], "*", {stockfish[ply - 30]});
  Attach(table);
  struct Case {
    int ply, loss;
    const char* better;
  } cases[] = {{38, 84, "b3c5"}, {43, 141, "e7e5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ply);
    GameAnalysis& analysisJob = Job(c.ply);
    int loss = 0;
    EXPECT_TRUE(analysisJob.TestMistake(loss));
    EXPECT_EQ(loss, c.loss);
    const GameMove* line = nullptr;
    if (const VariationList* variations = MainMove(c.ply).variations)
      for (int i = 0; i < variations->Count() && line == nullptr; ++i)
        if (variations->GetLine(i)->Count() > 0) line = variations->GetLine(i)->GetMove(0);
    ASSERT_NE(line, nullptr) << Dump();
    EXPECT_EQ(SquareName(line->from) + SquareName(line->to), c.better) << Dump();
  }
}

// ---- only move ----

TEST_F(JudgementTest, OnlyMoveIsTheEnginesBestWithTheSecondLineMoreThan45Worse) {
  Game("e2e4 e7e5 g1f3 b8c6");
  struct Case {
    std::string best;
    int second;  // the second line's score; the best scores 100
    bool only;
  } cases[] = {{"g1f3", 55, false}, {"g1f3", 54, true}, {"d2d4", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.best + " " + std::to_string(c.second));
    // The survey does not see the move; the query of the position after it says more
    // than nothing stored; the full search decides.
    Attach(Row(positions[2], "1", {"cp 30 d2d4", "cp 25 c2c4"}) + Row(positions[3], "*", {"cp -20 b8c6"}) +
           Row(positions[2], "*", {"cp 100 " + c.best + " b8c6", "cp " + std::to_string(c.second) + " f1c4"}));
    GameAnalysis& analysisJob = Job(2);
    bool first = true;
    EXPECT_EQ(analysisJob.TestOnlyMove(first, 0), c.only ? 1 : 0);
    EXPECT_FALSE(first);
    EXPECT_EQ(SearchesOf(positions[2]), (std::vector<std::string>{"1/25", "0/2"}));
    EXPECT_EQ(SearchesOf(positions[3]), (std::vector<std::string>{"0/1"})) << "the query after the move";
    // 100 for white, not worse in material, no gain before: "!" and event 176.
    EXPECT_EQ(Dump(), c.only ? "e2e4 e7e5 g1f3!1 {[event 176: g1f3 @f3]} b8c6" : "e2e4 e7e5 g1f3 b8c6");
    EXPECT_EQ(analysisJob.Evals().GetItem(2).Score().GetComparable(), 100) << "the full search is stored";
  }
}

TEST_F(JudgementTest, TheMaterialFlagFollowsTheRecaptureRule) {
  // Nd4-e6+ hangs the knight to the f7 pawn; pinned by the rook on f1 the pawn cannot
  // take it, and the flag goes. The move is the survey's best either way, so only the
  // flag lets the test go on to the query of the position after it.
  for (const bool pinned : {true, false}) {
    SCOPED_TRACE(pinned);
    const std::string fen = pinned ? "5k2/5p2/8/8/3N4/8/8/5RK1 w - - 0 1" : "5k2/5p2/8/8/3N4/8/8/R5K1 w - - 0 1";
    Game("d4e6", fen);
    Attach(Row(positions[0], "1", {"cp 0 d4e6"}) + Row(positions[0], "*", {"cp 0 d4e6", "cp -200 g1g2"}));
    GameAnalysis& analysisJob = Job(0);
    bool first = false;
    analysisJob.TestOnlyMove(first, 0);
    EXPECT_EQ(SearchesOf(positions[1]).size(), pinned ? 0u : 1u);
  }
}

TEST_F(JudgementTest, WithWhitesMovesTheOnlyMoveTestComparesWithTheNextPlysOwnEvaluation) {
  // White's moves only: ply 3 is never searched before ply 2 is examined. The query
  // after g1f3 equals the final position's evaluation (ply 4), which belongs to another
  // position: with nothing stored for ply 3 the test goes on and finds the only move.
  Game("e2e4 e7e5 g1f3 b8c6");
  Attach(Row(positions[4], "*", {"cp 0 d2d4"}) + Row(positions[2], "1", {"cp 30 d2d4", "cp 25 c2c4"}) +
         Row(positions[3], "*", {"cp 0 a7a6"}) + Row(positions[2], "*", {"cp 100 g1f3", "cp 40 d2d4"}));
  for (const int sides : {0, 2}) {
    SCOPED_TRACE(sides);
    analysis.sides = static_cast<int16_t>(sides);
    GameAnalysis& analysisJob = Job(4);
    EXPECT_TRUE(analysisJob.Run(999));
    // With both sides ply 3 was examined first and stored 0: the query agrees with it
    // and the test ends without a verdict.
    EXPECT_EQ(GetSymbols(MainMove(2)).move, sides == 0 ? 1 : 0);
    EXPECT_EQ(analysisJob.Medals() & GameAnalysis::kOnlyMoveMedal, sides == 0 ? GameAnalysis::kOnlyMoveMedal : 0);
  }
}

TEST_F(JudgementTest, WithTrainingAnOnlyMoveGetsAMoveQuestion) {
  Game("e2e4 e7e5 g1f3 b8c6");
  Attach(Row(positions[2], "1", {"cp 30 d2d4"}) + Row(positions[3], "*", {"cp -20 b8c6"}) +
         Row(positions[2], "*", {"cp 100 g1f3", "cp 0 d2d4"}));
  for (const bool training : {true, false}) {
    SCOPED_TRACE(training);
    analysis.training = training;
    GameAnalysis& analysisJob = Job(2);
    bool first = false;
    ASSERT_EQ(analysisJob.TestOnlyMove(first, 0), 1);
    const AnnotationSet* set = MainMove(2).annotations;
    ASSERT_NE(set, nullptr);
    if (!training) {
      EXPECT_EQ(set->GetTraining(), nullptr);
      continue;
    }
    const auto* holder = dynamic_cast<const TrainingHolder*>(set->GetTraining());
    ASSERT_NE(holder, nullptr);
    const MoveInputItem* item = holder->CurrentMoveInput();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->time, 300);
    EXPECT_EQ(item->maxPoints, 10);
    EXPECT_EQ(item->GetAnswerValue(MoveCode(MoveOf("g1f3"))), 10) << "the played move answers it";
    EXPECT_EQ(item->GetAnswerValue(MoveCode(MoveOf("d2d4"))), 0);
    EXPECT_EQ(holder->TotalMaxPoints(), 10);
  }
}

// ---- mistake ----

TEST_F(JudgementTest, ALossOfExactlyTheThresholdIsNoMistakeAndOneMoreIs) {
  Game("e2e4 e7e5 g1f3 b8c6");
  // White's best is d2d4 at 50; after g1f3 black stands at -20 (exactly 30 lost) or -19.
  for (const int black : {-20, -19}) {
    SCOPED_TRACE(black);
    Attach(Row(positions[2], "*", {"cp 50 d2d4 d7d5"}) +
           Row(positions[3], "*", {"cp " + std::to_string(black) + " b8c6"}));
    GameAnalysis& analysisJob = Job(2);
    int loss = 0;
    const bool mistake = analysisJob.TestMistake(loss);
    EXPECT_EQ(loss, 30 + (black == -19));
    EXPECT_EQ(mistake, black == -19);
    const GameMove& played = MainMove(2);
    ASSERT_EQ(played.variations != nullptr, mistake);
    if (mistake) {
      EXPECT_EQ(UciOf(*played.variations->GetLine(0)->GetMove(0)), "d2d4") << "the engine's best";
    }
    EXPECT_EQ(Cursor().Ply(), 2) << "back at the examined position";
  }
}

TEST_F(JudgementTest, TheBetterLineBelongsToTheSideThatCompareToNames) {
  Game("e2e4 e7e5 g1f3 b8c6");
  const Position afterBest = After(positions[2], "d2d4");
  // A small loss (50 to 0) is no relevant change: black owns the line, which goes on
  // with black's move and ends at white's quiet query. A big one (50 to -200) makes it
  // white's: the query at once after d2d4 ends it.
  for (const int black : {0, 200}) {
    SCOPED_TRACE(black);
    analysis.threshold = 30;
    Attach(Row(positions[2], "*", {"cp 50 d2d4 d7d5"}) +
           Row(positions[3], "*", {"cp " + std::to_string(black) + " b8c6"}) +
           Row(afterBest, "*", {"cp 0 d7d5"}));
    GameAnalysis& analysisJob = Job(2);
    int loss = 0;
    ASSERT_TRUE(analysisJob.TestMistake(loss));
    if (black == 0) {
      EXPECT_EQ(Dump(), "e2e4 e7e5 g1f3 (d2d4 d7d5) b8c6");
    } else {
      // "??" with event 145; the better line "better is" (142) with event 152.
      EXPECT_EQ(Dump(), "e2e4 e7e5 g1f3!4 {[event 145: g1f3 @f3]} (d2d4 {[event 152: d2d4 @d4]}) b8c6");
    }
    if (black == 200) {
      EXPECT_EQ(GetSymbols(*MainMove(2).variations->GetLine(0)->GetMove(0)).prefix, 142);
    }
  }
}

// ---- refutation ----

class RefutationTest : public JudgementTest {
 protected:
  // White plays a2a3 from a quiet position; black's answer comes from the table.
  void SetUp() override {
    Game("a2a3 a7a6 b2b3 b7b6", "4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1");
    after = positions[1];
  }
  // The examined position at white's a2a3: current is white's evaluation, query the
  // query's line after a2a3 (black to move), shallow its three short lines.
  bool Test(const std::string& current, const std::string& query, const std::vector<std::string>& shallow,
            int storedNext = 0) {
    Attach(Row(positions[0], "*", {current}) + Row(after, "0", {query}) + Row(after, "3", shallow));
    GameAnalysis& analysisJob = Job(0);
    analysisJob.StoreEval(EvalValue{kEvalCentipawns, static_cast<int16_t>(storedNext), 0}, 1);
    return analysisJob.TestRefutation();
  }
  Position after;
};

TEST_F(RefutationTest, AMateForTheOpponentIsAPendingRemarkWrittenOnlyOnTheSameParity) {
  // Black mates in 2 after a2a3 where white expected +100: d is far above 1000.
  EXPECT_TRUE(Test("cp 100 e1d2", "mate 2 e8d7 a3a4", {"cp 0 e8d7"}));
  EXPECT_EQ(Dump(), "a2a3 a7a6 b2b3 b7b6") << "pending, not written yet";
  ASSERT_EQ(annotator.notes.size(), 2u);
  EXPECT_EQ(annotator.notes[0].rfind("Threat 0 39-30 ", 0), 0u) << annotator.notes[0];
  EXPECT_EQ(annotator.notes[1], "Clear 0");
  // A pass on the other side drops it; one on the same side writes it.
  for (const int ply : {1, 2}) {
    Cursor().GoToPly(ply);
    job->FlushPendingRemark();
  }
  EXPECT_EQ(Dump(), "a2a3 a7a6 b2b3 b7b6");
  ASSERT_TRUE(Test("cp 100 e1d2", "mate 2 e8d7 a3a4", {"cp 0 e8d7"}));
  Cursor().GoToPly(2);
  job->FlushPendingRemark();
  EXPECT_EQ(Dump(), "a2a3 {[event 196: e8d7 @d7 Ke8-d7]} a7a6 b2b3 b7b6");
}

TEST_F(RefutationTest, ANewRemarkFlushesTheOldOneWhenTheReplyDiffersFromTheBestMove) {
  // The same mate remark twice at ply 0: the first is pending when the second comes.
  // The best move e1d2 differs from the reply, so the first is written at once.
  ASSERT_TRUE(Test("cp 100 e1d2", "mate 2 e8d7 a3a4", {"cp 0 e8d7"}));
  Cursor().GoToPly(0);
  ASSERT_TRUE(job->TestRefutation());
  EXPECT_EQ(CommentAfter(MainMove(0)), "[event 196: e8d7 @d7 Ke8-d7]");
}

TEST_F(RefutationTest, AMateWithinAThousandGivesNoMateRemark) {
  // White's own line already lost to a mate: 19000 for black against mate in 2.
  EXPECT_FALSE(Test("cp -19000 e1d2", "mate 2 e8d7 a3a4", {"cp 0 e8d7"}));
  EXPECT_EQ(Dump(), "a2a3 a7a6 b2b3 b7b6");
}

TEST_F(RefutationTest, AHiddenReplyNeedsItsThreeConditions) {
  struct Case {
    const char* name;
    std::string current;
    std::vector<std::string> shallow;
    bool reported;
  } cases[] = {
      // d = 250; the short query sees other moves at 0 for black.
      {"Hidden", "cp 0 e1d2", {"cp 0 b7b5", "cp 0 b7b6", "cp 0 a6a5"}, true},
      {"FoundFirst", "cp 0 e1d2", {"cp 0 e8e7", "cp 0 b7b6"}, false},
      {"FoundSecond", "cp 0 e1d2", {"cp 0 b7b6", "cp 0 e8e7"}, false},
      // The short query's difference (200) lies within 200 of d (250).
      {"ShallowAgrees", "cp 0 e1d2", {"cp 200 b7b6"}, false},
      // From -1000 to -1250 is no relevant change (within 40 percent).
      {"NoRelevantChange", "cp -1000 e1d2", {"cp 1000 b7b6"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    analysis.graphical = true;
    EXPECT_EQ(Test(c.current, "cp 250 e8e7 a3a4", c.shallow), c.reported);
    if (!c.reported) {
      EXPECT_EQ(MainMove(0).annotations, nullptr);
      continue;
    }
    // The move loses nothing (0 stored after it): event 197 for d within 400, and the
    // reply's arrow in colour 3.
    EXPECT_EQ(CommentAfter(MainMove(0)), "[event 197: e8e7 @e7 Ke8-e7]");
    EXPECT_EQ(MainMove(0).annotations->GetArrows(), (Mark{3, 39, 38}.ToText()));
  }
}

TEST_F(RefutationTest, ChecksAndExchangesGoToTheAnnotatorOnly) {
  // a2a3 is no capture; a check: the rook gives it.
  Game("a1a8", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  Attach(Row(positions[0], "*", {"cp 500 a1a8"}));
  EXPECT_FALSE(Job(0).TestRefutation());
  EXPECT_EQ(annotator.notes, std::vector<std::string>{"Check 0"});
  // A capture within 4 plies of the end of the line is part of an exchange.
  annotator.notes.clear();
  Game("a1a7 e8d8", "4k3/p7/8/8/8/8/8/R3K3 w - - 0 1");
  Attach(Row(positions[0], "*", {"cp 500 a1a7"}));
  EXPECT_FALSE(Job(0).TestRefutation());
  EXPECT_EQ(annotator.notes, std::vector<std::string>{"Exchange 0"});
  EXPECT_TRUE(SearchesOf(positions[1]).empty()) << "no query";
}

// ---- line builder ----

TEST_F(JudgementTest, ALineEndsAtMate) {
  // 1.Ra7 g6 2.Rb8#: the line stops with the mate, nothing searched after it.
  Game("g1h1", "7k/6pp/8/8/8/8/8/RR4K1 w - - 0 1");
  const Position p1 = After(positions[0], "a1a7"), p2 = After(p1, "g7g6"), p3 = After(p2, "b1b8");
  Attach(Row(p1, "*", {"mate -2 g7g6 b1b8"}) + Row(p2, "*", {"mate 1 b1b8"}));
  GameAnalysis& analysisJob = Job(0);
  analysisJob.BuildLine(MoveOf("a1a7"), EvalValue{kEvalMate, 2, 0}, 0, "", "", 0, 5, 0);
  EXPECT_EQ(Dump(), "g1h1 (a1a7 g7g6 b1b8)");
  EXPECT_TRUE(SearchesOf(p3).empty());
  EXPECT_EQ(Cursor().Ply(), 0);
}

TEST_F(JudgementTest, TheQueryMarginIs80AtDepth0And200Deeper) {
  // White owns the line; black to move after e2e4: the query (white's threat) says 150
  // where the line said 0.
  Game("d2d4 d7d5");
  const Position p1 = After(positions[0], "e2e4");
  Position threat = p1;
  threat.side = 0;
  threat.epFile = 0;
  analysis.varDepth = 0;
  for (const int depth : {0, 1}) {
    SCOPED_TRACE(depth);
    Attach(Row(threat, "*", {"cp 150 d2d4"}) + Row(p1, "*", {"cp 0 e7e5"}));
    GameAnalysis& analysisJob = Job(0);
    analysisJob.BuildLine(MoveOf("e2e4"), EvalValue{kEvalCentipawns, 0, 0}, 0, "", "", 0, 6, depth);
    const MoveLine& line = *MainMove(0).variations->GetLine(0);
    if (depth == 0) {
      EXPECT_GE(line.Count(), 2) << "150 is more than 80: the line goes on";
    } else {
      EXPECT_EQ(line.Count(), 1) << "150 is within 200: the line ends";
    }
  }
}

TEST_F(JudgementTest, NestedAlternativesStopAtVarDepth) {
  Game("d2d4 d7d5");
  const Position p1 = After(positions[0], "e2e4");
  for (const int varDepth : {1, 2}) {
    SCOPED_TRACE(varDepth);
    analysis.varDepth = static_cast<int16_t>(varDepth);
    // Black owns the line: its searched move is followed by a nested pass below depth.
    Attach(Row(p1, "*", {"cp 0 e7e5"}));
    GameAnalysis& analysisJob = Job(0);
    analysisJob.BuildLine(MoveOf("e2e4"), EvalValue{kEvalCentipawns, 0, 0}, 1, "", "", 0, 6, 1);
    EXPECT_EQ(Surveys(), varDepth == 1 ? 0 : 1);
  }
}

TEST_F(JudgementTest, WorseIsWithVerboseAtDepth0IsAnEventBeforeTheLine) {
  Game("d2d4 d7d5");
  const Position p1 = After(positions[0], "e2e4");
  struct Case {
    bool verbose;
    int depth;
    bool event;  // event 214 before the move instead of the prefix 143
  } cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.verbose) + " " + std::to_string(c.depth));
    analysis.verbose = c.verbose;
    analysis.varDepth = 0;
    Attach(Row(p1, "*", {"cp 0 e7e5"}));
    GameAnalysis& analysisJob = Job(0);
    analysisJob.BuildLine(MoveOf("e2e4"), EvalValue{kEvalCentipawns, 0, 0}, 1, "", "", 143, 6, c.depth);
    const GameMove& first = *MainMove(0).variations->GetLine(0)->GetMove(0);
    EXPECT_EQ(GetSymbols(first).prefix, c.event ? 0 : 143);
    EXPECT_EQ(first.annotations != nullptr ? first.annotations->GetTextBefore(kAllLanguages) : "",
              c.event ? "[event 214: e2e4 @e4]" : "");
    // The only-move test runs on the engine's first move of a line at depth 0 only: a
    // survey of the position after e2e4.
    const std::vector<std::string> searches = SearchesOf(p1);
    EXPECT_EQ(std::count(searches.begin(), searches.end(), "1/25"), c.depth == 0 ? 1 : 0);
  }
}

// ---- alternatives ----

TEST_F(JudgementTest, ATemptingCaptureThatLosesGetsItsLine) {
  // Qxd5 takes a knight (static score -310) but the table says it loses 450.
  Game("e1e2 e8e7", "4k3/8/8/3n4/8/8/8/3QK3 w - - 0 1");
  const Position capture = After(positions[0], "d1d5");
  // After black's answer the threat query (black's view) agrees with the line: it ends.
  Position threat = After(capture, "e8e7");
  threat.side = 1;
  Attach(Row(positions[0], "1", {"cp 0 d1d5", "cp 0 e1e2", "cp 0 e1f2", "cp 0 e1d2"}) +
         Row(positions[0], "*", {"cp 0 e1e2 e8e7"}) + Row(capture, "*", {"cp 450 e8e7"}) +
         Row(threat, "*", {"cp 450 e7f8"}));
  GameAnalysis& analysisJob = Job(0);
  analysisJob.AlternativesPass(6, 0, Move());
  // "??" and event 159 (a knight: -400 <= score < -300; the first time, no "again") on
  // the capture, black owns the line; the game's move and the other king moves are no
  // alternatives.
  EXPECT_EQ(Dump(), "e1e2 (d1d5!4 {[event 159: d1d5 @d5]} e8e7) e8e7");
}

// ---- quiet positions ----

class QuietRemarkTest : public JudgementTest {
 protected:
  // White's moves interleaved with black's harmless pawn moves, and a last pair after.
  void Play(const std::vector<std::string>& white) {
    static const char* const black[] = {"a7a6", "h7h6", "a6a5", "h6h5", "b7b6", "g7g6", "b6b5",
                                        "g6g5", "c7c6", "f7f6", "c6c5", "f6f5", "e7e6", "d7d6"};
    std::string moves;
    for (size_t i = 0; i < white.size(); ++i) moves += white[i] + " " + black[i] + " ";
    Game(moves);
    Attach("");
  }
  // The remarks of the ply (with the commentary's answers set before).
  std::string RemarksAt(int ply) {
    GameAnalysis& analysisJob = Job(ply);
    analysisJob.QuietRemarks();
    return Dump();
  }
};

TEST_F(QuietRemarkTest, NeverForTheLastMoveOfALine) {
  Play({"e2e4", "d2d4"});
  commentary.pawnText = "pawns";
  GameAnalysis& analysisJob = Job(3);
  analysisJob.QuietRemarks();
  EXPECT_TRUE(commentary.calls.empty()) << "h7h6 is the last move";
  EXPECT_EQ(Dump(), "e2e4 a7a6 d2d4 h7h6");
  Cursor().GoToPly(2);
  analysisJob.QuietRemarks();
  EXPECT_EQ(Dump(), "e2e4 a7a6 d2d4 {pawns} h7h6");
}

TEST_F(QuietRemarkTest, TheDevelopmentRemarkOncePerSide) {
  Play({"a2a3", "b2b3", "c2c3"});
  commentary.development[1] = 7;  // black is 7 ahead of white
  Job(0);
  for (const int ply : {0, 1, 2}) {
    Cursor().GoToPly(ply);
    job->QuietRemarks();
  }
  EXPECT_EQ(Dump(), "a2a3 {[event 201: a2a3 @a3]} a7a6 b2b3 h7h6 c2c3 a6a5");
}

TEST_F(QuietRemarkTest, NoCastlingRemarkWhenTheKingCastlesWithin14Plies) {
  commentary.castling = CastlingWing::kShort;
  // White castles at ply 8 (from ply 0 within 14 plies) or at ply 16 (beyond).
  for (const int fillers : {0, 4}) {
    std::vector<std::string> white = {"a2a3", "e2e4", "g1f3", "f1e2"};
    const char* const wait[] = {"b2b3", "c2c3", "d2d3", "h2h4"};
    for (int i = 0; i < fillers; ++i) white.push_back(wait[i]);
    white.push_back("e1g1");
    Play(white);
    RemarksAt(0);
    EXPECT_EQ(CommentAfter(MainMove(0)), fillers == 0 ? "" : "[event 212: a2a3 @a3]") << fillers;
  }
}

TEST_F(QuietRemarkTest, TheManoeuvreTrace) {
  commentary.outpost = true;
  const std::vector<std::string> prelude = {"d2d3", "e2e3", "f1e2", "a2a3"};
  struct Case {
    const char* name;
    std::vector<std::string> white;  // after the prelude
    bool traced;
  } cases[] = {
      // b1d2 at ply 8, d2f1 at 10, f1g3 at 12.
      {"Found", {"b1d2", "d2f1", "f1g3"}, true},
      // b1d2 8 plies before the last find: the gap is more than 6.
      {"GapOver6", {"b1d2", "h2h3", "a3a4", "h3h4", "d2f1", "f1g3"}, false},
      {"Gap6", {"b1d2", "h2h3", "a3a4", "d2f1", "f1g3"}, true},
      // d2f1 6 plies back from the first: more than 5 x (0 + 1).
      {"TooFarBack", {"b1d2", "d2f1", "h2h3", "a3a4", "f1g3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> white = prelude;
    white.insert(white.end(), c.white.begin(), c.white.end());
    Play(white);
    const int ply = static_cast<int>(white.size() - 1) * 2;
    const int first = static_cast<int>(prelude.size()) * 2;
    GameAnalysis& analysisJob = Job(ply);
    analysisJob.QuietRemarks();
    EXPECT_EQ(CommentAfter(MainMove(ply)), "[event 202: f1g3 @g3]");
    const GameMove& start = MainMove(first);
    EXPECT_EQ(CommentAfter(start), c.traced ? "[event 209: f1g3 @g3 b1-d2-f1-g3]" : "");
    EXPECT_EQ(start.annotations != nullptr ? MarkList(start.annotations->GetArrows()).Count() : 0, c.traced ? 3 : 0);
  }
  // The look-back never reaches ply 6: b1d2 there is no part of it.
  Play({"d2d3", "e2e3", "f1e2", "b1d2", "d2f1", "f1g3"});
  EXPECT_EQ(RemarksAt(10).find("209"), std::string::npos);
}

TEST_F(QuietRemarkTest, PawnTextAndTheMobileQuietPiece) {
  commentary.pawnText = "pawns";
  commentary.mobility = 5;
  std::vector<std::string> white = {"b2b3", "g2g3", "b3b4", "g3g4", "c2c3", "f2f3", "c3c4",
                                    "f3f4", "d2d3", "e2e3", "a2a3", "h2h3", "b1c3", "c3e2"};
  Play(white);
  EXPECT_EQ(CommentAfter(*game.Game().body.mainLine.GetMove(0)), "");
  RemarksAt(0);
  EXPECT_EQ(CommentAfter(MainMove(0)), "pawns");
  // The knight after ply 25 with more than 4 moves: event 216; before, or less mobile, none.
  RemarksAt(26);
  EXPECT_EQ(CommentAfter(MainMove(26)), "[event 216: c3e2 @e2]");
  RemarksAt(24);
  EXPECT_EQ(CommentAfter(MainMove(24)), "");
  commentary.mobility = 4;
  Play(white);
  RemarksAt(26);
  EXPECT_EQ(CommentAfter(MainMove(26)), "");
}

}  // namespace
}  // namespace zh
