/*
 * Checks the progress display from its arithmetic up to the dialog. FeedbackMeter and the free
 * functions are tested with plain numbers; the dialog tests drive a FeedbackService, partly by
 * direct calls and partly through the global functions that find it in the installed Services.
 * Time comes from arguments or from the recording services' ticks, so no test waits for a real
 * clock. Several dialog checks build on the state the lines before them left.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/feedback_meter.h"
#include "shell/long_jobs.h"
#include "app/ui/feedback_dialog.h"
#include "widgets/frames.h"
#include "app_ui/qt_app.h"
#include "support/recording_services.h"

namespace zh {
namespace {

TEST(FeedbackMeter, EstimatesAsThePartGivesThem) {
  struct Case {
    const char* name;
    uint64_t total, n, afterMs;
    const char* shown;  // nullptr: the text stays
  };
  // The first row works out as 3 s / 10 items * 90 items left = 27 s. The rows at 2000 and 3000 ms
  // show that an estimate needs some time to have passed since the start.
  const Case cases[] = {
      {"3 s for 10 of 100", 100, 10, 3000, "27sec"},
      {"200 s left", 610, 10, 3000, "3min"},  // 3 / 10 * 600 = 180 s -> (180 + 20) / 60 = 3 min
      {"n = 0 shows nothing", 100, 0, 50000, nullptr},
      {"too soon after the start", 100, 10, 2000, nullptr},
      {"a count past the total", 100, 150, 3000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedbackMeter m;
    m.Restart(c.total, 1000);
    // An empty optional and an empty string mean different things: the first leaves the old text
    // in place, the second clears it.
    auto shown = m.Step(c.n, 1000 + c.afterMs);
    if (!c.shown) {
      EXPECT_FALSE(shown.has_value());
    } else {
      EXPECT_EQ(shown.value_or("?"), c.shown);
    }
  }
  // In the second value 100 s remain past the hour and read as 2m, by the same added 20 s: (100 +
  // 20) / 60 = 2.
  EXPECT_EQ(RemainingTimeText(200), "3min");
  EXPECT_EQ(RemainingTimeText(3700), "1h 2m");
  EXPECT_EQ(RemainingTimeText(25), "25sec");
  EXPECT_EQ(RemainingTimeText(0), "");
}

TEST(FeedbackMeter, RebasesAfterAMinute) {
  FeedbackMeter m;
  m.Restart(1000, 0);
  // 990 items are left at 6.1 s each, which is 6039 s or 1h 40m.
  EXPECT_EQ(m.Step(10, 61000).value_or("?"), "1h 40m");  // 61 s for 10: slow start
  // The base is now 10 items at 61000 ms. The next step has 900 items left at 3 s per 90, so 30 s;
  // measured from the start it would be 64 s per 100, or 576 s.
  EXPECT_EQ(m.Base(), 10u);
  // The next estimate rests on the last minute alone: 90 items in 3 s.
  EXPECT_EQ(m.Step(100, 64000).value_or("?"), "30sec");
}

TEST(FeedbackMeter, SixtyFourBitArithmetic) {
  // 50,000,000 * 100 is 5,000,000,000, which does not fit in 32 bits.
  EXPECT_EQ(FeedbackPercent(50000000, 100000000), 50u);
  EXPECT_EQ(FeedbackPercent(1, 0), 100u);  // total 0 counts as 1
  // The edge is the last filled pixel, counted from 0: a full bar of 426 ends at 425, and -1 means
  // that no pixel is filled.
  EXPECT_EQ(FeedbackFillEdge(426, 20000000, 20000000), 425);
  EXPECT_EQ(FeedbackFillEdge(426, 0, 20000000), -1);
  EXPECT_EQ(FeedbackFillEdge(426, 4000000000ull, 4000000000ull), 425);
}

struct StopCounter {
  int stops = 0;
  int32_t Stop(std::intptr_t) { return ++stops; }
};

TEST(FeedbackDialog, StopStopsTheJobOnceAndOnlyStopCloses) {
  test::RecordingServices rec;
  LongJobs jobs([] {}, [] {});
  StopCounter counter;
  FeedbackService service({}, &jobs);
  // The global functions below act on the installed services, so `service` must be in place before
  // the first of them is called.
  ScopedServices installed([&] {
    Services s;
    s.progress = &service;
    return s;
  }());
  OpenFeedbackDefault();
  AddFeedbackLine("Sorting", 100);
  FeedBackDialog* dialog = service.Current();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Heading().text(), "1. Sorting");
  EXPECT_EQ(dialog->size(), QSize(470, 200));
  // A window system may refuse to activate the dialog, and without activation no widget in it has
  // the focus; the second half accepts that case.
  EXPECT_TRUE(dialog->StopButton().hasFocus() || !dialog->isActiveWindow());

  // Neither Escape nor a close request may hide the dialog while the job runs.
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  dialog->close();
  EXPECT_TRUE(dialog->isVisible());

  jobs.BeginProcess("Sort");
  jobs.SetStopLink(CallbackLink::Bind<StopCounter, &StopCounter::Stop>(&counter));
  QTest::mouseClick(&dialog->StopButton(), Qt::LeftButton);
  EXPECT_EQ(counter.stops, 1);
  EXPECT_EQ(service.Current(), dialog);  // still current, stopped
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(IsFeedbackStopped());
  EXPECT_TRUE(PollFeedback());
  CloseFeedback();
  EXPECT_EQ(service.Current(), nullptr);
  EXPECT_TRUE(IsFeedbackStopped());  // until the next open or heading
  // Opening without a heading leaves the stopped state set; the heading added below clears it. Its
  // number 2 shows that the numbering goes on across the close.
  OpenFeedback(10, false);
  EXPECT_TRUE(IsFeedbackStopped());
  AddFeedbackLine("Next", 10);
  EXPECT_FALSE(IsFeedbackStopped());
  EXPECT_EQ(service.Current()->Heading().text(), "2. Next");
  jobs.EndProcess();
}

TEST(FeedbackDialog, TheBarAndTextsFollowTheCountOnTheFakeClock) {
  test::RecordingServices rec;
  rec.ticks = 5000;
  FeedbackService service({}, nullptr);
  service.OpenFeedback(0, false);
  FeedBackDialog* dialog = service.Current();
  service.AddLine("Copy", 100);
  rec.ticks += 3000;
  service.Step(10);
  EXPECT_EQ(dialog->Count().text(), "n=10");
  EXPECT_EQ(dialog->Percent().text(), "10%");
  EXPECT_EQ(dialog->Remaining().text(), "27sec");
  service.SetCount(7);
  EXPECT_EQ(dialog->Found().text(), "f=7");

  service.Step(40);
  const QRect bar = dialog->Bar().geometry();
  // The bar's geometry indexes the grabbed image directly, which needs a device pixel ratio of 1.
  QImage image = dialog->grab().toImage();
  image.save(QString::fromUtf8(ZH_OUTPUT_DIR) + "/feedback_bar.png", "PNG");
  const int edge = static_cast<int>(FeedbackFillEdge(bar.width(), 40, 100));
  const QRgb running = NamedQColor(12).rgb();
  EXPECT_EQ(image.pixel(bar.left() + edge, bar.center().y()), running);
  EXPECT_NE(image.pixel(bar.left() + edge + 1, bar.center().y()), running);

  // Polling finishes the line: the bar is filled to its end in the finished colour although the
  // count stood at 40 of 100.
  service.PollFeedback();
  image = dialog->grab().toImage();
  const QRgb finished = NamedQColor(2).rgb();
  EXPECT_EQ(image.pixel(bar.left(), bar.center().y()), finished);
  EXPECT_EQ(image.pixel(bar.right() - 1, bar.center().y()), finished);
  EXPECT_EQ(dialog->Percent().text(), "100%");

  // Total 0 counts as 1; a count past the total shows no estimate.
  service.AddLine("Zero", 0);
  service.Step(1);
  EXPECT_EQ(dialog->Percent().text(), "100%");
  // Counts past 42,949,672 items and bars of 20,000,000.
  service.AddLine("Big", 100000000);
  service.Step(50000000);
  EXPECT_EQ(dialog->Percent().text(), "50%");
  service.AddLine("Full", 20000000);
  service.Step(20000000);
  image = dialog->grab().toImage();
  EXPECT_EQ(image.pixel(bar.right() - 1, bar.center().y()), running);
  service.AddLine("Past", 10);
  // 4 s is long enough for an estimate, so the empty text comes from 20 being past the total of
  // 10, not from asking too soon.
  rec.ticks += 4000;
  service.Step(20);
  EXPECT_EQ(dialog->Remaining().text(), "");
}

TEST(FeedbackDialog, IfEnabledOpensCentredOverTheDatabaseWindow) {
  test::RecordingServices rec;
  bool dbCurrent = true;
  FeedbackService service({nullptr, nullptr, [&] { return dbCurrent; }}, nullptr);
  ScopedServices installed([&] {
    Services s;
    s.progress = &service;
    return s;
  }());
  // The switch outlives this test, so its former value is kept and put back at the end.
  bool was = EnableFeedback(true);
  OpenFeedbackIfEnabled(10, 0);
  ASSERT_NE(service.Current(), nullptr);
  EXPECT_EQ(service.Current()->pos().y(), 20);
  EXPECT_EQ(service.Current()->Heading().text(), "");  // no numbered heading
  EXPECT_FALSE(CloseFeedbackIfEnabled());
  EnableFeedback(was);
}

}  // namespace
}  // namespace zh
