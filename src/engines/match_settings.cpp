/*
 * Supplies the processor count, from an installed source or the system, and translates match
 * settings into the game manager's call.
 */
#include "engines/match_settings.h"

#include <unistd.h>

#include "engines/game/game_manager.h"

namespace zh {
namespace {
std::function<int()>& CountSource() {
  // Created on first use, so it is ready even when called during static initialization.
  static std::function<int()> source;
  return source;
}
}  // namespace

int ProcessorCount() {
  if (CountSource()) return CountSource()();
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure, which becomes one processor.
  return count < 1 ? 1 : static_cast<int>(count);
}

void SetProcessorCountSource(std::function<int()> source) { CountSource() = std::move(source); }

void StartMatch(GameManager& games, const MatchSettings& settings) {
  // With oneEngine both sides get engine index 0.
  games.RunCompCompGame(0, settings.oneEngine ? 0 : 1, settings.games, settings.alternate, settings.permBrain ? 1 : 0,
                        settings.database != nullptr, settings.firstGame, settings.text, settings.database);
}

}  // namespace zh
