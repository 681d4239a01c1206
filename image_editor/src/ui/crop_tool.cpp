/*
 * Lets the pointer resize or move the crop and paints the frame over the canvas. Three coordinate
 * systems meet here: the opened picture, the picture as shown (turned and mirrored but uncropped),
 * and the canvas. A press notes the crop and what was grabbed, each move recomputes the crop from
 * that start in shown coordinates, and setShownCrop converts it back to picture pixels, stores it
 * and reports the frame.
 */
#include "ui/crop_tool.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>

namespace kelvo {
namespace {
// In canvas units, so the grab distance does not depend on zoom; the minimum side below is in
// shown picture pixels.
constexpr double kCornerReach = 28;
constexpr int kMinimumSide = 16;
}

CropTool::CropTool(EditorCanvas* canvas, std::function<void(PictureFrame)> changed)
    : canvas_(canvas), changed_(std::move(changed)) {}

QTransform CropTool::pictureToShown() const {
  // With the crop cleared, the origin is the corner of the whole picture, and dragging the crop
  // does not shift the coordinates it is measured in.
  PictureFrame whole = frame_;
  whole.crop = QRect();
  return pictureToFramed(whole, canvas_->scene().document.pictureSize());
}

// Goes back from shown to picture coordinates first and from there to the canvas, because the left
// matrix acts first.
QTransform CropTool::shownToCanvas() const { return pictureToShown().inverted() * canvas_->pictureToCanvas(); }

QSize CropTool::shownSize() const {
  PictureFrame whole = frame_;
  whole.crop = QRect();
  return framedSize(whole, canvas_->scene().document.pictureSize());
}

QRect CropTool::shownCrop() const {
  const QRect kept = keptRect(frame_, canvas_->scene().document.pictureSize());
  return pictureToShown().mapRect(QRectF(kept)).toRect();
}

void CropTool::setShownCrop(QRect shown) {
  const QRect whole(QPoint(0, 0), canvas_->scene().document.pictureSize());
  const QRect picture = pictureToShown().inverted().mapRect(QRectF(shown)).toRect().intersected(whole);
  // A crop covering everything is stored as empty, the form that means no crop, so the frame
  // compares equal to an uncropped one.
  frame_.crop = picture == whole ? QRect() : picture;
  if (changed_) changed_(frame_);
  canvas_->overlayChanged();
}

QPolygonF CropTool::cornersOnCanvas() const {
  const QRectF shown(shownCrop());
  const QTransform t = shownToCanvas();
  // The order matches the corner numbers of dragCorner, and press relies on it when it stores the
  // loop index.
  return QPolygonF({t.map(shown.topLeft()), t.map(shown.topRight()), t.map(shown.bottomRight()),
                    t.map(shown.bottomLeft())});
}

void CropTool::press(QPointF at) {
  active_ = true;
  pressAt_ = at;
  startShown_ = shownCrop();
  const QPolygonF corners = cornersOnCanvas();
  // Here -1 means nothing grabbed, 0 to 3 a corner and 4 the inside of the frame.
  corner_ = -1;
  // Starting from the reach rules out distant corners, and the shrinking limit picks the nearest
  // one when a small frame puts several in reach. Corners are tried before the inside so that they
  // can be grabbed from within.
  double best = kCornerReach;
  for (int i = 0; i < 4; ++i) {
    const double d = QLineF(corners[i], at).length();
    if (d <= best) {
      best = d;
      corner_ = i;
    }
  }
  if (corner_ < 0 && corners.containsPoint(at, Qt::OddEvenFill)) corner_ = 4;
}

void CropTool::move(QPointF at) {
  if (!active_ || corner_ < 0) return;
  const QTransform toShown = shownToCanvas().inverted();
  const QRect bounds(QPoint(0, 0), shownSize());
  QRect next;
  if (corner_ == 4) {
    const QPointF delta = toShown.map(at) - toShown.map(pressAt_);
    // Shifting the crop from the press, not the latest one, keeps rounding from adding up over
    // many small moves.
    next = startShown_.translated(delta.toPoint());
    // Limits the position and not the size: a 40 wide crop in 100 can start at 0 to 60.
    next.moveLeft(std::clamp(next.left(), 0, bounds.width() - next.width()));
    next.moveTop(std::clamp(next.top(), 0, bounds.height() - next.height()));
  } else {
    next = dragCorner(startShown_, corner_, toShown.map(at), ratio_, bounds, kMinimumSide);
  }
  setShownCrop(next);
}

void CropTool::release(QPointF at) {
  // Applies the final position first, since move ignores calls once active_ is false.
  move(at);
  active_ = false;
  corner_ = -1;
}

void CropTool::cancel() {
  if (!active_) return;
  active_ = false;
  // Puts back the crop from the press and reports it, so listeners undo the drag too.
  setShownCrop(startShown_);
}

void CropTool::paintOverlay(QPainter& painter) {
  const QPolygonF corners = cornersOnCanvas();
  const QRectF frame = corners.boundingRect();
  QPainterPath outside;
  outside.addRect(canvas_->pictureRect());
  QPainterPath inside;
  inside.addRect(frame);
  // Darkens the picture outside the frame by filling its area minus the frame's.
  painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 150));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(255, 255, 255, 110), 1));
  for (int i = 1; i < 3; ++i) {
    const double x = frame.left() + frame.width() * i / 3;
    const double y = frame.top() + frame.height() * i / 3;
    painter.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
    painter.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
  }
  painter.setPen(QPen(Qt::white, 1.5));
  painter.drawRect(frame);
  painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::SquareCap));
  // A third of the shorter side at most, so the marks of neighbouring corners do not meet: a side
  // of 30 gives arms of 10.
  const double arm = std::min(20.0, std::min(frame.width(), frame.height()) / 3);
  for (int i = 0; i < 4; ++i) {
    const QPointF c = corners[i];
    // The signs point both arms inwards, to the right from the left corners and down from the top
    // ones.
    const double sx = (i == 0 || i == 3) ? 1 : -1;
    const double sy = (i == 0 || i == 1) ? 1 : -1;
    painter.drawLine(c, c + QPointF(sx * arm, 0));
    painter.drawLine(c, c + QPointF(0, sy * arm));
  }
}

}  // namespace kelvo
