/*
 * Draws a filter's thumbnail on a sample face and keeps it as an image, which paint renders again
 * through paintFilterThumb only when the wanted pixels change.
 */
#include "ui/face_filter_thumb.h"

#include "face_painter.h"
#include "face_shape.h"

#include <cmath>

namespace kelvo {

void paintFilterThumb(QPainter& painter, const QRectF& area, FaceFilter filter) {
  const FaceShape shape = faceFilters::slot(filter) == FaceSlot::head ? FaceShape::sample(area)
                                                                       : FaceShape::sample(area, 0.41, 0.29);
  paintSampleFace(painter, shape);
  paintFaceLook(painter, shape, FaceLook({filter}, QColor::fromRgba(FaceLook::defaultLipColour), 1));
}

void FaceFilterThumb::paint(QPainter& painter, const QRectF& area) {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
  const QSize pixels(int(std::ceil(area.width() * ratio)), int(std::ceil(area.height() * ratio)));
  if (pixels.isEmpty()) return;
  // The ratio counts as well as the size: 52 units at ratio 2 and 104 at ratio 1 both need 104
  // pixels, but are drawn at different scales.
  if (cached_.size() != pixels || cachedRatio_ != ratio) {
    cached_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    cached_.fill(Qt::transparent);
    QPainter thumb(&cached_);
    thumb.setRenderHint(QPainter::Antialiasing);
    thumb.scale(ratio, ratio);
    paintFilterThumb(thumb, QRectF(QPointF(0, 0), area.size()), filter_);
    cachedRatio_ = ratio;
  }
  painter.drawImage(area, cached_);
}

}  // namespace kelvo
