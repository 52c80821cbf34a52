// The database window from the program's start-up, as the keyboard and the status line
// meet the user around its jobs: a key build stopped at its progress dialog, a stopped
// copy and a stopped search leave the status line as it stands between jobs, and Ctrl+C
// looks the game window's game up in the openings key wherever the keys are inside the
// window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "app/ui/feedback_dialog.h"
#include "core/services.h"
#include "database/file_database.h"
#include "dbwindow/ui/key_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "gamewindow/ui/centered_text.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// Presses Stop at the job's progress dialog the first time its figures read `stopAt`
// (as a click of the user's, handled when the job next lets events run).
class StopAt : public QObject {
 public:
  explicit StopAt(std::string stopAt) : stopAt_(std::move(stopAt)) { qApp->installEventFilter(this); }
  ~StopAt() override { qApp->removeEventFilter(this); }
  bool pressed = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (pressed || event->type() != QEvent::Paint) return false;
    auto* feedback = dynamic_cast<FeedbackService*>(&Progress());
    FeedBackDialog* dialog = feedback ? feedback->Current() : nullptr;
    if (dialog == nullptr || dialog->Count().text().toStdString() != stopAt_) return false;
    pressed = true;
    QPushButton* stop = &dialog->StopButton();
    QMetaObject::invokeMethod(
        stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); }, Qt::QueuedConnection);
    return false;
  }

 private:
  std::string stopAt_;
};

std::string StatusOf(DBWindow& window) { return window.StatusLine().Text().toStdString(); }

// Key, copy and search, each stopped part way: afterwards the status line names the
// shown database, as it does while no job runs, not the stopped job's words.
TEST(ProgramDbWindowAfterJobs, AStoppedJobLeavesTheStatusLineAsBetweenJobs) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "eco.pgn";
  const fs::path base = f.config.folder / "eco";
  const fs::path target = f.config.folder / "target";
  WriteNumberedEco(pgn);
  CopyIntoHeaderSet(f.services, pgn, base);
  const std::string tqh = base.string() + ".tqh";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    QTest::keyClick(app.GameWindow(), Qt::Key_F12);
    ASSERT_EQ(app.CurrentWorkWindow(), &window);
    f.services.fileDialogAnswers = {Chosen(target, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    f.Open(window, tqh, false);
    ASSERT_EQ(StatusOf(window), tqh);
    {
      StopAt stop("n=1000");
      QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
      ASSERT_TRUE(stop.pressed);
    }
    EXPECT_EQ(StatusOf(window), tqh) << "after the stopped key";
    {
      StopAt stop("n=1000");
      QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
      ASSERT_TRUE(stop.pressed);
    }
    EXPECT_EQ(StatusOf(window), tqh) << "after the stopped Classify";
    {
      StopAt stop("n=1000");
      window.List()->SelectAll();
      f.services.fileDialogAnswers = {Chosen(target.string() + ".tqh", 1, "*.TQH")};
      QTest::keyClick(&window, Qt::Key_F5);
      ASSERT_TRUE(stop.pressed);
    }
    EXPECT_EQ(StatusOf(window), tqh) << "after the stopped copy";
  });
}

// Ctrl+C, sent to the screen as the user's key: after F12, with the keys on the list,
// on the button bar clicked before and on the window itself, it shows the openings key
// at the game window's game; a field of the window where text is typed keeps it.
TEST(ProgramDbWindowAfterJobs, CtrlCShowsTheKeyAtTheGameWhereverTheKeysAreInTheWindow) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "eco.pgn";
  const fs::path base = f.config.folder / "eco";
  WriteNumberedEco(pgn);
  CopyIntoHeaderSet(f.services, pgn, base);
  const std::string tqh = base.string() + ".tqh";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.Frame()));
    QWindow* const screen = app.Frame()->windowHandle();
    ASSERT_NE(screen, nullptr);
    QTest::keyClick(screen, Qt::Key_F12);
    ASSERT_EQ(app.CurrentWorkWindow(), &window);
    f.services.fileDialogAnswers = {Chosen(tqh, 1, "*.TQH")};
    QTest::keyClick(screen, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    // The key made once; the games list again, a game loaded with Load, F12 back.
    QTest::keyClick(screen, Qt::Key_K, Qt::ControlModifier);
    ASSERT_NE(dynamic_cast<KeyListWindow*>(window.List()), nullptr);
    QTest::keyClick(screen, Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(dynamic_cast<KeyListWindow*>(window.List()), nullptr);
    QTest::keyClick(screen, Qt::Key_Down);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 23));
    ASSERT_EQ(app.CurrentWorkWindow(), app.GameWindow());

    struct Case {
      const char* where;
      std::function<void()> focus;
    } cases[] = {
        {"after F12", [] {}},
        {"on the list", [&] { window.List()->setFocus(); }},
        {"on the button bar", [&] { window.ButtonBar().setFocus(); }},
        {"on the window", [&] { window.setFocus(); }},
        {"after a key stopped at its progress dialog", [&] {
           // The key gone, Key makes it anew and is stopped.
           window.GetDatabase()->AsFileDatabase()->CloseKey(KeyListWindow::kOpeningsKind);
           for (const char* ext : {".cko", ".cpo"}) fs::remove(base.string() + ext);
           StopAt stop("n=1000");
           QTest::keyClick(screen, Qt::Key_K, Qt::ControlModifier);
           EXPECT_TRUE(stop.pressed);
         }},
        {"nowhere", [] {
           if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
         }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.where);
      if (app.CurrentWorkWindow() != &window) QTest::keyClick(screen, Qt::Key_F12);
      ASSERT_EQ(app.CurrentWorkWindow(), &window);
      QTest::keyClick(screen, Qt::Key_L, Qt::ControlModifier);
      ASSERT_EQ(dynamic_cast<KeyListWindow*>(window.List()), nullptr);
      c.focus();
      QApplication::processEvents();
      QTest::keyClick(screen, Qt::Key_C, Qt::ControlModifier);
      EXPECT_NE(dynamic_cast<KeyListWindow*>(window.List()), nullptr)
          << "keys at " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    }
  });
}

}  // namespace
}  // namespace zh::test
