// The engine tournament dialog's rules, driven through the tournament's own dialog
// step: which edits start the tournament afresh, refused participants, the game-count
// line and the next-game button, the hash bounds, a rating list that cannot be read
// and a full table.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>
#include <functional>

#include "app_ui/qt_app.h"
#include "core/temp_dir.h"
#include "engines/engine_table.h"
#include "engines/hash_memory.h"
#include "engines/ui/clock_dialogs.h"
#include "engines/ui/participant_dialog.h"
#include "support/recording_services.h"
#include "tournament/crosstable_events.h"
#include "tournament/elo_rating_list.h"
#include "tournament/engine_tournament.h"
#include "tournament/ui/engine_tournament_dialog.h"
#include "tournament_windows/window_support.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// Drives the real tournament dialog without a user. The fixture puts a ScriptedDialog into the
// TournamentContext, so RunDialog ends up in its Run, which opens the modal, lets the test's act
// work the controls and copies the result back when the dialog is accepted. Dialogs opened from
// inside act are answered by handlers that must be queued with OnNextModal before the click that
// opens them. Message boxes and number prompts land in RecordingServices, whose recorded calls the
// tests compare as text.
constexpr uint64_t kPhysicalKb = 1'000'000;

// The dialog over the test's links; `act` plays the user's part, then OK.
class ScriptedDialog : public TournamentDialog {
 public:
  int Run(EngineTournament& copy, bool& modified) override {
    ModalENGTOURN dialog(nullptr, links);
    dialog.SetTournament(copy);
    // Queued before exec, which blocks until the dialog closes.
    OnNextModal<ModalENGTOURN>([this](ModalENGTOURN& d) {
      if (act) act(d);
      // An act that called reject has already hidden the dialog; accepting it here regardless
      // would turn the user's Cancel into OK.
      if (d.isVisible()) d.accept();
    });
    const int code = dialog.exec();
    // Zero is Qt's code for a rejected dialog: copy and modified stay untouched.
    if (code == 0) return 0;
    dialog.GetTournament(copy);
    modified = dialog.Modified();
    return code;
  }
  TournamentDialogLinks links;
  // May be empty, which merely confirms the dialog. It stays set after a run, so a second
  // RunDialog repeats it unless the test assigns another.
  std::function<void(ModalENGTOURN&)> act;
};

EngineSpec Engine(const std::string& title) {
  EngineSpec entry;
  entry.path = title + ".eng";
  entry.title = entry.name = title;
  // The rating list test relies on this value to show that no rating was replaced.
  entry.elo = 2100;
  return entry;
}

// The participant dialog answered with a module and a title (and a hash when given).
void AnswerParticipant(const std::string& title, int hash = 0) {
  // Captures by value, since the handler runs after this function has returned.
  OnNextModal<ModalENGSPEC>([=](ModalENGSPEC& d) {
    EngineSpec shown;
    d.GetSpec(shown);
    // An edited participant keeps its module path and name; an empty path, as when adding, is
    // filled in, so "Gamma" gets Gamma.eng.
    if (shown.path.empty()) shown.path = title + ".eng", shown.name = title;
    d.SetSpec(shown);
    d.ControlAs<QLineEdit>(ControlKind::Edit, 1)->setText(QString::fromStdString(title));
    // Zero leaves the hash field as the dialog shows it.
    if (hash) d.ControlAs<QSpinBox>(ControlKind::NumberField, 1)->setValue(hash);
    d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
  });
}

class TournamentDialogTest : public ::testing::Test {
 protected:
  TournamentDialogTest() {
    TestApp();
    LoadEnglishMessages(services);
    // The links hold plain pointers to fixture members; table and ratings are declared before
    // dialog and so outlive it.
    dialog.links.table = &table;
    dialog.links.enginesFolder = dir.Path().string();
    dialog.links.physicalKb = kPhysicalKb;
    dialog.links.userName = "Hugo Human";
    dialog.links.ratings = &ratings;
    dialog.links.ratingFile = dir.Path();  // a folder: the list cannot be read
    context.dialog = &dialog;
  }

  // A tournament of two engines whose schedule was written.
  std::unique_ptr<EngineTournament> Written() {
    auto t = std::make_unique<EngineTournament>(dir.Path() / "t.trn", context);
    EXPECT_TRUE(t->AddParticipant(Engine("Alpha")) && t->AddParticipant(Engine("Beta")));
    // Set by hand after the participants are in, in place of writing a real schedule. The tests
    // read 1 as schedule kept and 0 as started afresh.
    t->created = 1;
    return t;
  }

  bool Warned(const std::string& text) const {
    // Compares the whole recorded call, so text must be the complete message without its
    // "WarningBox: " prefix.
    for (const std::string& call : services.calls)
      if (call == "WarningBox: " + text) return true;
    return false;
  }

  RecordingServices services;
  TempDir dir;
  EngineTable table{kPhysicalKb};
  EloRatingList ratings;
  ScriptedDialog dialog;
  TournamentContext context;
};

TEST_F(TournamentDialogTest, OnlyAddingOrRemovingParticipantsStartsAfresh) {
  struct Case {
    const char* edit;
    std::function<void(ModalENGTOURN&)> act;
    bool afresh;
  };
  const Case cases[] = {
      {"edit a participant's hash",
       [](ModalENGTOURN& d) {
         AnswerParticipant("Alpha", 2048);
         d.Participants()->setCurrentRow(0);
         d.ButtonAt(ModalENGTOURN::kEdit)->click();
       },
       false},
      {"blitz clock",
       [](ModalENGTOURN& d) {
         OnNextModal<ModalDialogBLITZ_CLOCK>([](ModalDialogBLITZ_CLOCK& c) {
           c.Field(0)->setValue(3);
           c.accept();
         });
         d.ButtonAt(ModalENGTOURN::kBlitzClock)->click();
       },
       false},
      {"add an engine",
       [](ModalENGTOURN& d) {
         AnswerParticipant("Gamma");
         d.ButtonAt(ModalENGTOURN::kAddEngine)->click();
       },
       true},
      {"remove one",
       [](ModalENGTOURN& d) {
         d.Participants()->setCurrentRow(1);
         d.ButtonAt(ModalENGTOURN::kRemove)->click();
       },
       true},
  };
  for (const Case& c : cases) {
    // The recorder is shared by all cases: without this, the removal case would pass on the
    // warning left by the added engine.
    services.calls.clear();
    auto t = Written();
    dialog.act = c.act;
    EXPECT_TRUE(t->RunDialog()) << c.edit;
    EXPECT_EQ(t->created, c.afresh ? 0 : 1) << c.edit;
    EXPECT_EQ(Warned("Tournament modified, starting afresh."), c.afresh) << c.edit;
  }
  // What the edits did: the hash and the clock of the kept copies.
  auto t = Written();
  // Both harmless edits in a single run, this time checking the values that come back.
  dialog.act = [](ModalENGTOURN& d) {
    AnswerParticipant("Alpha", 2048);
    d.Participants()->setCurrentRow(0);
    d.ButtonAt(ModalENGTOURN::kEdit)->click();
    OnNextModal<ModalDialogBLITZ_CLOCK>([](ModalDialogBLITZ_CLOCK& c) {
      c.Field(0)->setValue(3);
      c.accept();
    });
    d.ButtonAt(ModalENGTOURN::kBlitzClock)->click();
  };
  ASSERT_TRUE(t->RunDialog());
  EXPECT_EQ(t->participants[0].hash, 2048);
  // Time counts hundredths of a second: 3 minutes are 3 * 60 * 100 = 18000.
  EXPECT_EQ(t->blitz[0].Time, 3 * 60 * 100);
  EXPECT_EQ(t->timeControlType, 0);
  // Cancel keeps everything.
  dialog.act = [](ModalENGTOURN& d) {
    d.ButtonAt(ModalENGTOURN::kRemove)->click();
    d.reject();
  };
  // Run returned before GetTournament, so the removal made in the dialog never reached t.
  EXPECT_FALSE(t->RunDialog());
  EXPECT_EQ(t->count, 2);
}

TEST_F(TournamentDialogTest, ADuplicateTitleIsRefusedAndTheListStays) {
  auto t = Written();
  // Both start at values the checks below reject, so an act that never ran cannot pass.
  int rows = -1;
  bool modified = true;
  dialog.act = [&](ModalENGTOURN& d) {
    AnswerParticipant("Beta");
    d.ButtonAt(ModalENGTOURN::kAddEngine)->click();
    rows = d.Participants()->count();
    modified = d.Modified();
  };
  // The dialog is still confirmed after the refusal, so created staying 1 also shows that OK
  // without a change keeps the schedule.
  ASSERT_TRUE(t->RunDialog());
  EXPECT_TRUE(Warned("Engine exists already"));
  EXPECT_EQ(rows, 2);
  EXPECT_FALSE(modified);
  EXPECT_EQ(t->created, 1);
}

TEST_F(TournamentDialogTest, TheGameCountFollowsTypeAndCyclesAndTheNextGameNeedsAHuman) {
  auto t = Written();
  ASSERT_TRUE(t->AddParticipant(Engine("Gamma")) && t->AddParticipant(Engine("Delta")));
  std::vector<QString> lines;
  std::vector<bool> nextGame;
  dialog.act = [&](ModalENGTOURN& d) {
    lines.push_back(d.GameCountLine()->text());
    d.Cycles()->setValue(2);
    lines.push_back(d.GameCountLine()->text());
    d.Gauntlet()->click();
    lines.push_back(d.GameCountLine()->text());
    nextGame.push_back(d.ButtonAt(ModalENGTOURN::kNextGame)->isEnabled());
    d.ButtonAt(ModalENGTOURN::kAddHuman)->click();
    nextGame.push_back(d.ButtonAt(ModalENGTOURN::kNextGame)->isEnabled());
    lines.push_back(d.GameCountLine()->text());
    // Rows count from 0: after four engines, the human is row 4.
    d.Participants()->setCurrentRow(4);
    d.ButtonAt(ModalENGTOURN::kRemove)->click();
    nextGame.push_back(d.ButtonAt(ModalENGTOURN::kNextGame)->isEnabled());
    EXPECT_TRUE(d.ButtonAt(ModalENGTOURN::kNextGame)->text().endsWith(" (^Sh-H)"));
  };
  ASSERT_TRUE(t->RunDialog());
  // Round robin of four: 6 a cycle; a gauntlet: 3 a cycle; five with the human: 4.
  EXPECT_EQ(lines, (std::vector<QString>{"6 games", "12 games", "6 games", "8 games"}));
  // Before the human is added, with the human, and after the removal.
  EXPECT_EQ(nextGame, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(t->type, EngineTournament::kGauntlet);
  EXPECT_EQ(t->cycles, 2);
}

TEST_F(TournamentDialogTest, TheHashSizeIsAskedWithinItsBoundsAndGoesToEveryEngine) {
  auto t = Written();
  services.numberAnswers = {2048};
  dialog.act = [](ModalENGTOURN& d) {
    // The human joins before the hash is set, so the test can tell engines from all participants.
    d.ButtonAt(ModalENGTOURN::kAddHuman)->click();
    d.ButtonAt(ModalENGTOURN::kHash)->click();
  };
  ASSERT_TRUE(t->RunDialog());
  const auto asked = services.CallsStartingWith("AskNumber");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "AskNumber: HashSize (kB) [4096, 1024.." + std::to_string(ParticipantHashMaxKb(kPhysicalKb)) + "]");
  // Pins the bound to a literal, because the expected prompt above is computed with the same
  // function and would follow any change in it.
  EXPECT_EQ(ParticipantHashMaxKb(kPhysicalKb), 800'000);
  EXPECT_EQ(t->participants[0].hash, 2048);
  EXPECT_EQ(t->participants[1].hash, 2048);
  EXPECT_EQ(t->participants[2].hash, EngineTournament::kHashKb);  // the human's stays
}

TEST_F(TournamentDialogTest, AnUnreadableRatingListAndAFullTableChangeNothing) {
  auto t = Written();
  std::vector<bool> addButtons;
  dialog.act = [&](ModalENGTOURN& d) {
    d.ButtonAt(ModalENGTOURN::kEloList)->click();
    // Fills the working copy directly up to 49: from two participants, i runs from 2 to 48 and
    // adds 47, with titles E2 to E48 that clash with nothing. A failing ASSERT_TRUE here leaves
    // just the lambda, not the test.
    for (int i = d.Working().count; i < EngineTournament::kMaxParticipants - 1; ++i)
      ASSERT_TRUE(d.Working().AddParticipant(Engine("E" + std::to_string(i))));
    // The additions bypassed the buttons, so the dialog is given its own working copy again to
    // bring its controls up to date.
    d.SetTournament(d.Working());
    addButtons.push_back(d.ButtonAt(ModalENGTOURN::kAddEngine)->isEnabled());
    d.ButtonAt(ModalENGTOURN::kAddHuman)->click();  // the fiftieth
    addButtons.push_back(d.ButtonAt(ModalENGTOURN::kAddEngine)->isEnabled());
    addButtons.push_back(d.ButtonAt(ModalENGTOURN::kAddHuman)->isEnabled());
  };
  ASSERT_TRUE(t->RunDialog());
  EXPECT_EQ(services.CallsStartingWith("ErrorBox").size(), 1u);
  EXPECT_EQ(t->participants[0].elo, 2100);
  EXPECT_EQ(t->participants[1].elo, 2100);
  // One free place still allows an engine; once the human takes it, both add buttons are disabled.
  EXPECT_EQ(addButtons, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(t->count, EngineTournament::kMaxParticipants);
  EXPECT_FALSE(Warned("Engine exists already"));
}

}  // namespace
}  // namespace zh::test
