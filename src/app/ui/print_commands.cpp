/*
 * Runs the print commands and the small dialogs around them. The printing commands share one path:
 * settle the target, bring device and layout up to date with the settings, note the number of jobs
 * printed, print, and compare that number to tell the user where the output went or that it
 * failed. PrintService holds the printer, the device drawing on it and the layout drawing on the
 * device, and they live on from one command to the next. Without a real printer the target is a
 * PDF file, asked for anew each time.
 */
#include "app/ui/print_commands.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <filesystem>
#include <string>

#include "app/print/print_layout.h"
#include "shell/app_params.h"
#include "shell/help_ids.h"
#include "shell/message_ids.h"
#include "app/ui/layout_dialog.h"
#include "app/ui/small_dialogs.h"
#include "core/info_box.h"
#include "core/services.h"
#include "database/storage/file_fault_text.h"

namespace zh {

namespace {

namespace fs = std::filesystem;

// Bounds the search for a free name, so a crowded folder cannot keep it running on.
constexpr int kMostProposals = 9999;

// Both conditions count. Once ChoosePrintTarget has set the PDF format this answers false, so the
// next print asks for a file again.
bool PrintsOnAPrinter(const QPrinter& printer) {
  return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
}

// `name`.pdf, else `name`-2.pdf, ... in `folder`: the first that does not exist.
std::string FreePdfName(const fs::path& folder, std::string_view name) {
  // With an error code, exists does not throw; if the folder cannot be examined it returns false
  // and the first name is taken as free.
  std::error_code error;
  for (int n = 1; n <= kMostProposals; ++n) {
    const fs::path candidate =
        folder / (std::string(name) + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".pdf");
    if (!fs::exists(candidate, error)) return candidate.string();
  }
  // With all the numbered names taken, the plain name is proposed although it exists.
  return (folder / (std::string(name) + ".pdf")).string();
}

// A PDF file beside the last one (in the home folder before any) that is not there yet.
std::string ProposedPdf(const QPrinter& printer, std::string_view name) {
  const std::string last = printer.outputFileName().toStdString();
  return FreePdfName(last.empty() ? fs::path(QDir::homePath().toStdString()) : fs::path(last).parent_path(), name);
}

}  // namespace

bool ChoosePrintTarget(QPrinter& printer, std::string_view name) {
  if (PrintsOnAPrinter(printer)) return true;
  FileDialogRequest request;
  request.style = FileDialogRequest::kSave;
  request.title = GetMessageTextPlain(msg::M_PRINT_PDF_TITLE);
  request.fileName = ProposedPdf(printer, name);
  request.filters = {{GetMessageTextPlain(msg::M_PRINT_PDF_FILES) + " (*.pdf)", "*.pdf"}};
  request.defaultExtension = "pdf";
  const FileDialogAnswer answer = RunFileDialog(request);
  // Leaving here on Cancel keeps the printer's format and file name as they were.
  if (!answer.ok || answer.path.empty()) return false;
  // Qt derives the format from the file name only for the .pdf suffix; setting it here gives a PDF
  // under any other name too.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(answer.path));
  return true;
}

void TellWherePrinted(const QPrinter& printer) {
  if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) return;
  InfoBox(GetMessageText(msg::M_PRINTED_INTO) + "\n" + printer.outputFileName().toStdString());
}

void TellPrintFailed(const std::string& target) {
  const std::string heading = GetMessageText(msg::M_PRINT_NOT_WRITTEN);
  ErrorBox(WithWriteFault(heading, target, heading + "\n" + target));
}

std::string PrintRefusedText(const std::string& target) {
  return WithWriteFault(GetMessageText(msg::M_PRINT_REFUSED), target);
}

PrintService::PrintService(const AppParams& app, std::array<SharedPieceSet, 4> sets,
                           std::unique_ptr<QPrinter> printer)
    : app_(app), printer_(printer ? std::move(printer) : std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  // The order matters: the device needs the printer, and the layout needs the device.
  device_ = std::make_unique<QtPrintDevice>(*printer_, std::move(sets), app.printWithColour);
  layout_ = std::make_unique<PrintLayout>(*device_, app);
  // Remembered so that FollowSettings can notice when the font in the settings has changed.
  notationFont_ = app.fontNota;
}

PrintService::~PrintService() = default;

// Called right before printing, because the device and layout outlive a single command while the
// settings can change between two prints.
void PrintService::FollowSettings() {
  device_->SetColourPrinting(app_.printWithColour);
  // The notation's own font menu changes the font as well as the layout dialog.
  if (app_.fontNota != notationFont_) FollowNotationFont();
}

// Also reached from the layout dialog through a callback. Storing the font here keeps the next
// FollowSettings from setting it a second time.
void PrintService::FollowNotationFont() {
  notationFont_ = app_.fontNota;
  layout_->SetPrintFont(notationFont_);
}

bool PrintService::ChooseTarget(std::string_view name) {
  if (!ChoosePrintTarget(*printer_, name)) return false;
  // A file in place of a printer may have another paper.
  layout_->AfterPrinterSetup();
  return true;
}

// jobsBefore must be read before printing starts: 3 before and 4 after means a job went out. If
// the number did not rise and the last job did not fail, nothing is said.
void PrintService::TellWhereItWent(int jobsBefore) {
  if (device_->JobsPrinted() > jobsBefore) TellWherePrinted(*printer_);
  else if (device_->LastJobFailed()) TellPrintFailed(PrinterNameOf(*printer_));
}

ModalDialogPRINT_OPTIONS::ModalDialogPRINT_OPTIONS(QWidget* parent, const AppParams& app)
    : ResourceDialog(kResourceId, 0, parent) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_PRINT_OPTIONS_TITLE)));
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel(MenuText(GetMessageText(msg::M_PRINT_TITLE_LABEL)), this);
  title_ = new QLineEdit(ToQString(app.printTitle), this);
  label->setBuddy(title_);
  colour_ = new QCheckBox(MenuText(GetMessageText(msg::M_PRINT_IN_COLOUR)), this);
  colour_->setChecked(app.printWithColour);
  grid->addWidget(label, 0, 0), grid->addWidget(title_, 0, 1);
  grid->addWidget(colour_, 1, 0, 1, 2);
  grid->addWidget(MakeStandardButtons(), 2, 0, 1, 2);
  Register(ControlKind::FixedText, 1, label);
  Register(ControlKind::Edit, 1, title_);
  Register(ControlKind::CheckBox, 1, colour_);
  setTabOrder(title_, colour_);
  title_->setFocus();
}

bool RunPrintOptions(QWidget* parent, AppParams& app) {
  ModalDialogPRINT_OPTIONS dialog(parent, app);
  // The settings change only after OK; a new colour choice reaches the device with the next
  // FollowSettings.
  if (!dialog.Run()) return false;
  app.printTitle = dialog.Title().text().toStdString();
  app.printWithColour = dialog.Colour().isChecked();
  return true;
}

int16_t PrintGameCommand(PrintService& service, const GameCursor& cursor) {
  // The target comes first because choosing it can change the paper the layout works with; without
  // one, the command returns 0 and prints nothing.
  if (!service.ChooseTarget("game")) return 0;
  service.FollowSettings();
  const int jobs = service.Device().JobsPrinted();
  const int16_t result = service.Layout().PrintGame(cursor);
  service.TellWhereItWent(jobs);
  return result;
}

bool PrintDiagramCommand(PrintService& service, const GameCursor& cursor) {
  // The dialog starts at 5 and takes 1 to 10. It comes before the target, so cancelling it leaves
  // the printer untouched.
  int16_t size = 5;
  if (!AskNumberShort(GetMessageText(msg::M_DIAGRAM_SIZE), size, 1, 10, help::kDiagramSize)) return false;
  if (!service.ChooseTarget("diagram")) return false;
  service.FollowSettings();
  const int jobs = service.Device().JobsPrinted();
  service.Layout().PrintDiagram(cursor, size);
  service.TellWhereItWent(jobs);
  // True says only that both questions were answered; a print that failed has been reported by
  // TellWhereItWent.
  return true;
}

int16_t PrintGameListCommand(PrintService& service, Database& database, const std::vector<int32_t>& games) {
  // Nothing to print is said before a file is asked for: no empty page is made.
  if (games.empty()) {
    WarningBox(GetMessageText(msg::M_PRINT_NO_GAME_SELECTED));
    return PrintLayout::kNothingPrinted;
  }
  if (!service.ChooseTarget("games")) return 0;
  service.FollowSettings();
  const int jobs = service.Device().JobsPrinted();
  const int16_t result = service.Layout().PrintGameList(database, games);
  // The list was not empty, so this result comes from the printing itself and gets a different
  // message from an empty selection.
  if (result == PrintLayout::kNothingPrinted) WarningBox(GetMessageText(msg::M_PRINT_NO_GAME_READ));
  service.TellWhereItWent(jobs);
  return result;
}

bool RunLayoutCommand(QWidget* parent, AppParams& app, PrintService& service) {
  // The dialog gets only this callback, not the service. It captures by reference and must not be
  // kept beyond the call.
  return RunLayoutDialog(parent, app, [&] { service.FollowNotationFont(); });
}

bool RunPrinterSetup(QWidget* parent, PrintService& service) {
  // The dialog works on the service's own printer, so an accepted choice is already in place when
  // the layout is told to adapt.
  QPrintDialog dialog(&service.Printer(), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  service.Layout().AfterPrinterSetup();
  return true;
}

bool PrintGameWithDialog(QWidget* parent, PrintService& service, const GameCursor& cursor) {
  // Printing into a file, the dialog proposes one that is not there yet; it asks
  // before the user's own choice replaces one.
  QPrinter& printer = service.Printer();
  // The proposal below is written into the printer itself, so the old name and format are kept to
  // undo it after Cancel.
  const QString last = printer.outputFileName();
  const QPrinter::OutputFormat format = printer.outputFormat();
  const bool toFile = !PrintsOnAPrinter(printer);
  if (toFile) printer.setOutputFileName(QString::fromStdString(ProposedPdf(printer, "game")));
  if (!RunPrinterSetup(parent, service)) {
    if (toFile) {
      // The name goes back before the format, because setOutputFileName can change the format
      // itself: a .pdf name switches to PDF.
      printer.setOutputFileName(last);
      printer.setOutputFormat(format);
    }
    return false;
  }
  service.FollowSettings();
  const int jobs = service.Device().JobsPrinted();
  service.Layout().PrintGame(cursor);
  service.TellWhereItWent(jobs);
  return true;
}

}  // namespace zh
