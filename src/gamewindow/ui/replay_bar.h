// The replay bar under the board: five bitmap buttons that step through the game.
// With display updates off (a long job walks the game) every link does nothing,
// the held-button repeats included.
#pragma once

#include <QWidget>
#include <array>

#include "gamewindow/replay_layout.h"

namespace zh {

class BMPButton;
class GameManager;

class ReplayCtrlWindow final : public QWidget {
 public:
  ReplayCtrlWindow(QWidget* parent, GameManager* game, int screenClass);
  void SetGame(GameManager* game) { game_ = game; }
  QSize FittingSize() const;
  // On: clicks and repeats step through the game; off: nothing.
  void SetLinks(bool on);
  bool LinksOn() const { return linksOn_; }
  BMPButton& Button(ReplayButton which) { return *buttons_[which]; }
  int ButtonSize() const { return buttonSize_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int32_t OnBack(std::intptr_t);
  int32_t OnForward(std::intptr_t);
  int32_t OnStepForward(std::intptr_t);
  int32_t OnTakeBack(std::intptr_t);
  int32_t OnToStart(std::intptr_t);
  int32_t OnToEnd(std::intptr_t);

  GameManager* game_;
  int16_t buttonSize_;
  std::array<BMPButton*, kReplayButtons> buttons_{};
  bool linksOn_ = false;
};

}  // namespace zh
