/*
 * Turns the screen's metrics into one SelfiePlan that the other functions build on. selfiePlan
 * takes the first usable cut-out, or else places a lens at the top centre, and sizes the ring,
 * band, bar and insets from it. roomFor then pads the content by those insets, and selfieWords
 * sets the two words on either side of the ring. No state is kept, so equal input gives equal
 * plans.
 */
#include "selfie_plan.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

// A band of 56 gives 23.52; from about 62 upwards the upper limit of 26 applies.
double SelfiePlan::wordSize() const { return std::clamp(0.42 * band, 13.0, 26.0); }

QRectF SelfiePlan::ringSquare() const {
  const double half = 1.3 * ringRadius;
  return QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
}

namespace {

// The edge a feature's centre lies on, when the feature is a usable cut-out.
std::optional<FrameEdge> cutoutEdge(const DisplayFeature& feature, double W, double H) {
  if (feature.kind != DisplayFeature::Kind::Cutout) return std::nullopt;
  const double w = feature.bounds.width();
  const double h = feature.bounds.height();
  // Written as negated comparisons so that NaN sizes are turned away along with zero and negative
  // ones.
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  const double shorter = std::min(w, h);
  // Only roughly round shapes pass: 30 x 40 does, a 30 x 60 pill does not.
  if (std::max(w, h) > 1.6 * shorter) return std::nullopt;
  const double radius = shorter / 2;
  if (radius < 2 || radius > 28) return std::nullopt;
  const QPointF c = feature.bounds.center();
  const double cx = c.x();
  const double cy = c.y();
  if (cx < 0 || cx > W || cy < 0 || cy > H) return std::nullopt;
  // The nearest edge wins, and the centre must also lie within 12% of that edge's middle: on a
  // width of 400, cx from 152 to 248. Nearest to the bottom, or off in a corner, no case matches
  // and the feature is skipped.
  const double m = std::min({cy, cx, W - cx, H - cy});
  if (m == cy && std::abs(cx - W / 2) <= 0.12 * W) return FrameEdge::Top;
  if (m == cx && std::abs(cy - H / 2) <= 0.12 * H) return FrameEdge::Left;
  if (m == W - cx && std::abs(cy - H / 2) <= 0.12 * H) return FrameEdge::Right;
  return std::nullopt;
}

}  // namespace

SelfiePlan selfiePlan(const ScreenMetrics& metrics, std::optional<QString> fontFamily) {
  const double W = metrics.size.width();
  const double H = metrics.size.height();
  const QMarginsF& P = metrics.padding;
  SelfiePlan plan;
  plan.fontFamily = std::move(fontFamily);
  double distance = 0;
  bool taken = false;
  for (const DisplayFeature& feature : metrics.features) {
    const std::optional<FrameEdge> edge = cutoutEdge(feature, W, H);
    if (!edge.has_value()) continue;
    const QPointF c = feature.bounds.center();
    plan.centre = c;
    plan.radius = std::min(feature.bounds.width(), feature.bounds.height()) / 2;
    plan.found = true;
    plan.edge = *edge;
    distance = *edge == FrameEdge::Top ? c.y() : *edge == FrameEdge::Left ? c.x() : W - c.x();
    taken = true;
    break;
  }
  // Without a cut-out the defaults stay: top edge, radius 7, found false. A top padding of 24 puts
  // the centre at max(56, 42) / 2 = 28.
  if (!taken) {
    distance = std::max(56.0, P.top() + 18) / 2;
    plan.centre = QPointF(W / 2, distance);
  }
  const double side = plan.edge == FrameEdge::Top ? P.top() : plan.edge == FrameEdge::Left ? P.left() : P.right();
  plan.ringRadius = std::max(3.2 * plan.radius, 18.0);
  // The band must clear both the system padding and the whole ring. With the drawn lens at 28 and
  // a ring radius of 22.4, the last term wins with 56.4.
  plan.band = std::max({56.0, side + 18, distance + plan.ringRadius + 6});
  // wordSize reads band, so band has to be set before this call.
  const double v = plan.wordSize();
  plan.topBar = plan.edge == FrameEdge::Top
                    ? std::max({P.top(), plan.centre.y() + 0.6 * v, plan.centre.y() + plan.radius + 4})
                    : P.top();
  plan.insets = QMarginsF(plan.edge == FrameEdge::Left ? plan.band : 12, plan.edge == FrameEdge::Top ? plan.band : 12,
                          plan.edge == FrameEdge::Right ? plan.band : 12, 12);
  return plan;
}

ScreenMetrics roomFor(const ScreenMetrics& metrics, const SelfiePlan& plan) {
  ScreenMetrics room = metrics;
  auto widen = [&plan](const QMarginsF& m) {
    return QMarginsF(std::max(m.left(), plan.insets.left()), std::max(m.top(), plan.insets.top()),
                     std::max(m.right(), plan.insets.right()), m.bottom() + 12);
  };
  // Left, top and right take the larger value, because the band already spans the padding there;
  // the bottom adds its 12 on top of the padding.
  room.padding = widen(metrics.padding);
  room.viewPadding = widen(metrics.viewPadding);
  return room;
}

double selfieFlash(double t) {
  // Four flicker cycles run per unit of t, and m is the position within one. For t = 0.3, x is 1.2
  // and m is 0.2, which gives 0.75. The limits must stay in rising order, as the first match
  // returns.
  const double x = 4 * t;
  const double m = x - std::floor(x);
  if (m < 0.06) return 1.0;
  if (m < 0.10) return 0.2;
  if (m < 0.16) return 1.0;
  if (m < 0.45) return 0.75;
  if (m < 0.52) return 0.05;
  if (m < 0.58) return 0.9;
  if (m < 0.80) return 0.5;
  return 0.8;
}

SelfieWords selfieWords(const SelfiePlan& plan, double kelvoWidth, double norraWidth, double canvasWidth) {
  const double gap = 1.05 * plan.ringRadius;
  SelfieWords words{};
  words.kelvoCentre = plan.centre.x() - gap - kelvoWidth / 2;
  words.norraCentre = plan.centre.x() + gap + norraWidth / 2;
  words.kelvoLeft = plan.centre.x() - gap - kelvoWidth;
  words.norraLeft = plan.centre.x() + gap;
  // Each word is judged alone and needs more than 8 of free space to its canvas edge, so one can
  // show while the other is dropped.
  words.kelvoShown = words.kelvoLeft > 8;
  words.norraShown = words.norraLeft + norraWidth < canvasWidth - 8;
  return words;
}

}  // namespace kelvo
