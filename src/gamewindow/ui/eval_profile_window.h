// The evaluation profile: a small graph of the game's evaluations and move times
// inside the search display. It redraws 800 ms after the last change into an
// off-screen picture; a click moves the game to the ply under the pointer.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/services.h"
#include "engines/engine_views.h"
#include "gamewindow/eval_profile_model.h"

class QMenu;

namespace zh {

class EvalProfileWindow : public QWidget, public EvalProfileView {
 public:
  static constexpr int kWallpaper = 520;
  // Menu commands.
  static constexpr int kShowEvaluations = 1, kShowTimes = 2, kZoom = 3, kHide = 4;

  // Becomes the engine views' profile until destroyed.
  explicit EvalProfileWindow(QWidget* parent);
  ~EvalProfileWindow() override;
  static EvalProfileWindow* Current();

  // Clears the history and the engine side; redraws after the delay.
  void Clear() override;
  void SetEngineSide(uint32_t side) { model_.SetEngineSide(side); }
  void TruncateFrom(int ply) override;
  bool SetItem(int ply, const EvalValue& score, int16_t depth) {
    return model_.SetItem(ply, score, depth);
  }
  // Starts the redraw delay while shown.
  void Refresh();
  void SelectPly(int ply, bool showClockTimes);
  void SetClicksEnabled(bool on) { model_.clicksEnabled = on; }
  void SetPlyCount(int plies) { model_.SetPlyCount(plies); }
  void LoadFromGame(const MoveLine& line);

  // The context menu's commands 1 to 4.
  void RunMenuCommand(int command);
  std::unique_ptr<QMenu> MakeMenu();

  // The redraw itself (the delay's handler): only while shown.
  void RedrawNow();

  EvalProfileModel& Model() { return model_; }
  const ProfilePicture& Picture() const { return picture_; }
  const QPixmap& Device() const { return device_; }
  int RedrawCount() const { return redraws_; }

  // The game goes to a clicked ply; the profile is hidden (menu command 4); the time
  // table whose move times are drawn (the current engine's by default).
  std::function<void(int ply)> gotoPly;
  std::function<void()> hideProfile;
  std::function<const TimeControl*()> timeTable;
  // A chosen ply's clocks show the times left (a clock level; by default the current
  // engine's), else the times used.
  std::function<bool()> countdown;
  // The game's first ply is black's (by default the current engine's clocks say).
  std::function<bool()> blackFirst;
  bool autoRedraw = true;

  // EvalProfileView.
  bool StoreScore(int ply, const EvalValue& score, int16_t depth) override {
    return SetItem(ply, score, depth);
  }
  void ShowPly(int ply, bool emphasised) override { SelectPly(ply, emphasised); }
  void Redraw() override { Refresh(); }
  bool AutoRedraw() const override { return autoRedraw; }
  const EvalHistory* History() const override { return &model_.History(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Paint(QPainter& painter);
  int LabelWidth() const;

  EvalProfileModel model_;
  ProfilePicture picture_;
  QPixmap device_;
  std::unique_ptr<Timer> timer_;
  int redraws_ = 0;
};

}  // namespace zh
