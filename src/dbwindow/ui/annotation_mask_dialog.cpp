/*
 * Shows an annotation mask as three text fields and a grid of check boxes. RunAnnoMaskDialog
 * drives it: the constructor builds and registers the controls, LoadMask fills them, and StoreMask
 * reads them back after OK. Both directions go through an AnnotationFields value, so the rules
 * between fields and mask stay in LoadAnnotations and StoreAnnotations. The control arrays are
 * indexed from 0, while the registered ids start at 1.
 */
#include "dbwindow/ui/annotation_mask_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <string>

#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

namespace {

QString Text(int id) {
  return MenuText(GetMessageText(id));
}

// The label of each criterion's box.
QString BoxText(int criterion) {
  switch (criterion) {
    case AnnotationMask::kSquaresOrArrows: return Text(msg::M_ANNO_SQUARES_ARROWS);
    case AnnotationMask::kContentBits16to18: return Text(msg::M_ANNO_CONTENT_16_18);
    case AnnotationMask::kContentBit9: return Text(msg::M_ANNO_CONTENT_9);
    case AnnotationMask::kSetUpPosition: return Text(msg::M_MASK_MOTIF) + " (P)";
    case AnnotationMask::kContentBit1: return Text(msg::M_ANNO_VARIATIONS) + " (V)";
    case AnnotationMask::kTypeBit7: return Text(msg::M_ANNO_TYPE_BIT7);
    case AnnotationMask::kTextAnnotations: return Text(msg::M_ANNO_ANY_TEXT);
    case AnnotationMask::kSymbolAnnotations: return Text(msg::M_ANNO_ANY_SYMBOL);
    case AnnotationMask::kPawnStructures: return Text(msg::M_ANNO_PAWN_STRUCTURES);
    case AnnotationMask::kPiecePaths: return Text(msg::M_ANNO_PIECE_PATHS);
    case AnnotationMask::kContentBit19: return Text(msg::M_ANNO_CONTENT_19);
    case AnnotationMask::kCriticalKind1: return Text(msg::M_ANNO_CRITICAL_1);
    case AnnotationMask::kCriticalKind2: return Text(msg::M_ANNO_CRITICAL_2);
    case AnnotationMask::kCriticalKind3: return Text(msg::M_ANNO_CRITICAL_3);
    // Whole words has no case of its own and arrives here, as would a new criterion without a
    // label.
    default: return Text(msg::M_ANNO_WHOLE_WORDS);
  }
}

// Boxes that only make sense where the database keeps annotations.
bool NeedsAnnotations(int criterion) {
  return criterion == AnnotationMask::kContentBits16to18 || criterion == AnnotationMask::kPawnStructures ||
         criterion == AnnotationMask::kPiecePaths || criterion == AnnotationMask::kWholeWords ||
         criterion == AnnotationMask::kTextAnnotations || criterion == AnnotationMask::kSymbolAnnotations;
}

}  // namespace

// `annotationsAllowed` changes what is visible, not what exists: every control is created and
// registered either way, so LoadMask and StoreMask can use the arrays without null checks.
ModalDialogANNOMASK::ModalDialogANNOMASK(QWidget* parent, bool annotationsAllowed)
    : ResourceDialog(kResourceId, kHelpId, parent) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_ANNOTATIONS)));
  auto* layout = new QVBoxLayout(this);
  auto* texts = new QGridLayout;
  const std::string labelTexts[3] = {GetMessageText(msg::M_ANNO_TEXT) + "~1",
                                     GetMessageText(msg::M_ANNO_TEXT) + "~2", GetMessageText(msg::M_ANNO_SYMBOLS)};
  for (int i = 0; i < 3; ++i) {
    auto* field = new QLineEdit(this);
    // The edits keep one pixel between frame and text on every side.
    field->setTextMargins(1, 1, 1, 1);
    auto* label = new QLabel(MenuText(labelTexts[i]), this);
    // The buddy link lets the label's shortcut key move the focus to its field.
    label->setBuddy(field);
    fields_[static_cast<size_t>(i)] = field;
    labels_[static_cast<size_t>(i)] = label;
    // A field and its label share one number and differ by control kind.
    Register(ControlKind::Edit, i + 1, field);
    Register(ControlKind::FixedText, i + 1, label);
    texts->addWidget(label, i, 0);
    texts->addWidget(field, i, 1);
  }
  layout->addLayout(texts);
  auto* grid = new QGridLayout;
  for (int c = 0; c < AnnotationMask::kCriteria; ++c) {
    auto* box = new QCheckBox(BoxText(c), this);
    boxes_[static_cast<size_t>(c)] = box;
    Register(ControlKind::CheckBox, c + 1, box);
    // Two boxes to a row: criterion 5 goes to row 2, column 1.
    grid->addWidget(box, c / 2, c % 2);
    // A hidden box still takes its state from the mask and gives it back on OK, so a criterion
    // that is set stays set without being seen. A hidden box leaves its grid place empty of
    // content; the other boxes keep their cells.
    if (!annotationsAllowed && NeedsAnnotations(c)) box->hide();
  }
  layout->addLayout(grid);
  if (!annotationsAllowed)
    for (int i = 0; i < 3; ++i) fields_[static_cast<size_t>(i)]->hide(), labels_[static_cast<size_t>(i)]->hide();
  // A typed text or symbol is searched for itself: the "any" box goes off.
  for (int i = 0; i < 2; ++i)
    connect(fields_[static_cast<size_t>(i)], &QLineEdit::textEdited, this,
            [this] { boxes_[AnnotationMask::kTextAnnotations]->setChecked(false); });
  // Qt sends textEdited for the user's typing but not for setText. LoadMask can therefore fill the
  // fields without clearing an "any" box that the mask has set.
  connect(fields_[2], &QLineEdit::textEdited, this,
          [this] { boxes_[AnnotationMask::kSymbolAnnotations]->setChecked(false); });
  layout->addWidget(MakeStandardButtons(true));
}

// Replaces the content of every control, hidden ones included.
void ModalDialogANNOMASK::LoadMask(const AnnotationMask& mask) {
  AnnotationFields f;
  LoadAnnotations(mask, f);
  fields_[0]->setText(ToQString(f.text1));
  fields_[1]->setText(ToQString(f.text2));
  fields_[2]->setText(ToQString(f.symbols));
  for (int c = 0; c < AnnotationMask::kCriteria; ++c) boxes_[static_cast<size_t>(c)]->setChecked(f.boxes[static_cast<size_t>(c)]);
}

// Reads the controls whether or not the dialog was accepted; the caller decides if the result
// counts.
void ModalDialogANNOMASK::StoreMask(AnnotationMask& mask) const {
  AnnotationFields f;
  f.text1 = fields_[0]->text().toStdString();
  f.text2 = fields_[1]->text().toStdString();
  f.symbols = fields_[2]->text().toStdString();
  for (int c = 0; c < AnnotationMask::kCriteria; ++c) f.boxes[static_cast<size_t>(c)] = boxes_[static_cast<size_t>(c)]->isChecked();
  StoreAnnotations(f, mask);
}

bool RunAnnoMaskDialog(QWidget* parent, AnnotationMask& mask, bool annotationsAllowed) {
  ModalDialogANNOMASK dialog(parent, annotationsAllowed);
  dialog.LoadMask(mask);
  // On Cancel the mask is left exactly as it was passed in.
  if (!dialog.Run()) return false;
  dialog.StoreMask(mask);
  return true;
}

}  // namespace zh
