// Services of later subsystems that start-up creates and exit deletes. Until their
// subsystems exist they are stand-ins that hold what the shell needs of them.
#pragma once

#include <string>
#include <utility>

#include "engines/game/game_views.h"

namespace zh {

// A service whose subsystem is not built yet: it only carries its name.
class PlaceholderService {
 public:
  explicit PlaceholderService(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// The text-format objects (two of them: notation and database texts). The program
// installs the real ones (the link bitmap cache and the notation icon set).
class TextFormats {
 public:
  explicit TextFormats(int slot) : slot_(slot) {}
  virtual ~TextFormats() = default;
  int Slot() const { return slot_; }

 private:
  int slot_;
};

// The video player: its deletion ends the video library when it was started. The
// program installs the one that plays; it shows the game manager's video annotations.
class VideoPlayer : public MediaArea {
 public:
  ~VideoPlayer() override { EndLibrary(); }
  void StartLibrary() { libraryStarted_ = true; }
  void EndLibrary() { libraryStarted_ = false; }
  bool LibraryStarted() const { return libraryStarted_; }

 private:
  bool libraryStarted_ = false;
};

}  // namespace zh
