// The strip below the board that shows the current one-line message in a font that
// grows and shrinks with the window, or, in list mode, every message numbered from 1.
// While it exists it is the view that ShowMessageLine and ClearMessageLine reach.
#pragma once

#include <QListWidget>
#include <QWidget>
#include <functional>
#include <string_view>

#include "gamewindow/message_window.h"

namespace zh {

class CenteredText;

// A list box that never keeps the keyboard focus: it hands it on to its owner.
class NoFocusListBox final : public QListWidget {
 public:
  explicit NoFocusListBox(QWidget* owner);

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  QWidget* owner_;
};

class MessageWindow final : public QWidget, public MessageLineView {
 public:
  // `optionsRequest` runs on a right click on the line (the general options dialog).
  explicit MessageWindow(QWidget* parent, std::function<void()> optionsRequest = {});
  ~MessageWindow() override;

  static MessageWindow* Current();

  void AddMessage(std::string_view text) override;
  void Clear() override;
  // Nothing in the program switches it; tests and later parts may.
  void SetListMode(bool on);
  bool ListMode() const { return listMode_ == 1; }
  int MessageCount() const { return count_; }
  // The face of the line ("TimesFontName").
  void SetFontFace(const QString& face);

  static QSize GetMinimumSize(QSize size);

  CenteredText& Line() { return *line_; }
  NoFocusListBox& List() { return *list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Clicks on the line stay here: the area's own right click is the layout dialog's.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int32_t OnLineClick(std::intptr_t);
  void FitLineFont();

  NoFocusListBox* list_;
  CenteredText* line_;
  int32_t listMode_ = 0;
  int32_t count_ = 0;
  QString face_ = QStringLiteral("Times New Roman");
  std::function<void()> optionsRequest_;
};

}  // namespace zh
