/*
 * Holds the drawing and click handling of several small widgets, two of them fed with images by
 * resource number. The language bar and the lamp keep their own state and change pictures when
 * their owner tells them to. The animation composes each frame off screen in Tick and leaves
 * paintEvent to copy it. The material display works out its piece places from a board that its
 * owner keeps up to date, and repeats this on each paint. The promotion dialog hands back a piece
 * code as its result, while a symbol menu stores the chosen id for the caller to read afterwards.
 */
#include "app/ui/small_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QToolButton>

#include "shell/message_ids.h"
#include "widgets/resource_bundle.h"
#include "widgets/frames.h"
#include "board/ui/piece_sets.h"
#include "core/rules/material_difference.h"
#include "core/rules/symbols.h"
#include "database/pgn/pgn_writer.h"

namespace zh {

// Both edges belong to the rectangle: a width of 10 at x = 0 takes 0 to 10, eleven columns, where
// QRect::contains stops at 9.
bool IsPointInRect(QPoint point, QPoint position, QSize size) {
  return point.x() >= position.x() && point.x() <= position.x() + size.width() &&
         point.y() >= position.y() && point.y() <= position.y() + size.height();
}

// ---------------------------------------------------------------- LanguageToolBox

LanguageToolBox::LanguageToolBox(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int id = 1; id <= kItems; ++id) {
    auto* item = new QToolButton(this);
    item->setCheckable(true);
    item->setAutoRaise(true);
    items_[static_cast<size_t>(id - 1)] = item;
    // ImageOf reads this entry on the next line, so it must be filled before the icon is made. Ids
    // run from 1 to 7, the arrays from 0 to 6.
    images_[static_cast<size_t>(id - 1)] = kPlainImages[static_cast<size_t>(id - 1)];
    item->setIcon(QIcon(ResourceBitmap(ImageOf(id))));
    // The window decides what is checked.
    connect(item, &QToolButton::clicked, this, [this, id, item] {
      // A checkable button has already flipped itself when clicked arrives. This puts it back to
      // what checked_ says, so a click alone moves no check mark; CheckLanguage does that.
      item->setChecked(checked_ == id);
      Click(id);
    });
    layout->addWidget(item);
  }
}

// The index is stored before the link is called, so that the listener can read it through
// ClickedIndex().
void LanguageToolBox::Click(int id) {
  clicked_ = id - 1;
  clickLink_.Call(reinterpret_cast<std::intptr_t>(this));
}

// Takes an index but keeps an id: index 2 gives checked_ 3, while -1 or 7 clears the check and
// gives -1. The old item is unchecked first because the buttons are in no exclusive group.
// setChecked emits no clicked signal, so the click link stays silent.
void LanguageToolBox::CheckLanguage(int index) {
  if (checked_ >= 1) Item(checked_)->setChecked(false);
  checked_ = index >= 0 && index < kItems ? index + 1 : -1;
  if (checked_ >= 1) Item(checked_)->setChecked(true);
}

void LanguageToolBox::SetLanguageMarked(bool marked, int index) {
  // Only the seven items exist; any other index names no item to change.
  if (index < 0 || index >= kItems) return;
  // The number is kept beside the icon so that ImageOf agrees with what is shown.
  const int image = (marked ? kMarkedImages : kPlainImages)[static_cast<size_t>(index)];
  images_[static_cast<size_t>(index)] = image;
  items_[static_cast<size_t>(index)]->setIcon(QIcon(ResourceBitmap(image)));
}

// ---------------------------------------------------------------- Diod

Diod::Diod(QWidget* parent, bool style) : QWidget(parent), style_(style) {
  // The size is taken from one image, and painting does not scale, so the images of both sets
  // should have the size of 266.
  setFixedSize(ResourceBitmap(266).size());
  SetState(3);
}

// States other than 2, 3 and 4 share the default picture.
int Diod::ImageOf(int state, bool style) {
  switch (state) {
    case 2: return style ? 264 : 268;
    case 3: return style ? 263 : 267;
    case 4: return style ? 284 : 265;
    default: return style ? 283 : 266;
  }
}

void Diod::SetState(int state) {
  // A repeat of the present state neither loads an image nor raises the count. set_ lets the first
  // call through whatever state_ starts as.
  if (set_ && state == state_) return;
  set_ = true;
  state_ = state;
  image_ = ResourceBitmap(ImageOf(state, style_)).toImage();
  ++loads_;
  update();
}

void Diod::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

// ---------------------------------------------------------------- AnimationWindow

AnimationWindow::AnimationWindow(QWidget* parent) : QWidget(parent) {
  timer_ = Timers().MakeTimer([this] { Tick(); });
}

// Frames after the sixth are dropped without notice.
void AnimationWindow::AddFrame(const QImage& frame) {
  if (FrameCount() < kMaxFrames) frames_.push_back(frame);
}

// next_ is not reset, so a stopped animation goes on with the frame after the one it showed last.
void AnimationWindow::Start() {
  running_ = true;
  timer_->Start(kFrameMs);
}

// The repaint brings the still picture back in place of the last frame.
void AnimationWindow::Stop() {
  running_ = false;
  timer_->Stop();
  update();
}

void AnimationWindow::Tick() {
  if (!running_ || frames_.empty()) return;
  if (next_ >= FrameCount()) next_ = 0;
  const QImage& frame = frames_[static_cast<size_t>(next_)];
  if (device_.size() != size()) device_ = QImage(size(), QImage::Format_RGB32);
  // A frame may be smaller than the widget, so the whole buffer is cleared first; otherwise the
  // edges of the previous frame would remain.
  device_.fill(palette().color(backgroundRole()));
  {
    // The inner block ends this painter before repaint() makes paintEvent read device_.
    QPainter painter(&device_);
    painter.drawImage(CenterInside(size(), frame.size()), frame);
  }
  shown_ = next_;
  next_ = (next_ + 1) % FrameCount();
  // repaint() draws at once, where update() would only queue a paint, so the frame is on screen
  // before the next wait starts.
  repaint();
  timer_->Start(kFrameMs);
}

void AnimationWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (running_) {
    if (!device_.isNull()) painter.drawImage(0, 0, device_);
    return;
  }
  if (!still_.isNull()) painter.drawImage(CenterInside(size(), still_.size()), still_);
}

void AnimationWindow::resizeEvent(QResizeEvent*) { device_ = QImage(size(), QImage::Format_RGB32); }

// ---------------------------------------------------------------- MaterialDisplay

MaterialDisplay::MaterialDisplay(QWidget* parent, PieceSets& sets, int style)
    : QWidget(parent), sets_(sets), style_(style) {
  FillBackground(*this, 15);
  setAutoFillBackground(true);
}

// White's surplus starts at x = 10 and Black's at 10 past the middle, each piece one and a quarter
// squares after the last. With squares of 20 and a width of 200, White's stand at 10, 35, 60 and
// Black's at 110, 135, 160. The low three bits of a list entry are the piece type. Without a piece
// set the result is empty.
std::vector<MaterialDisplay::Placed> MaterialDisplay::Layout() const {
  SharedPieceSet set = sets_.GetDisplaySet(style_);
  if (!set) return {};
  const int size = set->GetSquareSize();
  uint8_t white[16], black[16];
  int whiteCount = 0, blackCount = 0;
  MaterialDifference(board_, white, whiteCount, black, blackCount);
  std::vector<Placed> placed;
  const int y = (height() - size) / 2;
  for (int side = 0; side < 2; ++side) {
    const uint8_t* list = side == 0 ? white : black;
    const int count = side == 0 ? whiteCount : blackCount;
    const int x0 = side == 0 ? 10 : width() / 2 + 10;
    for (int i = 0; i < count; ++i)
      placed.push_back({x0 + i * size * 5 / 4, y, list[i] & 7, side});
  }
  return placed;
}

void MaterialDisplay::paintEvent(QPaintEvent*) {
  SharedPieceSet set = sets_.GetDisplaySet(style_);
  if (!set) return;
  QPainter painter(this);
  for (const Placed& p : Layout()) {
    const QImage& piece = set->GetPieceBitmap(p.type, p.colour, 0);
    const QImage& mask = set->GetPieceMask(p.type);
    // The conversion makes a separate image with an alpha channel, so the shared set is not
    // changed. Pixels whose mask is darker than 128 become fully transparent and let the
    // background through.
    QImage masked = piece.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height() && y < mask.height(); ++y)
      for (int x = 0; x < masked.width() && x < mask.width(); ++x)
        if (qGray(mask.pixel(x, y)) < 128) masked.setPixel(x, y, 0);
    painter.drawImage(p.x, p.y, masked);
  }
}

// ---------------------------------------------------------------- PromotionDialog

QSize PromotionDialog::ButtonSize(int squareSize) {
  // Four thirds of a square, but at least 24: a square of 48 gives 64, a square of 15 gives 24
  // instead of 20.
  const int side = std::max(24, squareSize * 4 / 3);
  return {side, side};
}

// Gaps are a quarter of a button. For buttons of 64 the left edges are 16, 96, 176 and 256; the
// last ends at 320, and ClientSize gives 336 by 96, which leaves 16 on every side.
QPoint PromotionDialog::ButtonPosition(int squareSize, int i) {
  const QSize b = ButtonSize(squareSize);
  return {b.width() / 4 + i * (5 * b.width() / 4), b.height() / 4};
}

QSize PromotionDialog::ClientSize(int squareSize) {
  const QSize b = ButtonSize(squareSize);
  return {b.width() * 21 / 4, b.height() * 3 / 2};
}

PromotionDialog::PromotionDialog(QWidget* parent, const PieceBMPSet& set, int colour)
    : QDialog(parent) {
  const int square = set.GetSquareSize();
  FillBackground(*this, 25);
  setAutoFillBackground(true);
  setFixedSize(ClientSize(square));
  for (int i = 0; i < 4; ++i) {
    const int piece = kPieces[static_cast<size_t>(i)];
    auto* button = new QPushButton(this);
    button->setIcon(QIcon(QPixmap::fromImage(set.GetPieceBitmap(piece, colour, 0))));
    button->setIconSize(QSize(square, square));
    button->setGeometry(QRect(ButtonPosition(square, i), ButtonSize(square)));
    // Enter presses the button that has the focus. Since the first one gets it below, Enter
    // straight away gives kPieces[0].
    button->setAutoDefault(true);
    // The piece code itself closes the dialog as its result. The codes are 2 to 5, so 0 stays free
    // for Escape.
    connect(button, &QPushButton::clicked, this, [this, piece] { done(piece); });
    buttons_[static_cast<size_t>(i)] = button;
  }
  buttons_[0]->setFocus();
}

void PromotionDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    done(0);
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- symbol menus

SymbolMenu::SymbolMenu(QWidget* parent, const std::vector<Item>& items) : QMenu(parent) {
  // The choice is stored from the menu's own signal, connected before any caller's:
  // the menu tells its listeners of a chosen item before the item's own handlers
  // run, and a menu that lends its items to another menu hears of them the same way.
  connect(this, &QMenu::triggered, this, [this](QAction* action) {
    bool ok = false;
    const int id = action->data().toInt(&ok);
    // Actions without a numeric id leave chosen_ alone. It starts at 0, which therefore means that
    // nothing was chosen since the menu was built.
    if (ok && id > 0) chosen_ = id;
  });
  for (const Item& item : items) {
    QAction* action = addAction(item.messageId ? QString::fromStdString(GetMessageTextPlain(item.messageId))
                                               : SymbolLabel(item.symbol));
    action->setData(item.id);
  }
}

QString SymbolMenu::SymbolLabel(int symbol) const {
  // A glyph that the menu's own font lacks comes from a fallback font, which draws it
  // thin and faint beside the others: such a symbol is spelled out as a saved game
  // spells it ("+/=").
  const std::string utf8 = SymbolText(symbol).ToUtf8();
  const QString text = QString::fromStdString(utf8);
  // The raw font answers for this one font without fallbacks. A single missing glyph turns the
  // whole label into its plain spelling; if no raw font can be had, the glyphs are kept.
  const QRawFont raw = QRawFont::fromFont(font());
  if (!raw.isValid()) return text;
  for (const char32_t c : text.toUcs4())
    if (!raw.supportsCharacter(c)) return QString::fromStdString(PgnAsciiText(utf8));
  return text;
}

QAction* SymbolMenu::ItemAction(int id) const {
  for (QAction* a : actions())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

const std::vector<SymbolMenu::Item>& MenuMARKS::Items() {
  // Each row is id, symbol, message. The id is not the symbol index: id 4 stands for symbol 5, so
  // a caller has to translate Chosen() through this table. A message, where given, replaces only
  // the label.
  static const std::vector<Item> items = {
      {1, 0, msg::M_SYMBOL_NONE}, {2, 1, 0}, {3, 2, 0}, {4, 5, 0}, {5, 6, 0},
      {6, 3, 0}, {7, 4, 0}, {8, 22, 0}, {9, 8, msg::M_SYMBOL_ONLY_MOVE},
  };
  return items;
}

const std::vector<SymbolMenu::Item>& MenuEVALS::Items() {
  // Id 1 carries symbol 0 and is a real choice, unlike Chosen() returning 0 for a menu that was
  // dismissed.
  static const std::vector<Item> items = {
      {1, 0, msg::M_SYMBOL_NONE},       {2, 18, 0},  {3, 16, 0},  {4, 14, 0},
      {5, 11, 0},                       {6, 13, msg::M_SYMBOL_UNCLEAR},
      {7, 15, 0},                       {8, 17, 0},  {9, 19, 0},
      {10, 44, msg::M_SYMBOL_COMPENSATION}, {11, 132, msg::M_SYMBOL_COUNTERPLAY},
      {12, 36, 0},                      {13, 40, msg::M_SYMBOL_ATTACK},
      {14, 138, 0},                     {15, 32, msg::M_SYMBOL_DEVELOPMENT},
      {16, 146, 0},
  };
  return items;
}

// The pointer owns the menu although it may also have a parent. It must be released before the
// parent is destroyed, or the menu would be deleted twice.
std::unique_ptr<MenuMARKS> NewMenuMARKS(QWidget* parent) { return std::make_unique<MenuMARKS>(parent); }
std::unique_ptr<MenuEVALS> NewMenuEVALS(QWidget* parent) { return std::make_unique<MenuEVALS>(parent); }

}  // namespace zh
