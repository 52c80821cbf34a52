// The database window from the program's start-up: the program runs once with the
// game window's and the database window's factories; eco.pgn of pgn-extract, numbered
// by Round tags, as a PGN file and copied into a header set.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "widgets/touch_box.h"
#include "program/zelko_app.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "dbwindow/ui/db_window_startup.h"
#include "dbwindow/ui/games_list_window.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh::test {

inline constexpr char kEcoSource[] = "/usr/share/pgn-extract/eco.pgn";
inline constexpr int kEcoGames = 2014;

inline FileDialogAnswer Chosen(const std::filesystem::path& path, int filter = 0, const std::string& pattern = "") {
  FileDialogAnswer answer;
  answer.ok = true;
  answer.path = path.string();
  answer.filterIndex = filter;
  answer.filterPattern = pattern;
  return answer;
}

// eco.pgn with a Round tag numbering each game; the ECO tags in order.
inline std::vector<std::string> WriteNumberedEco(const std::filesystem::path& to) {
  std::ifstream in(kEcoSource);
  std::ofstream out(to);
  std::vector<std::string> ecos;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[ECO \"", 0) == 0) {
      ecos.push_back(line.substr(6, line.find('"', 6) - 6));
      out << "[Round \"" << ecos.size() << "\"]\n";
    }
    out << line << "\n";
  }
  return ecos;
}

// A header set at `base`.tqh holding the games of the PGN file.
inline void CopyIntoHeaderSet(RecordingServices& services, const std::filesystem::path& pgn,
                              const std::filesystem::path& base) {
  DatabaseManager manager;
  services.fileDialogAnswers = {Chosen(base, 1, "*.TQH")};
  TQFileDatabase* made = manager.NewDatabaseDialog();
  ASSERT_NE(made, nullptr);
  TQFileDatabase* source = manager.Open(pgn.string(), DatabaseManager::kPgn);
  ASSERT_NE(source, nullptr);
  services.fileDialogAnswers = {Chosen(base.string() + ".tqh", 1, "*.TQH")};
  manager.CopyGamesTo(*source, nullptr);
  ASSERT_EQ(made->GetCount(), source->GetCount());
  services.fileDialogAnswers.clear();
  services.fileDialogRequests.clear();
}

// A program's configuration folder and scripted services, and Ctrl+O in the database
// window with the file dialog answering a path.
struct ProgramDbFixture {
  ConfigFolder config;
  RecordingServices services;
  AppStartOptions Options() { return StartOptions(config, services, QSize(1280, 1024)); }
  void Open(DBWindow& window, const std::filesystem::path& path, bool pgn) {
    services.fileDialogAnswers = {Chosen(path, pgn ? 2 : 1, pgn ? "*.PGN" : "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr) << path;
  }
};

// Clicks the button of a command code in a touch box.
inline bool ClickButton(TouchBox& box, int code) {
  for (int i = 0; i < box.Count(); ++i) {
    const Location& cell = box.Cell(i);
    if (cell.Id() != code) continue;
    const QPoint at(cell.x + cell.Width() / 2, cell.y + box.CellSize().height() / 2);
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, at);
    return true;
  }
  return false;
}

// The program once with both work windows of their subsystems.
// The file and list dialogs are the scripted ones of `services`.
inline void RunWithDatabaseWindow(AppStartOptions options, RecordingServices& services,
                                  const std::function<void(ZelkoApp&, DBWindow&)>& inLoop) {
  InstallDatabaseWindow();
  RunProgramOnce(std::move(options), [&](ZelkoApp& app) {
    Services scripted;
    scripted.fileDialogs = &services;
    scripted.lists = &services;
    ScopedServices dialogs(scripted);
    DBWindow* window = ProgramDBWindow(app);
    ASSERT_NE(window, nullptr);
    inLoop(app, *window);
  });
  SetDBWindowFactory(nullptr);
  SetTestSetFactories(nullptr, nullptr);
}

// Chooses the item `id` of the next popup menu once it shows: looked for at each of the
// next `tries` turns of the event loop.
inline void ChooseNextMenuItem(int id, int tries = 2000) {
  QTimer::singleShot(0, [id, tries] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (tries > 0) ChooseNextMenuItem(id, tries - 1);
      return;
    }
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && action->data().toInt() == id) {
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    ADD_FAILURE() << "no menu item " << id;
    menu->close();
  });
}

// A right click on the list's first row opens its menu, where the item `id` is chosen.
inline void ChooseInListMenu(GamesListWindow& list, int id) {
  ChooseNextMenuItem(id);
  QTest::mouseClick(list.Rows(), Qt::RightButton, {}, list.RowRect(0).center());
}

}  // namespace zh::test
