/*
 * Paints make-up by building paths from the face's landmarks and laying translucent colour on
 * them, mostly in multiply mode. Strength s feeds linearly into opacity or size, and at s = 0 a
 * fainter look is still painted. The three eye painters work from a lid line running from the
 * inner to the outer corner, handle eye A and then eye B, and skip an eye whose upper lid has
 * fewer than three points. Nothing is kept between calls except the freckle list, which is made on
 * first use.
 */
#include "painter/face_makeup.h"

#include "painter/face_paths.h"
#include "painter/paint_basics.h"
#include "painter/seeded_random.h"
#include "painter/soft_paint.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvo::facepaint {
namespace {

constexpr double kPi = std::numbers::pi;
// Multiply can only darken, so the skin's own shading stays visible through the colour.
constexpr auto kMultiply = QPainter::CompositionMode_Multiply;

// Holds a reference into the FaceLocal, which must outlive it. Multiplying an x offset by side
// makes it point outwards for either eye.
struct Eye {
  const FacePoints& outline;
  int side;
};

}  // namespace

// The static initialiser runs once, so the freckles keep their places from frame to frame. Eight
// draws go to each freckle; adding, removing or reordering one shifts the pattern.
const std::vector<FreckleSpot>& freckleSpots() {
  static const std::vector<FreckleSpot> spots = [] {
    SeededRandom random(11);
    std::vector<FreckleSpot> list;
    for (int i = 0; i < 90; ++i) {
      const double r1 = random.next(), r2 = random.next(), r3 = random.next();
      const double r4 = random.next(), r5 = random.next(), r6 = random.next();
      const double r7 = random.next(), r8 = random.next();
      // Averaging three draws crowds the freckles towards the middle of their range. If those
      // draws are all 0.5, x is 0 and y is 0.5 * 0.72 + 0.34 = 0.7.
      list.push_back({((r1 + r2 + r3) / 3 * 2 - 1) * 1.05, (r4 + r5 + r6) / 3 * 0.72 + 0.34, r7 * 0.01 + 0.006,
                      r8 * 0.65 + 0.35});
    }
    return list;
  }();
  return spots;
}

void blush(QPainter& canvas, const FaceLocal& local, double s) {
  const double g = 0.16 + 0.3 * s;
  for (const auto& [cheek, d] : {std::pair{local.cheekA, -1}, std::pair{local.cheekB, 1}}) {
    canvas.save();
    canvas.translate(cheek.x() + 0.07 * d, cheek.y() - 0.05);
    // The opposite signs tilt the outer end of both patches upwards, by 0.42 rad or about 24
    // degrees.
    canvas.rotate(-0.42 * d * 180 / kPi);
    // Scaling the canvas stretches circle and gradient together into an oval of half-axes 0.51 and
    // 0.28. The fade therefore still reaches zero exactly at the edge.
    canvas.scale(1.5, 0.82);
    QRadialGradient gradient(QPointF(0, 0), 0.34);
    gradient.setColorAt(0, at(0xFFE2707C, g));
    gradient.setColorAt(0.4, at(0xFFE2707C, 0.6 * g));
    gradient.setColorAt(0.75, at(0xFFE2707C, 0.18 * g));
    gradient.setColorAt(1, at(0xFFE2707C, 0));
    canvas.setCompositionMode(kMultiply);
    canvas.fillPath(circle({0, 0}, 0.34), gradient);
    canvas.restore();
  }
}

void freckles(QPainter& canvas, const FaceLocal& local, double s) {
  const double a = 0.22 + 0.38 * s;
  const QPointF n = local.nose;
  for (const FreckleSpot& spot : freckleSpots()) {
    QPainterPath oval;
    // spot.y is a fraction of the nose's height in the frame, while spot.x is a plain offset: with
    // the nose at y = 0.8, a spot.y of 0.7 lands at 0.56. The freckles thus follow the length of
    // the nose.
    oval.addEllipse(QPointF(n.x() + spot.x, n.y() * spot.y), 2.3 * spot.size / 2, 1.8 * spot.size / 2);
    fillSoft(canvas, oval, at(0xFF9C6B48, a * spot.k), 0.003, kMultiply);
  }
}

void eyeshadow(QPainter& canvas, const FaceLocal& local, double s) {
  const double alpha = 0.34 + 0.4 * s;
  for (const Eye& eye : {Eye{local.eyeAOutline, -1}, Eye{local.eyeBOutline, 1}}) {
    const FacePoints lidLine = lid(eye.outline, eye.side);
    const std::size_t n = lidLine.size();
    if (n < 3) continue;
    FacePoints raised;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = double(i) / double(n - 1);
      // The lift is 0.04 at both corners and 0.14 in the middle, while the outer end also moves
      // outwards by 0.06.
      raised.push_back(lidLine[i] + QPointF(0.06 * eye.side * t, -(0.04 + 0.1 * std::sin(kPi * t))));
    }
    // Reversed so that the outline runs out along the lid and back along the raised curve;
    // otherwise the joining lines would cross the band.
    std::reverse(raised.begin(), raised.end());
    QPainterPath band;
    through(band, lidLine);
    through(band, raised, false);
    band.closeSubpath();
    double top = lidLine[0].y();
    for (const QPointF& p : lidLine) top = std::min(top, p.y());
    const double low = std::max(lidLine.front().y(), lidLine.back().y());
    const double cx = centre(lidLine).x();

    canvas.save();
    // Cuts off what would hang below the lower of the two eye corners. The 9s are simply far
    // beyond the face in frame units.
    canvas.setClipRect(QRectF(QPointF(-9, -9), QPointF(9, low + 0.012)), Qt::IntersectClip);
    QPainterPath outside;
    // With the even-odd rule the eye outline becomes a hole in the big rectangle, so this second
    // clip keeps the shadow off the eye itself.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(QPointF(-9, -9), QPointF(9, 9)));
    outside.addPath(closedPath(eye.outline));
    canvas.setClipPath(outside, Qt::IntersectClip);
    // Runs upwards, strongest just under the lid's highest point and gone 0.17 above it.
    QLinearGradient gradient(QPointF(cx, top + 0.02), QPointF(cx, top - 0.17));
    gradient.setColorAt(0, at(0xFF9A6670, alpha));
    gradient.setColorAt(0.55, at(0xFF9A6670, 0.5 * alpha));
    gradient.setColorAt(1, at(0xFF9A6670, 0));
    fillSoft(canvas, band, gradient, 0.03, kMultiply);
    const QPointF last = lidLine.back();
    const QPointF accent(last.x() + 0.01 * eye.side, last.y() - 0.04);
    QRadialGradient corner(accent, 0.14);
    corner.setColorAt(0, at(0xFF5C3A44, 0.2 + 0.32 * s));
    corner.setColorAt(1, at(0xFF5C3A44, 0));
    canvas.setCompositionMode(kMultiply);
    canvas.fillPath(circle(accent, 0.14), corner);
    canvas.restore();
  }
}

void eyeliner(QPainter& canvas, const FaceLocal& local, double s) {
  const QColor colour = at(0xFF1A1416, 0.78 + 0.17 * s);
  for (const Eye& eye : {Eye{local.eyeAOutline, -1}, Eye{local.eyeBOutline, 1}}) {
    const FacePoints lidLine = lid(eye.outline, eye.side);
    const std::size_t n = lidLine.size();
    if (n <= 2) continue;
    FacePoints upper;
    for (std::size_t i = 0; i < n; ++i) {
      const double t = double(i) / double(n - 1);
      // The line thickens towards the outer corner: at s = 1 it grows from 0.0036 to 0.03.
      upper.push_back(lidLine[i] - QPointF(0, (0.12 + 0.88 * std::pow(t, 0.8)) * (0.014 + 0.016 * s)));
    }
    std::reverse(upper.begin(), upper.end());
    const QPointF wing = lidLine.back() + QPointF(eye.side * (0.045 + 0.04 * s), -(0.028 + 0.03 * s));
    QPainterPath path;
    through(path, lidLine);
    path.lineTo(wing);
    // upper is already reversed, so this joins the wing's tip to the outer end and returns to the
    // inner corner.
    through(path, upper, false);
    path.closeSubpath();
    fillSoft(canvas, path, colour, 0.004);
  }
}

void eyelashes(QPainter& canvas, const FaceLocal& local, double s) {
  constexpr QRgb colour = 0xFF14100F;
  for (const Eye& eye : {Eye{local.eyeAOutline, -1}, Eye{local.eyeBOutline, 1}}) {
    const FacePoints lidLine = lid(eye.outline, eye.side);
    if (lidLine.size() <= 2) continue;
    QPainterPath lashes;
    for (int j = 0; j <= 14; ++j) {
      const double e = 0.1 + 0.9 * j / 14;
      // Lashes are longest at e = 0.6, where the sine peaks, and reach 0.125 there at s = 1. Every
      // second one is 16% shorter to break up the row.
      double length = (0.45 + 0.55 * std::sin(kPi * (0.05 + 0.75 * e))) * (0.075 + 0.05 * s);
      if (j % 2) length *= 0.84;
      // The lean grows along the lid, from slightly inwards at e = 0.1 (-0.07 rad) to 0.58 rad
      // outwards at the corner.
      lash(lashes, along(lidLine, e), eye.side * (0.72 * e - 0.14), length);
    }
    canvas.fillPath(lashes, at(colour, 0.92));
    FacePoints line;
    for (int j = 0; j <= 8; ++j) line.push_back(along(lidLine, 0.1 + 0.9 * j / 8));
    QPainterPath lashLine;
    through(lashLine, line);
    canvas.strokePath(lashLine, QPen(at(colour, 0.6), 0.009, Qt::SolidLine, Qt::RoundCap));

    const FacePoints lower = lid(eye.outline, eye.side, true);
    // The upper lashes are already painted here; a short lower lid drops just the lower row.
    if (lower.size() <= 2) continue;
    QPainterPath lowerLashes;
    for (int j = 0; j <= 6; ++j) {
      const double e = 0.32 + 0.63 * j / 6;
      double length = 0.022 + 0.018 * s;
      if (j % 2) length *= 0.8;
      lash(lowerLashes, along(lower, e), eye.side * (0.5 * e + 0.1), length, true, 0.004);
    }
    canvas.fillPath(lowerLashes, at(colour, 0.55));
  }
}

void lipstick(QPainter& canvas, const FaceLocal& local, QColor colour, double s) {
  if (local.lips.size() < 3) return;
  QPainterPath lips = closedPath(local.lips);
  const QPointF m = local.mouth;
  double v = m.y();
  // An open mouth is cut out of the lips, and v moves down to the lowest inner point, the upper
  // edge of the lower lip. Otherwise v stays at the mouth centre.
  if (local.mouthOpen > 0.12 && local.lipsInner.size() >= 3) {
    lips.setFillRule(Qt::OddEvenFill);
    lips.addPath(closedPath(local.lipsInner));
    for (const QPointF& p : local.lipsInner) v = std::max(v, p.y());
  }
  const QColor dark = QColor::fromRgbF(colour.redF() * 0.65f, colour.greenF() * 0.65f, colour.blueF() * 0.65f,
                                       colour.alphaF());
  const double alpha = 0.5 + 0.4 * s;
  // The minimum of 0.1 keeps the gradient's radius positive when the mouth width is zero.
  QRadialGradient gradient(m, std::max(0.1, 0.56 * local.mouthWidth));
  gradient.setColorAt(0, at(colour, alpha));
  gradient.setColorAt(0.55, at(colour, alpha));
  gradient.setColorAt(1, at(dark, alpha));
  fillSoft(canvas, lips, gradient, 0.008, kMultiply);
  // A second, weaker coat without multiply lets a light colour show on darker lips.
  fillSoft(canvas, lips, at(colour, 0.1 + 0.22 * s), 0.008);

  double b = m.y();
  for (const QPointF& p : local.lips) b = std::max(b, p.y());
  canvas.save();
  // lips still carries the mouth hole, so the gloss cannot fall into an open mouth.
  canvas.setClipPath(lips, Qt::IntersectClip);
  QPainterPath gloss;
  // With v = 0.5 and b = 0.7 the gloss is centred at y = 0.59 and is 0.06 high.
  gloss.addEllipse(QPointF(m.x(), v + 0.45 * (b - v)), 0.36 * local.mouthWidth / 2,
                   std::max(0.01, 0.3 * (b - v)) / 2);
  fillSoft(canvas, gloss, at(kWhite, 0.1 + 0.1 * s), 0.02);
  canvas.restore();
}

}  // namespace kelvo::facepaint
