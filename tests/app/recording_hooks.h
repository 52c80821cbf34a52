// Hooks that record what the shell's dialogs ask of the game, the coach and the game
// window, in order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shell/shell_hooks.h"

namespace zh::test {

// One ordered list of text entries. The fakes below share it by reference, so a test can check the
// order of calls across the interfaces as well as within one. An entry is the call's name followed
// by its arguments, separated by spaces, with a flag written as 1 or 0. Tests compare these
// strings exactly, so a change of spelling here changes what they must expect.
struct HookLog {
  std::vector<std::string> calls;
  void Add(std::string call) { calls.push_back(std::move(call)); }
};

// Commands go into the log, while the queries answer from public fields that a test sets
// beforehand and leave no entry.
class RecordingGameHooks final : public GameHooks {
 public:
  // The log is borrowed, not copied, so it has to outlive this object.
  explicit RecordingGameHooks(HookLog& log) : log_(log) {}
  bool rated = false;
  std::vector<std::pair<std::string, std::string>> engines;
  void UpdatePlayerNames() override { log_.Add("UpdatePlayerNames"); }
  void UpdateAll() override { log_.Add("UpdateAll"); }
  bool IsRatedGame() const override { return rated; }
  // Arguments are joined without quoting: database "a.tqh", number 12 and ply 3 give "LoadGame
  // a.tqh 12 3".
  void LoadGame(std::string_view database, int32_t number, int ply) override {
    log_.Add("LoadGame " + std::string(database) + " " + std::to_string(number) + " " + std::to_string(ply));
  }
  std::vector<std::pair<std::string, std::string>> EngineCredits() override { return engines; }

 private:
  HookLog& log_;
};

class RecordingCoachHooks final : public CoachHooks {
 public:
  explicit RecordingCoachHooks(HookLog& log) : log_(log) {}
  // These start as true, so a test has to clear a flag to see how the caller behaves without that
  // facility.
  bool musicFolder = true, secondFolder = true, spokenMoves = true;
  std::string credit;
  void SetUserFirstName(std::string_view name) override { log_.Add("SetUserFirstName " + std::string(name)); }
  std::string CreditText() override { return credit; }
  // The quotation marks belong to the returned text, so a caller that shows it must not expect a
  // bare word.
  std::string QuotedFarewell() override { return "\"Goodbye\""; }
  bool HasMusicFolder() const override { return musicFolder; }
  bool HasSecondMusicFolder() const override { return secondFolder; }
  // Add returns nothing, so the comma operator lets one return statement record the call and then
  // answer with the fixed 7.
  int PollMusic() override { return log_.Add("PollMusic"), 7; }
  bool HasSpokenMoves() const override { return spokenMoves; }
  void CloseMusic() override { log_.Add("CloseMusic"); }
  void PlayIntro() override { log_.Add("PlayIntro"); }
  void SetSoundOn(bool on) override { log_.Add(on ? "SetSoundOn 1" : "SetSoundOn 0"); }
  void OnGameEnd(int code) override { log_.Add("OnGameEnd " + std::to_string(code)); }
  void OnDrawOffer() override { log_.Add("OnDrawOffer"); }
  void OnDrawAccepted() override { log_.Add("OnDrawAccepted"); }
  void OnResignation() override { log_.Add("OnResignation"); }
  // A fixed answer that leaves no log entry, unlike SpeakText, which is recorded.
  std::string GetText() override { return "remark"; }
  void SpeakText(bool on) override { log_.Add(on ? "SpeakText 1" : "SpeakText 0"); }
  void OnDrawDeclined() override { log_.Add("OnDrawDeclined"); }
  void RemarkIdle() override { log_.Add("RemarkIdle"); }
  void SetBlitzSounds(bool on) override { log_.Add(on ? "SetBlitzSounds 1" : "SetBlitzSounds 0"); }

 private:
  HookLog& log_;
};

class RecordingGameHost final : public GameWindowHost {
 public:
  explicit RecordingGameHost(HookLog& log) : log_(log) {}
  bool bookEditing = false, analysis = false;
  void ShowMessageLine(std::string_view text) override { log_.Add("ShowMessageLine " + std::string(text)); }
  // Face and height alone reach the log, so a test cannot see a difference in the rest of the font
  // record here.
  void SetNotationFont(const FontSpec& font) override {
    log_.Add("SetNotationFont " + font.face + " " + std::to_string(font.height));
  }
  void SetClockShown(bool shown) override { log_.Add(shown ? "SetClockShown 1" : "SetClockShown 0"); }
  void SetAnimationSpeed(int speed) override { log_.Add("SetAnimationSpeed " + std::to_string(speed)); }
  void ChangeBoardStyle(int style) override { log_.Add("ChangeBoardStyle " + std::to_string(style)); }
  bool IsBookEditing() const override { return bookEditing; }
  bool IsAnalysisMode() const override { return analysis; }
  void ResetRightAreaLayout() override { log_.Add("ResetRightAreaLayout"); }
  void RelayoutSearchDisplay() override { log_.Add("RelayoutSearchDisplay"); }
  void RelayoutRightArea() override { log_.Add("RelayoutRightArea"); }
  void RelayoutBelowBoard() override { log_.Add("RelayoutBelowBoard"); }
  void RelayoutGameWindow() override { log_.Add("RelayoutGameWindow"); }
  void Repaint() override { log_.Add("Repaint"); }
  void ShowMatchToolBox(bool match) override { log_.Add(match ? "ShowMatchToolBox 1" : "ShowMatchToolBox 0"); }
  void ClearToolBoxHighlight() override { log_.Add("ClearToolBoxHighlight"); }
  void SetNormalMode(bool normal) override { log_.Add(normal ? "SetNormalMode 1" : "SetNormalMode 0"); }
  void SetDisplayUpdates(bool on) override { log_.Add(on ? "SetDisplayUpdates 1" : "SetDisplayUpdates 0"); }
  void SetBoardDrivenByMatch(bool on) override { log_.Add(on ? "SetBoardDrivenByMatch 1" : "SetBoardDrivenByMatch 0"); }
  // Item 5 switched on is logged as "SetMenuCheck 5 1".
  void SetMenuCheck(int item, bool on) override {
    log_.Add("SetMenuCheck " + std::to_string(item) + (on ? " 1" : " 0"));
  }
  // This and the thaw are logged under shorter names than their methods, "Freeze 1", "Freeze 0"
  // and "Thaw", and expected lists have to use those.
  void FreezeSearchDisplay(bool stopActs) override { log_.Add(stopActs ? "Freeze 1" : "Freeze 0"); }
  void ThawSearchDisplay() override { log_.Add("Thaw"); }
  void EndSpecialModes() override { log_.Add("EndSpecialModes"); }
  void ResumeEngineOpponent() override { log_.Add("ResumeEngineOpponent"); }
  // The request is logged before its outcome is known, so a refused one shows up too. The result
  // is the state reached: true when switching on succeeds, false when refuseConference is set or
  // when switching off.
  bool SetConference(bool on) override {
    log_.Add(on ? "SetConference 1" : "SetConference 0");
    return on && !refuseConference;
  }
  void ToggleMoveListTutor() override { log_.Add("ToggleMoveListTutor"); }
  void StartFriendMode(ChessEngine&) override { log_.Add("StartFriendMode"); }
  std::pair<int, int> BoardSize() const override { return boardSize; }
  void RestorePalette() override { log_.Add("RestorePalette"); }
  bool refuseConference = false;
  std::pair<int, int> boardSize{0, 0};

 private:
  HookLog& log_;
};

// The entries carry the prefix "Rated ", which tells them apart from those of the other fakes in
// the shared log.
class RecordingRatedGame final : public RatedGameHooks {
 public:
  explicit RecordingRatedGame(HookLog& log) : log_(log) {}
  bool running = false, mayDouble = true;
  bool IsRunning() const override { return running; }
  void StartGame() override { log_.Add("Rated StartGame"); }
  void CancelGame() override { log_.Add("Rated CancelGame"); }
  void DoubleStake(int side) override { log_.Add("Rated DoubleStake " + std::to_string(side)); }
  bool MayUserDouble() const override { return mayDouble; }
  void GameFinished() override { log_.Add("Rated GameFinished"); }

 private:
  HookLog& log_;
};

// All three installed for the lifetime of the object.
struct RecordingShell {
  // Members are built in the order of their declaration, so the log must stay ahead of the four
  // objects that take a reference to it.
  HookLog log;
  RecordingGameHooks game{log};
  RecordingCoachHooks coach{log};
  RecordingGameHost host{log};
  RecordingRatedGame rated{log};
  // Declared last so that the hooks are installed once all the fakes exist. Destruction runs in
  // reverse, so this member goes first, while the objects it points to are still alive.
  ScopedHooks installed{ShellHooks{.game = &game, .coach = &coach, .gameHost = &host, .rated = &rated}};
};

}  // namespace zh::test
