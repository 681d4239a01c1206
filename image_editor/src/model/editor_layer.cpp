/*
 * Builds strokes and text layers from picture coordinates, places them through one matrix and
 * gives their outlines for hit tests. A stroke's points are rebased on their centre as it is made,
 * so layerMatrix can later turn and scale it in place. A layer is changed by copying: movedLayer
 * returns a new one that keeps the old id.
 */
#include "model/editor_layer.h"

#include "model/text_layout.h"

#include <QDateTime>
#include <QPainterPathStroker>
#include <QRectF>

#include <algorithm>
#include <atomic>

namespace kelvo {

QString newLayerId() {
  static std::atomic<quint64> next{1};
  static const QString run = QString::number(QDateTime::currentMSecsSinceEpoch(), 36);
  return QStringLiteral("l%1-%2").arg(run).arg(next.fetch_add(1));
}

// Each QTransform call acts before those already in the matrix, so a point is mirrored, scaled,
// turned, then moved. With scale 2, rotation 90 and position (100, 50), the point (10, 0) goes to
// (20, 0), (0, 20) and then (100, 70).
QTransform layerMatrix(const EditorLayer& layer) {
  QTransform matrix;
  matrix.translate(layer.position.x(), layer.position.y());
  matrix.rotate(layer.rotation);
  matrix.scale(layer.scale, layer.scale);
  if (layer.mirror) matrix.scale(-1, 1);
  return matrix;
}

EditorLayer strokeFromPicturePoints(std::vector<std::optional<QPointF>> points, StrokePaint paint, PaintMode mode,
                                    QString id) {
  QRectF bounds;
  bool first = true;
  for (const auto& point : points) {
    if (!point) continue;
    if (first) {
      bounds = QRectF(*point, QSizeF(0, 0));
      first = false;
    } else {
      bounds.setLeft(std::min(bounds.left(), point->x()));
      bounds.setRight(std::max(bounds.right(), point->x()));
      bounds.setTop(std::min(bounds.top(), point->y()));
      bounds.setBottom(std::max(bounds.bottom(), point->y()));
    }
  }
  // Points (10, 20) and (30, 60) have the centre (20, 40) and are stored as (-10, -20) and (10,
  // 20). With no points the centre is (0, 0).
  const QPointF centre = bounds.center();
  for (auto& point : points) {
    if (point) *point -= centre;
  }
  EditorLayer layer;
  layer.id = id.isEmpty() ? newLayerId() : std::move(id);
  layer.position = centre;
  layer.content = StrokeLayer{std::move(points), paint, mode};
  return layer;
}

EditorLayer textLayerAt(const TextLayer& text, QPointF centre, QString id) {
  EditorLayer layer;
  layer.id = id.isEmpty() ? newLayerId() : std::move(id);
  layer.position = centre;
  layer.content = text;
  return layer;
}

double textBaseSize(QSize pictureSize) {
  // Six percent of the shorter side: 180 for 4000 x 3000, and the floor of 12 for sides under 200.
  return std::max(12.0, std::min(pictureSize.width(), pictureSize.height()) * 0.06);
}

QPainterPath layerShape(const EditorLayer& layer, QSize pictureSize) {
  QPainterPath shape;
  if (const TextLayer* text = layer.text()) {
    shape.addRect(textBox(*text, pictureSize));
    return shape;
  }
  const StrokeLayer& stroke = *layer.stroke();
  QPainterPath line;
  bool open = false;
  for (const auto& point : stroke.points) {
    if (!point) {
      open = false;
      continue;
    }
    if (!open) {
      line.moveTo(*point);
      // This tiny segment gives a lone point some length, so the stroker can widen it to a dot.
      line.lineTo(*point + QPointF(0.01, 0));
      open = true;
    } else {
      line.lineTo(*point);
    }
  }
  QPainterPathStroker stroker;
  // A thin line stays easy to hit.
  stroker.setWidth(std::max(stroke.paint.width, 12.0));
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  return stroker.createStroke(line);
}

EditorLayer movedLayer(const EditorLayer& layer, QPointF position, double scale, double rotation) {
  EditorLayer moved = layer;
  moved.position = position;
  moved.scale = scale;
  moved.rotation = rotation;
  return moved;
}

}  // namespace kelvo
