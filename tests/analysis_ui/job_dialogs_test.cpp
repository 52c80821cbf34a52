// The analysis jobs' dialogs made alone with the program's texts: what each shows for
// its settings, how its controls tie together, what OK stores and that Cancel stores
// nothing; and a grab of each with all its texts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "analysis/testsets/test_set_models.h"
#include "analysis/ui/blunder_dialog.h"
#include "analysis/ui/comparative_dialog.h"
#include "analysis/ui/corr_analysis_dialog.h"
#include "analysis/ui/game_analysis_dialog.h"
#include "analysis/ui/test_set_dialogs.h"
#include "analysis/analysis_dialog_model.h"
#include "analysis/jobs/blunder_dialog_model.h"
#include "analysis/jobs/corr_analysis_dialog_model.h"
#include "analysis/analysis_params.h"
#include "shell/app_params.h"
#include "shell/message_file.h"
#include "app/temp_folder.h"
#include "app_ui/qt_app.h"
#include "core/services.h"
#include "analysis_ui/analysis_ui_support.h"
#include "support/recording_services.h"
#include "support/test_paths.h"
#include "widgets/help_viewer.h"

namespace zh::test {
namespace {

// Fetches a control by kind and id. The expectation is the non-fatal kind because a function that
// returns a value cannot use gtest's ASSERT macros. A missing control therefore has its kind and
// id printed, and the caller still receives the null pointer.
template <class T>
T* Get(const ResourceDialog& d, ControlKind kind, int id) {
  T* control = d.ControlAs<T>(kind, id);
  EXPECT_NE(control, nullptr) << static_cast<int>(kind) << " " << id;
  return control;
}
// Ids count separately for each control kind: in the analysis dialog, 3 names a radio button, a
// number field and a fixed text. These shorthands fix the kind, so a bare id is unambiguous at the
// call.
QRadioButton* Radio(const ResourceDialog& d, int id) { return Get<QRadioButton>(d, ControlKind::RadioButton, id); }
QCheckBox* Check(const ResourceDialog& d, int id) { return Get<QCheckBox>(d, ControlKind::CheckBox, id); }
QSpinBox* Number(const ResourceDialog& d, int id) { return Get<QSpinBox>(d, ControlKind::NumberField, id); }
QPushButton* Push(const ResourceDialog& d, int id) { return Get<QPushButton>(d, ControlKind::PushButton, id); }
QWidget* Ok(const ResourceDialog& d) { return d.Control(ControlKind::OkButton, 1); }
// Clicks near the left edge at half height, where the indicator of a radio button or check box
// sits. The widget's centre may lie to the right of a short label, outside the area the button
// reacts to. A real mouse event is also ignored by a disabled button, which some tests rely on.
void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2)); }

class JobDialogs : public ::testing::Test {
 protected:
  JobDialogs() { TestApp(); }
  RecordingServices services_;
  // The order of these members matters: installed_ keeps the address of texts_, and guard_ is
  // built from installed_. Destruction runs in reverse, so the guard goes before the texts it
  // refers to.
  ShellTexts texts_{ZH_DATA_DIR, 0};
  Services installed_ = [this] {
    Services s;
    s.texts = &texts_;
    return s;
  }();
  ScopedServices guard_{installed_};
  TempFolder folder_;
};

// The analysis dialog from either window.
TEST_F(JobDialogs, AnalysisShowsStartMoveOrReplaceByItsWindow) {
  // The same steps run for both windows, with the expectations phrased in terms of fromDatabase.
  // The game window offers the start move, the database window the choice between radio buttons 3
  // and 9.
  for (const bool fromDatabase : {false, true}) {
    AnalysisParams params;
    params.internalShort = 12;
    params.replace = true;
    bool checked = false;
    // The action must be queued before the dialog is run, since the run blocks until the dialog
    // closes. The captured locals are still alive then, and the action has to end with accept or
    // reject or the run would never return.
    OnNextDialog<ModalDialogANALYSIS>([&](ModalDialogANALYSIS& d) {
      EXPECT_EQ(Radio(d, 3)->isEnabled(), fromDatabase);
      EXPECT_EQ(Radio(d, 9)->isEnabled(), fromDatabase);
      EXPECT_EQ(Number(d, 3)->isHidden(), fromDatabase);
      EXPECT_EQ(d.Control(ControlKind::FixedText, 3)->isEnabled(), !fromDatabase);
      if (!fromDatabase) {
        EXPECT_EQ(Number(d, 3)->value(), 12);
      }
      // Radio 9 turns replace off. From the game window it is disabled, so the click does nothing
      // and replace stays true. From the database window the click counts and false is stored.
      Click(Radio(d, 9));
      // Expectations inside the action say nothing if it never runs; this flag makes that case
      // fail too.
      checked = true;
      d.accept();
    });
    EXPECT_TRUE(RunAnalysisDialog(nullptr, params, fromDatabase));
    EXPECT_TRUE(checked);
    // Only the database window's choice is stored.
    EXPECT_EQ(params.replace, !fromDatabase);
  }
}

TEST_F(JobDialogs, AnalysisReferenceFollowsThePathAndTheBrowseButton) {
  const std::string reference = folder_ / "ref.TQH";
  // The file has to exist, since the check box depends on it. The temporary stream closes at the
  // end of the statement, so the byte is on disk before the dialog looks.
  std::ofstream(reference) << "x";
  AnalysisParams params;
  params.reference = true;
  // A reference is asked for but its file does not exist, so check box 4 must open disabled and
  // unchecked despite the setting.
  params.referencePath = folder_ / "missing.TQH";
  FileDialogAnswer chosen;
  chosen.ok = true;
  chosen.path = reference;
  // The browse button takes its answer from this queue instead of opening a real file dialog.
  services_.fileDialogAnswers.push_back(chosen);
  // Both flags start at the opposite of what is expected, so an action that never ran cannot pass.
  bool before = true, after = false;
  OnNextDialog<ModalDialogANALYSIS>([&](ModalDialogANALYSIS& d) {
    before = Check(d, 4)->isEnabled() || Check(d, 4)->isChecked();
    Click(Push(d, 1));
    after = Check(d, 4)->isEnabled() && Check(d, 4)->isChecked();
    d.accept();
  });
  ASSERT_TRUE(RunAnalysisDialog(nullptr, params, false));
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_TRUE(params.reference);
  EXPECT_EQ(params.referencePath, reference);
  ASSERT_EQ(services_.fileDialogRequests.size(), 1u);
  const FileDialogRequest& request = services_.fileDialogRequests[0];
  // A fatal check, because the next line indexes the third filter, the one that joins both file
  // patterns.
  ASSERT_EQ(request.filters.size(), 3u);
  EXPECT_EQ(request.filters[2].second, "*.TQH;*.TQF");
}

TEST_F(JobDialogs, AnalysisStoresTheLeastThresholdAndKeepsAnUnknownSides) {
  struct Case {
    int16_t sides;
    int click;  // radio id, 0 for none: 4 "white" (0), 5 "black" (1)
    int threshold;
    int16_t endSides;
    int16_t endThreshold;
  };
  // In the first case side code 7 belongs to no radio button and none is clicked, so 7 is stored
  // again, while threshold 2 is raised to the least value, 3. In the second, radio 8 replaces 7
  // with 32 and threshold 40 is kept as it is.
  for (const Case c : {Case{7, 0, 2, 7, 3}, Case{7, 8, 40, 32, 40}, Case{2, 4, 3, 0, 3}, Case{2, 5, 3, 1, 3},
                       Case{16, 0, 0, 16, 3}}) {
    AnalysisParams params;
    params.sides = c.sides;
    bool anyChecked = true;
    OnNextDialog<ModalDialogANALYSIS>([&](ModalDialogANALYSIS& d) {
      anyChecked = false;
      // Read before the click below, which would itself check a button. The loop covers radio
      // buttons 4 to 8, the five side choices.
      for (int id = 4; id <= 8; ++id) anyChecked |= Radio(d, id)->isChecked();
      if (c.click) Click(Radio(d, c.click));
      Number(d, 2)->setValue(c.threshold);
      d.accept();
    });
    ASSERT_TRUE(RunAnalysisDialog(nullptr, params, false));
    // Codes 2 and 16 have a button of their own; 7 opens with none checked.
    EXPECT_EQ(anyChecked, c.sides == 2 || c.sides == 16) << c.sides;
    EXPECT_EQ(params.sides, c.endSides) << c.sides;
    EXPECT_EQ(params.threshold, c.endThreshold) << c.threshold;
  }
}

TEST_F(JobDialogs, BlunderBoxesFollowTheRulesAndOneFieldShows) {
  BlunderCheckParams params;
  params.doPly = false;
  params.eraseAnnos = false;
  params.variations = true;
  params.mainline = true;
  OnNextDialog<ModalBLUNDER>([&](ModalBLUNDER& d) {
    // With doPly false, number field 1 shows and field 2 is hidden. Choosing radio 6 swaps them,
    // so one of the two is in sight at a time.
    EXPECT_FALSE(Number(d, 1)->isHidden());
    EXPECT_TRUE(Number(d, 2)->isHidden());
    Click(Radio(d, 6));  // by depth
    EXPECT_TRUE(Number(d, 1)->isHidden());
    EXPECT_FALSE(Number(d, 2)->isHidden());
    Number(d, 2)->setValue(12);
    EXPECT_FALSE(Radio(d, 9)->isEnabled());
    // Erasing the annotations switches the variations off, while the main line stays on.
    Click(Check(d, ModalBLUNDER::kEraseAnnos));
    EXPECT_FALSE(Check(d, ModalBLUNDER::kVariations)->isChecked());
    EXPECT_TRUE(Check(d, ModalBLUNDER::kMainline)->isChecked());
    // With erase on and variations off, switching the main line off would leave nothing to check.
    // The dialog therefore turns variations on again and drops erase.
    Click(Check(d, ModalBLUNDER::kMainline));  // off: variations on, erase off
    EXPECT_TRUE(Check(d, ModalBLUNDER::kVariations)->isChecked());
    EXPECT_FALSE(Check(d, ModalBLUNDER::kEraseAnnos)->isChecked());
    // The boxes now stand at main line off, variations on, erase off. This click turns erase on,
    // variations off and the main line on again, which is the state the stored settings are
    // compared with below.
    Click(Check(d, ModalBLUNDER::kEraseAnnos));
    Number(d, 3)->setValue(60);
    d.accept();
  });
  ASSERT_TRUE(RunBlunderCheckDialog(nullptr, params, false));
  EXPECT_TRUE(params.doPly);
  EXPECT_EQ(params.plyDepth, 12);
  EXPECT_EQ(params.thresh, 60);
  EXPECT_TRUE(params.eraseAnnos);
  EXPECT_FALSE(params.variations);
  EXPECT_TRUE(params.mainline);
}

// A scripted engine selection: each call hands out the next name.
struct ScriptedChooser {
  std::vector<std::string> names;
  size_t next = 0;
  bool operator()(QWidget*, EngineSpec& participant) {
    // Once the names run out it reports a cancelled selection and leaves the participant
    // untouched.
    if (next >= names.size()) return false;
    participant.name = participant.title = names[next++];
    participant.path = participant.name + ".eng";
    return true;
  }
};

TEST_F(JobDialogs, ComparativeListAddsRemovesAndWritesTheFixedValues) {
  BlunderCheckParams params;
  // These four settings start at values the comparative analysis must overwrite: after OK the
  // threshold is 0 and text, variations and training are all off.
  params.thresh = 77;
  params.variations = true;
  params.text = true;
  params.training = true;
  ScriptedChooser chooser{{"First", "Second", "Changed"}};
  QStringList lines;
  bool emptyStart = false, removeFirst = false, noSelection = false;
  OnNextDialog<ModalCOMPARATIVE>([&](ModalCOMPARATIVE& d) {
    auto* list = Get<QListWidget>(d, ControlKind::ListBox, 1);
    emptyStart = !Ok(d)->isEnabled();
    Click(Push(d, ModalCOMPARATIVE::kRemove));  // nothing selected: nothing happens
    Click(Push(d, ModalCOMPARATIVE::kChange));
    // The list is still empty, and chooser.next at 0 shows that Change without a selection did not
    // even ask for an engine.
    noSelection = list->count() == 0 && chooser.next == 0;
    Click(Push(d, ModalCOMPARATIVE::kAdd));
    Click(Push(d, ModalCOMPARATIVE::kAdd));
    Click(Push(d, ModalCOMPARATIVE::kAdd));
    // The list holds First, Second and Changed. Removing row 1 takes out Second, and the selection
    // moves to row 0 instead of vanishing.
    list->setCurrentRow(1);
    Click(Push(d, ModalCOMPARATIVE::kRemove));
    removeFirst = list->currentRow() == 0;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    EXPECT_TRUE(Ok(d)->isEnabled());
    Click(Check(d, 1));  // node counts
    d.accept();
  });
  // Passed by reference because std::function would otherwise keep a copy of the chooser, and the
  // count read inside the action would stay at 0.
  ASSERT_TRUE(RunComparativeAnalysisDialog(nullptr, params, false, std::ref(chooser)));
  EXPECT_TRUE(emptyStart);
  EXPECT_TRUE(noSelection);
  EXPECT_TRUE(removeFirst);
  // The chooser sets no hash size, so the 4096kB comes from the participant as the dialog hands it
  // out.
  EXPECT_EQ(lines, QStringList({"First (4096kB)", "Changed (4096kB)"}));
  EXPECT_EQ(params.nEngines, 2u);
  // The engines are stored without a gap: after Second is removed, Changed moves up to index 1.
  EXPECT_EQ(params.engines[1].name, "Changed");
  EXPECT_TRUE(params.writeNodes);
  EXPECT_EQ(params.thresh, 0);
  EXPECT_FALSE(params.text);
  EXPECT_TRUE(params.mainline);
  EXPECT_FALSE(params.variations);
  EXPECT_TRUE(params.writeFullVar);
  EXPECT_FALSE(params.training);
}

TEST_F(JobDialogs, ComparativeRefusesAFiftyFirstEngineAndRemovesToAnEmptyList) {
  BlunderCheckParams params;
  ScriptedChooser chooser;
  // One name more than the list takes, so the last Add is refused by the dialog's limit and not by
  // a chooser that has run dry.
  for (int i = 0; i < 51; ++i) chooser.names.push_back("E" + std::to_string(i));
  int count = 0;
  bool startWhenEmpty = true;
  OnNextDialog<ModalCOMPARATIVE>([&](ModalCOMPARATIVE& d) {
    for (int i = 0; i < 51; ++i) Click(Push(d, ModalCOMPARATIVE::kAdd));
    count = d.Engines().Count();
    // Remove does nothing without a selection, so emptying the list in a loop ends only if a row
    // stays selected after each removal. That makes the loop a test of the selection as well.
    auto* list = Get<QListWidget>(d, ControlKind::ListBox, 1);
    while (list->count() > 0) Click(Push(d, ModalCOMPARATIVE::kRemove));
    startWhenEmpty = Ok(d)->isEnabled();
    d.reject();
  });
  EXPECT_FALSE(RunComparativeAnalysisDialog(nullptr, params, false, std::ref(chooser)));
  EXPECT_EQ(count, 50);
  EXPECT_FALSE(startWhenEmpty);
  EXPECT_EQ(params.nEngines, 0u);
}

// The fields that share a label stand in its row, beside it: none stands alone without
// a word of what it holds.
TEST_F(JobDialogs, CorrespondenceFieldsStandInTheRowOfTheirLabel) {
  CorrAnalParams params;
  CorrAnalysisDialogModel model;
  model.Fill(params);
  ModalCORRANAL d(nullptr, model);
  // The dialog must be shown first, because the layout gives the controls their final places only
  // then.
  d.show();
  // Positions are mapped into the dialog's coordinates so that controls with different parents can
  // be compared.
  const auto centre = [&](const QWidget* w) { return w->mapTo(&d, w->rect().center()); };
  const auto labelOf = [&](int id) { return Get<QLabel>(d, ControlKind::FixedText, id); };
  // The first id of each group is also the id of the label the group shares.
  const std::vector<std::vector<int>> groups = {
      {ModalCORRANAL::kBranch1, ModalCORRANAL::kBranch2, ModalCORRANAL::kBranch3},
      {ModalCORRANAL::kExtraTime, ModalCORRANAL::kExtraPly}};
  for (const std::vector<int>& group : groups) {
    const QLabel* label = labelOf(group.front());
    ASSERT_NE(label, nullptr);
    // Holds the right edge of whatever stands before the next field, the label at first and then
    // the previous field. Each field has to begin at or after it, which rules out overlaps and a
    // wrong order.
    int left = label->mapTo(&d, QPoint(label->width(), 0)).x();
    for (const int id : group) {
      const QSpinBox* field = Number(d, id);
      // Centres are compared, not top edges, since a label and a number field differ in height;
      // two pixels allow for rounding.
      EXPECT_NEAR(centre(field).y(), centre(label).y(), 2) << id;
      EXPECT_GE(field->mapTo(&d, QPoint(0, 0)).x(), left) << id;
      left = field->mapTo(&d, QPoint(field->width(), 0)).x();
    }
  }
  d.hide();
}

TEST_F(JobDialogs, CorrespondenceSideByTheCheckedButtonAndExtraPlyStored) {
  struct Case {
    int radio;  // 3 white, 4 black, 5 both
    int16_t side;
  };
  // The settings start with side 2, so the first case clicks the button that is already checked
  // and must keep 2. The others must change it to 0 and 1.
  for (const Case c : {Case{5, 2}, Case{3, 0}, Case{4, 1}}) {
    CorrAnalParams params;
    params.side = 2;
    OnNextDialog<ModalCORRANAL>([&](ModalCORRANAL& d) {
      Click(Radio(d, c.radio));
      Number(d, ModalCORRANAL::kExtraPly)->setValue(5);
      Number(d, ModalCORRANAL::kBranch1)->setValue(3);
      Number(d, ModalCORRANAL::kAhead)->setValue(2);
      // The depth radio is chosen before its field is filled; together they give doPly true and
      // plyDepth 10.
      Click(Radio(d, 2));  // by depth
      Number(d, 2)->setValue(10);
      d.accept();
    });
    ASSERT_TRUE(RunCorrAnalysisDialog(nullptr, params));
    EXPECT_EQ(params.side, c.side);
    EXPECT_EQ(params.extraPly, 5);
    EXPECT_EQ(params.branch1, 3);
    EXPECT_EQ(params.nAhead, 2);
    EXPECT_TRUE(params.doPly);
    EXPECT_EQ(params.plyDepth, 10);
  }
}

TEST_F(JobDialogs, TestSetProposesTheNextPositionWithinTheGames) {
  struct Case {
    int32_t testPos, games, first;
  };
  // The proposal is the stored position plus one while that stays within the games, and otherwise
  // 1. With 16 games, 15 gives 16, but 16 and 40 both start again at 1.
  for (const Case c : {Case{0, 16, 1}, Case{5, 16, 6}, Case{15, 16, 16}, Case{16, 16, 1}, Case{40, 16, 1}}) {
    AppParams params{ShellEnvironment{}};
    params.testPos = c.testPos;
    TestSetDialogModel model(params, "sixteen.tqh", c.games, "Engine", 65536);
    ModalTESTSET dialog(nullptr, model);
    QSpinBox* first = Number(dialog, ModalTESTSET::kFirstPosition);
    EXPECT_EQ(first->value(), c.first) << c.testPos;
    EXPECT_EQ(first->maximum(), c.games);
  }
}

TEST_F(JobDialogs, TestSetResultsButtonClosesAsCancelAndOkTakesTheFields) {
  AppParams params{ShellEnvironment{}};
  // The size is in kilobytes: 65536 / 1024 gives the 64MB in the proposed result name. The
  // apostrophe in the engine's name is there to show that the proposal replaces it with a
  // backquote.
  TestSetDialogModel model(params, "sixteen.tqh", 16, "Eng'ine", 65536);
  {
    ModalTESTSET dialog(nullptr, model);
    EXPECT_EQ(dialog.windowTitle(), "Engine test set: sixteen.tqh");
    EXPECT_TRUE(Get<QLineEdit>(dialog, ControlKind::Edit, 1)->text().startsWith("Eng`ine-64MB"));
    // Push button 1 closes the dialog by itself, so the action needs no accept or reject; Choose
    // tells this ending apart from OK.
    OnNextDialog<ModalTESTSET>([](ModalTESTSET& d) { Click(Push(d, 1)); });
    EXPECT_EQ(dialog.Choose(), TestSetChoice::kShowResults);
  }
  // A second dialog on the same model, built after the first is gone, shows that OK writes the
  // fields back into the model.
  ModalTESTSET dialog(nullptr, model);
  OnNextDialog<ModalTESTSET>([](ModalTESTSET& d) {
    Number(d, ModalTESTSET::kTime)->setValue(7);
    Get<QLineEdit>(d, ControlKind::Edit, 1)->setText("Mine");
    d.accept();
  });
  EXPECT_EQ(dialog.Choose(), TestSetChoice::kOk);
  EXPECT_EQ(model.testTime, 7);
  EXPECT_EQ(model.resultName, "Mine");
}

// Cancel in each dialog leaves every setting as it was.
TEST_F(JobDialogs, CancelChangesNoSetting) {
  AnalysisParams analysis;
  // Lies below the 3 that OK would store as the least threshold, so even a mere correction of the
  // value on Cancel would show.
  analysis.threshold = 1;
  AnalysisParams analysisBefore = analysis;
  OnNextDialog<ModalDialogANALYSIS>([](ModalDialogANALYSIS& d) {
    Number(d, 1)->setValue(99);
    Click(Radio(d, 8));
    d.reject();
  });
  EXPECT_FALSE(RunAnalysisDialog(nullptr, analysis, false));
  EXPECT_EQ(analysis.threshold, analysisBefore.threshold);
  EXPECT_EQ(analysis.plyDepth, analysisBefore.plyDepth);
  EXPECT_EQ(analysis.sides, analysisBefore.sides);

  BlunderCheckParams blunder;
  const BlunderCheckParams blunderBefore = blunder;
  OnNextDialog<ModalBLUNDER>([](ModalBLUNDER& d) {
    Click(Check(d, ModalBLUNDER::kEraseAnnos));
    Number(d, 3)->setValue(1);
    d.reject();
  });
  EXPECT_FALSE(RunBlunderCheckDialog(nullptr, blunder, false));
  ScriptedChooser chooser{{"One"}};
  // Runs on the same settings as the cancelled blunder check, so the comparisons below cover both
  // dialogs. An engine is added before the rejection, yet nEngines must stay 0.
  OnNextDialog<ModalCOMPARATIVE>([](ModalCOMPARATIVE& d) {
    Click(Push(d, ModalCOMPARATIVE::kAdd));
    d.reject();
  });
  EXPECT_FALSE(RunComparativeAnalysisDialog(nullptr, blunder, false, std::ref(chooser)));
  EXPECT_EQ(blunder.eraseAnnos, blunderBefore.eraseAnnos);
  EXPECT_EQ(blunder.thresh, blunderBefore.thresh);
  EXPECT_EQ(blunder.nEngines, 0u);

  CorrAnalParams corr;
  OnNextDialog<ModalCORRANAL>([](ModalCORRANAL& d) {
    Number(d, ModalCORRANAL::kExtraPly)->setValue(9);
    d.reject();
  });
  EXPECT_FALSE(RunCorrAnalysisDialog(nullptr, corr));
  EXPECT_EQ(corr.extraPly, CorrAnalParams().extraPly);
}

// Every text a dialog shows, '&' markers removed.
QString AllTexts(const QWidget& d) {
  // Each text is preceded by a bar, so that the end of one and the start of the next cannot
  // together form a wording that no control shows.
  QString all = d.windowTitle();
  for (QWidget* w : d.findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<QLabel*>(w)) all += "|" + l->text();
    // Push buttons, radio buttons and check boxes all derive from QAbstractButton, so one cast
    // covers them. Contents of edit and number fields are not collected.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) all += "|" + b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) all += "|" + g->title();
    if (auto* list = qobject_cast<QListWidget*>(w))
      for (int i = 0; i < list->count(); ++i) all += "|" + list->item(i)->text();
  }
  return all.remove('&');
}

TEST_F(JobDialogs, GrabsShowEveryTextAndNoneBorrowed) {
  AppParams app{ShellEnvironment{}};
  AnalysisParams analysis;
  BlunderCheckParams blunder;
  CorrAnalParams corr;
  TestSetDialogModel testSet(app, "sixteen.tqh", 16, "Engine", 65536);
  ResultColumns columns;
  TestResult entry;
  entry.name = "Engine-64MB";
  entry.time = 3;
  columns.Add(1, {entry});
  const TestResultsModel results(columns);
  AnalysisDialogModel analysisModel(analysis, false);
  BlunderDialogModel blunderModel(blunder, false);
  CorrAnalysisDialogModel corrModel;
  corrModel.Fill(corr);
  // Declared after the models, so the dialogs are destroyed before the models they were built on.
  std::vector<std::unique_ptr<ResourceDialog>> dialogs;
  dialogs.push_back(std::make_unique<ModalDialogANALYSIS>(nullptr, analysisModel));
  dialogs.push_back(std::make_unique<ModalBLUNDER>(nullptr, blunderModel));
  dialogs.push_back(std::make_unique<ModalCOMPARATIVE>(nullptr, blunder, false, nullptr));
  dialogs.push_back(std::make_unique<ModalCORRANAL>(nullptr, corrModel));
  dialogs.push_back(std::make_unique<ModalTESTSET>(nullptr, testSet));
  dialogs.push_back(std::make_unique<ModalTESTRESULTS>(nullptr, results));
  // Entry i belongs to dialogs[i]; a dialog added or moved above needs the same change here.
  const std::vector<QStringList> wanted = {
      {"Full-game analysis", "White", "Both sides", "The loser's moves", "Seconds per position", "Browse...",
       "Start at move"},
      {"Blunder check", "Time", "Depth", "Blunder threshold", "Erase the annotations", "Check the variations"},
      {"Comparative analysis", "Add...", "Remove", "Change...", "Write the node counts", "Engines"},
      {"Correspondence analysis", "Candidates at levels 1, 2, 3", "Levels ahead", "Black", "Both sides"},
      {"Engine test set: sixteen.tqh", "Time per position", "Result name", "First position", "Results..."},
      {"Test set results", "Engine-64MB", "Delete", "Delete all", "Copy table"}};
  // The dialogs at the smallest and the largest font of the screen classes.
  for (const int pointSize : {8, 12}) {
    // The same dialog objects serve both font sizes, so the second pass also checks that an
    // already laid out dialog adapts to a larger font.
    for (size_t i = 0; i < dialogs.size(); ++i) {
      ResourceDialog& d = *dialogs[i];
      QFont font = d.font();
      font.setPointSize(pointSize);
      d.setFont(font);
      d.show();
      const QImage grab = d.grab().toImage();
      EXPECT_FALSE(grab.isNull());
      // A grab narrower than the size hint would mean the layout had been squeezed below the width
      // its texts ask for at this font.
      EXPECT_GE(grab.width(), d.sizeHint().width());
      const QString all = AllTexts(d);
      for (const QString& text : wanted[i]) EXPECT_TRUE(all.contains(text)) << i << " " << text.toStdString();
      // Wordings that belong to none of these six dialogs; finding one means a control took its
      // text from the wrong place.
      for (const char* foreign : {"NOTEXT", "Time over", "Hint depth", "Always show the second language"})
        EXPECT_FALSE(all.contains(foreign)) << i << " " << foreign;
      d.hide();
    }
  }
}

// The blunder check and the comparative analysis share their help id: F1 in either
// shows one page that names the two and the controls of each.
TEST_F(JobDialogs, F1InTheBlunderCheckAndTheComparativeAnalysisShowsAPageForBoth) {
  const std::filesystem::path folder =
      std::filesystem::path(test_paths::Get(test_paths::kSourceDir)) / "data" / "help" / "ZK_E";
  SetHelpPagesFolder(folder.string());
  InstallHelpKey();
  BlunderCheckParams blunder;
  BlunderDialogModel blunderModel(blunder, false);
  ModalBLUNDER check(nullptr, blunderModel);
  ModalCOMPARATIVE comparative(nullptr, blunder, false, nullptr);
  const std::vector<std::pair<ResourceDialog*, QStringList>> cases = {
      {&check, {"Blunder threshold", "Check the main line", "Check the variations", "Training questions"}},
      {&comparative, {"Comparative analysis", "Engines", "Add...", "Change...", "Remove", "Write the node counts"}}};
  for (const auto& [dialog, controls] : cases) {
    dialog->show();
    // The key goes to the dialog itself, and the handler installed above has to find the page from
    // there.
    QTest::keyClick(dialog, Qt::Key_F1);
    HelpWindow* help = CurrentHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->Browser().documentTitle(), "Blunder check and comparative analysis");
    const QString page = help->Browser().toPlainText();
    for (const QString& control : controls) EXPECT_TRUE(page.contains(control)) << control.toStdString();
    // Removes the window before the next round, so the second dialog's F1 has to bring up a help
    // window of its own and cannot pass on the first one's.
    delete help;
    dialog->hide();
  }
  // The folder is set for the whole process, so it is cleared again for the tests that follow.
  SetHelpPagesFolder({});
  EXPECT_TRUE(services_.CallsStartingWith("ErrorBox").empty());
}

}  // namespace
}  // namespace zh::test
