/*
 * Switches between the playing modes by writing the flags in PlayingParams and then telling the
 * host, so that engine, clock, panel and menu items follow. StartEngineAnalysis and
 * ResumeEngineOpponent do the engine's side of a switch, the first saving the game parameters and
 * the second restoring them. ToggleEngineOpponent doubles as the way out of analysis and book
 * editing, so other switches call it for that. The game manager works from its own copy of the
 * flags, hence the ModesChanged calls.
 */
#include "gamewindow/game_modes.h"

#include <algorithm>

#include "shell/playing_params.h"

namespace zh {

namespace {

// The friend level the dialog offers, either way.
constexpr int kFriendLevelLimit = 800;

}  // namespace

void GameModes::SetItems(std::initializer_list<int> items, bool enabled) {
  for (int item : items) host_.EnableItem(item, enabled);
}

// Switching off also goes back to engine 0; the engine's parameters are left to the caller, unlike
// in ToggleSearchMode.
void GameModes::SetSearchMode(bool on) {
  playing_.searchMode = on;
  if (!on) host_.SelectEngine(0);
}

void GameModes::ClearLevelModes() {
  playing_.ClearLevelModes();
}

// Book editing goes first because ending it runs ToggleEngineOpponent, which normally clears the
// analysis byte too, so the second test finds nothing to do. In the other order bookEdit would
// already be down and the clean-up in ToggleBookEdit would be skipped.
void GameModes::EndAnalysisAndBookEdit() {
  if (playing_.bookEdit) ToggleBookEdit();
  if (playing_.analysis) ToggleEngineOpponent();
}

void GameModes::ToggleEngineOpponent() {
  if (playing_.searchMode) SetSearchMode(false);
  host_.MarkBoardForRedraw();
  playing_.enginePlays = !playing_.enginePlays;
  if (playing_.enginePlays) {
    playing_.analysis = 0;
    playing_.bookEdit = false;
    ResumeEngineOpponent();
    host_.ModesChanged();
    SetItems({19, 20, 21, 25, 31}, true);
    host_.SetPanelMode(host_.PanelModeSetting());
    host_.RelayoutPanel();
    host_.ShowMessageLine("");
  } else {
    host_.ModesChanged();
    host_.PauseClock();
    host_.ShowMessageLine(host_.CoachEvent(kCoachEventEnginePlaysOff));
    SetItems({19, 20, 21}, false);
  }
}

void GameModes::ToggleAnalysis() {
  // The tutor ends before analysis starts, since ending it restores the game parameters, which
  // StartEngineAnalysis then saves afresh.
  if (playing_.moveListTutor) ToggleMoveListTutor();
  if (playing_.searchMode) SetSearchMode(false);
  host_.MarkBoardForRedraw();
  playing_.analysis = playing_.analysis ? 0 : 1;
  if (playing_.analysis) {
    playing_.enginePlays = false;
    playing_.bookEdit = false;
    host_.SetBookEditItems(false);
    StartEngineAnalysis();
    // The game manager's restart of the engine reads the analysis byte.
    host_.ModesChanged();
    host_.UpdateViews();
    const bool keepClock = host_.KeepClockInAnalysis();
    if (!keepClock) host_.PauseClock();
    host_.SetSearchDisplay(false);
    host_.ThawSearchDisplay();
    host_.SetPanelMode(keepClock ? 1 : 0);
    SetItems({19, 20, 21, 25, 31}, false);
    host_.ShowMessageLine(host_.CoachEvent(kCoachEventAnalysis));
    host_.StartAnalysis();
  } else {
    host_.ModesChanged();
  }
  host_.RelayoutPanel();
}

// Leaving analysis through ToggleAnalysis would leave neither mode on; ToggleEngineOpponent turns
// engine play on in the same step.
void GameModes::AnalysisCommand() {
  if (playing_.analysis)
    ToggleEngineOpponent();
  else
    ToggleAnalysis();
}

void GameModes::StartEngineAnalysis() {
  if (!host_.HasEngine()) return;
  // Comes before the search type changes, so that ResumeEngineOpponent can bring back the earlier
  // parameters.
  host_.SaveGameParams();
  host_.SetSearchType(kSearchTypeAnalysis);
  // Passes the byte as the caller left it, so ToggleAnalysis and ToggleBookEdit set it to 1 before
  // calling.
  host_.SetAnalysisWord(playing_.analysis);
  host_.ShowLevelDescription();
  playing_.RestoreModeFlags();
  playing_.ClearLevelModes();
  playing_.enginePlays = false;
  playing_.analysis = 1;
  host_.SetBlitzSounds(false);
  host_.SetAnalysisButton(kAnalysisBitmap);
  host_.SetLevelButtons(true);
}

void GameModes::ResumeEngineOpponent() {
  if (!host_.HasEngine()) return;
  host_.RestoreGameParams();
  playing_.enginePlays = true;
  playing_.analysis = 0;
  playing_.KeepModeFlags();
  if (playing_.sparring) host_.SetSearchType(kSearchTypeSparring);
  host_.SetAnalysisWord(1);
  host_.SetAnalysisButton(kEnginePlaysBitmap);
  host_.SetLevelButtons(false);
}

void GameModes::StopSparring() {
  host_.SetSearchType(kSearchTypeLevels);
  playing_.ClearLevelModes();
  playing_.RestoreModeFlags();
}

void GameModes::ToggleSearchMode() {
  host_.SetNewSettingsFlag();
  // StopSparring comes first because the next line lets search mode go on only with the sparring
  // flag down; going off has no such condition.
  if (!playing_.searchMode && playing_.sparring) StopSparring();
  if (playing_.searchMode || !playing_.sparring) playing_.searchMode = !playing_.searchMode;
  if (playing_.searchMode) {
    playing_.RestoreModeFlags();
    host_.SetSearchDisplay(false);
  } else {
    host_.SelectEngine(0);
  }
  if (host_.EngineToMove()) return;
  if (playing_.searchMode)
    StartEngineAnalysis();
  else
    ResumeEngineOpponent();
  host_.ModesChanged();
}

void GameModes::ToggleBookEdit() {
  // A switch that arrives while another one waits for its tree changes nothing.
  if (bookEditBusy_) return;
  // Must be lowered again on every path below, or book editing could not be switched any more.
  bookEditBusy_ = true;
  playing_.bookEdit = !playing_.bookEdit;
  if (playing_.bookEdit) {
    if (host_.EditableTreePath().empty()) host_.OpenTree(0);
    // Read again, because the tree dialog may have been cancelled; an empty path takes the switch
    // back below.
    const std::string path = host_.EditableTreePath();
    if (!path.empty()) {
      bookEditPly_ = host_.GamePly();
      host_.ShowStatus(path);
      playing_.enginePlays = false;
      playing_.analysis = 1;
      StartEngineAnalysis();
      host_.ModesChanged();
      host_.PauseClock();
      host_.SetSearchDisplay(true);
      host_.SetPanelMode(0);
      host_.RelayoutPanel();
    } else {
      playing_.bookEdit = false;
    }
  } else {
    host_.SetSearchDisplay(false);
    // With enginePlays still down from entering, this toggle turns it on and clears the analysis
    // byte.
    ToggleEngineOpponent();
  }
  host_.SetBookEditItems(playing_.bookEdit);
  host_.ModesChanged();
  host_.CancelSearch();
  bookEditBusy_ = false;
}

void GameModes::BookEditCommand() {
  const bool wasOn = playing_.bookEdit;
  // The position that editing ends in.
  const int endPly = host_.GamePly();
  ToggleBookEdit();
  if (!wasOn || playing_.bookEdit || !playing_.enginePlays) return;
  // The switch to engine play may have let the engine play a move it had ready (a move
  // of its tree): that was its turn, and the next one is the user's.
  if (host_.GamePly() != endPly) return;
  // Engine play goes on from the edited position: the engine moves once, at once, when
  // the side to move is its own, or, with no side yet, when moves were entered while
  // editing; else the user's clock of a game under way, which stood while editing,
  // runs on.
  const bool assigned = host_.EngineSideAssigned();
  // With no side assigned and EngineToMove false, editing from ply 20 to 24 calls MoveNow, while
  // ending at 20 again calls nothing.
  if (host_.EngineToMove() || (!assigned && endPly != bookEditPly_))
    host_.MoveNow();
  else if (assigned)
    host_.ResumeClock();
}

void GameModes::ToggleMoveListTutor() {
  playing_.moveListTutor = !playing_.moveListTutor;
  host_.ModesChanged();
  if (playing_.moveListTutor) {
    playing_.bookEdit = false;
    if (playing_.analysis) ToggleEngineOpponent();
    host_.RelayoutPanel();
    if (host_.HasTutorList()) {
      host_.ClearTutorList();
      if (!playing_.enginePlays) host_.SaveGameParams();
      host_.EvaluateLastMove();
    }
  } else {
    host_.StopTutor();
    host_.SetSearchDisplay(false);
    host_.RestoreGameParams();
    host_.RelayoutPanel();
  }
}

// The dialog shows the opposite sign of the stored level: 200 is offered as -200, and that answer,
// unchanged, comes back as 200. A stored 1000 is first limited to 800. On Cancel `level` is
// untouched.
bool GameModes::AskFriendLevel(std::string_view message, int& level) {
  // The level comes from the settings file's record: the dialog starts inside its range.
  int value = -std::clamp(playing_.GetFriendLevel(), -kFriendLevelLimit, kFriendLevelLimit);
  const std::string prompt = FriendLevelPrompt(message, playing_.friendGames, playing_.friendScore);
  if (!host_.AskNumber(prompt, value, -kFriendLevelLimit, kFriendLevelLimit)) return false;
  level = -value;
  return true;
}

void GameModes::SetFriendLevel(std::string_view message) {
  host_.HoldClock();
  int level = 0;
  if (!AskFriendLevel(message, level)) {
    host_.ReleaseClock();
    return;
  }
  host_.ReapplyPalette();
  // Leaving analysis restores the saved game parameters, so it has to precede the new level.
  EndAnalysisAndBookEdit();
  host_.SetLevel(level);
  playing_.ClearLevelModes();
  playing_.Play().friendMode = true;
  playing_.RestoreModeFlags();
  host_.ReleaseClock();
  host_.NewGame();
}

void GameModes::StartSparring() {
  if (playing_.searchMode) SetSearchMode(false);
  EndAnalysisAndBookEdit();
  host_.SetSearchType(kSearchTypeSparring);
  playing_.ClearLevelModes();
  host_.SetBlitzSounds(false);
  playing_.sparring = true;
  playing_.RestoreModeFlags();
}

void GameModes::PrepareMatch(bool tournamentClock) {
  if (playing_.searchMode) SetSearchMode(false);
  if (playing_.Play().friendMode || playing_.sparring) {
    if (tournamentClock)
      host_.RunTournamentClockDialog();
    else
      host_.RunBlitzClockDialog();
  }
}

void GameModes::RunDemo() {
  host_.Save3DSettings();
  const int style = host_.BoardStyle();
  playing_.demoRunning = true;
  PrepareMatch(false);
  host_.SetDisplayUpdates(false);
  host_.ChangeBoardStyle(kDemoStyle);
  host_.RunCompCompGame(kDemoGames, "Demo");
  host_.SetDisplayUpdates(true);
  playing_.demoRunning = false;
  // The user's board first: the demonstration board, while it stands, would fit the
  // kept settings to its own size.
  host_.ChangeBoardStyle(style);
  host_.Restore3DSettings();
}

// The facts are read once, before any clock dialog, and serve both tests. A loading error returns
// before any flag is touched; an engine error comes after the match flags went up and takes
// matchRunning and matchBoard down again.
bool GameModes::CheckDeviceMatch(const std::function<DeviceMatchFacts()>& factsOf) {
  const DeviceMatchFacts facts = factsOf();
  if (const std::string_view error = DeviceLoadedError(facts); !error.empty()) {
    host_.ErrorBox(error);
    return false;
  }
  PrepareMatch(true);
  playing_.matchRunning = true;
  playing_.matchBoard = true;
  playing_.legalMoveMarks = false;
  if (const std::string_view error = DeviceEngineError(facts); !error.empty()) {
    playing_.matchRunning = playing_.matchBoard = false;
    host_.ErrorBox(error);
    return false;
  }
  return true;
}

// The slot is claimed before anything else, so a refused job leaves the panel and display alone.
// An empty name skips both the claim and the release. Afterwards the panel gets the mode from the
// settings, not the one it had before.
bool GameModes::RunJob(std::string_view name, const std::function<void()>& job) {
  if (!name.empty() && !host_.ClaimJob(name)) return false;
  host_.SetPanelMode(0);
  host_.RelayoutPanel();
  host_.SetDisplayUpdates(false);
  job();
  host_.UpdateAll();
  host_.SetDisplayUpdates(true);
  host_.SetPanelMode(host_.PanelModeSetting());
  host_.RelayoutPanel();
  if (!name.empty()) host_.ReleaseJob();
  return true;
}

}  // namespace zh
