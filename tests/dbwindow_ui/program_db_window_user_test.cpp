// The database window as a new user meets it, from the program's start-up: a new
// database made through the real file dialog, a button bar whose every label shows
// whole at every window size, the database of the last run shown at the next start,
// help from F1, and the row commands O, W and F2 with their dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QCompleter>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QStyle>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/services.h"
#include "shell/app_params.h"
#include "shell/help_ids.h"
#include "shell/shell_hooks.h"
#include "app/title_layout.h"
#include "app/ui/title_bars.h"
#include "widgets/frames.h"
#include "widgets/help_viewer.h"
#include "app/ui/message_log.h"
#include "app/ui/overview_dialog.h"
#include "app/ui/print_commands.h"
#include "shell/key_codes.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/storage/header_record.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow/ui/key_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "analysis/ui/analysis_dialogs.h"
#include "analysis/ui/game_analysis_dialog.h"
#include "gamewindow/ui/attr_dialog.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/save_dialog.h"
#include "support/file_bytes.h"
#include "tournament/elo_rating_list.h"
#include "text/ui/modeless_text_window.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

constexpr char kThreeGames[] =
    "[Event \"Club\"]\n[Date \"2009.05.01\"]\n[White \"Adams, Anna\"]\n[Black \"Brown, Ben\"]\n"
    "[Result \"1-0\"]\n[ECO \"C70\"]\n\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n"
    "[Event \"Club\"]\n[Date \"2009.05.02\"]\n[White \"Clark, Carl\"]\n[Black \"Adams, Anna\"]\n"
    "[Result \"0-1\"]\n[ECO \"D37\"]\n\n"
    "1. d4 d5 2. c4 e6 3. Nc3 Nf6 0-1\n\n"
    "[Event \"Club\"]\n[Date \"2009.05.03\"]\n[White \"Brown, Ben\"]\n[Black \"Clark, Carl\"]\n"
    "[Result \"1/2-1/2\"]\n[ECO \"A34\"]\n\n"
    "1. c4 c5 2. Nc3 Nc6 1/2-1/2\n";

// Runs `drive` on the next modal dialog of type T once it shows; a dialog still open
// a while after the drive is closed and counts as a failure, not a hang.
template <class T>
void DriveNext(std::function<void(T&)> drive, int tries = 400) {
  QTimer::singleShot(10, [drive, tries] {
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
      QPointer<T> watched(d);
      drive(*d);
      QTimer::singleShot(3000, [watched] {
        if (!watched || !watched->isVisible()) return;
        ADD_FAILURE() << "dialog still open";
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != watched) modal->close();
        watched->reject();
      });
      return;
    }
    if (tries > 0)
      DriveNext<T>(drive, tries - 1);
    else
      ADD_FAILURE() << "no dialog came";
  });
}

// The error boxes of a run but the start's own (no engine is installed here).
std::vector<std::string> Errors(const RecordingServices& services) {
  std::vector<std::string> errors = services.CallsStartingWith("ErrorBox");
  std::erase(errors, "ErrorBox: No engine found");
  return errors;
}

// Counts the events of one type that reach the objects it filters.
class EventCounter : public QObject {
 public:
  EventCounter(QEvent::Type type, int* count) : type_(type), count_(count) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++*count_;
    return false;
  }

 private:
  QEvent::Type type_;
  int* count_;
};

struct UserFixture {
  ConfigFolder config;
  RecordingServices services;
  fs::path pgn = config.folder / "club.pgn";
  fs::path base = config.folder / "club";
  UserFixture() { std::ofstream(pgn) << kThreeGames; }
  AppStartOptions Options(QSize screen = QSize(1600, 1000)) { return StartOptions(config, services, screen); }
  // The program with the program's own file dialog (the scripted list dialogs only).
  void Run(const std::function<void(ZelkoApp&, DBWindow&)>& inLoop, QSize screen = QSize(1600, 1000)) {
    InstallDatabaseWindow();
    RunProgramOnce(Options(screen), [&](ZelkoApp& app) {
      DBWindow* window = ProgramDBWindow(app);
      ASSERT_NE(window, nullptr);
      inLoop(app, *window);
    });
    SetDBWindowFactory(nullptr);
    SetTestSetFactories(nullptr, nullptr);
  }
};

// Types `typed` into the next save dialog of the program's file dialog and presses
// Return.
void TypeIntoNextSaveDialog(const fs::path& typed) {
  DriveNext<QFileDialog>([typed](QFileDialog& d) {
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    QTest::qWait(100);
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(typed.string()));
    if (QCompleter* completer = edit->completer(); completer && completer->popup()) completer->popup()->hide();
    QTest::keyClick(&d, Qt::Key_Return);
  });
}

TEST(ProgramDbWindowUser, NewDatabaseTakesANewNameInTheFileDialog) {
  UserFixture f;
  const fs::path typed = f.config.folder / "fresh.tqh";
  f.Run([&](ZelkoApp&, DBWindow& window) {
    window.setFocus();
    TypeIntoNextSaveDialog(typed);
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    EXPECT_EQ(window.StatusLine().Text().toStdString(), typed.string());
    EXPECT_TRUE(fs::is_regular_file(typed));
  });
  EXPECT_EQ(Errors(f.services), std::vector<std::string>{});
}

// The files of a folder, by name.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A new database needs a name: one of dots, of blanks or only an extension is refused
// with a box that names it, and no file is made; a name with a leading dot still
// makes its database. "...." is typed into the real file dialog, the others come
// from the scripted one.
TEST(ProgramDbWindowUser, NewDatabaseRefusesANameWithoutAStem) {
  UserFixture f;
  const fs::path folder = f.config.folder / "bases";
  fs::create_directories(folder);
  const std::string refusal = "ErrorBox: A database needs a name that is more than dots and blanks: ";
  f.Run([&](ZelkoApp&, DBWindow& window) {
    const std::vector<std::string> before = FilesIn(folder);
    const Database* shown = window.GetDatabase();
    const fs::path dots = folder / "....";
    window.setFocus();
    TypeIntoNextSaveDialog(dots);
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(window.GetDatabase(), shown);
    EXPECT_EQ(Errors(f.services), std::vector<std::string>{refusal + dots.string()});
    EXPECT_EQ(FilesIn(folder), before);

    Services scripted;
    scripted.fileDialogs = &f.services;
    ScopedServices dialogs(scripted);
    const struct {
      const char* name;
      int filter;
      const char* pattern;
    } refused[] = {{".tqh", 0, ""}, {"   ", 0, ""}, {"..TQF", 1, "*.TQF"}, {" . .pgn", 3, "*.TQH;*.TQF;*.PGN"}, {"", 2, "*.PGN"}};
    for (const auto& row : refused) {
      f.services.calls.clear();
      f.services.fileDialogAnswers = {Chosen(folder / row.name, row.filter, row.pattern)};
      QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
      EXPECT_EQ(window.GetDatabase(), shown) << '"' << row.name << '"';
      EXPECT_EQ(Errors(f.services), std::vector<std::string>{refusal + (folder / row.name).string()});
      EXPECT_EQ(FilesIn(folder), before) << '"' << row.name << '"';
    }
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(folder / ".club", 0, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    EXPECT_NE(window.GetDatabase(), shown);
    EXPECT_EQ(window.StatusLine().Text().toStdString(), (folder / ".club.tqh").string());
    EXPECT_TRUE(fs::is_regular_file(folder / ".club.tqh"));
    EXPECT_EQ(Errors(f.services), std::vector<std::string>{});
  });
}

// A header set that another program holds open: Ctrl+O says that the database is in
// use, with its path, and the shown database stays.
TEST(ProgramDbWindowUser, OpeningASetThatAnotherProgramHoldsSaysItIsInUse) {
  UserFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  const std::string tqh = f.base.string() + ".tqh";
  // The other program's lock, on a file description of its own.
  const int held = open(tqh.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    const Database* shown = window.GetDatabase();
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(tqh, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(window.GetDatabase(), shown);
    EXPECT_EQ(Errors(f.services), std::vector<std::string>{"ErrorBox: Database is in use by another program: " + tqh});
  });
  close(held);
}

// F12 brings the database window to the front with the keyboard: its own keys reach
// it (Ctrl+X asks for a new database), and F12 there gives the keys back to the game
// window.
TEST(ProgramDbWindowUser, F12HandsTheKeyboardToTheWindowInFront) {
  UserFixture f;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    QWidget* game = app.GameWindow();
    ASSERT_NE(game, nullptr);
    const auto keysGoTo = [&app](QWidget* to) {
      QWidget* focus = app.Frame()->focusWidget();
      return focus == to || (focus && to->isAncestorOf(focus));
    };
    ASSERT_TRUE(keysGoTo(game));
    QTest::keyClick(app.Frame()->focusWidget(), Qt::Key_F12);
    EXPECT_TRUE(keysGoTo(&window));
    f.services.fileDialogAnswers = {};
    QTest::keyClick(app.Frame()->focusWidget(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f.services.fileDialogRequests.size(), 1u);
    QTest::keyClick(app.Frame()->focusWidget(), Qt::Key_F12);
    EXPECT_TRUE(keysGoTo(game));
  });
}

// The keys a user presses reach the window in front, never the one behind it. The
// database window behind the game window gives up its list while a job of the game
// window runs and makes it again afterwards, also when the job's dialog is cancelled;
// a list made anew asks for the keys. Ctrl+Y, sent to the frame as the screen sends it,
// still opens the game window's full-game analysis, not the database window's series
// analysis of its selected game.
TEST(ProgramDbWindowUser, KeysStayWithTheGameWindowWhenTheListBehindIsMadeAgain) {
  UserFixture f;
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.Frame()));
    QWindow* const screen = app.Frame()->windowHandle();
    ASSERT_NE(screen, nullptr);
    // F12, the club's games opened, the second one loaded with the Load button: the
    // game window is in front again.
    QTest::keyClick(screen, Qt::Key_F12);
    ASSERT_EQ(app.CurrentWorkWindow(), &window);
    f.services.fileDialogAnswers = {Chosen(f.pgn, 2, "*.PGN")};
    QTest::keyClick(screen, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    ASSERT_EQ(window.GetDatabase()->GetCount(), 3);
    QTest::keyClick(screen, Qt::Key_Down);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 23));
    ASSERT_EQ(app.CurrentWorkWindow(), app.GameWindow());
    // Ctrl+Y twice, its dialog cancelled each time.
    std::vector<std::string> dialogs;
    for (int i = 0; i < 2; ++i) {
      DriveNext<ModalDialogANALYSIS>([&dialogs](ModalDialogANALYSIS& d) {
        // Only the game window's dialog asks for the move to start at.
        dialogs.push_back(d.Control(ControlKind::NumberField, 3)->isHidden() ? "database" : "game");
        QTest::mouseClick(d.Control(ControlKind::CancelButton, 1), Qt::LeftButton);
      });
      QTest::keyClick(screen, Qt::Key_Y, Qt::ControlModifier);
    }
    EXPECT_EQ(dialogs, (std::vector<std::string>{"game", "game"}));
    EXPECT_EQ(app.CurrentWorkWindow(), app.GameWindow());
    QWidget* const focus = app.Frame()->focusWidget();
    EXPECT_TRUE(focus == app.GameWindow() || app.GameWindow()->isAncestorOf(focus));
  });
  EXPECT_EQ(Errors(f.services), std::vector<std::string>{});
}

// Every label of the bar within its cell, every cell within the bar, the bar within
// the window and below the list, at the window's size after start and at smaller ones.
void ExpectWholeButtons(DBWindow& window) {
  TouchBox& bar = window.ButtonBar();
  const QFontMetrics metrics(bar.font());
  const QSize cell = bar.CellSize();
  ASSERT_GT(bar.Count(), 10);
  for (int i = 0; i < bar.Count(); ++i) {
    const auto* text = dynamic_cast<const TextLocation*>(&bar.Cell(i));
    ASSERT_NE(text, nullptr);
    SCOPED_TRACE(text->Text().toStdString());
    EXPECT_LE(metrics.horizontalAdvance(text->Text()), cell.width());
    EXPECT_GE(text->x, 0);
    EXPECT_GE(text->y, 0);
    EXPECT_LE(text->x + cell.width(), bar.width());
    EXPECT_LE(text->y + cell.height(), bar.height());
  }
  EXPECT_TRUE(window.rect().contains(bar.geometry())) << bar.geometry().width() << " in " << window.width();
  EXPECT_LE(window.ListFrame().geometry().bottom(), bar.geometry().top());
}

TEST(ProgramDbWindowUser, EveryButtonShowsWholeAtEverySize) {
  UserFixture f;
  f.Run([&](ZelkoApp&, DBWindow& window) {
    SCOPED_TRACE(window.width());
    ExpectWholeButtons(window);
    for (const QSize size : {QSize(1200, 800), QSize(800, 600), QSize(520, 500)}) {
      SCOPED_TRACE(size.width());
      window.resize(size);
      QApplication::processEvents();
      ExpectWholeButtons(window);
    }
  });
}

// The database shown when the program ended is shown at the next start, at the row
// the list stood on; without one the window says how to come to a database.
TEST(ProgramDbWindowUser, TheLastDatabaseShowsAtTheNextStart) {
  UserFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  for (const std::string& path : {f.pgn.string(), f.base.string() + ".tqh"}) {
    SCOPED_TRACE(path);
    RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
      f.services.fileDialogAnswers = {Chosen(path, path == f.pgn.string() ? 2 : 1, "")};
      QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
      ASSERT_NE(window.GetDatabase(), nullptr);
      window.List()->GoToRow(2);
      // The game window takes the keyboard and gives it back.
      app.ShowGameWindow();
      QFocusEvent back(QEvent::FocusIn, Qt::OtherFocusReason);
      QApplication::sendEvent(window.List()->Rows(), &back);
    });
    RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
      ASSERT_NE(window.GetDatabase(), nullptr);
      EXPECT_EQ(window.StatusLine().Text().toStdString(), path);
      EXPECT_EQ(window.List()->CursorRow(), 2);
    });
  }
}

// A first start with fresh settings shows the default database: found neither in the
// program's data nor in the user's folder, it is made there empty, and the next start
// shows it again.
TEST(ProgramDbWindowUser, AFirstStartShowsTheDefaultDatabaseMadeEmpty) {
  UserFixture f;
  const fs::path made = fs::path(f.config.folder.path()) / "zelkohome" / "database" / "zelko5.tqh";
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
      ASSERT_NE(window.GetDatabase(), nullptr);
      EXPECT_EQ(window.GetDatabase()->GetCount(), 0);
      EXPECT_EQ(window.StatusLine().Text().toStdString(), made.string());
      EXPECT_NE(dynamic_cast<GamesListWindow*>(window.List()), nullptr);
    });
    EXPECT_TRUE(fs::is_regular_file(made));
  }
  EXPECT_EQ(Errors(f.services), std::vector<std::string>{});
}

// The columns of a row never run into each other, and each is named in the title.
TEST(ProgramDbWindowUser, ColumnsStandApartUnderTheirTitles) {
  UserFixture f;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.pgn, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    const GameTitleLayout& columns = list->Title().Columns();
    const QFontMetrics metrics(list->ListFont());
    EXPECT_EQ(list->Title().Title(1).toStdString(), "White - Black");
    EXPECT_EQ(list->Title().Title(2).toStdString(), "Tournament");
    EXPECT_EQ(list->Title().Title(3).toStdString(), "Year");
    for (int64_t row = 0; row < 3; ++row) {
      const RowTexts texts = list->TextsOfRow(row);
      SCOPED_TRACE(texts.year + texts.eco + texts.result);
      EXPECT_EQ(texts.year, "2009");
      const std::string cells[] = {texts.year, texts.eco, texts.result};
      for (int c = 3; c <= 5; ++c) {
        ASSERT_TRUE(columns.visible[c]) << c;
        EXPECT_LT(columns.x[c] + metrics.horizontalAdvance(QString::fromStdString(cells[c - 3])), columns.x[c + 1])
            << c;
      }
    }
  });
}

// Ctrl+X makes a database and shows it, F5 copies the current game of another one
// into it, and the reorganise button keeps its games.
TEST(ProgramDbWindowUser, NewDatabaseCopyAndReorganiseFromTheKeysAndButtons) {
  UserFixture f;
  const fs::path fresh = f.config.folder / "fresh";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(fresh, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 0);
    f.services.fileDialogAnswers = {Chosen(f.pgn, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    window.List()->GoToRow(2);
    f.services.fileDialogAnswers = {Chosen(fresh.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_F5);
    f.services.fileDialogAnswers = {Chosen(fresh.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(window.GetDatabase()->GetCount(), 1);
    GameHeader header;
    ASSERT_EQ(window.GetDatabase()->ReadHeader(1, header), 0);
    EXPECT_EQ(header.white.LastName(), "Brown");
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 35));
    ASSERT_NE(window.GetDatabase(), nullptr);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 1);
    EXPECT_EQ(window.StatusLine().Text().toStdString(), fresh.string() + ".tqh");
  });
  EXPECT_EQ(Errors(f.services), std::vector<std::string>{});
}

// The remark of a copy on an odd game shows in the message log's window, which comes up
// beside the database window that the user works in: the keys stay there, and
// protocol.txt has the line too.
TEST(ProgramDbWindowUser, ACopysRemarkShowsInTheLogAndTheKeysStayWithTheUser) {
  UserFixture f;
  const fs::path odd = f.config.folder / "odd.pgn";
  std::ofstream(odd) << "[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 e5 2. Ke3 Nc6 *\n";
  const fs::path fresh = f.config.folder / "fresh";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.Frame()));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    ASSERT_TRUE(window.isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == &window);
    QWidget* const userWindow = QApplication::activeWindow();
    ASSERT_NE(userWindow, nullptr);
    f.services.fileDialogAnswers = {Chosen(fresh, 1, "*.TQH")};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);

    // The odd game shown, copied out into the new set.
    f.services.fileDialogAnswers = {Chosen(odd, 2, "*.PGN")};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(window.GetDatabase()->GetCount(), 1);
    f.services.fileDialogAnswers = {Chosen(fresh.string() + ".tqh", 1, "*.TQH")};
    list->RunMenuItem(MenuGAMELIST::kCopyAll);
    QCoreApplication::processEvents();
    TQFileDatabase* made = CurrentDatabaseManager()->Open(fresh.string() + ".tqh", DatabaseManager::kHeaderSet);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCount(), 1);
    CurrentDatabaseManager()->Release(made);
    MessageLogWindow* log = app.Log() ? app.Log()->Window() : nullptr;
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isVisible());
    ASSERT_GT(log->Lines().rowCount(), 0);
    EXPECT_NE(log->Lines().Line(log->Lines().rowCount() - 1).indexOf("no single legal move"), -1);
    EXPECT_EQ(QApplication::activeWindow(), userWindow);
    // The user's next key reaches the database window: Ctrl+X asks for a new database.
    f.services.fileDialogRequests.clear();
    f.services.fileDialogAnswers = {};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f.services.fileDialogRequests.size(), 1u);
  });
  std::stringstream protocol;
  protocol << std::ifstream(fs::path(f.config.folder.path()) / "zelkohome" / "protocol.txt").rdbuf();
  EXPECT_NE(protocol.str().find("no single legal move"), std::string::npos) << protocol.str();
}

// A copy of more than a hundred games counts them in the status text as it goes; when it
// ends, the status text names the shown database again.
TEST(ProgramDbWindowUser, AfterACopyTheStatusTextNamesTheDatabaseAgain) {
  UserFixture f;
  const fs::path many = f.config.folder / "many.pgn";
  {
    std::ofstream out(many);
    for (int i = 1; i <= 130; ++i) out << "[White \"W" << i << "\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 e5 *\n\n";
  }
  const fs::path fresh = f.config.folder / "fresh";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.Frame()));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    f.services.fileDialogAnswers = {Chosen(fresh, 1, "*.TQH")};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    // The PGN file shown, its games copied out into the new set.
    f.services.fileDialogAnswers = {Chosen(many, 2, "*.PGN")};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    const std::string path = many.string();
    EXPECT_EQ(window.StatusLine().Text().toStdString(), path);

    f.services.fileDialogAnswers = {Chosen(fresh.string() + ".tqh", 1, "*.TQH")};
    list->RunMenuItem(MenuGAMELIST::kCopyAll);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.GetDatabase()->GetCount(), 130);
    EXPECT_EQ(window.StatusLine().Text().toStdString(), path);
    TQFileDatabase* made = CurrentDatabaseManager()->Open(fresh.string() + ".tqh", DatabaseManager::kHeaderSet);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCount(), 130);
    CurrentDatabaseManager()->Release(made);
  });
}

// The rating work of the list's menu: a new list asks for its file with a save dialog
// (cancelled: nothing is written), an update asks before it writes ratings into the
// games, and a PGN file without a players' library is refused with a message.
TEST(ProgramDbWindowUser, EloCalculationAsksBeforeItWrites) {
  UserFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  const fs::path elo = f.config.folder / "club.elo";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.base.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    f.services.fileDialogRequests.clear();
    // The rating list's dialog, shown after a calculation, is closed when it comes.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    closer.start(20);

    // The question counts the games as English does: one game, or a number of them.
    f.services.calls.clear();
    f.services.answers = {true};
    list->RunMenuItem(MenuGAMELIST::kCalculateElo);
    EXPECT_EQ(f.services.CallsStartingWith("AskOkCancel: "),
              std::vector<std::string>{"AskOkCancel: Use the selected game?"});
    ASSERT_EQ(f.services.fileDialogRequests.size(), 1u);
    EXPECT_TRUE(f.services.fileDialogRequests[0].IsSave());
    EXPECT_FALSE(fs::exists(elo));

    f.services.calls.clear();
    f.services.answers = {true};
    f.services.fileDialogAnswers = {Chosen(elo)};
    list->SelectAll();
    list->RunMenuItem(MenuGAMELIST::kCalculateElo);
    EXPECT_EQ(f.services.CallsStartingWith("AskOkCancel: "),
              std::vector<std::string>{"AskOkCancel: Use the 3 selected games?"});
    ASSERT_TRUE(fs::exists(elo));
    EXPECT_EQ(app.App()->eloList, elo.string());

    f.services.calls.clear();
    f.services.answers = {true, false};
    list->RunMenuItem(MenuGAMELIST::kUpdateElo);
    EXPECT_EQ(f.services.CallsStartingWith("AskYesNo: "), std::vector<std::string>{"AskYesNo: Write elos into games"});
    GameHeader header;
    ASSERT_EQ(window.GetDatabase()->ReadHeader(1, header), 0);
    EXPECT_EQ(header.GetWhiteElo(), 0);

    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(f.pgn, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    f.services.answers = {true};
    dynamic_cast<GamesListWindow*>(window.List())->RunMenuItem(MenuGAMELIST::kUpdateElo);
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox: "),
              std::vector<std::string>{"ErrorBox: This works only with databases of the program's own kind."});
  });
}

// A new rating list that cannot be calculated (a single game is too few) is
// refused with a message and writes nothing: no empty file under a new name, and a
// list file chosen to be replaced stays whole, as does the program's list.
TEST(ProgramDbWindowUser, AFailedEloCalculationLeavesNoFileAndTheOldListWhole) {
  UserFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  const fs::path old = f.config.folder / "old.elo";
  const fs::path fresh = f.config.folder / "fresh.elo";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.base.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    closer.start(20);
    // A list calculated over all three games is the program's list and file.
    f.services.answers = {true};
    f.services.fileDialogAnswers = {Chosen(old)};
    list->SelectAll();
    list->RunMenuItem(MenuGAMELIST::kCalculateElo);
    ASSERT_TRUE(fs::exists(old));
    const std::vector<uint8_t> oldBytes = FileBytes(old);
    ASSERT_FALSE(app.EloRatings()->rankings.empty());
    const auto oldRankings = app.EloRatings()->rankings;

    list->GoToRow(1);
    for (const fs::path& chosen : {fresh, old}) {
      SCOPED_TRACE(chosen.string());
      f.services.calls.clear();
      f.services.answers = {true};
      f.services.fileDialogAnswers = {Chosen(chosen)};
      list->RunMenuItem(MenuGAMELIST::kCalculateElo);
      EXPECT_EQ(f.services.CallsStartingWith("ErrorBox: "),
                std::vector<std::string>{"ErrorBox: Not enough games selected"});
      EXPECT_FALSE(fs::exists(fresh));
      EXPECT_EQ(FileBytes(old), oldBytes);
      EXPECT_EQ(app.EloRatings()->path, old);
      EXPECT_EQ(app.EloRatings()->rankings, oldRankings);
      EXPECT_EQ(app.App()->eloList, old.string());
    }
  });
}

// O shows the game's overview, W edits its header and F2 its medals; both write the
// game's header back, and a cancelled dialog leaves it.
TEST(ProgramDbWindowUser, RowKeysShowTheOverviewAndEditHeaderAndMedals) {
  UserFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  const std::string tqh = f.base.string() + ".tqh";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(tqh, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 3);
    list->GoToRow(1);
    Database& database = *window.GetDatabase();

    size_t boards = 0;
    DriveNext<ModalDialogOVERVIEW>([&boards](ModalDialogOVERVIEW& d) {
      boards = d.Boards().size();
      d.reject();
    });
    QTest::keyClick(list->Rows(), Qt::Key_O);
    EXPECT_GT(boards, 1u);

    for (const bool ok : {false, true}) {
      DriveNext<SaveDialog>([ok](SaveDialog& d) {
        // The players' labels begin with a capital; the side words stay small for
        // the sentences they also stand in.
        EXPECT_EQ(d.ControlAs<QLabel>(ControlKind::FixedText, 5)->text().remove('&'), "White");
        EXPECT_EQ(d.ControlAs<QLabel>(ControlKind::FixedText, 6)->text().remove('&'), "Black");
        auto* last = d.ControlAs<QLineEdit>(ControlKind::Edit, SaveDialog::kWhiteLast);
        EXPECT_EQ(last->text(), "Clark");
        last->setText("Carlsen");
        d.ControlAs<QPushButton>(ok ? ControlKind::OkButton : ControlKind::CancelButton, 1)->click();
      });
      QTest::keyClick(list->Rows(), Qt::Key_W);
      GameHeader header;
      ASSERT_EQ(database.ReadHeader(2, header), 0);
      EXPECT_EQ(header.white.LastName(), ok ? "Carlsen" : "Clark");
    }

    DriveNext<ModalDialogGAMEATTR>([](ModalDialogGAMEATTR& d) {
      d.ControlAs<QCheckBox>(ControlKind::CheckBox, 3)->click();
      d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
    });
    QTest::keyClick(list->Rows(), Qt::Key_F2);
    GameHeader header;
    ASSERT_EQ(database.ReadHeader(2, header), 0);
    EXPECT_EQ(header.GetMedals(), 1u << 2);
    ASSERT_EQ(database.ReadHeader(1, header), 0);
    EXPECT_EQ(header.GetMedals(), 0u);
  });
}

// Ctrl+A selects the whole text of a plain field: the game data's ECO code, a player's
// name and the print title; a name never takes the attack arrow (U+2192) that Ctrl+A
// types as a symbol key elsewhere. The other symbol keys still type their signs into a
// name: Ctrl+B the bishop figurine (U+2657).
TEST(ProgramDbWindowUser, CtrlASelectsInPlainFieldsAndNames) {
  UserFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  const std::string bishop = "\u2657";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.base.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    list->GoToRow(1);
    QString eco, ecoSelected, name, nameSelected, tournament, tournamentSelected, signed_;
    DriveNext<SaveDialog>([&](SaveDialog& d) {
      auto* field = d.ControlAs<QLineEdit>(ControlKind::Edit, SaveDialog::kEco);
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      eco = field->text(), ecoSelected = field->selectedText();
      auto* last = d.ControlAs<QLineEdit>(ControlKind::Edit, SaveDialog::kWhiteLast);
      last->setCursorPosition(0);
      QTest::keyClick(last, Qt::Key_A, Qt::ControlModifier);
      name = last->text(), nameSelected = last->selectedText();
      auto* event = d.ControlAs<QLineEdit>(ControlKind::Edit, SaveDialog::kTournament);
      QTest::keyClick(event, Qt::Key_A, Qt::ControlModifier);
      tournament = event->text(), tournamentSelected = event->selectedText();
      // Another symbol key types its sign at the cursor.
      last->setCursorPosition(0);
      QTest::keyClick(last, Qt::Key_B, Qt::ControlModifier);
      signed_ = last->text();
      d.reject();
    });
    QTest::keyClick(list->Rows(), Qt::Key_W);
    EXPECT_EQ(eco, "D37");
    EXPECT_EQ(ecoSelected, "D37");
    // Ctrl+A at the name's start: "Clark", not the arrow before it.
    EXPECT_EQ(name, "Clark");
    EXPECT_EQ(nameSelected, "Clark");
    EXPECT_EQ(tournament, "Club");
    EXPECT_EQ(tournamentSelected, "Club");
    EXPECT_EQ(signed_.toStdString(), bishop + "Clark");

    auto* game = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_NE(game, nullptr);
    QString title, titleSelected;
    DriveNext<ModalDialogPRINT_OPTIONS>([&](ModalDialogPRINT_OPTIONS& d) {
      d.Title().setText("Club @D");
      QTest::keyClick(&d.Title(), Qt::Key_A, Qt::ControlModifier);
      title = d.Title().text(), titleSelected = d.Title().selectedText();
      d.reject();
    });
    game->OnMenuCommand(101);
    EXPECT_EQ(title, "Club @D");
    EXPECT_EQ(titleSelected, "Club @D");
  });
}

// F1 in the database window opens its page in the program's help window, which
// Escape or its Close button closes; a dialog's Help button opens the dialog's page
// there.
TEST(ProgramDbWindowUser, F1AndHelpButtonsOpenPagesInTheProgram) {
  UserFixture f;
  f.Run([&](ZelkoApp& app, DBWindow& window) {
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_F1);
    HelpWindow* help = CurrentHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // Without a modal dialog the help window belongs to the main frame.
    ASSERT_NE(app.MainFrame(), nullptr);
    EXPECT_EQ(help->parentWidget(), app.MainFrame());
    EXPECT_EQ(fs::path(help->CurrentPage().toStdString()).filename(), std::to_string(help::kDatabaseWindow) + ".html");
    EXPECT_TRUE(help->Browser().toPlainText().contains("The database window"));
    // Escape closes the help window, and so does its Close button.
    const QPointer<HelpWindow> first = help;
    QTest::keyClick(&help->Browser(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
    QTest::keyClick(&window, Qt::Key_F1);
    const QPointer<HelpWindow> second = CurrentHelpWindow();
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second->CloseButton().text(), "Close");
    QTest::mouseClick(&second->CloseButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }));
    DriveNext<ModalDialogGAMEATTR>([](ModalDialogGAMEATTR& d) {
      d.ControlAs<QPushButton>(ControlKind::HelpButton, 1)->click();
      HelpWindow* shown = CurrentHelpWindow();
      ASSERT_NE(shown, nullptr);
      EXPECT_TRUE(shown->isVisible());
      EXPECT_EQ(shown->parentWidget(), &d);
      d.reject();
    });
    uint16_t medals = 0;
    RunGameAttrDialog(medals, &window);
  });
  EXPECT_EQ(Errors(f.services), std::vector<std::string>{});
}

// The list's settings from the program's start-up: the font chosen in the list's menu
// is kept for the next start, the list's background follows "WinColors", and the
// latest text window comes to the top when the database window gets the focus.
TEST(ProgramDbWindowSettings, TheChosenListFontIsKeptForTheNextStart) {
  UserFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  const auto choosePoints = [](int points) {
    DriveNext<QFontDialog>([points](QFontDialog& d) {
      QFont font = d.currentFont();
      font.setPointSize(points);
      d.setCurrentFont(font);
      d.accept();
    });
  };
  QFont picked;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.base.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    choosePoints(19);
    list->RunMenuItem(MenuGAMELIST::kFont);
    picked = list->ListFont();
    ASSERT_EQ(picked.pointSize(), 19);
    // The key list keeps its own font.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    auto* keys = dynamic_cast<KeyListWindow*>(window.List());
    ASSERT_NE(keys, nullptr);
    choosePoints(11);
    keys->ChooseFont();
    ASSERT_EQ(keys->ListFont().pointSize(), 11);
  });
  // Both come back in points, not as that many pixels.
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    ASSERT_NE(window.List(), nullptr);
    const QFont& font = window.List()->ListFont();
    EXPECT_EQ(font.family(), picked.family());
    EXPECT_EQ(font.pointSize(), 19);
    EXPECT_EQ(font.pixelSize(), -1);
    EXPECT_EQ(app.App()->fontKey, (FontSpec{picked.family().toStdString(), 0, 11, true}));
  });
  // Settings of before, which hold a height in pixels, are read as pixels.
  const fs::path ini = fs::path(f.config.folder.path()) / "zelkohome" / "Z5.ini";
  std::ifstream in(ini, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const size_t line = text.find("FontList=");
  ASSERT_NE(line, std::string::npos);
  const size_t end = text.find(" 19 pt", line);
  ASSERT_NE(end, std::string::npos) << text.substr(line, 60);
  text.replace(end, 6, " 15");
  std::ofstream(ini, std::ios::binary) << text;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    ASSERT_NE(window.List(), nullptr);
    EXPECT_EQ(window.List()->ListFont().pixelSize(), 15);
  });
}

// A style chosen in the font dialog (DejaVu Sans Bold) comes back after a restart, and
// the dialog opens on the font the list is drawn in: its style, not the first of the
// family's list, and no effect that the settings could not keep.
TEST(ProgramDbWindowSettings, TheListFontKeepsItsStyleAndTheDialogShowsTheFontInUse) {
  UserFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  struct Shown {
    QString family;
    bool bold = true, italic = true, effects = true;
    int points = 0;
  };
  // What the dialog shows first; then `chosen` is taken, or the dialog is cancelled.
  const auto openDialog = [](GamesListWindow& list, Shown& shown, const QFont* chosen) {
    DriveNext<QFontDialog>([&shown, chosen](QFontDialog& d) {
      const QFont first = d.currentFont();
      shown = {first.family(), first.bold(), first.italic(), false, first.pointSize()};
      for (const QCheckBox* effect : d.findChildren<QCheckBox*>()) shown.effects |= effect->isVisibleTo(&d);
      if (!chosen) return d.reject();
      d.setCurrentFont(*chosen);
      d.accept();
    });
    list.RunMenuItem(MenuGAMELIST::kFont);
  };
  const QFont bold = QFontDatabase::font("DejaVu Sans", "Bold", 16);
  ASSERT_TRUE(bold.bold());
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.base.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    Shown shown;
    openDialog(*list, shown, &bold);
    EXPECT_EQ(shown.family, "DejaVu Sans");
    EXPECT_FALSE(shown.bold);
    EXPECT_FALSE(shown.italic);
    EXPECT_FALSE(shown.effects);
    EXPECT_TRUE(QFontInfo(list->ListFont()).bold());
  });
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    const QFontInfo used(list->ListFont());
    EXPECT_EQ(used.family(), "DejaVu Sans");
    EXPECT_TRUE(used.bold());
    EXPECT_FALSE(used.italic());
    EXPECT_EQ(list->ListFont().pointSize(), 16);
    Shown shown;
    openDialog(*list, shown, nullptr);
    EXPECT_EQ(shown.family, "DejaVu Sans");
    EXPECT_TRUE(shown.bold);
    EXPECT_FALSE(shown.italic);
    EXPECT_EQ(shown.points, 16);
  });
  EXPECT_EQ(Errors(f.services), std::vector<std::string>{});
}

// The font dialog of the games list with the largest size of its list: the sample
// box grows with the font, so that the whole sample shows inside it. The line edit
// lies inside its group, and the sample's ink keeps clear of the edit's inner edges.
TEST(ProgramDbWindowSettings, TheFontDialogsSampleShowsWholeInTheLargestSize) {
  UserFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.base.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    bool checked = false;
    DriveNext<QFontDialog>([&checked](QFontDialog& d) {
      QLineEdit* sample = nullptr;
      for (QLineEdit* edit : d.findChildren<QLineEdit*>())
        if (qobject_cast<QGroupBox*>(edit->parentWidget())) sample = edit;
      if (!sample) {
        ADD_FAILURE() << "no sample box";
        return d.reject();
      }
      QFont largest = d.currentFont();
      largest.setPointSize(QFontDatabase::standardSizes().back());
      d.setCurrentFont(largest);
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      const auto* group = static_cast<QGroupBox*>(sample->parentWidget());
      EXPECT_TRUE(group->contentsRect().contains(sample->geometry())) << "edit outside its group";
      EXPECT_TRUE(d.rect().contains(group->geometry())) << "group outside the dialog";
      // The ink of the sample inside the edit's frame.
      const QImage image = sample->grab().toImage().convertToFormat(QImage::Format_RGB32);
      const int scale = image.width() / sample->width();
      const int frame = sample->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, sample) + 1;
      const QRect inner = QRect(QPoint(0, 0), sample->size()).adjusted(frame, frame, -frame, -frame);
      QRect ink;
      for (int y = inner.top() * scale; y <= inner.bottom() * scale; ++y)
        for (int x = inner.left() * scale; x <= inner.right() * scale; ++x)
          if (qGray(image.pixel(x, y)) < 96) ink |= QRect(x / scale, y / scale, 1, 1);
      EXPECT_FALSE(ink.isEmpty());
      EXPECT_GT(ink.height(), QFontMetrics(sample->font()).ascent() / 2);
      EXPECT_GT(ink.top(), inner.top());
      EXPECT_LT(ink.bottom(), inner.bottom());
      EXPECT_GT(ink.left(), inner.left());
      EXPECT_LT(ink.right(), inner.right());
      checked = true;
      d.reject();
    });
    list->RunMenuItem(MenuGAMELIST::kFont);
    EXPECT_TRUE(checked);
  });
}

TEST(ProgramDbWindowSettings, TheListBackgroundFollowsWinColors) {
  UserFixture f;
  CopyIntoHeaderSet(f.services, f.pgn, f.base);
  // The colour of the rows' area below the last row.
  const auto backgroundOf = [](DBWindow& window) {
    QWidget* rows = window.List()->Rows();
    return rows->grab().toImage().pixelColor(rows->width() / 2, rows->height() - 3);
  };
  ASSERT_NE(NamedQColor(21), NamedQColor(8));
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.base.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.List(), nullptr);
    app.App()->winColors = false;
    app.App()->Notify();
    EXPECT_EQ(backgroundOf(window), NamedQColor(8));
    app.App()->winColors = true;
    app.App()->Notify();
    EXPECT_EQ(backgroundOf(window), NamedQColor(21));
  });
  // The list made at the next start takes the stored setting.
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    ASSERT_TRUE(app.App()->winColors);
    ASSERT_NE(window.List(), nullptr);
    EXPECT_EQ(backgroundOf(window), NamedQColor(21));
  });
}

TEST(ProgramDbWindowSettings, TheLatestTextWindowComesToTheTopWithTheDatabaseWindow) {
  UserFixture f;
  {
    TqgDatabase database(f.base.string(), true);
    TQGame game;
    game.SetStandardStart();
    ASSERT_EQ(database.AppendGame(game), 0);
    for (const char* title : {"First notes", "Second notes"}) {
      TQTextItem text;
      text.header.record = HeaderRecord::Text();
      text.SetTitle(0, title);
      text.SetFormattedText(0, std::string(title) + " on the game.");
      ASSERT_EQ(database.AppendText(text), 0);
    }
    database.EndUpdate();
  }
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    app.ShowDBWindow();
    f.services.fileDialogAnswers = {Chosen(f.base.string() + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    DatabaseListWindow* list = window.List();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetRowCount(), 3);
    // Return on each text row opens it in a window of its own.
    for (int64_t row : {1, 2}) {
      list->GoToRow(row);
      QTest::keyClick(list->Rows(), Qt::Key_Return);
    }
    ASSERT_EQ(window.TextWindows().size(), 2u);
    ModelessTextWindow* latest = window.TextWindows().back();
    ASSERT_TRUE(latest->isVisible());
    int raised = 0;
    EventCounter counter(QEvent::ZOrderChange, &raised);
    latest->installEventFilter(&counter);
    app.ShowGameWindow();
    raised = 0;
    QFocusEvent back(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(list->Rows(), &back);
    EXPECT_GE(raised, 1);
    latest->removeEventFilter(&counter);
  });
}

}  // namespace
}  // namespace zh::test
