// What the work windows ask of the application when they close and when their
// titled touch box is touched: the engine, the long job, the shut-down and the main
// frame. The null form runs no engine and no job; the program installs its own.
#pragma once

namespace zh {

class WorkWindowShell {
 public:
  virtual ~WorkWindowShell() = default;
  // The engine searches or ponders; its stop request.
  virtual bool IsEngineBusy() const { return false; }
  virtual void RequestEngineStop() {}
  // The one long job.
  virtual bool IsJobRunning() const { return false; }
  virtual void StopJob() {}
  // Engines and devices are shut down before the program ends; false when the
  // program goes on after all (the user cancelled the question that the close asks).
  virtual bool ShutdownEngines() { return true; }
  virtual void RemoveMessageHook() {}
  virtual void MinimiseFrame() {}
};

// The shell in force (the null form until one is installed).
WorkWindowShell& TheWorkWindowShell();
void SetWorkWindowShell(WorkWindowShell* shell);

}  // namespace zh
