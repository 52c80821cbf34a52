// The rules of the tactics quiz's options dialog: the alert switch and three level
// buttons over the "SparringSignal" and "SparringLevel" settings. OK writes them back
// (a level only when a button is checked); Cancel changes nothing.
#pragma once

#include <array>
#include <cstdint>

namespace zh {

class PlayingParams;

class QuizOptionsModel {
 public:
  static constexpr int kLevels = 3;

  // The check box starts at the alert switch, the button of the level is checked.
  explicit QuizOptionsModel(PlayingParams& params);

  bool IsOn() const { return on_; }
  void SetOn(bool on) { on_ = on; }
  bool IsChecked(int level) const;
  // Checks one button (the others clear) or, with `checked` false, clears it.
  void SetChecked(int level, bool checked);

  // OK: the settings take the switch and the first checked level; true.
  bool Ok();
  // Cancel: false.
  bool Cancel() const { return false; }

 private:
  PlayingParams& params_;
  bool on_;
  std::array<bool, kLevels> checked_{};
};

}  // namespace zh
