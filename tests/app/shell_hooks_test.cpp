#include "shell/shell_hooks.h"

#include <gtest/gtest.h>

#include "shell/app_params.h"
#include "core/rules/move.h"
#include "core/rules/notation.h"
#include "engines/game/game_views.h"

namespace zh {
namespace {

TEST(ShellHooks, NullVersionsAnswerNeutrallyAndGuardsRestore) {
  EXPECT_FALSE(Game().AutosaveGame());
  EXPECT_TRUE(Game().AllEnginesGone());
  EXPECT_FALSE(Game().IsLiveEngine(3));
  Coach().OnGameEnd(1);
  struct Busy : GameHooks {
    bool AllEnginesGone() const override { return false; }
  } game;
  {
    ScopedHooks installed(ShellHooks{.game = &game});
    EXPECT_FALSE(Game().AllEnginesGone());
  }
  EXPECT_TRUE(Game().AllEnginesGone());
}

// The program installs its tree learner with the other hooks: the game manager takes it
// from the hooks in force.
TEST(ShellHooks, AnInstalledLearnerIsInForceUntilTheGuardEnds) {
  TreeLearner learner;
  ASSERT_EQ(CurrentHooks().learner, nullptr);
  {
    ScopedHooks installed(ShellHooks{.learner = &learner});
    EXPECT_EQ(CurrentHooks().learner, &learner);
  }
  EXPECT_EQ(CurrentHooks().learner, nullptr);
}

TEST(ShellHooks, PieceLettersReachTheCoreMoveTexts) {
  Move knight = Move::FromSquares(48, 42);  // g1-f3
  knight.piece = 3;
  knight.complete = 1;
  const std::string english = knight.ToLongText();
  Notation().SetLetterConversion("KDSLTB");
  const std::string german = knight.ToLongText();
  Notation().SetLetterConversion("KQNBRP");
  EXPECT_EQ(english.substr(0, 6), "Ng1-f3");
  EXPECT_EQ(german.substr(0, 6), "Sg1-f3");
}

// The settings' letters, signs and mode fill the formatter's globals: before, the
// engine lines and the notation kept the start-up figurine codes 202-207.
TEST(ShellHooks, NotationSettingsReachTheFormatter) {
  ScopedNotationSettings keep(GetNotationSettings());
  Notation().SetPieceTable("XKDSLTBY");
  Notation().SetSigns('-', ':', '#');
  Notation().SetNotationType(kLongForm);
  const NotationSettings& s = GetNotationSettings();
  EXPECT_EQ(s.pieceLetters, (std::array<uint8_t, 8>{'X', 'K', 'D', 'S', 'L', 'T', 'B', 'Y'}));
  EXPECT_EQ(s.numberSuffix, '-');
  EXPECT_EQ(s.captureChar, ':');
  EXPECT_EQ(s.checkChar, '#');
  EXPECT_EQ(s.mode, kLongForm);
}

TEST(ShellEnvironment, ProcessorNameFromCpuinfo) {
  const std::string path = testing::TempDir() + "/cpuinfo";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("processor\t: 0\nvendor_id\t: Test\nmodel name\t: Example CPU 9000\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(ProcessorName(path), "Example CPU 9000");
  EXPECT_EQ(ProcessorName(path + ".missing"), "");
}

}  // namespace
}  // namespace zh
