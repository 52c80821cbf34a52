// The printing service of the program (a QPrinter, its device and the page flow)
// and the game window's printing commands over it: print game, print diagram,
// printer set-up and print options. Every print goes to a printer of the system, or
// into a PDF file that the user picks and is told of afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/print/print_layout.h"
#include "app/ui/print_device_qt.h"
#include "core/toolbox/profile_file.h"
#include "widgets/resource_dialog.h"

class QCheckBox;
class QLineEdit;
class QPrinter;

namespace zh {

class AppParams;
class Database;
class GameCursor;

class PrintService {
 public:
  // A default QPrinter when none is given (the system's default printer, if any).
  PrintService(const AppParams& app, std::array<SharedPieceSet, 4> sets, std::unique_ptr<QPrinter> printer = {});
  ~PrintService();

  QPrinter& Printer() { return *printer_; }
  QtPrintDevice& Device() { return *device_; }
  PrintLayout& Layout() { return *layout_; }
  // The settings as they stand now, for the next job: colour printing, and the
  // notation font when it changed since the layout took it.
  void FollowSettings();
  // The layout takes the notation font of the settings.
  void FollowNotationFont();
  // ChoosePrintTarget over this service's printer, with the page of the new target.
  bool ChooseTarget(std::string_view name);
  // After a job that ChooseTarget (or the printer dialog) sent on: the user is told
  // the PDF file it went into, when it went into one and was printed, or that its
  // output could not be written, with the cause and the file.
  void TellWhereItWent(int jobsBefore);

 private:
  const AppParams& app_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QtPrintDevice> device_;
  std::unique_ptr<PrintLayout> layout_;
  FontSpec notationFont_;  // the notation font the layout took last
};

// Where the next job goes. A printer of the system takes it as it stands; without one,
// or when the printer dialog chose a file, the user picks the PDF file in a save
// dialog, which proposes `name`.pdf (or `name`-2.pdf, ...: a name not yet taken) in
// the folder of the last one, else in the home folder, and asks before it replaces a
// file. False when the user cancelled: nothing is to be printed.
bool ChoosePrintTarget(QPrinter& printer, std::string_view name);
// The user is told the PDF file that a printed job went into; nothing for a printer.
void TellWherePrinted(const QPrinter& printer);
// The user is told that a job's output is not whole, with the cause noted by
// PrintedWhole and the file or printer `target`.
void TellPrintFailed(const std::string& target);
// The words for a job that `target` refused at its start, with the noted cause.
std::string PrintRefusedText(const std::string& target);

class ModalDialogPRINT_OPTIONS final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 3500;
  ModalDialogPRINT_OPTIONS(QWidget* parent, const AppParams& app);
  QLineEdit& Title() const { return *title_; }
  QCheckBox& Colour() const { return *colour_; }

 private:
  QLineEdit* title_;
  QCheckBox* colour_;
};

// True on OK: the title and the colour switch are stored.
bool RunPrintOptions(QWidget* parent, AppParams& app);

// The game window's commands, each to the target it chooses first (ChooseTarget); no
// job when that is cancelled.
int16_t PrintGameCommand(PrintService& service, const GameCursor& cursor);
// Asks the size (1..10, default 5), then the target, then prints; false when either
// was cancelled.
bool PrintDiagramCommand(PrintService& service, const GameCursor& cursor);
// The database window's command: the games of a selection.
int16_t PrintGameListCommand(PrintService& service, Database& database, const std::vector<int32_t>& games);
// The layout dialog; the print layout follows the new notation font.
bool RunLayoutCommand(QWidget* parent, AppParams& app, PrintService& service);
// The printer dialog; on OK the page follows the chosen printer.
bool RunPrinterSetup(QWidget* parent, PrintService& service);
// Command 100: the printer dialog, then the game to the printer or file it chose.
bool PrintGameWithDialog(QWidget* parent, PrintService& service, const GameCursor& cursor);

}  // namespace zh
