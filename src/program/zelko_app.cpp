#include "program/zelko_app.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QPrinter>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/jobs/device_match_state.h"
#include "analysis/quiz/tactics_steps.h"
#include "analysis/training/program_tutor.h"
#include "analysis/training/training_question.h"
#include "books/book_manager.h"
#include "books/loaded_books.h"
#include "books/tree/tree_book.h"
#include "coach/live_commentator.h"
#include "coach/program_coach.h"
#include "core/search/search_entry.h"
#include "analysis/analysis_params.h"
#include "board/d3/d3_settings_record.h"
#include "shell/app_params.h"
#include "app/language_switch.h"
#include "shell/languages.h"
#include "shell/locations.h"
#include "app/machine_memory.h"
#include "shell/message_file.h"
#include "shell/message_ids.h"
#include "app/neighbour_services.h"
#include "tournament/elo_rating_list.h"
#include "engines/tournament/tournament_controller.h"
#include "program/engine_hooks.h"
#include "app/game_settings.h"
#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "app/ui/application_font.h"
#include "app/ui/delayed_call.h"
#include "app/ui/feedback_dialog.h"
#include "program/frame_geometry.h"
#include "widgets/help_viewer.h"
#include "app/ui/logon_dialog.h"
#include "app/ui/message_log.h"
#include "app/ui/print_commands.h"
#include "app/ui/print_device_qt.h"
#include "app/ui/sys_info_dialog.h"
#include "widgets/bitmap_manager.h"
#include "board/d3/shading.h"
#include "board/ui/piece_sets.h"
#include "database/masks/search_mask.h"
#include "database/shown_database.h"
#include "database/storage/file_fault_text.h"
#include "core/toolbox/file_fault.h"
#include "analysis/testsets/test_set_runner.h"
#include "analysis/testsets/test_set_view.h"
#include "app/protocol_file.h"
#include "app/ui/gui_report_inbox.h"
#include "app/ui/qt_services.h"
#include "widgets/resource_bundle.h"
#include "program/stop_key.h"
#include "program/termination_signals.h"
#include "app/ui/work_window_frame.h"
#include "core/toolbox/profile_file.h"
#include "core/toolbox/random_generator.h"
#include "core/services.h"
#include "core/toolbox/user_folder.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "database/eco_table.h"
#include "engines/engine_manager.h"
#include "engines/engine_query.h"
#include "engines/engine_views.h"
#include "engines/eval_watch.h"
#include "engines/engine_wait.h"
#include "engines/device_manager.h"
#include "engines/game/game_manager.h"
#include "engines/game/manager_engine_control.h"
#include "text/text_format_info.h"
#include "tournament/engine_tournament.h"
#include "tournament/rated_game_links.h"

namespace zh {
namespace {

constexpr const char* kProgramError = "Program error encountered. Closing.";
constexpr const char* kTrap = "Trap";
constexpr int kPlentyOfColours = 65536;
constexpr int kMostColourBits = 24;
ZelkoApp* gInstance = nullptr;

// 2^depth of the primary screen, at most 2^24 (a 32-bit depth carries 24 bits of
// colour); 0 without a screen.
int ScreenColourCount() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int depth = screen ? std::min(screen->depth(), kMostColourBits) : 0;
  return depth > 0 ? 1 << depth : 0;
}

// Runs `then` once, on the turn of the event loop after the widget's first paint; it
// goes with the widget.
class AfterFirstPaint final : public QObject {
 public:
  AfterFirstPaint(QWidget& widget, std::function<void()> then) : QObject(&widget), then_(std::move(then)) {
    widget.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && then_) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, std::exchange(then_, nullptr));
    }
    return false;
  }

 private:
  std::function<void()> then_;
};

}  // namespace

ZelkoApp::ZelkoApp(AppStartOptions options)
    : options_(std::move(options)),
      startupTrace_(options_.startupTrace ? options_.startupTrace
                                          : [this](std::string_view line) { LogLineQuietly(line); },
                    options_.startupTrace || StartupTrace::RequestedByEnvironment()) {}

ZelkoApp* ZelkoApp::Instance() { return gInstance; }

ZelkoApp::~ZelkoApp() {
  ProfileFile::HoldDefault(false);
  // Services that an exit trap left behind are no longer reachable.
  if (ecoTable_ && CurrentEcoTable() == ecoTable_.get()) SetCurrentEcoTable(nullptr);
  if (databases_ && CurrentDatabaseManager() == databases_.get()) SetCurrentDatabaseManager(nullptr);
  // After a failure while deleting, what is left goes without a trace.
  if (inbox_) inbox_->Inbox().Close();
  ShellHooks& hooks = CurrentHooks();
  if (hooks.gameWindow == gameWindow_.get()) hooks.gameWindow = nullptr;
  if (hooks.dbWindow == dbWindow_.get()) hooks.dbWindow = nullptr;
  if (hooks.currentWindow == current_) hooks.currentWindow = nullptr;
  if (engineHooks_ && hooks.game == engineHooks_.get()) hooks.game = hooksBeforeEngines_;
  InstallDelayedCall(nullptr);
}

// ---- the trace and the service slots ----

void ZelkoApp::Record(const std::string& event) {
  trace_.push_back(event);
  if (options_.trace) options_.trace(event);
}

template <class T, class Make>
void ZelkoApp::Create(const char* name, std::unique_ptr<T>& slot, Make make) {
  Record(std::string("create ") + name);
  slot = make();
}

template <class T>
void ZelkoApp::Delete(const char* name, std::unique_ptr<T>& slot) {
  if (!slot) return;
  Record(std::string("delete ") + name);
  slot.reset();
}

void ZelkoApp::Place(const char* name) {
  Record(std::string("create ") + name);
  placeholders_[name] = std::make_unique<PlaceholderService>(name);
}

void ZelkoApp::Unplace(const char* name) {
  auto it = placeholders_.find(name);
  if (it == placeholders_.end()) return;
  Record(std::string("delete ") + name);
  placeholders_.erase(it);
}

bool ZelkoApp::Has(const char* name) const { return placeholders_.count(name) != 0; }

// ---- Main ----

int ZelkoApp::Main(const QStringList& arguments) {
  // The program path as an absolute path: the program folder is recorded for others.
  std::error_code ec;
  std::filesystem::path given(arguments.isEmpty() ? std::string() : arguments.front().toStdString());
  std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(given, ec), ec);
  const std::string programPath = ec ? given.string() : absolute.string();
  programFolder_ = std::filesystem::path(programPath).parent_path().string();
  terminationRequested_ = false;
  const std::string dataFolder = programFolder_ + "/data";

  const Services previousServices = CurrentServices();
  const ShellHooks previousHooks = CurrentHooks();
  services_ = std::make_unique<QtServices>();
  previousStatus_ = &Status();
  CurrentServices().status = this;
  if (options_.boxes) CurrentServices().boxes = options_.boxes;
  if (options_.clock) CurrentServices().clock = options_.clock;

  // 1. The resource bundle, before anything else.
  bundle_ = std::make_unique<ResourceBundle>();
  if (!bundle_->Load(dataFolder)) {
    std::cerr << ResourceBundle::kMissingText << '\n';
    ErrorBox(ResourceBundle::kMissingText);
    bundle_.reset();
    services_.reset();
    CurrentServices() = previousServices;
    return 1;
  }

  // 2. The report inbox stands in for the hidden message window; the screen's
  // display changes come from the screen itself.
  inbox_ = std::make_unique<GuiReportInbox>();
  engineWindow_ = inbox_->Inbox().InstallEngineCallback();
  deviceWindow_ = inbox_->Inbox().InstallDeviceSink();
  jobs_ = std::make_unique<LongJobs>([this] { services_->Reschedule(); }, [] { CancelWait(); });
  services_->SetJobs(jobs_.get());
  // A termination signal ends the modal dialogs and closes the program as the close
  // box does, also while the start-up still runs.
  termination_ = std::make_unique<TerminationSignals>([this] { OnTerminationRequest(); });
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen && !options_.screenSize) {
    displayHook_ = QObject::connect(screen, &QScreen::geometryChanged, inbox_.get(),
                                    [this](const QRect& rect) { OnDisplayChange(rect.size()); });
  }

  // 3. The application font; the one before it returns at the end.
  const QFont previousFont = QApplication::font();
  QApplication::setFont(ApplicationFont());

  gInstance = this;
  SetInstance(this);
  const bool feedback = EnableFeedback(true);
  int exitCode = 0;
  try {
    StartUp(programPath);
    RunAfterStartUp();
  } catch (...) {
    loopRunning_ = false;
    ErrorBox(kProgramError);
    exitCode = 2;
  }

  // A database window still to come is not made for the exit.
  dbWindowDue_ = false;
  // 13. Save and delete; engine and device reports stop first. A threat search still
  // running ends before anything it could post to goes away.
  JoinBackgroundSearches();
  services_->EnterWait();
  std::this_thread::yield();
  try {
    inbox_->Inbox().Close();
    SaveSettings();
    DeleteServices();
  } catch (...) {
    ErrorBox(kTrap);
    exitCode = 3;
  }
  services_->LeaveWait();
  services_->SetJobs(nullptr);
  closeRetry_.reset();
  terminationTick_.reset();
  terminationDeadline_.reset();
  termination_.reset();
  bundle_.reset();
  QApplication::setFont(previousFont);
  EnableFeedback(feedback);
  gInstance = nullptr;
  SetInstance(nullptr);
  CurrentHooks() = previousHooks;
  services_.reset();
  CurrentServices() = previousServices;
  return exitCode;
}

void ZelkoApp::RunAfterStartUp() {
  AppParams& app = *appParams_;
  // The settings file that cannot be read is neither read nor replaced, nor is one
  // that cannot be written: the user learns it before changing any setting.
  if (settingsUnreadable_)
    WarnOfUnkeptSettings(msg::M_SETTINGS_NOT_READ);
  else if (settingsReadOnly_)
    WarnOfUnkeptSettings(msg::M_SETTINGS_READ_ONLY);
  // 5. First start on this display.
  if (!app.hardware) {
    app.hardware = true;
    if (gameWindow_) gameWindow_->update();
    Pump(), Pump();
  }
  // 6. The user dialog, then the repaints behind it.
  if (app.doLogon || app.life == 1) {
    if (options_.logon)
      options_.logon();
    else
      RunLogonDialog(frame_.get(), app, *playing_);
    if (gameManager_) SyncGameSettings(*gameManager_, app, *playing_);
    if (gameWindow_) gameWindow_->update();
    Pump(), Pump();
  }
  // 7.-9.
  Coach().SetStartCount(app.life);
  if (PhysicalMemoryKb() < kMinimumMemoryKb) ErrorBox("Warning: need 16MB RAM");
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // 10. The game window shown and activated; the database window follows behind it
  // once the game window has been painted.
  gameWindow_->raise();
  SetGameRefreshFlag();
  MakeDBWindowAfterFirstPaint();
  gameWindow_->show();
  // 11.
  if (playing_->savedOnExit) Game().ReloadSavedGame();
  // 12. The game window ends in front; the loop returns when the frame has closed.
  gameWindow_->raise();
  startupTrace_.Mark("game window shown");
  DeliverStartupTraceLater();
  loopRunning_ = true;
  if (terminationRequested_) {
    PrepareClose();  // asked to end before the loop ran: closed as the close box does
  } else if (options_.runEventLoop) {
    // A loop of the caller's own finds the start finished, as its first turn would.
    MakeDueDBWindow();
    options_.runEventLoop();
  } else {
    inApplicationLoop_ = true;
    QApplication::exec();
    inApplicationLoop_ = false;
  }
  loopRunning_ = false;
}

// The start-up trace goes to its sink on the first turn of the event loop, after the
// window is up, so that writing it weighs on none of the times it reports.
void ZelkoApp::DeliverStartupTraceLater() {
  QTimer::singleShot(0, inbox_.get(), [this] {
    startupTrace_.Mark("first event loop turn");
    startupTrace_.Deliver();
  });
}

void ZelkoApp::MakeDBWindowAfterFirstPaint() {
  if (!gameWindow_) return MakeDueDBWindow();
  new AfterFirstPaint(*gameWindow_, [this] {
    if (!dbWindowDue_) return;
    MakeDueDBWindow();
    startupTrace_.Mark("database window made");
    if (loopRunning_) startupTrace_.Deliver();
  });
}

void ZelkoApp::OnTerminationRequest() {
  if (terminationRequested_) EndAfterAutosave();
  terminationRequested_ = true;
  terminationDeadline_ = std::make_unique<QTimer>();
  terminationDeadline_->setSingleShot(true);
  QObject::connect(terminationDeadline_.get(), &QTimer::timeout, [this] { EndAfterAutosave(); });
  terminationDeadline_->start(kTerminationGraceMs);
  terminationTick_ = std::make_unique<QTimer>();
  QObject::connect(terminationTick_.get(), &QTimer::timeout, [this] { EndModalsAndClose(); });
  terminationTick_->start(kTerminationTickMs);
  EndModalsAndClose();
}

void ZelkoApp::EndModalsAndClose() {
  // The innermost modal dialog ends first; the next tick finds the one below it, once
  // its loop has returned.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    return;
  }
  if (loopRunning_ && frame_ && frame_->isVisible()) frame_->close();
}

void ZelkoApp::EndAfterAutosave() {
  // Settings and the autosave as an ordinary exit writes them, unless that is under
  // way already; then the process ends with success.
  if (!exitSaveStarted_) {
    try {
      SaveSettings(false);
    } catch (...) {
    }
  }
  std::cout.flush();
  std::_Exit(0);
}

// ---- StartUp ----

const std::vector<ZelkoApp::Stage>& ZelkoApp::StartUpStages() {
  static const std::vector<Stage> stages = {
      {1, "basics", &ZelkoApp::CreateBasics},
      {2, "screen", &ZelkoApp::ReadScreen},
      {3, "settings", &ZelkoApp::LoadSettings},
      {4, "friend mode", &ZelkoApp::FriendOnFirstStarts},
      {5, "3D settings", &ZelkoApp::CreateD3Settings},
      {6, "message file", &ZelkoApp::CreateMessageFile},
      {7, "sound effects", &ZelkoApp::CreateSoundEffects},
      {8, "main frame", &ZelkoApp::CreateFrame},
      {9, "media", &ZelkoApp::CreateMedia},
      {10, "colour count", &ZelkoApp::SetColourCount},
      {11, "pictures", &ZelkoApp::CreatePictures},
      {12, "ECO table", &ZelkoApp::CreateEcoTable},
      {13, "engines", &ZelkoApp::CreateEngineManager},
      {14, "hash size", &ZelkoApp::ShowHashSize},
      {15, "system", &ZelkoApp::CreateSystem},
      {16, "graphics", &ZelkoApp::CreateGraphics},
      {17, "colour check", &ZelkoApp::CheckColours},
      {18, "colour line", &ZelkoApp::ShowColours},
      {19, "work windows", &ZelkoApp::CreateWorkWindows},
      {20, "message log parent", &ZelkoApp::ParentMessageLog},
      {21, "dump window", &ZelkoApp::CreateDumpWindow},
      {22, "long jobs", &ZelkoApp::PrepareJobs},
      {23, "help file", &ZelkoApp::SetHelpFile},
      {24, "devices", &ZelkoApp::CreateDevices},
      {25, "start count", &ZelkoApp::CountStart},
      {26, "handle count", &ZelkoApp::SetHandleCount},
      {27, "program folder", &ZelkoApp::RecordProgramFolder},
      {28, "intro music", &ZelkoApp::StartIntroMusic},
  };
  return stages;
}

void ZelkoApp::StartUp(const std::string& programPath) {
  programFolder_ = std::filesystem::path(programPath).parent_path().string();
  startupTrace_.Begin();
  for (const Stage& stage : StartUpStages()) {
    (this->*stage.run)();
    startupTrace_.Step(stage.step, stage.name);
  }
}

void ZelkoApp::CreateBasics() {
  Create("RandomGenerator", random_, [] { return std::make_unique<RandomGeneratorService>(); });
  Create("DelayedCall", delayedCall_, [] { return std::make_unique<DelayedCall>(); });
  InstallDelayedCall(delayedCall_.get());
  // The log keeps "protocol.txt" in the user folder; without that folder the lines
  // still show.
  std::error_code ec;
  std::filesystem::create_directories(UserConfigFolder(), ec);
  Create("MessageLog", messageLog_, [] {
    return std::make_unique<MessageLog>(nullptr, (UserConfigFolder() / ProtocolFile::kFileName).string());
  });
}

void ZelkoApp::LogLine(std::string_view text) {
  if (messageLog_)
    messageLog_->AddLine(std::string(text));
  else
    previousStatus_->LogLine(text);
}

void ZelkoApp::LogLineQuietly(std::string_view text) {
  if (messageLog_)
    messageLog_->AddLineQuietly(std::string(text));
  else
    previousStatus_->LogLine(text);
}

void ZelkoApp::DumpText(std::string_view text) {
  if (!AddDumpText(std::string(text))) previousStatus_->DumpText(text);
}

QSize ZelkoApp::ScreenSize() const {
  if (options_.screenSize) return *options_.screenSize;
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1024, 768);
}

void ZelkoApp::ReadScreen() { displayClass_ = DisplayClassForWidth(ScreenSize().width()); }

template <class T>
void ZelkoApp::LoadRecord(T& record) {
  // A settings file that is there but cannot be read leaves the defaults; it is
  // never written back. One that the user may read but not write is used, and the
  // write-back leaves it as it stands.
  ProfileFile file;
  if (file.OpenDefault()) {
    record.LoadFrom(file);
    if (!file.CanWrite()) settingsReadOnly_ = true;
  } else {
    settingsUnreadable_ = true;
    ProfileFile::HoldDefault(true);
  }
  loaded_.push_back(&record);
}

void ZelkoApp::WarnOfUnkeptSettings(int message, const std::string& cause) {
  if (settingsWarned_) return;
  settingsWarned_ = true;
  WarningBox(GetMessageText(message) + " " + (UserConfigFolder() / "Z5.ini").string() +
             (cause.empty() ? std::string() : "\n" + cause));
}

void ZelkoApp::LoadSettings() {
  ProfileFile::HoldDefault(false);
  ShellEnvironment env = ShellEnvironment::Detect();
  env.locations = Locations::ForExecutable(programFolder_ + "/ZelkoHome");
  env.screenWidth = ScreenSize().width();
  env.displayClass = displayClass_;
  services_->SetPlaySettings(&play_);
  Create("AppParams", appParams_, [&] { return std::make_unique<AppParams>(env, &play_); });
  LoadRecord(*appParams_);
  services_->SetSettings(&appParams_->Shared());
  Create("PlayingParams", playing_, [&] { return std::make_unique<PlayingParams>(&play_); });
  appParams_->SetPlayingParams(playing_.get());
  Create("AnalysisParams", analysis_,
         [&] { return std::make_unique<AnalysisParams>(appParams_->DefaultReferenceDB()); });
  Create("BlunderCheckParams", blunderCheck_, [] { return std::make_unique<BlunderCheckParams>(); });
  Create("CorrAnalParams", corrAnal_, [] { return std::make_unique<CorrAnalParams>(); });
  Create("TreeParams", tree_, [] { return std::make_unique<TreeParams>(); });
  LoadRecord(*playing_);
  LoadRecord(*analysis_);
  LoadRecord(*blunderCheck_);
  LoadRecord(*corrAnal_);
  LoadRecord(*tree_);
  // The tree books weigh their moves by the user's "Tree" settings.
  UseTreeBookSettings(tree_.get());
}

void ZelkoApp::FriendOnFirstStarts() {
  if (appParams_->life < 2 && appParams_->hobby) playing_->Play().friendMode = true;
}

void ZelkoApp::CreateD3Settings() {
  Create("D3Settings", d3Settings_, [] { return std::make_unique<D3SettingsRecord>(); });
  LoadRecord(*d3Settings_);
  d3::SetTheD3Settings(&d3Settings_->settings);
  d3::RegisterShadeColors(d3Settings_->settings);
}

void ZelkoApp::CreateMessageFile() {
  Create("MessageFile", texts_, [&] {
    return std::make_unique<ShellTexts>(appParams_->Environment().locations.dataFolder,
                                        appParams_->language);
  });
  services_->SetTexts(texts_.get());
  appParams_->SetPieceLetters();
}

void ZelkoApp::CreateSoundEffects() {
  Record("create SoundEffects");
  Coach().CreateSoundEffects();
  soundEffectsMade_ = true;
  Coach().SetSoundOn(appParams_->sound);
}

void ZelkoApp::CreateFrame() {
  Create("AppWindow", frame_, [&] { return std::make_unique<AppWindow>(*this); });
  services_->SetMainFrame(frame_.get());
  frame_->resize(ScreenSize());
  // Where the user left the frame, brought onto the screen where it no longer fits.
  std::vector<QRect> areas = ScreenAreas();
  if (options_.screenSize) areas = {QRect(QPoint(0, 0), *options_.screenSize)};
  LoadFrameGeometry(*frame_, areas);
  frame_->show();
  frame_->PrepareBackground(options_.colourCount.value_or(0));
}

void ZelkoApp::CreateMedia() {
  Record("create SoundManager");
  Coach().CreateSoundManager();
  soundManagerMade_ = true;
  Create("VideoPlayer", videoPlayer_,
         [] { return VideoPlayerMaker() ? VideoPlayerMaker()() : std::make_unique<VideoPlayer>(); });
  Record("create MusicPlayer");
  Coach().CreateMusicPlayer();
  musicPlayerMade_ = true;
}

void ZelkoApp::SetColourCount() {
  // The screen's own count, so that the boot line names the colours it shows; a count
  // below 16 (a true-colour display that reports none) still stands for 65536.
  int reported = options_.colourCount ? *options_.colourCount : ScreenColourCount();
  colourCount_ = reported < 16 ? kPlentyOfColours : reported;
}

void ZelkoApp::CreatePictures() {
  SetDisplayColourCount(colourCount_);
  Create("PieceSetCache", pieceSets_, [&] { return std::make_unique<PieceSetCache>(colourCount_); });
  SetThePieceSets(pieceSets_.get());
  Create("BitmapManager", bitmaps_, [&] {
    return std::make_unique<BitmapManager>(colourCount_, programFolder_, appParams_->language);
  });
  SetTheBitmapManager(bitmaps_.get());
  Create("TextFormats1", textFormats1_, [this] {
    return TextFormatsMaker() ? TextFormatsMaker()(*this, 1) : std::make_unique<TextFormats>(1);
  });
  frame_->RepaintNow();
}

void ZelkoApp::CreateEcoTable() {
  frame_->AddBootLine("File ECO.COD ...", 14, false);
  // The table reads its file on first use; a missing file is reported then.
  Create("EcoTable", ecoTable_, [&] {
    const std::string path = JoinPath(appParams_->Environment().locations.dataFolder, kEcoFileName);
    return std::make_unique<EcoTable>(FindPathIgnoringCase(path).value_or(path));
  });
  SetCurrentEcoTable(ecoTable_.get());
  // The names that the message file read from "openings.fms" (a missing file was
  // reported there once); from now on the texts answer from this object.
  Create("OpeningNames", openingNames_, [&] { return std::make_unique<OpeningNames>(texts_->Openings()); });
  texts_->UseOpeningNames(openingNames_.get());
}

void ZelkoApp::CreateEngineManager() {
  frame_->AddBootLine("Engines ...", 14, false);
  Create("EngineManager", engines_, [&] {
    return std::make_unique<EngineManager>(engineWindow_, std::make_unique<LoadedBookList>(),
                                           static_cast<uint64_t>(PhysicalMemoryKb()));
  });
  if (options_.enginesFolder) engines_->SetEnginesFolder(*options_.enginesFolder);
  // The evaluation watch listens to the manager's engine scores; the tutor made with
  // the game manager takes its blunder link.
  evalWatch_ = std::make_unique<EvalWatch>();
  hooksBeforeEngines_ = CurrentHooks().game;
  engineHooks_ = std::make_unique<EngineHooks>(engines_->Table(), engines_.get(), &Game());
  CurrentHooks().game = engineHooks_.get();
  // A quit asked for during an engine wait closes the main frame.
  SetQuitHandler([this] {
    if (frame_) frame_->close();
  });
  std::optional<std::string> defaultBook = options_.defaultBook;
  if (!defaultBook) {
    // The default tree learns from the games played: it is opened from the user's book
    // folder, which holds a copy of the shipped one.
    const std::string shipped = appParams_->ResolvePath(appParams_->DefaultBookTree());
    const std::filesystem::path own = GetBooksFolder() / std::filesystem::path(shipped).filename();
    std::error_code ec;
    // The user's tree is kept also when its tree file is lost: the book then says so.
    std::filesystem::path index = own;
    index.replace_extension(".cto");
    defaultBook = std::filesystem::is_regular_file(own, ec) || std::filesystem::exists(index, ec)
                      ? own.string()
                      : shipped;
  }
  Game().LoadDefaultEngine(*defaultBook);
}

void ZelkoApp::DeleteEngineManager() {
  if (!engines_) return;
  if (CurrentHooks().game == engineHooks_.get()) CurrentHooks().game = hooksBeforeEngines_;
  SetQuitHandler(nullptr);
  evalWatch_.reset();
  Delete("EngineManager", engines_);
  engineHooks_.reset();
}

void ZelkoApp::ShowHashSize() {
  frame_->AddBootLine("Hash=" + QString::number(Game().HashSizeKb()) + "kB", 14, false);
}

void ZelkoApp::CreateSystem() {
  frame_->AddBootLine("System ...", 14, false);
  // Games read from here on (the autosave first) carry real training questions.
  InstallTrainingQuestions();
  // The media links of stored texts are read by the text library.
  InstallTextMediaReader();
  Create("Tutor", tutor_, [this]() -> std::unique_ptr<ProgramTutor> {
    if (!engines_ || !playing_) return nullptr;
    return std::make_unique<ProgramTutor>(*engines_, *playing_);
  });
  Create("GameManager", gameManager_, [&] { return MakeGameManager(); });
  if (tutor_) tutor_->AttachGame(gameManager_.get());
  // "Go on" in the tutor's dialog lets the live commentator speak.
  if (tutor_)
    tutor_->SetLiveRemark([this] {
      if (liveCommentator_) liveCommentator_->RemarkFromTutorDialog();
    });
  if (engineHooks_ && gameManager_) {
    engineHooks_->SetGameManager(gameManager_.get());
    engineHooks_->SetSettingsSync([this] {
      if (gameManager_ && appParams_ && playing_) SyncGameSettings(*gameManager_, *appParams_, *playing_);
    });
  }
  // The tactics quiz plays its level on the game manager's game.
  if (gameManager_) InstallTacticsQuiz(gameManager_.get(), playing_.get());
  Create("TournamentController", tournament_, [this] { return std::make_unique<TournamentController>(engines_.get()); });
  if (gameManager_ && tournament_) gameManager_->SetTournamentRunner(tournament_.get());
  InstallRatedGames();
  Create("TestSetRunner", testSets_, [this]() -> std::unique_ptr<TestSetRunner> {
    if (!gameManager_ || !engines_ || !appParams_) return nullptr;
    const auto& [makeView, makeShown] = TestSetMakers();
    testSetDatabase_ = makeShown ? makeShown(*this) : std::make_unique<ShownDatabase>();
    testSetView_ = makeView ? makeView(*this) : std::make_unique<TestSetView>();
    return std::make_unique<TestSetRunner>(*gameManager_, *engines_, *appParams_, *testSetDatabase_, *testSetView_);
  });
  Create("DatabaseManager", databases_, [] { return std::make_unique<DatabaseManager>(); });
  // The searches' mask holds every criterion the search dialogs offer.
  if (databases_) databases_->SetSearchMask(std::make_unique<SearchMask>());
  if (databases_) databases_->SetMaskDialogRunner(MaskDialogRunner());
  SetCurrentDatabaseManager(databases_.get());
  Create("EngineProbe", probe_, [] { return std::make_unique<EngineProbe>(); });
  // The controller opens engine tournaments from their files.
  if (tournament_)
    tournament_->SetTournamentOpener([this](const std::string& path) -> std::unique_ptr<HeldTournament> {
      TournamentContext context{gameManager_.get(), engines_.get(), tournament_.get(), databases_.get()};
      context.rated = ratedGames_.get();
      context.display = InstalledTournamentWindows().display;
      context.dialog = InstalledTournamentWindows().dialog;
      if (appParams_) context.commentary = &appParams_->chatter;
      context.coach = programCoach_.get();
      return std::make_unique<EngineTournament>(path, context);
    });
  // One printing service for every window, with the printing sets of the board display.
  Create("PrintLayout", print_, [this]() -> std::unique_ptr<PrintService> {
    if (!appParams_) return nullptr;
    return std::make_unique<PrintService>(*appParams_, pieceSets_ ? PrintingPieceSets(*pieceSets_)
                                                                  : std::array<SharedPieceSet, 4>{});
  });
}

void ZelkoApp::InstallRatedGames() {
  if (!gameManager_) return;
  ratedPlay_ = std::make_unique<ProgramRatedPlay>(gameManager_.get(), engines_.get(), appParams_.get());
  ratedGames_ = std::make_unique<RatedGameManager>(*ratedPlay_, RatedDisplay());
  ratedBefore_ = CurrentHooks().rated;
  CurrentHooks().rated = ratedGames_.get();
  if (tournament_) tournament_->SetRatedGame(&ratedGames_->GameState());
}

void ZelkoApp::RemoveRatedGames() {
  if (!ratedGames_) return;
  if (tournament_) tournament_->SetRatedGame(nullptr);
  if (CurrentHooks().rated == ratedGames_.get()) CurrentHooks().rated = ratedBefore_;
  ratedGames_.reset();  // saves the rating file
  ratedPlay_.reset();
}

// The game manager plays against the engine manager (null form without one) and takes
// the shell's settings; the game window binds its views when it makes its children.
std::unique_ptr<GameManager> ZelkoApp::MakeGameManager() {
  GameManager::Links links;
  links.attributes = CurrentHooks().attributes;
  links.adjudication = CurrentHooks().adjudication;
  links.learner = CurrentHooks().learner;
  // An autosave database that cannot be opened gives the default names back.
  links.resetFileNames = [this] {
    if (!appParams_) return;
    appParams_->SetDefaultFileNames();
    appParams_->Notify();
  };
  links.pickPieceSet = [this](int style) {
    if (pieceSets_) pieceSets_->GetSet(style);
  };
  if (engines_) {
    gameEngine_ = std::make_unique<ManagerEngineControl>(*engines_);
    links.engine = gameEngine_.get();
  }
  programCoach_ = std::make_unique<ProgramCoach>();
  // The hint of a finished query is the tutor's dialog.
  programCoach_->SetHintLink([this](const Position& position, const EvaluatedVariation& lines, const Move& last) {
    if (tutor_) tutor_->ShowHint(position, lines, last);
  });
  links.coach = programCoach_.get();
  if (videoPlayer_) links.media = videoPlayer_.get();
  auto game = std::make_unique<GameManager>(links);
  if (appParams_ && playing_) SyncGameSettings(*game, *appParams_, *playing_);
  if (gameEngine_) {
    gameEngine_->Attach(game.get());
    // Friend mode counts each decided game; the engine then plays at the new level.
    gameEngine_->SetFriendCounter([this](int outcome) {
      if (!playing_) return 0;
      const bool mate = gameManager_ && gameManager_->Cursor().GetPosition().IsCheckmate();
      playing_->AddFriendResult(outcome, mate);
      return static_cast<int>(playing_->GetFriendLevel());
    });
  }
  // Made after the game manager: its start counts the first game, not the manager's.
  liveCommentator_ = MakeLiveCommentator();
  liveCommentator_->AttachGame(game.get());
  programCoach_->SetLive(liveCommentator_.get());
  CurrentEngineViews().coach = programCoach_.get();
  return game;
}

// The commentator reads the general and playing settings, the evaluation watch and
// the engine object of the engine manager.
std::unique_ptr<LiveCommentator> ZelkoApp::MakeLiveCommentator() {
  LiveCommentator::Links links;
  links.app = [this]() -> const AppParams* { return appParams_.get(); };
  links.switches = [this] {
    LiveSwitches switches;
    if (!playing_) return switches;
    const PlaySettings& play = playing_->Play();
    switches.gameRunning = !playing_->matchRunning && !playing_->demoRunning;
    switches.laterClockRemarks = !play.blitz;
    switches.endRemarksWithCoachOff = play.friendMode;
    switches.noEvaluation = !playing_->recordEvals;
    return switches;
  };
  // The watch keeps the engine's scores as the engine object keeps them, from white's
  // view, which is the view the commentator reads.
  links.evaluation = [] { return LiveEvaluation(EvalWatch::Current()); };
  links.engineRemarks = [this] {
    const ChessEngine* engine = engines_ ? engines_->Engine() : nullptr;
    return engine && engine->RemarkArmed;
  };
  links.ratedGame = [] { return RatedGame().IsRunning(); };
  return std::make_unique<LiveCommentator>(std::move(links));
}

void ZelkoApp::CreateGraphics() {
  frame_->AddBootLine("Graphics ...", 14, false);
  Create("TextFormats2", textFormats2_, [this] {
    return TextFormatsMaker() ? TextFormatsMaker()(*this, 2) : std::make_unique<TextFormats>(2);
  });
  Place("Marker");
  Create("EloList", eloList_, [this] { return LoadEloList(); });
}

std::unique_ptr<EloRatingList> ZelkoApp::LoadEloList() {
  auto list = std::make_unique<EloRatingList>();
  const std::filesystem::path path = appParams_ ? appParams_->eloList : std::string();
  std::error_code ec;
  if (!path.empty() && std::filesystem::exists(path, ec) && list->Load(path) != EloRatingList::kDone)
    list->readOnly = true;  // a damaged list is not overwritten by an empty one
  list->path = path;
  return list;
}

void ZelkoApp::CheckColours() {
  if (colourCount_ > 256) return;
  if (appParams_->life < 2) WarningBox("Program needs High Color graphics\n(16Bit or 65535 colors)");
  appParams_->zelko4Board = colourCount_ < 256;
}

void ZelkoApp::ShowColours() {
  QString line = QString::number(colourCount_) + " colors";
  if (colourCount_ <= 256) line += " (please increase!)";
  frame_->AddBootLine(line, 14, true);
}

std::unique_ptr<WorkWindowFrame> ZelkoApp::MakeWorkWindow(const char* suffix) {
  auto window = std::make_unique<WorkWindowFrame>(frame_.get(), QStringLiteral("Zelko") + suffix);
  window->setGeometry(QRect(QPoint(0, 0), appParams_->sizeToFrame ? frame_->size() : ScreenSize()));
  return window;
}

void ZelkoApp::CreateWorkWindows() {
  frame_->AddBootLine("Game window...", 14, false);
  Create("GameWindow", gameWindow_, [&] {
    if (!GameWindowMaker()) return MakeWorkWindow("- Board");
    std::unique_ptr<WorkWindowFrame> window = GameWindowMaker()(*this, frame_.get());
    if (window) window->setGeometry(QRect(QPoint(0, 0), appParams_->sizeToFrame ? frame_->size() : ScreenSize()));
    return window;
  });
  CurrentHooks().gameWindow = gameWindow_.get();
  // The database window is not on the first screen: it is made once the game window
  // is up (or earlier, when something asks for it).
  dbWindowDue_ = true;
}

void ZelkoApp::MakeDueDBWindow() {
  if (!dbWindowDue_) return;
  dbWindowDue_ = false;
  // The keys stay where they are: a part of the new window may ask for them.
  const QPointer<QWidget> focus = frame_ ? frame_->focusWidget() : nullptr;
  Create("DBWindow", dbWindow_, [&] {
    if (!DBWindowMaker()) return MakeWorkWindow("- DB");
    std::unique_ptr<WorkWindowFrame> window = DBWindowMaker()(*this, frame_.get());
    if (window) window->setGeometry(QRect(QPoint(0, 0), appParams_->sizeToFrame ? frame_->size() : ScreenSize()));
    return window;
  });
  CurrentHooks().dbWindow = dbWindow_.get();
  ParentMessageLog();
  if (!dbWindow_) return;
  // Shown behind the game window, as the start leaves them; a flag set on the work
  // windows meanwhile holds for this one too.
  if (gameWindow_) dbWindow_->workFlag = gameWindow_->workFlag;
  dbWindow_->show();
  if (gameWindow_) dbWindow_->stackUnder(gameWindow_.get());
  if (focus && frame_ && dbWindow_->isAncestorOf(frame_->focusWidget())) focus->setFocus(Qt::OtherFocusReason);
}

void ZelkoApp::ParentMessageLog() {
  if (dbWindow_) messageLog_->SetParent(dbWindow_.get());
}

void ZelkoApp::CreateDumpWindow() {
  Record("create DumpWindow");
  zh::CreateDumpWindow(nullptr, QString::fromStdString(GetMessageText(msg::M_INTERNAL_MESSAGES)), ScreenSize());
  // Long jobs show their progress over the current work window from now on.
  feedback_ = std::make_unique<FeedbackService>(
      FeedbackService::Hooks{[this] { return static_cast<QWidget*>(current_); },
                             [this] { return static_cast<QWidget*>(frame_.get()); },
                             [this] { return current_ != nullptr && current_ == dbWindow_.get(); }},
      jobs_.get(), QString::fromStdString(appParams_->arialFontName));
  previousProgress_ = CurrentServices().progress;
  CurrentServices().progress = feedback_.get();
  current_ = gameWindow_.get();
  CurrentHooks().currentWindow = current_;
}

void ZelkoApp::PrepareJobs() {
  ShowGameWindow();
  jobs_->Reset();
  Create("StopAccelerator", stopKey_, [&] { return std::make_unique<StopKey>([this] { jobs_->OnStopKey(); }); });
  // The stop key reaches the job also while it keeps the wait pointer up.
  services_->SetStopKey(StopKey::Sequence());
}

void ZelkoApp::SetHelpFile() {
  helpFolder_ = CurrentHelpFolder(*appParams_);
  SetHelpPagesFolder(helpFolder_);
  InstallHelpKey();
}

void ZelkoApp::CreateDevices() {
  frame_->AddBootLine("Devices ...", 14, false);
  Create("DeviceManager", devices_, [this] {
    DeviceManager::Links links;
    links.game = gameManager_.get();
    links.engines = engines_.get();
    links.eventWindow = deviceWindow_;
    if (!programFolder_.empty()) links.devicesFolder = std::filesystem::path(programFolder_) / "Devices";
    return std::make_unique<DeviceManager>(links);
  });
  if (engineHooks_) engineHooks_->SetDeviceManager(devices_.get());
  // The devices act on the game window: its modes, clock and device match.
  if (gameWindow_) devices_->SetWindowActions(gameWindow_->DeviceActions());
  // Device matches and device games of the tournament controller talk to the board
  // through the device manager.
  if (tournament_) tournament_->AttachDevices(devices_.get());
  if (gameManager_) {
    deviceMatch_ = std::make_unique<DeviceMatchState>(devices_.get());
    gameManager_->SetDeviceMatchSetup(deviceMatch_.get());
  }
  // The talking coach, last: from the scripts of the current language.
  Record("create Chatter");
  Coach().RebuildChatter(appParams_->LanguageFolder(appParams_->Environment().locations.dataFolder));
  chatterMade_ = true;
}

void ZelkoApp::CountStart() { ++appParams_->life; }

// Open files are not limited here.
void ZelkoApp::SetHandleCount() {}

void ZelkoApp::RecordProgramFolder() {
  std::error_code ec;
  std::filesystem::create_directories(UserConfigFolder(), ec);
  WriteProgramFolder(UserConfigFolder().string(), programFolder_);
}

void ZelkoApp::StartIntroMusic() {
  if (!appParams_->doLogon && appParams_->music && !appParams_->cantus) Coach().PlayRandomIntro();
}

// ---- exit ----

void ZelkoApp::SaveSettings(bool tellUser) {
  // Once: a termination deadline that falls during or after this does not save again.
  exitSaveStarted_ = true;
  auto loaded = [&](const Params* record) {
    return record && std::find(loaded_.begin(), loaded_.end(), record) != loaded_.end();
  };
  if (loaded(playing_.get())) {
    playing_->highPriority = false;
    playing_->Play().countClock = true;
    playing_->KeepModeFlags();
  }
  // Without a game manager there is no game to save.
  if (gameManager_) {
    bool saved = Game().AutosaveGame();
    if (playing_) playing_->savedOnExit = saved;
  }
  // Only records that finished loading are written: a record that is missing, or
  // holds defaults or half a file, would overwrite the user's settings.
  std::error_code ec;
  if (!loaded_.empty()) std::filesystem::create_directories(UserConfigFolder(), ec);
  const Params* order[] = {appParams_.get(), playing_.get(), analysis_.get(),
                           blunderCheck_.get(), corrAnal_.get(), tree_.get(),
                           d3Settings_.get()};
  // One write of the file for all records; a file that could not be read at the start
  // is held unwritten (LoadRecord).
  if (!loaded_.empty()) {
    ProfileFile file;
    TakeFileFault();
    bool written = file.OpenDefault();
    if (written) {
      for (const Params* record : order)
        if (loaded(record)) const_cast<Params*>(record)->SaveTo(file);
      written = file.Flush();
    }
    // A full disk: the cause with the file after the heading.
    if (!written && tellUser)
      WarnOfUnkeptSettings(msg::M_SETTINGS_NOT_WRITTEN, WriteFaultText((UserConfigFolder() / "Z5.ini").string()));
  }
  if (frame_ && loaded(appParams_.get())) SaveFrameGeometry(*frame_);
}

void ZelkoApp::DeleteServices() {
  clockPanel_.reset();
  if (gameManager_) gameManager_->SetDeviceMatchSetup(nullptr);
  deviceMatch_.reset();
  if (engineHooks_) engineHooks_->SetDeviceManager(nullptr);
  if (tournament_) tournament_->AttachDevices(nullptr);
  Delete("DeviceManager", devices_);
  if (TheDumpWindow()) {
    Record("delete DumpWindow");
    DeleteDumpWindow();
  }
  if (feedback_) {
    CurrentServices().progress = previousProgress_;
    feedback_.reset();
  }
  Delete("PrintLayout", print_);
  if (messageLog_) messageLog_->CloseAll();
  Delete("MessageLog", messageLog_);
  Delete("Tutor", tutor_);
  SetTheBitmapManager(nullptr);
  Delete("BitmapManager", bitmaps_);
  Delete("TextFormats1", textFormats1_);
  RemoveRatedGames();
  if (gameManager_) gameManager_->SetTournamentRunner(nullptr);
  Delete("TournamentController", tournament_);
  if (gameEngine_) gameEngine_->Attach(nullptr);
  if (engineHooks_) engineHooks_->SetGameManager(nullptr), engineHooks_->SetSettingsSync(nullptr);
  InstallTacticsQuiz(nullptr, nullptr);
  if (gameWindow_) gameWindow_->DetachGame();
  Delete("GameManager", gameManager_);
  gameEngine_.reset();
  if (CurrentEngineViews().coach == programCoach_.get()) CurrentEngineViews().coach = nullptr;
  if (programCoach_) programCoach_->SetLive(nullptr);
  programCoach_.reset();
  liveCommentator_.reset();
  Delete("TestSetRunner", testSets_);
  testSetView_.reset();
  testSetDatabase_.reset();
  CurrentHooks().currentWindow = nullptr;
  current_ = nullptr;
  CurrentHooks().dbWindow = nullptr;
  Delete("DBWindow", dbWindow_);
  CurrentHooks().gameWindow = nullptr;
  Delete("GameWindow", gameWindow_);
  services_->SetMainFrame(nullptr);
  Delete("AppWindow", frame_);
  DeleteEngineManager();
  if (databases_) SetCurrentDatabaseManager(nullptr);
  Delete("DatabaseManager", databases_);
  services_->SetSettings(nullptr);
  Delete("AppParams", appParams_);
  Delete("PlayingParams", playing_);
  Delete("AnalysisParams", analysis_);
  Delete("BlunderCheckParams", blunderCheck_);
  Delete("CorrAnalParams", corrAnal_);
  UseTreeBookSettings(nullptr);
  Delete("TreeParams", tree_);
  loaded_.clear();
  if (chatterMade_) {
    Record("delete Chatter");
    Coach().DeleteChatter();
    chatterMade_ = false;
  }
  if (soundEffectsMade_) {
    Record("delete SoundEffects");
    Coach().DeleteSoundEffects();
    soundEffectsMade_ = false;
  }
  if (musicPlayerMade_) {
    Record("delete MusicPlayer");
    Coach().DeleteMusicPlayer();
    musicPlayerMade_ = false;
  }
  Delete("StopAccelerator", stopKey_);
  services_->SetTexts(nullptr);
  Delete("MessageFile", texts_);
  if (ecoTable_) SetCurrentEcoTable(nullptr);
  Delete("EcoTable", ecoTable_);
  Delete("OpeningNames", openingNames_);
  Delete("TextFormats2", textFormats2_);
  Unplace("Marker");
  Delete("EloList", eloList_);
  if (soundManagerMade_) {
    Record("delete SoundManager");
    Coach().ShutdownSound();
    soundManagerMade_ = false;
  }
  Delete("VideoPlayer", videoPlayer_);
  Delete("EngineProbe", probe_);
  if (d3Settings_) d3::SetTheD3Settings(nullptr);
  Delete("D3Settings", d3Settings_);
  SetThePieceSets(nullptr);
  Delete("PieceSetCache", pieceSets_);
  InstallDelayedCall(nullptr);
  Delete("DelayedCall", delayedCall_);
  Delete("RandomGenerator", random_);
}

void ZelkoApp::Pump() {
  if (options_.pump) {
    options_.pump();
    return;
  }
  // Waits for events, but never longer than a short while.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(20);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool ZelkoApp::PrepareClose() {
  if (askingResult_) return false;  // the close waits for the answer to its question
  if (closePrepared_) return true;
  const bool jobRunning = jobs_ && jobs_->IsProcessRunning();
  // An unfinished game of the user's gets its result first, while the engine still
  // holds its evaluation and the user can still go back to the game: Cancel leaves the
  // program as it was, engines loaded and the game going on. A game that this close
  // cuts off, and a program that the session ends, are asked nothing; a close that
  // waits for a job or an engine wait to end asks when it comes back.
  if (gameManager_ && !terminationRequested_ && !closeCutOffJob_ && !jobRunning && EngineWaitDepth() == 0) {
    askingResult_ = true;
    const bool settled = gameManager_->SettleResultBeforeExit();
    askingResult_ = false;
    if (!settled) {
      ApplicationFlags().quitRequested = 0;
      if (closeRetry_) closeRetry_->stop();
      return false;
    }
  }
  dbWindowDue_ = false;  // a closing program makes no more windows
  // From here on every engine wait ends at once, before it looks at anything else.
  ApplicationFlags().quitRequested = 1;
  // A long job (a tournament, a match, an analysis) or a wait of engine control runs
  // below this close, inside the event loop, and holds engines and engine objects:
  // the job ends first, as its stop ends it, and the engines are released once the
  // program is back in its own loop.
  if (jobRunning || EngineWaitDepth() > 0) {
    if (jobRunning && !jobs_->StopRequested()) jobs_->StopProcess();
    // The game that the stop cuts off is kept as it stands, without a result.
    if (jobRunning) closeCutOffJob_ = true;
    if (!closeRetry_) {
      closeRetry_ = std::make_unique<QTimer>();
      QObject::connect(closeRetry_.get(), &QTimer::timeout, [this] {
        if (closePrepared_ || !frame_ || !frame_->isVisible()) return closeRetry_->stop();
        if (QApplication::activeModalWidget() == nullptr) frame_->close();
      });
      closeRetry_->start(kTerminationTickMs);
    }
    return false;
  }
  closePrepared_ = true;
  if (closeRetry_) closeRetry_->stop();
  {
    WaitCursor wait;
    if (devices_) Game().CloseDevices();
    if (engines_) {
      Game().SaveEngineSetup();
      Game().ReleaseAllEngines();
    }
    if (Game().HasEngineTable()) {
      // Engines end through their reports; give up after the wait's own deadline.
      const uint64_t start = Clock().TicksMs();
      while (!Game().AllEnginesGone() && Clock().TicksMs() - start <= kCloseWaitMs) Pump();
    }
  }
  return true;
}

void ZelkoApp::FrameClosed() {
  // Only the application's own loop is ended: a loop of the caller's ends by itself,
  // and an exit asked for outside QApplication::exec would end every later modal loop
  // at once.
  if (inApplicationLoop_) QCoreApplication::exit(0);
}

void ZelkoApp::RemoveMessageHook() { QObject::disconnect(displayHook_); }

// ---- services of the GUI thread ----

QWidget* ZelkoApp::CurrentWorkWindow() { return current_; }
QWidget* ZelkoApp::MainFrame() { return frame_.get(); }

void ZelkoApp::SetGameRefreshFlag() {
  if (gameWindow_) gameWindow_->refreshOnActivate = true;
}

int64_t ZelkoApp::PhysicalMemoryKb() {
  return options_.physicalMemoryKb.value_or(ReadMemoryInfo().totalKb);
}

int64_t ZelkoApp::FreeMemoryKb() { return ReadMemoryInfo().availableKb; }

ReportInbox& ZelkoApp::Inbox() { return inbox_->Inbox(); }

void ZelkoApp::OnDisplayChange(QSize size) {
  if (!loopRunning_ || !appParams_) return;
  if (size.width() == appParams_->screenWidth) return;
  appParams_->screenWidth = static_cast<int16_t>(size.width());
  displayClass_ = DisplayClassForWidth(size.width());
  GameHost().DisplayChanged(displayClass_);
  if (gameWindow_) gameWindow_->Repaint();
  if (frame_) frame_->show();
  for (WorkWindowFrame* window : {gameWindow_.get(), dbWindow_.get()})
    if (window) window->setGeometry(QRect(QPoint(0, 0), size));
}

void ZelkoApp::OnPlaybackNotice() {
  Coach().SoundManagerNotice();
  Coach().MusicPlayerNotice();
}

void ZelkoApp::ShowGameWindow() {
  if (!gameWindow_) return;
  current_ = gameWindow_.get();
  CurrentHooks().currentWindow = current_;
  gameWindow_->raise();
  // The keys go to the window in front, as when the frame is activated.
  gameWindow_->setFocus(Qt::OtherFocusReason);
  guiPriority_ = "normal";
}

WorkWindowFrame* ZelkoApp::DBWindow() {
  MakeDueDBWindow();
  return dbWindow_.get();
}

void ZelkoApp::ShowDBWindow() {
  MakeDueDBWindow();
  if (!dbWindow_) return;
  // Current first: the keys follow the current window (see AppWindow).
  current_ = dbWindow_.get();
  CurrentHooks().currentWindow = current_;
  dbWindow_->raise();
  dbWindow_->setFocus(Qt::OtherFocusReason);
  if (playing_ && playing_->highPriority) guiPriority_ = "highest";
}

void ZelkoApp::ShowStatusMessage(std::string_view text) {
  if (current_ && current_ == gameWindow_.get())
    gameWindow_->ShowStatusText(text);
  else if (dbWindow_)
    dbWindow_->ShowStatusText(text);
}

void ZelkoApp::RefreshDatabaseList(std::string_view database) {
  if (dbWindow_) dbWindow_->RefreshIfShowing(database);
}

void ZelkoApp::SetWorkWindowsFlag(uint8_t value) {
  if (!loopRunning_) return;
  for (WorkWindowFrame* window : {gameWindow_.get(), dbWindow_.get()})
    if (window) window->workFlag = value;
}

void ZelkoApp::PauseCallback() {
  if (loopRunning_) WaitMs(500);
}

void ZelkoApp::ShowLastError() { ErrorBox(std::strerror(errno)); }

void ZelkoApp::ErrorBoxEx(std::string_view text, int32_t) { ErrorBox(text); }

bool ZelkoApp::ShowSystemInfo() {
  SysInfoSources sources;
  sources.memoryKb = PhysicalMemoryKb();
  if (tree_) sources.factLearn = tree_->factLearn;
  return ::zh::ShowSystemInfo(frame_.get(), SysInfo(sources));
}

int ZelkoApp::GetProcessorCount() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ZelkoApp::ShowClockPanel(const QString& value, QWidget* window) {
  if (!clockPanel_ && ClockPanelMaker()) {
    clockPanel_ = ClockPanelMaker()(window ? window : current_, appParams_ ? appParams_->timesFontName : "", 16);
    if (clockPanel_) clockPanel_->Widget()->show();
  }
  if (clockPanel_) clockPanel_->ShowValue(value);
}

void ZelkoApp::SetClockPanelValues(int32_t first, int32_t second) {
  if (clockPanel_) clockPanel_->SetValues(first, second);
}

int32_t ZelkoApp::CloseClockPanel() {
  if (!clockPanel_) return 0;
  const int32_t result = clockPanel_->End();
  clockPanel_.reset();
  return result;
}

void ZelkoApp::OpenHomePage() {
  // The program's own about page, in German for language 1, else in English.
  const bool german = appParams_ && appParams_->language == 1;
  std::string folder = zh::HelpFolder(programFolder_ + "/data", german ? "ZK_D.HLP" : "ZK_E.HLP");
  ShowHelpFile(folder + "/about.html");
}

}  // namespace zh
