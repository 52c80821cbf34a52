/*
 * Builds the small modal dialogs for a number, two numbers, a choice of two, a first move, a font
 * and a picture, and the functions that run them. Such a function makes the dialog on the stack,
 * runs it and reads the controls afterwards; the caller's variables are written only after OK, so
 * Cancel leaves them as they were. The number fields hold their range themselves, which is why
 * results are not checked again. The picture window stands apart: it has no controls and goes away
 * at a key or a mouse press.
 */
#include "app/ui/small_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/message_ids.h"
#include "widgets/bitmap_manager.h"
#include "widgets/frames.h"
#include "board/board_marks.h"
#include "board/ui/board_window_2d.h"
#include "board/ui/piece_sets.h"
#include "core/rules/position.h"
#include "core/services.h"

namespace zh {
namespace {

QString Text(int id) { return MenuText(GetMessageText(id)); }

// A modal dialog comes first, so that a dialog opened from another one lies over it and not over
// the window below. The result is null when the application has no active window.
QWidget* ActiveParent() {
  QWidget* w = QApplication::activeModalWidget();
  if (!w) w = QApplication::activeWindow();
  return w;
}

QSpinBox* MakeField(QWidget* parent, int value, int minimum, int maximum) {
  auto* field = new QSpinBox(parent);
  // The range must come first: a new spin box allows 0 to 99, so a value of 500 set before it
  // would be cut to 99.
  field->setRange(minimum, maximum);
  field->setValue(value);  // an outside value is clamped at once
  return field;
}

// OK and Cancel in a row: OK the default (Enter), Cancel on Escape.
QWidget* OkCancelRow(QDialog* dialog, QPushButton** okOut = nullptr, QPushButton** cancelOut = nullptr) {
  // The row owns both buttons, so they go when it is deleted; a caller that wants to place them
  // itself has to give them another parent first.
  auto* row = new QWidget(dialog);
  auto* layout = new QHBoxLayout(row);
  auto* ok = new QPushButton(ToQString(GetMessageTextPlain(msg::M_OK)), row);
  auto* cancel = new QPushButton(ToQString(GetMessageTextPlain(msg::M_CANCEL)), row);
  ok->setDefault(true);
  layout->addWidget(ok), layout->addWidget(cancel);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  if (okOut) *okOut = ok;
  if (cancelOut) *cancelOut = cancel;
  return row;
}

}  // namespace

// ---- Numbers ----

ModalDialogNUMBER::ModalDialogNUMBER(QWidget* parent, std::string_view title, int32_t value, int32_t minimum,
                                     int32_t maximum, int helpId)
    : ResourceDialog(kResourceId, helpId, parent) {
  // The tilde is a marker in the text, which neither a title bar nor the label below would
  // interpret.
  QString text = ToQString(title);
  text.remove(QLatin1Char('~'));
  setWindowTitle(text);
  auto* layout = new QVBoxLayout(this);
  field_ = MakeField(this, value, minimum, maximum);
  Register(ControlKind::Edit, 1, field_);
  // The title also stands over the field: a bare number would not say what it asks,
  // and a narrow window's title bar may cut its title.
  auto* prompt = new QLabel(text, this);
  prompt->setBuddy(field_);
  layout->addWidget(prompt);
  layout->addWidget(field_);
  QPushButton *ok, *cancel;
  layout->addWidget(OkCancelRow(this, &ok, &cancel));
  Register(ControlKind::OkButton, 1, ok);
  Register(ControlKind::CancelButton, 1, cancel);
  field_->setFocus();
  // With the whole number selected, the first digit typed replaces it.
  field_->selectAll();
}

ModalDialogTWOSHORT::ModalDialogTWOSHORT(QWidget* parent, std::string_view title, std::string_view label1,
                                         std::string_view label2, int16_t value1, int16_t min1, int16_t max1,
                                         int16_t value2, int16_t min2, int16_t max2)
    : ResourceDialog(kResourceId, 0, parent) {
  setWindowTitle(ToQString(title));
  auto* grid = new QGridLayout(this);
  first_ = MakeField(this, value1, min1, max1);
  second_ = MakeField(this, value2, min2, max2);
  auto* l1 = new QLabel(MenuText(label1), this);
  auto* l2 = new QLabel(MenuText(label2), this);
  // The buddy gets the focus when the label's shortcut key is pressed.
  l1->setBuddy(first_), l2->setBuddy(second_);
  grid->addWidget(l1, 0, 0), grid->addWidget(first_, 0, 1);
  grid->addWidget(l2, 1, 0), grid->addWidget(second_, 1, 1);
  grid->addWidget(OkCancelRow(this), 2, 0, 1, 2);
  Register(ControlKind::FixedText, 1, l1), Register(ControlKind::FixedText, 2, l2);
  Register(ControlKind::Edit, 1, first_), Register(ControlKind::Edit, 2, second_);
  setTabOrder(first_, second_);
  first_->setFocus();
}

bool AskNumber(std::string_view title, int32_t& value, int32_t minimum, int32_t maximum, int helpId) {
  ModalDialogNUMBER dialog(ActiveParent(), title, value, minimum, maximum, helpId);
  if (!dialog.Run()) return false;
  // The start value may lie outside the range: 500 with a range of 1 to 99 is shown as 99, and OK
  // then returns 99.
  value = dialog.Field().value();
  return true;
}

bool AskNumberShort(std::string_view title, int16_t& value, int16_t minimum, int16_t maximum, int helpId) {
  int32_t v = value;
  if (!AskNumber(title, v, minimum, maximum, helpId)) return false;
  // Nothing is lost in the cast, since the field keeps the number between two limits that are 16
  // bits wide themselves.
  value = static_cast<int16_t>(v);
  return true;
}

bool AskTwoShorts(std::string_view title, std::string_view label1, std::string_view label2, int16_t& value1,
                  int16_t min1, int16_t max1, int16_t& value2, int16_t min2, int16_t max2) {
  QWidget* main = QApplication::activeWindow();
  ModalDialogTWOSHORT dialog(main, title, label1, label2, value1, min1, max1, value2, min2, max2);
  if (!dialog.Run()) return false;
  // Field numbers follow the order of the labels, and each field's own 16-bit limits make the
  // casts exact.
  value1 = static_cast<int16_t>(dialog.Field(1).value());
  value2 = static_cast<int16_t>(dialog.Field(2).value());
  return true;
}

// ---- Choice of two ----

ModalDialogCHOICE_OF_TWO::ModalDialogCHOICE_OF_TWO(QWidget* parent, std::string_view title, std::string_view first,
                                                   std::string_view second, int initial)
    : ResourceDialog(kResourceId, 0, parent) {
  setWindowTitle(ToQString(title));
  // Both buttons have the dialog as parent, which is enough for Qt to let only one of them be
  // checked. An initial value of 1 checks the first, and every other value the second.
  auto* r1 = new QRadioButton(MenuText(first), this);
  auto* r2 = new QRadioButton(MenuText(second), this);
  (initial == 1 ? r1 : r2)->setChecked(true);
  QPushButton *ok, *cancel;
  QWidget* row = OkCancelRow(this, &ok, &cancel);
  // The buttons move to the dialog before the row is deleted, or they would be deleted with it.
  // Their connections to accept and reject stay, and without the row's layout they can be placed
  // by hand.
  ok->setParent(this), cancel->setParent(this);
  delete row;
  // Choice() finds the first button by its number 1, so the numbers must stay in this order.
  Register(ControlKind::RadioButton, 1, r1), Register(ControlKind::RadioButton, 2, r2);
  Register(ControlKind::OkButton, 1, ok), Register(ControlKind::CancelButton, 1, cancel);
  // Fitted to the texts: each radio as wide as its text plus 20, both at one x,
  // centred; OK 50 from the left edge and Cancel 50 from the right.
  const QFontMetrics m(r1->font());
  // The ampersand marks the shortcut letter and is not drawn as such, so it must not count in the
  // width.
  r1->resize(m.horizontalAdvance(r1->text().remove('&')) + 20, r1->sizeHint().height());
  r2->resize(m.horizontalAdvance(r2->text().remove('&')) + 20, r2->sizeHint().height());
  ok->resize(ok->sizeHint());
  cancel->resize(ok->size());
  const int wider = std::max(r1->width(), r2->width());
  // Three button widths leave at least one button's width between OK and Cancel. With radios 100
  // and 140 wide and buttons of 75, the window is 225 + 100 = 325 wide, the radios start at 92, OK
  // at 50 and Cancel at 200.
  const int width = std::max(wider, 3 * ok->width()) + 100;
  const int x = (width - wider) / 2;
  r1->move(x, 15);
  // With radios 20 high, the first stands at 15, the second at 40, 5 below it, and the buttons at
  // 75.
  r2->move(x, 20 + r1->height());
  const int buttonsY = r2->y() + r2->height() + 15;
  ok->move(50, buttonsY);
  cancel->move(width - cancel->width() - 50, buttonsY);
  setFixedSize(width, buttonsY + ok->height() + 15);
  (initial == 1 ? r1 : r2)->setFocus();
}

int ModalDialogCHOICE_OF_TWO::Choice() const {
  return ControlAs<QRadioButton>(ControlKind::RadioButton, 1)->isChecked() ? 1 : 2;
}

int AskChoiceOfTwo(std::string_view title, std::string_view first, std::string_view second, int initial) {
  ModalDialogCHOICE_OF_TWO dialog(ActiveParent(), title, first, second, initial);
  // 0 stands for Cancel, which keeps it apart from the answers 1 and 2.
  return dialog.Run() ? dialog.Choice() : 0;
}

// ---- First move ----

ModalDialogFIRSTMV::ModalDialogFIRSTMV(QWidget* parent, int ply) : ResourceDialog(kResourceId, 0, parent) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_FIRST_MOVE_TITLE)));
  auto* layout = new QVBoxLayout(this);
  // Plies count from 1 and White has the odd ones: 1 and 2 are both move 1, and 3 is White's move
  // 2. The division therefore rounds up.
  number_ = MakeField(this, (ply + 1) / 2, 1, 9999);
  auto* group = new QGroupBox(this);
  auto* groupLayout = new QVBoxLayout(group);
  // The group box as common parent makes the two sides exclude each other.
  white_ = new QRadioButton(Text(msg::M_WHITE_MOVE), group);
  black_ = new QRadioButton(Text(msg::M_BLACK_MOVE), group);
  groupLayout->addWidget(white_), groupLayout->addWidget(black_);
  (ply % 2 ? white_ : black_)->setChecked(true);
  layout->addWidget(number_), layout->addWidget(group), layout->addWidget(OkCancelRow(this));
  Register(ControlKind::Edit, 1, number_);
  Register(ControlKind::RadioButton, 2, white_), Register(ControlKind::RadioButton, 3, black_);
  Register(ControlKind::GroupBox, 1, group);
  number_->setFocus();
}

int ModalDialogFIRSTMV::Ply() const {
  // The reverse of the constructor's split: move 2 gives ply 3 for White and 4 for Black.
  return white_->isChecked() ? 2 * number_->value() - 1 : 2 * number_->value();
}

bool RunFirstMoveDialog(int& ply) {
  ModalDialogFIRSTMV dialog(ActiveParent(), ply);
  if (!dialog.Run()) return false;
  ply = dialog.Ply();
  return true;
}

// ---- Font ----

std::vector<int> FontDialogSizes() {
  // The steps widen with the size: by 1 up to 14, by 2 up to 30, then by 6 from 36 to 72. The font
  // dialog picks its fallback by row, so a change at the front of the list shifts that too.
  std::vector<int> sizes = {8, 9, 10, 11, 12, 13};
  for (int s = 14; s <= 30; s += 2) sizes.push_back(s);
  for (int s = 36; s <= 72; s += 6) sizes.push_back(s);
  return sizes;
}

namespace {
// Draws the sample text in the font that the dialog's controls give at that moment. It asks
// Chosen() at each paint and keeps no font of its own, so a changed control needs only an update()
// here. The reference stays valid because the preview is a child of the dialog it refers to.
class FontPreview final : public QWidget {
 public:
  FontPreview(QWidget* parent, const ModalFONTSEL& dialog) : QWidget(parent), dialog_(dialog) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QFont font = dialog_.Chosen();
    p.setFont(font);
    p.setPen(Qt::black);
    // drawText takes the baseline, so the ascent is added to put the top of the text at 10.
    p.drawText(QPoint(10, 10 + QFontMetrics(font).ascent()), ToQString(GetMessageText(msg::M_FONT_PREVIEW)));
  }

 private:
  const ModalFONTSEL& dialog_;
};
}  // namespace

ModalFONTSEL::ModalFONTSEL(QWidget* parent, std::string_view title, const QFont& font, bool withStyles)
    : ResourceDialog(kResourceId, 0, parent), withStyles_(withStyles) {
  setWindowTitle(ToQString(title));
  auto* grid = new QGridLayout(this);
  names_ = new QListWidget(this);
  names_->addItems(QFontDatabase::families());
  sizes_ = new QListWidget(this);
  for (int s : FontDialogSizes()) sizes_->addItem(QString::number(s));
  auto* sizeLabel = new QLabel(Text(msg::M_FONT_SIZE), this);
  sizeLabel->setBuddy(sizes_);
  bold_ = new QCheckBox(Text(msg::M_BOLD), this);
  italic_ = new QCheckBox(Text(msg::M_ITALIC), this);
  underline_ = new QCheckBox(Text(msg::M_UNDERLINE), this);
  preview_ = new FontPreview(this, *this);
  // The box holds the sample in the largest height that the dialog gives, bold and
  // italic: it is drawn 10 pixels in from the box's top left corner.
  QFont largest = preview_->font();
  largest.setPixelSize(kLargestHeight);
  largest.setBold(true);
  largest.setItalic(true);
  const QFontMetrics sample(largest);
  // A sample 400 wide and 100 high asks for 430 by 120, which leaves 10 pixels above and below it
  // and 20 to its right.
  preview_->setMinimumSize(std::max(300, sample.horizontalAdvance(ToQString(GetMessageText(msg::M_FONT_PREVIEW))) + 30),
                           std::max(90, sample.height() + 20));
  grid->addWidget(names_, 0, 0, 3, 1);
  grid->addWidget(sizeLabel, 0, 1);
  grid->addWidget(sizes_, 1, 1, 2, 1);
  grid->addWidget(bold_, 0, 2), grid->addWidget(italic_, 1, 2), grid->addWidget(underline_, 2, 2);
  grid->addWidget(preview_, 3, 0, 1, 3);
  grid->addWidget(OkCancelRow(this), 4, 0, 1, 3);
  Register(ControlKind::ListBox, 1, names_), Register(ControlKind::ListBox, 2, sizes_);
  Register(ControlKind::FixedText, 1, sizeLabel);
  Register(ControlKind::CheckBox, 1, bold_), Register(ControlKind::CheckBox, 2, italic_);
  Register(ControlKind::CheckBox, 3, underline_);

  // This match ignores case. A family that is not installed falls back to the first in the list,
  // so that a name is selected whenever there is one.
  if (auto found = names_->findItems(font.family(), Qt::MatchFixedString); !found.isEmpty())
    names_->setCurrentItem(found.front());
  else if (names_->count())
    names_->setCurrentRow(0);
  // Qt returns -1 as the pixel size of a font that was set in points; its point size is then
  // looked up in the list instead.
  const int height = font.pixelSize() > 0 ? font.pixelSize() : font.pointSize();
  // A size that is not listed, such as 15, falls back to row 4, which is 12.
  if (auto found = sizes_->findItems(QString::number(height), Qt::MatchExactly); !found.isEmpty())
    sizes_->setCurrentItem(found.front());
  else
    sizes_->setCurrentRow(4);
  bold_->setEnabled(withStyles), italic_->setEnabled(withStyles), underline_->setEnabled(withStyles);
  if (withStyles) {
    bold_->setChecked(font.bold());
    italic_->setChecked(font.italic());
    underline_->setChecked(font.underline());
  }
  auto redraw = [this] { preview_->update(); };
  connect(names_, &QListWidget::currentRowChanged, this, redraw);
  connect(sizes_, &QListWidget::currentRowChanged, this, redraw);
  for (QCheckBox* box : {bold_, italic_, underline_}) connect(box, &QCheckBox::toggled, this, redraw);
  names_->setFocus();
}

// Starts from a default QFont, so nothing but the family, the size and, if allowed, the three
// styles is set. The listed size is used as a pixel size and cut to kLargestHeight; without a
// selected size it is 12.
QFont ModalFONTSEL::Chosen() const {
  QFont font;
  if (names_->currentItem()) font.setFamily(names_->currentItem()->text());
  const int size = sizes_->currentItem() ? sizes_->currentItem()->text().toInt() : 12;
  font.setPixelSize(size < kLargestHeight + 1 ? size : kLargestHeight);
  if (withStyles_) {
    font.setBold(bold_->isChecked());
    font.setItalic(italic_->isChecked());
    font.setUnderline(underline_->isChecked());
  }
  return font;
}

bool RunFontDialog(std::string_view title, QFont& font, bool withStyles) {
  ModalFONTSEL dialog(ActiveParent(), title, font, withStyles);
  if (!dialog.Run()) return false;
  QFont chosen = dialog.Chosen();
  // Chosen() leaves the styles alone when they cannot be edited, so the caller's own are copied
  // over; otherwise OK would drop a bold font to plain.
  if (!withStyles) {
    chosen.setBold(font.bold());
    chosen.setItalic(font.italic());
    chosen.setUnderline(font.underline());
  }
  font = chosen;
  return true;
}

// ---- Picture ----

ModalDialogPICTURE::ModalDialogPICTURE(QWidget* parent, const QImage& picture)
    : QDialog(parent), picture_(picture) {
  // The frame and the gap lie on both sides of the picture, hence twice.
  const int border = 2 * (kFrame + kGap);
  // The sum is made in 64 bits so that a very wide picture cannot overflow before the limit is
  // applied. If the border came to 20, a picture 400 wide would give 420, and one 40 wide would
  // give the minimum of 150.
  const int64_t width = std::max<int64_t>(150, std::min<int64_t>(int64_t{picture.width()} + border, 32767));
  const int64_t height = std::max<int64_t>(100, std::min<int64_t>(int64_t{picture.height()} + border, 32767));
  setFixedSize(static_cast<int>(width), static_cast<int>(height));
  // No child takes the focus, so the window itself must be able to take the keys that close it.
  setFocusPolicy(Qt::StrongFocus);
}

void ModalDialogPICTURE::PlaceAt(QPoint point, QSize screen) {
  // The lower limit is applied last. On a screen 1024 wide, a window of 300 asked for at 900 moves
  // to 724; one of 1200 would get -176 and goes to 0, so its left edge stays visible.
  const int x = std::max(0, std::min(point.x(), screen.width() - width()));
  const int y = std::max(0, std::min(point.y(), screen.height() - height()));
  move(x, y);
}

void ModalDialogPICTURE::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The background brush comes from the picture's corner.
  p.fillRect(rect(), picture_.isNull() ? palette().window().color() : QColor(picture_.pixel(0, 0)));
  // The window has a minimum size, so a small picture is centred in the space and the bevel
  // follows the picture, not the window's edge.
  const QPoint at = CenterInside(size(), picture_.size());
  p.drawImage(at, picture_);
  DrawBevel(p, QRect(at, picture_.size()), kFrame, true, kSideAll, false);
}

// Every key closes the window, Escape too, since the event is not passed on to QDialog.
void ModalDialogPICTURE::keyPressEvent(QKeyEvent*) { accept(); }
void ModalDialogPICTURE::mousePressEvent(QMouseEvent*) { accept(); }

namespace {
void ShowPicture(const QImage& picture, QPoint point) {
  ModalDialogPICTURE dialog(ActiveParent(), picture);
  const QScreen* screen = QApplication::primaryScreen();
  // The size given here stands in when Qt reports no screen.
  dialog.PlaceAt(point, screen ? screen->size() : QSize(1024, 768));
  dialog.exec();
}
}  // namespace

void ShowBitmapFile(const std::string& path, QPoint point) {
  QImage picture;
  // A file that does not load shows nothing and reports nothing to the caller.
  if (LoadBitmapFile(picture, path) != 0) return;
  ShowPicture(picture, point);
}

void ShowPositionPicture(const Position& position, QPoint point) {
  PieceSets* sets = ThePieceSets();
  if (!sets) return;
  SharedPieceSet set = sets->GetSet(2);
  // The set is dereferenced below, so a missing one has to end the call here.
  if (!set) return;
  const QImage picture = DrawBoardDiagram(position.board, *set, BoardMarks{}, true, 0, true, false);
  // Without this test an empty picture would still open a window, at its minimum size of 150 by
  // 100.
  if (picture.isNull()) return;
  ShowPicture(picture, point);
}

}  // namespace zh
