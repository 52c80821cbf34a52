// Handlers of game-window commands that other subsystems answer, by command id. Each
// subsystem fills in its own at start-up; while a command has none, its menu item
// is disabled and its key beeps.
#pragma once

#include <functional>
#include <map>

namespace zh {

class CommandRegistry {
 public:
  // A command: true when it ran (a dialog: when it was confirmed).
  using Handler = std::function<bool()>;
  // A long job: its dialog, then the job that the window runs with the screen
  // updates off.
  struct Job {
    Handler dialog;
    std::function<void()> run;
  };

  void Register(int id, Handler handler) { handlers_[id] = std::move(handler); }
  void RegisterJob(int id, Job job) { jobs_[id] = std::move(job); }
  void Unregister(int id) { handlers_.erase(id), jobs_.erase(id); }
  void Clear() { handlers_.clear(), jobs_.clear(); }
  bool Has(int id) const { return handlers_.contains(id) || jobs_.contains(id); }
  // False when there is no handler, or when the handler says so.
  bool Run(int id) const {
    const auto it = handlers_.find(id);
    return it != handlers_.end() && it->second && it->second();
  }
  const Job* FindJob(int id) const {
    const auto it = jobs_.find(id);
    return it == jobs_.end() ? nullptr : &it->second;
  }

  // The program's registry.
  static CommandRegistry& Program() {
    static CommandRegistry registry;
    return registry;
  }

 private:
  std::map<int, Handler> handlers_;
  std::map<int, Job> jobs_;
};

}  // namespace zh
