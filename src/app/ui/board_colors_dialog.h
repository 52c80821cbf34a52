// The board and piece colours dialog: a named scheme or the user's own colours for
// the 2D board, hatched dark squares, coordinates and the animation speed.
#pragma once

#include <array>

#include "app/board_color_schemes.h"
#include "widgets/resource_dialog.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace zh {

class AppParams;

class ModalPIECECOLS final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 2020;

  ModalPIECECOLS(QWidget* parent, const BoardColors& colors, bool coordinates, bool simpleBoard,
                 int16_t animSpeed);

  // The choice into the look (colours, coordinates, simple board, animation speed).
  void Store(BoardLook& look) const;

  int Scheme() const;
  const BoardColors& OwnColors() const { return own_; }
  QComboBox* SchemeBox() const { return schemes_; }

 signals:
  // The apply button was pressed.
  void applyRequested();

 private:
  // Colour button 1-4: the chooser on the element's colour; on OK the copy takes it
  // and the scheme becomes "User".
  void ChooseColour(int button);

  BoardColors own_;
  QComboBox* schemes_ = nullptr;
  QCheckBox* hatched_ = nullptr;
  QCheckBox* coordinates_ = nullptr;
  QSpinBox* speed_ = nullptr;
};

// Runs the dialog over the settings; OK and the apply button store and rebuild the
// board in the stored style. True on OK.
bool RunBoardColorsDialog(QWidget* parent, AppParams& app);

// The board window's request: the dialog runs 10 ms later on the GUI thread, not
// inside the board's event.
class BoardColorsRequest {
 public:
  BoardColorsRequest(QWidget* parent, AppParams& app) : parent_(parent), app_(app) {}
  // The board window's request link.
  int32_t OnBoardColorsRequest(std::intptr_t);
  int32_t RunNow(std::intptr_t);
  int Runs() const { return runs_; }

 private:
  QWidget* parent_;
  AppParams& app_;
  int runs_ = 0;
};

}  // namespace zh
