// A pinned note's window: its height, its place and how it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <cstdlib>

#include "support/recording_services.h"
#include "text/ui/hint_text_window.h"

namespace zh {
namespace {

TEST(HintTextWindow, HeightFollowsTheLaidOutNoteAndEscapeCloses) {
  test::RecordingServices services;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "A pinned note that runs over several lines. ";
  const CTextDocument note{std::string_view(text)};
  // The pointer turns null when the window is deleted, which the last check relies on.
  QPointer<HintTextWindow> window = new HintTextWindow(nullptr, note, QPoint(50, 60), QSize(1024, 768));
  CTextDocument& laidOut = window->Document();
  // Eight pixels of the height do not belong to the text; the rest may differ from the laid out
  // height by up to 6.
  const int32_t textHeight = window->Geometry().height - 8;
  EXPECT_LE(std::abs(textHeight - laidOut.Height(false)), 6);
  EXPECT_GT(laidOut.Lines().size(), 3u);
  EXPECT_EQ(window->Geometry().x, 50);
  EXPECT_EQ(window->Geometry().y, 60);
  // The width is not fixed: it is the right end of the widest line plus 12.
  EXPECT_EQ(window->Geometry().width, laidOut.MaxRight() + 12);
  EXPECT_EQ(window->size(), QSize(window->Geometry().width, window->Geometry().height));
  window->show();
  const QImage shown = window->grab().toImage();
  EXPECT_NE(shown.pixel(HintTextWindow::kTextLeft + 1, window->height() / 2), shown.pixel(1, 1));
  QTest::keyClick(window.data(), Qt::Key_Escape);
  // Closing only schedules the deletion. No event loop runs here, so the scheduled delete is sent
  // by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

}  // namespace
}  // namespace zh
