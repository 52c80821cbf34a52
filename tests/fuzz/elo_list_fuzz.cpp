// Any bytes read as a rating-list file give a list or an empty list with error 12,
// never a read past the input; a list read is written back to the same length of
// stored data and reads again to the same list.
#include <cstdint>
#include <cstdlib>

#include "core/toolbox/mem_stream.h"
#include "tournament/elo_rating_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zh::EloRatingList list;
  zh::TQMemStream stream(data, size);
  const int code = list.Read(stream, static_cast<int64_t>(size));
  if (code != 0) {
    if (code != zh::EloRatingList::kFileError || !list.rankings.empty() || !list.tournaments.empty()) abort();
    return 0;
  }
  for (const auto& ranking : list.rankings)
    for (const auto& item : ranking.results)
      if (item.tournament < 0 || static_cast<size_t>(item.tournament) >= list.tournaments.size()) abort();
  list.Recalculate(3000);
  const std::string bytes = list.Serialise();
  zh::EloRatingList again;
  zh::TQMemStream back(bytes.data(), bytes.size());
  if (again.Read(back, static_cast<int64_t>(bytes.size())) != 0 || again.Serialise() != bytes) abort();
  return 0;
}
