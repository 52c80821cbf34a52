// The mate-training generator over a small database of authored games, with the
// stockfish bridge as its engine and stockfish itself as the referee of what it stores.
#include "analysis/training/mate_training_generator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../jobs/job_fixture.h"
#include "analysis/training/question_session.h"
#include "analysis/training/training_question.h"
#include "core/rules/board.h"
#include "core/rules/fen.h"
#include "core/rules/symbols.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/game/training_payload.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

struct AuthoredGame {
  const char* fen;  // empty: the standard start
  const char* moves;
  ResultCode result;
  bool stored;
};

// Mates in 1 to 4, quiet and checking solutions, a side that is mated whatever it
// plays, a draw and a resignation without a forced mate.
const std::vector<AuthoredGame> kGames = {
    {"k7/8/1K6/8/8/8/8/2R5 w - - 0 1", "c1c2", kWhiteWon, true},
    {"", "f2f3 e7e5 h2h3 b8c6 a2a3 d7d6 b2b3 c8e6 a3a4 a7a6 a1a2 a8b8", kBlackWon, true},
    {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", "b1b2", kWhiteWon, true},
    {"8/8/8/8/8/k7/8/3K1Q2 w - - 0 1", "f1f2", kWhiteWon, true},
    // A quiet mate in 4 with a single solution, Qf4: the mating move lies on the
    // horizon of every attacking move's search.
    {"8/8/8/8/8/k7/8/1K3Q2 w - - 0 1", "f1f2", kWhiteWon, true},
    {"k7/P6p/1K6/8/8/8/8/2R5 b - - 0 1", "h7h6", kWhiteWon, true},
    {"", "e2e4 e7e5", kDraw, false},
    {"", "e2e4 e7e5 g1f3", kWhiteWon, false},
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

class MateTrainingTest : public test::JobTest {
 protected:
  MateTrainingTest() {
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    databases = std::make_unique<DatabaseManager>();
    // Stored questions read back as training questions.
    InstallTrainingQuestions();
  }
  ~MateTrainingTest() override {
    SetTrainingPayloadFactory({});
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("ZH_BRIDGE_MATE_WITHIN_DEPTH");
    unsetenv("ZH_BRIDGE_NEW_GAME");
  }

  bool StartBridge() {
    if (!std::filesystem::exists(ZH_STOCKFISH)) return false;
    // Stockfish stands in for an engine whose search of depth d sees every mate within
    // d plies; each search depends only on its position.
    setenv("ZH_BRIDGE_MATE_WITHIN_DEPTH", "1", 1);
    setenv("ZH_BRIDGE_NEW_GAME", "1", 1);
    if (AttachEngine(std::string(ZH_BRIDGE_FOLDER) + "/Stockfish Bridge.eng") == nullptr) return false;
    manager->BindLinks(Engine());
    return true;
  }

  // The source database holding the authored games.
  std::unique_ptr<TQFileDatabase> MakeSource(const std::vector<AuthoredGame>& games) {
    auto factory = DatabaseManager::DefaultFactory(DatabaseManager::kHeaderSet);
    auto source = factory((folder / "source").string(), true);
    for (const AuthoredGame& g : games) {
      if (g.fen[0] != 0)
        game.NewPosition(test::ParseFenForTest(g.fen), 1);
      else
        game.NewGame();
      test::Enter(Cursor(), g.moves);
      game.Game().header.SetResult(g.result);
      EXPECT_EQ(source->AppendGame(game.Game()), 0);
    }
    return source;
  }

  int Run(Database& source) {
    MateTrainingGenerator generator(game, *manager, *databases);
    const int answer = generator.Run(source);
    stored = generator.StoredCount();
    return answer;
  }

  std::unique_ptr<TQFileDatabase> OpenOutput() {
    auto factory = DatabaseManager::DefaultFactory(DatabaseManager::kHeaderSet);
    return factory(MateTrainingGenerator::OutputPath().string(), false);
  }

  std::unique_ptr<DatabaseManager> databases;
  int stored = 0;
};

// What stockfish says of the start of a stored game.
struct Referee {
  int mate = 0;             // go mate: the mate's length
  int shorterAtDepth = 0;   // a shorter mate found at depth 20, 0 none
};

int LastMateScore(const std::vector<std::string>& lines) {
  int mate = 0;
  for (const std::string& line : lines) {
    const std::vector<std::string> w = Words(line);
    for (size_t i = 0; i + 2 < w.size(); ++i)
      if (w[i] == "score" && w[i + 1] == "mate") mate = std::stoi(w[i + 2]);
  }
  return mate;
}

TEST_F(MateTrainingTest, StoredPositionsAreMatesCheckedByStockfish) {
  test::UciEngine referee;
  if (!StartBridge() || !referee.IsRunning()) GTEST_SKIP() << "stockfish or the bridge is missing";
  auto source = MakeSource(kGames);
  services.numberAnswers.push_back(1);
  // The window's two links: the run clears them and gives them back.
  int marker = 0;
  const CallbackLink mainLine(&marker, [](void*, std::intptr_t) -> int32_t { return 1; });
  const CallbackLink depth(&marker, [](void*, std::intptr_t) -> int32_t { return 2; });
  Engine().MainLineLink = mainLine;
  Engine().DepthLink = depth;
  EXPECT_EQ(Run(*source), 1);
  EXPECT_EQ(stored, 6);
  const std::vector<std::string> dump = services.CallsStartingWith("Dump: ");
  std::string all;
  for (const std::string& line : dump) all += line + "\n";
  EXPECT_NE(all.find("DRAW: 7"), std::string::npos) << all;
  EXPECT_NE(all.find("NO MATE: 8"), std::string::npos) << all;
  EXPECT_NE(all.find("UNLIKELY RESULT: 8 "), std::string::npos) << all;
  EXPECT_NE(all.find("SIDE TO MOVE GETS MATED"), std::string::npos) << all;

  auto output = OpenOutput();
  ASSERT_NE(output, nullptr);
  ASSERT_EQ(output->GetCount(), 6);
  std::vector<int> lengths;
  int quiet = 0;
  for (int n = 1; n <= output->GetCount(); ++n) {
    TQGame stored;
    ASSERT_EQ(output->ReadGame(n, stored, true), 0);
    GameCursor cursor(&stored);
    cursor.GoToPly(0);
    const Position start = cursor.GetPosition();
    const std::string fen = test::FenForTest(start);
    std::vector<std::string> moves;
    Position walk = start;
    for (int ply = 0;; ++ply) {
      const GameMove* move = cursor.GetMove(ply);
      if (move == nullptr || move->IsEmpty()) break;
      const std::string uci = test::UciMove(MoveCode::FromGameMove(*move));
      referee.SetPosition(test::FenForTest(walk));
      auto legal = referee.Perft(1);
      ASSERT_TRUE(legal.has_value());
      EXPECT_TRUE(legal->perMove.count(uci)) << uci << " in " << fen;
      moves.push_back(uci);
      walk.MakeMoveSquares(move->from, move->to, (move->kind & kPromotion) ? move->promotion : 0);
    }
    ASSERT_FALSE(moves.empty());
    // The start: stockfish's mate search for n moves finds a mate in n, and its search
    // of depth 20 no shorter one (it may miss a quiet mate at that depth).
    ASSERT_EQ(moves.size() % 2, 1u) << fen;
    const int mate = static_cast<int>(moves.size() + 1) / 2;
    lengths.push_back(mate);
    referee.Send("ucinewgame");
    referee.SetPosition(fen);
    referee.Send("go mate " + std::to_string(mate));
    EXPECT_EQ(LastMateScore(*referee.ReadUntil("bestmove", std::chrono::seconds(60))), mate) << fen;
    referee.Send("go depth 20");
    const int deep = LastMateScore(*referee.ReadUntil("bestmove", std::chrono::seconds(120)));
    EXPECT_FALSE(deep > 0 && deep < mate) << fen << " mate " << deep;
    // The end: checkmate.
    referee.SetPosition(fen, moves);
    EXPECT_TRUE(referee.Perft(1)->perMove.empty()) << fen;
    EXPECT_FALSE(referee.Checkers()->empty()) << fen;
    // The annotator text from stockfish's answers.
    referee.SetPosition(fen, {moves[0]});
    const bool check = !referee.Checkers()->empty();
    quiet += check ? 0 : 1;
    referee.SetPosition(fen, moves);
    StartRecord end;
    ParseFen(end, *referee.Fen());
    const std::string square = moves.back().substr(2, 2);
    const int code = end.start.position.board[(square[0] - 'a') * 8 + (square[1] - '1')];
    const std::string expected = "M" + std::to_string(mate) + (check && mate > 1 ? "+" : "") + "." +
                                 std::string(1, PieceLetter(code)) + "." + square;
    EXPECT_EQ(stored.header.annotator.Name(), expected) << fen;
    // The question on the solution.
    GameMove* first = const_cast<GameMove*>(cursor.GetMove(0));
    auto* holder = dynamic_cast<TrainingHolder*>(GetAnnotations(*first)->GetTraining());
    ASSERT_NE(holder, nullptr);
    MoveInputItem* item = holder->CurrentMoveInput();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetText(kQuestionGroup, 0, 0), "Find the mate in " + std::to_string(mate));
    EXPECT_EQ(item->maxPoints, mate * 120 + 120);
    EXPECT_EQ(item->BestValue(), check ? 3 * mate : 4 * mate);
    EXPECT_EQ(item->GetText(kSecondHelpGroup, 0, 0), "The mating square is " + square);
    // The German slot, and the quiet solution's hint in both languages.
    EXPECT_EQ(item->GetText(kQuestionGroup, 1, 0), "Finde ein Matt in " + std::to_string(mate));
    EXPECT_EQ(item->GetText(kSecondHelpGroup, 1, 0), "Das Mattfeld ist " + square);
    EXPECT_EQ(item->GetText(kFirstHelpGroup, 0, 0).find(" non-checking ") == std::string::npos, check) << fen;
    EXPECT_EQ(item->GetText(kFirstHelpGroup, 1, 0).find(" nicht schachbietenden ") == std::string::npos, check) << fen;
    // The defender's moves ask how to go on.
    for (size_t ply = 1; ply < moves.size(); ply += 2) {
      GameMove* defence = const_cast<GameMove*>(cursor.GetMove(static_cast<int>(ply)));
      auto* q = dynamic_cast<TrainingHolder*>(GetAnnotations(*defence)->GetTraining());
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(q->CurrentMoveInput()->GetText(kQuestionGroup, 0, 0), "How to continue?");
    }
  }
  // Two mates in 1, two in 2, one in 3 and one in 4.
  std::sort(lengths.begin(), lengths.end());
  EXPECT_EQ(lengths, (std::vector<int>{1, 1, 2, 2, 3, 4}));
  EXPECT_GT(quiet, 0);
  EXPECT_TRUE(Engine().MainLineLink == mainLine);
  EXPECT_TRUE(Engine().DepthLink == depth);
}

TEST_F(MateTrainingTest, AppendsToTheOutputAndStopsCleanly) {
  if (!StartBridge()) GTEST_SKIP() << "stockfish or the bridge is missing";
  auto source = MakeSource({kGames[0], kGames[2]});
  // The window's two links come back after every run, however it ends.
  int marker = 0;
  const CallbackLink mainLine(&marker, [](void*, std::intptr_t) -> int32_t { return 1; });
  const CallbackLink depth(&marker, [](void*, std::intptr_t) -> int32_t { return 2; });
  Engine().MainLineLink = mainLine;
  Engine().DepthLink = depth;
  auto linksBack = [&] { return Engine().MainLineLink == mainLine && Engine().DepthLink == depth; };
  // Cancel at the first game number: nothing runs, nothing is made.
  services.numberAnswers.push_back(std::nullopt);
  EXPECT_EQ(Run(*source), 1);
  EXPECT_TRUE(linksBack());
  EXPECT_FALSE(std::filesystem::exists(MateTrainingGenerator::OutputPath().string() + ".tqh") &&
               OpenOutput()->GetCount() > 0);
  // From game 2: only that one; then both, appended.
  services.numberAnswers.push_back(2);
  Run(*source);
  EXPECT_EQ(OpenOutput()->GetCount(), 1);
  services.numberAnswers.push_back(1);
  Run(*source);
  EXPECT_EQ(OpenOutput()->GetCount(), 3);
  // A stop between games ends the run after the first.
  services.numberAnswers.push_back(1);
  services.stopAnswers = {false, true};
  Run(*source);
  EXPECT_EQ(OpenOutput()->GetCount(), 4);
  EXPECT_FALSE(services.processRunning);
  EXPECT_TRUE(linksBack());
}

// The engine's second line at the start decides the question: a mate as fast as the
// solution cancels the position, a slower mate and a line without mate are answers of
// their own. A scripted engine gives a mate in 1 (Rc8) and the second line.
TEST_F(MateTrainingTest, TheSecondLineCancelsOrAnswers) {
  const int c1 = 2 * 8 + 0, c2 = 2 * 8 + 1, c7 = 2 * 8 + 6, c8 = 2 * 8 + 7;
  struct Case {
    const char* name;
    Move second;
    EvalValue value;
    bool stored;
    const char* english;
    const char* german;
    int answerValue;
  };
  const std::vector<Case> cases = {
      {"as fast", Move::FromSquares(c1, c7), {kEvalMate, 1, 0}, false, "", "", 0},
      {"slower", Move::FromSquares(c1, c2), {kEvalMate, 3, 0}, true, "Ok, but there is a quicker mate",
       "Gut, doch es gibt ein schnelleres Matt", 2},
      {"no mate", Move::FromSquares(c1, c2), {kEvalCentipawns, 500, 0}, true, "Not a forced mate",
       "Setzt nicht forciert Matt", 0},
  };
  auto source = MakeSource({kGames[0]});
  const Move solution = Move::FromSquares(c1, c8);
  // While another long job runs the generator answers 0 and leaves it alone.
  services.processRunning = true;
  EXPECT_EQ(MateTrainingGenerator(game, *manager, *databases).Run(*source), 0);
  EXPECT_TRUE(services.processRunning);
  services.processRunning = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("XDG_CONFIG_HOME", (folder / "config" / c.name).c_str(), 1);
    services.calls.clear();
    MateTrainingGenerator generator(game, *manager, *databases);
    generator.SetSearch([&](const GameCursor&, int, int lines, EvaluatedVariation& result) {
      EvaluatedLine first;
      first.line.Append(solution);
      first.value = {kEvalMate, 1, 0};
      result.AddLine(first);
      if (lines == MateTrainingGenerator::kStartLines) {
        EvaluatedLine second;
        second.line.Append(c.second);
        second.value = c.value;
        result.AddLine(second);
      }
      return true;
    });
    services.numberAnswers.push_back(1);
    EXPECT_EQ(generator.Run(*source), 1);
    const std::vector<std::string> dump = services.CallsStartingWith("Dump: ");
    EXPECT_EQ(std::find(dump.begin(), dump.end(), "Dump: CANCEL") != dump.end(), !c.stored);
    EXPECT_EQ(generator.StoredCount(), c.stored ? 1 : 0);
    if (!c.stored) {
      EXPECT_FALSE(std::filesystem::exists(MateTrainingGenerator::OutputPath().string() + ".tqh"));
      continue;
    }
    auto output = OpenOutput();
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(output->GetCount(), 1);
    TQGame stored;
    ASSERT_EQ(output->ReadGame(1, stored, true), 0);
    GameCursor cursor(&stored);
    auto* holder = dynamic_cast<TrainingHolder*>(GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(0)))->GetTraining());
    ASSERT_NE(holder, nullptr);
    const MoveInputItem* item = holder->CurrentMoveInput();
    ASSERT_NE(item, nullptr);
    // Both languages of every text, as read back from the database.
    const std::vector<std::pair<int, std::vector<std::string>>> texts = {
        {kQuestionGroup, {"Find the mate in 1", "Finde ein Matt in 1"}},
        {kWrongMoveGroup, {"Not the right move", "Nicht der Lösungszug"}},
        {kFirstHelpGroup, {"Check all rook moves", "Prüfen Sie alle Turmzüge"}},
        {kSecondHelpGroup, {"The mating square is c8", "Das Mattfeld ist c8"}},
    };
    for (const auto& [group, pair] : texts)
      for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(item->GetText(group, slot, 0), pair[static_cast<size_t>(slot)]);
    EXPECT_EQ(item->maxPoints, 240);
    ASSERT_EQ(item->AnswerCount(), 2);
    EXPECT_EQ(item->GetAnswerValue(MoveCode(solution)), 3);
    EXPECT_EQ(item->GetAnswerText(MoveCode(solution), 0, 0), "This is mate in 1");
    EXPECT_EQ(item->GetAnswerText(MoveCode(solution), 1, 0), "Das ist Matt in 1");
    EXPECT_EQ(item->GetAnswerValue(MoveCode(c.second)), c.answerValue);
    EXPECT_EQ(item->GetAnswerText(MoveCode(c.second), 0, 0), c.english);
    EXPECT_EQ(item->GetAnswerText(MoveCode(c.second), 1, 0), c.german);
  }
}

// The questions the generator stores for mates in 1, 2 and 3, read back from its
// database, scored as the training dialog scores them: the solution at once and
// without help wins the question's points, a slower mate, a help, a retry and the time
// lower them; what is left as a percentage of the question's points (the time
// allowance is 300 seconds).
TEST_F(MateTrainingTest, GeneratedQuestionsScoreTheirPoints) {
  if (!StartBridge()) GTEST_SKIP() << "stockfish or the bridge is missing";
  auto source = MakeSource({kGames[0], kGames[1], kGames[3], kGames[5]});
  services.numberAnswers.push_back(1);
  Run(*source);
  auto output = OpenOutput();
  ASSERT_NE(output, nullptr);
  enum Kind { kSolution, kSlowerMate, kNoMate, kNoAnswer };
  struct Case {
    const char* name;
    Kind kind;
    int helps, retries, seconds;
    bool solutionShown;
    int checkingPercent, quietPercent;  // by whether the solution gives check
  };
  const std::vector<Case> cases = {
      {"solution at once", kSolution, 0, 0, 10, false, 100, 100},
      {"solution before half time", kSolution, 0, 0, 100, false, 90, 90},
      {"solution after half time", kSolution, 0, 0, 200, false, 75, 75},
      {"solution, one help", kSolution, 1, 0, 10, false, 56, 56},
      {"solution, both helps", kSolution, 2, 0, 10, false, 37, 37},
      {"solution, one retry", kSolution, 0, 1, 10, false, 56, 56},
      {"solution, two retries", kSolution, 0, 2, 10, false, 37, 37},
      {"solution after time out", kSolution, 0, 0, 300, false, 0, 0},
      {"solution after it was shown", kSolution, 0, 0, 10, true, 0, 0},
      {"slower mate at once", kSlowerMate, 0, 0, 10, false, 66, 50},
      {"slower mate after half time", kSlowerMate, 0, 0, 200, false, 50, 37},
      {"slower mate, one help", kSlowerMate, 1, 0, 10, false, 37, 28},
      {"no mate", kNoMate, 0, 0, 10, false, 0, 0},
      {"no answer", kNoAnswer, 0, 0, 10, false, 0, 0},
  };
  std::vector<int> found;
  for (int g = 1; g <= output->GetCount(); ++g) {
    TQGame stored;
    ASSERT_EQ(output->ReadGame(g, stored, true), 0);
    GameCursor cursor(&stored);
    auto* holder = dynamic_cast<TrainingHolder*>(GetAnnotations(*const_cast<GameMove*>(cursor.GetMove(0)))->GetTraining());
    ASSERT_NE(holder, nullptr);
    const MoveInputItem& item = *holder->CurrentMoveInput();
    const int n = (item.maxPoints - 120) / 120;
    if (n > 3 || std::find(found.begin(), found.end(), n) != found.end()) continue;
    found.push_back(n);
    const bool check = item.BestValue() == 3 * n;
    const MoveCode solution = item.BestAnswer();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("mate in ") + std::to_string(n) + ", " + c.name);
      MoveInputItem asked(item);
      const int total = asked.maxPoints;
      // The answer the case plays: the solution, or one of the kind added beside it
      // with the generator's value for it.
      MoveCode move = solution;
      if (c.kind != kSolution) {
        move = MoveCode(static_cast<uint8_t>(solution.from ^ 7), static_cast<uint8_t>(solution.to ^ 7), 0, 0);
        if (c.kind != kNoAnswer) {
          asked.AddAnswer(move);
          asked.SetAnswerValue(move, c.kind == kSlowerMate ? 2 * n : 0);
        }
      }
      services.ticks = 0;
      QuestionSession session(asked, false, total, 0);
      ASSERT_EQ(session.Allowance(), 300);
      EXPECT_EQ(session.ScoreLines(false)[0].value, std::to_string(total)) << "points to win";
      if (c.helps > 0) session.UseHelp1();
      if (c.helps > 1) session.UseHelp2();
      for (int r = 0; r < c.retries; ++r) session.Retry();
      if (c.solutionShown) session.ShowSolution();
      services.ticks = static_cast<uint64_t>(c.seconds) * 1000;
      session.OnTick();
      session.OnUserMove(move);
      const int percent = check ? c.checkingPercent : c.quietPercent;
      EXPECT_EQ(asked.score * 100 / total, percent) << asked.score << "/" << total;
      const std::vector<ScoreRow> rows = session.ScoreLines(true);
      EXPECT_EQ(rows[0].value, std::to_string(asked.score) + "/" + std::to_string(total));
      EXPECT_EQ(rows[1].value, std::to_string(asked.score) + "/" + std::to_string(total) + " =  " +
                                   std::to_string(percent) + "%");
    }
  }
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<int>{1, 2, 3}));
}

// Each search of the mating line reaches the mate, at least 6 - h plies deep; a mate
// length no engine could have seen at the probe depth asks for no search beyond a level.
TEST(MateTrainingLineDepth, ReachesTheMateWithinTheLevels) {
  struct Case {
    int n, h, depth;
  };
  for (const Case c : {Case{1, 0, 6}, Case{4, 0, 7}, Case{4, 6, 1}, Case{2, 2, 4}, Case{60, 0, 99},
                       Case{20000, 0, 99}, Case{20000, 39998, 1}, Case{-5, 10, 1}})
    EXPECT_EQ(MateTrainingGenerator::LineDepth(c.n, c.h), c.depth) << c.n << " " << c.h;
}

}  // namespace
}  // namespace zh
