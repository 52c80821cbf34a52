// Any bytes read as a tournament file give at most 50 participants and a tournament
// that is written and read back to itself.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tournament/engine_tournament.h"

namespace {

bool Same(const zh::EngineTournament& a, const zh::EngineTournament& b) {
  if (a.count != b.count || a.title != b.title || a.created != b.created || a.complete != b.complete ||
      a.cycles != b.cycles || a.firstGame != b.firstGame || a.lastGame != b.lastGame || a.type != b.type ||
      a.gamesInDatabase != b.gamesInDatabase || a.defaultBook != b.defaultBook || a.blitz != b.blitz ||
      a.tournamentPeriods != b.tournamentPeriods || a.timeControlType != b.timeControlType || a.hasHuman != b.hasHuman)
    return false;
  for (int i = 0; i < a.count; ++i)
    if (!(a.participants[static_cast<size_t>(i)] == b.participants[static_cast<size_t>(i)])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("zh_trn_fuzz_" + std::to_string(::getpid()) + ".trn");
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  zh::EngineTournament first(file);
  if (first.count < 0 || first.count > zh::EngineTournament::kMaxParticipants) abort();
  // Written once the paths and texts take their stored form; from then on a round trip
  // changes nothing.
  if (!first.Write()) return 0;
  zh::EngineTournament second(file);
  if (!second.Write()) abort();
  zh::EngineTournament third(file);
  if (!Same(second, third)) abort();
  std::filesystem::remove(file);
  return 0;
}
