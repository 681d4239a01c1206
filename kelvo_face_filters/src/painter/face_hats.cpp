// The party hat, the crown, the tiara and the shapes the hats share.
#include "painter/face_hats.h"

#include "painter/face_paths.h"
#include "painter/paint_basics.h"
#include "painter/soft_paint.h"

#include <QLinearGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvo::facepaint {
namespace {

// Takes a brush rather than a colour so that a gradient can run along a line, which tiara needs
// for its silver. Round caps and joins soften the ends and corners of the thin strokes.
QPen roundStroke(const QBrush& brush, double width) {
  return QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace

// The highlight sits up and to the left by 0.3 of the radius on both axes. Its far edge is about
// 0.42 + 0.3 = 0.72 radii from the middle, so it stays inside the stone at any size.
void gem(QPainter& canvas, QPointF centre, double radius, QRgb colour) {
  canvas.fillPath(circle(centre, radius), argb(colour));
  canvas.fillPath(circle(centre + QPointF(-0.3 * radius, -0.3 * radius), 0.3 * radius), argb(kWhite70));
}

void glint(QPainter& canvas, QPointF centre, double size) {
  canvas.fillPath(star(centre, 4, size, 0.22 * size), argb(0xF2FFFFFF));
}

// Call it before painting the hat: the oval reaches from y - 0.1 to y + 0.16, and the hat must
// cover its upper part so that just the lower rim falls on the skin. Multiply darkens the face
// instead of greying it.
void brimShade(QPainter& canvas, double half, double y) {
  QPainterPath oval;
  oval.addEllipse(QRectF(QPointF(-0.92 * half, y - 0.1), QPointF(0.92 * half, y + 0.16)));
  fillSoft(canvas, oval, argb(0x4D1B1512), 0.07, QPainter::CompositionMode_Multiply);
}

void partyHat(QPainter& canvas, const FaceLocal& local) {
  const QPointF T = local.top;
  canvas.save();
  canvas.translate(T.x() + 0.1, T.y() + 0.14);
  // QPainter turns in degrees, hence the conversion; 0.18 rad leans the hat about 10 degrees to
  // the right.
  canvas.rotate(0.18 * 180 / std::numbers::pi);
  QPainterPath cone;
  cone.moveTo(-0.6, 0);
  cone.lineTo(0, -1.3);
  cone.lineTo(0.6, 0);
  cone.quadTo(0, 0.16, -0.6, 0);
  cone.closeSubpath();

  // This inner save keeps both the clip and the stripe rotation away from the shading and balls
  // that follow.
  canvas.save();
  canvas.setClipPath(cone, Qt::IntersectClip);
  canvas.fillPath(cone, argb(0xFF29B6F6));
  canvas.rotate(-0.5 * 180 / std::numbers::pi);
  // Seventeen bands 0.13 high repeat every 0.3, leaving 0.17 of blue between them. They span -2.4
  // to 2.53, more than the cone's reach of 1.3 from the origin, so the turned stripes leave no
  // bare corner.
  for (int i = -8; i <= 8; ++i)
    canvas.fillRect(QRectF(QPointF(-3, 0.3 * i), QPointF(3, 0.3 * i + 0.13)), argb(0xFFFFD54F));
  canvas.restore();

  QLinearGradient shade(QPointF(-0.6, 0), QPointF(0.6, 0));
  shade.setColorAt(0, argb(0x33FFFFFF));
  shade.setColorAt(0.45, argb(0x00FFFFFF));
  shade.setColorAt(1, argb(0x38000000));
  canvas.fillPath(cone, shade);
  // The balls follow the same quadratic curve as the cone's bottom edge, so its end points and the
  // control height 0.16 must match the path above. For i = 4, K is 0.5 and the ball lands at (0,
  // 0.08), the lowest point.
  for (int i = 0; i <= 8; ++i) {
    const double K = i / 8.0;
    canvas.fillPath(circle(QPointF((1 - K) * (1 - K) * -0.6 + K * K * 0.6, 2 * (1 - K) * K * 0.16), 0.095),
                    argb(kWhite));
  }
  canvas.fillPath(circle(QPointF(0, -1.3), 0.14), argb(0xFFFF5C8A));
  canvas.fillPath(circle(QPointF(-0.04, -1.34), 0.045), argb(0x80FFFFFF));
  canvas.restore();
}

void crown(QPainter& canvas, const FaceLocal& local) {
  const QPointF T = local.top;
  canvas.save();
  canvas.translate(T.x(), T.y() + 0.12);
  QPainterPath outline;
  outline.moveTo(-0.72, 0);
  // The three peaks reappear as the centres of the first three gems below; move a peak and its gem
  // together.
  for (const QPointF& p : {QPointF(-0.7776, -0.62), QPointF(-0.36, -0.2604), QPointF(0, -0.6944),
                           QPointF(0.36, -0.2604), QPointF(0.7776, -0.62), QPointF(0.72, 0)})
    outline.lineTo(p);
  outline.quadTo(0, 0.12, -0.72, 0);
  outline.closeSubpath();
  QLinearGradient gold(QPointF(0, -0.62), QPointF(0, 0.1));
  gold.setColorAt(0, argb(0xFFFFE082));
  gold.setColorAt(1, argb(0xFFF5A623));
  canvas.fillPath(outline, gold);
  // The darker base band is a plain rectangle wider than the crown, cut to shape by the clip. The
  // clip is dropped before the outline is stroked, otherwise the outer half of that line would be
  // lost.
  canvas.save();
  canvas.setClipPath(outline, Qt::IntersectClip);
  canvas.fillRect(QRectF(QPointF(-0.82, -0.2), QPointF(0.82, 0.2)), argb(0x59B7791F));
  canvas.restore();
  canvas.strokePath(outline, QPen(argb(0xFFB7791F), 0.035, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  gem(canvas, {-0.7776, -0.62}, 0.065, 0xFFE53935);
  gem(canvas, {0, -0.6944}, 0.075, 0xFF1E88E5);
  gem(canvas, {0.7776, -0.62}, 0.065, 0xFFE53935);
  gem(canvas, {-0.38, -0.06}, 0.055, 0xFF43A047);
  gem(canvas, {0, -0.04}, 0.06, 0xFFE53935);
  gem(canvas, {0.38, -0.06}, 0.055, 0xFF43A047);
  canvas.restore();
}

void tiara(QPainter& canvas, const FaceLocal& local) {
  // The floor of 0.95 keeps the tiara from shrinking on a very narrow face; c is then 0.864 * 0.95
  // = 0.82.
  const double w = std::max(local.halfWidth, 0.95);
  const double c = 0.864 * w;
  // Height of the lower rail at x, exactly the quadratic drawn first in frame: 0 in the middle and
  // 0.16 at x = c or -c. Peaks and beads are placed with it, so a change to that rail must be made
  // here too.
  const auto arc = [c](double x) { return 0.16 * (x / c) * (x / c); };
  const QPointF T = local.top;
  canvas.save();
  canvas.translate(T.x(), T.y() + 0.06);

  QPainterPath frame;
  frame.moveTo(-c, 0.16);
  frame.quadTo(0, -0.16, c, 0.16);
  // The upper rail passes 0.065 above the lower one in the middle, which is why the peaks start at
  // arc(x) - 0.065.
  frame.moveTo(-0.97 * c, 0.095);
  frame.quadTo(0, -0.225, 0.97 * c, 0.095);
  std::array<QPointF, 7> tips;
  std::array<double, 7> stones{};
  constexpr std::array<double, 4> heights{0.62, 0.42, 0.3, 0.2};
  // Peaks shrink away from the centre: i = 0 gives height 0.62 and a tip at y = -0.685, i = 3
  // gives height 0.2. Index i + 3 stores them left to right, so tips[3] is the middle one.
  for (int i = -3; i <= 3; ++i) {
    const double x = 0.27 * c * i;
    const double m = arc(x) - 0.065;
    const double hgt = heights[std::size_t(std::abs(i))];
    const double hw = (i == 0 ? 0.2 : 0.145) * c;
    const double a = 0.15 * hw;
    frame.moveTo(x - hw, arc(x - hw) - 0.065);
    frame.quadTo(x - a, m - 0.55 * hgt, x, m - hgt);
    frame.quadTo(x + a, m - 0.55 * hgt, x + hw, arc(x + hw) - 0.065);
    tips[std::size_t(i + 3)] = QPointF(x, m - hgt);
    stones[std::size_t(i + 3)] = i == 0 ? 0.05 : 0.036;
  }
  // The same path is stroked twice, grey at 0.052 and then silver at 0.03, which leaves a dark rim
  // of 0.011 on both sides.
  canvas.strokePath(frame, roundStroke(argb(0xE67E8A9C), 0.052));
  QLinearGradient silver(QPointF(0, -0.7), QPointF(0, 0.2));
  silver.setColorAt(0, argb(kWhite));
  silver.setColorAt(0.5, argb(0xFFE1E6EE));
  silver.setColorAt(1, argb(0xFFAEB8C7));
  canvas.strokePath(frame, roundStroke(silver, 0.03));

  // Beads sit at arc(x) - 0.033, about halfway between the two rails.
  for (int j = -5; j <= 5; ++j) {
    const double x = 0.17 * c * j;
    gem(canvas, {x, arc(x) - 0.033}, 0.02, 0xFFD6ECFF);
  }
  for (std::size_t i = 0; i < tips.size(); ++i) {
    canvas.fillPath(circle(tips[i], stones[i] + 0.012), argb(0xFF8E99AB));
    gem(canvas, tips[i], stones[i], 0xFFD6ECFF);
  }
  QPainterPath drop;
  drop.moveTo(0, -0.42);
  drop.cubicTo(0.1, -0.3, 0.085, -0.17, 0, -0.17);
  drop.cubicTo(-0.085, -0.17, -0.1, -0.3, 0, -0.42);
  drop.closeSubpath();
  canvas.strokePath(drop, roundStroke(argb(0xFF8E99AB), 0.03));
  QLinearGradient pink(QPointF(0, -0.42), QPointF(0, -0.17));
  pink.setColorAt(0, argb(0xFFFFA6C9));
  pink.setColorAt(1, argb(0xFFD81B78));
  canvas.fillPath(drop, pink);
  canvas.fillPath(circle(QPointF(-0.022, -0.27), 0.02), argb(kWhite70));

  // Sparkles go last to lie over the stones, on the middle peak and the second peak from either
  // end.
  glint(canvas, tips[3] + QPointF(0.03, -0.03), 0.09);
  glint(canvas, tips[1] + QPointF(-0.02, -0.02), 0.06);
  glint(canvas, tips[5] + QPointF(0.02, -0.02), 0.06);
  canvas.restore();
}

}  // namespace kelvo::facepaint
