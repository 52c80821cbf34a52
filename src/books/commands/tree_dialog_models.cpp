/*
 * Carries the tree settings into the two dialogs and back. From copies the settings and proposes
 * the whole database as the range; ClampRange must run again after the user's edits, and StoreInto
 * then writes back everything except the range.
 */
#include "books/commands/tree_dialog_models.h"

#include <algorithm>

#include "core/services.h"

namespace zh {

namespace {

void Clamp(int32_t& first, int32_t& last, int32_t count) {
  // An empty database still gives the range 1 to 1, since std::clamp needs its lower bound not
  // above the upper. Each end is clamped alone, so first may stay above last: 9 and 3 with 5 games
  // become 5 and 3.
  const int32_t top = std::max(count, 1);
  first = std::clamp(first, 1, top);
  last = std::clamp(last, 1, top);
}

}  // namespace

TreeImportModel TreeImportModel::From(const TreeSettings& settings, int32_t games) {
  TreeImportModel m;
  m.count = games;
  m.last = games;
  m.inclVars = settings.inclVars;
  m.ecoLength = settings.ecoLength;
  m.length = settings.length;
  m.ClampRange();
  return m;
}

void TreeImportModel::ClampRange() { Clamp(first, last, count); }

void TreeImportModel::StoreInto(TreeSettings& settings) const {
  settings.inclVars = inclVars;
  settings.ecoLength = ecoLength;
  settings.length = length;
}

TreeLearnModel TreeLearnModel::From(const TreeSettings& settings, int32_t games) {
  TreeLearnModel m;
  m.count = games;
  m.last = games;
  m.switches[kLearnWins] = settings.wins;
  m.switches[kLearnLosses] = settings.losses;
  m.switches[kLearnWhite] = settings.white;
  m.switches[kLearnBlack] = settings.black;
  m.switches[kLearnPlayer] = settings.player;
  m.name = settings.name;
  m.useMarks = settings.useMarks;
  m.ClampRange();
  return m;
}

void TreeLearnModel::ClampRange() { Clamp(first, last, count); }

void TreeLearnModel::Click(int which, bool on) {
  if (which < 0 || which >= kLearnSwitches) return;
  switches[which] = on;
  // Switching off touches no other switch, so all five can end up off; AnySelected detects that.
  if (!on) return;
  if (which == kLearnPlayer)
    std::fill(switches, switches + kLearnPlayer, false);
  else
    switches[kLearnPlayer] = false;
}

bool TreeLearnModel::AnySelected() const {
  return std::any_of(switches, switches + kLearnSwitches, [](bool s) { return s; });
}

void TreeLearnModel::StoreInto(TreeSettings& settings) const {
  settings.wins = switches[kLearnWins];
  settings.losses = switches[kLearnLosses];
  settings.white = switches[kLearnWhite];
  settings.black = switches[kLearnBlack];
  settings.player = switches[kLearnPlayer];
  // The stored name survives while the player switch is off.
  if (settings.player) settings.name = name;
  settings.useMarks = useMarks;
}

}  // namespace zh
