/*
 * Turns landmark lists into smooth paths and offers the lookups that place things along them.
 * Curves use the points as quadratic controls and the midpoints between them as joints, so
 * neighbouring pieces meet without a corner. Lashes chain three routines: lid picks and orders a
 * line, along finds a root on it, and lash appends the hair.
 */
#include "painter/face_paths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvo::facepaint {
namespace {
QPointF mid(QPointF a, QPointF b) { return (a + b) / 2; }
}  // namespace

QPainterPath closedPath(const FacePoints& points) {
  QPainterPath path;
  const std::size_t n = points.size();
  if (n < 3) return path;
  path.moveTo(mid(points[0], points[1]));
  // The indices wrap, so the last piece bends around points[0] and ends where the path began.
  for (std::size_t i = 1; i <= n; ++i)
    path.quadTo(points[i % n], mid(points[i % n], points[(i + 1) % n]));
  path.closeSubpath();
  return path;
}

void through(QPainterPath& path, const FacePoints& points, bool move) {
  const std::size_t n = points.size();
  if (n == 0) return;
  if (move) {
    path.moveTo(points[0]);
  } else {
    path.lineTo(points[0]);
  }
  for (std::size_t i = 1; i + 1 < n; ++i) path.quadTo(points[i], mid(points[i], points[i + 1]));
  path.lineTo(points[n - 1]);
}

QPointF centre(const FacePoints& points) {
  if (points.empty()) return {};
  QPointF sum;
  for (const QPointF& p : points) sum += p;
  return sum / double(points.size());
}

QPointF along(const FacePoints& points, double t) {
  if (points.empty()) return {};
  if (points.size() == 1) return points[0];
  const double c = std::clamp(t, 0.0, 1.0) * double(points.size() - 1);
  // The cap leaves room for d + 1: with five points and t = 1, c is 4, d becomes 3 and f is 1,
  // giving the last point.
  const std::size_t d = std::min(std::size_t(std::floor(c)), points.size() - 2);
  const double f = c - double(d);
  return points[d] + (points[d + 1] - points[d]) * f;
}

FacePoints lid(const FacePoints& outline, int side, bool lower) {
  const QPointF m = centre(outline);
  FacePoints kept;
  // The 0.005 margin lets corner points level with the centre count for both lids.
  for (const QPointF& p : outline)
    if (lower ? p.y() >= m.y() - 0.005 : p.y() <= m.y() + 0.005) kept.push_back(p);
  // Multiplying by side puts the inner corner first for either eye.
  std::stable_sort(kept.begin(), kept.end(),
                   [side](QPointF a, QPointF b) { return a.x() * side < b.x() * side; });
  return kept;
}

void lash(QPainterPath& path, QPointF base, double angle, double length, bool down, double root) {
  const double s = down ? 1 : -1;
  const QPointF tip = base + QPointF(std::sin(angle), s * std::cos(angle)) * length;
  const QPointF bend = base + QPointF(std::sin(1.6 * angle), s * std::cos(1.6 * angle)) * (0.55 * length);
  // w is perpendicular to the bend direction, giving the hair its width.
  const QPointF w = QPointF(-s * std::cos(1.6 * angle), std::sin(1.6 * angle)) * root;
  path.moveTo(base - w);
  path.quadTo(bend - w * 0.6, tip);
  path.quadTo(bend + w * 0.6, base + w);
  path.closeSubpath();
}

QPainterPath star(QPointF centre, int points, double outer, double inner) {
  QPainterPath path;
  path.moveTo(centre.x(), centre.y() - outer);
  for (int i = 1; i < 2 * points; ++i) {
    const double a = i * std::numbers::pi / points;
    const double r = i % 2 ? inner : outer;
    path.lineTo(centre.x() + r * std::sin(a), centre.y() - r * std::cos(a));
  }
  path.closeSubpath();
  return path;
}

}  // namespace kelvo::facepaint
