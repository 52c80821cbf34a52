/*
 * Drives the mode switches of GameModes against a host that logs what it is told to do. A test
 * sets fields in the shared PlayingParams and in the host, calls a switch, then checks both the
 * flags left in the parameters and the log, where the order of entries often matters as much as
 * their presence. The log grows through a whole test, so it is cleared before a step that is
 * judged on its own. Two hooks in the host run code in the middle of a switch, to imitate events
 * that arrive while it is under way. The remaining tests check plain functions: the device match
 * conditions, the engine menu marks and the symbol menus.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/playing_params.h"
#include "gamewindow/command_rules.h"
#include "gamewindow/game_modes.h"

namespace zh {
namespace {

// Records every call in order; a few answers are settable.
struct RecordingHost : ModeHost {
  std::vector<std::string> calls;
  bool engine = true;
  int searchType = 1;
  bool engineToMove = false;
  bool sideAssigned = false;
  int ply = 0;
  std::string treePath;
  std::string treeAfterOpen;  // the tree that OpenTree attaches
  bool tutorList = false;
  bool keepClock = false;
  int panelSetting = 1;
  int style = 5;
  bool dialogOk = true;
  int answer = 0;
  int asked = 0;  // the value the last number dialog started with
  bool jobFree = true;
  // These two hooks run inside the host call they are named for, while the GameModes method that
  // made the call has not yet returned. Left empty, they are skipped.
  std::function<void()> duringOpenTree;
  std::function<void()> duringModesChanged;

  void Log(std::string s) { calls.push_back(std::move(s)); }
  bool Called(const std::string& s) const { return std::ranges::find(calls, s) != calls.end(); }
  // An entry that was not logged gets calls.size(), which is past any real index, so EXPECT_LT
  // fails when its left entry is missing. With repeated entries the first one counts.
  size_t Index(const std::string& s) const { return std::ranges::find(calls, s) - calls.begin(); }

  bool HasEngine() const override { return engine; }
  void SaveGameParams() override { Log("save params"); }
  void RestoreGameParams() override { Log("restore params"); }
  int SearchType() const override { return searchType; }
  // Stored as well as logged, so a later SearchType() in the same test answers with what the
  // switch has set.
  void SetSearchType(int t) override { searchType = t, Log("search type " + std::to_string(t)); }
  void SetAnalysisWord(int16_t w) override { Log("analysis word " + std::to_string(w)); }
  void SetNewSettingsFlag() override { Log("new settings"); }
  void CancelSearch() override { Log("cancel search"); }
  void SetLevel(int32_t level) override { Log("level " + std::to_string(level)); }
  bool EngineToMove() const override { return engineToMove; }
  std::string EditableTreePath() const override { return treePath; }
  void PauseClock() override { Log("pause clock"); }
  void ResumeClock() override { Log("resume clock"); }
  void SelectEngine(int i) override { Log("select engine " + std::to_string(i)); }
  void StartAnalysis() override { Log("start analysis"); }
  void ModesChanged() override {
    Log("modes changed");
    if (duringModesChanged) duringModesChanged();
  }
  void MarkBoardForRedraw() override { Log("redraw board"); }
  void UpdateViews() override { Log("update views"); }
  void UpdateAll() override { Log("update all"); }
  void NewGame() override { Log("new game"); }
  bool EngineSideAssigned() const override { return sideAssigned; }
  int GamePly() const override { return ply; }
  void MoveNow() override { Log("move now"); }
  void RunCompCompGame(int games, std::string_view name) override {
    Log("comp-comp " + std::to_string(games) + " " + std::string(name));
  }
  bool HasTutorList() const override { return tutorList; }
  void ClearTutorList() override { Log("clear tutor"); }
  void EvaluateLastMove() override { Log("evaluate last move"); }
  void StopTutor() override { Log("stop tutor"); }
  std::string CoachEvent(int e) override { return "coach " + std::to_string(e); }
  void SetBlitzSounds(bool on) override { Log(std::string("blitz sounds ") + (on ? "on" : "off")); }
  bool KeepClockInAnalysis() const override { return keepClock; }
  int PanelModeSetting() const override { return panelSetting; }
  void SetSearchDisplay(bool bookEdit) override {
    Log(bookEdit ? "search display tree" : "search display");
  }
  void ToggleSearchDisplaySetting() override { Log("toggle search display"); }
  void EnableItem(int item, bool on) override {
    Log((on ? "enable " : "disable ") + std::to_string(item));
  }
  void SetBookEditItems(bool on) override {
    Log(std::string("book edit items ") + (on ? "on" : "off"));
  }
  void SetPanelMode(int m) override { Log("panel mode " + std::to_string(m)); }
  void RelayoutPanel() override { Log("relayout"); }
  void ShowMessageLine(std::string_view t) override { Log("message '" + std::string(t) + "'"); }
  void ShowStatus(std::string_view t) override { Log("status " + std::string(t)); }
  void ShowLevelDescription() override { Log("level description"); }
  void ThawSearchDisplay() override { Log("thaw"); }
  void SetAnalysisButton(int b) override { Log("button 12 bitmap " + std::to_string(b)); }
  void SetLevelButtons(bool on) override {
    Log(std::string("level buttons ") + (on ? "on" : "off"));
  }
  void SetDisplayUpdates(bool on) override { Log(std::string("display ") + (on ? "on" : "off")); }
  int BoardStyle() const override { return style; }
  void ChangeBoardStyle(int s) override { style = s, Log("style " + std::to_string(s)); }
  void Save3DSettings() override { Log("save 3D"); }
  void Restore3DSettings() override { Log("restore 3D"); }
  void ClearTouchHighlight() override { Log("clear highlight"); }
  void ErrorBox(std::string_view t) override { Log("error " + std::string(t)); }
  bool OpenTree(int copy) override {
    Log("open tree " + std::to_string(copy));
    // The hook runs before the tree is attached, so a switch called from inside it still finds the
    // old treePath, normally empty.
    if (duringOpenTree) duringOpenTree();
    // An empty treeAfterOpen stands for a dialog that attached nothing: the path becomes empty and
    // the result is false.
    treePath = treeAfterOpen;
    return !treePath.empty();
  }
  bool RunBlitzClockDialog() override { return Log("blitz dialog"), dialogOk; }
  bool RunTournamentClockDialog() override { return Log("tournament dialog"), dialogOk; }
  bool AskNumber(std::string_view prompt, int& value, int low, int high) override {
    // The start value has to be saved before the answer replaces it; the clamping test reads it
    // from here.
    asked = value;
    Log("ask '" + std::string(prompt) + "' " + std::to_string(value) + " " + std::to_string(low) +
        ".." + std::to_string(high));
    // Written even when dialogOk is false, so a caller that used the number after a cancel would
    // show up in the log with a wrong level.
    value = answer;
    return dialogOk;
  }
  void ReapplyPalette() override { Log("palette"); }
  bool ClaimJob(std::string_view name) override {
    Log("claim " + std::string(name));
    // A refusal therefore logs two entries, the claim and the error, and the error box comes from
    // the host and not from the caller.
    if (!jobFree) ErrorBox("Cannot start a second process\n");
    return jobFree;
  }
  void ReleaseJob() override { Log("release job"); }
};

// The modes object is built from the two members above it, so it must stay declared after them.
// GoogleTest makes a new fixture for each test, so no flags or log entries carry over.
struct GameModesTest : ::testing::Test {
  PlayingParams playing;
  RecordingHost host;
  GameModes modes{playing, host};
};

TEST_F(GameModesTest, EnginePlaysAndAnalysisExcludeEachOther) {
  playing.enginePlays = true;
  modes.ToggleAnalysis();
  EXPECT_EQ(playing.analysis, 1);
  EXPECT_FALSE(playing.enginePlays);
  EXPECT_TRUE(host.Called("button 12 bitmap 15"));
  // Set by hand, without a tree, so that the switch to engine play has something to clear besides
  // the analysis.
  playing.bookEdit = true;
  modes.ToggleEngineOpponent();
  EXPECT_TRUE(playing.enginePlays);
  EXPECT_EQ(playing.analysis, 0);
  EXPECT_FALSE(playing.bookEdit);
  EXPECT_TRUE(host.Called("button 12 bitmap 29"));
  for (int item : {19, 20, 21, 25, 31})
    EXPECT_TRUE(host.Called("enable " + std::to_string(item))) << item;
  // Switching engine play off pauses the clock and says the coach's line.
  host.calls.clear();
  modes.ToggleEngineOpponent();
  EXPECT_FALSE(playing.enginePlays);
  EXPECT_TRUE(host.Called("pause clock"));
  EXPECT_TRUE(host.Called("message 'coach 125'"));
  // Switching engine play off disables three of the five items that switching it on had enabled.
  // Item 25 must stay as it is, whereas starting analysis disables all five.
  for (int item : {19, 20, 21}) EXPECT_TRUE(host.Called("disable " + std::to_string(item))) << item;
  EXPECT_FALSE(host.Called("disable 25"));
}

TEST_F(GameModesTest, AnalysisEndsTutorAndSearchModeFirstAndPausesTheClockUnlessKept) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    // The pass before left analysis on, and the toggle would then end it instead of starting it.
    // The tutor and search mode are set again for the same reason, since the switch clears both.
    playing.analysis = 0;
    playing.moveListTutor = true;
    playing.searchMode = true;
    host.keepClock = keep;
    host.calls.clear();
    modes.ToggleAnalysis();
    EXPECT_FALSE(playing.moveListTutor);
    EXPECT_FALSE(playing.searchMode);
    // The chain of comparisons fixes the order: the tutor stops, then the engine is selected, then
    // the search type is set. Starting the analysis before the tutor has ended would break the
    // first link.
    EXPECT_LT(host.Index("stop tutor"), host.Index("select engine 0"));
    EXPECT_LT(host.Index("select engine 0"), host.Index("search type 7"));
    EXPECT_EQ(host.Called("pause clock"), !keep);
    // When the clock is kept, the panel gets the host's panelSetting, 1 by default; otherwise it
    // gets mode 0. The two passes tell these apart because the setting is not 0.
    EXPECT_TRUE(host.Called(keep ? "panel mode 1" : "panel mode 0"));
    for (int item : {19, 20, 21, 25, 31})
      EXPECT_TRUE(host.Called("disable " + std::to_string(item))) << item;
    EXPECT_TRUE(host.Called("book edit items off"));
    EXPECT_EQ(host.calls.back(), "relayout");
    EXPECT_LT(host.Index("message 'coach 124'"), host.Index("start analysis"));
    // The game manager has the new mode before it updates and restarts the engine.
    EXPECT_LT(host.Index("modes changed"), host.Index("update views"));
  }
}

TEST_F(GameModesTest, StartEngineAnalysisAndResumeEngineOpponent) {
  playing.analysis = 3;  // the analysis word copied as it stands
  playing.Play().blitz = true;
  modes.StartEngineAnalysis();
  // Compares the first four calls alone; what follows them is checked by content further down. The
  // word 3 reaches the host as it stood, although the flag itself has become 1 by the end.
  EXPECT_EQ((std::vector<std::string>{host.calls.begin(), host.calls.begin() + 4}),
            (std::vector<std::string>{"save params", "search type 7", "analysis word 3",
                                      "level description"}));
  EXPECT_FALSE(playing.Play().blitz);  // level-type flags cleared, kept in the start copies
  EXPECT_EQ(playing.analysis, 1);
  EXPECT_TRUE(host.Called("blitz sounds off"));
  EXPECT_TRUE(host.Called("level buttons on"));

  host.calls.clear();
  playing.Play().startModes.fourth = true;  // the sparring flag comes back from the copies
  modes.ResumeEngineOpponent();
  EXPECT_TRUE(playing.sparring);
  // The whole log is compared, so an added, missing or moved call fails here. The parameters have
  // to be restored first, before the search type and the analysis word are sent.
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"restore params", "search type 16", "analysis word 1",
                                      "button 12 bitmap 29", "level buttons off"}));
  // Without an engine object neither does anything.
  host.engine = false;
  host.calls.clear();
  modes.StartEngineAnalysis();
  modes.ResumeEngineOpponent();
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(GameModesTest, SearchModeWhileSparringStopsSparringFirst) {
  playing.sparring = true;
  playing.searchMode = false;
  modes.ToggleSearchMode();
  // Ending sparring must come before anything search mode does, hence the fixed places 0 and 1 in
  // the log instead of a plain search for the entries.
  EXPECT_EQ(host.calls[0], "new settings");
  EXPECT_EQ(host.calls[1], "search type 4");
  EXPECT_FALSE(playing.sparring);
  EXPECT_TRUE(playing.searchMode);
  EXPECT_TRUE(host.Called("search type 7"));  // then analysis, as the engine is not to move
  host.calls.clear();
  // With the engine to move, leaving search mode selects engine 0 again but must not bring back
  // the saved parameters.
  host.engineToMove = true;
  modes.ToggleSearchMode();
  EXPECT_FALSE(playing.searchMode);
  EXPECT_TRUE(host.Called("select engine 0"));
  EXPECT_FALSE(host.Called("restore params"));
}

TEST_F(GameModesTest, BookEditingNeedsAnEditableTree) {
  modes.ToggleBookEdit();  // no tree, and opening one attaches none
  EXPECT_FALSE(playing.bookEdit);
  EXPECT_TRUE(host.Called("open tree 0"));
  // The search is cancelled even though no tree was found, and nothing may follow it: the failed
  // attempt ends with the flag off and the edit items disabled.
  EXPECT_EQ(host.calls.back(), "cancel search");
  EXPECT_TRUE(host.Called("book edit items off"));

  host.calls.clear();
  // From here on OpenTree succeeds, and the path stays in the host, so the tree is still attached
  // when editing is switched off below.
  host.treeAfterOpen = "/books/main.ctg";
  modes.ToggleBookEdit();
  EXPECT_TRUE(playing.bookEdit);
  EXPECT_EQ(playing.analysis, 1);
  EXPECT_TRUE(host.Called("status /books/main.ctg"));
  EXPECT_TRUE(host.Called("search type 7"));
  EXPECT_TRUE(host.Called("search display tree"));
  EXPECT_TRUE(host.Called("panel mode 0"));
  EXPECT_TRUE(host.Called("book edit items on"));

  host.calls.clear();
  modes.ToggleBookEdit();
  EXPECT_FALSE(playing.bookEdit);
  // Leaving book editing ends in engine play, not in the analysis that editing had started, and it
  // does not ask for a tree again.
  EXPECT_TRUE(playing.enginePlays);
  EXPECT_FALSE(host.Called("open tree 0"));
}

// F11 that ends book editing hands the turn on after the editing's search was
// cancelled: the engine moves when the side to move is its own, or, with no side yet,
// when moves were entered while editing; else a game under way runs the user's clock
// on. F11 that starts editing, or finds no tree, does neither.
TEST_F(GameModesTest, TheBookEditCommandThatEndsEditingHandsTheTurnOn) {
  modes.BookEditCommand();  // no tree
  EXPECT_FALSE(host.Called("move now") || host.Called("resume clock"));
  host.treeAfterOpen = "/books/main.ctg";
  // The two plies are the game's length when editing starts and when it ends; a difference means
  // that moves were entered in between.
  struct Case {
    bool engineToMove, sideAssigned;
    int plyBefore, plyAfter;
    std::string expected;  // empty: nothing
  };
  // With no side assigned, growing from ply 0 to 1 gives the engine the move, while 12 to 12 gives
  // nothing. With sides assigned the turn decides: at 3 to 3 the engine still moves because it is
  // its turn, and 2 to 4 with the user to move runs the clock.
  for (const Case& c : {Case{false, false, 0, 1, "move now"}, Case{true, true, 2, 3, "move now"},
                        Case{true, true, 3, 3, "move now"}, Case{false, true, 2, 4, "resume clock"},
                        Case{false, false, 12, 12, ""}}) {
    SCOPED_TRACE(std::to_string(c.plyBefore) + "-" + std::to_string(c.plyAfter));
    host.engineToMove = c.engineToMove, host.sideAssigned = c.sideAssigned, host.ply = c.plyBefore;
    host.calls.clear();
    modes.BookEditCommand();
    // An assertion, because the second command would start editing instead of ending it if this
    // one had failed, and the checks after it would mean nothing.
    ASSERT_TRUE(playing.bookEdit);
    host.ply = c.plyAfter;
    EXPECT_FALSE(host.Called("move now") || host.Called("resume clock"));
    // Drops the calls of the command that started editing, so the order check below sees the
    // cancelled search of the command that ends it.
    host.calls.clear();
    modes.BookEditCommand();
    EXPECT_FALSE(playing.bookEdit);
    EXPECT_EQ(host.Called("move now"), c.expected == "move now");
    EXPECT_EQ(host.Called("resume clock"), c.expected == "resume clock");
    if (!c.expected.empty()) {
      // Handing on the turn has to be the very last call. Done before the cancel, the move or the
      // clock would be started and the editing's search cancelled after it.
      EXPECT_EQ(host.calls.back(), c.expected);
      EXPECT_LT(host.Index("cancel search"), host.Index(c.expected));
    }
  }
}

// A move the engine had ready comes while F11 switches engine play on (its tree move
// for the side to move): that was its turn; it plays nothing more, and White stays
// the user's.
TEST_F(GameModesTest, AnEngineMoveDuringTheSwitchIsItsTurn) {
  host.treeAfterOpen = "/books/main.ctg";
  modes.BookEditCommand();
  ASSERT_TRUE(playing.bookEdit);
  host.ply = 1;  // 1.e4 entered while editing
  host.duringModesChanged = [&] {
    // Acts once: it waits until the switch has set enginePlays, and raising the ply to 2 makes its
    // own condition false for later ModesChanged calls. Without the hook, going from ply 0 to 1
    // with no side assigned would give "move now", as in the first case of the test above.
    if (playing.enginePlays && host.ply == 1) host.ply = 2;
  };
  host.calls.clear();
  modes.BookEditCommand();
  EXPECT_FALSE(playing.bookEdit);
  EXPECT_EQ(host.ply, 2);
  EXPECT_FALSE(host.Called("move now"));
  EXPECT_FALSE(host.Called("resume clock"));
}

TEST_F(GameModesTest, ASwitchDuringAPendingBookEditSwitchChangesNothing) {
  host.treeAfterOpen = "/books/main.ctg";
  bool during = true;
  // Runs while the outer ToggleBookEdit is still inside OpenTree. If the inner call were not
  // turned away, it would reach OpenTree again and so this hook again, without end.
  host.duringOpenTree = [&] {
    modes.ToggleBookEdit();  // F11 again while the tree dialog pumps events
    during = playing.bookEdit;
  };
  modes.ToggleBookEdit();
  EXPECT_TRUE(during);  // the inner switch left the byte as the outer one set it
  EXPECT_TRUE(playing.bookEdit);
  EXPECT_FALSE(modes.BookEditBusy());
  // One cancelled search for two calls shows that the inner switch did no work of its own, and
  // BookEditBusy() is false again once the outer one has returned.
  EXPECT_EQ(std::ranges::count(host.calls, "cancel search"), 1);
}

TEST_F(GameModesTest, MoveListTutor) {
  playing.analysis = 1;
  playing.enginePlays = false;
  playing.bookEdit = true;
  host.tutorList = true;
  modes.ToggleMoveListTutor();
  EXPECT_TRUE(playing.moveListTutor);
  EXPECT_FALSE(playing.bookEdit);
  EXPECT_TRUE(playing.enginePlays);  // analysis ended into engine play
  EXPECT_TRUE(host.Called("clear tutor"));
  EXPECT_EQ(host.calls.back(), "evaluate last move");
  host.calls.clear();
  modes.ToggleMoveListTutor();
  // Ending the tutor restores the parameters and the display but leaves out evaluating the last
  // move. The list is complete, so engine selection or a clock call here would be an error.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"modes changed", "stop tutor", "search display",
                                                  "restore params", "relayout"}));
}

TEST_F(GameModesTest, FriendLevel) {
  playing.friendGames = 10;
  // The score is in half points: 11 of a possible 2 * 10 is 55%, the figure the prompt must show.
  playing.friendScore = 11;
  host.answer = 120;
  modes.SetFriendLevel("Strength");
  const int level = -playing.GetFriendLevel();
  (void)level;
  ASSERT_GE(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0], "pause clock");
  EXPECT_TRUE(host.calls[1].starts_with("ask 'Strength  (n=10, 55%)' ")) << host.calls[1];
  EXPECT_TRUE(host.calls[1].ends_with(" -800..800"));
  // The level sent to the host is the negated answer, 120 becoming -120, so the dialog and the
  // engine count in opposite directions.
  EXPECT_TRUE(host.Called("level -120"));
  EXPECT_TRUE(playing.Play().friendMode);
  EXPECT_EQ(host.calls.back(), "new game");
  EXPECT_LT(host.Index("resume clock"), host.Index("new game"));

  // Cancel resumes the clock and changes nothing else.
  playing.friendGames = 0;
  playing.Play().friendMode = false;
  host.calls.clear();
  host.dialogOk = false;
  // With no friend games there is nothing to divide by, so the prompt carries the bare title
  // without a count or percentage.
  modes.SetFriendLevel("Strength");
  EXPECT_TRUE(host.calls[1].starts_with("ask 'Strength' ")) << host.calls[1];
  EXPECT_EQ(host.calls.back(), "resume clock");
  // The three calls are the pause, the question and the resume; a fourth would mean that a
  // cancelled dialog had still changed something.
  EXPECT_EQ(host.calls.size(), 3u);
  EXPECT_FALSE(playing.Play().friendMode);
}

// A friend record from a damaged settings file: the prompt's percentage stays within
// 0..100 and the dialog starts inside its own range.
TEST_F(GameModesTest, AFriendRecordOutOfRangeIsClamped) {
  struct Case {
    int32_t games, halfPoints;
    std::string prompt;
    std::optional<int> start;  // unset: only within the range
  };
  // Five games allow 10 half points, so 1000 is held at 100% and -1000 at 0%, with starts of -580
  // and 700. The last case is an even score, 50%, and starts at 60, midway between those two; its
  // maximum of 2 * 2147483647 half points does not fit in 32 bits, so it also tests the width of
  // the arithmetic.
  for (const Case& c : std::vector<Case>{{3, INT32_MAX, "Strength  (n=3, 100%)", std::nullopt},
                                         // the level of a full score, and of none
                                         {5, 1000, "Strength  (n=5, 100%)", -580},
                                         {5, -1000, "Strength  (n=5, 0%)", 700},
                                         {INT32_MAX, INT32_MAX, "Strength  (n=2147483647, 50%)", 60}}) {
    playing.friendGames = c.games;
    playing.friendScore = c.halfPoints;
    host.calls.clear();
    // Cancelling keeps each case from setting a level, so what is examined is just the prompt and
    // the start value.
    host.dialogOk = false;
    modes.SetFriendLevel("Strength");
    ASSERT_GE(host.calls.size(), 2u);
    EXPECT_TRUE(host.calls[1].starts_with("ask '" + c.prompt + "' ")) << host.calls[1];
    EXPECT_GE(host.asked, -800) << c.halfPoints;
    EXPECT_LE(host.asked, 800) << c.halfPoints;
    if (c.start) {
      EXPECT_EQ(host.asked, *c.start) << c.halfPoints;
    }
  }
}

TEST_F(GameModesTest, DemoRestoresTheBoardAndThe3DSettings) {
  host.style = 3;
  playing.Play().friendMode = true;
  modes.RunDemo();
  // The settings are saved before the style changes and restored after the old style, 3, is back.
  // The display is off while the style goes to 34 and is switched on again before it returns.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"save 3D", "blitz dialog", "display off",
                                                  "style 34", "comp-comp 30000 Demo", "display on",
                                                  "style 3", "restore 3D"}));
  EXPECT_FALSE(playing.demoRunning);
}

TEST_F(GameModesTest, JobsRunWithTheDisplayOffAndASecondOneIsRefused) {
  std::vector<std::string> order;
  EXPECT_TRUE(modes.RunJob("Blunder check", [&] { host.Log("job"); }));
  // The claim comes first and the release last, so the job slot is held until the panel is laid
  // out again. Everything is updated while the display is still off, and the panel then returns to
  // the host's setting of 1.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"claim Blunder check", "panel mode 0", "relayout",
                                                  "display off", "job", "update all", "display on",
                                                  "panel mode 1", "relayout", "release job"}));
  host.calls.clear();
  host.jobFree = false;
  EXPECT_FALSE(modes.RunJob("Blunder check", [&] { host.Log("job"); }));
  // No "job" entry: the callback of a refused job is not run, and neither panel nor display is
  // touched.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"claim Blunder check",
                                                  "error Cannot start a second process\n"}));
}

TEST_F(GameModesTest, DeviceMatchChecksInOrderAndNothingRunsAfterOne) {
  DeviceMatchFacts ok{true, true, "Engine", true, 400000, 65536, 1024};
  struct Case {
    DeviceMatchFacts facts;
    const char* error;
  };
  // Each case starts from a copy of facts that pass and spoils some of them. Several cases break
  // two conditions at once, and the expected text belongs to the one that is checked first.
  auto with = [&](auto change) {
    DeviceMatchFacts f = ok;
    change(f);
    return f;
  };
  // Hash 32768 against a need of 32769 is refused, yet 32769 passes against a need of 1 << 20:
  // above 32768 the need no longer counts. Below that limit equality is enough, as 1000 against
  // 1000 shows.
  const Case cases[] = {
      {with([](auto& f) { f.deviceLoaded = false, f.autoplayerFunctions = false; }),
       "No Device loaded."},
      {with([](auto& f) { f.autoplayerFunctions = false, f.treeWritable = false; }),
       "No autoplayer functions\nfound in engine."},
      {with([](auto& f) { f.treeWritable = false, f.treeSize = 10; }),
       "Cannot write to opening book."},
      {with([](auto& f) { f.treeSize = 300000, f.hashSize = 1; }), "Book too small."},
      {with([](auto& f) { f.hashSize = 32768, f.neededHashSize = 32769; }),
       "Hash tables are too small\nfor this time control."},
      {with([](auto& f) { f.hashSize = 32769, f.neededHashSize = 1 << 20; }), ""},
      {with([](auto& f) { f.hashSize = 1000, f.neededHashSize = 1000; }), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(DeviceMatchError(c.facts), c.error);
    host.calls.clear();
    const bool runs = modes.CheckDeviceMatch([&] { return c.facts; });
    // An empty error text stands for a match that may run.
    EXPECT_EQ(runs, *c.error == 0);
    if (*c.error) {
      EXPECT_EQ(host.calls.back(), std::string("error ") + c.error);
      EXPECT_FALSE(playing.matchRunning);
    }
  }
  EXPECT_TRUE(BookCheckExemptEngines().empty());
}

TEST(EngineMenuMarks, FollowTheLevelType) {
  struct Row {
    int levelType;
    bool period, handicap;
    int checked;  // the one item with a mark, 0 none
  };
  // Level type 1 is split by the period flag into items 41 and 42, and type 15 by the handicap
  // flag into 52 and 53. Types 4 and 8 share item 38. Types 2 and 7 mark nothing, even with both
  // flags set.
  const Row rows[] = {{1, false, false, 41}, {1, true, false, 42},   {4, false, false, 38},
                      {8, false, false, 38}, {9, false, false, 45},  {15, false, false, 52},
                      {15, false, true, 53}, {16, false, false, 43}, {2, false, false, 0},
                      {7, true, true, 0}};
  for (const Row& r : rows) {
    // EngineMenuMarks writes into the caller's array, which has room for the seven different items
    // named in the table.
    EngineMenuMark out[7];
    for (const EngineMenuMark& m :
         EngineMenuMarks({r.levelType, r.period, r.handicap, false, 0}, out))
      EXPECT_EQ(m.checked, m.item == r.checked)
          << "level type " << r.levelType << " item " << m.item;
  }
  // Two conditions must both hold: the flag before the number is set, and the number has reached
  // 3. Each of the refused calls misses one of them.
  EXPECT_FALSE(NextEngineEnabled({7, false, false, true, 2}));
  EXPECT_TRUE(NextEngineEnabled({7, false, false, true, 3}));
  EXPECT_FALSE(NextEngineEnabled({7, false, false, false, 3}));
}

TEST(SymbolMenus, ItemsToSymbols) {
  const int moves[] = {0, 1, 2, 5, 6, 3, 4, 22, 8};
  // Items 10 to 18 repeat the symbols of 1 to 9: item 10 gives moves[0] = 0 and item 18 gives
  // moves[8] = 8.
  for (int c = 1; c <= 18; ++c) EXPECT_EQ(MoveSymbolOfItem(c), moves[(c - 1) % 9]) << c;
  const int positions[] = {0, 18, 16, 14, 11, 13, 15, 17, 19, 44, 132, 36, 40, 138, 32, 146};
  for (int c = 1; c <= 16; ++c) EXPECT_EQ(PositionSymbolOfItem(c), positions[c - 1]) << c;
  // The numbers just outside 1..16 give -1 and not 0, because 0 is itself the symbol of item 1.
  EXPECT_EQ(PositionSymbolOfItem(17), -1);
  EXPECT_EQ(PositionSymbolOfItem(0), -1);
}

}  // namespace
}  // namespace zh
