// From the program's start-up: a new tree brings the tree pane, whose title button (a
// close cross) shows its own pressed picture from the resource bundle while the mouse
// holds it down: the same cross, sunk by a pixel into a frame lit from below.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <set>
#include <string>
#include <utility>

#include "books/ui/tree_commands_install.h"
#include "books/ui/tree_nota_window.h"
#include "books/ui/tree_pane_install.h"
#include "books/ui/tree_title_panes.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow_ui/start_up_support.h"
#include "program/zelko_app.h"
#include "shell/shell_hooks.h"
#include "widgets/resource_bundle.h"
#include "widgets/touch_box.h"

namespace zh::test {
namespace {

// The pixels of the cross's dark red.
std::set<std::pair<int, int>> TreeCrossPixels(const QImage& image) {
  std::set<std::pair<int, int>> pixels;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(0x80, 0, 0)) pixels.insert({x, y});
  return pixels;
}

TEST(TreeButtonStartUp, ThePressedTitleButtonShowsTheCrossSunk) {
  ConfigFolder config;
  RecordingServices services;
  InstallTreePane();
  ShellHooks hooks;
  InstallTreeCommands(hooks);
  const std::string tree = std::string(config.folder.path()) + "/Lines.CTG";
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_TRUE(window != nullptr);
    Services scripted;
    scripted.fileDialogs = &services;
    ScopedServices fileDialogs(scripted);
    FileDialogAnswer chosen;
    chosen.ok = true;
    chosen.path = tree;
    services.fileDialogAnswers.push_back(chosen);
    // Ctrl+Alt+Shift+F11: a new tree, book editing on, the pane in the panel.
    QTest::keyClick(window, Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    auto* pane = dynamic_cast<TreeNotaWindow*>(window->RightArea().TreePane());
    ASSERT_TRUE(pane != nullptr);
    TouchButton& button = pane->Top().Button();
    ASSERT_TRUE(button.isVisible());

    const QImage up = button.grab().toImage();
    QTest::mousePress(&button, Qt::LeftButton);
    ASSERT_EQ(button.CurrentLook(), TouchButton::kPressedLook);
    const QImage down = button.grab().toImage();
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(services.CallsStartingWith("Log: Resource bitmap"), std::vector<std::string>{});

    // The bundle's picture, no stand-in: the cross of the raised picture one pixel down
    // and to the right, the frame's top left dark where the raised one is light.
    const QImage bundled = ResourceBitmap(TreeTopWindow::kButtonPressedBitmap).toImage();
    ASSERT_FALSE(bundled.isNull());
    EXPECT_EQ(bundled.size(), ResourceBitmap(TreeTopWindow::kButtonBitmap).size());
    const std::set<std::pair<int, int>> raised = TreeCrossPixels(up);
    ASSERT_GT(raised.size(), 20u);
    std::set<std::pair<int, int>> moved;
    for (const auto& [x, y] : raised) moved.insert({x + 1, y + 1});
    EXPECT_EQ(TreeCrossPixels(down), moved);
    const QPoint corner((button.width() - bundled.width()) / 2, (button.height() - bundled.height()) / 2);
    EXPECT_GT(qGray(up.pixel(corner)), 200);
    EXPECT_LT(qGray(down.pixel(corner)), 100);
  });
  RegisterPanelPaneFactory(PanelPaneKind::kTree, nullptr);
}

}  // namespace
}  // namespace zh::test
