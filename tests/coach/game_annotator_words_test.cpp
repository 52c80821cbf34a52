// The game annotator's remarks in the shipped English words, on their own and at the
// end of a full-game analysis by ZelkoHome2.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/jobs/game_analysis.h"
#include "analysis/jobs/job_fixture.h"
#include "analysis/analysis_params.h"
#include "coach/chatter.h"
#include "coach/game_annotator.h"

namespace zh {
namespace {

class WordsSettings final : public ChatterSettings {
 public:
  std::string ChristName() const override { return "Ann"; }
  std::string SurName() const override { return "Vos"; }
  std::string Town() const override { return "Gent"; }
  bool Male() const override { return true; }
  std::string TalkFolder() const override { return {}; }
};

std::unique_ptr<Chatter> EnglishCoach(const ChatterSettings& settings) {
  return std::make_unique<Chatter>(ChatterFolders{std::string(ZH_DATA_DIR) + "/Chatter", "English"}, settings,
                                   nullptr);
}

// A remark reads as words: something was said, no placeholder and no unknown macro.
void ExpectWords(const std::string& text, int code) {
  EXPECT_FALSE(text.empty()) << code;
  EXPECT_EQ(text.find("NOTEXT"), std::string::npos) << code << ": " << text;
  EXPECT_EQ(text.find('?'), std::string::npos) << code << ": " << text;
  int letters = 0;
  for (char c : text) letters += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  EXPECT_GT(letters, 8) << code << ": " << text;
}

TEST(GameAnnotatorWords, EveryRemarkHasEnglishWords) {
  WordsSettings settings;
  auto chatter = EnglishCoach(settings);
  for (int code = 179; code <= 195; ++code) {
    for (int side = 0; side < 2; ++side) {
      ChatContext context;
      context.side = side;
      context.square = side ? 35 : 20;  // e5, c5
      context.file = 3;
      context.piece = side ? kKnight | kBlackBit : kKnight;
      ExpectWords(chatter->SayEvent(code, context), code);
    }
  }
}

// Records what the annotator wrote.
class WatchedAnnotator : public GameAnnotator {
 public:
  WatchedAnnotator(TQGame& game, const EvalHistory& evals, Chatter* chatter, std::vector<std::string>& log,
                   bool& ran)
      : GameAnnotator(game, evals, 2, true, chatter), log_(log), ran_(ran) {}
  bool Run(int bookPly) override {
    ran_ = true;
    return GameAnnotator::Run(bookPly);
  }

 protected:
  std::string Say(int code, const ChatContext& context) override {
    const std::string text = GameAnnotator::Say(code, context);
    log_.push_back(std::to_string(code) + " " + text);
    return text;
  }

 private:
  std::vector<std::string>& log_;
  bool& ran_;
};

class GameAnnotatorAnalysisTest : public test::JobTest {
 protected:
  // No maker outlives the test's coach.
  ~GameAnnotatorAnalysisTest() override { SetGameAnnotatorMaker({}); }
};

// 1.Nf3 Nf6 2.a4 b5 3.axb5 a6 4.bxa6: the a-pawn is passed and was pushed.
constexpr const char* kGame = "g1f3 g8f6 a2a4 b7b5 a4b5 a7a6 b5a6 e7e6 d2d3 f8e7";

TEST_F(GameAnnotatorAnalysisTest, AWholeGameIsAnnotatedInEnglish) {
  // The timed searches end on the fake clock, the engine's answers to their stops come
  // in real time: on a loaded machine the answer took longer than the fake clock's
  // five seconds, and the analysis ended as with an engine that does not answer.
  AwaitStopsInRealTime();
  ASSERT_NE(AttachEngine(ZH_ZELKOHOME2_MODULE), nullptr);
  manager->BindLinks(Engine());
  NewGame(kGame);
  WordsSettings settings;
  auto chatter = EnglishCoach(settings);
  std::vector<std::string> log;
  bool ran = false;
  AnalysisParams analysis;
  analysis.plyDepth = 1;  // the shortest searches the analysis makes
  // The program's maker, with the annotator watched.
  InstallGameAnnotator([&] { return chatter.get(); }, [&] { return &analysis; });
  auto installed = SetGameAnnotatorMaker({});
  SetGameAnnotatorMaker([&](TQGame& g, const EvalHistory& evals, int result) -> std::unique_ptr<GameAnnotatorHooks> {
    EXPECT_NE(installed(g, evals, result), nullptr);
    return std::make_unique<WatchedAnnotator>(g, evals, chatter.get(), log, ran);
  });
  {
    EngineSession session(Engine());
    GameAnalysis job(game, session, nullptr, analysis, host);
    EXPECT_TRUE(job.Run(999));
  }
  EXPECT_TRUE(ran);
  ASSERT_FALSE(log.empty()) << Dump();
  bool passed = false;
  for (const std::string& line : log) {
    const int code = std::stoi(line);
    ExpectWords(line.substr(line.find(' ') + 1), code);
    passed |= code == 186;
  }
  EXPECT_TRUE(passed) << Dump();
  // The passed pawn's remark stands before black's first move.
  const GameMove* first = game.Game().body.mainLine.GetMove(1);
  ASSERT_NE(first->annotations, nullptr) << Dump();
  EXPECT_FALSE(first->annotations->GetTextBefore(kAllLanguages).empty()) << Dump();
}

}  // namespace
}  // namespace zh
