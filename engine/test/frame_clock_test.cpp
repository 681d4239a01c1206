// The frame clock's hidden frame: the whole view is drawn while it is still
// hidden, and the callbacks run once, after that frame; the shown window
// first puts that frame on the screen, and the view then paints itself.
#include "frame_clock.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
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
  QColor colour = Qt::red;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    asked = event->rect();
    QPainter(this).fillRect(rect(), colour);
  }
};

QColor onScreen(QWidget& window, QPoint at) {
  return window.screen()->grabWindow(window.winId()).toImage().pixelColor(at);
}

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

// A hidden 320 x 200 view with a page of `pageSize`, its frame drawn.
struct HiddenFrame {
  explicit HiddenFrame(QSize pageSize) {
    view.resize(320, 200);
    auto* clock = new FrameClock(&view);
    page = new Painted(&view);
    page->setGeometry(QRect(QPoint(0, 0), pageSize));
    bool framed = false;
    clock->onNextFrame([&] { framed = true; });
    clock->forceRedraw();
    drawn = QTest::qWaitFor([&] { return framed; }, 5000);
    cover = view.findChild<QWidget*>(QStringLiteral("KelvoFirstFrameCover"));
  }
  QWidget view;
  Painted* page = nullptr;
  bool drawn = false;
  QPointer<QWidget> cover;
};

TEST(FrameClock, TheShownWindowFirstShowsTheHiddenFrameThenTheViewPaintsItself) {
  HiddenFrame frame(QSize(320, 200));
  QWidget& view = frame.view;
  ASSERT_TRUE(frame.drawn);
  ASSERT_TRUE(frame.cover);
  EXPECT_EQ(frame.cover->geometry(), view.rect());
  EXPECT_TRUE(frame.cover->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(view.childAt(10, 10), frame.page);

  // The page changes after its frame: the screen shows the frame first.
  frame.page->colour = Qt::blue;
  frame.page->update();
  QColor whileCovered;
  int pagePaintsWhileCovered = -1;
  QObject::connect(frame.cover, &QObject::destroyed, &view, [&] {
    whileCovered = onScreen(view, {160, 100});
    pagePaintsWhileCovered = frame.page->paints;
  });
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame.cover.isNull(); }, 5000));
  EXPECT_EQ(whileCovered, QColor(Qt::red));
  EXPECT_EQ(pagePaintsWhileCovered, 1);  // the hidden frame alone

  ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(view, {160, 100}) == QColor(Qt::blue); }, 5000));
  EXPECT_EQ(frame.page->paints, 2);
}

TEST(FrameClock, AViewResizedAfterItsHiddenFrameIsNotCovered) {
  HiddenFrame frame(QSize(400, 300));
  QWidget& view = frame.view;
  ASSERT_TRUE(frame.drawn);
  ASSERT_TRUE(frame.cover);

  view.resize(400, 300);  // told to the view as it is shown
  frame.page->colour = Qt::blue;
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_TRUE(frame.cover.isNull() || frame.cover->isHidden());
  ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(view, {380, 280}) == QColor(Qt::blue); }, 5000));
  EXPECT_EQ(onScreen(view, {10, 10}), QColor(Qt::blue));
  EXPECT_TRUE(frame.cover.isNull());
}

}  // namespace
}  // namespace kelvo::engine
