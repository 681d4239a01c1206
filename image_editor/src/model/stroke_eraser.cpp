/*
 * Cuts strokes wherever the eraser's track comes close enough to their painted edge. eraseAlong
 * first compares bounding boxes, then resamples the remaining strokes in picture coordinates,
 * drops the points within reach and turns each surviving run into a new stroke layer. An empty
 * optional among the points marks a break in the stroke and also ends a run. The incoming layers
 * are not changed, and those left alone are passed on by pointer in their old order.
 */
#include "model/stroke_eraser.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

// The most points one stroke is cut into; a longer stroke is filled in with
// a coarser step.
constexpr double kMaxDensePoints = 100000;

// Projects p on the line and clamps to the segment's ends. For (5, 3) against (0, 0) to (10, 0), t
// is 0.5 and the distance 3. A segment without length uses t = 0, its start.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double length2 = QPointF::dotProduct(ab, ab);
  double t = length2 > 0 ? QPointF::dotProduct(p - a, ab) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return QLineF(p, a + ab * t).length();
}

double distanceToTrack(QPointF p, const std::vector<QPointF>& track) {
  // A tap has one point and no segment; without this case the distance would stay infinite and a
  // tap would erase nothing.
  if (track.size() == 1) return QLineF(p, track.front()).length();
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < track.size(); ++i) best = std::min(best, distanceToSegment(p, track[i], track[i + 1]));
  return best;
}

// The stroke's points in picture coordinates, with long segments filled in
// so that crossing the middle of a long straight line cuts it there.
std::vector<std::optional<QPointF>> densePicturePoints(const EditorLayer& layer, double step) {
  // Goes over the points twice: first to measure the whole length, which may raise the step, then
  // to fill in.
  const QTransform matrix = layerMatrix(layer);
  double length = 0;
  std::optional<QPointF> last;
  for (const auto& point : layer.stroke()->points) {
    const std::optional<QPointF> here = point ? std::optional<QPointF>(matrix.map(*point)) : std::nullopt;
    if (here && last) length += QLineF(*last, *here).length();
    last = here;
  }
  // Bounds the memory and time for very long strokes: 400000 pixels of length force a step of at
  // least 4.
  step = std::max(step, length / kMaxDensePoints);
  std::vector<std::optional<QPointF>> dense;
  std::optional<QPointF> previous;
  for (const auto& point : layer.stroke()->points) {
    if (!point) {
      dense.push_back(std::nullopt);
      // Forgetting the previous point keeps the gap between two runs from being filled with
      // points.
      previous.reset();
      continue;
    }
    const QPointF here = matrix.map(*point);
    if (previous) {
      const double length = QLineF(*previous, here).length();
      // A segment of 10 with step 4 makes three pieces, so points are added at one and two thirds;
      // the end point follows below. Repeated points have length 0 and add nothing between them.
      const int pieces = int(std::ceil(length / step));
      for (int i = 1; i < pieces; ++i) dense.push_back(*previous + (here - *previous) * (double(i) / pieces));
    }
    dense.push_back(here);
    previous = here;
  }
  return dense;
}

}  // namespace

std::vector<LayerPtr> eraseAlong(const std::vector<LayerPtr>& layers, const EraserTrack& track) {
  if (track.points.empty()) return layers;
  double left = track.points.front().x(), right = left, top = track.points.front().y(), bottom = top;
  for (const QPointF& p : track.points) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  const QRectF reach(QPointF(left, top), QPointF(right, bottom));
  std::vector<LayerPtr> result;
  result.reserve(layers.size());
  for (const LayerPtr& layer : layers) {
    const StrokeLayer* stroke = layer->stroke();
    if (!stroke) {
      result.push_back(layer);
      continue;
    }
    const double halfWidth = stroke->paint.width * layer->scale / 2;
    // Measured to the stroke's centre line, so half its width in picture pixels is added. Radius
    // 10 with width 8 at scale 2 reaches 18.
    const double touch = track.radius + halfWidth;
    const QRectF bounds = layerMatrix(*layer).mapRect(layerShape(*layer, QSize(1, 1)).boundingRect());
    if (!bounds.intersects(reach.adjusted(-touch, -touch, touch, touch))) {
      result.push_back(layer);
      continue;
    }
    const double step = std::max(1.0, track.radius / 2);
    const auto dense = densePicturePoints(*layer, step);
    // Starts with one empty run so that back() is valid. Another is opened only after a run that
    // has points, so a series of erased points does not pile up empty ones.
    std::vector<std::vector<QPointF>> pieces(1);
    bool touched = false;
    for (const auto& point : dense) {
      if (!point) {
        if (!pieces.back().empty()) pieces.emplace_back();
        continue;
      }
      if (distanceToTrack(*point, track.points) <= touch) {
        touched = true;
        if (!pieces.back().empty()) pieces.emplace_back();
        continue;
      }
      pieces.back().push_back(*point);
    }
    // The box test can pass without a real touch; the original layer is then kept instead of its
    // resampled copy.
    if (!touched) {
      result.push_back(layer);
      continue;
    }
    StrokePaint paint = stroke->paint;
    // The points already contain the layer's scale, so the width must take it on as well or the
    // pieces would change thickness.
    paint.width *= layer->scale;
    for (auto& piece : pieces) {
      // The last run is empty when the stroke ended under the eraser or at a break.
      if (piece.empty()) continue;
      std::vector<std::optional<QPointF>> points(piece.begin(), piece.end());
      result.push_back(std::make_shared<const EditorLayer>(strokeFromPicturePoints(std::move(points), paint, stroke->mode)));
    }
  }
  return result;
}

}  // namespace kelvo
