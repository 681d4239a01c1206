// The crop page's grips and drags, on a 400 × 200 box.
#include "services/crop_geometry.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The sides differ so that mixing up the axes shows: a tenth is 40 pixels across but 20 down.
const QSizeF kBox(400, 200);
const CropRect kStart{0.1, 0.1, 0.9, 0.9};  // pixels 40..360 × 20..180

TEST(CropGeometry, AGrabTakesTheFirstNearCornerElseTheBoxWithinEightPixelsElseNothing) {
  EXPECT_EQ(startingCrop(std::nullopt), kStart);
  struct Case {
    CropRect rect;
    QPointF at;
    std::optional<CropGrip> grip;
  };
  // The corners are tried before the box. (380, 190) lies 20 and 10 pixels from the corner (360,
  // 180), about 22 away and so within 36. (5, 100) is 35 pixels left of the box, beyond the 8
  // allowed, and far from both left corners.
  const Case cases[] = {
      {kStart, {40, 20}, CropGrip::topLeft},
      {kStart, {60, 40}, CropGrip::topLeft},  // inside, within 36
      {kStart, {360, 20}, CropGrip::topRight},
      {kStart, {45, 175}, CropGrip::bottomLeft},
      {kStart, {380, 190}, CropGrip::bottomRight},  // outside, within 36
      {kStart, {200, 100}, CropGrip::move},
      {kStart, {200, 13}, CropGrip::move},  // 7 above the top side
      {kStart, {200, 10}, std::nullopt},    // 10 above
      {kStart, {5, 100}, std::nullopt},
      // A small box: both top corners are near; the earlier one wins.
      {CropRect{0.45, 0.4, 0.55, 0.6}, {200, 80}, CropGrip::topLeft},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(gripAt(each.rect, each.at, kBox), each.grip) << each.at.x() << "," << each.at.y();
  }
}

TEST(CropGeometry, DragsStopAPointOneShortOfTheOppositeSideAndMovesStopAtTheEdges) {
  const auto near = [](const CropRect& a, const CropRect& b) {
    return std::abs(a.left - b.left) < 1e-9 && std::abs(a.top - b.top) < 1e-9 &&
           std::abs(a.right - b.right) < 1e-9 && std::abs(a.bottom - b.bottom) < 1e-9;
  };
  struct Case {
    CropGrip grip;
    double dx, dy;
    CropRect after;
  };
  // Drags come in pixels and the crop is in fractions: 40 of 400 and 20 of 200 both move a side by
  // 0.1. A corner dragged too far stops 0.1 before the opposite side, so left ends at 0.9 - 0.1 =
  // 0.8. A move keeps the width of 0.8, so left ends at 0.2.
  const Case cases[] = {
      {CropGrip::topLeft, 40, 20, {0.2, 0.2, 0.9, 0.9}},
      {CropGrip::topLeft, 1000, 1000, {0.8, 0.8, 0.9, 0.9}},  // past the opposite corner
      {CropGrip::topLeft, -1000, -1000, {0, 0, 0.9, 0.9}},
      {CropGrip::topRight, -1000, -1000, {0.1, 0, 0.2, 0.9}},
      {CropGrip::bottomLeft, 1000, 1000, {0.8, 0.1, 0.9, 1}},
      {CropGrip::bottomRight, -1000, 1000, {0.1, 0.1, 0.2, 1}},
      {CropGrip::move, 1000, -1000, {0.2, 0, 1, 0.8}},  // size kept at the edge
      {CropGrip::move, -20, 10, {0.05, 0.15, 0.85, 0.95}},
  };
  for (const Case& each : cases) {
    const CropRect after = dragCrop(kStart, each.grip, each.dx, each.dy, kBox);
    EXPECT_TRUE(near(after, each.after)) << int(each.grip) << " " << each.dx << " → " << after.left << ","
                                         << after.top << "," << after.right << "," << after.bottom;
  }
  // Many small drags keep a valid rectangle.
  CropRect rect = kStart;
  // Each result feeds the next drag, so rounding errors can add up; hence the 1e-9 of slack below.
  // The cycles of 5, 7 and 3 meet every combination within 105 steps, with dx from -30 to 24 and
  // dy from -12 to 10.
  for (int i = 0; i < 200; ++i) rect = dragCrop(rect, CropGrip(i % 5), (i % 7) * 9.0 - 30, (i % 3) * 11.0 - 12, kBox);
  EXPECT_GE(rect.left, 0);
  EXPECT_LE(rect.right, 1 + 1e-9);
  EXPECT_GE(rect.width(), 0.1 - 1e-9);
  EXPECT_GE(rect.height(), 0.1 - 1e-9);
}

}  // namespace
}  // namespace kelvo
