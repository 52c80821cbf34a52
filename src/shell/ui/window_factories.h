// What the subsystems install for the application to make at start-up: the work
// windows, the clock panel, the text formats, the video player, the test sets' windows
// and database, and the windows that rated games, tournaments and the search mask show
// through. Each install replaces the one before; empty: the application's stand-in.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "shell/ui/clock_panel.h"

class QWidget;

namespace zh {

class AppShell;
class RatedGameDisplay;
class SearchCriteria;
class ShownDatabase;
class TestSetView;
class TextFormats;
class TournamentDialog;
class TournamentDisplay;
class VideoPlayer;
class WorkWindowFrame;

// Makes the game window (or the database window) in the main frame; without one a
// placeholder stands in.
using GameWindowFactory = std::function<std::unique_ptr<WorkWindowFrame>(AppShell& app, QWidget* frame)>;

// Makes the text-format object of a slot (1 at the pictures stage, 2 at the graphics
// stage); without one a stand-in holds the slot.
using TextFormatsFactory = std::function<std::unique_ptr<TextFormats>(AppShell& app, int slot)>;

// Makes the video player at the media stage; without one a stand-in plays nothing.
using VideoPlayerFactory = std::function<std::unique_ptr<VideoPlayer>()>;

// Make the test-set runner's windows and the database it runs on at the system stage;
// without them the runner shows nothing and finds no database.
using TestSetViewFactory = std::function<std::unique_ptr<TestSetView>(AppShell& app)>;
using ShownDatabaseFactory = std::function<std::unique_ptr<ShownDatabase>(AppShell& app)>;

// The search-mask dialog that the database manager runs on its mask.
using MaskDialogRunnerFunction = std::function<int(SearchCriteria&, bool)>;

struct TournamentWindows {
  TournamentDisplay* display = nullptr;
  TournamentDialog* dialog = nullptr;
};

// The installed ones, as the application reads them.
inline GameWindowFactory& GameWindowMaker() {
  static GameWindowFactory factory;
  return factory;
}

inline GameWindowFactory& DBWindowMaker() {
  static GameWindowFactory factory;
  return factory;
}

inline ClockPanelFactory& ClockPanelMaker() {
  static ClockPanelFactory factory;
  return factory;
}

inline RatedGameDisplay*& RatedDisplay() {
  static RatedGameDisplay* display = nullptr;
  return display;
}

inline TournamentWindows& InstalledTournamentWindows() {
  static TournamentWindows windows;
  return windows;
}

inline TextFormatsFactory& TextFormatsMaker() {
  static TextFormatsFactory factory;
  return factory;
}

inline VideoPlayerFactory& VideoPlayerMaker() {
  static VideoPlayerFactory factory;
  return factory;
}

inline std::pair<TestSetViewFactory, ShownDatabaseFactory>& TestSetMakers() {
  static std::pair<TestSetViewFactory, ShownDatabaseFactory> factories;
  return factories;
}

inline MaskDialogRunnerFunction& MaskDialogRunner() {
  static MaskDialogRunnerFunction runner;
  return runner;
}

// The installs.
inline void SetGameWindowFactory(GameWindowFactory factory) { GameWindowMaker() = std::move(factory); }
// The database window, made the same way.
inline void SetDBWindowFactory(GameWindowFactory factory) { DBWindowMaker() = std::move(factory); }
inline void SetClockPanelFactory(ClockPanelFactory factory) { ClockPanelMaker() = std::move(factory); }
// What the rated-game manager shows through; null: nothing.
inline void SetRatedGameDisplay(RatedGameDisplay* display) { RatedDisplay() = display; }
// What engine tournaments show through and edit with; null: nothing.
inline void SetTournamentWindows(TournamentDisplay* display, TournamentDialog* dialog) {
  InstalledTournamentWindows() = {display, dialog};
}
inline void SetTextFormatsFactory(TextFormatsFactory factory) { TextFormatsMaker() = std::move(factory); }
inline void SetVideoPlayerFactory(VideoPlayerFactory factory) { VideoPlayerMaker() = std::move(factory); }
inline void SetTestSetFactories(TestSetViewFactory view, ShownDatabaseFactory shown) {
  TestSetMakers() = {std::move(view), std::move(shown)};
}
// The search-mask dialog that the database manager runs on its mask; empty: none.
inline void SetMaskDialogRunner(MaskDialogRunnerFunction runner) { MaskDialogRunner() = std::move(runner); }

}  // namespace zh
