// The search of an old-format database: a position search first lets the search
// booster (.cgi) name the games it covers that can match, reads only those, and then
// tests the games the booster does not cover one by one.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "core/services.h"
#include "core/toolbox/int_array.h"
#include "database/game/game_item.h"
#include "database/keys/booster_criteria.h"
#include "database/keys/search_booster.h"
#include "database/oldformat/tqf_database.h"
#include "database/search_mask.h"

namespace zh {

namespace {

constexpr uint32_t kBoosterBuffer = 64000;
constexpr uint32_t kCandidatePoll = 200;
constexpr int kGamePoll = 1000;

// Only position criteria that the booster can pre-select: no header or text criteria,
// no combined positions, no annotation, final-position or whole-game test.
bool BoosterCanPreselect(const SearchCriteria& mask) {
  return (mask.MaterialOn() || mask.MotifOn() || mask.ManeuverOn()) && !mask.IsActive() &&
         !mask.SeveralPositionCriteria() && !mask.AnnotationsOn() && !mask.FinalPositionOn() &&
         !mask.GameTestOn();
}

}  // namespace

std::unique_ptr<SortedLONGArr> TqfDatabase::Search(SearchCriteria& mask, const SortedLONGArr* list) {
  if (list) return TQFileDatabase::Search(mask, list);
  auto hits = std::make_unique<SortedLONGArr>(1000);
  const std::unique_ptr<TraceSink> trace = MakeSearchTrace(mask);
  const std::unique_ptr<TQGame> game = MakeWorkGame();
  if (!trace || !game) return hits;

  const int count = GetCount();
  int next = SearchBegin(mask);
  bool stopped = false;
  if (BoosterCanPreselect(mask) && OpenSearchBooster(false) == 0 &&
      searchBooster_->Kind() == SearchBooster::kScanKind) {
    SearchBooster& booster = *searchBooster_;
    ShowStatusMessage("Pass 1: " + std::to_string(count));
    AddFeedbackLine("Booster", count);
    booster.Prepare(BoosterCriteriaOf(mask));
    booster.File().SetBufferSize(kBoosterBuffer);
    const std::unique_ptr<SortedLONGArr> candidates = booster.Scan(nullptr, &stopped);
    booster.File().RestoreBuffer();
    if (stopped) {
      SearchEnd();
      return hits;
    }
    // Null: so many games can match that reading them all is cheaper.
    if (candidates) {
      ShowStatusMessage("Pass 2: " + std::to_string(candidates->Count()));
      AddFeedbackLine("Load games", candidates->Count());
      trace->menFloor = mask.MinimumMen();
      for (uint32_t i = 0; i < candidates->Count() && !stopped; ++i) {
        const int n = candidates->Get(i);
        if (n <= count && ReadGameTrace(n, *trace, *game, mask.GetPlyLimit()) == kDbDone &&
            MatchTracedPositions(mask, *trace) != kNoMatchingPly)
          hits->Append(n);
        if ((i + 1) % kCandidatePoll == 0) {
          StepFeedback(i + 1);
          SetFeedbackCount(hits->Count());
          stopped = ProcessShouldStop();
        }
      }
      next = std::max(next, static_cast<int>(std::min<uint32_t>(booster.RecordCount() - 1,
                                                                 static_cast<uint32_t>(count))) + 1);
    }
  }
  if (!stopped && next <= count) {
    AddFeedbackLine("Load games", count - next + 1);
    for (int n = next, step = 1; n <= count; ++n, ++step) {
      if (SearchNext(mask, *trace, *game, n) != kNoMatchingPly) hits->Append(n);
      if (step % kGamePoll == 0) {
        StepFeedback(step);
        SetFeedbackCount(hits->Count());
        if (ProcessShouldStop()) break;
      }
    }
  }
  SearchEnd();
  return hits;
}

}  // namespace zh
