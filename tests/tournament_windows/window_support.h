// Helpers of the tournament windows' tests: generated events imported from PGN into a
// header-set database, the PGN's own games, and scripted modal dialogs.
#pragma once

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "database/headerset/tqg_database.h"
#include "tournament/crosstable_events.h"

namespace zh::test {

// One game of a PGN file, names as the tables show them ("Last,First").
struct PgnGame {
  std::string white, black, round;
};
std::vector<PgnGame> ReadPgnGames(const std::string& path);

// The events of the reference script, generated once into a temporary folder.
class GeneratedEvents {
 public:
  static GeneratedEvents& Get();
  std::string Pgn(const std::string& event) const {
    return (folder_.Path() / (event + ".pgn")).string();
  }
  // A header-set database of the PGN files' games, in the order given.
  std::unique_ptr<TqgDatabase> Import(const std::vector<std::string>& events,
                                      const std::string& name);
  std::string Folder() const { return folder_.Path().string(); }

 private:
  GeneratedEvents();
  TempDir folder_;
};

// Runs `act` on the next modal widget of type T once it is shown.
template <class T>
void OnNextModal(std::function<void(T&)> act) {
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) return act(*dialog);
    OnNextModal<T>(act);
  });
}

// Answers the next choice of two with `choice` (1 or 2).
void ChooseNextOfTwo(int choice);

// While it lives, a recording clock's ticks follow real time in every event loop of
// the program (its own waits too, which do not run the test's pump).
class RealTimeTicks {
 public:
  explicit RealTimeTicks(uint64_t& ticks) : ticks_(ticks), last_(std::chrono::steady_clock::now()) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = std::chrono::steady_clock::now();
      ticks_ += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count());
      last_ = now;
    });
    timer_.start();
  }

 private:
  uint64_t& ticks_;
  std::chrono::steady_clock::time_point last_;
  QTimer timer_;
};

}  // namespace zh::test
