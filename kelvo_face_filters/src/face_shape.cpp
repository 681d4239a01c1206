/*
 * Completes a face from whatever landmarks are known and converts between picture pixels and face
 * units. The eyes set up a frame, and each missing landmark is placed at a fixed proportion of
 * that frame. Outlines come last because their models are built from the mouth, chin, top and
 * width settled before them. The matrix and the local conversion work from the same eye midpoint,
 * distance and axes, so a change to one must be matched in the other.
 */
#include "face_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvo {
namespace {

double dot(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }
double length(QPointF v) { return std::hypot(v.x(), v.y()); }

struct Frame {
  QPointF origin;
  double unit = 1;
  QPointF across{1, 0};
  QPointF down{0, 1};

  // Level eyes with eyeA on the left give across (1, 0) and down (0, 1). The down axis is turned
  // round when centre lies on the other side of the eye line, as with an upside-down face.
  Frame(QPointF eyeA, QPointF eyeB, QPointF centre) {
    origin = (eyeA + eyeB) / 2;
    const double distance = length(eyeB - eyeA);
    // The floor of one pixel keeps the unit from reaching zero when the eyes coincide; the line
    // after it supplies a level axis for that case.
    unit = std::max(distance, 1.0);
    across = distance > 0 ? (eyeB - eyeA) / unit : QPointF(1, 0);
    down = QPointF(-across.y(), across.x());
    if (dot(down, centre - origin) < 0) down = -down;
  }

  QPointF at(double x, double y) const { return origin + across * (x * unit) + down * (y * unit); }
};

// The two vectors are the half axes, so a tilted pair gives a tilted ellipse. The first point is
// not repeated at the end.
FacePoints ellipse(QPointF centre, QPointF a, QPointF b, int n) {
  FacePoints points;
  points.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * std::numbers::pi * i / n;
    points.push_back(centre + a * std::cos(angle) + b * std::sin(angle));
  }
  return points;
}

// Offsets are in mouth widths, so x from -0.5 to 0.5 spans the mouth from corner to corner.
QPointF mouthPoint(const FaceShape& shape, double x, double y) {
  const double w = shape.mouthWidth;
  return shape.mouth + shape.across * (x * w) + shape.down * (y * w);
}

// A closed ring of 20 points: 11 along the upper edge, then 9 back along the lower one. The
// exponential term makes the dip in the middle of the upper lip: its centre rises 0.125 mouth
// widths, while the points beside it rise about 0.148.
FacePoints modelLips(const FaceShape& shape) {
  FacePoints points;
  for (int i = 0; i <= 10; ++i) {
    const double a = i / 5.0 - 1;
    points.push_back(mouthPoint(shape, a / 2,
                                -0.16 * std::pow(1 - a * a, 0.8) + 0.035 * std::exp(-40 * a * a)));
  }
  // Stops short of both ends because the corners are already in the upper edge.
  for (int j = 9; j >= 1; --j) {
    const double c = j / 5.0 - 1;
    points.push_back(mouthPoint(shape, c / 2, 0.2 * std::pow(1 - c * c, 0.9)));
  }
  return points;
}

// Twelve points, spanning 0.84 of the mouth width. At mouthOpen 0 a thin slit remains, 0.02 mouth
// widths high in the middle; at 1 the lower edge drops to 0.26.
FacePoints modelOpening(const FaceShape& shape, double mouthOpen) {
  FacePoints points;
  for (int k = 0; k <= 6; ++k) {
    const double e = k / 3.0 - 1;
    points.push_back(mouthPoint(shape, 0.42 * e, -0.01 * (1 - e * e)));
  }
  for (int k = 5; k >= 1; --k) {
    const double f = k / 3.0 - 1;
    points.push_back(mouthPoint(shape, 0.42 * f, (0.25 * mouthOpen + 0.01) * (1 - f * f)));
  }
  return points;
}

}  // namespace

FaceShape FaceShape::fromKeys(QPointF centre, QPointF eyeA, QPointF eyeB, const FaceKeys& keys) {
  FacePoints outlineA = keys.eyeAOutline;
  FacePoints outlineB = keys.eyeBOutline;
  // Orders the eyes from left to right in the picture, and each outline moves with its eye.
  if (eyeA.x() > eyeB.x()) {
    std::swap(eyeA, eyeB);
    std::swap(outlineA, outlineB);
  }
  const Frame frame(eyeA, eyeB, centre);
  FaceShape shape;
  shape.eyeA = eyeA;
  shape.eyeB = eyeB;
  shape.across = frame.across;
  shape.down = frame.down;
  // With eyes 80 pixels apart, a missing nose lands 49.6 pixels below their midpoint and a missing
  // chin 150.4.
  shape.nose = keys.nose.value_or(frame.at(0, 0.62));
  shape.mouth = keys.mouth.value_or(frame.at(0, 1.08));
  shape.mouthWidth = keys.mouthWidth.value_or(0.82 * frame.unit);
  shape.chin = keys.chin.value_or(frame.at(0, 1.88));
  shape.top = keys.top.value_or(frame.at(0, -1.15));
  shape.cheekA = keys.cheekA.value_or(frame.at(-0.72, 0.62));
  shape.cheekB = keys.cheekB.value_or(frame.at(0.72, 0.62));
  // Given cheeks may come in either order, so they are sorted along the eye axis. This needs both,
  // since a lone one cannot be compared with an estimate.
  if (keys.cheekA && keys.cheekB && dot(shape.cheekA - shape.cheekB, frame.across) > 0)
    std::swap(shape.cheekA, shape.cheekB);
  shape.width = keys.width.value_or(2.15 * frame.unit);
  const double open = keys.mouthOpen.value_or(0);
  // NaN is tested first because std::clamp would let it through.
  shape.mouthOpen = std::isnan(open) ? 0 : std::clamp(open, 0.0, 1.0);

  // An outline with too few points is replaced whole by a model, not mixed with it. The same holds
  // for the lips and eyes below.
  shape.oval = keys.oval.size() >= 8
                   ? keys.oval
                   : ellipse((shape.top + shape.chin) / 2, frame.across * (shape.width / 2),
                             frame.down * (length(shape.chin - shape.top) / 2), 36);
  shape.lips = keys.lips.size() >= 6 ? keys.lips : modelLips(shape);
  shape.lipsInner = keys.lipsInner.size() >= 4 ? keys.lipsInner : modelOpening(shape, open);
  const QPointF lidA = frame.across * (0.2 * frame.unit);
  const QPointF lidB = frame.down * (0.085 * frame.unit);
  shape.eyeAOutline = outlineA.size() >= 6 ? outlineA : ellipse(eyeA, lidA, lidB, 16);
  shape.eyeBOutline = outlineB.size() >= 6 ? outlineB : ellipse(eyeB, lidA, lidB, 16);
  return shape;
}

// In a 100 by 100 rectangle the defaults put the eyes at y 56, 21 pixels apart, with the chin near
// y 95.5. The centre passed on lies below the eyes so that down points down.
FaceShape FaceShape::sample(const QRectF& rect, double eyeLine, double scale) {
  const double s = std::min(rect.width(), rect.height()) * scale;
  const QPointF c(rect.center().x(), rect.top() + rect.height() * eyeLine);
  return fromKeys(c + QPointF(0, s), c - QPointF(s / 2, 0), c + QPointF(s / 2, 0));
}

std::array<double, 16> FaceShape::matrix() const {
  const double d = std::max(1.0, length(eyeB - eyeA));
  const QPointF mid = (eyeA + eyeB) / 2;
  return {across.x() * d, across.y() * d, 0, 0,
          down.x() * d,   down.y() * d,   0, 0,
          0,              0,              1, 0,
          mid.x(),        mid.y(),        0, 1};
}

// For axes of length one at right angles, the dot products undo the matrix. With level eyes at
// (100, 200) and (180, 200) and the chin below, the point (140, 240) gives (0, 0.5).
QPointF FaceShape::local(QPointF point) const {
  const double d = std::max(1.0, length(eyeB - eyeA));
  const QPointF p = point - (eyeA + eyeB) / 2;
  return {dot(p, across) / d, dot(p, down) / d};
}

}  // namespace kelvo
