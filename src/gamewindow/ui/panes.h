// The two panes beside and under the board. Their contents come with the right-hand
// panel and the below-board area; here they are framed panes with their size tests,
// their frame width and the screen-update switch.
#pragma once

#include <QSize>
#include <QWidget>
#include <memory>

namespace zh {

class WindowFrame3DPal;

class FramedPane : public QWidget {
 public:
  explicit FramedPane(QWidget* parent);
  ~FramedPane() override;
  void SetFrameWidth(int width);
  int FrameWidth() const { return frameWidth_; }
  virtual void SetDisplayUpdates(bool on) { displayUpdates_ = on; }
  bool DisplayUpdates() const { return displayUpdates_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<WindowFrame3DPal> frame_;
  int frameWidth_ = 4;
  bool displayUpdates_ = true;
};

// The rated-game display of the panel; empty until the tournament subsystem fills it.
class SeriousModeDisplay : public QWidget {
 public:
  explicit SeriousModeDisplay(QWidget* parent) : QWidget(parent) { hide(); }
};

class RightAreaWindow : public FramedPane {
 public:
  explicit RightAreaWindow(QWidget* parent);
  // The panel is shown only for more than 100 × 400.
  static bool IsUsableSize(QSize size);
  SeriousModeDisplay* GetSeriousModeDisplay() { return serious_; }
  // The move tutor list, which the panel shows in one of its modes.
  bool HasTutorList() const { return false; }
  void SetPanelMode(int mode) { panelMode_ = mode; }
  int PanelMode() const { return panelMode_; }

 private:
  SeriousModeDisplay* serious_;
  int panelMode_ = 0;
};

class BelowBoardWindow : public FramedPane {
 public:
  explicit BelowBoardWindow(QWidget* parent);
  // The area is shown only when more than 120 wide and at least 46 high.
  static bool SizeAcceptable(QSize size);
  void SetReplayBarWanted(bool wanted) { replayBarWanted_ = wanted; }
  bool ReplayBarWanted() const { return replayBarWanted_; }

 private:
  bool replayBarWanted_ = true;
};

}  // namespace zh
