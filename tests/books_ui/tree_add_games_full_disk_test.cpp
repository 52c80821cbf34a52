// From the program's start-up: Add games into a new tree when the tree's drive has too
// little room left to write the positions. The write error names the full disk and the
// tree's file, and the tree stays empty.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "books/commands/tree_command_host.h"
#include "books/tree/opening_tree.h"
#include "books/ui/tree_commands_install.h"
#include "books/ui/tree_fill_dialogs.h"
#include "books/ui/tree_nota_window.h"
#include "books/ui/tree_pane_install.h"
#include "core/services.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow_ui/start_up_support.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "shell/shell_hooks.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// Stands for a user who picks the path and confirms.
FileDialogAnswer ChosenFile(const std::string& path) {
  FileDialogAnswer answer;
  answer.ok = true;
  answer.path = path;
  return answer;
}

TEST(TreeAddGamesFullDisk, TheWriteErrorNamesTheFullDiskAndTheTreesFile) {
  ConfigFolder config;
  RecordingServices services;
  InstallTreePane();
  ShellHooks hooks;
  InstallTreeCommands(hooks);
  const std::string folder = config.folder.path();
  const std::string pgn = folder + "/games.pgn";
  {
    // The block closes the stream before the import reads the file. The four games differ only in
    // White's name and share the same six plies.
    std::ofstream out(pgn, std::ios::binary);
    for (int i = 1; i <= 4; ++i)
      out << "[White \"W" << i << "\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n";
  }
  TreeCommandHost& host = ProgramTreeCommandHost();
  // The host is shared by the whole program, so the real function is kept to be put back after the
  // disk is made to look full.
  const auto realFreeSpace = host.freeDiskSpaceKB;
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_NE(window, nullptr);
    Services scripted;
    scripted.fileDialogs = &services;
    ScopedServices fileDialogs(scripted);
    // Each file dialog takes a queued answer, so the new tree's name is queued before the key that
    // asks for it, and the database's only before the import.
    services.fileDialogAnswers.push_back(ChosenFile(folder + "/Lines.ctg"));
    QTest::keyClick(window, Qt::Key_F11, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    auto* pane = dynamic_cast<TreeNotaWindow*>(window->RightArea().TreePane());
    ASSERT_NE(pane, nullptr);
    OpeningTree& tree = pane->Model().Tree();

    // 100 KB free: below what the tree needs to write.
    host.freeDiskSpaceKB = [](const fs::path&) { return uint64_t{100}; };
    // Drops what start-up and the new tree recorded, so the error boxes checked below come from
    // the import alone.
    services.calls.clear();
    services.fileDialogAnswers.push_back(ChosenFile(pgn));
    // Must be queued before the key press: the import dialog runs inside that call, and its event
    // loop fires the timer. The dialog is accepted with its settings as they come.
    QTimer::singleShot(0, [] {
      if (auto* dialog = qobject_cast<ModalTREEIMPORT*>(QApplication::activeModalWidget())) dialog->accept();
    });
    QTest::keyClick(window, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    // Put back at once, so that the program closes with the real figure.
    host.freeDiskSpaceKB = realFreeSpace;
    // Comparing the whole list also proves that exactly one error box came, with the write error
    // first and the reason and file on the next line.
    EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
              std::vector<std::string>{"ErrorBox: " + GetMessageText(msg::M_TREE_WRITE_ERROR) + "\n" +
                                       GetMessageText(msg::M_FILE_NO_SPACE) + ": " + tree.GetPath()});
    EXPECT_EQ(tree.Files().Pages().PositionCount(), 0u);
  });
  // The host outlives the program run, so later tests must find the real function however the
  // callback ended.
  host.freeDiskSpaceKB = realFreeSpace;
  RegisterPanelPaneFactory(PanelPaneKind::kTree, nullptr);
  UninstallTreeCommands();
}

}  // namespace
}  // namespace zh::test
