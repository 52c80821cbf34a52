/*
 * Runs a chess engine as a child process and talks UCI with it over two pipes. The constructor
 * starts it and waits for "uciok"; after that each query sends a command and reads lines until the
 * one that ends the answer. ReadUntil builds on ReadLine, which serves lines from a buffer and
 * polls the pipe only when no whole line is left. Answers do not say which command they belong to,
 * so queries must run one after another.
 */
#include "support/uci_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace zh::test {

using Clock = std::chrono::steady_clock;

UciEngine::UciEngine(std::string path) {
  int toEngine[2], fromEngine[2];
  // Close-on-exec keeps the pipe ends out of other programs started by the test. The copies made
  // by dup2 lose the flag, so the engine keeps its stdin and stdout.
  if (pipe2(toEngine, O_CLOEXEC) != 0) return;
  if (pipe2(fromEngine, O_CLOEXEC) != 0) {
    close(toEngine[0]);
    close(toEngine[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(toEngine[0], STDIN_FILENO);
    dup2(fromEngine[1], STDOUT_FILENO);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which then sees end of file instead of "uciok".
    _exit(127);
  }
  close(toEngine[0]);
  // While the parent held this write end, reading would never report the engine's exit as end of
  // file.
  close(fromEngine[1]);
  in_ = toEngine[1];
  out_ = fromEngine[0];
  if (pid_ < 0) return;
  // Applies to the whole process: writing to an engine that has died then fails with an error,
  // which Send handles, instead of killing the test.
  signal(SIGPIPE, SIG_IGN);
  Send("uci");
  ready_ = ReadUntil("uciok", std::chrono::seconds(30)).has_value();
}

UciEngine::~UciEngine() {
  if (pid_ > 0) {
    Send("quit");
    // End of input is a second hint for an engine that does not act on "quit". It then has about a
    // second (100 waits of 10 ms) before it is killed.
    close(in_);
    // Give it a moment to leave by itself, then end it.
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        // Marks the child as reaped, so that the kill below is not sent to a pid that may be in
        // use again.
        pid_ = -1;
        break;
      }
      usleep(10000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  } else if (in_ >= 0) {
    close(in_);
  }
  if (out_ >= 0) close(out_);
}

// Repeats after short writes and interruptions. A failed write returns silently and shows only
// when the expected answer does not come.
void UciEngine::Send(std::string_view line) {
  if (in_ < 0) return;
  std::string text(line);
  text += '\n';
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(in_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

std::optional<std::string> UciEngine::ReadLine(std::chrono::milliseconds timeout) {
  // A fixed deadline keeps interruptions and partial lines from extending the wait. The buffer is
  // searched first, so lines already read are returned even when no time is left.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Lines are taken from `next_` on; what was read is dropped only before more is
    // read, so that a long answer read in one go costs no copying per line.
    const size_t eol = buffer_.find('\n', next_);
    if (eol != std::string::npos) {
      std::string line = buffer_.substr(next_, eol - next_);
      next_ = eol + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (out_ < 0) return std::nullopt;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd fd{out_, POLLIN, 0};
    const int r = poll(&fd, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char chunk[65536];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // End of file also ends up here; an unfinished last line stays in the buffer and is not
    // returned.
    if (n <= 0) return std::nullopt;
    buffer_.erase(0, next_);
    next_ = 0;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

std::optional<std::vector<std::string>> UciEngine::ReadUntil(std::string_view prefix,
                                                             std::chrono::milliseconds timeout) {
  // The timeout covers the whole answer, not each line. When it runs out, the lines collected so
  // far are dropped.
  const auto deadline = Clock::now() + timeout;
  std::vector<std::string> lines;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    auto line = ReadLine(left);
    if (!line) return std::nullopt;
    lines.push_back(*line);
    if (line->starts_with(prefix)) return lines;
  }
}

// The engine answers "isready" after the commands before it, and ReadUntil discards older output
// on the way to "readyok".
bool UciEngine::Sync() {
  Send("isready");
  return ReadUntil("readyok", std::chrono::seconds(30)).has_value();
}

void UciEngine::SetPosition(std::string_view fen, const std::vector<std::string>& moves) {
  std::string line = "position fen ";
  line += fen;
  if (!moves.empty()) {
    line += " moves";
    for (const auto& m : moves) line += " " + m;
  }
  Send(line);
}

std::optional<UciEngine::PerftResult> UciEngine::Perft(int depth,
                                                       std::chrono::milliseconds timeout) {
  const auto start = Clock::now();
  Send("go perft " + std::to_string(depth));
  auto lines = ReadUntil("Nodes searched:", timeout);
  if (!lines) return std::nullopt;
  PerftResult result;
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (const auto& line : *lines) {
    // Root moves look like "e2e4: 20" or "e7e8q: 1", with the colon at index 4 or 5 and a space
    // after it; other lines with a colon, except the total, are ignored.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const uint64_t value = std::stoull(line.substr(colon + 1));
    if (line.starts_with("Nodes searched"))
      result.nodes = value;
    else if (line.find(' ') == colon + 1 && colon >= 4 && colon <= 5)
      result.perMove[line.substr(0, colon)] = value;
  }
  return result;
}

std::optional<std::vector<std::string>> UciEngine::Checkers() {
  Send("d");
  auto lines = ReadUntil("Checkers:", std::chrono::seconds(30));
  if (!lines) return std::nullopt;
  // "Checkers: e1 h4" gives two squares. A bare "Checkers:" gives an empty list, which differs
  // from the nullopt of a timeout.
  std::istringstream in(lines->back().substr(sizeof "Checkers:" - 1));
  std::vector<std::string> squares;
  for (std::string s; in >> s;) squares.push_back(s);
  return squares;
}

std::optional<std::string> UciEngine::Fen() {
  Send("d");
  // Reads on past the FEN to the "Checkers:" line, so the rest of the board printout is not left
  // for the next query.
  auto lines = ReadUntil("Checkers:", std::chrono::seconds(30));
  if (!lines) return std::nullopt;
  for (const std::string& line : *lines)
    if (line.rfind("Fen: ", 0) == 0) return line.substr(sizeof "Fen: " - 1);
  return std::nullopt;
}

}  // namespace zh::test
