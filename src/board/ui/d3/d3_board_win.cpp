/*
 * Keeps an off-screen picture of the chess position, redraws the parts that change and copies them
 * to the inlay child window. The piece codes in shown_ and the objects in scene_ change together;
 * affected rectangles go into job_, RunJob draws them into device_ and CopyToScreen shows them.
 * Mouse events reach the inlay, pass to OnPress, OnMove and OnRelease, and leave through links.
 * View values live in the shared settings record, so a change there needs FitCamera and RenderAll.
 * Drawing needs BuildScene to have run and a resize to have made the device.
 */
#include "board/ui/d3/d3_board_win.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "widgets/frames.h"
#include "board/d3/camera.h"
#include "board/palette.h"
#include "board/ui/d3/nav_control.h"
#include "board/ui/d3/scene_painter.h"

namespace zh::d3 {
namespace {

constexpr const char* kSourcePath = "D3\\D3board";
constexpr int kObjectNotFoundLine = 195;
// Scale is the nominal width times this coefficient plus kScaleBase: a width of 680 gives 0.2 +
// 0.025 = 0.225.
constexpr double kDefaultSizeCoeff = 1.0 / 3400;
constexpr double kScaleBase = 0.025;
// ShowBoard puts up the wait cursor at this many changed squares within one pass.
constexpr int kWaitFromChange = 4;
constexpr int kRookImages = 5;
// The arcs are peak heights in scene units, reached halfway along a flight.
constexpr double kKnightArc = 8.0;
constexpr double kCaptureArc = 3.0;
constexpr double kRookArc = 10.0;
constexpr int kMaxSteps = 10000;
constexpr int kShadowedSteps = 3;
// Pixels kept free around the fitted board.
constexpr int kFitMargin = 4;

// While this is empty, ScreenSize asks Qt for the primary screen.
std::optional<QSize> gScreenSize;

// Squares count up the files: the file is square / 8 and the rank square % 8, so 28 gives 3 and 4,
// which is "d5".
std::string SquareName(int square) {
  return {static_cast<char>('a' + square / 8), static_cast<char>('1' + square % 8)};
}

int16_t ModifiersOf(Qt::KeyboardModifiers m) {
  int16_t bits = 0;
  if (m & Qt::ShiftModifier) bits |= BoardWindow::kShift;
  if (m & Qt::ControlModifier) bits |= BoardWindow::kControl;
  if (m & Qt::AltModifier) bits |= BoardWindow::kAlt;
  return bits;
}

// The piece's area and, with shadows drawn, its shadow's.
Rectangle PieceArea(const SceneObject& piece, bool shadows) {
  return shadows ? Union(piece.ScreenBounds(), piece.ShadowBounds()) : piece.ScreenBounds();
}

// The rook's flight of a castling move: from, to.
struct RookFlight {
  uint8_t kind;
  int from;
  int to;
};
// In file * 8 + rank numbering these are h1 to f1, a1 to d1, h8 to f8 and a8 to d8.
constexpr RookFlight kRookFlights[] = {{kWhiteShortCastle, 56, 40}, {kWhiteLongCastle, 0, 24},
                                       {kBlackShortCastle, 63, 47}, {kBlackLongCastle, 7, 31}};

}  // namespace

// ---- D3BoardInlayWindow ----

D3BoardInlayWindow::D3BoardInlayWindow(D3BoardWin* board) : QWidget(board), board_(board) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void D3BoardInlayWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QImage& device = board_->Device();
  if (device.isNull()) return;
  // Clipping to the device matters when its size differs from the inlay's, as after a failed
  // makeDevice, which leaves the former image in place. Device and inlay share one origin, so
  // source and target rectangles coincide.
  const QRect r = event->rect() & device.rect();
  painter.drawImage(r.topLeft(), device, r);
}

void D3BoardInlayWindow::mousePressEvent(QMouseEvent* event) { board_->OnPress(event); }
void D3BoardInlayWindow::mouseMoveEvent(QMouseEvent* event) { board_->OnMove(event); }
void D3BoardInlayWindow::mouseReleaseEvent(QMouseEvent* event) { board_->OnRelease(event); }

// ---- D3BoardWin ----

void D3BoardWin::SetScreenSize(QSize size) { gScreenSize = size; }

QSize D3BoardWin::ScreenSize() {
  if (gScreenSize) return *gScreenSize;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(800, 600);
}

// Each style is a pair of fractions of the screen, and unlisted styles take 0.5 by 0.7. Style 3 on
// a 1600 x 1200 screen gives 1200 x 1200.
QSize D3BoardWin::NominalSize(int style, QSize screen) {
  double w = 0.5, h = 0.7;
  switch (style) {
    case 0: w = 0.35, h = 0.5; break;
    case 2: w = 0.6, h = 0.7; break;
    case 3: w = 0.75, h = 1.0; break;
    case 4: w = 1.0, h = 1.0; break;
    default: break;
  }
  return QSize(static_cast<int>(screen.width() * w), static_cast<int>(screen.height() * h));
}

D3BoardWin::D3BoardWin(QWidget* parent, int style, int frameWidth)
    : QWidget(parent),
      BoardWindow(0),
      settings_(&TheD3Settings()),
      scene_(*settings_),
      style_(style),
      frameWidth_(frameWidth) {
  // The nominal size must be known before BuildScene, which derives the scale from its width.
  nominal_ = NominalSize(style, ScreenSize());
  BuildScene(frameWidth);
}

D3BoardWin::D3BoardWin(QWidget* parent, QSize nominalSize, int frameWidth)
    : QWidget(parent),
      BoardWindow(0),
      settings_(&TheD3Settings()),
      scene_(*settings_),
      nominal_(nominalSize),
      style_(kFixedSizeStyle),
      frameWidth_(frameWidth) {
  BuildScene(frameWidth);
}

// The QPointer turns null if the panel has already been destroyed, and deleting null does nothing.
D3BoardWin::~D3BoardWin() { delete nav_.data(); }

NavControl& D3BoardWin::Nav() { return *nav_; }

// Shared by both constructors. The frame and the inlay come first because Layout uses both, and
// built_ is set only after the scene is complete, since RenderAll, ShowBoard and the marking
// methods do nothing until then.
void D3BoardWin::BuildScene(int frameWidth) {
  D3Settings& s = *settings_;
  const double coeff = s.sizeCoeff == 0 ? kDefaultSizeCoeff : s.sizeCoeff;
  s.scale = nominal_.width() * coeff + kScaleBase;
  frame_ = std::make_unique<WindowFrame3DPal>(frameWidth, QRect(QPoint(0, 0), size()));
  inlay_ = new D3BoardInlayWindow(this);
  // The grating setting is read at each call, so a later change counts the next time images are
  // rendered.
  scene_.renderImages = [this](SceneObject& piece) { RenderObjectImages(piece, settings_->grating); };
  scene_.BuildBoard();
  scene_.BuildModels();
  // No device exists yet, so this only sets up the camera; the fitting to the picture happens in
  // the first resizeEvent.
  FitCamera();
  ReplaceBoardPalette();
  setAttribute(Qt::WA_OpaquePaintEvent);
  built_ = true;
  nav_ = new NavControl(this);
  inlay_->show();
}

// The window's own zoom, the one its nominal width gives, shows the whole board with its
// pieces from wherever the observer stands: where it would reach beyond the picture,
// the projection shrinks by the share that brings it in, at every zoom alike.
void D3BoardWin::FitCamera() {
  D3Settings& s = *settings_;
  SetupCamera(s);
  if (device_.isNull()) return;
  // Uses the default coefficient instead of the current s.scale, so the share does not depend on
  // how far the user has zoomed.
  const double own = nominal_.width() * kDefaultSizeCoeff + kScaleBase;
  const std::vector<Vec3> points = scene_.BoundingPoints();
  s.projection *= FitShare(s, points, own, device_.width(), device_.height(), kFitMargin);
}

void D3BoardWin::ReplaceBoardPalette() { palette_ = std::make_unique<Palette>(); }

// ---- Rendering ----

void D3BoardWin::Layout() {
  // The frame must have its new rectangle before Inner() can give the inlay its place.
  frame_->SetRect(QRect(QPoint(0, 0), size()));
  inlay_->setGeometry(frame_->Inner());
}

// Makes a device of the inlay's new size, then fits the camera and renders everything. An empty
// inlay drops the device, which turns RenderAll and Redraw into no-ops until the next usable size.
void D3BoardWin::resizeEvent(QResizeEvent*) {
  Layout();
  const QSize inner = inlay_->size();
  if (inner.isEmpty()) {
    device_ = QImage();
    return;
  }
  // Cleared first so that an error left by some earlier call is not reported as the reason for
  // this failure.
  errno = 0;
  QImage made = makeDevice(inner);
  if (made.isNull()) {
    // The box ends with the system's text of the failure, when the system gave one.
    const int error = errno;
    std::string text = GetMessageText(msg::M_D3_INIT_FAILED) + "-2";
    if (error != 0) text += std::string("\n") + std::strerror(error);
    ErrorBox(text);
  } else {
    device_ = std::move(made);
  }
  settings_->centreX = static_cast<int16_t>(inner.width() / 2);
  settings_->centreY = static_cast<int16_t>(inner.height() / 2);
  FitCamera();
  RenderAll();
  update();
}

void D3BoardWin::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  frame_->Draw(painter);
}

// Full render of the device; it does nothing before the scene is built or while there is no
// device.
void D3BoardWin::RenderAll() {
  if (!built_ || device_.isNull()) return;
  D3Settings& s = *settings_;
  scene_.SetWindowSize(device_.width(), device_.height());
  scene_.PrepareView();
  // Inverts the scale formula so the stored coefficient keeps the current zoom relative to the
  // nominal width: scale 0.225 at width 680 gives 0.2 / 680 = 1 / 3400.
  if (nominal_.width() > 0) s.sizeCoeff = (s.scale - kScaleBase) / nominal_.width();
  std::optional<WaitCursor> wait;
  // While the view is being steered, renders follow one another, and a wait cursor would flicker.
  if (!s.steering) wait.emplace();
  job_.Reset(true);
  // Rectangle edges are inclusive, hence the minus one.
  job_.AddArea(Rectangle{0, 0, device_.width() - 1, device_.height() - 1});
  RunJob();
  CopyToScreen(device_.rect());
}

// Expects job_ to be reset and filled with areas by the caller; the collecting step must precede
// the drawing.
void D3BoardWin::RunJob() {
  CollectArea(job_, scene_);
  ExecuteJob(job_, scene_, device_);
}

void D3BoardWin::CopyToScreen(const QRect& rect) {
  lastCopied_ = rect & device_.rect();
  // repaint() paints at once, while update() would wait for the event loop; AnimatePiece runs
  // without returning to that loop and relies on this to show each step.
  if (!lastCopied_.isEmpty()) inlay_->repaint(lastCopied_);
}

void D3BoardWin::Redraw(std::initializer_list<Rectangle> areas) {
  if (device_.isNull()) return;
  job_.Reset(true);
  Rectangle all;
  for (const Rectangle& r : areas) {
    job_.AddArea(r);
    all = Union(all, r);
  }
  RunJob();
  CopyToScreen(ToQRect(all));
}

// A null record, or the board's own, skips the copy and just applies the values already there,
// which is how the flip methods use it.
void D3BoardWin::ApplySettings(const D3Settings* record) {
  if (!built_) return;
  if (record && record != settings_) *settings_ = *record;
  D3Settings& s = *settings_;
  // Zero means no zoom has been chosen. RenderAll then writes the coefficient that matches this
  // scale back to the record.
  if (s.sizeCoeff == 0) s.scale = nominal_.width() * kDefaultSizeCoeff + kScaleBase;
  FitCamera();
  RenderAll();
}

// Changes the scene only; the picture follows at the next RenderAll, for instance through
// ApplySettings.
void D3BoardWin::RebuildBoard() { scene_.BuildBoard(); }

// Throws away all piece objects and models and places the pieces again from shown_, which stays
// untouched. Nothing is drawn here.
void D3BoardWin::RebuildPieces() {
  WaitCursor wait;
  scene_.ClearPieces();
  scene_.BuildModels();
  for (int sq = 0; sq < 64; ++sq)
    if (shown_[sq]) scene_.PlacePiece(shown_[sq], sq);
  scene_.SortPieces();
}

// ---- Positions ----

void D3BoardWin::SetPosition(const Board& board, const BoardMarks&, bool force) { SetBoard(board, force); }

// The marks and the force flag have no effect: ShowBoard finds the differences itself.
void D3BoardWin::SetBoard(const Board& board, bool) { ShowBoard(board.squares); }

// Changes only the squares that differ from shown_, in two passes: first old pieces leave, then
// new ones arrive. A knight going from b1 to c3 clears square 8 in the first pass and fills 18 in
// the second. All damage is gathered and drawn in one job.
void D3BoardWin::ShowBoard(std::span<const uint8_t, 64> pieces) {
  if (!built_) return;
  const bool shadows = settings_->shadows;
  job_.Reset(true);
  Rectangle damaged;
  std::optional<WaitCursor> wait;
  int changed = 0;
  auto count = [&] {
    if (++changed == kWaitFromChange) wait.emplace();
  };
  for (int sq = 0; sq < 64; ++sq) {
    if (pieces[sq] == shown_[sq] || shown_[sq] == 0) continue;
    count();
    // A missing object is reported but does not stop the update; shown_ is still cleared below, so
    // the second pass can place the new piece.
    if (!scene_.FindPiece(sq)) {
      ReportInconsistency("pOldObj not found!! " + SquareName(sq), kSourcePath, kObjectNotFoundLine);
    } else {
      const std::unique_ptr<SceneObject> old = scene_.RemovePiece(sq);
      job_.AddArea(PieceArea(*old, shadows));
      damaged = Union(damaged, PieceArea(*old, shadows));
    }
    // Marks the square empty so that the second pass sees a replaced piece as still to be placed.
    shown_[sq] = 0;
  }
  changed = 0;
  for (int sq = 0; sq < 64; ++sq) {
    if (pieces[sq] == shown_[sq] || pieces[sq] == 0) continue;
    count();
    if (const SceneObject* placed = scene_.PlacePiece(pieces[sq], sq)) {
      job_.AddArea(PieceArea(*placed, shadows));
      damaged = Union(damaged, PieceArea(*placed, shadows));
      // Set only once the object exists; after a failed placement the square stays 0 and the next
      // call tries again.
      shown_[sq] = pieces[sq];
    }
  }
  // Without a device the scene and shown_ still change, and a later RenderAll draws them.
  if (!job_.Areas().empty() && !device_.isNull()) {
    scene_.SortPieces();
    RunJob();
  }
  CopyToScreen(ToQRect(damaged));
}

// ---- Moves ----

void D3BoardWin::AnimateMove(int from, int to) {
  // A selection mark belongs to the position before the move, so it goes before the flight copies
  // the background.
  if (selectionShown) {
    UnmarkSquare(selectedSquare);
    selectionShown = 0;
  }
  ShowMove(Move::FromSquares(from, to));
}

// Chooses the path, pace and captured square of a move, then lets AnimatePiece fly it. Castling
// flies the rook after the king; a promotion flies the pawn and swaps it on the target square.
// Equal or off-board squares are ignored.
void D3BoardWin::ShowMove(const Move& move) {
  const int from = move.from, to = move.to;
  if (from == to || !IsOnBoard(from) || !IsOnBoard(to) || !built_) return;
  // The length of one step in hundredths of a scene unit: an animation setting of 5 gives 200, or
  // 2.0 units per step.
  int t = settings_->animation * 40;
  const int n = settings_->smoothAnim ? 2 : 3;
  const int mover = shown_[from];
  double arc = (mover & 7) == 3 ? kKnightArc : 0;
  int captured = kNoSquare;
  if (move.kind & kEnPassant) {
    // The captured pawn stands on the target's file and the mover's rank: e5 to d6 is 36 to 29, so
    // 24 + 4 = 28, which is d5. AnimatePiece overwrites only the target in shown_, so this square
    // is cleared here.
    captured = (to / 8) * 8 + from % 8;
    shown_[captured] = 0;
  } else if ((move.kind & kCapture) || shown_[to] != 0) {
    captured = to;
    // A knight keeps its own higher arc when it captures.
    if (arc == 0) arc = kCaptureArc;
  }
  // Arced flights take shorter steps, 150 in place of 200, and so more of them.
  if (arc > 0) t = static_cast<int>(t * 0.75);
  AnimatePiece(from, to, n, t, arc, captured);
  if (move.kind & kCastleBits) {
    for (const RookFlight& rook : kRookFlights)
      if (move.kind & rook.kind) AnimatePiece(rook.from, rook.to, kRookImages, t, kRookArc, kNoSquare);
  } else if ((move.kind & kPromotion) && shown_[to] != 0) {
    // A promotion type outside the range kQueen to kRook becomes a queen; the colour comes from
    // the pawn that has just landed.
    const int type = (move.promotion & 7) >= kQueen && (move.promotion & 7) <= kRook ? move.promotion & 7 : kQueen;
    const int code = (shown_[to] & kBlackBit) | type;
    std::unique_ptr<SceneObject> pawn = scene_.RemovePiece(to);
    Rectangle area = pawn ? PieceArea(*pawn, settings_->shadows) : Rectangle{};
    if (const SceneObject* piece = scene_.PlacePiece(code, to)) {
      area = Union(area, PieceArea(*piece, settings_->shadows));
      shown_[to] = static_cast<uint8_t>(code);
    }
    scene_.SortPieces();
    Redraw({area});
  }
}

// Repaints the background and not device_, because device_ still holds the flying piece; the next
// restore brings the change over. The caller reads job_.Bounds() afterwards, so job_ must stay as
// it is left here.
bool D3BoardWin::RemoveCaptured(int square, QImage& background) {
  if (!scene_.FindPiece(square)) return false;
  const std::unique_ptr<SceneObject> victim = scene_.RemovePiece(square);
  job_.Reset(true);
  job_.AddArea(PieceArea(*victim, settings_->shadows));
  CollectArea(job_, scene_);
  ExecuteJob(job_, scene_, background);
  return true;
}

// Flies one piece object along a parabola and blocks until it has landed. The piece leaves the
// scene, the picture without it becomes the background, and each step restores the old place and
// draws the image at the new one. At the end the object joins the scene on the target square.
// shown_ is updated at the start.
void D3BoardWin::AnimatePiece(int from, int to, int images, int stepLength, double arc, int captured) {
  const int code = shown_[from];
  if (code == 0) return;
  shown_[to] = static_cast<uint8_t>(code);
  shown_[from] = 0;
  if (!scene_.FindPiece(from)) {
    // Nothing stands there to fly: show the result at once.
    if (captured != kNoSquare && scene_.FindPiece(captured)) scene_.RemovePiece(captured);
    if (const SceneObject* placed = scene_.PlacePiece(code, to)) Redraw({PieceArea(*placed, settings_->shadows)});
    return;
  }
  const bool shadows = settings_->shadows;
  std::unique_ptr<SceneObject> first = scene_.RemovePiece(from);
  std::unique_ptr<SceneObject> last = scene_.MakePiece(code, to);
  const Rectangle start = first->ScreenBounds(), target = last ? last->ScreenBounds() : start;

  // The pictures along the way: the piece itself, copies between, the piece on its target.
  const int change = std::max(std::abs(start.GetWidth() - target.GetWidth()),
                              std::abs(start.GetHeight() - target.GetHeight()));
  // The more the piece's apparent size changes, the more pictures are made, from 2 up to the
  // number asked for. A change of 5 pixels gives 2; a change of 24 with 3 asked for gives 3.
  const int count = std::max(2, std::min(images, change / 2));
  const Vec3 a = scene_.SquarePosition(from), b = scene_.SquarePosition(to);
  std::vector<std::unique_ptr<SceneObject>> frames;
  frames.push_back(std::move(first));
  for (int i = 1; i < count - 1; ++i) {
    auto copy = std::make_unique<SceneObject>(*frames.front());
    // The copies are spread evenly over the path: with five pictures they stand at 1/4, 2/4 and
    // 3/4.
    copy->MoveTo(a + (b - a) * (double(i) / (count - 1)));
    scene_.PreparePiece(*copy);
    frames.push_back(std::move(copy));
  }
  if (last) frames.push_back(std::move(last));

  const double dx = b.x - a.x, dy = b.y - a.y;
  // The small addend keeps d above zero, since the height formula divides by it.
  const double d = std::sqrt(dx * dx + dy * dy + 0.00001);
  const double span = stepLength > 0 ? d / (stepLength * 0.01) : 0;
  // A distance of 9 with a step length of 150 gives 9 / 1.5 = 6 steps. A span below 1 or a zero
  // step length gives a single step, which lands at once.
  const int steps = span >= 1 ? static_cast<int>(std::min<double>(span, kMaxSteps)) : 1;
  if (flightHook) flightHook({from, to, images, static_cast<int>(frames.size()), stepLength, arc, captured, steps});

  // Take the piece off the picture; the background of the flight is what remains.
  Redraw({PieceArea(*frames.front(), shadows)});
  // Taken after the redraw above, so the flier is not in it; copy() detaches the pixels from
  // device_.
  QImage background = device_.copy();
  // Steps per picture: 6 steps with 3 pictures change the picture every 2 steps, and the last step
  // takes the last picture.
  const int every = std::max(1, steps / static_cast<int>(frames.size()));
  // A squared distance, so the captured piece goes when the flier is within about 0.45 of a
  // square's side.
  const double near = 0.2 * settings_->sqSize * settings_->sqSize;
  const Vec3 victim = captured != kNoSquare ? scene_.SquarePosition(captured) : Vec3{};
  double lastReach = 1e300;
  bool took = false;
  Rectangle drawn;
  for (int step = 1; step <= steps; ++step) {
    const double along = double(step) / steps;
    const double h = d * along;
    // Equals 4 * arc * x * (1 - x) for the share x of the path: zero at both ends, the full arc
    // halfway. An arc of 3 gives 2.25 at a quarter.
    const double height = (2 - 2 * h / d) * (h * arc * 2 / d);
    const int index = step == steps ? static_cast<int>(frames.size()) - 1
                                    : std::min(static_cast<int>(frames.size()) - 1, step / every);
    SceneObject& image = *frames[static_cast<size_t>(index)];
    const Vec3 at{a.x + dx * along, a.y + dy * along, height};
    image.MoveTo(at);
    ProjectObject(*settings_, image);
    // The flier's shadow shows in the last three steps only.
    const bool withShadow = shadows && step > steps - kShadowedSteps && ProjectShadow(*settings_, image);

    if (captured != kNoSquare && !took) {
      const Vec3 off = at - victim;
      const double reach = off.x * off.x + off.y * off.y;
      // The captured piece goes when the flier is near, when it starts to move away from it over
      // the board, or at the last step, so coarse steps cannot skip the capture.
      if (near > off.SquaredLength() || reach > lastReach || step == steps) {
        took = RemoveCaptured(captured, background);
        if (took && sounds) Coach().PlayCaptureSound();
        // Adds the captured piece's area to what is restored below, which removes it from device_
        // and the screen in this same step.
        drawn = Union(drawn, job_.Bounds());
      }
      lastReach = reach;
    }
    // The old place from the background, the image at its new place.
    QPainter restore(&device_);
    // Copies the background pixels as they are, without blending.
    restore.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect old = ToQRect(drawn);
    if (!old.isEmpty()) restore.drawImage(old.topLeft(), background, old);
    // Qt allows one active painter per image, so this one ends before the flier is drawn into
    // device_.
    restore.end();
    const Rectangle piece = image.ScreenBounds();
    if (withShadow) DrawShadow(device_, image);
    DrawPieceImages(device_, image, QPoint(piece.left, piece.top));
    const Rectangle now = withShadow ? Union(piece, image.ShadowBounds()) : piece;
    // Covers the old and the new place, so the erased picture vanishes from the screen in the same
    // repaint.
    CopyToScreen(ToQRect(Union(drawn, now)));
    drawn = now;
    if (stepHook) stepHook(step, index);
  }
  if (sounds && !took) Coach().PlayMoveSound();

  // The last image stands on the target; its shadow joins the picture with it.
  std::unique_ptr<SceneObject> landed = std::move(frames.back());
  frames.clear();
  // Puts the image on the exact square position and prepares it again, since the flight had
  // changed its projection.
  landed->MoveTo(b);
  landed->SetSquare(to);
  scene_.PreparePiece(*landed);
  const Rectangle area = Union(drawn, PieceArea(*landed, shadows));
  scene_.AddPiece(std::move(landed));
  scene_.SortPieces();
  Redraw({area});
}

void D3BoardWin::ExecuteInputMove(uint8_t, int promotionType) {
  Move move = Move::FromSquares(fromSquare, toSquare, promotionType);
  // Completes the move from the displayed position, which must still be the one before the move;
  // ShowMove then acts on the kind.
  move.Complete(shown_);
  ShowMove(move);
}

// ---- Marks ----

void D3BoardWin::RedrawSquareWithPiece(int square) {
  if (!IsOnBoard(square) || static_cast<size_t>(square) >= scene_.BoardObjects().Count()) return;
  Rectangle area = scene_.BoardObjects()[static_cast<size_t>(square)].ScreenBounds();
  if (const SceneObject* piece = scene_.FindPiece(square)) area = Union(area, piece->ScreenBounds());
  Redraw({area});
}

void D3BoardWin::MarkSquare(int square) {
  if (!IsOnBoard(square) || !built_) return;
  // One bit per square; the 64-bit one is needed because squares go up to 63.
  scene_.markedSquares |= uint64_t{1} << square;
  RedrawSquareWithPiece(square);
}

void D3BoardWin::UnmarkSquare(int square) {
  if (!IsOnBoard(square) || !built_) return;
  scene_.markedSquares &= ~(uint64_t{1} << square);
  RedrawSquareWithPiece(square);
}

// Holds one selection at a time. AnimateMove and OnMove take it away again.
void D3BoardWin::SelectSquare(const Move& move) {
  if (selectionShown) UnmarkSquare(selectedSquare);
  selectedSquare = static_cast<uint8_t>(move.to);
  MarkSquare(move.to);
  selectionShown = 1;
}

// ---- View ----

void D3BoardWin::ToggleFlip() {
  // Only the view turns; the pieces keep their square numbers in shown_ and in the scene.
  settings_->Mirror();
  ApplySettings(settings_);
}

void D3BoardWin::SetFlipped(uint8_t flipped) {
  settings_->SetAzimuth(flipped != 0);
  ApplySettings(settings_);
}

BoardSize D3BoardWin::GetBoardSize(BoardSize proposed) {
  return {std::min(nominal_.width(), proposed.width), std::min(nominal_.height(), proposed.height)};
}

void D3BoardWin::CancelInput() {
  // With dragging_ off, the coming button release is ignored and enters no move.
  inlay_->dragging_ = false;
  if (markedSquare_ != kNoSquare) UnmarkSquare(markedSquare_);
}

// Keys belong to the window around the board (keyboard move entry among them).
void D3BoardWin::keyPressEvent(QKeyEvent* event) { event->ignore(); }

// ---- Mouse ----

int D3BoardWin::SquareAt(QPoint p) const {
  // Clamped before narrowing to 16 bits, as a far-off coordinate would otherwise wrap round and
  // could hit a square. Callers treat a result of 64 or more as off the board.
  const auto clamp = [](int v) { return static_cast<int16_t>(std::clamp(v, -kScreenLimit, kScreenLimit)); };
  return scene_.HitTest({clamp(p.x()), clamp(p.y())});
}

void D3BoardWin::OnPress(QMouseEvent* event) {
  if (!inputEnabled) return;
  modifiers = ModifiersOf(event->modifiers());
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    // Centres the panel on the pointer, shifted 15 pixels right and down, in global coordinates.
    const QPoint corner = inlay_->mapToGlobal(p) - QPoint(nav_->width() / 2, nav_->height() / 2) + QPoint(15, 15);
    nav_->move(corner);
    nav_->show();
    nav_->raise();
    return;
  }
  const int square = SquareAt(p);
  fromSquare = static_cast<uint8_t>(square);
  if (square >= 64) {
    Coach().Beep();
  } else {
    inlay_->dragging_ = true;
    currentSquare = static_cast<uint8_t>(square);
    markedSquare_ = static_cast<uint8_t>(square);
    MarkSquare(square);
  }
  // Also called after a press off the board, with fromSquare at 64 or above.
  CallLink(pieceLifted);
}

void D3BoardWin::OnMove(QMouseEvent* event) {
  if (selectionShown) {
    UnmarkSquare(selectedSquare);
    selectionShown = 0;
  }
  if (!inlay_->dragging_) return;
  const int square = SquareAt(event->position().toPoint());
  // Off the board the last square under the pointer keeps its mark.
  if (square == markedSquare_ || square >= 64) return;
  if (markedSquare_ != kNoSquare) UnmarkSquare(markedSquare_);
  markedSquare_ = static_cast<uint8_t>(square);
  MarkSquare(square);
}

void D3BoardWin::OnRelease(QMouseEvent* event) {
  if (!inlay_->dragging_) return;
  const QPoint p = event->position().toPoint();
  const int square = SquareAt(p);
  currentSquare = static_cast<uint8_t>(square);
  toSquare = static_cast<uint8_t>(square);
  releasePoint = {static_cast<int16_t>(p.x()), static_cast<int16_t>(p.y())};
  inlay_->dragging_ = false;
  if (markedSquare_ != kNoSquare) UnmarkSquare(markedSquare_);
  markedSquare_ = kNoSquare;
  // Armed before buttonUp is called, so that a listener can clear it and keep moveEntered from
  // following. A release on the starting square or off the board enters no move either.
  entryArmed = 1;
  CallLink(buttonUp);
  if (entryArmed && toSquare < 64 && toSquare != fromSquare) CallLink(moveEntered);
}

}  // namespace zh::d3
