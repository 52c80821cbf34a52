// The rules of the tactics quiz's options: the switch and the level from the settings,
// written back on OK only.
#include <gtest/gtest.h>

#include "analysis/quiz/quiz_options.h"
#include "shell/playing_params.h"

namespace zh::test {
namespace {

TEST(QuizOptionsModel, OkWritesTheSwitchAndTheFirstCheckedLevel) {
  struct Case {
    const char* name;
    bool on;
    int check;    // the button checked, -1 none (the level's button cleared)
    bool cancel;
    bool wantOn;
    int16_t wantLevel;
  };
  const Case cases[] = {
      {"level 2, alert off", false, 2, false, false, 2},
      {"level 0", true, 0, false, true, 0},
      {"none checked keeps the level", false, -1, false, false, 1},
      {"cancel changes nothing", false, 2, true, true, 1},
  };
  for (const Case& c : cases) {
    PlaySettings shared;
    PlayingParams params(&shared);
    params.sparringSignal = true;
    params.sparringLevel = 1;
    QuizOptionsModel model(params);
    EXPECT_TRUE(model.IsOn()) << c.name;
    EXPECT_TRUE(model.IsChecked(1) && !model.IsChecked(0) && !model.IsChecked(2)) << c.name;
    model.SetOn(c.on);
    if (c.check >= 0) {
      model.SetChecked(c.check, true);
      for (int level = 0; level < 3; ++level) EXPECT_EQ(model.IsChecked(level), level == c.check) << c.name;
    } else {
      model.SetChecked(1, false);
    }
    EXPECT_EQ(c.cancel ? model.Cancel() : model.Ok(), !c.cancel) << c.name;
    EXPECT_EQ(params.sparringSignal, c.wantOn) << c.name;
    EXPECT_EQ(params.sparringLevel, c.wantLevel) << c.name;
  }
}

}  // namespace
}  // namespace zh::test
