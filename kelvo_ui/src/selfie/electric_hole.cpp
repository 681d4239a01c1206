/*
 * Paints a pulsing electric ring from stacked image layers. The constructor renders and blurs the
 * layers that stay fixed, and paint then stacks them at opacities driven by the flash value for t.
 * Arcs are drawn live between the glint and the bolts, and bolts are rendered again only when
 * their seed changes. Randomness comes from seeded generators, so a given t gives the same picture
 * each time. Layers share one square, with the ring's centre as origin, and paint maps them onto
 * the same target rectangle.
 */
#include "electric_hole.h"

#include "paint/painting.h"
#include "selfie_plan.h"

#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

constexpr double kPi = 3.14159265358979323846;

// withAlpha replaces the alpha, so the colour's own alpha is multiplied back in: 0x40FFFFFF at
// opacity 1 gives 64 / 255, about 0.25.
QColor argb(QRgb rgb, double opacity = 1.0) { return withAlpha(QColor::fromRgba(rgb), qAlpha(rgb) / 255.0 * opacity); }

}  // namespace

double SeededRandom::next() {
  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the largest
  // result stays below 1.
  return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

int SeededRandom::nextInt(int max) { return std::min(max, static_cast<int>(next() * (max + 1))); }

HolePainter::HolePainter(double radius, double ringRadius, bool found, double ratio)
    : radius_(radius), ringRadius_(ringRadius), found_(found), ratio_(ratio), glass_(selfieGlass(found, radius)) {
  renderStatic();
}

// Scaling comes before the translation, so the shift and everything drawn later are in logical
// pixels.
void HolePainter::centre(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(ratio_, ratio_);
  painter.translate(side() / 2, side() / 2);
}

QImage HolePainter::layer() const {
  // Rounds up so the square is fully covered: a ring radius of 22.4 has side 58.24, which at ratio
  // 2 needs 117 pixels.
  const int px = std::max(1, static_cast<int>(std::ceil(side() * ratio_)));
  QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void HolePainter::renderStatic() {
  const double R = ringRadius_;
  const double g = glass_;
  auto circle = [](double r) {
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), r, r);
    return path;
  };

  {  // shade
    shade_ = layer();
    QPainter sp(&shade_);
    QPainter* p = &sp;
    centre(sp);
    // The radius 1.3 R is half of side(), so the shade reaches full transparency right at the edge
    // of the layer.
    QRadialGradient shade(QPointF(0, 0), 1.3 * R);
    shade.setColorAt(0, Qt::black);
    shade.setColorAt(std::clamp(g / (1.3 * R), 0.0, 1.0), Qt::black);
    shade.setColorAt(0.55, QColor(0, 0, 0, 115));
    shade.setColorAt(1, Qt::transparent);
    p->fillPath(circle(1.3 * R), shade);
  }
  {  // halo, at full opacity; painted at 0.35 + 0.35 f
    halo_ = layer();
    {
      QPainter p(&halo_);
      centre(p);
      p.fillPath(circle(0.95 * R), argb(0xFF5F5BFF));
    }
    gaussianBlur(halo_, 0.25 * R * ratio_);
  }
  {  // inner glow, painted at 0.45 + 0.4 f
    glow_ = layer();
    {
      QPainter p(&glow_);
      centre(p);
      p.fillPath(circle(1.6 * g), argb(0xFF9A97FF));
    }
    gaussianBlur(glow_, 0.5 * g * ratio_);
  }
  {  // glint and its core
    QImage blurred = layer();
    // About -60 degrees; with y pointing down, the streak runs from lower left to upper right
    // through the centre.
    const double a = -1.05;
    const QPointF along(std::cos(a) * 1.25 * R, std::sin(a) * 1.25 * R);
    {
      QPainter p(&blurred);
      centre(p);
      p.setPen(QPen(argb(0xFF5F5BFF, 0.6), std::max(0.12 * R, 2.0), Qt::SolidLine, Qt::FlatCap));
      p.drawLine(-along, along);
    }
    gaussianBlur(blurred, 0.08 * R * ratio_);
    glint_ = blurred;
    // The core is drawn after the blur, so it stays sharp on top of its soft streak.
    QPainter p(&glint_);
    centre(p);
    const QRectF box = QRectF(-along, along).normalized();
    QLinearGradient core(box.left(), 0, box.right(), 0);
    core.setColorAt(0, QColor(255, 255, 255, 0));
    core.setColorAt(0.35, argb(0xE6FFFFFF));
    core.setColorAt(0.5, Qt::white);
    core.setColorAt(0.65, argb(0xE6FFFFFF));
    core.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(QPen(QBrush(core), std::max(0.035 * R, 0.8), Qt::SolidLine, Qt::FlatCap));
    p.drawLine(-along, along);
  }
  {  // rim glow, rim, glass and highlight
    QImage rimGlow = layer();
    {
      QPainter p(&rimGlow);
      centre(p);
      p.setPen(QPen(argb(0xFF9A97FF, 0.9), std::max(0.35 * g, 2.5)));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(0, 0), 1.06 * g, 1.06 * g);
    }
    gaussianBlur(rimGlow, 0.2 * g * ratio_);
    over_ = rimGlow;
    QPainter p(&over_);
    centre(p);
    p.setPen(QPen(argb(0xFFE6E2FF), std::max(0.12 * g, 1.0)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 1.03 * g, 1.03 * g);
    QRadialGradient glass(QPointF(0, 0), g);
    glass.setColorAt(0, Qt::black);
    glass.setColorAt(0.9, Qt::black);
    glass.setColorAt(1, argb(0xFF140C8A));
    p.setPen(Qt::NoPen);
    // The opaque glass covers the inner part of the rim. A rim stroke of 0.12 g around 1.03 g
    // spans 0.97 g to 1.09 g, and what lies inside g disappears.
    p.fillPath(circle(g), glass);
    if (!found_) {
      QPainterPath spot;
      spot.addEllipse(QPointF(-0.3 * radius_, -0.3 * radius_), 0.2 * radius_, 0.2 * radius_);
      p.fillPath(spot, argb(0x40FFFFFF));
    }
  }
}

void HolePainter::renderBolts(int seed) {
  boltSeed_ = seed;
  const double R = ringRadius_;
  const double g = glass_;
  // The seed fixes the whole pattern through the order of the draws below; adding or moving one
  // draw changes every bolt after it.
  SeededRandom random(static_cast<std::uint64_t>(seed));
  QPainterPath path;
  for (int j = 0; j < 9; ++j) {
    // Starts lie 40 degrees apart with a jitter below 0.5 radians, about 29 degrees, so bolts keep
    // their order round the glass.
    double a = 2 * kPi * j / 9 + 0.5 * random.next();
    QPointF at(1.02 * g * std::cos(a), 1.02 * g * std::sin(a));
    path.moveTo(at);
    const int n = 4 + random.nextInt(2);
    // Splits a nominal length of 0.5 g to 1.4 g over the n segments, each of which then varies
    // from 0.6 to 1.4 of its share.
    const double L = (0.5 + 0.9 * random.next()) * g / n;
    QPointF fork = at;
    for (int i = 0; i < n; ++i) {
      a += 1.3 * (random.next() - 0.5);
      const double step = (0.6 + 0.8 * random.next()) * L;
      at += QPointF(std::cos(a) * step, std::sin(a) * step);
      path.lineTo(at);
      if (i == n / 2) fork = at;
    }
    // About six bolts in ten get a side branch of three short steps. It starts at the fork but
    // takes its direction from the bolt's last segment, turned by 0.9 radians either way.
    if (random.next() < 0.6) {
      a += random.nextInt(1) == 1 ? -0.9 : 0.9;
      QPointF branch = fork;
      path.moveTo(branch);
      for (int i = 0; i < 3; ++i) {
        a += 1.2 * (random.next() - 0.5);
        branch += QPointF(std::cos(a) * 0.15 * g, std::sin(a) * 0.15 * g);
        path.lineTo(branch);
      }
    }
  }
  QImage glowLayer = layer();
  {
    QPainter p(&glowLayer);
    centre(p);
    p.setPen(QPen(argb(0xFF9A97FF, 0.85), std::max(0.1 * R, 2.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
  }
  gaussianBlur(glowLayer, 0.06 * R * ratio_);
  // Three strokes build up the light: the wide blurred one at the bottom, then a narrower coloured
  // line, then a thin pale core.
  bolts_ = glowLayer;
  QPainter p(&bolts_);
  centre(p);
  p.setPen(QPen(argb(0xFF5F5BFF), std::max(0.04 * R, 1.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  p.setPen(QPen(argb(0xFFF2F0FF), std::max(0.018 * R, 0.5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
}

void HolePainter::paintArcs(QPainter& painter, double t) const {
  static const QRgb kArcColours[] = {0xFF3530E0, 0xFF5F5BFF, 0xFF9A97FF};
  const double g = glass_;
  // The constant seed repeats the same 30 arcs in every frame; only the rotation depends on t, so
  // arcs turn without flickering.
  SeededRandom random(7);
  for (int i = 0; i < 30; ++i) {
    // Even arcs make a full turn per clock cycle and odd ones 0.6 of a turn, so the two sets slide
    // against each other.
    const double k = i % 2 == 1 ? 0.6 : 1.0;
    const double turn = random.next() * kPi + 2 * kPi * t * k;
    const double halfWidth = (1.1 + 0.9 * random.next()) * g;
    const double halfHeight = (1.02 + 0.4 * random.next()) * g;
    const bool white = random.next() < 0.4;
    const bool partial = random.next() < 0.55;
    const double start = 2 * kPi * random.next();
    const double sweep = partial ? 0.8 + 2.2 * random.next() : 2 * kPi;
    const double width = 0.4 + random.next() * (white ? 0.6 : 1.1);
    const double opacity = 0.45 + 0.5 * random.next();
    const QColor colour = white ? QColor(Qt::white) : argb(kArcColours[random.nextInt(2)]);
    painter.save();
    painter.rotate(turn * 180 / kPi);
    painter.setPen(QPen(withAlpha(colour, opacity), width, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles run counter-clockwise in sixteenths of a degree.
    painter.drawArc(QRectF(-halfWidth, -halfHeight, 2 * halfWidth, 2 * halfHeight),
                    static_cast<int>(std::lround(-start * 180 / kPi * 16)),
                    static_cast<int>(std::lround(-sweep * 180 / kPi * 16)));
    painter.restore();
  }
}

void HolePainter::paint(QPainter& painter, const QPointF& centre, double t) {
  const double f = selfieFlash(t);
  const double half = side() / 2;
  const QPointF corner = centre - QPointF(half, half);
  const QRectF target(corner, QSizeF(side(), side()));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawImage(target, shade_);
  // The pulse changes only the opacity, so the blurred halo and glow need no new rendering.
  painter.setOpacity(0.35 + 0.35 * f);
  painter.drawImage(target, halo_);
  painter.setOpacity(0.45 + 0.4 * f);
  painter.drawImage(target, glow_);
  painter.setOpacity(1);
  painter.drawImage(target, glint_);
  painter.save();
  painter.translate(centre);
  paintArcs(painter, t);
  painter.restore();
  if (f > 0.15) {
    // Sixty seeds per cycle: t = 0.51 gives 30.6 and so seed 30. The initial boltSeed_ of -1
    // matches no seed from a t of 0 or more, so the first flash renders its bolts.
    const int seed = static_cast<int>(std::floor(60 * t));
    if (seed != boltSeed_) renderBolts(seed);
    painter.setOpacity(std::clamp(f, 0.0, 1.0));
    painter.drawImage(target, bolts_);
    painter.setOpacity(1);
  }
  // Comes last so the dark glass hides the arcs and bolts that cross the middle.
  painter.drawImage(target, over_);
  painter.restore();
}

}  // namespace kelvo
