/*
 * Gathers every step of showing a frame into one transform and paints the image through it once.
 * The order is fixed: pixels stretched, turned by the tag, mirrored, turned by the view, then the
 * crop moved to the origin, scaled and centred. shapedSize has to agree with shapeTransform on the
 * size before the crop, as the crop is measured on it.
 */
#include "shaped_frame.h"

#include <QRectF>

namespace kelvo {
namespace {

// One clockwise quarter turn of a picture of `size`: (x, y) → (h − y, x).
QTransform quarterTurn(const QSizeF& size) { return QTransform(0, 1, -1, 0, size.height(), 0); }

QSizeF turned(const QSizeF& size, int quarters) { return quarters % 2 == 1 ? size.transposed() : size; }

// The crop is in fractions of the shaped picture. One wholly outside it comes out empty, and then
// only the black ground is drawn.
QRectF cropOf(const VideoViewShape& shape) {
  if (!shape.crop) return QRectF(0, 0, 1, 1);
  return shape.crop->intersected(QRectF(0, 0, 1, 1));
}

}  // namespace

QTransform shapeTransform(QSizeF size, int rotation, const VideoViewShape& shape) {
  QTransform map;
  // The double remainder brings negative turns into 0 to 3: -90 gives -1, then 3 clockwise
  // quarters.
  const int tagTurns = ((rotation / 90) % 4 + 4) % 4;
  for (int i = 0; i < tagTurns; ++i) {
    // Each turn needs the height from before it, so the size is swapped afterwards: 1920x1080 puts
    // the corner (0, 0) at (1080, 0), and the next turn works on 1080x1920.
    map *= quarterTurn(size);
    size = size.transposed();
  }
  if (shape.flipAcross) map *= QTransform(-1, 0, 0, 1, size.width(), 0);
  if (shape.flipDown) map *= QTransform(1, 0, 0, -1, 0, size.height());
  for (int i = 0; i < ((shape.quarterTurns % 4) + 4) % 4; ++i) {
    map *= quarterTurn(size);
    size = size.transposed();
  }
  return map;
}

QSizeF shapedSize(QSizeF size, int rotation, const VideoViewShape& shape) {
  return turned(turned(size, ((rotation / 90) % 4 + 4) % 4), ((shape.quarterTurns % 4) + 4) % 4);
}

void drawShapedFrame(QPainter& painter, const QRect& area, const QImage& frame, int rotation,
                     const VideoViewShape& shape, double pixelAspect) {
  painter.fillRect(area, Qt::black);
  if (frame.isNull() || !(pixelAspect > 0)) return;
  // The picture as shown: its pixels stretched to their shape.
  const QSizeF source(frame.width() * pixelAspect, frame.height());
  const QSizeF whole = shapedSize(source, rotation, shape);
  const QRectF crop = cropOf(shape);
  const QRectF part(crop.left() * whole.width(), crop.top() * whole.height(), crop.width() * whole.width(),
                    crop.height() * whole.height());
  if (part.isEmpty()) return;
  QSizeF fitted = part.size();
  // A 1920x1080 part in an 800x800 area becomes 800x450, with 175 left above and below.
  fitted.scale(QSizeF(area.size()), Qt::KeepAspectRatio);
  const QRectF target(QPointF(area.left() + (area.width() - fitted.width()) / 2,
                              area.top() + (area.height() - fitted.height()) / 2),
                      fitted);
  QTransform map = QTransform::fromScale(pixelAspect, 1) * shapeTransform(source, rotation, shape);
  map *= QTransform::fromTranslate(-part.left(), -part.top());
  map *= QTransform::fromScale(target.width() / part.width(), target.height() / part.height());
  map *= QTransform::fromTranslate(target.left(), target.top());
  painter.save();
  // The clip is set before the map, while coordinates are still those of the area; without it the
  // picture outside the crop would be painted too.
  painter.setClipRect(target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setTransform(map, true);
  painter.drawImage(QPointF(0, 0), frame);
  painter.restore();
}

}  // namespace kelvo
