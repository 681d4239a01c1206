// Blurred fills and offscreen layers for a painter that has neither: a soft
// shape is drawn into an image in device pixels, blurred there and then
// composited with its blend mode. Sigmas are given in the painter's current
// units and scaled to pixels by its transform.
#pragma once

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace kelvo::facepaint {

// Fills `path` with `brush`, blurred by a Gaussian of `sigma`, blended with
// `mode`; a sigma under a third of a pixel fills sharply.
void fillSoft(QPainter& painter, const QPainterPath& path, const QBrush& brush, double sigma,
              QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);

// An offscreen layer over `bounds` (in the painter's current units): draw
// through `painter()`, then `composite` blends it once onto the target.
class SoftLayer {
 public:
  SoftLayer(QPainter& target, const QRectF& bounds);
  ~SoftLayer();
  SoftLayer(const SoftLayer&) = delete;
  SoftLayer& operator=(const SoftLayer&) = delete;

  // Null when the layer covers no pixel of the target.
  QPainter* painter() { return image_.isNull() ? nullptr : &painter_; }
  void composite();

 private:
  QPainter& target_;
  QImage image_;
  QPainter painter_;
  QPoint origin_;
};

}  // namespace kelvo::facepaint
