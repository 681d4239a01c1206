/*
 * Draws shapes into an offscreen image and blends the result onto the target with the target's
 * transform reset. fillSoft does it in one call, with a blur between drawing and blending;
 * SoftLayer spreads it over its constructor, the caller's own drawing and a call to composite.
 * Both size their image with deviceArea.
 */
#include "painter/soft_paint.h"

#include "paint/painting.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace kelvo::facepaint {
namespace {

// Device pixels per unit of the painter's current transform.
double pixelScale(const QTransform& transform) { return std::sqrt(std::abs(transform.determinant())); }

// The limit is widened by the margin too, because a shape just past the device's edge can still
// blur into view.
QRect deviceArea(QPainter& painter, const QRectF& bounds, int margin) {
  const QTransform transform = painter.combinedTransform();
  QRect area = transform.mapRect(bounds).toAlignedRect().adjusted(-margin, -margin, margin, margin);
  const QPaintDevice* device = painter.device();
  if (device) area &= QRect(-margin, -margin, device->width() + 2 * margin, device->height() + 2 * margin);
  return area;
}

}  // namespace

void fillSoft(QPainter& painter, const QPainterPath& path, const QBrush& brush, double sigma,
              QPainter::CompositionMode mode) {
  const double sigmaPx = sigma * pixelScale(painter.combinedTransform());
  if (sigmaPx < 1.0 / 3) {
    painter.save();
    painter.setCompositionMode(mode);
    painter.fillPath(path, brush);
    painter.restore();
    return;
  }
  // A Gaussian has all but faded at three sigmas; with sigmaPx 2 the margin is 7.
  const int margin = int(std::ceil(3 * sigmaPx)) + 1;
  const QRect area = deviceArea(painter, path.boundingRect(), margin);
  if (area.isEmpty()) return;
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter offscreen(&image);
    offscreen.setRenderHint(QPainter::Antialiasing);
    offscreen.setTransform(painter.combinedTransform() * QTransform::fromTranslate(-area.x(), -area.y()));
    offscreen.fillPath(path, brush);
  }
  gaussianBlur(image, sigmaPx);
  painter.save();
  painter.resetTransform();
  painter.setCompositionMode(mode);
  painter.drawImage(area.topLeft(), image);
  painter.restore();
}

// An empty area leaves image_ null, which makes painter() return null and composite do nothing.
SoftLayer::SoftLayer(QPainter& target, const QRectF& bounds) : target_(target) {
  const QRect area = deviceArea(target, bounds, 1);
  if (area.isEmpty()) return;
  origin_ = area.topLeft();
  image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::transparent);
  painter_.begin(&image_);
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setTransform(target.combinedTransform() * QTransform::fromTranslate(-origin_.x(), -origin_.y()));
}

// Does not blend: a layer destroyed without composite leaves no trace on the target.
SoftLayer::~SoftLayer() {
  if (painter_.isActive()) painter_.end();
}

void SoftLayer::composite() {
  if (image_.isNull()) return;
  if (painter_.isActive()) painter_.end();
  target_.save();
  target_.resetTransform();
  target_.drawImage(origin_, image_);
  target_.restore();
}

}  // namespace kelvo::facepaint
