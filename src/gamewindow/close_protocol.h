// Whether a work window may close, and what closing it does: one decision over the
// facts it tests, so that the window only carries out the answer.
#pragma once

namespace zh {

// What the close asks of the program. Asking may act: the user is asked whether a
// counting game may be abandoned, and the move tutor list is stopped.
class CloseFacts {
 public:
  virtual ~CloseFacts() = default;
  // Book editing is being switched on or off.
  virtual bool BookEditBusy() const { return false; }
  // The running game counts, and the user agrees to abandon it.
  virtual bool GameCounts() { return false; }
  virtual bool MayAbandonGame() { return true; }
  // The right-hand panel shows a move tutor list; stopping its evaluation answers
  // whether the tutor was active.
  virtual bool HasTutorList() const { return false; }
  virtual bool StopTutor() { return false; }
  virtual void WaitMs(int ms) { (void)ms; }
  // The application lets the work windows close (cleared while engines load).
  virtual bool CloseAllowed() const { return true; }
  // One of the program's synchronous waiting loops runs.
  virtual bool InWaitLoop() const { return false; }
  // The count of work windows made before this one.
  virtual int WindowNumber() const { return 0; }
  // The engine searches or ponders.
  virtual bool EngineBusy() const { return false; }
  // The close answered "Engine busy, cannot close" a few seconds ago at most: the user
  // who closes again means it, and a program is never kept open by its engine.
  virtual bool EngineStopAsked() const { return false; }
  // A long job runs.
  virtual bool JobRunning() const { return false; }
};

enum class CloseAction {
  kRefuseBookEdit,  // the error box "In BookEdit"
  kRefuse,          // refused without a word (the user declined, or closing is not allowed)
  kSetQuitRequest,  // a wait loop runs: only the quit request is set
  kReportDone,      // a later work window: success, nothing more
  kStopEngine,      // "Engine busy, cannot close" and the engine's stop request
  kStopJob,         // message 201 and the job is stopped
  kShutDown,        // engines and devices shut down, the window and the main frame close
};

inline constexpr int kTutorStopWaitMs = 500;

// The query: book editing refuses; a counting game needs the user's leave; a tutor
// list is stopped (with a 500 ms wait when its tutor was active); then the
// close-allowed flag decides.
bool QueryClose(CloseFacts& facts);
// How long after the busy answer a second close ends the program all the same.
inline constexpr int kSecondCloseMs = 10000;

// The close: the query, then the wait loop, the window number, a busy engine (unless
// the user closed again just after being told) and a running job, in that order.
CloseAction DecideClose(CloseFacts& facts);

}  // namespace zh
