/*
 * Shows the settings of a correspondence analysis and reads them back through one model.
 * RunCorrAnalysisDialog fills the model from the parameters, the constructor copies it into
 * controls, and after OK ToModel and WriteBack make the way back. The seven number fields are
 * handled by position, so kFields, the value array, the Field ids and ToModel must all keep the
 * same order.
 */
#include "analysis/ui/corr_analysis_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "analysis/jobs/corr_analysis_dialog_model.h"
#include "analysis/analysis_params.h"
#include "shell/message_ids.h"

namespace zh {
namespace {

// Each number field after the first two: its label's text (0: none) and its largest value.
struct FieldText {
  int text;
  int max;
};
// Entry i belongs to control id kBranch1 + i. The limits also protect ToModel's casts: all but the
// sixth value go into int16_t, and only that one may reach INT_MAX.
constexpr std::array<FieldText, 7> kFields = {{{msg::M_CORR_BRANCHES, 64},
                                              {0, 64},
                                              {0, 64},
                                              {msg::M_CORR_AHEAD, 99},
                                              {msg::M_CORR_WINDOW, INT16_MAX},
                                              {msg::M_CORR_EXTRA, INT_MAX},
                                              {0, INT16_MAX}}};

}  // namespace

ModalCORRANAL::ModalCORRANAL(QWidget* parent, const CorrAnalysisDialogModel& model)
    : JobDialog(parent, kResourceId, kHelpId, msg::M_CORR_ANALYSIS_TITLE) {
  auto* layout = new QVBoxLayout(this);
  timeOrDepth_ = AddTimeOrDepth(layout, 1, 1, 2, model.byDepth, model.time, model.plyDepth);
  const int values[7] = {model.branch1, model.branch2, model.branch3, model.nAhead,
                         model.nWindow, model.extraTime, model.extraPly};
  // A field without a label of its own stands beside the one before it, in the row of
  // the label they share ("Candidates at levels 1, 2, 3": three fields in one row).
  QHBoxLayout* row = nullptr;
  // Field 0 (id 3) opens a row, and 1 and 2 have no text and join it. Fields 3, 4 and 5 open a row
  // each, and field 6 (id 9) joins that of field 5.
  for (size_t i = 0; i < fields_.size(); ++i) {
    const int id = kBranch1 + static_cast<int>(i);
    if (row == nullptr || kFields[i].text != 0) {
      row = new QHBoxLayout;
      layout->addLayout(row);
    }
    fields_[i] = AddNumber(row, id, id, kFields[i].text, values[i], kFields[i].max);
  }
  // Three flags become one button index and the first one set wins: false, true, true gives 1.
  // With none set, -1 leaves all the buttons clear.
  const int checked = model.sideChecked[0] ? 0 : model.sideChecked[1] ? 1 : model.sideChecked[2] ? 2 : -1;
  QGroupBox* sides = AddGroup(layout, 1, msg::M_ANALYSIS_SIDES_GROUP);
  side_ = AddRadios(sides->layout(), {{3, msg::M_WHITE}, {4, msg::M_BLACK}, {5, msg::M_SIDES_BOTH}}, checked);
  layout->addWidget(MakeStandardButtons());
}

void ModalCORRANAL::ToModel(CorrAnalysisDialogModel& model) const {
  model.byDepth = timeOrDepth_.ByDepth();
  model.time = timeOrDepth_.timeField->value();
  // The depth field stops at 99, so the cast loses nothing.
  model.plyDepth = static_cast<int16_t>(timeOrDepth_.depthField->value());
  // Same order as fields_[0] to fields_[4]; the extra time is a wider type and is copied on its
  // own.
  int16_t* shorts[] = {&model.branch1, &model.branch2, &model.branch3, &model.nAhead, &model.nWindow};
  for (size_t i = 0; i < 5; ++i) *shorts[i] = static_cast<int16_t>(fields_[i]->value());
  model.extraTime = fields_[5]->value();
  model.extraPly = static_cast<int16_t>(fields_[6]->value());
  const int side = Checked(side_);
  // At most one flag ends up set; with no button checked, side is -1 and all three are cleared.
  for (int i = 0; i < 3; ++i) model.sideChecked[i] = side == i;
}

bool RunCorrAnalysisDialog(QWidget* parent, CorrAnalParams& params) {
  CorrAnalysisDialogModel model;
  model.Fill(params);
  ModalCORRANAL dialog(parent, model);
  if (dialog.Run() == 0) return false;
  dialog.ToModel(model);
  model.WriteBack(params);
  return true;
}

}  // namespace zh
