// A long job of the database window from the program's start-up: the mate training
// over a database of drawn games, which it goes through without an engine. Its
// progress counts the games gone through, and the database window gets its buttons
// back when the job ends while the user has the game window in front.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QObject>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ui/feedback_dialog.h"
#include "app/ui/message_log.h"
#include "core/services.h"
#include "dbwindow/ui/db_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "shell/long_jobs.h"
#include "widgets/touch_box.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

constexpr int kDrawnGames = 4;

fs::path WriteDrawnGames(const fs::path& folder) {
  const fs::path pgn = folder / "draws.pgn";
  std::ofstream out(pgn);
  for (int i = 1; i <= kDrawnGames; ++i)
    out << "[Event \"Club\"]\n[Round \"" << i << "\"]\n[White \"Adams\"]\n[Black \"Brown\"]\n"
        << "[Result \"1/2-1/2\"]\n\n1. e4 e5 2. Nf3 Nc6 1/2-1/2\n\n";
  return pgn;
}

// What the progress dialog shows: "n=..." and the percentage.
std::string Shown() {
  auto* feedback = dynamic_cast<FeedbackService*>(&Progress());
  FeedBackDialog* dialog = feedback ? feedback->Current() : nullptr;
  if (dialog == nullptr) return "no dialog";
  return dialog->Count().text().toStdString() + " " + dialog->Percent().text().toStdString();
}

TEST(ProgramDbJob, MateTrainingCountsItsGamesAndTheDatabaseWindowKeepsItsButtons) {
  ProgramDbFixture f;
  const fs::path base = f.config.folder / "draws";
  CopyIntoHeaderSet(f.services, WriteDrawnGames(f.config.folder.path()), base);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, base.string() + ".tqh", false);
    app.ShowDBWindow();
    DumpWindow* dump = TheDumpWindow();
    ASSERT_NE(dump, nullptr);
    // The generator names each drawn game in the dump window before it steps past it.
    std::vector<std::string> shownAt;
    bool jobBarShown = false;
    const QMetaObject::Connection watch =
        QObject::connect(&dump->Lines(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int, int last) {
          const QString line = dump->Lines().Line(last);
          if (!line.contains(QStringLiteral("DRAW: "))) return;
          shownAt.push_back(Shown());
          if (line.endsWith(QStringLiteral("DRAW: 1"))) {
            jobBarShown = !window.ButtonBar().isVisibleTo(&window);
            // The user brings the game window to the front while the job runs.
            QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
          }
        });
    f.services.numberAnswers = {1};
    QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier | Qt::ShiftModifier);
    QObject::disconnect(watch);

    ASSERT_EQ(shownAt.size(), static_cast<size_t>(kDrawnGames));
    // Before game g the bar shows the g - 1 games gone through, never a full bar.
    EXPECT_EQ(shownAt[1], "n=1 25%");
    EXPECT_EQ(shownAt[3], "n=3 75%");
    EXPECT_TRUE(jobBarShown) << "the job's bar stands in the database window while it runs";
    EXPECT_EQ(app.CurrentWorkWindow(), static_cast<QWidget*>(app.GameWindow())) << "the game window came to the front";
    EXPECT_FALSE(app.Jobs().IsProcessRunning());
    EXPECT_TRUE(window.ButtonBar().isVisibleTo(&window)) << "the database window's buttons are back";
  });
}

}  // namespace
}  // namespace zh::test
