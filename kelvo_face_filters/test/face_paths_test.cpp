/*
 * Pins the geometry of the outline helpers in kelvo::facepaint against small shapes whose answers
 * can be worked out by hand. Each test calls one helper and compares path elements or points
 * directly, so nothing is painted and no state is shared. The y axis grows downwards as on the
 * screen, so a smaller y is higher up.
 */
#include "painter/face_paths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvo::facepaint {
namespace {

TEST(FacePaths, ClosedCurveThroughMidpoints) {
  EXPECT_TRUE(closedPath({{0, 0}, {1, 0}}).isEmpty());
  const QPainterPath square = closedPath({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  // The midpoint may turn up at any element, so neither the starting edge nor the direction of the
  // curve is fixed here.
  for (const QPointF& mid : {QPointF(1, 0), QPointF(2, 1), QPointF(1, 2), QPointF(0, 1)}) {
    bool found = false;
    for (int i = 0; i < square.elementCount(); ++i)
      found = found || (std::abs(square.elementAt(i).x - mid.x()) < 1e-12 && std::abs(square.elementAt(i).y - mid.y()) < 1e-12);
    EXPECT_TRUE(found) << mid.x() << "," << mid.y();
  }
  EXPECT_FALSE(square.contains(QPointF(0.05, 0.05)));  // rounded off at the corners
  EXPECT_TRUE(square.contains(QPointF(1, 1)));
}

TEST(FacePaths, AlongIsByIndexAndClamped) {
  const FacePoints points{{0, 0}, {10, 0}, {10, 30}};
  struct Case {
    double t;
    QPointF expected;
  };
  // Position goes by point index, not by length: with two segments, t = 0.75 is 1.5 steps, halfway
  // down the second one at (10, 15). By length it would be (10, 20).
  for (const Case& c : {Case{1.0, {10, 30}}, Case{0.5, {10, 0}}, Case{0.75, {10, 15}}, Case{-3, {0, 0}},
                        Case{7, {10, 30}}, Case{0.25, {5, 0}}}) {
    const QPointF p = along(points, c.t);
    EXPECT_NEAR(p.x(), c.expected.x(), 1e-12) << c.t;
    EXPECT_NEAR(p.y(), c.expected.y(), 1e-12) << c.t;
  }
}

TEST(FacePaths, LidRunsFromTheInnerToTheOuterCorner) {
  FacePoints eye;
  for (int i = 0; i < 16; ++i) {
    // Point 0 is the right corner and point 8 the left. The sine is positive first, so points 1 to
    // 7 are the lower lid and 9 to 15 the upper one.
    const double a = 2 * M_PI * i / 16;
    eye.emplace_back(0.5 + 0.2 * std::cos(a), 0.085 * std::sin(a));
  }
  const FacePoints upperB = lid(eye, 1);
  ASSERT_EQ(upperB.size(), 9u);  // the top half and both corners
  for (std::size_t i = 1; i < upperB.size(); ++i) EXPECT_GT(upperB[i].x(), upperB[i - 1].x());
  for (const QPointF& p : upperB) EXPECT_LE(p.y(), 0.005);
  const FacePoints upperA = lid(eye, -1);
  for (std::size_t i = 1; i < upperA.size(); ++i) EXPECT_LT(upperA[i].x(), upperA[i - 1].x());
  for (const QPointF& p : lid(eye, 1, true)) EXPECT_GE(p.y(), -0.005);
}

TEST(FacePaths, StarCorners) {
  const QPainterPath s = star({0, -0.335}, 5, 0.15, 0.062);
  ASSERT_GE(s.elementCount(), 10);
  EXPECT_NEAR(s.elementAt(0).x, 0, 1e-12);
  EXPECT_NEAR(s.elementAt(0).y, -0.485, 1e-12);
  for (int i = 0; i < 10; ++i) {
    // Adding 0.335 moves the centre to the origin, so the distance alone tells outer corners
    // (even) from inner ones (odd).
    const double r = std::hypot(s.elementAt(i).x, s.elementAt(i).y + 0.335);
    EXPECT_NEAR(r, i % 2 ? 0.062 : 0.15, 1e-12) << i;
  }
  // Clockwise on the screen: the second corner lies to the right of the first.
  EXPECT_GT(s.elementAt(1).x, 0);
}

TEST(FacePaths, LashIsTwiceTheRootWideAtItsBase) {
  QPainterPath path;
  lash(path, {0, 0}, 0, 0.1);
  ASSERT_GE(path.elementCount(), 7);
  EXPECT_NEAR(path.elementAt(0).x, -0.0055, 1e-12);  // one side of the root
  EXPECT_NEAR(path.elementAt(3).x, 0, 1e-12);        // the tip, straight up
  EXPECT_NEAR(path.elementAt(3).y, -0.1, 1e-12);
  EXPECT_NEAR(path.elementAt(6).x, 0.0055, 1e-12);   // the other side
}

}  // namespace
}  // namespace kelvo::facepaint
