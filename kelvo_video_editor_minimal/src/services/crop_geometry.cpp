/*
 * Turns presses and drags over a picture into a new crop rectangle, held as fractions from 0 to 1.
 * gripAt scales the fractions to pixels to find what was taken hold of, and dragCrop turns a pixel
 * offset back into fractions for that grip's edges. Nothing is kept between calls, so an offset
 * counts from the rectangle passed in.
 */
#include "services/crop_geometry.h"

#include <QLineF>
#include <QRectF>

#include <algorithm>
#include <array>

namespace kelvo {
namespace {

// std::clamp with a range that may have closed up (lo above hi) by
// rounding: the lower bound wins.
double clampTo(double value, double lo, double hi) { return std::max(lo, std::min(value, hi)); }

}  // namespace

CropRect startingCrop(const std::optional<CropRect>& current) {
  return current.value_or(CropRect{0.1, 0.1, 0.9, 0.9});
}

std::optional<CropGrip> gripAt(const CropRect& rect, QPointF point, QSizeF size) {
  const double w = size.width(), h = size.height();
  const QRectF box(QPointF(rect.left * w, rect.top * h), QPointF(rect.right * w, rect.bottom * h));
  const std::array<std::pair<CropGrip, QPointF>, 4> corners{{{CropGrip::topLeft, box.topLeft()},
                                                              {CropGrip::topRight, box.topRight()},
                                                              {CropGrip::bottomLeft, box.bottomLeft()},
                                                              {CropGrip::bottomRight, box.bottomRight()}}};
  // Corners are tried before the box, whose widened area covers them too; otherwise a press there
  // would move the crop.
  for (const auto& [grip, corner] : corners)
    if (QLineF(corner, point).length() <= kCornerReach) return grip;
  if (box.adjusted(-kMoveReach, -kMoveReach, kMoveReach, kMoveReach).contains(point)) return CropGrip::move;
  return std::nullopt;
}

CropRect dragCrop(const CropRect& rect, CropGrip grip, double dx, double dy, QSizeF size) {
  // Without this an empty picture would mean dividing by zero.
  if (size.width() <= 0 || size.height() <= 0) return rect;
  const double fx = dx / size.width(), fy = dy / size.height();
  CropRect next = rect;
  const double l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  const auto left = [&] { next.left = clampTo(l + fx, 0, r - kMinCrop); };
  const auto top = [&] { next.top = clampTo(t + fy, 0, b - kMinCrop); };
  const auto right = [&] { next.right = clampTo(r + fx, l + kMinCrop, 1); };
  const auto bottom = [&] { next.bottom = clampTo(b + fy, t + kMinCrop, 1); };
  switch (grip) {
    case CropGrip::move:
      // The limit leaves room for the full width: a crop 0.4 wide stops at left = 0.6 instead of
      // shrinking against the side.
      next.left = clampTo(l + fx, 0, 1 - (r - l));
      next.top = clampTo(t + fy, 0, 1 - (b - t));
      next.right = next.left + (r - l);
      next.bottom = next.top + (b - t);
      break;
    case CropGrip::topLeft: left(), top(); break;
    case CropGrip::topRight: right(), top(); break;
    case CropGrip::bottomLeft: left(), bottom(); break;
    case CropGrip::bottomRight: right(), bottom(); break;
  }
  return next;
}

}  // namespace kelvo
