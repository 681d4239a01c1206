// The fast scroller offscreen with a manual clock for its hide delay: the
// thumb, strip, tags and bubble; touches and drags on the strip; scrolling
// by bar and wheel; and its geometry as tables.
#include "controls/fast_scroller.h"
#include "look/theme.h"
#include "theme_controller.h"
#include "ticker.h"

#include "test_support.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

using G = FastScrollerGeometry;

TEST(FastScrollerGeometryTest, TagsKeepTheirDistance) {
  // The distance the thumb's top can travel: a 600 high view less the 56 high thumb.
  const double T = 544;
  // Inverts the tag mapping top = 20 + fraction * T, so the cases can be written as pixel
  // positions: a top of 100 becomes 80 / 544.
  auto fractionFor = [T](double top) { return (top - 20) / T; };
  struct Case {
    std::vector<double> tops;
    std::vector<std::size_t> shown;
  };
  // A tag is kept when it lies at least 22 below the last one kept, not the last one listed. In
  // the second case 121 is 21 below 100 and drops out, 122 is exactly 22 below 100 and stays, and
  // 144 is then measured from 122.
  const Case cases[] = {
      {{100, 110, 125}, {0, 2}},
      {{100, 121, 122, 144}, {0, 2, 3}},
      {{20, 20, 20}, {0}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<double> fractions;
    for (double top : c.tops) fractions.push_back(fractionFor(top));
    std::vector<std::size_t> shown;
    for (const auto& [index, top] : G::tagTops(fractions, T)) {
      shown.push_back(index);
      EXPECT_NEAR(top, c.tops[index], 1e-9);
    }
    EXPECT_EQ(shown, c.shown);
  }
  // Fractions outside 0..1 sit at the ends.
  EXPECT_DOUBLE_EQ(G::tagTops({-1.0}, T)[0].second, 20);
  EXPECT_DOUBLE_EQ(G::tagTops({2.0}, T)[0].second, T + 20);
}

TEST(FastScrollerGeometryTest, ThumbJumpsAndBubble) {
  const double T = 544;
  struct Jump {
    double y, offset;
  };
  // The touch point stands for the thumb's middle, so 28, half its height, comes off first: y =
  // 300 gives 272 / 544 of 2400, which is 1200. Positions beyond either end are clamped, as 0 and
  // 900 show.
  const Jump jumps[] = {{0, 0}, {28, 0}, {28 + T / 2, 1200}, {28 + T, 2400}, {900, 2400}};
  for (const Jump& j : jumps) EXPECT_DOUBLE_EQ(G::jumpTo(j.y, T, 2400), j.offset) << j.y;
  // The top is the fraction of 600 - 56, and the right edge stays at 396 in both states, so the
  // wider dragged thumb grows to the left.
  EXPECT_EQ(G::thumb(0.5, QSizeF(400, 600), false), QRectF(384, 272, 12, 56));
  EXPECT_EQ(G::thumb(1, QSizeF(400, 600), true), QRectF(380, 544, 16, 56));
  EXPECT_DOUBLE_EQ(G::bubbleRightInset(false), 10);
  EXPECT_DOUBLE_EQ(G::bubbleRightInset(true), 12);
  EXPECT_DOUBLE_EQ(G::bubbleTop(0.5, T), 248);
  // A range of zero gives fraction 0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(G::fraction(300, 0), 0);
  EXPECT_DOUBLE_EQ(G::fraction(-5, 100), 0);
  EXPECT_DOUBLE_EQ(G::fraction(150, 100), 1);
}

class FastScroller : public ::testing::Test {
 protected:
  void SetUp() override {
    ThemeController::instance().setThemes(AppTheme::light(), AppTheme::dark());
    clock = std::make_unique<Ticker::ManualClock>();
  }
  // The scroller goes first, so that it does not outlive the manual clock its hide delay runs on.
  void TearDown() override {
    scroller.reset();
    clock.reset();
  }

  void build(int contentHeight, KelvoFastScroller::Label label = [](double f) {
    return std::optional<QString>(QStringLiteral("at %1").arg(f, 0, 'f', 2));
  }) {
    area = new QScrollArea;
    auto* tall = new QWidget;
    tall->setFixedSize(300, contentHeight);
    area->setWidget(tall);
    // Without a frame the viewport has the full 600 height, so a content height of 3000 gives a
    // scroll range of 2400.
    area->setFrameShape(QFrame::NoFrame);
    scroller = std::make_unique<KelvoFastScroller>(
        area, std::move(label),
        KelvoFastScroller::Marks{{0.0, QStringLiteral("Jan 2026")}, {0.5, QStringLiteral("Dec 2025")}});
    scroller->resize(400, 600);
    scroller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scroller.get()));
  }

  // Takes y in the scroller's coordinates, as the geometry does, and maps it to the strip's own,
  // which mouse events sent to the strip need. A fraction of y is cut off.
  QPoint onStrip(double y) const { return scroller->strip()->mapFrom(scroller.get(), QPoint(384, static_cast<int>(y))); }

  std::unique_ptr<Ticker::ManualClock> clock;
  std::unique_ptr<KelvoFastScroller> scroller;
  // Made anew by build() and handed to the scroller; the fixture does not delete it.
  QScrollArea* area = nullptr;
};

TEST_F(FastScroller, AListThatFitsHasNoThumbAndLetsTouchesThrough) {
  build(300);
  EXPECT_FALSE(scroller->canScroll());
  EXPECT_EQ(scroller->thumbRect(), std::nullopt);
  EXPECT_FALSE(scroller->strip()->isVisible());
  // With the strip hidden, a point at the right edge hits the scroll area's own widgets.
  EXPECT_TRUE(area->isAncestorOf(scroller->childAt(QPoint(390, 300))));
}

TEST_F(FastScroller, TheThumbShowsWhileIdleWithoutTagsOrBubble) {
  build(3000);
  ASSERT_TRUE(scroller->canScroll());
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());  // no application bar under the thumb
  EXPECT_EQ(scroller->thumbRect(), QRectF(384, 0, 12, 56));
  EXPECT_TRUE(scroller->visibleTags().empty());
  EXPECT_EQ(scroller->bubbleText(), std::nullopt);
  EXPECT_FALSE(scroller->bubble()->isVisible());
}

TEST_F(FastScroller, ATouchOnTheStripJumpsThereAndHidesTheBubbleLater) {
  build(3000);
  QScrollBar* bar = area->verticalScrollBar();
  QTest::mouseClick(scroller->strip(), Qt::LeftButton, {}, onStrip(28 + 544.0 / 2));
  // The bar holds whole numbers, hence the tolerance of 1.
  EXPECT_NEAR(bar->value(), bar->maximum() / 2.0, 1);
  EXPECT_FALSE(scroller->dragging());
  EXPECT_TRUE(scroller->shown());
  EXPECT_TRUE(scroller->bubble()->isVisible());
  ASSERT_TRUE(scroller->bubbleText().has_value());
  EXPECT_EQ(scroller->visibleTags().size(), 2u);
  // The two steps pin the delay to exactly 900 ms: still shown at 899, hidden at 900.
  clock->advance(899);
  EXPECT_TRUE(scroller->shown());
  clock->advance(1);
  EXPECT_FALSE(scroller->shown());
  EXPECT_FALSE(scroller->bubble()->isVisible());
  EXPECT_TRUE(scroller->visibleTags().empty());

  QTest::mouseClick(scroller->strip(), Qt::LeftButton, {}, onStrip(0));
  EXPECT_EQ(bar->value(), 0);
  QTest::mouseClick(scroller->strip(), Qt::LeftButton, {}, onStrip(28 + 544));
  EXPECT_EQ(bar->value(), bar->maximum());
  // 599 is past 572, the lowest thumb middle, and is clamped to the end.
  QTest::mouseClick(scroller->strip(), Qt::LeftButton, {}, onStrip(599));
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(FastScroller, ScrollingShowsTheTagsUntil900MsAfterTheLastStep) {
  build(3000);
  QScrollBar* bar = area->verticalScrollBar();
  bar->setValue(100);
  EXPECT_TRUE(scroller->shown());
  clock->advance(600);
  // A real wheel step on the list.
  QWheelEvent wheel(QPointF(100, 100), scroller->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // Sent to the viewport, where a scroll area receives its wheel events; the negative delta
  // scrolls down.
  QApplication::sendEvent(area->viewport(), &wheel);
  EXPECT_GT(bar->value(), 100);
  // A wheel step over the strip scrolls the list too.
  const int before = bar->value();
  QWheelEvent overStrip(QPointF(10, 100), scroller->strip()->mapToGlobal(QPointF(10, 100)), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(scroller->strip(), &overStrip);
  EXPECT_GT(bar->value(), before);
  // Now 1200 ms after the first step but only 600 after the wheel steps, so still being shown
  // proves that they restarted the countdown. The next 300 complete the 900.
  clock->advance(600);
  EXPECT_TRUE(scroller->shown());
  clock->advance(300);
  EXPECT_FALSE(scroller->shown());
}

TEST_F(FastScroller, DraggingWidensTheThumbAndHoldsTheBubble) {
  build(3000);
  QScrollBar* bar = area->verticalScrollBar();
  QTest::mousePress(scroller->strip(), Qt::LeftButton, {}, onStrip(28));
  QTest::mouseMove(scroller->strip(), onStrip(28 + 100));
  QTest::mouseMove(scroller->strip(), onStrip(28 + 272));
  ASSERT_TRUE(scroller->dragging());
  EXPECT_NEAR(bar->value(), bar->maximum() / 2.0, 1);
  EXPECT_DOUBLE_EQ(scroller->thumbRect()->width(), 16);
  // QRect::right() is left + width - 1, so 1 is added to get the true edge. The inset is 12 during
  // the drag and 10 after the release, as in bubbleRightInset().
  EXPECT_EQ(scroller->bubble()->geometry().right() + 1, 400 - 12);
  clock->advance(2000);  // no countdown while dragging
  EXPECT_TRUE(scroller->bubble()->isVisible());
  QTest::mouseRelease(scroller->strip(), Qt::LeftButton, {}, onStrip(28 + 272));
  EXPECT_FALSE(scroller->dragging());
  EXPECT_TRUE(scroller->shown());
  EXPECT_EQ(scroller->bubble()->geometry().right() + 1, 400 - 10);
  // The countdown starts at the release; the 2000 ms spent dragging do not count towards it.
  clock->advance(900);
  EXPECT_FALSE(scroller->shown());
}

TEST_F(FastScroller, ALabelOfNothingShowsTagsButNoBubble) {
  build(3000, [](double) { return std::optional<QString>(); });
  area->verticalScrollBar()->setValue(500);
  // The marks at 0 and 0.5 lie 272 apart, so neither is dropped for distance.
  EXPECT_EQ(scroller->visibleTags().size(), 2u);
  EXPECT_FALSE(scroller->bubble()->isVisible());
}

TEST_F(FastScroller, ANewControllerIsFollowedAndTheOldOneLeft) {
  build(3000);
  QScrollBar other(Qt::Vertical);
  other.setRange(0, 1000);
  scroller->setController(&other);
  area->verticalScrollBar()->setValue(300);
  // Neither the change of controller nor a move of the old bar brings up the tags.
  EXPECT_FALSE(scroller->shown());
  other.setValue(500);
  EXPECT_TRUE(scroller->shown());
  EXPECT_DOUBLE_EQ(scroller->fraction(), 0.5);
  // Also lets go of the local bar, which is destroyed at the end of this test, before TearDown
  // destroys the scroller.
  scroller->setController(nullptr);
  EXPECT_EQ(scroller->thumbRect(), std::nullopt);
  scroller->dragTo(100);  // no position: nothing happens
}

}  // namespace
}  // namespace kelvo
