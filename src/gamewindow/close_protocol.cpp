/*
 * Settles a close by putting questions to CloseFacts in a fixed order and stopping at the first
 * that decides. QueryClose and DecideClose share Query, so either may ask the user and stop the
 * tutor.
 */
#include "gamewindow/close_protocol.h"

namespace zh {

namespace {

// The query's answer with the reason of a refusal.
CloseAction Query(CloseFacts& facts, bool& allowed) {
  allowed = false;
  if (facts.BookEditBusy()) return CloseAction::kRefuseBookEdit;
  if (facts.GameCounts() && !facts.MayAbandonGame()) return CloseAction::kRefuse;
  if (facts.HasTutorList() && facts.StopTutor()) facts.WaitMs(kTutorStopWaitMs);
  allowed = facts.CloseAllowed();
  // Counts only while `allowed` is false; DecideClose otherwise goes on to its own tests.
  return CloseAction::kRefuse;
}

}  // namespace

bool QueryClose(CloseFacts& facts) {
  bool allowed = false;
  Query(facts, allowed);
  return allowed;
}

CloseAction DecideClose(CloseFacts& facts) {
  bool allowed = false;
  const CloseAction refusal = Query(facts, allowed);
  if (!allowed) return refusal;
  if (facts.InWaitLoop()) return CloseAction::kSetQuitRequest;
  if (facts.WindowNumber() != 0) return CloseAction::kReportDone;
  if (facts.EngineBusy() && !facts.EngineStopAsked()) return CloseAction::kStopEngine;
  if (facts.JobRunning()) return CloseAction::kStopJob;
  return CloseAction::kShutDown;
}

}  // namespace zh
