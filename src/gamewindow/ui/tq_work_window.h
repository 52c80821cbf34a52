// The base of the two big windows inside the main frame: the 3D frame, the palette,
// the touch box along the bottom, the titled touch box with its tool buttons, and the
// close protocol.
#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <memory>

#include "app/ui/work_window_frame.h"
#include "core/services.h"
#include "gamewindow/close_protocol.h"

namespace zh {

class BitmapManager;
class Palette;
class TitledTouchBox;
class TouchBox;
class WindowFrame3D;
class WorkWindowShell;

// What a work window takes from the display and the settings.
struct WorkWindowSetup {
  int screenClass = 2;
  int colourCount = 1 << 24;
  int settingsFrameWidth = 10;  // the frame width of class 2 on high-colour displays
  bool plainFrames = false;     // plain 3D frames instead of the palette-based ones
  BitmapManager* bitmaps = nullptr;
  WorkWindowShell* shell = nullptr;  // null: the installed one
};

class TQWorkWindow : public WorkWindowFrame {
 public:
  TQWorkWindow(QWidget* parent, const QString& caption, const WorkWindowSetup& setup);
  ~TQWorkWindow() override;

  // The frame width of the panes by screen class and colour depth.
  int FrameWidth() const;
  int PaneFrame() const { return frameWidth_; }
  int Spacing() const { return spacing_; }
  int ScreenClass() const { return setup_.screenClass; }
  int ColourCount() const { return setup_.colourCount; }
  int WindowNumber() const { return windowNumber_; }
  bool HighColour() const { return highColour_; }
  // The area inside the frame.
  QRect InnerRect() const;
  // Places the current touch box along the bottom inside the frame; the height left
  // above it.
  int GetClientRect();
  void CreatePalette();
  void ApplyPalette();
  const Palette* WindowPalette() const { return palette_.get(); }
  int FrameBorder() const;

  // The titled touch box.
  void CreateTitledTouchBox();
  void AddToolButton(int bitmapId, CallbackLink link) override;
  // Takes the button of that bitmap and link away; the later ones move up a place.
  void RemoveToolButton(int bitmapId, CallbackLink link) override;
  void SetTitle(std::string_view title) override;
  TitledTouchBox& Titled() { return *titledTouchBox_; }
  int ToolCount() const { return toolCount_; }
  int32_t OnTitledTouch(std::intptr_t box);

  // The close protocol; the action it took.
  CloseAction Close();
  bool CloseAllowed() const { return workFlag != 0; }
  // The close answered that the engine is busy within the last kSecondCloseMs.
  bool EngineStopAskedRecently() const;
  virtual bool QueryClose() = 0;
  virtual void ReloadTexts() = 0;
  void ShowTitledToolbar() override = 0;
  virtual void ShowMainToolbar() = 0;

  // The work window counter (tests start it again).
  static void ResetWindowCount();

 protected:
  // The facts of the close protocol; the game window adds its own.
  virtual std::unique_ptr<CloseFacts> MakeCloseFacts();
  WorkWindowShell& Shell() const;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  virtual void PaletteChanged();

  WorkWindowSetup setup_;
  TouchBox* touchBox_ = nullptr;  // the box laid out along the bottom, not owned

 private:
  int16_t windowNumber_;
  std::unique_ptr<Palette> palette_;
  std::unique_ptr<WindowFrame3D> frame_;
  int frameWidth_ = 4;
  int spacing_ = 4;
  bool highColour_ = true;
  TitledTouchBox* titledTouchBox_ = nullptr;
  std::array<CallbackLink, 20> toolLinks_{};
  std::array<bool, 20> toolInstalled_{};
  std::array<int, 20> toolBitmaps_{};
  int toolCount_ = 0;
  // When the close last answered that the engine is busy (0: never).
  uint64_t engineStopAskedAt_ = 0;
};

}  // namespace zh
