/*
 * Converts between the stored settings and the boxes of a layout dialog, and puts the chosen
 * layout into force. Two stored flags, clock shown and digital forced, stand for two boxes that
 * exclude each other. ApplyLayout remembers the old panel and coordinate settings before it
 * overwrites them, since the work at its end depends on what changed.
 */
#include "app/layout_choice.h"

#include "shell/app_params.h"
#include "shell/shell_hooks.h"

namespace zh {

LayoutChoice ReadLayout(const AppParams& app, bool bookEditing) {
  LayoutChoice c;
  c.rightPanel = app.rightPanel;
  c.digitalClock = app.showClock && app.forceDigital;
  c.analogueClock = app.showClock && !app.forceDigital;
  c.searchDisplay = bookEditing ? app.showSrchDisplTr : app.showSrchDispl;
  c.coordinates = app.coordinates;
  c.evalProfile = app.evalProf;
  c.noAnalysisClock = !app.analClock;
  c.systemColours = app.winColors;
  c.animationSpeed = app.animSpeed2D;
  c.fontHeight = app.fontNota.height;
  return c;
}

void OnDigitalClockChecked(LayoutChoice& choice) { choice.analogueClock = false; }
void OnAnalogueClockChecked(LayoutChoice& choice) { choice.digitalClock = false; }

void ApplyLayout(const LayoutChoice& c, AppParams& app, const std::function<void()>& printFontChanged) {
  GameWindowHost& host = GameHost();
  const bool panelBefore = app.rightPanel;
  const bool coordinatesBefore = app.coordinates;
  app.rightPanel = c.rightPanel;
  app.showClock = c.digitalClock || c.analogueClock;
  // With both boxes clear the kind of clock stays as stored, so it is still known when the clock
  // is shown again.
  if (app.showClock) app.forceDigital = c.digitalClock;
  app.analClock = !c.noAnalysisClock;
  host.SetClockShown(app.showClock);
  if (host.IsBookEditing()) app.showSrchDisplTr = c.searchDisplay;
  app.showSrchDispl = c.searchDisplay;
  app.coordinates = c.coordinates;
  app.evalProf = c.evalProfile;
  app.animSpeed2D = static_cast<int16_t>(c.animationSpeed);
  host.SetAnimationSpeed(app.animSpeed2D);
  app.fontNota.width = 0;
  app.fontNota.height = c.fontHeight;
  host.SetNotationFont(app.fontNota);
  if (printFontChanged) printFontChanged();
  app.winColors = c.systemColours;
  app.Notify();
  // The game's views are refreshed only when the panel goes from hidden to shown.
  if (!panelBefore && app.rightPanel) Game().UpdateAll();
  // Changed coordinates need a new board, and that path ends here without the separate layout
  // steps below.
  if (coordinatesBefore != app.coordinates) {
    host.ChangeBoardStyle(app.boardType);
    return;
  }
  // In analysis mode the analysis clock's own setting overrides the general one applied above.
  if (host.IsAnalysisMode()) host.SetClockShown(app.analClock);
  host.ResetRightAreaLayout();
  host.RelayoutSearchDisplay();
  host.RelayoutRightArea();
  host.RelayoutBelowBoard();
  host.RelayoutGameWindow();
  host.Repaint();
}

}  // namespace zh
