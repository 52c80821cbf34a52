// Timing of the start-up steps. With ZH_STARTUP_TRACE set in the environment each
// step's milliseconds are kept as the step ends, with the moments after the steps
// (the shown game window, the first turn of the event loop); they go to the technical log
// together once the start is over, so that the log's own window does not weigh on
// the times it reports.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

class StartupTrace {
 public:
  using Clock = std::chrono::steady_clock;
  using Sink = std::function<void(std::string_view line)>;

  // Off unless the variable is set; the sink takes each line.
  static bool RequestedByEnvironment();
  explicit StartupTrace(Sink sink, bool on = RequestedByEnvironment());

  void Begin();
  // One step done: "start-up <step> <name>: <ms> ms".
  void Step(int step, std::string_view name);
  // A named moment after the steps (the shown window, the first loop turn): the
  // milliseconds since Begin.
  void Mark(std::string_view what);

  // Hands the kept lines to the sink, once.
  void Deliver();

  static std::string FormatMs(double ms);

 private:
  double MsSince(Clock::time_point from) const;

  Sink sink_;
  bool on_;
  std::vector<std::string> lines_;
  Clock::time_point start_{};
  Clock::time_point last_{};
};

}  // namespace zh
