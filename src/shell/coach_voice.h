// The coach as the game window hears it: the remark of a general event, the remark on
// who stands better, and the game's scores per ply that its trend remarks read. The
// coach installs its voice while the program's commentator lives; without one the
// game window's coach is silent.
#pragma once

#include <functional>
#include <string>

namespace zh {

class EvalHistory;

class CoachVoice {
 public:
  virtual ~CoachVoice() = default;

  // The coach's remark of event `event` (empty without a coach). With `speak` the talk
  // it prepares is spoken after what is being spoken.
  virtual std::string EventRemark(int event, bool speak) = 0;
  // The remark on the user's margin: 0 or more, the user stands better by it; below 0,
  // the engine by its negation.
  virtual std::string MarginRemark(int userMargin, bool speak) = 0;
  // The window that keeps the game's scores per ply links them; an empty link: none.
  virtual void SetEvalHistory(std::function<const EvalHistory*()> evals) = 0;
};

namespace coach_voice_detail {
inline CoachVoice*& Slot() {
  static CoachVoice* voice = nullptr;
  return voice;
}
}  // namespace coach_voice_detail

// The installed voice, or null.
inline CoachVoice* InstalledCoachVoice() { return coach_voice_detail::Slot(); }
inline void SetCoachVoice(CoachVoice* voice) { coach_voice_detail::Slot() = voice; }

}  // namespace zh
