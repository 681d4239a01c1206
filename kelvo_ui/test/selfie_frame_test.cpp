// The selfie frame: the worked numbers of its plan as a table, the cut-outs
// it passes over, the words, the flicker, and the lit frame offscreen (its
// layers, the content's metrics, the top-bar requests, the ring's clock and
// touches reaching the content).
#include "selfie/selfie_frame.h"
#include "selfie/selfie_plan.h"

#include "test_support.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Tolerance for results that come out of multiplications and sums, such as 3.2 * 7. Values taken
// over unchanged are compared directly.
constexpr double kEps = 1e-9;

// Padding and view padding start out equal. A test that needs them to differ sets viewPadding
// afterwards.
ScreenMetrics screen(double w, double h, QMarginsF padding = {}, std::vector<DisplayFeature> features = {}) {
  ScreenMetrics m;
  m.size = QSizeF(w, h);
  m.padding = padding;
  m.viewPadding = padding;
  m.features = std::move(features);
  return m;
}

// Takes the centre and the full size, because the expected plans are worked out from the centre.
DisplayFeature cutout(double cx, double cy, double w, double h) {
  return {DisplayFeature::Kind::Cutout, QRectF(cx - w / 2, cy - h / 2, w, h)};
}

// With no cut-out the plan falls back to a circle of radius 7 at the middle of the top edge, 28
// down. The ring's radius is 3.2 * 7 = 22.4 and the band is 28 + 22.4 + 6 = 56.4, just over its
// minimum of 56.
TEST(SelfiePlanTest, TheDesktopCaseWithoutCutout) {
  const ScreenMetrics m = screen(1280, 720);
  const SelfiePlan p = selfiePlan(m);
  EXPECT_FALSE(p.found);
  EXPECT_EQ(p.edge, FrameEdge::Top);
  EXPECT_EQ(p.centre, QPointF(640, 28));
  EXPECT_DOUBLE_EQ(p.radius, 7);
  EXPECT_DOUBLE_EQ(selfieGlass(p.found, p.radius), 7);
  EXPECT_NEAR(p.ringRadius, 22.4, kEps);
  EXPECT_NEAR(p.band, 56.4, kEps);
  EXPECT_NEAR(p.insets.left(), 12, kEps);
  EXPECT_NEAR(p.insets.top(), 56.4, kEps);
  EXPECT_NEAR(p.insets.right(), 12, kEps);
  EXPECT_NEAR(p.insets.bottom(), 12, kEps);
  EXPECT_NEAR(p.topBar, 42.2128, kEps);
  // 0.42 * 56.4 = 23.688, still below the limit of 26 that the next test reaches.
  EXPECT_NEAR(p.wordSize(), 23.688, kEps);
  const QRectF square = p.ringSquare();
  // The square is 2.6 times the ring's radius wide: 2.6 * 22.4 = 58.24. Half of that, 29.12, taken
  // from the centre (640, 28) gives 610.88 and -1.12, so the ring reaches a little above the
  // screen.
  EXPECT_NEAR(square.width(), 58.24, kEps);
  EXPECT_NEAR(square.left(), 610.88, kEps);
  EXPECT_NEAR(square.top(), -1.12, kEps);
  const ScreenMetrics room = roomFor(m, p);
  EXPECT_NEAR(room.padding.left(), 12, kEps);
  EXPECT_NEAR(room.padding.top(), 56.4, kEps);
  EXPECT_NEAR(room.padding.right(), 12, kEps);
  EXPECT_NEAR(room.padding.bottom(), 12, kEps);
  EXPECT_EQ(room.size, m.size);
}

TEST(SelfiePlanTest, ARealCutoutOnTheTopEdge) {
  const SelfiePlan p = selfiePlan(screen(400, 800, QMarginsF(0, 30, 0, 0), {cutout(200, 20, 24, 24)}));
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.edge, FrameEdge::Top);
  EXPECT_DOUBLE_EQ(p.radius, 12);
  // A real cut-out gets a glass of 0.8 * 12 = 9.6, smaller than the hole, while the fallback keeps
  // its full radius of 7.
  EXPECT_NEAR(selfieGlass(p.found, p.radius), 9.6, kEps);
  EXPECT_NEAR(p.ringRadius, 38.4, kEps);
  // 20 + 38.4 + 6 = 64.4, which beats both 56 and 30 + 18.
  EXPECT_NEAR(p.band, 64.4, kEps);
  // 0.42 * 64.4 would be 27.048, so the size is held at 26.
  EXPECT_DOUBLE_EQ(p.wordSize(), 26);
  EXPECT_NEAR(p.topBar, 36, kEps);
}

TEST(SelfiePlanTest, UnfitCutoutsArePassedOver) {
  const double W = 400;
  const double H = 800;
  const std::vector<DisplayFeature> unfit{
      cutout(200, 20, 40, 20),                       // aspect 2
      cutout(200, 20, 2, 2),                         // radius 1
      cutout(200, 30, 60, 60),                       // radius 30
      cutout(200, -20, 20, 20),                      // centre outside the screen
      cutout(340, 20, 20, 20),                       // top edge, far from the middle
      cutout(200, 790, 20, 20),                      // nearest the bottom
      {DisplayFeature::Kind::Hinge, QRectF(195, 10, 10, 10)},  // not a cut-out
  };
  // Each feature is tried alone, so that it is its own fault and not a neighbour's that rules it
  // out. The centre must then be the fallback, (200, 28).
  for (const DisplayFeature& feature : unfit) {
    const SelfiePlan p = selfiePlan(screen(W, H, {}, {feature}));
    EXPECT_FALSE(p.found) << feature.bounds.x() << "," << feature.bounds.y();
    EXPECT_EQ(p.centre, QPointF(200, 28));
  }
  // The first fit one after unfit ones is taken.
  const SelfiePlan p = selfiePlan(screen(W, H, {}, {unfit[0], cutout(200, 18, 20, 20)}));
  EXPECT_TRUE(p.found);
  // The unfit cut-out sits at y 20 and the fit one at 18, so the centre shows which one was taken.
  EXPECT_EQ(p.centre, QPointF(200, 18));
}

TEST(SelfiePlanTest, EdgesAreTestedTopThenLeftThenRight) {
  struct Case {
    double W, H, cx, cy;
    FrameEdge edge;
  };
  const Case cases[] = {
      {100, 100, 50, 50, FrameEdge::Top},     // equally near all: top first
      {400, 100, 20, 50, FrameEdge::Left},
      {400, 100, 380, 50, FrameEdge::Right},
      {40, 100, 20, 50, FrameEdge::Left},     // equally near left and right: left first
  };
  // The nearest edge wins and a tie goes to the one tested first. At (380, 50) on a 400 by 100
  // screen the distances are 50 to the top, 380 to the left and 20 to the right, hence Right.
  for (const Case& c : cases) {
    const SelfiePlan p = selfiePlan(screen(c.W, c.H, {}, {cutout(c.cx, c.cy, 16, 16)}));
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.edge, c.edge) << c.cx << "," << c.cy;
  }
}

TEST(SelfiePlanTest, ASideCutoutPutsTheBandOnThatSide) {
  const SelfiePlan left = selfiePlan(screen(800, 400, QMarginsF(40, 0, 0, 0), {cutout(16, 200, 20, 20)}));
  EXPECT_EQ(left.edge, FrameEdge::Left);
  // max(56, 40 + 18, 16 + 32 + 6)
  EXPECT_NEAR(left.band, 58, kEps);
  // The band's width goes to the left inset alone and the top keeps the plain margin of 12. The
  // top bar then equals the top padding: 0 here and 24 in the right-hand case.
  EXPECT_NEAR(left.insets.left(), 58, kEps);
  EXPECT_NEAR(left.insets.top(), 12, kEps);
  EXPECT_DOUBLE_EQ(left.topBar, 0);
  const SelfiePlan right = selfiePlan(screen(800, 400, QMarginsF(0, 24, 0, 0), {cutout(784, 200, 20, 20)}));
  EXPECT_EQ(right.edge, FrameEdge::Right);
  // By the same formula 0 + 18 and 16 + 32 + 6 = 54 both stay under 56, so here the minimum sets
  // the band.
  EXPECT_NEAR(right.insets.right(), right.band, kEps);
  EXPECT_DOUBLE_EQ(right.topBar, 24);
}

TEST(SelfiePlanTest, ContentPaddingKeepsTheLargerOfBoth) {
  ScreenMetrics m = screen(400, 800, QMarginsF(20, 80, 4, 30));
  m.viewPadding = QMarginsF(20, 80, 4, 40);
  const SelfiePlan p = selfiePlan(m);
  const ScreenMetrics room = roomFor(m, p);
  // band = max(56, 80 + 18, 49 + 22.4 + 6) = 98 on the top edge.
  EXPECT_NEAR(p.band, 98, kEps);
  // On the left, top and right the larger of padding and frame counts: 20 over 12, 98 over 80, 12
  // over 4. At the bottom the frame's 12 is added instead, giving 30 + 12 = 42, and 40 + 12 = 52
  // for the view padding.
  EXPECT_EQ(room.padding, QMarginsF(20, 98, 12, 42));
  EXPECT_EQ(room.viewPadding, QMarginsF(20, 98, 12, 52));
}

TEST(SelfiePlanTest, FlickerLevels) {
  struct Case {
    double t;
    double level;
  };
  // m is the fractional part of 4 t.
  const Case cases[] = {{0, 1.0},       {0.0125, 1.0},  {0.015, 0.2},   {0.025, 1.0}, {0.04, 0.75},
                        {0.1125, 0.05}, {0.13, 0.9},    {0.145, 0.5},   {0.2, 0.8},   {0.25, 1.0},
                        {0.7625, 1.0},  {0.99, 0.8}};
  // The pattern repeats every 0.25: t = 0.7625 gives 4 t = 3.05 and so m = 0.05, the same level as
  // t = 0.0125. That is also an upper bound, since m = 0.06 already drops to 0.2.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(selfieFlash(c.t), c.level) << c.t;
}

TEST(SelfiePlanTest, AWordNearTheEdgeIsNotPainted) {
  SelfiePlan p = selfiePlan(screen(1280, 720));
  SelfieWords words = selfieWords(p, 60, 62, 1280);
  // Each word stands 1.05 ring radii, 23.52, from the centre, plus half its own width: 30 of 60 on
  // the left and 31 of 62 on the right.
  EXPECT_NEAR(words.kelvoCentre, 640 - 1.05 * 22.4 - 30, kEps);
  EXPECT_NEAR(words.norraCentre, 640 + 1.05 * 22.4 + 31, kEps);
  EXPECT_TRUE(words.kelvoShown);
  EXPECT_TRUE(words.norraShown);
  // Just the centre moves and the ring's radius stays. The left word would now be centred at -3.52
  // and start at -33.52, off the screen, so it is left out.
  p.centre = QPointF(50, 28);
  words = selfieWords(p, 60, 62, 1280);
  EXPECT_FALSE(words.kelvoShown);
  EXPECT_TRUE(words.norraShown);
  // The right word would end at 1200 + 23.52 + 62 = 1285.52, past the width of 1280.
  p.centre = QPointF(1200, 28);
  words = selfieWords(p, 60, 62, 1280);
  EXPECT_TRUE(words.kelvoShown);
  EXPECT_FALSE(words.norraShown);
}

// A content that counts the presses it receives.
class Content final : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class SelfieFrameWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    // Requests go out from the event loop. Any still pending are let through before this test's
    // recorder is set, or they would land in its list.
    QTest::qWait(1);  // requests left by an earlier test
    FullScreenHold::setPlatformRequest([this](bool hide) { requests.push_back(hide); });
  }
  // The recorder captures this fixture, so it has to be removed before the fixture is destroyed.
  void TearDown() override { FullScreenHold::setPlatformRequest(nullptr); }
  std::vector<bool> requests;
};

TEST_F(SelfieFrameWidget, DarkShowsOnlyTheContentAndLitNarrowsIt) {
  auto* content = new Content;
  KelvoSelfieFrame frame(content);
  frame.resize(1280, 720);
  frame.show();
  EXPECT_FALSE(frame.band()->isVisible());
  EXPECT_FALSE(frame.ring()->isVisible());
  EXPECT_FALSE(frame.holding());
  EXPECT_EQ(frame.contentMetrics().padding, QMarginsF());

  frame.setOn(true);
  EXPECT_TRUE(frame.band()->isVisible());
  EXPECT_TRUE(frame.ring()->isVisible());
  EXPECT_TRUE(frame.holding());
  // The content asks by its own pointer, which is how a widget inside the frame learns how much
  // room it has.
  const std::optional<ScreenMetrics> seen = KelvoSelfieFrame::metricsFor(content);
  ASSERT_TRUE(seen.has_value());
  EXPECT_NEAR(seen->padding.top(), 56.4, kEps);
  EXPECT_EQ(frame.ring()->geometry(), frame.plan()->ringSquare().toAlignedRect());
  // toAlignedRect() rounds outwards to whole pixels, so 610.88 becomes 610 and -1.12 becomes -2.
  EXPECT_EQ(frame.ring()->mapTo(&frame, QPoint(0, 0)), QPoint(610, -2));

  // Touches on the band and on the ring reach the content.
  for (const QPoint at : {QPoint(4, 400), QPoint(640, 28)}) {
    // The first point lies in the 12 wide strip at the left and the second at the ring's centre.
    // Both layers are on top there, so childAt() has to pass over them to find the content.
    EXPECT_EQ(frame.childAt(at), content);
    QTest::mouseClick(frame.childAt(at), Qt::LeftButton, {}, frame.childAt(at)->mapFrom(&frame, at));
  }
  EXPECT_EQ(content->presses, 2);
}

TEST_F(SelfieFrameWidget, TheTopBarHidesWhileAnyFrameIsLit) {
  // Holds are counted for the whole process, so the test compares against the count it found.
  const int before = FullScreenHold::count();
  {
    KelvoSelfieFrame a(new QWidget);
    KelvoSelfieFrame b(new QWidget);
    a.setOn(true);
    b.setOn(true);
    EXPECT_EQ(FullScreenHold::count(), before + 2);
    a.setOn(false);
    // Two frames lit and one put out still make one request, because the platform is told only
    // when the first hold begins and when the last one ends.
    QTest::qWait(1);
    EXPECT_EQ(requests, std::vector<bool>{true});
    b.setOn(false);
    ASSERT_TRUE(testing::waitUntil([&] { return requests.size() == 2; }));
    EXPECT_EQ(requests, (std::vector<bool>{true, false}));
    a.setOn(true);
    // Lets the request to hide go out before the frame is destroyed. Without this turn it would be
    // overtaken by the release and the list would not reach four entries.
    QTest::qWait(1);
  }
  // Going away lets go of the hold.
  EXPECT_EQ(FullScreenHold::count(), before);
  ASSERT_TRUE(testing::waitUntil([&] { return requests.size() == 4; }));
  EXPECT_EQ(requests, (std::vector<bool>{true, false, true, false}));
}

TEST_F(SelfieFrameWidget, ARequestOvertakenBeforeTheNextFrameIsDropped) {
  {
    KelvoSelfieFrame a(new QWidget);
    a.setOn(true);
    a.setOn(false);
  }
  QTest::qWait(5);
  // The hold was taken and released within one turn, so a request to hide must never appear.
  // Either nothing is sent or just the final state, false.
  EXPECT_TRUE(requests.empty() || requests == std::vector<bool>{false});
}

TEST_F(SelfieFrameWidget, TheRingStandsStillWhileAnimationsAreDisabled) {
  KelvoSelfieFrame frame(new QWidget);
  frame.resize(640, 480);
  frame.show();
  frame.setOn(true);
  // Waits for the first movement, so that the clock later stands still at a value above zero and
  // not at its start.
  ASSERT_TRUE(testing::waitUntil([&] { return frame.ring()->clock() > 0; }));
  ScreenMetrics still = frame.metrics();
  still.disableAnimations = true;
  frame.setMetrics(still);
  EXPECT_FALSE(frame.ring()->running());
  const double at = frame.ring()->clock();
  // Another lit frame's ring runs on the same animation timer: once it has
  // moved twice, this one would have moved too.
  KelvoSelfieFrame other(new QWidget);
  other.resize(640, 480);
  other.show();
  other.setOn(true);
  for (int tick = 0; tick < 2; ++tick) {
    const double before = other.ring()->clock();
    ASSERT_TRUE(testing::waitUntil([&] { return other.ring()->clock() != before; }));
  }
  // Exact equality is meant: a single tick while stopped would have changed the clock.
  EXPECT_DOUBLE_EQ(frame.ring()->clock(), at);
  still.disableAnimations = false;
  frame.setMetrics(still);
  EXPECT_TRUE(frame.ring()->running());
}

TEST_F(SelfieFrameWidget, TheBandRepaintsOnlyWhenItsInputsChange) {
  KelvoSelfieFrame frame(new QWidget);
  frame.resize(640, 480);
  frame.show();
  frame.setOn(true);
  ASSERT_TRUE(testing::waitUntil([&] { return frame.band()->paints() > 0; }));
  const SelfieBand::Inputs inputs = frame.band()->inputs();
  EXPECT_EQ(inputs.colour, QColor::fromRgba(KelvoSelfieFrame::kTan));
  const auto ringMoves = [&frame] {
    const double before = frame.ring()->clock();
    return testing::waitUntil([&] { return frame.ring()->clock() != before; });
  };
  // Lets the ring move once before the count is taken, so that the band's first paints are already
  // behind it.
  ASSERT_TRUE(ringMoves());
  const int paints = frame.band()->paints();
  for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(ringMoves());  // each tick repaints the ring
  QCoreApplication::processEvents();
  // The ring lies over the band and has repainted at least three times, so an equal count shows
  // that its ticks do not drag the band along.
  EXPECT_EQ(frame.band()->paints(), paints);
  // A keyboard above the bottom padding lifts the frame's lower edge.
  ScreenMetrics keyboard = frame.metrics();
  keyboard.viewInsets = QMarginsF(0, 0, 0, 200);
  frame.setMetrics(keyboard);
  // The inset of 200 exceeds the bottom padding, which is zero here, so it becomes the band's
  // lower inset in full.
  EXPECT_DOUBLE_EQ(frame.band()->inputs().bottomInset, 200);
}

}  // namespace
}  // namespace kelvo
