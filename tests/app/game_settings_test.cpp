/*
 * Checks that a sync carries the shell's two records, app and playing, into the settings that the
 * game manager works with. Each row of a table pairs a change to a record with a look at the
 * settings, which must fail after a sync of fresh records and hold after the change and a second
 * sync. Another test keeps a device match running and shows that the sync leaves the engine-plays
 * setting alone until the match is over. Both records point to one PlaySettings object, which has
 * to exist before them.
 */
#include "app/game_settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "engines/game/game_manager.h"
#include "support/recording_services.h"

namespace zh {
namespace {

struct GameSettingsTest : ::testing::Test {
  test::RecordingServices services;
  ShellEnvironment env;
  PlaySettings play;
  AppParams app{env, &play};
  PlayingParams playing{&play};
  GameManager game;
};

// Each change of the shell's records reaches the game manager's settings at the sync.
TEST_F(GameSettingsTest, EveryRecordFieldReachesTheGame) {
  struct Case {
    const char* name;
    std::function<void(AppParams&, PlayingParams&)> change;
    std::function<bool(const GameSettings&)> seen;
  };
  // In the last row a oneClick of 9 arrives as level 2, so a value out of range is replaced and
  // not passed on.
  const Case cases[] = {
      {"engine plays", [](AppParams&, PlayingParams& p) { p.enginePlays = false; },
       [](const GameSettings& s) { return s.enginePlays == 0; }},
      {"analysis", [](AppParams&, PlayingParams& p) { p.analysis = 1; },
       [](const GameSettings& s) { return s.analysisMode == 1; }},
      {"book edit", [](AppParams&, PlayingParams& p) { p.bookEdit = true; },
       [](const GameSettings& s) { return s.bookEdit == 1; }},
      {"demo", [](AppParams&, PlayingParams& p) { p.demoRunning = true; },
       [](const GameSettings& s) { return s.demo == 1; }},
      {"tutor", [](AppParams&, PlayingParams& p) { p.tutor = false; }, [](const GameSettings& s) { return !s.tutor; }},
      {"check book", [](AppParams&, PlayingParams& p) { p.checkBook = true; },
       [](const GameSettings& s) { return s.checkBook; }},
      {"friend", [](AppParams&, PlayingParams& p) { p.Play().friendMode = true; },
       [](const GameSettings& s) { return s.friendMode; }},
      {"conference", [](AppParams&, PlayingParams& p) { p.conference = true; },
       [](const GameSettings& s) { return s.conference; }},
      {"hint depth", [](AppParams&, PlayingParams& p) { p.hintDepth = 3; },
       [](const GameSettings& s) { return s.hintDepth == 3; }},
      {"sound", [](AppParams& a, PlayingParams&) { a.sound = false; }, [](const GameSettings& s) { return !s.sound; }},
      {"first name", [](AppParams& a, PlayingParams&) { a.christName = "Ada"; },
       [](const GameSettings& s) { return s.userFirstName == "Ada"; }},
      {"one click", [](AppParams& a, PlayingParams&) { a.oneClick = 1; },
       [](const GameSettings& s) { return s.oneClickLevel == 1; }},
      {"one click out of range", [](AppParams& a, PlayingParams&) { a.oneClick = 9; },
       [](const GameSettings& s) { return s.oneClickLevel == 2; }},
  };
  for (const Case& c : cases) {
    // Clears the shared settings so that no row inherits the change of the one before. The game is
    // carried over from row to row.
    play = PlaySettings();
    AppParams a{env, &play};
    PlayingParams p{&play};
    SyncGameSettings(game, a, p);
    // Guards against a row whose condition already holds by default and would prove nothing.
    EXPECT_FALSE(c.seen(game.settings)) << c.name;
    c.change(a, p);
    SyncGameSettings(game, a, p);
    EXPECT_TRUE(c.seen(game.settings)) << c.name;
  }
}

// A device match keeps the engine out of the device's moves, and an engine match
// records the evaluations, whatever a sync brings meanwhile.
TEST_F(GameSettingsTest, WhatARunningLoopHoldsSurvivesASync) {
  game.settings.enginePlays = 0;
  // While this is set, the sync must not bring in the record's enginePlays, which is on by
  // default.
  game.SetDeviceMatchRunning(true);
  SyncGameSettings(game, app, playing);
  EXPECT_EQ(game.settings.enginePlays, 0);
  game.SetDeviceMatchRunning(false);
  // The same records now deliver 1, so it was the running match alone that held the 0.
  SyncGameSettings(game, app, playing);
  EXPECT_EQ(game.settings.enginePlays, 1);
}

}  // namespace
}  // namespace zh
