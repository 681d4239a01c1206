/*
 * Draws the eye decorations, the cat and the facial hair in face units, where the eyes sit at x
 * -0.5 and 0.5 and y grows towards the chin. The canvas must already carry the face transform, and
 * the painters here do not set it. Eye items use those fixed places, while the cat and the hair
 * follow the local landmarks. Animated items depend on the time passed in and keep no state, so
 * equal times give equal pictures. Beard and stubble share one area builder, which can answer that
 * there is too little outline to draw on.
 */
#include "painter/face_decorations.h"

#include "painter/face_paths.h"
#include "painter/paint_basics.h"
#include "painter/seeded_random.h"
#include "painter/soft_paint.h"

#include <QLinearGradient>

#include <algorithm>
#include <cmath>

namespace kelvo::facepaint {
namespace {

constexpr std::array<double, 2> kGooglyX{-0.5, 0.5};
// Different phases keep the two pupils from swinging in step.
constexpr std::array<double, 2> kGooglyPhase{0.9, 4.0};

}  // namespace

// Two sines of unequal speed make the swing look irregular. The angle stays within 0.55 + 0.25 =
// 0.8 radians of the hanging direction.
double googlyAngle(int eye, double time) {
  const double phase = kGooglyPhase[std::size_t(eye)];
  return 0.55 * std::sin(5.2 * time + phase) + 0.25 * std::sin(2 * phase + 2.3 * time);
}

// Turns the hanging direction by the swing angle and moves 0.16 along it. With a pupil radius of
// 0.17 the far edge reaches 0.33, which stays inside the dark ring whose inner edge is at 0.35.
QPointF googlyPupil(int eye, QPointF direction, double time) {
  const double n = std::hypot(direction.x(), direction.y());
  // A direction of almost no length cannot be normalised, so the face's own down is used.
  const QPointF u = n < 0.000001 ? QPointF(0, 1) : direction / n;
  const double theta = googlyAngle(eye, time);
  const QPointF c(kGooglyX[std::size_t(eye)], -0.02);
  return c + 0.16 * QPointF(u.x() * std::cos(theta) - u.y() * std::sin(theta),
                            u.x() * std::sin(theta) + u.y() * std::cos(theta));
}

// Pulses between 0.324 and 0.396.
double loveScale(double time) { return 0.36 * (1 + 0.1 * std::sin(6.5 * time)); }

// The spots are built once and shared, so the stubble does not jump from frame to frame. They are
// kept apart from any face, and stubble stretches them over its own box.
const std::array<std::vector<QPointF>, 3>& stubbleSpots() {
  static const std::array<std::vector<QPointF>, 3> spots = [] {
    SeededRandom random(5);
    std::array<std::vector<QPointF>, 3> lists;
    const std::array<int, 3> counts{520, 380, 200};
    for (std::size_t i = 0; i < 3; ++i) {
      for (int k = 0; k < counts[i]; ++k) {
        // Two named draws fix x before y; as arguments of one call, their order would be left to
        // the compiler.
        const double x = random.next();
        const double y = random.next();
        lists[i].emplace_back(x, y);
      }
    }
    return lists;
  }();
  return spots;
}

void googly(QPainter& canvas, QPointF direction, double time) {
  for (int eye = 0; eye < 2; ++eye) {
    const QPointF c(kGooglyX[std::size_t(eye)], -0.02);
    // The shadow is a little larger and 0.035 lower than the eye, so it shows below the ring.
    fillSoft(canvas, circle(c + QPointF(0, 0.035), 0.39), argb(0x40000000), 0.04);
    canvas.fillPath(circle(c, 0.37), argb(kWhite));
    canvas.strokePath(circle(c, 0.37), stroke(0xFF1A1A1A, 0.04));
    const QPointF pupil = googlyPupil(eye, direction, time);
    canvas.fillPath(circle(pupil, 0.17), argb(0xFF111111));
    canvas.fillPath(circle(pupil + QPointF(-0.055, -0.06), 0.04), argb(0xD9FFFFFF));
  }
}

void love(QPainter& canvas, double time) {
  const double s = loveScale(time);
  QPainterPath heart;
  // The heart and its gradient are drawn in the heart's own units, so the canvas scale makes both
  // pulse together.
  heart.moveTo(0, 0.95);
  heart.cubicTo(-1.75, -0.15, -0.8, -1.35, 0, -0.5);
  heart.cubicTo(0.8, -1.35, 1.75, -0.15, 0, 0.95);
  heart.closeSubpath();
  QLinearGradient fill(QPointF(0, -1), QPointF(0, 1));
  fill.setColorAt(0, argb(0xFFFF4D6D));
  fill.setColorAt(1, argb(0xFFD81B43));
  QPainterPath highlight;
  highlight.addEllipse(QPointF(-0.42, -0.42), 0.17, 0.11);
  for (double x : {-0.5, 0.5}) {
    canvas.save();
    // Moving comes before scaling; the other way round the offset would shrink too, from 0.5 to
    // about 0.18.
    canvas.translate(x, 0.03);
    canvas.scale(s, s);
    canvas.fillPath(heart, fill);
    canvas.fillPath(highlight, argb(0x66FFFFFF));
    canvas.restore();
  }
}

void cat(QPainter& canvas, const FaceLocal& local, double time) {
  const double h = local.halfWidth;
  const QPointF T = local.top;
  const QPointF N = local.nose;
  for (int s : {-1, 1}) {
    const QPointF O(T.x() + 0.95 * s * h, T.y() + 0.55);
    const QPointF I(T.x() + 0.22 * s * h, T.y() + 0.06);
    const QPointF K(T.x() + 0.9 * s * h, T.y() - 0.52);
    const QPointF G = (O + I + K) / 3;
    // Shrinks the triangle by k about the point c; with k at 1 the choice of c makes no
    // difference.
    const auto ear = [&](double k, QPointF c) {
      QPainterPath path;
      path.moveTo(c + k * (O - c));
      path.lineTo(c + k * (K - c));
      path.lineTo(c + k * (I - c));
      path.closeSubpath();
      return path;
    };
    const QPainterPath outer = ear(1, G);
    canvas.fillPath(outer, argb(0xFFE8963A));
    // A stroke in the fill's colour with round joins softens the corners.
    canvas.strokePath(outer, stroke(0xFFE8963A, 0.07, Qt::FlatCap, Qt::RoundJoin));
    // The inner ear shrinks about a point moved 35% of the way towards the base, so it sits lower
    // in the ear and leaves more rim at the tip.
    const QPointF L = G + 0.35 * ((O + I) / 2 - G);
    canvas.fillPath(ear(0.56, L), argb(0xFFF9B9C6));
  }
  QPainterPath nose;
  nose.moveTo(N.x() - 0.13, N.y() - 0.16);
  nose.lineTo(N.x() + 0.13, N.y() - 0.16);
  nose.lineTo(N.x(), N.y() - 0.02);
  nose.closeSubpath();
  canvas.fillPath(nose, argb(0xFFEF6C8B));
  canvas.strokePath(nose, stroke(0xFFEF6C8B, 0.06, Qt::FlatCap, Qt::RoundJoin));
  for (int s : {-1, 1}) {
    for (int k : {-1, 0, 1}) {
      const QPointF A(N.x() + 0.36 * s, N.y() + 0.03 + 0.05 * k);
      // The upper and lower whiskers spread as the mouth opens, their tips shifting from 0.17 to
      // 0.31 relative to their roots. The middle one just sways by up to 0.02, and the k and s
      // terms keep the whiskers out of step.
      const QPointF B(A.x() + 0.8 * s,
                      A.y() + k * (0.17 + 0.14 * local.mouthOpen) + 0.02 * std::sin(1.7 * k + 3.1 * time + s));
      QPainterPath whisker;
      whisker.moveTo(A);
      whisker.quadTo((A + B) / 2 + QPointF(0, -0.04), B);
      // The wider dark line goes first and leaves a thin edge round the white one, so the whisker
      // shows on light skin.
      canvas.strokePath(whisker, stroke(0x8C000000, 0.036, Qt::RoundCap));
      canvas.strokePath(whisker, stroke(kWhite, 0.02, Qt::RoundCap));
    }
  }
}

void glasses(QPainter& canvas, const FaceLocal& local) {
  // Each lens ends at 0.91, so the floor of 0.98 keeps the arms pointing outwards on a narrow
  // face.
  const double r = std::max(local.halfWidth, 0.98);
  const QPen frame = stroke(0xFF161618, 0.075, Qt::RoundCap);
  for (int s : {-1, 1}) {
    const double e = 0.5 * s;
    QPainterPath lens;
    lens.addRoundedRect(QRectF(QPointF(e - 0.41, -0.25), QPointF(e + 0.41, 0.35)), 0.2, 0.2);
    canvas.fillPath(lens, argb(0x3888A4B8));
    canvas.strokePath(lens, frame);
    QPainterPath arm;
    arm.moveTo(0.91 * s, -0.05);
    arm.lineTo(r * s, -0.01);
    canvas.strokePath(arm, frame);
    QPainterPath glare;
    glare.moveTo(e - 0.24, -0.05);
    glare.lineTo(e - 0.1, -0.15);
    canvas.strokePath(glare, stroke(0x8CFFFFFF, 0.035, Qt::RoundCap));
  }
  QPainterPath bridge;
  // Runs between the inner edges of the lenses, at 0.5 - 0.41 = 0.09 on each side.
  bridge.moveTo(-0.09, -0.01);
  bridge.quadTo(0, -0.12, 0.09, -0.01);
  canvas.strokePath(bridge, frame);
}

void moustache(QPainter& canvas, const FaceLocal& local) {
  // The minimum sizes keep the moustache visible when the nose and lip nearly meet or the mouth is
  // small. A gap of 0.3 puts its middle 0.186 below the nose.
  const double g = std::max(local.lipTop() - local.nose.y(), 0.12);
  const double cx = (local.nose.x() + local.mouth.x()) / 2;
  const double cy = local.nose.y() + 0.62 * g;
  const double b = std::max(0.8 * local.mouthWidth, 0.5);
  const double c = std::max(0.62 * g, 0.11);
  QPainterPath path;
  // The sign mirrors one half onto the other; they meet along x = cx.
  for (int s : {-1, 1}) {
    const double w = s * b;
    path.moveTo(cx, cy - 0.5 * c);
    path.cubicTo(cx + 0.3 * w, cy - 1.05 * c, cx + 0.72 * w, cy - 0.1 * c, cx + w, cy - 0.9 * c);
    path.cubicTo(cx + 0.92 * w, cy + 0.95 * c, cx + 0.3 * w, cy + c, cx, cy + 0.3 * c);
    path.closeSubpath();
  }
  QLinearGradient fill(QPointF(cx, cy - c), QPointF(cx, cy + c));
  fill.setColorAt(0, argb(0xFF4A3327));
  fill.setColorAt(1, argb(0xFF24170F));
  canvas.fillPath(path, fill);
}

// Builds the hair area from the part of the face outline below from, closed over the cheeks and
// under the nose, with the lips cut out. A grow below 1 pulls the jaw inwards: 0.985 brings it
// 1.5% closer to the mouth's height and the outline's middle. No area is returned for an empty
// outline or fewer than five points below from.
std::optional<QPainterPath> beardArea(const FaceLocal& local, double cheek, double from, double grow) {
  if (local.oval.empty()) return std::nullopt;
  double ox = 0;
  for (const QPointF& p : local.oval) ox += p.x();
  ox /= double(local.oval.size());
  FacePoints below;
  for (const QPointF& p : local.oval)
    if (p.y() > from) below.push_back(p);
  // Measures the angle round a point 0.3 above from, with zero straight down. The kept points lie
  // below from, so the second argument stays positive and the angle cannot wrap round.
  const auto angle = [ox, from](QPointF p) { return std::atan2(p.x() - ox, p.y() - from + 0.3); };
  // The outline may start anywhere, so the kept points can be in two runs. Sorting by angle gives
  // one sweep along the jaw from left to right; without it the path could cross itself.
  std::stable_sort(below.begin(), below.end(), [&angle](QPointF a, QPointF b) { return angle(a) < angle(b); });
  if (below.size() < 5) return std::nullopt;
  const double my = local.mouth.y();
  for (QPointF& p : below) p = QPointF(ox + grow * (p.x() - ox), my + grow * (p.y() - my));

  QPainterPath path;
  // Needed for the lip hole: under the odd-even rule an area enclosed twice is left empty.
  path.setFillRule(Qt::OddEvenFill);
  through(path, below);
  const QPointF first = below.front();
  const QPointF last = below.back();
  const double yc = local.mouth.y() - 0.16;
  const double xr = local.mouth.x() + local.mouthWidth / 2 + 0.14;
  const double xl = local.mouth.x() - local.mouthWidth / 2 - 0.14;
  const double yn = local.nose.y() + 0.07;
  const double nx = local.nose.x();
  // Returns from the right end of the jaw to the mouth corner, passes under the nose and comes
  // down the left side. A negative cheek lifts the curve's control point and so raises the hair
  // line on the cheek.
  path.quadTo(last.x() - 0.1, yc + cheek, xr, yc);
  path.quadTo(xr - 0.02, yn + 0.02, nx + 0.24, yn);
  path.quadTo(nx, yn - 0.03, nx - 0.24, yn);
  path.quadTo(xl + 0.02, yn + 0.02, xl, yc);
  path.quadTo(first.x() + 0.1, yc + cheek, first.x(), first.y());
  path.closeSubpath();
  if (local.lips.size() >= 3) {
    FacePoints hole;
    const QPointF m = local.mouth;
    // The opening is the lips enlarged by 1.1 across and 1.22 down, leaving a bare margin round
    // the mouth.
    for (const QPointF& p : local.lips) hole.emplace_back(m.x() + 1.1 * (p.x() - m.x()), m.y() + 1.22 * (p.y() - m.y()));
    path.addPath(closedPath(hole));
  }
  return path;
}

void beard(QPainter& canvas, const FaceLocal& local) {
  const std::optional<QPainterPath> area = beardArea(local);
  if (!area) return;
  QLinearGradient fill(QPointF(0, local.nose.y()), QPointF(0, local.chin.y()));
  fill.setColorAt(0, argb(0xE03A281E));
  fill.setColorAt(1, argb(0xF524170F));
  fillSoft(canvas, *area, fill, 0.016);
}

void stubble(QPainter& canvas, const FaceLocal& local) {
  // Compared with a cheek of 0, -0.22 carries the shadow higher up the face, and the slight shrink
  // holds it inside the jaw.
  const std::optional<QPainterPath> area = beardArea(local, -0.22, 0.2, 0.985);
  if (!area) return;
  const QRectF B = area->boundingRect();
  // Multiplying darkens the skin while its own shading still shows through.
  fillSoft(canvas, *area, argb(0x5C4B4A55), 0.05, QPainter::CompositionMode_Multiply);

  // The dots get a separate layer because the trimming below erases pixels; done straight on the
  // canvas it would rub out the photo.
  SoftLayer layer(canvas, B.adjusted(-0.2, -0.2, 0.2, 0.2));
  QPainter* dots = layer.painter();
  // Without a layer the tint already painted stays and the dots are left out.
  if (!dots) return;
  // Dot width and opacity for each list of spots: the 520 finest are 0.006 wide, the 200 coarsest
  // 0.012. Widths are in face units, so they grow with the face.
  const std::array<std::pair<double, double>, 3> layers{{{0.006, 0.34}, {0.009, 0.4}, {0.012, 0.3}}};
  for (std::size_t i = 0; i < 3; ++i) {
    QPolygonF points;
    points.reserve(qsizetype(stubbleSpots()[i].size()));
    for (const QPointF& spot : stubbleSpots()[i])
      points.append(QPointF(B.left() + spot.x() * B.width(), B.top() + spot.y() * B.height()));
    dots->setPen(QPen(at(0xFF1C1819, layers[i].second), layers[i].first, Qt::SolidLine, Qt::RoundCap));
    dots->drawPoints(points);
  }
  QPainterPath trim;
  // A rectangle with the hair area added selects the opposite of that area under the odd-even
  // rule, lip opening included. The rectangle reaches 0.6 past the box, beyond the layer's 0.2
  // margin, so its own edge leaves no trace.
  trim.setFillRule(Qt::OddEvenFill);
  trim.addRect(B.adjusted(-0.6, -0.6, 0.6, 0.6));
  trim.addPath(*area);
  // Removes the dots outside the hair area, and must come after they are drawn and before the
  // layer is put on the canvas.
  fillSoft(*dots, trim, argb(0xFF000000), 0.03, QPainter::CompositionMode_DestinationOut);
  layer.composite();
}

}  // namespace kelvo::facepaint
