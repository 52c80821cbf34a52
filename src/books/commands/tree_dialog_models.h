// The contents of the two dialogs that fill a tree from a range of database games:
// the import dialog (range, variations, length by opening code or by plies) and the
// learning dialog (range, which games to learn from, the player's name, marks).
#pragma once

#include <cstdint>
#include <string>

namespace zh {

struct TreeSettings;

struct TreeImportModel {
  int32_t first = 1;
  int32_t last = 1;
  int32_t count = 1;  // the database's games; both fields stay within 1 .. count
  bool inclVars = false;
  bool ecoLength = true;
  int16_t length = 20;

  static TreeImportModel From(const TreeSettings& settings, int32_t games);
  void ClampRange();
  void StoreInto(TreeSettings& settings) const;
};

// The learning switches in dialog order: wins, losses, white, black, player.
enum TreeLearnSwitch : int { kLearnWins, kLearnLosses, kLearnWhite, kLearnBlack, kLearnPlayer, kLearnSwitches };

struct TreeLearnModel {
  int32_t first = 1;
  int32_t last = 1;
  int32_t count = 1;
  bool switches[kLearnSwitches] = {};
  std::string name;
  bool useMarks = false;

  static TreeLearnModel From(const TreeSettings& settings, int32_t games);
  void ClampRange();
  // A click on a switch: the player switch clears the four others, any of them
  // clears the player switch.
  void Click(int which, bool on);
  bool AnySelected() const;
  void StoreInto(TreeSettings& settings) const;
};

}  // namespace zh
