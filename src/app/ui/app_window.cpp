#include "app/ui/app_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWindow>

#include "widgets/resource_bundle.h"
#include "app/ui/work_window_frame.h"
#include "core/services.h"

namespace zh {

AppWindow::AppWindow(FrameOwner& owner) : owner_(owner) {
  setWindowTitle(kTitle);
  setWindowIcon(ResourceIcon(kIconId));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
  // Whatever gives the focus to a part of the window behind (a list that takes it when
  // it is made, a hidden part's successor in the tab chain, the frame's activation),
  // the current window takes it back at once.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && now->window() == this) KeepKeysWithCurrent();
  });
}

void AppWindow::KeepKeysWithCurrent() {
  QWidget* const current = owner_.CurrentWorkWindow();
  QWidget* const focus = focusWidget();
  if (!current || !focus || focus == current || current->isAncestorOf(focus)) return;
  // Only the keys of a work window are taken away: the frame's other parts keep theirs.
  QWidget* holder = focus;
  while (holder && holder->parentWidget() != this) holder = holder->parentWidget();
  if (!dynamic_cast<WorkWindowFrame*>(holder)) return;
  // Back to the part of the current window that had the keys last, else to the window.
  QWidget* target = current->focusWidget();
  if (!target || !current->isAncestorOf(target) || !target->isVisibleTo(current)) target = current;
  target->setFocus(Qt::OtherFocusReason);
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event) {
  // A key reaches the frame's focus widget also while the frame is not the active
  // window (a screen without a window manager gives the keys to the window under the
  // pointer); focus that moved behind meanwhile is brought forward first.
  if (watched == windowHandle() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
    KeepKeysWithCurrent();
  return QWidget::eventFilter(watched, event);
}

void AppWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (QWindow* window = windowHandle()) window->installEventFilter(this);
}

void AppWindow::AddBootLine(const QString& text, int height, bool bold) {
  lines_.push_back({text, height, bold});
  if (isVisible()) repaint();
}

void AppWindow::AddPaintLines() {
  if (paintLinesAdded_) return;
  paintLinesAdded_ = true;
  lines_.push_back({QStringLiteral("Booting ") + kTitle, 15, true});
  lines_.push_back({QString::number(owner_.PhysicalMemoryKb()) + "kB RAM", 14, false});
  lines_.push_back({QStringLiteral(" "), 14, false});
}

void AppWindow::RepaintNow() {
  AddPaintLines();
  if (isVisible()) repaint();
}

void AppWindow::paintEvent(QPaintEvent*) {
  AddPaintLines();
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  for (size_t i = 0; i < lines_.size(); ++i) {
    QFont font = this->font();
    font.setPixelSize(lines_[i].height);
    font.setBold(lines_[i].bold);
    painter.setFont(font);
    QRect box(kLeft, kTop + kLineStep * static_cast<int>(i), std::max(0, width() - kLeft), kLineStep);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, lines_[i].text);
  }
}

void AppWindow::PrepareBackground(int colourCount) {
  if (colourCount != 256) return;
  // 210 bands of rising red in a strip 4 pixels wide, stretched over the frame.
  constexpr int kShades = 210;
  int height = std::max(kShades, this->height());
  QImage strip(4, height, QImage::Format_RGB32);
  int band = height / kShades;
  strip.fill(Qt::black);
  QPainter painter(&strip);
  for (int d = 0; d < kShades; ++d)
    painter.fillRect(0, d * band, 4, band, QColor(d * 255 / kShades, 0, 0));
  painter.end();
  QPalette pal = palette();
  pal.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(strip.scaled(std::max(1, width()), height))));
  setPalette(pal);
  setAutoFillBackground(true);
  gradient_ = true;
}

void AppWindow::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (!owner_.IsLoopRunning()) return;
  if (QWidget* current = owner_.CurrentWorkWindow()) current->setFocus();
}

void AppWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !owner_.IsLoopRunning()) return;
  owner_.SetGameRefreshFlag();
  if (QWidget* current = owner_.CurrentWorkWindow()) {
    current->raise();
    current->setFocus();
  }
}

void AppWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (WorkWindowFrame* window : findChildren<WorkWindowFrame*>(Qt::FindDirectChildrenOnly))
    window->setGeometry(rect());
}

void AppWindow::closeEvent(QCloseEvent* event) {
  if (!owner_.IsLoopRunning()) {
    ErrorBox("Cannot close");
    event->ignore();
    return;
  }
  // Every way of closing releases engines and devices before the loop ends.
  if (!owner_.PrepareClose()) {
    event->ignore();
    return;
  }
  event->accept();
  owner_.FrameClosed();
}

}  // namespace zh
