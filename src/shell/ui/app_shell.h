// The application as the subsystems' windows see it: the frame and the work windows,
// the display, the clock panel, the long jobs and the machine, and the shared objects
// that the start-up makes. The program's application object implements it and is the
// instance while its main function runs.
#pragma once

#include <QSize>
#include <QString>
#include <cstdint>
#include <string_view>

class QWidget;

namespace zh {

class AnalysisParams;
class AppParams;
class AppWindow;
class BitmapManager;
class BlunderCheckParams;
class ClockPanel;
class CorrAnalParams;
class DeviceManager;
class EloRatingList;
class GameManager;
class LongJobs;
class MessageLog;
class PieceSets;
class PlayingParams;
class PrintService;
class ProgramTutor;
class RatedGameManager;
class ShellTexts;
class ShownDatabase;
class TestSetRunner;
class TextFormats;
class TournamentController;
class TreeParams;
class VideoPlayer;
class WorkWindowFrame;

class AppShell {
 public:
  // The application while its main function runs, else null.
  static AppShell* Instance() { return Slot(); }

  // The event loop runs.
  virtual bool IsLoopRunning() const = 0;
  virtual QWidget* CurrentWorkWindow() = 0;
  virtual int64_t PhysicalMemoryKb() = 0;
  virtual int64_t FreeMemoryKb() = 0;
  virtual LongJobs& Jobs() = 0;
  virtual void ShowGameWindow() = 0;
  virtual void ShowDBWindow() = 0;
  virtual void RefreshDatabaseList(std::string_view database) = 0;
  virtual void SetWorkWindowsFlag(uint8_t value) = 0;
  virtual void PauseCallback() = 0;
  // The system information dialog over the main frame; true when it ended with OK.
  virtual bool ShowSystemInfo() = 0;
  virtual void OpenHomePage() = 0;
  // The clock panel: made on first use over `window` (the current work window when
  // null), then shown with the value.
  virtual void ShowClockPanel(const QString& value, QWidget* window = nullptr) = 0;
  virtual void SetClockPanelValues(int32_t first, int32_t second) = 0;
  // The panel's end slot; the panel is deleted. 0 without a panel.
  virtual int32_t CloseClockPanel() = 0;
  virtual ClockPanel* CurrentClockPanel() = 0;
  virtual QSize Screen() const = 0;
  // A line for the message log that opens no window (a late start-up step's line).
  virtual void LogLineQuietly(std::string_view text) = 0;
  virtual int ColourCount() const = 0;
  virtual int DisplayClass() const = 0;

  // The shared objects; null before the start-up stage that makes them.
  virtual AppWindow* Frame() = 0;
  // The same frame as a plain widget, for code that only owns or repaints windows over it.
  virtual QWidget* MainFrame() = 0;
  virtual WorkWindowFrame* GameWindow() = 0;
  virtual WorkWindowFrame* DBWindow() = 0;
  virtual MessageLog* Log() = 0;
  virtual BitmapManager* Bitmaps() = 0;
  virtual PieceSets* Pieces() = 0;
  // The text-format object of slot 1 or 2.
  virtual TextFormats* Formats(int slot) = 0;
  virtual VideoPlayer* Videos() = 0;
  virtual AppParams* App() = 0;
  virtual PlayingParams* Playing() = 0;
  virtual AnalysisParams* Analysis() = 0;
  virtual BlunderCheckParams* BlunderParams() = 0;
  virtual CorrAnalParams* CorrParams() = 0;
  virtual TreeParams* Tree() = 0;
  virtual EloRatingList* EloRatings() = 0;
  virtual GameManager* Games() = 0;
  virtual TestSetRunner* TestSets() = 0;
  virtual ShownDatabase* Shown() = 0;
  virtual TournamentController* Tournament() = 0;
  virtual RatedGameManager* RatedGames() = 0;
  virtual DeviceManager* Devices() = 0;
  virtual ShellTexts* Texts() = 0;
  virtual ProgramTutor* Tutor() = 0;
  // The printing service with the board's printing piece sets, which every window
  // prints through.
  virtual PrintService* Printing() = 0;

 protected:
  AppShell() = default;
  virtual ~AppShell() = default;
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;
  // The application object sets itself while its main function runs.
  static void SetInstance(AppShell* shell) { Slot() = shell; }

 private:
  static AppShell*& Slot() {
    static AppShell* shell = nullptr;
    return shell;
  }
};

}  // namespace zh
