// The frame clock's hidden frame: the whole view is drawn while it is still
// hidden, and the callbacks run once, after that frame.
#include "frame_clock.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace kelvo::engine {
namespace {

// Notes each paint and the part of it asked for.
class Painted final : public QWidget {
 public:
  explicit Painted(QWidget* parent) : QWidget(parent) {}
  int paints = 0;
  QRect asked;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    asked = event->rect();
    QPainter(this).fillRect(rect(), Qt::red);
  }
};

TEST(FrameClock, AHiddenViewIsDrawnWholeAndTheCallbacksFollowOnce) {
  QWidget view;
  view.resize(640, 360);
  auto* clock = new FrameClock(&view);
  // The farthest corner of the view.
  auto* corner = new Painted(&view);
  corner->setGeometry(view.width() - 40, view.height() - 30, 40, 30);

  int calls = 0;
  int paintsAtCall = -1;
  clock->onNextFrame([&] {
    ++calls;
    paintsAtCall = corner->paints;
  });
  clock->forceRedraw();
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000));
  QTest::qWait(20);

  EXPECT_FALSE(view.isVisible());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(paintsAtCall, 1);
  EXPECT_EQ(corner->asked, corner->rect());

  // A later frame runs no callback that was already run.
  clock->forceRedraw();
  QTest::qWait(50);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(corner->paints, 2);
}

}  // namespace
}  // namespace kelvo::engine
