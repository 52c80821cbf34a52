// Kill tests: a child process makes numbered steps (transactions) and may die by
// SIGKILL at any moment; the parent learns the last step the child reported finished.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace zh::test {

struct ChildOutcome {
  int reported = 0;     // the last step reported finished, 0 for none
  bool killed = false;  // died by SIGKILL
  bool ok = false;      // killed, or ended with code 0
};

// Runs `work` in a forked child; it calls the reporter after each finished step. The
// child ends with _exit, so nothing of the parent's state is torn down twice. With
// `killAfterMicros` >= 0 the parent kills the child by SIGKILL after that time.
inline ChildOutcome RunChild(const std::function<void(const std::function<void(int)>&)>& work,
                             int killAfterMicros = -1) {
  ChildOutcome out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  const pid_t pid = fork();
  if (pid < 0) return out;
  if (pid == 0) {
    close(fds[0]);
    work([fd = fds[1]](int step) {
      if (write(fd, &step, sizeof step) != sizeof step) _exit(3);
    });
    _exit(0);
  }
  close(fds[1]);
  // The child is reaped only after the killer is done, so its pid cannot be reused.
  std::thread killer;
  if (killAfterMicros >= 0)
    killer = std::thread([pid, killAfterMicros] {
      std::this_thread::sleep_for(std::chrono::microseconds(killAfterMicros));
      kill(pid, SIGKILL);
    });
  for (int step; read(fds[0], &step, sizeof step) == sizeof step;) out.reported = step;
  close(fds[0]);
  if (killer.joinable()) killer.join();
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return out;
  out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  out.ok = out.killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

// Runs children like RunChild, forked from a small server process instead of from the
// test itself. A test that has built large data before its kill runs forks each child
// from a process of that size, and under the sanitizers every fork then costs far more
// than the child's work (page tables, copy-on-write faults of the sanitizer's tables).
// Make the server first thing in the test: it forks once, then for each job runs `work`
// with the job's text in a child of its own and answers the outcome.
class ChildServer {
 public:
  using Work = std::function<void(const std::string& job, const std::function<void(int)>& report)>;

  explicit ChildServer(Work work) {
    int jobs[2], answers[2];
    if (pipe(jobs) != 0) return;
    if (pipe(answers) != 0) {
      close(jobs[0]);
      close(jobs[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(jobs[1]);
      close(answers[0]);
      Serve(jobs[0], answers[1], work);
      _exit(0);
    }
    close(jobs[0]);
    close(answers[1]);
    jobs_ = jobs[1];
    answers_ = answers[0];
    if (pid_ < 0) Close();
  }
  ~ChildServer() {
    Close();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  ChildServer(const ChildServer&) = delete;
  ChildServer& operator=(const ChildServer&) = delete;

  // As RunChild(work with `job`, killAfterMicros); not ok when the server is gone.
  ChildOutcome Run(const std::string& job, int killAfterMicros = -1) {
    ChildOutcome out;
    const uint32_t size = static_cast<uint32_t>(job.size());
    if (jobs_ < 0 || !WriteAll(jobs_, &size, sizeof size) || !WriteAll(jobs_, job.data(), size) ||
        !WriteAll(jobs_, &killAfterMicros, sizeof killAfterMicros) ||
        !ReadAll(answers_, &out, sizeof out))
      return ChildOutcome{};
    return out;
  }

 private:
  static bool WriteAll(int fd, const void* data, size_t size) {
    for (auto p = static_cast<const char*>(data); size > 0;) {
      const ssize_t n = write(fd, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  static bool ReadAll(int fd, void* data, size_t size) {
    for (auto p = static_cast<char*>(data); size > 0;) {
      const ssize_t n = read(fd, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  static void Serve(int jobs, int answers, const Work& work) {
    for (;;) {
      uint32_t size = 0;
      int micros = -1;
      if (!ReadAll(jobs, &size, sizeof size)) return;
      std::string job(size, '\0');
      if (!ReadAll(jobs, job.data(), size) || !ReadAll(jobs, &micros, sizeof micros)) return;
      const ChildOutcome out = RunChild([&](const auto& report) { work(job, report); }, micros);
      if (!WriteAll(answers, &out, sizeof out)) return;
    }
  }
  void Close() {
    if (jobs_ >= 0) close(jobs_);
    if (answers_ >= 0) close(answers_);
    jobs_ = answers_ = -1;
  }

  pid_t pid_ = -1;
  int jobs_ = -1;     // job texts to the server
  int answers_ = -1;  // outcomes from it
};

// The states after `reported` of `steps` steps and after one step more (a child killed
// after finishing a step but before reporting it), replayed from `start`. With every
// step reported both are the final state.
template <class State, class Step>
std::pair<State, State> StatesAround(State start, int reported, int steps, Step step) {
  for (int t = 1; t <= reported && t <= steps; ++t) step(start);
  State next = start;
  if (reported < steps) step(next);
  return {start, next};
}

}  // namespace zh::test
