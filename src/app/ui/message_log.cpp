/*
 * Keeps two running text displays, each a list view over a LineModel set up by MakeList.
 * MessageLog writes its lines to the protocol file and to a window made on demand; until that
 * window exists, quiet lines wait in a vector, and Show pours them in before anything else. When
 * the window closes it calls back into MessageLog, which forgets it, so the next AddLine starts a
 * new, empty one. The dump window is a single instance behind gDumpWindow, and text sent while
 * there is none is dropped.
 */
#include "app/ui/message_log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QListView>
#include <QPushButton>
#include <algorithm>

#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {
namespace {

QString ToQt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A QPointer turns null by itself when the window is destroyed, also when its Qt parent does it,
// so the functions at the end can rely on a plain test.
QPointer<DumpWindow> gDumpWindow;

}  // namespace

// ---- LineModel ----

int LineModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a line, and lines have no children: answering 0 there keeps the model a flat
  // list.
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LineModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  return lines_[static_cast<size_t>(index.row())];
}

void LineModel::Append(const QString& line) {
  const int row = rowCount();
  // Views learn of the new row only through this begin/end pair, which has to enclose the change.
  // With 3 lines present the new row is 3, both first and last of the range.
  beginInsertRows(QModelIndex(), row, row);
  lines_.push_back(line);
  endInsertRows();
}

void LineModel::ReplaceLast(const QString& line) {
  // back() on an empty vector is undefined, so without a last line the text becomes the first one.
  if (lines_.empty()) return Append(line);
  lines_.back() = line;
  const QModelIndex last = index(rowCount() - 1);
  emit dataChanged(last, last);
}

void LineModel::Clear() {
  beginResetModel();
  lines_.clear();
  endResetModel();
}

namespace {
void SelectLast(QListView& list, LineModel& model) {
  if (model.rowCount() == 0) return;
  const QModelIndex last = model.index(model.rowCount() - 1);
  list.setCurrentIndex(last);
  list.scrollTo(last);
}

QListView* MakeList(QWidget* parent, LineModel& model) {
  auto* list = new QListView(parent);
  // The view refers to the model without owning it. Both windows declare model_ before list_, so
  // the model is already constructed when their initializer lists call this.
  list->setModel(&model);
  // A line longer than the list is wide wraps onto the next rows, and the rows are laid
  // out afresh when the window is resized: no line is cut at the window's edge.
  list->setWordWrap(true);
  list->setTextElideMode(Qt::ElideNone);
  list->setResizeMode(QListView::Adjust);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return list;
}
}  // namespace

// ---- MessageLogWindow ----

MessageLogWindow::MessageLogWindow(QWidget* parent, MessageLog& log)
    : QDialog(parent), log_(log), list_(MakeList(this, model_)), close_(new QPushButton(this)) {
  setModal(false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(ToQt(GetMessageText(msg::M_TECHNICAL_MESSAGES)));
  close_->setText(ToQt(GetMessageText(msg::M_LOG_CLOSE)));
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  resize(480, 300);
}

void MessageLogWindow::ShowLast() { SelectLast(*list_, model_); }

void MessageLogWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Laid out by hand: at 480 x 300 the list is 464 x 244 and the button sits at (195, 260).
  list_->setGeometry(8, 8, width() - 16, height() - 56);
  close_->setGeometry((width() - 90) / 2, height() - 40, 90, 30);
}

void MessageLogWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  log_.OnWindowClosed();
}

// ---- MessageLog ----

MessageLog::MessageLog(QWidget* frame, std::string protocolPath) : frame_(frame), file_(std::move(protocolPath)) {
  file_.Open();
}

// A parent may have destroyed the window already; the pointer is then null and the delete does
// nothing.
MessageLog::~MessageLog() { delete window_.data(); }

void MessageLog::SetParent(QWidget* parent) {
  frame_ = parent;
  if (!window_) return;
  // A new parent hides a window: an open log stays open where it was.
  const bool shown = window_->isVisible();
  const QPoint at = window_->pos();
  // The flags are passed along because setParent without them clears the window type and would
  // embed the dialog in its parent.
  window_->setParent(parent, window_->windowFlags());
  if (!shown) return;
  window_->move(at);
  BringUp(*window_);
}

void MessageLog::BringUp(MessageLogWindow& window) {
  // The log comes to the top beside the user's work, never in its way: the keys stay
  // with the window that had them, also where the windowing system would hand them to
  // a new window.
  const QPointer<QWidget> active = QApplication::activeWindow();
  window.show();
  window.raise();
  if (active && active != &window) active->activateWindow();
}

// A window that is already visible is not raised again for each new line.
MessageLogWindow& MessageLog::Show() {
  if (!window_) {
    window_ = new MessageLogWindow(frame_, *this);
    for (const std::string& line : waiting_) window_->Lines().Append(ToQt(line));
    waiting_.clear();
    BringUp(*window_);
  } else if (window_->isHidden()) {
    BringUp(*window_);
  }
  return *window_;
}

void MessageLog::OnWindowClosed() {
  // The window goes once its close event is done.
  if (window_) window_->deleteLater();
  // Cleared at once, not when the deferred deletion runs, so a line added in between gets a new
  // window instead of the dying one.
  window_ = nullptr;
  closedByUser_ = true;
}

void MessageLog::AddLine(const std::string& text) {
  MessageLogWindow& w = Show();
  w.Lines().Append(ToQt(text));
  w.ShowLast();
  file_.WriteLine(text);
  closedByUser_ = false;
}

void MessageLog::AddLineQuietly(const std::string& text) {
  if (window_) {
    window_->Lines().Append(ToQt(text));
    window_->ShowLast();
  } else {
    waiting_.push_back(text);
  }
  file_.WriteLine(text);
}

void MessageLog::ReplaceLastLine(const std::string& text) {
  MessageLogWindow& w = Show();
  LineModel& lines = w.Lines();
  // A window just made may hold no line, and Line(-1) would read outside the vector; the text then
  // starts its own line.
  if (lines.rowCount() == 0)
    lines.Append(ToQt(text));
  else
    lines.ReplaceLast(lines.Line(lines.rowCount() - 1) + ToQt(text));
  w.ShowLast();
  file_.WriteLine(text);
}

void MessageLog::Clear() {
  if (window_) window_->Lines().Clear();
  waiting_.clear();
  closedByUser_ = false;
}

void MessageLog::Finish() {
  AddLine(GetMessageText(msg::M_GAME_REPLACED));
  // AddLine brings up only a new or hidden window, so one already visible is raised here.
  if (window_) window_->raise();
  file_.Close();
}

void MessageLog::CloseAll() {
  if (!window_) return;
  // close() runs closeEvent, and OnWindowClosed clears window_ there; this copy is what is left
  // for the delete. Destroying the window also removes its queued deleteLater.
  MessageLogWindow* w = window_.data();
  w->close();
  delete w;
  file_.Close();
}

// ---- DumpWindow ----

DumpWindow::DumpWindow(QWidget* parent, const QString& title, QSize screen)
    : QWidget(parent, Qt::Window), list_(MakeList(this, model_)), screen_(screen) {
  setWindowTitle(title);
  setGeometry(screen.width() - kWidth, screen.height() - kHeight, kWidth, kHeight);
}

void DumpWindow::AddText(const QString& text) {
  const QString line = QString::number(++counter_) + ':' + text;
  const int textWidth = list_->fontMetrics().horizontalAdvance(line);
  if (textWidth > list_->viewport()->width()) Widen(textWidth + 8);
  model_.Append(line);
  SelectLast(*list_, model_);
}

void DumpWindow::Widen(int width) {
  // Placed in the screen's bottom-right corner, the window grows to the left: its
  // right edge stays on the screen, and it is never wider than the screen.
  const QRect now = geometry();
  // On a screen 1920 wide, a window at x 1620 and 300 wide that needs 408 gets right = 1920 and
  // moves to x = 1512.
  const int right = std::min(now.x() + now.width(), screen_.width());
  const int wide = std::min(width, screen_.width());
  setGeometry(std::max(0, std::min(now.x(), right - wide)), now.y(), wide, now.height());
}

void DumpWindow::keyPressEvent(QKeyEvent*) {
  keyPressed_ = true;
  QApplication::beep();
}

void DumpWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  list_->setGeometry(rect());
}

DumpWindow* CreateDumpWindow(QWidget* parent, const QString& title, QSize screen) {
  // While a window exists, the parent, title and screen passed in are ignored.
  if (!gDumpWindow) gDumpWindow = new DumpWindow(parent, title, screen);
  return gDumpWindow.data();
}

void DeleteDumpWindow() {
  delete gDumpWindow;
  gDumpWindow = nullptr;
}

DumpWindow* TheDumpWindow() { return gDumpWindow.data(); }

DumpWindow* AddDumpText(const std::string& text) {
  // Shown first, so that resizeEvent has sized the list before AddText measures the line against
  // its viewport.
  if (gDumpWindow && gDumpWindow->isHidden()) gDumpWindow->show();
  return AddDumpTextQuietly(text);
}

DumpWindow* AddDumpTextQuietly(const std::string& text) {
  if (!gDumpWindow) return nullptr;
  gDumpWindow->AddText(ToQt(text));
  return gDumpWindow.data();
}

}  // namespace zh
