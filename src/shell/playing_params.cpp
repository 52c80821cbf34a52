#include "shell/playing_params.h"

#include <algorithm>

#include "shell/shell_hooks.h"

namespace zh {
namespace {
constexpr const char* kGroup = "Playing";
}

PlayingParams::PlayingParams(PlaySettings* shared)
    : own_(shared == nullptr ? std::make_unique<PlaySettings>() : nullptr),
      play_(shared == nullptr ? own_.get() : shared) {}

// The ranges are those of the dialogs that edit the fields: the options dialog (hint
// depth, blunder threshold, the three ways to resign), the search display's line
// count, the quiz's three levels.
std::vector<SettingField> PlayingParams::Fields() {
  return {
      {"Tutor", &tutor},
      {"ThreatenedSqs", &threatenedSqs},
      {"RecordTime", &recordTime},
      {"RecordEvals", &recordEvals},
      {"HintDepth", &hintDepth, Between(1, 99)},
      {"BlunderThresh", &blunderThresh, Between(0, 9999)},
      // The engine manager's line count goes up to 126 and is stored here.
      {"NLines", &nLines, Between(1, 126)},
      {"Conference", &conference},
      {"Friend", &play_->friendMode},
      {"Blitz", &play_->blitz},
      {"Tourn", &play_->tourn},
      {"MoveListTutor", &moveListTutor},
      {"FriendGames", &friendGames, AtLeast(0)},
      {"FriendScore", &friendScore, AtLeast(0)},
      {"SparringSignal", &sparringSignal},
      {"SparringLevel", &sparringLevel, Between(0, 2)},
      {"CheckBook", &checkBook},
      {"SavedOnExit", &savedOnExit},
      {"ParamDisplay", &paramDisplay},
      {"ScrollInfo", &scrollInfo},
      {"ScrollNewMoves", &scrollNewMoves},
      {"VarBoard", &varBoard},
      {"Spy", &spy},
      {"Doubling", &doubling},
      // 1 and 2 resign at 600 and 420 centipawns, every other value never: any value.
      {"Resign", &resign},
  };
}

void PlayingParams::LoadFrom(ProfileFile& file) {
  file.SelectGroup(kGroup);
  auto fields = Fields();
  LoadFields(file, fields);
  RestoreModeFlags();
  play_->friendLevel = GetFriendLevel();
}

void PlayingParams::SaveTo(ProfileFile& file) {
  play_->countClock = true;
  highPriority = false;
  StartGroup(file, kGroup);
  auto fields = Fields();
  SaveFields(file, fields);
}

void PlayingParams::RestoreModeFlags() {
  PlaySettings& p = *play_;
  p.startModes = {p.blitz, p.quizMode, p.tourn, p.friendMode};
}

void PlayingParams::KeepModeFlags() {
  PlaySettings& p = *play_;
  p.blitz = p.startModes.blitz;
  p.quizMode = p.startModes.fourth;
  p.tourn = p.startModes.tourn;
  p.friendMode = p.startModes.friendMode;
}

void PlayingParams::AddFriendResult(int code, bool finalIsMate) {
  ++friendGames;
  if (code == 1) {
    friendScore += 1;
    Coach().OnGameEnd(1);
  } else if (code == 34) {
    friendScore += 2;
    if (!finalIsMate) Coach().OnGameEnd(34);
  } else {
    Coach().OnGameEnd(33);
  }
  play_->friendLevel = GetFriendLevel();
}

int32_t PlayingParams::GetFriendLevel() const {
  const int32_t n = friendGames;
  if (n <= 0) return 0;
  // The score in percent; a record from a damaged file is held within 0..100.
  const int64_t p = std::clamp<int64_t>(int64_t{friendScore} * 50 / n, 0, 100);
  int64_t level = (128 * p - 7000) / 10;
  if (n >= 5) return static_cast<int32_t>(level);
  level /= 6 - n;
  return static_cast<int32_t>(level < -300 ? -300 : level);
}

}  // namespace zh
