// The printing service's device over a QPrinter: a CUPS printer, or a PDF file.
// Points are the painter's units (scaled by resolution / 72); the pixel mode draws
// in device pixels.
#pragma once

#include <QPainter>
#include <array>
#include <memory>
#include <string>

#include "app/print/print_device.h"
#include "board/ui/piece_sets.h"

class QPrinter;

namespace zh {

// The name of the printer a job would go to: the file of a PDF printer, else the
// system printer's; empty when there is none, which the windows report as "no printer".
std::string PrinterNameOf(const QPrinter& printer);

// A printer set up as `kept` (its target, paper, resolution and options) that no job
// has used yet: each job paints on one of its own, so that no fault of an earlier
// job's output (a PDF writer keeps a failed write for good) reaches the next.
std::unique_ptr<QPrinter> JobPrinterLike(const QPrinter& kept);
// After a job on `job` has ended (`ended`: the painter's end succeeded): true when its
// output is whole; for a PDF file, when the file holds the whole document. Otherwise
// the cause is noted (core/toolbox/file_fault.h) and a PDF file left incomplete is
// removed.
bool PrintedWhole(const QPrinter& job, bool ended);
// After a job on `job` was refused at its start: for a PDF file, the cause of the
// failed open is noted.
void NoteRefusedPrintFile(const QPrinter& job);

class QtPrintDevice final : public PrintDevice {
 public:
  // The board sets of 16, 32, 40 and 64 pixels per square.
  QtPrintDevice(QPrinter& printer, std::array<SharedPieceSet, 4> sets, bool colour);

  void SetColourPrinting(bool on) { colour_ = on; }
  QPrinter& Printer() { return printer_; }
  // The jobs that ended with their output written.
  int JobsPrinted() const { return jobsPrinted_; }
  // The last job started and ended, but its output is not whole (the cause noted).
  bool LastJobFailed() const { return lastJobFailed_; }

  std::string PrinterName() override;
  PaperGeometry Geometry() override;
  double PixelsPerPoint() override;
  bool StartJob(std::string_view name) override;
  void StartPage() override;
  void EndPage() override {}
  void EndJob() override;

  void SetFont(const PrintFont& font) override;
  int TextWidth(std::string_view utf8) override;
  int LineHeight() override;
  void DrawText(int x, int y, std::string_view utf8) override;
  void DrawTextClipped(int x, int y, std::string_view utf8, int right) override;
  void DrawLine(int x1, int y1, int x2, int y2) override;
  void DrawMark(int x, int y, int side, bool black) override;

  void FramePx(int x, int y, int w, int h, int thickness) override;
  void MarkPx(int x, int y, int side, bool black, int thickness) override;
  void TextPx(int x, int y, int height, bool bold, std::string_view utf8) override;
  int TextWidthPx(int height, bool bold, std::string_view utf8) override;
  void SquarePx(int set, int type, int colour, int squareColour, int x, int y, int size) override;

  std::unique_ptr<PrintNotation> MakeNotation(const GameCursor& cursor, const PrintFont& font, int width,
                                              uint32_t flags) override;

 private:
  // Runs `draw` with the painter in device pixels.
  template <class F>
  void InPixels(F draw);

  // The printer the job paints on while one runs, else the kept one.
  QPrinter& Target() { return job_ ? *job_ : printer_; }

  QPrinter& printer_;
  std::unique_ptr<QPrinter> job_;
  std::array<SharedPieceSet, 4> sets_;
  bool colour_;
  QPainter painter_;
  PrintFont font_;
  bool firstPage_ = true;
  int jobsPrinted_ = 0;
  bool lastJobFailed_ = false;
};

// The printing sets of the board display: styles 0, 3, 4 and 6.
std::array<SharedPieceSet, 4> PrintingPieceSets(PieceSets& sets);

}  // namespace zh
