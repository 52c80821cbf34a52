// The program always closes: after the commands of a recorded run that used to leave it
// answering every close with "Engine busy, cannot close" (the engine-engine match
// dialog, whose second engine object is offered the benchmark's engine too), the engine
// still answers and the close ends the program with the settings written.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <QDialog>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/ui/work_window_frame.h"
#include "engines/chess_engine.h"
#include "engines/engine_pool.h"
#include "engines/search_params.h"
#include "engines/time_control.h"
#include "gamewindow/close_protocol.h"
#include "gamewindow/ui/tq_work_window.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/message_ids.h"
#include "tournament/ui/tournament_commands.h"
#include "core/services.h"
#include "core/toolbox/profile_file.h"

namespace zh::test {
namespace {

TEST(ProgramClose, AfterTheMatchDialogAndTheBenchmarkTheEngineAnswersAndTheProgramCloses) {
  ProgramPlay p;
  InstallEngineTournaments();
  p.Run([&] {
    // Alt+C: the engine-engine match dialog, left with Escape.
    OnNextModal([](QWidget& modal) { modal.close(); });
    p.Key(Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(EnginePool::Current()->Count(), 2);  // the dialog's second engine object stays
    // Ctrl+Shift+M: the benchmark, which loads its engine afresh and offers it to every
    // engine object; left with Escape, which loads it again.
    OnNextModal([](QWidget& modal) { modal.close(); });
    p.Key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(p.Wait([&] { return p.engine->GetActiveInstance() != nullptr; }, std::chrono::seconds(30)));
    const SearchParams quick{2, 99, kLevelFixedDepth, 1, kNoSlot, 0, 0, 1};
    p.engine->SetSearchParams(quick);
    p.engine->GameParams = quick;
    p.Key(Qt::Key_N, Qt::ControlModifier);
    p.Drag("e2", "e4");
    EXPECT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 2 && !p.game->IsEngineToMove(); },
                       std::chrono::seconds(30)));
    EXPECT_FALSE(p.engine->Searching);
    EXPECT_FALSE(p.engine->SearchRunning());
    EXPECT_TRUE(p.services.CallsStartingWith("ErrorBox").empty());
  });
  // Run() has closed the frame as the user does and seen the program end with 0; the
  // settings went to the user's folder on the way, with the level played last.
  EXPECT_TRUE(p.services.CallsStartingWith("ErrorBox").empty());
  ProfileFile saved;
  ASSERT_TRUE(saved.Open(std::filesystem::path(p.config.folder.path()) / "zelkohome" / "Z5.ini"));
  saved.SelectGroup("Search");
  EXPECT_EQ(saved.ReadText("SearchType"), std::to_string(kLevelFixedDepth));
}

// The engine module's own answer to "do you search?" (Eng4): what its search thread does.
class ModuleSearching {
 public:
  explicit ModuleSearching(const std::filesystem::path& path) {
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library_ != nullptr) eng4_ = reinterpret_cast<int32_t (*)()>(dlsym(library_, "Eng4"));
  }
  ~ModuleSearching() {
    if (library_ != nullptr) dlclose(library_);
  }
  ModuleSearching(const ModuleSearching&) = delete;
  ModuleSearching& operator=(const ModuleSearching&) = delete;
  bool Known() const { return eng4_ != nullptr; }
  bool operator()() const { return eng4_ != nullptr && eng4_() != 0; }

 private:
  void* library_ = nullptr;
  int32_t (*eng4_)() = nullptr;
};

// Boxes and dialogs that hold the clock while the engine thinks on its own time or on
// the user's: once each has gone, the close's question (does a search run?) has the
// answer of the engine's search thread, and a close while it runs stops the engine
// (Alt+F4) with "Engine busy, cannot close" and leaves nothing running.
TEST(ProgramClose, AfterABoxThatHeldTheClockTheCloseAnswersAsTheEngineThreadDoes) {
  // The game window is the program's first work window, as at a real start, also when
  // a program ran before in this process.
  TQWorkWindow::ResetWindowCount();
  ProgramPlay p;
  p.Run([&] {
    ASSERT_TRUE(p.Wait([&] { return p.engine->GetActiveInstance() != nullptr; }, std::chrono::seconds(30)));
    ModuleSearching module(std::filesystem::path(p.config.folder.path()) / "Engines" / "ZelkoHome2.eng");
    ASSERT_TRUE(module.Known());
    // The engine to move after 1.e4 on a minute a move, or the user to move after its
    // answer (a second a move) while it thinks on the user's time.
    const auto thinking = [&](bool ponders) {
      // The level of the levels dialog's "time per move", as it applies it.
      const TimePeriod perMove{ponders ? 100 : 6000, 0, 1, 2};
      p.engine->SetSearchParams(SearchParams{3, 99, kLevelAverageTime, 1, kNoSlot, 0, ponders ? uint8_t{1} : uint8_t{0}, 1});
      p.engine->SetTimeControl(&perMove, kUserControl);
      p.engine->GameParams = p.engine->Params;
      p.Key(Qt::Key_N, Qt::ControlModifier);
      p.Drag("e2", "e4");
      if (ponders) {
        ASSERT_TRUE(p.WaitForPly(2));
      }
      ASSERT_TRUE(p.Wait([&] { return module() && (!ponders || p.engine->Pondering); }, std::chrono::seconds(30)));
    };
    // Under a modal dialog the engine's reports come in for a moment first.
    const auto underDialog = [&](bool accept) {
      OnNextModal([&p, accept](QWidget& modal) {
        for (int i = 0; i < 50; ++i) p.Step();
        if (auto* dialog = qobject_cast<QDialog*>(&modal)) accept ? dialog->accept() : dialog->reject();
      });
    };
    struct Row {
      const char* name;
      bool ponders;
      std::function<void()> box;
      bool runsAfter;
    };
    const Row rows[] = {
        {"the levels dialog cancelled while the engine thinks", false, [&] {
           underDialog(false);
           p.Key(Qt::Key_V, Qt::ControlModifier);
         }, true},
        {"the levels dialog confirmed while the engine thinks", false, [&] {
           underDialog(true);
           p.Key(Qt::Key_V, Qt::ControlModifier);
         }, true},
        {"Not your move (F2) while the engine thinks", false, [&] { p.Key(Qt::Key_F2); }, true},
        {"the levels dialog cancelled while the engine ponders", true, [&] {
           underDialog(false);
           p.Key(Qt::Key_V, Qt::ControlModifier);
         }, true},
        {"the levels dialog confirmed while the engine ponders", true, [&] {
           underDialog(true);
           p.Key(Qt::Key_V, Qt::ControlModifier);
         }, false},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      thinking(row.ponders);
      if (::testing::Test::HasFatalFailure()) return;
      const int ply = p.game->Cursor().Ply();
      row.box();
      // The close asks what the engine object knows; the thread decides.
      EXPECT_TRUE(p.Wait([&] { return p.engine->SearchRunning() == row.runsAfter && module() == row.runsAfter; },
                         std::chrono::seconds(20)))
          << "the engine object " << p.engine->SearchRunning() << ", the thread " << module();
      if (!row.runsAfter) continue;
      // A close of its own, not a second one after an earlier row's.
      p.services.ticks += kSecondCloseMs + 1;
      const size_t busy = p.services.CallsStartingWith("ErrorBox: " + GetMessageText(msg::M_ENGINE_BUSY_CANNOT_CLOSE)).size();
      p.Key(Qt::Key_F4, Qt::AltModifier);
      ASSERT_TRUE(p.app->Frame()->isVisible());
      EXPECT_EQ(p.services.CallsStartingWith("ErrorBox: " + GetMessageText(msg::M_ENGINE_BUSY_CANNOT_CLOSE)).size(),
                busy + 1);
      // The engine's own search plays what it found; thinking on the user's time ends.
      EXPECT_TRUE(p.Wait([&] { return !p.engine->SearchRunning() && !module(); }, std::chrono::seconds(20)));
      EXPECT_EQ(p.game->Cursor().Ply(), row.ponders ? ply : ply + 1);
      p.services.ticks += kSecondCloseMs + 1;
    }
  });
}

}  // namespace
}  // namespace zh::test
