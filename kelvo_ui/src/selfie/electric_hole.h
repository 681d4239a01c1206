// The selfie frame's animated electric ring, painted round a centre at a
// clock value t in [0, 1). The layers that do not move (the shade, the
// blurred halo and glow, the glint, the rim and the glass) are rendered
// once per size; the bolts once per bolt pattern (60 per turn); only the 30
// arcs are drawn afresh in every frame.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>

#include <cstdint>

namespace kelvo {

// A small deterministic generator: the same seed gives the same draws.
class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
  // A uniform draw in [0, 1).
  double next();
  // A uniform whole draw from 0 to `max` inclusive.
  int nextInt(int max);

 private:
  std::uint64_t state_;
};

class HolePainter {
 public:
  HolePainter(double radius, double ringRadius, bool found, double ratio = 1.0);

  bool sameAs(double radius, double ringRadius, bool found, double ratio) const {
    return radius == radius_ && ringRadius == ringRadius_ && found == found_ && ratio == ratio_;
  }
  // The side of the ring's square.
  double side() const { return 2.6 * ringRadius_; }

  // Paints every layer centred on `centre` at clock value `t`.
  void paint(QPainter& painter, const QPointF& centre, double t);

 private:
  // A clear image of the ring's square, and a painter on it centred on the
  // ring in logical pixels.
  QImage layer() const;
  void centre(QPainter& painter) const;
  void renderStatic();
  void renderBolts(int seed);
  void paintArcs(QPainter& painter, double t) const;

  double radius_;
  double ringRadius_;
  bool found_;
  double ratio_;
  double glass_;
  QImage shade_;
  QImage halo_;
  QImage glow_;
  QImage glint_;
  QImage over_;
  QImage bolts_;
  int boltSeed_ = -1;
};

}  // namespace kelvo
