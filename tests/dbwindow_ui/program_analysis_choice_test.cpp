// The analysis button of the database window in the running program: a choice of two
// between the full analysis and the blunder check, answered through the dialog's own
// buttons; each choice opens its job's dialog, Cancel opens none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/ui/blunder_dialog.h"
#include "analysis/ui/game_analysis_dialog.h"
#include "shell/message_ids.h"
#include "app/ui/small_dialogs.h"
#include "core/services.h"
#include "dbwindow_dialogs/dialog_support.h"
#include "dbwindow_ui/db_window_support.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

constexpr int kAnalysisButton = 28;

// What the user met: the choice dialog's title, texts and preset button, and the job
// dialog that came up after it (its class, "" for none).
struct Answered {
  std::string title, first, second;
  int preset = 0;
  std::string jobDialog;
  bool done = false;
};

// Watches for a modal dialog other than the choice until the click has been handled;
// the first one is noted and cancelled with its Cancel button.
void WatchForJobDialog(std::shared_ptr<Answered> answered) {
  QTimer::singleShot(1, [answered] {
    if (answered->done) return;
    auto* dialog = qobject_cast<ResourceDialog*>(QApplication::activeModalWidget());
    if (!dialog || qobject_cast<ModalDialogCHOICE_OF_TWO*>(dialog)) return WatchForJobDialog(answered);
    answered->jobDialog = dialog->metaObject()->className();
    Click(dialog->ControlAs<QWidget>(ControlKind::CancelButton, 1));
  });
}

// Clicks the analysis button and answers the choice with its buttons: 1, 2, or 0 for
// Cancel.
Answered ChooseAnalysis(DBWindow& window, int choice) {
  using Choice = ModalDialogCHOICE_OF_TWO;
  auto answered = std::make_shared<Answered>();
  OnNextModal<Choice>([answered, choice](Choice& d) {
    answered->title = d.windowTitle().toStdString();
    auto* first = d.ControlAs<QRadioButton>(ControlKind::RadioButton, 1);
    auto* second = d.ControlAs<QRadioButton>(ControlKind::RadioButton, 2);
    answered->first = first->text().toStdString();
    answered->second = second->text().toStdString();
    answered->preset = first->isChecked() ? 1 : second->isChecked() ? 2 : 0;
    WatchForJobDialog(answered);
    if (choice == 0) return Click(d.ControlAs<QWidget>(ControlKind::CancelButton, 1));
    Click(choice == 1 ? static_cast<QWidget*>(first) : second);
    Click(d.ControlAs<QWidget>(ControlKind::OkButton, 1));
  });
  EXPECT_TRUE(ClickButton(window.ButtonBar(), kAnalysisButton));
  answered->done = true;
  return *answered;
}

TEST(ProgramAnalysisChoice, TheAnalysisButtonOffersBothJobsAndCanBeCancelled) {
  ConfigFolder config;
  RecordingServices services;
  const fs::path pgn = config.folder / "eco.pgn";
  WriteNumberedEco(pgn);
  const AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
  RunWithDatabaseWindow(options, services, [&](ZelkoApp& app, DBWindow& window) {
    app.ShowDBWindow();
    services.fileDialogAnswers = {Chosen(pgn, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    window.List()->GoToRow(4);
    ASSERT_EQ(window.List()->GetSelection(), std::vector<int32_t>{5});

    const struct {
      int choice;
      const char* jobDialog;
    } cases[] = {{1, "zh::ModalDialogANALYSIS"}, {2, "zh::ModalBLUNDER"}, {0, ""}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.choice);
      const Answered answered = ChooseAnalysis(window, c.choice);
      EXPECT_EQ(answered.title, GetMessageText(msg::M_DB_ANALYSIS_KIND));
      EXPECT_EQ(answered.first, GetMessageText(msg::M_DB_FULL_ANALYSIS));
      EXPECT_EQ(answered.second, GetMessageTextPlain(msg::M_BLUNDER_CHECK_TITLE));
      EXPECT_EQ(answered.preset, 1);
      EXPECT_EQ(answered.jobDialog, c.jobDialog);
    }
    // No yes/no question on the way, and the games stay as they were.
    EXPECT_TRUE(services.CallsStartingWith("AskYesNo").empty()) << ::testing::PrintToString(services.calls);
    EXPECT_EQ(window.GetDatabase()->GetCount(), kEcoGames);
  });
}

}  // namespace
}  // namespace zh::test
