/*
 * Collects timing lines in memory and passes them to the sink in one go. Begin has to come first,
 * since the first Step and each Mark measure from it, and later steps from the step before. When
 * tracing is off, Step, Mark and Deliver return at once.
 */
#include "program/startup_trace.h"

#include <cstdio>
#include <cstdlib>

namespace zh {

bool StartupTrace::RequestedByEnvironment() {
  const char* value = std::getenv("ZH_STARTUP_TRACE");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

// sink_ is declared before on_ and so is initialised first; an empty sink turns tracing off.
StartupTrace::StartupTrace(Sink sink, bool on) : sink_(std::move(sink)), on_(on && sink_) {}

void StartupTrace::Begin() {
  start_ = Clock::now();
  last_ = start_;
}

double StartupTrace::MsSince(Clock::time_point from) const {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

std::string StartupTrace::FormatMs(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", ms);
  return text;
}

void StartupTrace::Step(int step, std::string_view name) {
  if (!on_) return;
  const double ms = MsSince(last_);
  // Steps ending 120 and 200 ms after Begin read 120.0 and 80.0, while a Mark at that moment reads
  // 200.0.
  last_ = Clock::now();
  lines_.push_back("start-up " + std::to_string(step) + " " + std::string(name) + ": " + FormatMs(ms) + " ms");
}

void StartupTrace::Mark(std::string_view what) {
  if (!on_) return;
  lines_.push_back("start-up " + std::string(what) + " after " + FormatMs(MsSince(start_)) + " ms");
}

void StartupTrace::Deliver() {
  if (!on_) return;
  for (const std::string& line : lines_) sink_(line);
  lines_.clear();
}

}  // namespace zh
