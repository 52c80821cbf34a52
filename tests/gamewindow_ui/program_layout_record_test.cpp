// The layout file that the game window writes for the screen tests (ZH_LAYOUT_JSON)
// records the game's line through the shown position and its ply as the user plays,
// browses and takes back, from the program's start-up: the journeys read the engine's
// answers there.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "database/game/game_cursor.h"
#include "engines/game/game_manager.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "gamewindow/ui/panes.h"

namespace zh::test {
namespace {

using Record = std::pair<std::vector<std::string>, int>;

// The line and ply that the layout file gives; an empty line and -1 while it has none.
Record ReadRecord(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return {{}, -1};
  const QJsonObject parts = QJsonDocument::fromJson(file.readAll()).object();
  Record record{{}, parts.value("ply").toInt(-1)};
  for (const QJsonValue& move : parts.value("moves").toArray()) record.first.push_back(move.toString().toStdString());
  return record;
}

TEST(ProgramLayoutRecord, TheLayoutFileFollowsTheLineThatTheBoardShows) {
  ProgramPlay p;
  const std::filesystem::path layout = p.config.folder / "layout.json";
  qputenv("ZH_LAYOUT_JSON", QByteArray::fromStdString(layout.string()));
  p.Run([&] {
    const auto recorded = [&](const Record& wanted) {
      return p.Wait([&] { return ReadRecord(layout) == wanted; }, std::chrono::seconds(20));
    };
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    p.Drag("g1", "f3");
    ASSERT_TRUE(p.WaitForPly(4));
    const std::vector<std::string> line = UciMoves(*p.game->Cursor().Game());
    ASSERT_EQ(line.size(), 4u);
    EXPECT_EQ(line[0], "e2e4");
    EXPECT_TRUE(recorded({line, 4})) << ReadRecord(layout).second;
    // Browsing back keeps the moves ahead in the line and moves the ply.
    p.Key(Qt::Key_Left);
    p.Key(Qt::Key_Left);
    EXPECT_TRUE(recorded({line, 2})) << ReadRecord(layout).second;
    p.Key(Qt::Key_Right);
    EXPECT_TRUE(recorded({line, 3})) << ReadRecord(layout).second;
  });
  qunsetenv("ZH_LAYOUT_JSON");
}

// The rectangle that the layout file gives for a part; empty while it gives none.
QJsonArray ReadPart(const std::filesystem::path& path, const char* name) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object().value(name).toArray();
}

// The file describes what is on the screen: the 3D board's rectangle while it shows and
// the 2D squares again after it, and a pane where it is after it moved.
TEST(ProgramLayoutRecord, TheLayoutFileFollowsTheBoardKindAndThePanes) {
  ProgramPlay p;
  const std::filesystem::path layout = p.config.folder / "layout.json";
  qputenv("ZH_LAYOUT_JSON", QByteArray::fromStdString(layout.string()));
  p.Run([&] {
    const auto shows = [&](const char* present, const char* absent) {
      return p.Wait([&] { return !ReadPart(layout, present).isEmpty() && ReadPart(layout, absent).isEmpty(); },
                    std::chrono::seconds(20));
    };
    ASSERT_TRUE(shows("board", "board3D"));
    p.Key(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(shows("board3D", "board"));
    p.Key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(shows("board", "board3D"));
    QWidget* notation = p.window->RightArea().PaneWindow(RightAreaWindow::kNotationPane);
    ASSERT_NE(notation, nullptr);
    ASSERT_TRUE(notation->isVisible());
    notation->move(notation->pos() + QPoint(0, 7));
    const QPoint at = notation->mapToGlobal(QPoint(0, 0));
    EXPECT_TRUE(p.Wait([&] { return ReadPart(layout, "notation") == QJsonArray{at.x(), at.y(), notation->width(), notation->height()}; },
                       std::chrono::seconds(20)));
  });
  qunsetenv("ZH_LAYOUT_JSON");
}

}  // namespace
}  // namespace zh::test
