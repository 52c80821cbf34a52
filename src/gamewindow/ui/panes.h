// The two panes beside and under the board. The right-hand panel stacks the clock
// and the status window, the notation (or the tree pane or the move tutor list) and
// the search display (or the rated-game display) with two splitters between them;
// the below-board area holds the replay bar, the message window and the animation.
// Windows that others supply come in through setters; until they do, an empty
// framed pane stands in their place.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "gamewindow/panel_layout.h"
#include "gamewindow/replay_layout.h"
#include "gamewindow/ui/serious_mode_display.h"

namespace zh {

class WindowFrame3DPal;
class AppParams;
class GameManager;
class MessageWindow;
class ReplayCtrlWindow;
class AnimationWindow;
class PanelSplitter;

class FramedPane : public QWidget {
 public:
  explicit FramedPane(QWidget* parent);
  ~FramedPane() override;
  void SetFrameWidth(int width);
  int FrameWidth() const { return frameWidth_; }
  virtual void SetDisplayUpdates(bool on) { displayUpdates_ = on; }
  bool DisplayUpdates() const { return displayUpdates_; }
  // A right click on the pane (the window layout dialog).
  void SetRightClickLink(std::function<void()> link) { rightClick_ = std::move(link); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::unique_ptr<WindowFrame3DPal> frame_;
  int frameWidth_ = 4;
  bool displayUpdates_ = true;
  std::function<void()> rightClick_;
};

// The panes that other subsystems make on demand: the opening tree's notation pane
// and the move tutor list.
enum class PanelPaneKind { kTree, kTutor };
using PanelPaneFactory = std::function<QWidget*(QWidget* parent)>;
void RegisterPanelPaneFactory(PanelPaneKind kind, PanelPaneFactory factory);

// A pane that cannot go at once (its work may still run): when the panel removes it,
// the pane is handed over to end itself; other panes are deleted.
class ClosingPane {
 public:
  virtual ~ClosingPane() = default;
  virtual void StopAndClose() = 0;
};

// The playing modes that decide the panel's parts.
struct PanelModes {
  bool rated = false;
  bool ratedHidden = false;
  bool bookEditing = false;
  bool moveTutor = false;
  // -1: the clock as the settings say; 0 or 1: hidden or shown whatever they say.
  int clockShown = -1;
};

class RightAreaWindow : public FramedPane {
 public:
  // Makes a clock of the kind; the new clock takes over the state of `previous` (may
  // be null), becomes the current clock, and `previous` is deleted by the panel.
  using ClockFactory = std::function<QWidget*(QWidget* parent, bool digital, QWidget* previous)>;
  enum Pane { kClockPane, kStatusPane, kNotationPane, kSearchPane, kPaneCount };

  explicit RightAreaWindow(QWidget* parent, AppParams* app = nullptr);
  ~RightAreaWindow() override;
  // The panel is shown only for more than 100 × 400.
  static bool IsUsableSize(QSize size);
  SeriousModeDisplay* GetSeriousModeDisplay() { return serious_; }
  // The move tutor list, which the panel shows in one of its modes.
  bool HasTutorList() const { return tutor_ != nullptr; }
  void SetPanelMode(int mode) { panelMode_ = mode; }
  int PanelMode() const { return panelMode_; }

  // The parts; each replaces the empty pane (or the part) in its place.
  void SetClockFactory(ClockFactory factory);
  void SetStatusWindow(QWidget* window) { SetPaneWindow(kStatusPane, window); }
  void SetNotationWindow(QWidget* window) { SetPaneWindow(kNotationPane, window); }
  void SetSearchDisplay(QWidget* window) { SetPaneWindow(kSearchPane, window); }
  QWidget* PaneWindow(Pane pane) const { return parts_[pane]; }
  // Hands a part back to the caller; its place stays empty until a setter fills it.
  QWidget* TakePaneWindow(Pane pane);
  QWidget* Clock() const { return parts_[kClockPane]; }
  bool ClockDigital() const { return clockDigital_; }
  QWidget* TreePane() const { return tree_; }
  QWidget* TutorList() const { return tutor_; }
  // The tutor list goes at once (its game goes).
  void DeleteTutorList();
  // The tree pane goes at once as well (it is bound to the game).
  void DeleteTreePane();
  // Null: the defaults of PanelMeasures. In pane (frame) pixels.
  void SetMeasures(const PanelMeasures* measures) { measures_ = measures; }
  void SetModeSource(std::function<PanelModes()> source) { modes_ = std::move(source); }

  // The notation font for the tree pane and the move tutor list, where they exist
  // (the notation window takes it itself).
  void SetPaneFont(const QFont& font);
  // With display updates off (a long job walks the game) a click in the notation
  // moves nothing and the search display's Stop does not stop the engine itself.
  void SetDisplayUpdates(bool on) override;
  void SetStopEnabled(bool on);
  // Both splits back to "not set" (the layout dialog's reset).
  void ResetSplits();
  int ClockSplit() const { return clockSplit_; }
  int NotationSplit() const { return notaSplit_; }
  void Relayout();
  const PanelLayout& Layout() const { return layout_; }
  PanelSplitter* ClockSplitter() const { return clockSplitter_; }
  PanelSplitter* NotationSplitter() const { return notaSplitter_; }
  // The frames' border: the game window's frame width + 3.
  int PaneBorder() const { return FrameWidth() + 3; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetPaneWindow(Pane pane, QWidget* window);
  void PlaceClock(bool digital);
  void Place(QWidget* window, const PanelSlot& part);
  void OnClockSplit(int position);
  void OnNotationSplit(int position);

  AppParams* app_;
  std::array<QWidget*, kPaneCount> parts_{};
  std::array<bool, kPaneCount> empty_{};
  SeriousModeDisplay* serious_;
  QWidget* tree_ = nullptr;
  QWidget* tutor_ = nullptr;
  PanelSplitter* clockSplitter_ = nullptr;
  PanelSplitter* notaSplitter_ = nullptr;
  ClockFactory clockFactory_;
  bool clockDigital_ = true;
  const PanelMeasures* measures_ = nullptr;
  std::function<PanelModes()> modes_;
  PanelLayout layout_;
  int16_t clockSplit_ = -1;
  int16_t notaSplit_ = -1;
  bool layoutRunning_ = false;
  int panelMode_ = 0;
};

class BelowBoardWindow : public FramedPane {
 public:
  BelowBoardWindow(QWidget* parent, GameManager* game = nullptr, int screenClass = 2);
  ~BelowBoardWindow() override;
  // The area is shown only when more than 120 wide and at least 46 high.
  static bool SizeAcceptable(QSize size);
  void SetReplayBarWanted(bool wanted);
  bool ReplayBarWanted() const { return replayBarWanted_; }
  // The screen class's spacing between the bar and the message window.
  void SetGap(int gap) { gap_ = gap; }
  // The replay buttons' links follow the display updates.
  void SetDisplayUpdates(bool on) override;
  void SetReplayLinks(bool on);
  void SetGame(GameManager* game);
  // The right click on the message line (the general options dialog).
  void SetOptionsRequest(std::function<void()> request);

  void OpenAnimation();
  void CloseAnimation();
  AnimationWindow* Animation() const { return animation_; }
  // A picture at the animation's place (the animation stays on top of it); a null
  // image removes it.
  void SetDiagram(const QImage& image);
  QWidget* Diagram() const { return diagram_; }
  MessageWindow& Messages() { return *messages_; }
  ReplayCtrlWindow& ReplayBar() { return *replayBar_; }
  void Relayout();
  const BelowBoardLayout& Layout() const { return layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  MessageWindow* messages_;
  ReplayCtrlWindow* replayBar_;
  AnimationWindow* animation_ = nullptr;
  QWidget* diagram_ = nullptr;
  BelowBoardLayout layout_;
  std::function<void()> optionsRequest_;
  int gap_ = 4;
  bool replayBarWanted_ = true;
};

}  // namespace zh
