// The 2D board at 72-pixel squares with coordinates (a window of about 600 x 600):
// a full SetPosition redraw with its repaint, beside drawing the same 64 square
// pictures into an image of that size with QPainter::drawImage; ShowMove at speed 0
// and one animation frame as shares of a 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include "widgets/resource_bundle.h"
#include "board/ui/board_window_2d.h"
#include "board/ui/piece_sets.h"
#include "core/rules/move.h"

namespace {

using namespace zh;

constexpr int kStyle = 7;
// Squares are numbered file * 8 + rank, both from 0: e2 is 4 * 8 + 1 = 33 and e4 is 4 * 8 + 3 =
// 35.
constexpr int kE2 = 33, kE4 = 35;

// The first call loads the bundle before the cache is constructed; a failed load ends the program.
PieceSetCache& Cache() {
  static ResourceBundle bundle;
  if (!bundle.IsLoaded() && !bundle.Load(ZH_DATA_DIR)) std::abort();
  static PieceSetCache cache;
  return cache;
}

std::unique_ptr<BoardWindow2D> MakeBoard() {
  auto board = std::make_unique<BoardWindow2D>(nullptr, Cache().GetSet(kStyle), 0, 1, 3);
  board->show();
  BoardMarks marks;
  marks.Clear();
  board->SetPosition(Board(true), marks, true);
  return board;
}

// A counter that reads as the share of a 60 Hz frame that one unit takes.
benchmark::Counter ShareOf60Hz(double units) {
  // kIsRate divides by the measured seconds and kInvert turns the result over, which leaves
  // seconds * 60 / units: 120 units in 1 s give 2, inverted 0.5, so half a frame each. The seconds
  // are CPU time, since no benchmark here asks for real time.
  return benchmark::Counter(units / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SetPositionRedraw(benchmark::State& state) {
  auto board = MakeBoard();
  BoardMarks marks;
  marks.Clear();
  const Board start(true);
  for (auto _ : state) board->SetPosition(start, marks, true);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["width"] = board->width();
}
BENCHMARK(BM_SetPositionRedraw)->Unit(benchmark::kMillisecond);

// The board is made only for its size, so the image covers the same area as the widget.
void BM_ReferenceDrawImage(benchmark::State& state) {
  auto board = MakeBoard();
  const SharedPieceSet set = Cache().GetSet(kStyle);
  QImage target(board->size(), QImage::Format_RGB32);
  const int s = set->GetSquareSize();
  for (auto _ : state) {
    QPainter painter(&target);
    for (int sq = 0; sq < 64; ++sq) {
      // 1 on the dark squares: a1 gives (0 ^ 0 ^ 1) & 1 = 1, h1 gives (7 ^ 0 ^ 1) & 1 = 0.
      const int colour = ((sq / 8) ^ (sq % 8) ^ 1) & 1;
      // Rank 1 is at the bottom, so the rank is flipped: with 72-pixel squares e2 lands at x = 4 *
      // 72 + 22 = 310, y = 6 * 72 + 4 = 436.
      painter.drawImage((sq / 8) * s + 22, (7 - sq % 8) * s + 4, set->GetPieceBitmap(sq % 8 == 1 ? 6 : 0, 0, colour));
    }
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceDrawImage)->Unit(benchmark::kMillisecond);

void BM_ShowMoveSpeed0(benchmark::State& state) {
  auto board = MakeBoard();
  board->animationSpeed = 0;
  Move there, back;
  there.from = kE2, there.to = kE4;
  back.from = kE4, back.to = kE2;
  bool forth = true;
  for (auto _ : state) {
    // Going back and forth gives each call a pawn to move without a reset inside the timing.
    board->ShowMove(forth ? there : back);
    forth = !forth;
  }
  state.counters["share_of_60Hz"] = ShareOf60Hz(static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ShowMoveSpeed0)->Unit(benchmark::kMillisecond);

void BM_AnimationFrame(benchmark::State& state) {
  auto board = MakeBoard();
  board->animationSpeed = 2;
  int64_t frames = 0;
  // One iteration is a whole animated move, so the share is taken per frame counted here, not per
  // iteration.
  board->frameHook = [&](QPoint) { ++frames; };
  bool forth = true;
  for (auto _ : state) {
    board->AnimateMove(forth ? kE2 : kE4, forth ? kE4 : kE2);
    forth = !forth;
  }
  state.counters["share_of_60Hz"] = ShareOf60Hz(static_cast<double>(frames));
}
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform when QApplication is constructed, so the default must be set first; a
  // value from the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
