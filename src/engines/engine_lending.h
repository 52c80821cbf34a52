// Analysis jobs borrow the program's engine object for their own searches. While one
// holds it, the game's views that follow the job's moves leave its searches alone.
#pragma once

namespace zh {

// The count of jobs that hold the engine object now (GUI thread only).
inline int gJobsHoldingEngine = 0;

inline bool EngineHeldByJob() { return gJobsHoldingEngine > 0; }

}  // namespace zh
