// The words of the game window's menus and dialogs in the running program, as a new
// user reads them: each item names what it opens, each number says what it is, and no
// field cuts its number. One table, read off the windows that the program opens.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/annotation_dialog.h"
#include "app/ui/language_dialog.h"
#include "app/ui/small_dialogs.h"
#include "app/ui/sys_info_dialog.h"
#include "core/services.h"
#include "engines/chess_engine.h"
#include "engines/elo_estimator.h"
#include "engines/ui/engine_params_dialog.h"
#include "gamewindow/command_table.h"
#include "gamewindow/ui/attr_dialog.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/replay_dialog.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/message_ids.h"
#include "tournament/ui/rated_game_dialog.h"
#include "widgets/resource_dialog.h"

namespace zh::test {
namespace {

// Command numbers that the rows send to the window or look for in a menu. The after-text and
// diagram commands are looked up as items of a popup menu and triggered there; the other four go
// straight to OnMenuCommand.
constexpr int kTextAfterCommand = 26, kMedalCommand = 29, kEngineParamsCommand = 44,
              kSystemInfoCommand = 50, kLanguageCommand = 76, kDiagramCommand = 99;

// Runs `act` on the modal dialog of type T once it is up.
template <class T>
void WhenUp(std::function<void(T&)> act) {
  // Call this before the command that opens the dialog. The zero timer fires only once an event
  // loop runs, which is then the dialog's own, and the rows read their result right after the
  // command returns. The lambda keeps its own copy of `act`, since this call has returned by then.
  QTimer::singleShot(0, [act] {
    auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
    // No modal dialog yet, or one of another type: the same wait is queued again for the next turn
    // of the loop. A row whose dialog does not come keeps its starting text, such as "no dialog".
    if (!dialog) return WhenUp<T>(act);
    // `act` has to close the dialog itself, as each row does with reject(); otherwise the command
    // that opened it would not come back.
    act(*dialog);
  });
}

// Drops each '&', so that the expected texts need no mnemonic marks. A doubled "&&", Qt's way of
// showing one '&', goes as well.
std::string Plain(const QString& text) { return QString(text).remove('&').toStdString(); }

// The '|' is set only once something has been gathered: {"a", "b"} gives "a|b", but {"", "a"}
// gives "a", so a leading empty part leaves no trace.
std::string Joined(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& part : parts) all += (all.empty() ? "" : "|") + part;
  return all;
}

// The texts of the menu's items, separators left out.
std::vector<std::string> ItemTexts(const QMenu& menu) {
  std::vector<std::string> texts;
  // Keeps the menu's order and does not ask whether an item is enabled or visible, so a greyed
  // item is listed too.
  for (const QAction* action : menu.actions())
    if (!action->isSeparator()) texts.push_back(Plain(action->text()));
  return texts;
}

// Finds an item by the number in its data, so that its text stays free to be checked. Only the
// menu's own actions are searched, not submenus. An action without data reads as 0, so 0 is no
// usable command here.
QAction* Item(QMenu* menu, int command) {
  if (menu)
    for (QAction* action : menu->actions())
      if (action->data().toInt() == command) return action;
  return nullptr;
}

// The texts of the labels among the widget's children, from the top left.
std::string LabelsOf(const QWidget& widget) {
  // findChildren also goes into nested widgets and promises no reading order, hence the sort
  // below. Labels without text, such as pictures, would only add empty parts.
  std::vector<const QLabel*> labels;
  for (const QLabel* label : widget.findChildren<QLabel*>())
    if (!label->text().isEmpty()) labels.push_back(label);
  std::sort(labels.begin(), labels.end(), [](const QLabel* a, const QLabel* b) {
    // Positions are taken in the window's coordinates, because labels in different group boxes
    // have different parents. A label even one pixel higher comes first, whatever its x.
    const QPoint pa = a->mapTo(a->window(), QPoint()), pb = b->mapTo(b->window(), QPoint());
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  std::vector<std::string> texts;
  for (const QLabel* label : labels) texts.push_back(Plain(label->text()));
  return Joined(texts);
}

// Whether every visible control of the window is at least as wide as it asks to be.
bool NothingCut(const QWidget& window) {
  bool whole = true;
  for (const QWidget* w : window.findChildren<QWidget*>()) {
    // isVisibleTo asks whether the control would show if the window did, so the check also works
    // before the window is on screen.
    if (!w->isVisibleTo(&window)) continue;
    // Limited to controls whose size hint follows their content. A spin box's hint allows for the
    // ends of its range, which is how a field too narrow for its largest number is found.
    if (!qobject_cast<const QLabel*>(w) && !qobject_cast<const QAbstractSpinBox*>(w) &&
        !qobject_cast<const QAbstractButton*>(w))
      continue;
    if (w->width() < w->sizeHint().width()) {
      // Each cut control is reported with its class, text and both widths, and the loop goes on,
      // so that one run names them all.
      ADD_FAILURE() << w->metaObject()->className() << " \"" << Plain(w->property("text").toString()) << "\" "
                    << w->width() << " < " << w->sizeHint().width();
      whole = false;
    }
  }
  return whole;
}

// Counts the pixels in the darker half of the grey range 0 to 255; each comparison adds 0 or 1.
int InkIn(const QImage& image) {
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128;
  return ink;
}

TEST(ProgramWords, MenusAndDialogsSayWhatTheyDo) {
  ProgramPlay p;
  p.Run([&] {
    GameWindow& window = *p.window;
    // One move of the user's, so that the move's own editors have a move.
    if (p.Playing().enginePlays) window.OnMenuCommand(3);
    p.Drag("e2", "e4");
    // Ply 1 and not 2 also shows that the engine did not answer the move.
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    struct Row {
      const char* what;
      std::function<std::string()> read;
      std::string expected;
    };
    // The readers capture by reference and run only in the loop at the end, while the program is
    // still up. A missing part comes back as words such as "no item", so the failure says what was
    // missing.
    const std::vector<Row> rows = {
        {"the moves menu's Ctrl-A item and the editor it opens",
         [&] {
           QAction* item = Item(window.PopupMenu(GameMenu::kMoves), kTextAfterCommand);
           if (!item) return std::string("no item");
           std::string title;
           WhenUp<ModalDialogANNO>([&](ModalDialogANNO& d) {
             title = Plain(d.windowTitle());
             d.reject();
           });
           item->trigger();
           // The tab and the shortcut belong to the action's text, so the expected string holds
           // them too.
           return Plain(item->text()) + "|" + title;
         },
         "Text after move...\tCtrl-A|Text after the move"},
        {"the engine parameters: the hash field holds its largest number",
         [&] {
           std::string seen = "no dialog";
           WhenUp<ModalEngParams>([&](ModalEngParams& d) {
             // The missing field is asked for first; after that the whole dialog is measured, not
             // the hash field alone.
             seen = !d.HashField() ? "no hash row" : NothingCut(d) ? "whole" : "cut";
             d.reject();
           });
           window.OnMenuCommand(kEngineParamsCommand);
           return seen;
         },
         "whole"},
        {"system information's fifth number and its unit",
         [&] {
           std::string seen = "no dialog";
           WhenUp<ModalDialogSYS_INFO>([&](ModalDialogSYS_INFO& d) {
             const QString value = d.ControlAs<QLabel>(ControlKind::FixedText, 10)->text();
             // The caption is control 9 and its value control 10. Of the value only the unit
             // counts: text ending in "KB" is cut down to that, and other text is kept whole for
             // the failure message.
             seen = Plain(d.ControlAs<QLabel>(ControlKind::FixedText, 9)->text()) + "|" +
                    (value.endsWith("KB") ? "KB" : Plain(value));
             d.reject();
           });
           window.OnMenuCommand(kSystemInfoCommand);
           return seen;
         },
         "Hash for the time per move|KB"},
        {"the evaluation profile's menu",
         [&] {
           EvalProfileWindow* profile = EvalProfileWindow::Current();
           return profile ? Joined(ItemTexts(*profile->MakeMenu())) : std::string("no profile");
         },
         "Evaluations|Times|Zoom|Hide the profile"},
        {"the notation menu's print diagram mark",
         [&] {
           NotationWindow* notation = NotationWindow::Current();
           if (!notation) return std::string("no notation");
           // The menu is built without being opened. The pointer must outlive the use of `item`,
           // which belongs to the menu.
           const std::unique_ptr<QMenu> menu = notation->BuildMenu();
           QAction* item = Item(menu.get(), nota_menu::kDiagramMark);
           return item ? Plain(item->text()) : std::string("no item");
         },
         "Diagram here when printed"},
        {"the diagram's size: the number box says what it asks",
         [&] {
           std::string seen = "no dialog";
           WhenUp<ModalDialogNUMBER>([&](ModalDialogNUMBER& d) {
             // The comparison covers the labels of the whole box, so a second label with text
             // would show up after a '|'.
             seen = LabelsOf(d);
             d.reject();
           });
           QAction* item = Item(window.PopupMenu(GameMenu::kBoard), kDiagramCommand);
           if (item) item->trigger();
           return seen;
         },
         "Diagram size"},
        {"the replay window's slider",
         [&] {
           // Not shown, only built: the labels and their places are read from the fresh window.
           ModelessDialogAUTOREPLAY replay(&window, *p.game, p.app->App());
           return LabelsOf(replay);
         },
         "Slow|Fast"},
        {"the medal dialog of a move without medals",
         [&] {
           std::string seen = "no dialog";
           WhenUp<ModalDialogGAMEATTR>([&](ModalDialogGAMEATTR& d) {
             QWidget* medals = d.Control(ControlKind::Image, ModalDialogGAMEATTR::kAttrWindow);
             // The message is painted, so there is no text to read. More than 20 dark pixels count
             // as writing; a few stray ones do not.
             seen = medals && InkIn(medals->grab().toImage()) > 20 ? "says so" : "bare";
             d.reject();
           });
           window.OnMenuCommand(kMedalCommand);
           return seen;
         },
         "says so"},
        {"the language dialog: one question a box, every language of the list in sight",
         [&] {
           std::string seen = "no dialog";
           WhenUp<ModalDialogLANG>([&](ModalDialogLANG& d) {
             std::vector<std::string> titles;
             // The order of these numbers is the order of the titles in the expected string.
             for (int id : {1, ModalDialogLANG::kTextsGroupId, 2, ModalDialogLANG::kShownGroupId}) {
               const auto* box = d.ControlAs<QGroupBox>(ControlKind::GroupBox, id);
               titles.push_back(box ? Plain(box->title()) : "no box");
             }
             auto* program = d.ControlAs<QGroupBox>(ControlKind::GroupBox, 1);
             auto* list = d.ControlAs<QListWidget>(ControlKind::ListBox, ModalDialogLANG::kListId);
             // Shown and given its events first, so that the list has its final height when it is
             // measured.
             d.show();
             QCoreApplication::processEvents();
             if (program && list) {
               // The viewport leaves out the list's frame. The height of the first row stands for
               // all rows: 10 rows of 17 pixels need a viewport of at least 170.
               const bool whole = list->viewport()->height() >= list->count() * list->sizeHintForRow(0);
               titles.push_back(program->findChildren<QRadioButton*>().empty() ? "no radios" : "radios");
               titles.push_back(whole ? "all in sight" : "cut");
             }
             seen = Joined(titles);
             d.reject();
           });
           window.OnMenuCommand(kLanguageCommand);
           return seen;
         },
         "Language of the program|First language of texts|Second language of texts|Texts to show|no radios|"
         "all in sight"},
        {"the rated game dialog: the opponent's rating on its label's line",
         [&] {
           // As the rated game's command makes it, over the engine's estimate.
           EloEstimator estimator = p.engine->Estimator;
           RatedGameDialogLinks links;
           links.manager = p.app->RatedGames();
           links.playing = p.app->Playing();
           if (!links.manager) return std::string("no rated games");
           ModalDialogTOURN_GAME d(&window, estimator, links);
           // Shown with show(), which returns at once, so this row needs no WhenUp; the events
           // give the labels their places.
           d.show();
           QCoreApplication::processEvents();
           const QLabel* number = nullptr;
           const QLabel* label = nullptr;
           for (const QLabel* l : d.findChildren<QLabel*>()) {
             // Text alone could match another label, so the rating is also known by its panel
             // frame.
             if (l->text() == d.NumberText() && l->frameShape() == QFrame::Panel) number = l;
             if (Plain(l->text()) == GetMessageTextPlain(msg::M_RG_OPPONENT) + ":") label = l;
           }
           // Geometry is relative to the parent, so the two middles compare only for labels in the
           // same parent.
           const auto middle = [](const QLabel* l) { return l->geometry().center().y(); };
           // With a label 16 pixels high, middles 15 apart still count as one line and 16 apart do
           // not.
           return std::string(number && label && std::abs(middle(number) - middle(label)) < label->height()
                                  ? "on one line"
                                  : "apart");
         },
         "on one line"},
    };
    // EXPECT and not ASSERT: a row that fails does not keep the later ones from running.
    for (const Row& row : rows) EXPECT_EQ(row.read(), row.expected) << row.what;
  });
}

}  // namespace
}  // namespace zh::test
