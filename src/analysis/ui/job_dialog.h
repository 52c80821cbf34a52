// Base of the analysis jobs' dialogs: the controls they share (radio rows, check
// boxes, labelled number fields, group boxes, the time-or-depth choice), each made
// with its message text and registered under its kind and id.
#pragma once

#include <QButtonGroup>
#include <initializer_list>
#include <utility>

#include "widgets/modal_with_palette.h"

class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QLayout;
class QRadioButton;
class QSpinBox;

namespace zh {

class JobDialog : public ModalWithPalette {
  Q_OBJECT

 public:
  // `titleText`: the message whose text (without its '~') is the title.
  JobDialog(QWidget* parent, int resourceId, int helpId, int titleText);

 protected:
  // A group box with a vertical layout, added to `layout`.
  QGroupBox* AddGroup(QLayout* layout, int id, int text);
  // Radio buttons (id, text) in one exclusive group; the one at `checked` (-1: none)
  // checked.
  QButtonGroup* AddRadios(QLayout* layout, std::initializer_list<std::pair<int, int>> buttons, int checked);
  QCheckBox* AddCheck(QLayout* layout, int id, int text, bool checked);
  // A number field with its label (fixed text `labelId`) in a row of `layout`.
  QSpinBox* AddNumber(QLayout* layout, int id, int labelId, int labelText, int value, int max);
  // The time-or-depth radio pair (ids `firstRadio` and the next) that shows one of the
  // two fields; the fields get ids `timeField` and `depthField`.
  struct TimeOrDepth {
    QRadioButton* time;
    QRadioButton* depth;
    QSpinBox* timeField;
    QSpinBox* depthField;
    bool ByDepth() const;
  };
  TimeOrDepth AddTimeOrDepth(QLayout* layout, int firstRadio, int timeField, int depthField, bool byDepth,
                             int time, int depth);
  // The search group of the blunder check and the comparative analysis (group box 1):
  // the side buttons (ids 1 to 4: white, black, the winner's moves, both) and the
  // time-or-depth choice (radio ids 5 and 6, fields 1 and 2).
  struct SearchGroup {
    QGroupBox* box;
    QButtonGroup* side;
    TimeOrDepth timeOrDepth;
  };
  SearchGroup AddCheckSearchGroup(QLayout* layout, int sideChecked, bool byDepth, int time, int depth);
  // The checked button of a group in the order added, -1 for none.
  static int Checked(const QButtonGroup* group);
};

}  // namespace zh
