// The 3D boards of the board menu in the running program, on screens of several shapes:
// the first view shows the whole board, every file and both back ranks with their pieces.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QString>
#include <string>

#include "board/d3/camera.h"
#include "core/toolbox/rectangle.h"
#include "board/ui/d3/d3_board_win.h"
#include "board_ui/board_ui_support.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow_ui/start_up_support.h"
#include "program/zelko_app.h"

namespace zh::test {
namespace {

int Square(char file, char rank) { return (file - 'a') * 8 + (rank - '1'); }

// Where a point of the board shows, lifted as the renderer lifts every vertex.
QPoint Shown(d3::D3BoardWin& board, const d3::Vec3& point) {
  d3::ScreenPoint p;
  EXPECT_TRUE(d3::ProjectPoint(board.Settings(), point + d3::Vec3{0, 0, d3::kLift}, p));
  return {p.x, p.y};
}

TEST(Program3DView, TheFirstViewShowsTheWholeBoardOnEveryScreen) {
  const QSize screens[] = {{1920, 1080}, {1280, 1024}, {1366, 768}};
  // Menu items of the board sizes: small, medium, large, huge, whole screen.
  const int styles[] = {65, 66, 67, 68, 69};
  for (const QSize& screen : screens) {
    ConfigFolder config;
    RecordingServices services;
    d3::D3BoardWin::SetScreenSize(screen);
    RunProgramOnce(StartOptions(config, services, screen), [&](ZelkoApp& app) {
      auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
      ASSERT_NE(window, nullptr);
      for (int item : styles) {
        const std::string what = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) +
                                 " item " + std::to_string(item);
        window->OnMenuCommand(item);
        auto* board = dynamic_cast<d3::D3BoardWin*>(window->BoardWidget());
        ASSERT_NE(board, nullptr) << what;
        QWidget& inlay = board->Inlay();
        const QImage picture = Grab(inlay, "program_3d_" + what);
        const QRect area = picture.rect();
        ASSERT_FALSE(area.isEmpty()) << what;
        d3::D3Scene& scene = board->Scene();

        // The corners of the board's edge, top and bottom, and the corner squares.
        const d3::SceneObject& edge = scene.BoardObjects()[68];
        for (size_t i = 0; i < edge.Vertices().size(); ++i)
          EXPECT_TRUE(area.contains(Shown(*board, edge.Vertices()[i].Position()))) << what << " edge corner " << i;
        for (const char* name : {"a1", "h1", "a8", "h8"}) {
          const QPoint at =
              Shown(*board, scene.BoardObjects()[static_cast<size_t>(Square(name[0], name[1]))].Polygons()[0].centre);
          EXPECT_TRUE(area.contains(at)) << what << " " << name;
        }
        // Every piece stands whole in the picture.
        const d3::ObjectList& pieces = scene.Pieces();
        ASSERT_EQ(pieces.Count(), 32u) << what;
        for (size_t i = 0; i < pieces.Count(); ++i) {
          const Rectangle& b = pieces[i].ScreenBounds();
          EXPECT_TRUE(area.contains(QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom))))
              << what << " piece on square " << pieces[i].Square() << ": " << b.left << "," << b.top << "-"
              << b.right << "," << b.bottom << " in " << area.width() << "x" << area.height();
        }
        // The h-file's empty squares show the board, not the background around it.
        const QRgb background = qRgb(0, 0, 0);
        for (char rank = '3'; rank <= '6'; ++rank) {
          const QPoint at =
              Shown(*board, scene.BoardObjects()[static_cast<size_t>(Square('h', rank))].Polygons()[0].centre);
          ASSERT_TRUE(area.contains(at)) << what << " h" << rank;
          EXPECT_NE(picture.pixel(at), background) << what << " h" << rank;
        }
      }
    });
  }
  d3::D3BoardWin::SetScreenSize(QGuiApplication::primaryScreen()->size());
}

}  // namespace
}  // namespace zh::test
