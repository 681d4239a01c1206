#include "face_shape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvo {
namespace {

void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance);
  EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

TEST(FaceShape, SampleHasTheWorkedNumbers) {
  const FaceShape shape = FaceShape::sample(QRectF(0, 0, 200, 100));
  expectNear(shape.eyeA, {89.5, 56});
  expectNear(shape.eyeB, {110.5, 56});
  expectNear(shape.local(shape.eyeB), {0.5, 0});
  expectNear(shape.local(shape.eyeA), {-0.5, 0});
  expectNear(shape.local(shape.nose), {0, 0.62});
  expectNear(shape.local(shape.chin), {0, 1.88});
  expectNear(shape.local(shape.top), {0, -1.15});
  EXPECT_NEAR(shape.width / 21 / 2, 1.075, 1e-9);
  EXPECT_NEAR(shape.mouthWidth / 21, 0.82, 1e-9);
  const auto m = shape.matrix();
  const std::array<double, 16> expected{21, 0, 0, 0, 0, 21, 0, 0, 0, 0, 1, 0, 100, 56, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[std::size_t(i)], expected[std::size_t(i)], 1e-9) << i;
  expectNear(shape.localDirection(), {0, 1});
  EXPECT_EQ(shape.oval.size(), 36u);
  EXPECT_EQ(shape.lips.size(), 20u);
  EXPECT_EQ(shape.lipsInner.size(), 12u);
  EXPECT_EQ(shape.eyeAOutline.size(), 16u);
  // The model lips' first point is the mouth's left corner, half a mouth width out.
  expectNear(shape.local(shape.lips.front()), {-0.41, 0.035 * std::exp(-40.0) + 1.08}, 1e-9);
}

TEST(FaceShape, CoincidingEyesAndTheFaceCentreDecideTheAxes) {
  const FaceShape below = FaceShape::fromKeys({10, 30}, {10, 10}, {10, 10});
  expectNear(below.across, {1, 0});
  expectNear(below.down, {0, 1});
  const FaceShape above = FaceShape::fromKeys({10, -30}, {10, 10}, {10, 10});
  expectNear(above.down, {0, -1});
  // Unit 1: the nose lies 0.62 pixels towards the chin.
  expectNear(above.nose, {10, 10 - 0.62});
  // A centre exactly on the eye line keeps the quarter turn.
  const FaceShape level = FaceShape::fromKeys({50, 10}, {0, 10}, {20, 10});
  expectNear(level.down, {0, 1});
}

TEST(FaceShape, EyesGivenRightToLeftAreSwappedWithTheirOutlines) {
  FaceKeys keys;
  keys.eyeAOutline = FacePoints(6, QPointF(100, 50));  // belongs to the right eye
  keys.eyeBOutline = FacePoints(6, QPointF(60, 50));
  keys.cheekA = QPointF(110, 80);
  keys.cheekB = QPointF(50, 80);
  const FaceShape shape = FaceShape::fromKeys({80, 90}, {100, 50}, {60, 50}, keys);
  expectNear(shape.eyeA, {60, 50});
  expectNear(shape.eyeB, {100, 50});
  expectNear(shape.eyeAOutline.front(), {60, 50});
  expectNear(shape.eyeBOutline.front(), {100, 50});
  expectNear(shape.cheekA, {50, 80});
  expectNear(shape.cheekB, {110, 80});
}

TEST(FaceShape, ShortOutlinesAreReplacedAndMouthOpenIsClamped) {
  FaceKeys keys;
  keys.oval = FacePoints(7, QPointF(1, 1));
  keys.mouthOpen = 1.4;
  const FaceShape seven = FaceShape::fromKeys({50, 100}, {40, 50}, {60, 50}, keys);
  EXPECT_EQ(seven.oval.size(), 36u);
  EXPECT_DOUBLE_EQ(seven.mouthOpen, 1.0);
  // The opening sags by 0.25 * 1.4 + 0.01 of the mouth width at its middle.
  const QPointF lowest = seven.lipsInner[9];  // k = 3 of the lower edge, f = 0
  EXPECT_NEAR((lowest.y() - seven.mouth.y()) / seven.mouthWidth, 0.36, 1e-9);
  keys.oval = FacePoints(8, QPointF(1, 1));
  EXPECT_EQ(FaceShape::fromKeys({50, 100}, {40, 50}, {60, 50}, keys).oval.size(), 8u);
}

TEST(FaceShape, TiltedFaceFrame) {
  // Eyes on a diagonal 10 apart, chin towards +x +y.
  const FaceShape shape = FaceShape::fromKeys({10, 20}, {0, 0}, {6, 8});
  expectNear(shape.across, {0.6, 0.8});
  expectNear(shape.down, {-0.8, 0.6});
  expectNear(shape.local(QPointF(3, 4) + QPointF(-0.8, 0.6) * 10), {0, 1});
  expectNear(shape.localDirection(), {0.8, 0.6});
}

}  // namespace
}  // namespace kelvo
