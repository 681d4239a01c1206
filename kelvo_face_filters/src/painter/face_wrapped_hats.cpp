// The hats that wrap the head and follow its width: cowboy hat, trucker
// cap, backwards cap and toque.
#include "painter/face_hats.h"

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

// middle is the position of colour b between 0 (from) and 1 (to).
QLinearGradient threeStops(QPointF from, QPointF to, QRgb a, QRgb b, double middle, QRgb c) {
  QLinearGradient gradient(from, to);
  gradient.setColorAt(0, argb(a));
  gradient.setColorAt(middle, argb(b));
  gradient.setColorAt(1, argb(c));
  return gradient;
}

// Half the hat's width, a little more than the head's. The floor makes it at least 1.08 * 0.95 =
// 1.026, which the cap's mesh relies on to cover the crown.
double hatHalf(const FaceLocal& local) { return 1.08 * std::max(local.halfWidth, 0.95); }

}  // namespace

// Built on the first call and then reused, so the wool does not flicker between frames. Both lists
// draw from one random stream: changing the first count also changes the second list.
const std::array<std::vector<Strand>, 2>& pomStrands() {
  static const std::array<std::vector<Strand>, 2> strands = [] {
    SeededRandom random(3);
    std::array<std::vector<Strand>, 2> lists;
    const std::array<int, 2> counts{110, 40};
    for (std::size_t i = 0; i < 2; ++i) {
      for (int k = 0; k < counts[i]; ++k) {
        // Separate initialisers run from left to right, which fixes which draw goes to which
        // value; as arguments of one call their order would be open.
        const double a = random.next(), b = random.next(), c = random.next(), d = random.next();
        const double theta = 2 * std::numbers::pi * a;
        // The square root spreads the roots out instead of crowding them at the centre; b = 0.25
        // gives 0.2 + 0.8 * 0.5 = 0.6.
        const double rho = 0.2 + 0.8 * std::sqrt(b);
        const QPointF start(rho * std::cos(theta), rho * std::sin(theta));
        // Strands point away from the centre, turned by at most about half a radian, so the pompom
        // looks fluffy at its edge.
        const double phi = theta + c - 0.5;
        const double lambda = 0.18 + 0.2 * d;
        lists[i].push_back({start, start + QPointF(lambda * std::cos(phi), lambda * std::sin(phi))});
      }
    }
    return lists;
  }();
  return strands;
}

// Widths scale with w while heights are fixed, so a wide head gets a wider hat, not a taller one.
// The order matters: shadow, crown, band, then the brim over the crown's lower edge.
void cowboyHat(QPainter& canvas, const FaceLocal& local) {
  const double w = hatHalf(local);
  canvas.save();
  canvas.translate(local.top);
  brimShade(canvas, w, 0.4);
  QPainterPath crown;
  crown.moveTo(-w, 0.16);
  crown.cubicTo(-1.02 * w, -0.4, -0.95 * w, -0.98, -0.5 * w, -1.02);
  // The top dips from -1.02 to -0.86 in the middle, forming the crease that the soft pinch below
  // it continues.
  crown.quadTo(-0.2 * w, -1.02, 0, -0.86);
  crown.quadTo(0.2 * w, -1.02, 0.5 * w, -1.02);
  crown.cubicTo(0.95 * w, -0.98, 1.02 * w, -0.4, w, 0.16);
  crown.closeSubpath();
  canvas.fillPath(crown, threeStops({-w, 0}, {w, 0}, 0xFFC9A06A, 0xFFA67C4A, 0.5, 0xFF6E4A28));
  // The band is drawn wider than the crown, to 1.1 * w, and relies on this clip for its ends.
  canvas.save();
  canvas.setClipPath(crown, Qt::IntersectClip);
  QPainterPath pinch;
  pinch.addEllipse(QPointF(0, -0.64), 0.15 * w, 0.25);
  fillSoft(canvas, pinch, argb(0x33000000), 0.05);
  QPainterPath band;
  band.moveTo(-1.1 * w, -0.18);
  band.quadTo(0, 0.08, 1.1 * w, -0.18);
  band.lineTo(1.1 * w, 0.3);
  band.lineTo(-1.1 * w, 0.3);
  band.closeSubpath();
  canvas.fillPath(band, argb(0xFF3B2618));
  canvas.restore();
  QPainterPath buckle;
  // Centred at 0.045, near the middle of the band's visible part: on the centre line that runs
  // from -0.05 down to the brim's edge at 0.15. Its size does not follow w.
  buckle.addRoundedRect(QRectF(-0.1, 0.045 - 0.06, 0.2, 0.12), 0.02, 0.02);
  canvas.strokePath(buckle, stroke(0xFFD9DEE4, 0.03));
  QPainterPath brim;
  brim.moveTo(-1.95 * w, -0.3);
  brim.cubicTo(-1.55 * w, 0.3, -0.6 * w, 0.46, 0, 0.46);
  brim.cubicTo(0.6 * w, 0.46, 1.55 * w, 0.3, 1.95 * w, -0.3);
  brim.cubicTo(1.6 * w, -0.02, 1.2 * w, 0.02, w, 0.04);
  // The brim's upper edge stays at or above y = 0.15 across the crown, so it hides the crown's
  // flat bottom at 0.16. Lowering it would expose that edge.
  brim.quadTo(0, 0.26, -w, 0.04);
  brim.cubicTo(-1.2 * w, 0.02, -1.6 * w, -0.02, -1.95 * w, -0.3);
  brim.closeSubpath();
  canvas.fillPath(brim, threeStops({0, -0.1}, {0, 0.46}, 0xFFC9A06A, 0xFFA67C4A, 0.55, 0xFF6E4A28));
  canvas.strokePath(brim, QPen(argb(0x996E4A28), 0.02, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  canvas.restore();
}

// Paints back to front: shadow, crown, mesh, front panel, patch and finally the bill. The shapes
// up to the seam are clipped to the crown; the patch, button and bill come after the clip is
// lifted.
void truckerCap(QPainter& canvas, const FaceLocal& local) {
  const double w = hatHalf(local);
  canvas.save();
  canvas.translate(local.top);
  brimShade(canvas, w, 0.54);
  QPainterPath crown;
  crown.moveTo(-w, 0.2);
  crown.cubicTo(-1.06 * w, -0.5, -0.62 * w, -0.94, 0, -0.94);
  crown.cubicTo(0.62 * w, -0.94, 1.06 * w, -0.5, w, 0.2);
  crown.quadTo(0, 0.34, -w, 0.2);
  crown.closeSubpath();
  canvas.fillPath(crown, threeStops({-w, 0}, {w, 0}, 0xFF2E507E, 0xFF1F3A5F, 0.5, 0xFF14263F));
  canvas.save();
  canvas.setClipPath(crown, Qt::IntersectClip);
  QPainterPath mesh;
  // Two slanted lines leave each foot point and cross their neighbours to form diamonds. They
  // drift 1.3 sideways, so the feet start far outside at -2.4 * w to cover the top corners too; at
  // the smallest w of 1.026, 2.46 - 1.3 = 1.16 still exceeds w.
  for (int k = 0; -2.4 * w + 0.075 * k < 2.4 * w; ++k) {
    const double x = -2.4 * w + 0.075 * k;
    mesh.moveTo(x, 0.4);
    mesh.lineTo(x + 1.3, -1);
    mesh.moveTo(x, 0.4);
    mesh.lineTo(x - 1.3, -1);
  }
  canvas.strokePath(mesh, stroke(0x38FFFFFF, 0.012));
  // Covers the mesh in the middle, leaving it visible at the sides. The part below the crown's
  // edge is cut by the clip.
  QPainterPath panel;
  panel.moveTo(-0.66 * w, 0.4);
  panel.cubicTo(-0.74 * w, -0.3, -0.52 * w, -0.86, 0, -0.95);
  panel.cubicTo(0.52 * w, -0.86, 0.74 * w, -0.3, 0.66 * w, 0.4);
  panel.closeSubpath();
  canvas.fillPath(panel, threeStops({-0.7 * w, 0}, {0.7 * w, 0}, kWhite, 0xFFF4F1EA, 0.55, 0xFFD0CCC3));
  QPainterPath seam;
  seam.moveTo(0, -0.94);
  seam.lineTo(0, 0.3);
  canvas.strokePath(seam, stroke(0x2E000000, 0.012));
  canvas.restore();
  QPainterPath patch;
  patch.addEllipse(QPointF(0, -0.34), 0.3, 0.21);
  canvas.fillPath(patch, argb(0xFF1F3A5F));
  canvas.fillPath(star({0, -0.335}, 5, 0.15, 0.062), argb(0xFFF2C94C));
  canvas.fillPath(circle({0, -0.94}, 0.05), argb(0xFF1F3A5F));
  QPainterPath bill;
  bill.moveTo(-0.99 * w, 0.17);
  // In the middle this edge lies at 0.265, just above the crown's lower edge at 0.27, so no gap of
  // skin opens between cap and bill.
  bill.quadTo(0, 0.36, 0.99 * w, 0.17);
  bill.cubicTo(0.86 * w, 0.52, 0.4 * w, 0.66, 0, 0.66);
  bill.cubicTo(-0.4 * w, 0.66, -0.86 * w, 0.52, -0.99 * w, 0.17);
  bill.closeSubpath();
  canvas.fillPath(bill, threeStops({0, 0.2}, {0, 0.66}, 0xFF2E507E, 0xFF1F3A5F, 0.5, 0xFF14263F));
  QPainterPath stitching;
  // Runs inside the bill's front edge, 0.09 above it in the middle.
  stitching.moveTo(-0.84 * w, 0.33);
  stitching.cubicTo(-0.6 * w, 0.5, -0.3 * w, 0.57, 0, 0.57);
  stitching.cubicTo(0.3 * w, 0.57, 0.6 * w, 0.5, 0.84 * w, 0.33);
  canvas.strokePath(stitching, stroke(0x40FFFFFF, 0.012));
  canvas.restore();
}

void backwardsCap(QPainter& canvas, const FaceLocal& local) {
  const double w = hatHalf(local);
  const double b = 0.3 * w;
  canvas.save();
  canvas.translate(local.top);
  // Left open at the bottom because it is just stroked, as the trim of the gap. The crown repeats
  // the same two curves as part of its own outline, so both must change together.
  QPainterPath opening;
  opening.moveTo(b, 0.3);
  opening.cubicTo(b, 0, 0.55 * b, -0.1, 0, -0.1);
  opening.cubicTo(-0.55 * b, -0.1, -b, 0, -b, 0.3);
  QPainterPath crown;
  crown.moveTo(-w, 0.2);
  crown.cubicTo(-1.06 * w, -0.4, -0.62 * w, -0.78, 0, -0.78);
  crown.cubicTo(0.62 * w, -0.78, 1.06 * w, -0.4, w, 0.2);
  // The outline detours up around the opening and back down, which leaves the forehead unpainted
  // there without needing a clip.
  crown.quadTo(0.6 * w, 0.29, b, 0.3);
  crown.cubicTo(b, 0, 0.55 * b, -0.1, 0, -0.1);
  crown.cubicTo(-0.55 * b, -0.1, -b, 0, -b, 0.3);
  crown.quadTo(-0.6 * w, 0.29, -w, 0.2);
  crown.closeSubpath();
  // Centred up and to the left, so the cap darkens towards the lower right.
  QRadialGradient green(QPointF(-0.3 * w, -0.5), 1.6 * w);
  green.setColorAt(0, argb(0xFF43906A));
  green.setColorAt(0.5, argb(0xFF2F6B4A));
  green.setColorAt(1, argb(0xFF1B4530));
  canvas.fillPath(crown, green);
  canvas.save();
  canvas.setClipPath(crown, Qt::IntersectClip);
  QPainterPath seams;
  seams.moveTo(0, -0.78);
  seams.lineTo(0, -0.1);
  seams.moveTo(0, -0.78);
  seams.quadTo(-0.52 * w, -0.5, -0.56 * w, 0.3);
  seams.moveTo(0, -0.78);
  seams.quadTo(0.52 * w, -0.5, 0.56 * w, 0.3);
  canvas.strokePath(seams, stroke(0x40000000, 0.014));
  canvas.restore();
  canvas.strokePath(opening, stroke(0xFF1B4530, 0.035, Qt::RoundCap));
  QPainterPath strap;
  // Bridges the opening and overlaps the crown by 0.04 on both sides; it is painted after the trim
  // so that it crosses over it.
  strap.addRoundedRect(QRectF(QPointF(-b - 0.04, 0.14), QPointF(b + 0.04, 0.24)), 0.02, 0.02);
  canvas.fillPath(strap, argb(0xFF1B4530));
  for (int i = -2; i <= 2; ++i) canvas.fillPath(circle({0.36 * b * i, 0.19}, 0.015), argb(0xFFB9D6C4));
  canvas.fillPath(circle({0, -0.78}, 0.045), argb(0xFF1B4530));
  canvas.restore();
}

void toque(QPainter& canvas, const FaceLocal& local) {
  const double W = 1.03 * hatHalf(local);
  // The gradient is set in hat coordinates rather than per shape, so body and cuff shade alike
  // from left to right.
  const auto wool = [W] { return threeStops({-W, 0}, {W, 0}, 0xFFD4493C, 0xFFB3261E, 0.5, 0xFF7A1611); };
  // Scales the pompom units by 0.24 around (0, -1.1), the same centre and radius as the ball
  // filled below; change them together. Strands may end at up to about 1.38 units, or 0.33, and so
  // stick out past the ball.
  const auto strands = [](const std::vector<Strand>& list) {
    QPainterPath path;
    const QPointF c(0, -1.1);
    for (const Strand& s : list) {
      path.moveTo(c + 0.24 * s.start);
      path.lineTo(c + 0.24 * s.end);
    }
    return path;
  };
  canvas.save();
  canvas.translate(local.top);
  brimShade(canvas, W, 0.32);
  QPainterPath body;
  body.moveTo(-W, 0.1);
  body.cubicTo(-1.08 * W, -0.6, -0.58 * W, -1, 0, -1);
  body.cubicTo(0.58 * W, -1, 1.08 * W, -0.6, W, 0.1);
  body.closeSubpath();
  canvas.fillPath(body, wool());
  canvas.save();
  canvas.setClipPath(body, Qt::IntersectClip);
  QPainterPath ribs;
  // The ribs fan out from one point just above the top. Dividing by 6.5 puts the outermost pair at
  // 1.08 * W, beyond the edge, where the clip trims them.
  for (int i = -7; i <= 7; ++i) {
    ribs.moveTo(0, -1.04);
    ribs.quadTo(1.12 * i * W / 6.5, -0.62, i * W / 6.5, 0.14);
  }
  canvas.strokePath(ribs, stroke(0x33000000, 0.022));
  canvas.restore();

  // The cuff is 5% wider than the body and covers its straight lower edge at 0.1.
  const double C = 1.05 * W;
  QPainterPath cuff;
  cuff.moveTo(-C, -0.08);
  cuff.quadTo(0, 0.08, C, -0.08);
  cuff.lineTo(C, 0.22);
  cuff.quadTo(0, 0.44, -C, 0.22);
  cuff.closeSubpath();
  canvas.fillPath(cuff, wool());
  canvas.save();
  canvas.setClipPath(cuff, Qt::IntersectClip);
  QPainterPath stripe;
  // The stripe bends with the cuff, keeping to about 35% to 62% of its height both at the ends and
  // in the middle. Changing one curve alone would make it drift.
  stripe.moveTo(-C, 0.025);
  stripe.quadTo(0, 0.206, C, 0.025);
  stripe.lineTo(C, 0.106);
  stripe.quadTo(0, 0.303, -C, 0.106);
  stripe.closeSubpath();
  canvas.fillPath(stripe, argb(0xFFF4EBDD));
  QPainterPath ribbing;
  // Counted steps, so that rounding never drops the last line that fits.
  for (int k = 0; -C + 0.085 * k <= C + 1e-9; ++k) {
    const double x = -C + 0.085 * k;
    ribbing.moveTo(x, -0.1);
    ribbing.lineTo(x, 0.4);
  }
  canvas.strokePath(ribbing, stroke(0x33000000, 0.016));
  canvas.restore();
  // Stroked after the clip is lifted so the outline keeps its full width.
  canvas.strokePath(cuff, QPen(argb(0x807A1611), 0.02, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));

  // The light centre is offset up and left of the ball, which makes it look round; the radius of
  // 0.336 brings the darkest colour to the opposite edge.
  QRadialGradient pompom(QPointF(-0.07, -1.18), 0.336);
  pompom.setColorAt(0, argb(kWhite));
  pompom.setColorAt(0.5, argb(0xFFF4EBDD));
  pompom.setColorAt(1, argb(0xFFCBBBA3));
  canvas.fillPath(circle({0, -1.1}, 0.24), pompom);
  // Light strands first, then the fewer dark, translucent ones on top for depth.
  canvas.strokePath(strands(pomStrands()[0]), stroke(0xE6FFFDF8, 0.018, Qt::RoundCap));
  canvas.strokePath(strands(pomStrands()[1]), stroke(0x40806A50, 0.018, Qt::RoundCap));
  canvas.restore();
}

}  // namespace kelvo::facepaint
