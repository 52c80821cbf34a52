// The application object: loads the resource bundle, creates every global service
// in the start-up order while the main frame shows the boot lines, runs the event
// loop, and at exit saves the settings and deletes the services in their own order.
// It also offers the GUI-thread services: report dispatch, the long job, boxes,
// work-window switching and display changes.
#pragma once

#include <QObject>
#include <QSize>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/long_jobs.h"
#include "program/startup_trace.h"
#include "app/ui/app_window.h"
#include "core/services.h"
#include "shell/ui/app_shell.h"
#include "shell/ui/window_factories.h"

class QTimer;

namespace zh {

class SearchCriteria;
class AppParams;
class LiveCommentator;
class ProgramCoach;
class PlayingParams;
class AnalysisParams;
class BlunderCheckParams;
class CorrAnalParams;
class TreeParams;
class D3SettingsRecord;
class Params;
class ShellTexts;
class OpeningNames;
class EcoTable;
class DatabaseManager;
class QtServices;
class DelayedCall;
class RandomGeneratorService;
class PlaceholderService;
class EngineManager;
class DeviceManager;
class DeviceMatchState;
class EngineProbe;
class EvalWatch;
class EngineHooks;
class GameHooks;
class TextFormats;
class VideoPlayer;
class EloRatingList;
class TournamentController;
class RatedGameManager;
class RatedGameDisplay;
class TournamentDisplay;
class TournamentDialog;
class ProgramRatedPlay;
class RatedGameHooks;
class TestSetRunner;
class ProgramTutor;
class TestSetView;
class ShownDatabase;
class GameManager;
class ManagerEngineControl;
class WorkWindowFrame;
class GuiReportInbox;
class ReportInbox;
class StopKey;
class TerminationSignals;
class ResourceBundle;
class ClockService;
class MessageBoxService;
class MessageLog;
class BitmapManager;
class PieceSets;
class PrintService;
class FeedbackService;
class ProgressService;

// What the machine and the caller give the program; tests inject every entry.
struct AppStartOptions {
  std::optional<QSize> screenSize;      // default: the primary screen
  std::optional<int> colourCount;       // default: the primary screen's, 2^depth up to 2^24
  std::optional<int64_t> physicalMemoryKb;  // default: /proc/meminfo
  ClockService* clock = nullptr;        // default: the installed clock
  MessageBoxService* boxes = nullptr;   // default: Qt boxes over the main frame
  // One pass of the close wait's event pump; default: GUI events, waiting briefly.
  std::function<void()> pump;
  // The event loop; returns when the main frame has closed. Default: QApplication::exec.
  std::function<int()> runEventLoop;
  // The user dialog of a first start (or when asked at every start); default: the
  // modal dialog over the main frame. Tests script it here.
  std::function<bool()> logon;
  // The folder the default engine is looked for in; default: the engines folder.
  std::optional<std::string> enginesFolder;
  // The default opening book; default: the settings' one (empty: none).
  std::optional<std::string> defaultBook;
  // Sees every "create <name>" and "delete <name>" before it happens.
  std::function<void(const std::string&)> trace;
  // Takes the start-up trace's lines (each step's milliseconds) in place of the
  // technical log; set, the trace is on whatever the environment says.
  std::function<void(std::string_view)> startupTrace;
};

// Also the status service: status lines go to the current work window.
class ZelkoApp final : public FrameOwner, public StatusService, public AppShell {
 public:
  static constexpr int kCloseWaitMs = 9999;
  static constexpr int kTerminationGraceMs = 8000;
  static constexpr int kTerminationTickMs = 50;
  static constexpr int64_t kMinimumMemoryKb = 14000;

  explicit ZelkoApp(AppStartOptions options = {});
  ~ZelkoApp() override;
  ZelkoApp(const ZelkoApp&) = delete;
  ZelkoApp& operator=(const ZelkoApp&) = delete;

  // The whole life of the program: the program path first. The exit code.
  int Main(const QStringList& arguments);
  // The application object while its Main runs, else null.
  static ZelkoApp* Instance();

  void StartUp(const std::string& programPath);
  // `tellUser`: a box says when the settings could not be written (not at a
  // termination, which no box may hold up).
  void SaveSettings(bool tellUser = true);
  void DeleteServices();
  bool PrepareClose() override;
  // Ends the event loop: other top-level windows (the internal messages, a text or a
  // tree window) do not keep the program running once its frame has gone.
  void FrameClosed() override;
  // The program takes no more display changes (the work window's close).
  void RemoveMessageHook();

  // The start-up steps in their order, each with its name.
  struct Stage {
    int step;
    const char* name;
    void (ZelkoApp::*run)();
  };
  static const std::vector<Stage>& StartUpStages();
  // Every "create <name>" and "delete <name>" so far.
  const std::vector<std::string>& Trace() const { return trace_; }

  // Services of the GUI thread.
  bool IsLoopRunning() const override { return loopRunning_; }
  // True once the session asked the program to end (SIGTERM, SIGINT).
  bool TerminationRequested() const { return terminationRequested_; }
  QWidget* CurrentWorkWindow() override;
  void SetGameRefreshFlag() override;
  int64_t PhysicalMemoryKb() override;
  int64_t FreeMemoryKb() override;
  LongJobs& Jobs() override { return *jobs_; }
  ReportInbox& Inbox();
  void OnDisplayChange(QSize size);
  void OnPlaybackNotice();
  void ShowGameWindow() override;
  void ShowDBWindow() override;
  void ShowStatusMessage(std::string_view text);
  void RefreshDatabaseList(std::string_view database) override;
  void SetWorkWindowsFlag(uint8_t value) override;
  void PauseCallback() override;
  void ShowLastError();
  // The error box; the second argument is not used.
  void ErrorBoxEx(std::string_view text, int32_t unused);
  static int GetProcessorCount();
  // The system information dialog over the main frame; true when it ended with OK.
  bool ShowSystemInfo() override;
  void OpenHomePage() override;
  // The clock panel: made on first use over `window` (the current work window when
  // null) in the "TimesFontName" face at height 16, then shown with the value.
  void ShowClockPanel(const QString& value, QWidget* window = nullptr) override;
  void SetClockPanelValues(int32_t first, int32_t second) override;
  // The panel's end slot; the panel is deleted. 0 without a panel.
  int32_t CloseClockPanel() override;
  ClockPanel* CurrentClockPanel() override { return clockPanel_.get(); }
  QSize Screen() const override { return ScreenSize(); }

  void ShowStatus(std::string_view text) override { ShowStatusMessage(text); }
  // Technical lines go to the message log, dump lines to the dump window, once
  // they exist.
  void LogLine(std::string_view text) override;
  // A line for the log that opens no window: the start-up's lines end in a log whose
  // window is hidden, and a line of a later start-up step (the sound output's) goes
  // to the same place.
  void LogLineQuietly(std::string_view text) override;
  void DumpText(std::string_view text) override;
  MessageLog* Log() override { return messageLog_.get(); }
  BitmapManager* Bitmaps() override { return bitmaps_.get(); }
  // The text-format object of slot 1 or 2; null before it is made.
  TextFormats* Formats(int slot) override { return slot == 1 ? textFormats1_.get() : textFormats2_.get(); }
  VideoPlayer* Videos() override { return videoPlayer_.get(); }
  PieceSets* Pieces() override { return pieceSets_.get(); }
  FeedbackService* Feedback() { return feedback_.get(); }

  AppWindow* Frame() override { return frame_.get(); }
  QWidget* MainFrame() override;
  WorkWindowFrame* GameWindow() override { return gameWindow_.get(); }
  // The database window; one still to come after the start is made now.
  WorkWindowFrame* DBWindow() override;
  AppParams* App() override { return appParams_.get(); }
  // The rating list, which engine participants read their ratings from; null before the
  // graphics stage.
  EloRatingList* EloRatings() override { return eloList_.get(); }
  PlayingParams* Playing() override { return playing_.get(); }
  AnalysisParams* Analysis() override { return analysis_.get(); }
  BlunderCheckParams* BlunderParams() override { return blunderCheck_.get(); }
  CorrAnalParams* CorrParams() override { return corrAnal_.get(); }
  TreeParams* Tree() override { return tree_.get(); }
  GameManager* Games() override { return gameManager_.get(); }
  // The engine test sets; null before the system stage.
  TestSetRunner* TestSets() override { return testSets_.get(); }
  // The database the database window shows (media of the training questions, the test
  // sets); null before the system stage.
  ShownDatabase* Shown() override { return testSetDatabase_.get(); }
  TournamentController* Tournament() override { return tournament_.get(); }
  // The user's rated games; null before the system stage.
  RatedGameManager* RatedGames() override { return ratedGames_.get(); }
  // The loaded devices (null before the devices stage), the message texts and the tutor.
  DeviceManager* Devices() override { return devices_.get(); }
  ShellTexts* Texts() override { return texts_.get(); }
  ProgramTutor* Tutor() override { return tutor_.get(); }
  PrintService* Printing() override { return print_.get(); }
  // The 3D view settings that every 3D board shares.
  D3SettingsRecord* D3Settings() { return d3Settings_.get(); }
  int ColourCount() const override { return colourCount_; }
  int DisplayClass() const override { return displayClass_; }
  const std::string& ProgramFolder() const { return programFolder_; }
  const std::string& HelpFolder() const { return helpFolder_; }
  // "normal" or "highest": the priority the GUI thread would run at.
  const char* GuiPriority() const { return guiPriority_; }

 private:
  // Start-up steps.
  void CreateBasics();
  void ReadScreen();
  void LoadSettings();
  void FriendOnFirstStarts();
  void CreateD3Settings();
  void CreateMessageFile();
  void CreateSoundEffects();
  void CreateFrame();
  void CreateMedia();
  void SetColourCount();
  void CreatePictures();
  void CreateEcoTable();
  void CreateEngineManager();
  void DeleteEngineManager();
  // The rated games, behind the game window's, the game manager's and the tournaments'
  // rated-game calls.
  void InstallRatedGames();
  void RemoveRatedGames();
  void ShowHashSize();
  void CreateSystem();
  void CreateGraphics();
  void CheckColours();
  // The rating list named in the settings, read when its file exists.
  std::unique_ptr<EloRatingList> LoadEloList();
  void ShowColours();
  void CreateWorkWindows();
  void ParentMessageLog();
  void CreateDumpWindow();
  void PrepareJobs();
  void SetHelpFile();
  void CreateDevices();
  void CountStart();
  void SetHandleCount();
  void RecordProgramFolder();
  void StartIntroMusic();

  void RunAfterStartUp();
  void DeliverStartupTraceLater();
  // The database window is made once, after the start-up steps: on the turn after the
  // game window's first paint, or when something asks for it before.
  void MakeDBWindowAfterFirstPaint();
  void MakeDueDBWindow();
  // SIGTERM or SIGINT: the running modal dialogs end as Cancel, then the program
  // closes as the close box does; a second request, or no exit within
  // kTerminationGraceMs, writes the autosave and ends the process at once.
  void OnTerminationRequest();
  void EndModalsAndClose();
  [[noreturn]] void EndAfterAutosave();
  void Record(const std::string& event);
  template <class T, class Make>
  void Create(const char* name, std::unique_ptr<T>& slot, Make make);
  template <class T>
  void Delete(const char* name, std::unique_ptr<T>& slot);
  void Place(const char* name);
  void Unplace(const char* name);
  bool Has(const char* name) const;
  std::unique_ptr<WorkWindowFrame> MakeWorkWindow(const char* suffix);
  void Pump();
  std::unique_ptr<GameManager> MakeGameManager();
  std::unique_ptr<LiveCommentator> MakeLiveCommentator();
  QSize ScreenSize() const;
  template <class T>
  void LoadRecord(T& record);
  // One box, once in a run: the settings cannot be kept in Z5.ini (the path follows
  // the message's text).
  void WarnOfUnkeptSettings(int message, const std::string& cause = {});

  AppStartOptions options_;
  std::vector<std::string> trace_;
  StartupTrace startupTrace_;
  std::unique_ptr<QtServices> services_;
  std::unique_ptr<ResourceBundle> bundle_;
  std::unique_ptr<GuiReportInbox> inbox_;
  std::unique_ptr<LongJobs> jobs_;
  std::unique_ptr<TerminationSignals> termination_;
  // While a termination request is served: the tick that ends modal dialogs and
  // closes the frame, and the deadline.
  std::unique_ptr<QTimer> terminationTick_;
  std::unique_ptr<QTimer> terminationDeadline_;
  bool terminationRequested_ = false;
  bool exitSaveStarted_ = false;
  // A close that waits for the job or the engine wait below it to end, and the tick
  // that closes the frame again once nothing holds engines any more.
  std::unique_ptr<QTimer> closeRetry_;
  std::unique_ptr<MessageLog> messageLog_;
  std::unique_ptr<BitmapManager> bitmaps_;
  std::unique_ptr<PieceSets> pieceSets_;
  std::unique_ptr<PrintService> print_;
  std::unique_ptr<FeedbackService> feedback_;

  std::unique_ptr<RandomGeneratorService> random_;
  std::unique_ptr<DelayedCall> delayedCall_;
  // The playing fields that both settings groups keep, registered among the services.
  PlaySettings play_;
  std::unique_ptr<AppParams> appParams_;
  std::unique_ptr<PlayingParams> playing_;
  std::unique_ptr<AnalysisParams> analysis_;
  std::unique_ptr<BlunderCheckParams> blunderCheck_;
  std::unique_ptr<CorrAnalParams> corrAnal_;
  std::unique_ptr<TreeParams> tree_;
  std::unique_ptr<D3SettingsRecord> d3Settings_;
  std::vector<const Params*> loaded_;  // records whose Load finished
  // The settings file is there but cannot be read; the user has been told that the
  // settings cannot be kept.
  bool settingsUnreadable_ = false;
  // The settings file is there and can be read but not written.
  bool settingsReadOnly_ = false;
  bool settingsWarned_ = false;
  std::unique_ptr<ShellTexts> texts_;
  std::unique_ptr<EcoTable> ecoTable_;
  std::unique_ptr<OpeningNames> openingNames_;
  std::unique_ptr<DatabaseManager> databases_;
  std::unique_ptr<VideoPlayer> videoPlayer_;
  std::unique_ptr<TextFormats> textFormats1_;
  std::unique_ptr<TextFormats> textFormats2_;
  std::unique_ptr<TournamentController> tournament_;
  std::unique_ptr<GameManager> gameManager_;
  std::unique_ptr<ProgramRatedPlay> ratedPlay_;
  std::unique_ptr<RatedGameManager> ratedGames_;
  RatedGameHooks* ratedBefore_ = nullptr;
  // The test sets reach the windows through their null forms until the windows
  // implement them.
  std::unique_ptr<ShownDatabase> testSetDatabase_;
  std::unique_ptr<TestSetView> testSetView_;
  std::unique_ptr<TestSetRunner> testSets_;
  std::unique_ptr<ProgramTutor> tutor_;
  std::unique_ptr<EloRatingList> eloList_;
  // The devices, whose reports come through the inbox's device sink.
  int32_t deviceWindow_ = 0;
  std::unique_ptr<DeviceManager> devices_;
  // The openings and the set-up of device matches, given to the game manager.
  std::unique_ptr<DeviceMatchState> deviceMatch_;
  std::unique_ptr<StopKey> stopKey_;
  std::map<std::string, std::unique_ptr<PlaceholderService>> placeholders_;
  // The engine side: the manager, its hooks over the hooks installed before, the probe.
  int32_t engineWindow_ = 0;
  std::unique_ptr<EngineManager> engines_;
  // Watches the engine manager's scores for the tutor; made and gone with the manager.
  std::unique_ptr<EvalWatch> evalWatch_;
  // The game manager's engine side, over the engine manager (gone before it).
  std::unique_ptr<ManagerEngineControl> gameEngine_;
  // The coach's remarks on the game, made with the game manager and gone after it.
  std::unique_ptr<LiveCommentator> liveCommentator_;
  // The game manager's and the engine manager's coach: the commentator and the sounds.
  std::unique_ptr<ProgramCoach> programCoach_;
  std::unique_ptr<EngineHooks> engineHooks_;
  GameHooks* hooksBeforeEngines_ = nullptr;
  std::unique_ptr<EngineProbe> probe_;
  // The board sounds and the sound manager live behind the coach hooks.
  bool soundEffectsMade_ = false;
  bool chatterMade_ = false;
  bool soundManagerMade_ = false;
  bool musicPlayerMade_ = false;
  // The frame before its children, so that the children go first.
  std::unique_ptr<AppWindow> frame_;
  std::unique_ptr<WorkWindowFrame> gameWindow_;
  std::unique_ptr<WorkWindowFrame> dbWindow_;
  bool dbWindowDue_ = false;  // the database window is still to be made
  std::unique_ptr<ClockPanel> clockPanel_;

  WorkWindowFrame* current_ = nullptr;
  StatusService* previousStatus_ = nullptr;  // log and dump until their windows exist
  ProgressService* previousProgress_ = nullptr;
  std::string programFolder_;
  std::string helpFolder_;
  int colourCount_ = 0;
  int displayClass_ = 0;
  bool loopRunning_ = false;
  bool inApplicationLoop_ = false;  // QApplication::exec runs
  bool closePrepared_ = false;
  // The close stopped a running job (a tournament, a match): the game it cut off is
  // asked no result.
  bool closeCutOffJob_ = false;
  // The close's question about the unfinished game is open.
  bool askingResult_ = false;
  QMetaObject::Connection displayHook_;
  const char* guiPriority_ = "normal";
};

}  // namespace zh
