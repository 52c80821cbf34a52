// Helpers of the search dialogs' tests: the next modal dialog of a type acted on once
// it shows, clicks on widgets and on board quarters, typing into a field.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

namespace zh::test {

template <class T>
void OnNextModal(std::function<void(T&)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog) {
      OnNextModal<T>(act);
      return;
    }
    act(*dialog);
  });
}

// Boxes and radio buttons take clicks on their indicator and text only: they are
// clicked near their left edge.
inline void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
  ASSERT_NE(widget, nullptr);
  const bool box = qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget);
  const QPoint at = box ? QPoint(6, widget->height() / 2) : widget->rect().center();
  QTest::mouseClick(widget, button, {}, at);
}

// Replaces the field's text by typing, as the user does.
inline void Type(QLineEdit* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  // QTest types ASCII only; other characters come as key events with their text.
  for (QChar c : text) {
    if (c.unicode() < 128) {
      QTest::keyClick(field, c.toLatin1());
      continue;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
  }
}

}  // namespace zh::test
