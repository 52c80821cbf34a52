// The labels, titles and boxes that a new user reads in the running program: the
// colours and counts that the messages give as words within sentences stand as
// capitalised labels, the match menu's tournament items read as the command table
// gives them ("New tournament" without "...", as its message stands), the end of a
// game comes in an information box, and nothing is drawn over or cut off: the set-up
// dialog's rows stand below their frames' titles, the message log wraps its long
// lines and the font dialog's sample box holds the largest sample. One table, read
// off the dialogs and windows that the program opens.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/message_log.h"
#include "app/ui/small_dialogs.h"
#include "books/commands/tree_dialog_models.h"
#include "books/ui/tree_fill_dialogs.h"
#include "engines/ui/match_dialog.h"
#include "gamewindow/command_table.h"
#include "gamewindow/ui/position_setup_dialog.h"
#include "gamewindow_ui/program_play_support.h"
#include "widgets/resource_dialog.h"

namespace zh::test {
namespace {

// Runs `act` on the modal dialog of type T once it is up.
template <class T>
void WhenLabelDialog(std::function<void(T&)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog) return WhenLabelDialog<T>(act);
    act(*dialog);
  });
}

// A grab kept for a look at it: under the temporary folder's "zh_label_grabs".
QImage KeptGrab(QWidget& widget, const char* name) {
  const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString folder = QDir::tempPath() + "/zh_label_grabs";
  QDir().mkpath(folder);
  image.save(folder + "/" + name + ".png", "PNG");
  return image;
}

std::string LabelText(const QString& text) { return QString(text).remove('&').toStdString(); }

std::string JoinedTexts(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& part : parts) all += (all.empty() ? "" : "|") + part;
  return all;
}

// Whether every row of the group box stands below the box's title.
bool RowsBelowTitle(const QGroupBox& box, const std::vector<QWidget*>& rows) {
  const int titleBottom = box.contentsRect().top();
  for (const QWidget* row : rows)
    if (row->geometry().top() < titleBottom) return false;
  return true;
}

// Ink (dark pixels) in the columns or rows of `band` of the image.
int DarkPixelsIn(const QImage& image, const QRect& band) {
  int ink = 0;
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x) ink += qGray(image.pixel(x, y)) < 128;
  return ink;
}

TEST(ProgramLabels, LabelsTitlesAndBoxesReadAsTheUserExpectsThem) {
  ProgramPlay p;
  p.Run([&] {
    GameWindow& window = *p.window;
    struct Row {
      const char* what;
      std::function<std::string()> read;
      std::string expected;
    };
    const std::vector<Row> rows = {
        {"the set-up dialog's castling boxes and side-to-move buttons, rows under the titles",
         [&] {
           std::string seen;
           WhenLabelDialog<PosInputDialog>([&](PosInputDialog& d) {
             std::vector<std::string> texts;
             std::vector<QWidget*> castling, side;
             for (int id = 1; id <= 4; ++id) {
               auto* box = d.ControlAs<QCheckBox>(ControlKind::CheckBox, id);
               texts.push_back(LabelText(box->text()));
               castling.push_back(box);
             }
             for (int id : {PosInputDialog::kWhiteToMove, PosInputDialog::kBlackToMove}) {
               auto* radio = d.ControlAs<QRadioButton>(ControlKind::RadioButton, id);
               texts.push_back(LabelText(radio->text()));
               side.push_back(radio);
             }
             const bool below =
                 RowsBelowTitle(*d.ControlAs<QGroupBox>(ControlKind::GroupBox, PosInputDialog::kCastlingFrame),
                                castling) &&
                 RowsBelowTitle(*d.ControlAs<QGroupBox>(ControlKind::GroupBox, PosInputDialog::kSideFrame), side);
             KeptGrab(d, "position_setup");
             seen = JoinedTexts(texts) + (below ? " below" : " over");
             d.reject();
           });
           p.Key(Qt::Key_S);
           return seen;
         },
         "White 0-0|White 0-0-0|Black 0-0|Black 0-0-0|White|Black below"},
        {"the tree import's range label and the learning dialog's colour switches",
         [&] {
           ModalTREEIMPORT import(&window, TreeImportModel{});
           KeptGrab(import, "tree_import");
           ModalIMPLEARN learn(&window, TreeLearnModel{});
           return JoinedTexts({LabelText(import.ControlAs<QLabel>(ControlKind::FixedText, 1)->text()),
                          LabelText(learn.ControlAs<QLabel>(ControlKind::FixedText, 1)->text()),
                          LabelText(learn.ControlAs<QCheckBox>(ControlKind::CheckBox, 4)->text()),
                          LabelText(learn.ControlAs<QCheckBox>(ControlKind::CheckBox, 5)->text())});
         },
         "Games|Games|White|Black"},
        {"the match dialog's sides",
         [&] {
           std::string seen;
           WhenLabelDialog<ModalDialogCOMP_COMP>([&](ModalDialogCOMP_COMP& d) {
             KeptGrab(d, "match_dialog");
             seen = JoinedTexts({LabelText(d.ControlAs<QGroupBox>(ControlKind::GroupBox, 5)->title()),
                            LabelText(d.ControlAs<QGroupBox>(ControlKind::GroupBox, 9)->title())});
             d.reject();
           });
           window.OnMenuCommand(6);
           return seen;
         },
         "White|Black"},
        {"the tournament items of the match menu",
         [&] {
           QMenu* menu = window.PopupMenu(GameMenu::kEngineMatch);
           std::vector<std::string> items;
           if (menu)
             for (QAction* action : menu->actions())
               if (action->data().toInt() == 9 || action->data().toInt() == 10)
                 items.push_back(LabelText(action->text()));
           return JoinedTexts(items);
         },
         "New tournament|Open tournament...\tCtrl-Shift-O"},
        {"the box of a mate on the board",
         [&] {
           // The engine does not play: the user plays both sides.
           if (p.Playing().enginePlays) window.OnMenuCommand(3);
           p.services.calls.clear();
           for (const auto& [from, to] : {std::pair{"f2", "f3"}, {"e7", "e5"}, {"g2", "g4"}, {"d8", "h4"}})
             p.Drag(from, to);
           std::vector<std::string> boxes;
           for (const std::string& call : p.services.calls)
             if (call.find("Checkmate!") != std::string::npos) boxes.push_back(call);
           return JoinedTexts(boxes);
         },
         "WarningBox: Checkmate!"},
        {"a long line of the message log",
         [&] {
           MessageLog* log = p.app->Log();
           if (!log) return std::string("no log");
           const std::string line =
               "Could not open the engine module at /home/someone/.config/zelkohome/Engines/ZelkoHome2.eng: "
               "the file is not there, so the engine of the game stays as it was before";
           log->AddLine(line);
           MessageLogWindow* shown = log->Window();
           if (!shown) return std::string("no window");
           QCoreApplication::processEvents();
           QListView& list = shown->List();
           const QModelIndex last = list.model()->index(list.model()->rowCount() - 1, 0);
           const QRect cell = list.visualRect(last);
           KeptGrab(*shown, "message_log");
           const bool within = cell.right() < list.viewport()->width();
           const bool wrapped = cell.height() > 2 * list.fontMetrics().height();
           shown->close();
           return std::string(within && wrapped ? "wrapped" : "cut");
         },
         "wrapped"},
        {"the font dialog's sample in the largest height",
         [&] {
           QFont font("DejaVu Sans");
           font.setPixelSize(12);
           ModalFONTSEL dialog(&window, "Font", font, true);
           dialog.Sizes().setCurrentRow(dialog.Sizes().count() - 1);
           dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->setChecked(true);
           dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 2)->setChecked(true);
           dialog.show();
           QCoreApplication::processEvents();
           KeptGrab(dialog, "font_dialog");
           const QImage sample = KeptGrab(dialog.Preview(), "font_sample");
           // The sample has ink, and none in the last five columns or rows: nothing cut.
           const int w = sample.width(), h = sample.height();
           const bool inked = DarkPixelsIn(sample, QRect(0, 0, w, h)) > 100;
           const bool edges = DarkPixelsIn(sample, QRect(w - 5, 0, 5, h)) + DarkPixelsIn(sample, QRect(0, h - 5, w, 5)) == 0;
           return std::string(inked && edges ? "whole" : "clipped");
         },
         "whole"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.read(), row.expected) << row.what;
  });
}

}  // namespace
}  // namespace zh::test
