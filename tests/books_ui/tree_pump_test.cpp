// The opening tree lets the GUI run its events during long tree work, and stops
// doing so after a bounded number of passes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "app/temp_folder.h"
#include "app/ui/qt_services.h"
#include "books/tree/opening_tree.h"

namespace zh::test {
namespace {

// Counts the user events it gets; with `repost` each one posts the next.
struct EventCatcher : QObject {
  int seen = 0;
  bool repost = false;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++seen;
    if (repost) QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    return true;
  }
};

TEST(TreePump, DeliversAnEventPostedBeforeItAndEndsUnderAStreamOfEvents) {
  QtServices qt;
  TempFolder folder;
  OpeningTree tree(folder.path() + "/pump");
  EventCatcher catcher;
  QCoreApplication::postEvent(&catcher, new QEvent(QEvent::User));
  tree.PumpEvents();
  EXPECT_EQ(catcher.seen, 1);

  // Every delivered event posts another: the pump still comes back.
  catcher.repost = true;
  QCoreApplication::postEvent(&catcher, new QEvent(QEvent::User));
  tree.PumpEvents();
  EXPECT_GT(catcher.seen, 2);
  EXPECT_LE(catcher.seen, 1 + 2 * OpeningTree::kPumpRounds + 1);
  catcher.repost = false;
  QCoreApplication::removePostedEvents(&catcher);
}

}  // namespace
}  // namespace zh::test
