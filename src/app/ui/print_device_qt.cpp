/*
 * Turns the PrintDevice calls into painting on a QPrinter, and judges afterwards whether the
 * output came out whole. StartJob copies the kept printer into one for this job and opens the
 * painter on it, StartPage sets that painter to points, the drawing calls follow, and EndJob
 * closes the painter before the result is checked. Measuring also works outside a job, on the kept
 * printer, which has the same resolution. The PDF checks read the file itself and note a cause
 * when it is missing or cut short.
 */
#include "app/ui/print_device_qt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinter>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/ui/print_nota.h"
#include "core/toolbox/file_fault.h"
#include "widgets/resource_dialog.h"

namespace zh {

// The order counts: SquarePx takes its `set` as an index into this array, so index 2 draws with
// style 4.
std::array<SharedPieceSet, 4> PrintingPieceSets(PieceSets& sets) {
  return {sets.GetSet(0), sets.GetSet(3), sets.GetSet(4), sets.GetSet(6)};
}

QtPrintDevice::QtPrintDevice(QPrinter& printer, std::array<SharedPieceSet, 4> sets, bool colour)
    : printer_(printer), sets_(std::move(sets)), colour_(colour) {}

std::string PrinterNameOf(const QPrinter& printer) {
  if (printer.outputFormat() == QPrinter::PdfFormat) return printer.outputFileName().toStdString();
  return printer.printerName().toStdString();
}

std::unique_ptr<QPrinter> JobPrinterLike(const QPrinter& kept) {
  auto job = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // The printer's name first: naming a printer sets its own paper.
  if (kept.outputFormat() == QPrinter::NativeFormat && !kept.printerName().isEmpty())
    job->setPrinterName(kept.printerName());
  job->setOutputFormat(kept.outputFormat());
  if (!kept.outputFileName().isEmpty()) job->setOutputFileName(kept.outputFileName());
  // Text is measured on the kept printer as well as on the job's, so both need one resolution.
  job->setResolution(kept.resolution());
  job->setPageLayout(kept.pageLayout());
  job->setFullPage(kept.fullPage());
  job->setColorMode(kept.colorMode());
  job->setCopyCount(kept.copyCount());
  job->setCollateCopies(kept.collateCopies());
  job->setDuplex(kept.duplex());
  job->setPageOrder(kept.pageOrder());
  job->setPrintRange(kept.printRange());
  job->setPageRanges(kept.pageRanges());
  job->setPdfVersion(kept.pdfVersion());
  job->setFontEmbeddingEnabled(kept.fontEmbeddingEnabled());
  job->setCreator(kept.creator());
  job->setDocName(kept.docName());
  return job;
}

namespace {

namespace fs = std::filesystem;

bool IsPdfFile(const QPrinter& job) {
  return job.outputFormat() == QPrinter::PdfFormat && !job.outputFileName().isEmpty();
}

// A PDF file ends with its end-of-file mark (and a line end or two).
bool HoldsWholePdf(const std::string& path) {
  // Opened at its end, the stream's position is the size. Only the last 64 bytes are read: of 5000
  // bytes, those from 4936 on. A file that is missing, shorter than 8 bytes or unreadable counts
  // as not whole.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 8) return false;
  const std::streamoff tail = std::min<std::streamoff>(size, 64);
  std::string end(static_cast<size_t>(tail), '\0');
  in.seekg(size - tail);
  if (!in.read(end.data(), tail)) return false;
  return end.find("%%EOF") != std::string::npos;
}

// Why the file at `path` could not be written: its folder's disk is full, else what a
// small write of the file's own says (a device such as /dev/full, a disk gone
// read-only); EIO when every write goes through.
int WriteFaultOf(const std::string& path) {
  std::error_code ec;
  // Made absolute first, since a bare name such as out.pdf has no parent folder to ask about.
  const fs::path folder = fs::absolute(path, ec).parent_path();
  struct statvfs disk {};
  struct stat status {};
  const bool regular = ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  if (regular && ::statvfs(folder.c_str(), &disk) == 0 && disk.f_bavail == 0) return ENOSPC;
  // Without O_CREAT a missing file answers with its own error. The probe below adds 4096 zero
  // bytes to the end of a present one, so the caller must have no more use for its content.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return errno;
  static const char kBlock[4096] = {};
  int error = 0;
  if (::write(fd, kBlock, sizeof kBlock) != static_cast<ssize_t>(sizeof kBlock) || ::fsync(fd) != 0)
    error = errno ? errno : ENOSPC;
  ::close(fd);
  return error ? error : EIO;
}

}  // namespace

bool PrintedWhole(const QPrinter& job, bool ended) {
  if (!IsPdfFile(job)) return ended && job.printerState() != QPrinter::Error;
  const std::string path = job.outputFileName().toStdString();
  if (ended && HoldsWholePdf(path)) return true;
  // The cause is looked for before the file is removed, as the probe opens that very file.
  NoteFileFault(WriteFaultOf(path), path);
  // A PDF file cut short shows no page: it is not left to look like a print.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(path.c_str());
  return false;
}

void NoteRefusedPrintFile(const QPrinter& job) {
  if (!IsPdfFile(job)) return;
  const std::string path = job.outputFileName().toStdString();
  struct stat status {};
  // Asked before the open, because O_CREAT may make the file: one that this probe made is removed
  // again, one that was there stays with its content.
  const bool there = ::stat(path.c_str(), &status) == 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    NoteFileFault(errno, path);
    return;
  }
  ::close(fd);
  if (!there) ::unlink(path.c_str());
}

std::string QtPrintDevice::PrinterName() { return PrinterNameOf(printer_); }

PaperGeometry QtPrintDevice::Geometry() {
  // The casts cut off fractions: a left margin of 5 mm, 14.17 points, is passed on as 14.
  const QPageLayout layout = printer_.pageLayout();
  const QRectF paper = layout.fullRect(QPageLayout::Point);
  const QRectF printable = layout.paintRect(QPageLayout::Point);
  return PaperGeometry{static_cast<int>(paper.width()),     static_cast<int>(paper.height()),
                       static_cast<int>(printable.width()), static_cast<int>(printable.height()),
                       static_cast<int>(printable.left()),  static_cast<int>(printable.top())};
}

double QtPrintDevice::PixelsPerPoint() { return Target().resolution() / 72.0; }

bool QtPrintDevice::StartJob(std::string_view name) {
  lastJobFailed_ = false;
  // The name goes to the kept printer first, from which JobPrinterLike copies it before the
  // painter begins.
  printer_.setDocName(ToQString(name));
  job_ = JobPrinterLike(printer_);
  if (!painter_.begin(job_.get())) {
    NoteRefusedPrintFile(*job_);
    job_.reset();
    return false;
  }
  firstPage_ = true;
  return true;
}

void QtPrintDevice::StartPage() {
  // The painter's begin has opened the first page already; newPage there would leave a blank sheet
  // in front.
  if (!firstPage_) Target().newPage();
  firstPage_ = false;
  // Without the reset the scale would multiply from page to page: at 600 dots per inch, 8.33 would
  // become 69.4 on the second.
  painter_.resetTransform();
  painter_.scale(PixelsPerPoint(), PixelsPerPoint());
  painter_.setBackgroundMode(Qt::TransparentMode);
  painter_.setPen(Qt::black);
  painter_.setFont(ToQFont(font_));
}

void QtPrintDevice::EndJob() {
  if (!job_) return;
  // Ending the painter writes out the rest of the document, so the check comes after it; the job
  // printer goes last because both still use it.
  const bool ended = painter_.isActive() && painter_.end();
  lastJobFailed_ = !PrintedWhole(*job_, ended);
  if (!lastJobFailed_) ++jobsPrinted_;
  job_.reset();
}

void QtPrintDevice::SetFont(const PrintFont& font) {
  font_ = font;
  if (painter_.isActive()) painter_.setFont(ToQFont(font));
}

int QtPrintDevice::TextWidth(std::string_view utf8) {
  // The font's pixel size is its height in points, so the width comes out in points at every
  // resolution.
  return QFontMetrics(ToQFont(font_), &Target()).horizontalAdvance(ToQString(utf8));
}

int QtPrintDevice::LineHeight() {
  const QFontMetrics m(ToQFont(font_), &Target());
  return m.ascent() + m.descent();
}

void QtPrintDevice::DrawText(int x, int y, std::string_view utf8) {
  painter_.setPen(Qt::black);
  // y is the top of the text while QPainter wants the baseline: with an ascent of 9, y 100 draws
  // at 109.
  painter_.drawText(QPointF(x, y + QFontMetrics(ToQFont(font_), &Target()).ascent()), ToQString(utf8));
}

void QtPrintDevice::DrawTextClipped(int x, int y, std::string_view utf8, int right) {
  // Characters that would pass the right edge are left out, so that no word
  // reaches into the next column.
  const QFontMetrics m(ToQFont(font_), &Target());
  // A text that ends exactly at `right` still fits; nothing is drawn when not even the first
  // character does.
  QString text = ToQString(utf8);
  while (!text.isEmpty() && x + m.horizontalAdvance(text) > right) text.chop(1);
  if (!text.isEmpty()) DrawText(x, y, text.toStdString());
}

void QtPrintDevice::DrawLine(int x1, int y1, int x2, int y2) {
  painter_.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::FlatCap));
  painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void QtPrintDevice::DrawMark(int x, int y, int side, bool black) {
  painter_.setPen(QPen(Qt::black, 0.5));
  painter_.setBrush(black ? Qt::black : Qt::white);
  painter_.drawRect(QRectF(x, y, side, side));
  painter_.setBrush(Qt::NoBrush);
}

template <class F>
void QtPrintDevice::InPixels(F draw) {
  // The saved state brings back the points scale, and with it the pen, brush and font that `draw`
  // changed.
  painter_.save();
  painter_.resetTransform();
  draw();
  painter_.restore();
}

void QtPrintDevice::FramePx(int x, int y, int w, int h, int thickness) {
  InPixels([&] {
    painter_.setPen(QPen(Qt::black, 1.0));
    painter_.setBrush(Qt::NoBrush);
    // Each pass adds a ring outside the area. A 1-pixel outline covers one pixel more than its
    // rectangle: x 100 and w 80 give 99 to 180 in the first ring, and the third runs from 97 to
    // 182.
    for (int i = 1; i <= thickness; ++i) painter_.drawRect(QRect(x - i, y - i, w + 2 * i - 1, h + 2 * i - 1));
  });
}

void QtPrintDevice::MarkPx(int x, int y, int side, bool black, int thickness) {
  InPixels([&] {
    painter_.fillRect(QRect(x, y, side, side), Qt::black);
    if (!black)
      painter_.fillRect(QRect(x + thickness, y + thickness, side - 2 * thickness, side - 2 * thickness), Qt::white);
  });
}

void QtPrintDevice::TextPx(int x, int y, int height, bool bold, std::string_view utf8) {
  InPixels([&] {
    PrintFont f = font_;
    f.height = height, f.bold = bold, f.italic = f.underline = false;
    const QFont font = ToQFont(f);
    painter_.setFont(font);
    painter_.setPen(Qt::black);
    painter_.drawText(QPointF(x, y + QFontMetrics(font, &Target()).ascent()), ToQString(utf8));
  });
}

int QtPrintDevice::TextWidthPx(int height, bool bold, std::string_view utf8) {
  PrintFont f = font_;
  f.height = height, f.bold = bold;
  return QFontMetrics(ToQFont(f), &Target()).horizontalAdvance(ToQString(utf8));
}

void QtPrintDevice::SquarePx(int set, int type, int colour, int squareColour, int x, int y, int size) {
  // A number outside the four sets, or an empty entry, draws nothing.
  if (set < 0 || set > 3 || !sets_[static_cast<size_t>(set)]) return;
  const QImage& image = sets_[static_cast<size_t>(set)]->GetPieceBitmap(type, colour, squareColour);
  InPixels([&] { painter_.drawImage(QRect(x, y, size, size), image); });
}

// The notation keeps references to the painter and the printer, so it must not outlive this
// device; a later SetColourPrinting does not reach it.
std::unique_ptr<PrintNotation> QtPrintDevice::MakeNotation(const GameCursor& cursor, const PrintFont& font, int width,
                                                           uint32_t flags) {
  // Measured on the kept printer, of the job's resolution: the notation may outlive the job.
  return std::make_unique<PrintNota>(painter_, printer_, cursor, font, width, flags, colour_);
}

}  // namespace zh
