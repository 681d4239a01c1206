/*
 * Draws a document through any painter by chaining transforms: layer to picture, picture to frame,
 * frame to target. renderDocument sets up clip and transform, draws the picture and then the
 * layers in list order, so later ones lie on top. It restores the painter afterwards.
 */
#include "model/document_renderer.h"

#include "model/text_layout.h"

#include <QPainter>

namespace kelvo {

QTransform pictureToTarget(const EditorDocument& document, const QRectF& target, bool ignoreCrop) {
  PictureFrame frame = document.frame;
  if (ignoreCrop) frame.crop = QRect();
  const QSize framed = framedSize(frame, document.pictureSize());
  if (framed.isEmpty()) return {};
  // QTransform applies the latest call first, so points are scaled and then moved. A 4000 by 3000
  // frame on a 1000 by 750 target at (10, 20) takes (4000, 3000) to (1010, 770).
  QTransform toTarget;
  toTarget.translate(target.x(), target.y());
  toTarget.scale(target.width() / framed.width(), target.height() / framed.height());
  return pictureToFramed(frame, document.pictureSize()) * toTarget;
}

void renderLayer(QPainter& painter, const EditorLayer& layer, QSize pictureSize, const StrokePathBuilders& builders) {
  const QTransform saved = painter.transform();
  // The true adds the layer's matrix to the current transform instead of replacing it.
  painter.setTransform(layerMatrix(layer), true);
  if (const StrokeLayer* stroke = layer.stroke()) {
    const BuiltStroke built = buildStroke(*stroke, builders);
    painter.setPen(built.style.pen());
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(built.path);
  } else {
    paintTextLayer(painter, *layer.text(), pictureSize);
  }
  painter.setTransform(saved);
}

void renderDocument(QPainter& painter, const EditorDocument& document, const QRectF& target,
                    const StrokePathBuilders& builders, const RenderOptions& options) {
  if (document.picture.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setClipRect(target, Qt::IntersectClip);
  painter.setTransform(pictureToTarget(document, target, options.ignoreCrop), true);
  const QRectF pictureRect(QPointF(0, 0), QSizeF(document.pictureSize()));
  // Set after the transform, so this clip is in picture coordinates, unlike the one for the
  // target.
  if (!options.ignoreCrop) painter.setClipRect(QRectF(keptRect(document.frame, document.pictureSize())), Qt::IntersectClip);
  const QImage picture = options.lookedPicture.isNull() ? applyLook(document.picture, document.tune, document.filter)
                                                         : options.lookedPicture;
  painter.drawImage(pictureRect, picture);
  if (options.drawLayers) {
    for (const LayerPtr& layer : document.layers) {
      if (layer->id == options.hiddenLayer) continue;
      renderLayer(painter, *layer, document.pictureSize(), builders);
    }
  }
  painter.restore();
}

}  // namespace kelvo
