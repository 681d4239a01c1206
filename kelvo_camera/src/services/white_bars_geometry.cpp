/*
 * Finds the clear ellipse by searching for the scale at which its visible part reaches a target
 * area. The area formula handles an ellipse that sticks out of the rectangle, and since that area
 * does not shrink as the scale grows, doubling and then halving an interval finds the scale.
 */
#include "services/white_bars_geometry.h"

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

constexpr double kRoot2 = 1.4142135623730951;

}  // namespace

// Integrates one quarter and multiplies by 4. Up to xCut the ellipse is taller than the area, so
// that strip counts at half the height; from there to xEnd the curve itself bounds it.
double WhiteBarsGeometry::shownArea(QSizeF area, QSizeF ellipse) {
  const double a = ellipse.width() / 2;
  const double b = ellipse.height() / 2;
  if (a <= 0 || b <= 0) return 0;
  const double halfW = area.width() / 2;
  const double halfH = area.height() / 2;
  const double xEnd = std::min(a, halfW);
  double xCut = b > halfH ? a * std::sqrt(1 - (halfH * halfH) / (b * b)) : 0;
  xCut = std::min(xCut, xEnd);
  const auto under = [a, b](double x) {
    return (b / a) * (x / 2 * std::sqrt(std::max(a * a - x * x, 0.0)) + a * a / 2 * std::asin(std::clamp(x / a, -1.0, 1.0)));
  };
  return 4 * (halfH * xCut + under(xEnd) - under(xCut));
}

QRectF WhiteBarsGeometry::hole(QSizeF area, QSizeF preview, double level) {
  const double W = area.width();
  const double H = area.height();
  const double w = std::max(std::clamp(preview.width(), 0.0, std::max(W, 0.0)), 1.0);
  const double h = std::max(std::clamp(preview.height(), 0.0, std::max(H * 0.75, 0.0)), 1.0);
  // A scale of root 2 puts the preview's corners on the ellipse, as (1/√2)² + (1/√2)² = 1.
  const auto shown = [&](double k) { return shownArea(area, QSizeF(k * w, k * h)); };
  const double a0 = shown(kRoot2);
  const double half = W * H / 2;
  double target = half;
  // If the corner ellipse shows 80% of the area, level 0.5 aims at 65% and level 1 at 50%.
  if (a0 > half) target = a0 + (half - a0) * std::clamp(std::isfinite(level) ? level : 0.0, 0.0, 1.0);
  double lo = 0;
  double hi = kRoot2;
  // Doubles the upper scale until it shows enough; the count bounds the loop for sizes that cannot
  // reach the target.
  for (int i = 0; i < 40; ++i) {
    if (shown(hi) >= target) break;
    lo = hi;
    hi = 2 * hi;
  }
  // Fifty halvings close in on the scale; hi stays the side that meets the target, so it is the
  // one used.
  for (int i = 0; i < 50; ++i) {
    const double mid = (lo + hi) / 2;
    if (shown(mid) >= target) hi = mid;
    else lo = mid;
  }
  const QSizeF size(hi * w, hi * h);
  return QRectF(QPointF(W / 2 - size.width() / 2, H / 2 - size.height() / 2), size);
}

}  // namespace kelvo
