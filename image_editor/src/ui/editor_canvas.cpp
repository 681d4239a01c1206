/*
 * A scene is drawn into a cached frame, and mouse, touch and wheel events become calls on the
 * current tool. pictureRect() is the one source of placement: the frame and pictureToCanvas() both
 * follow it, so what a tool hits matches what is painted. Changing the scene, the builders or the
 * zoom drops the cached frame, while a plain update() just repaints the overlay above it. Three
 * flags remember an open mouse, one-finger or pinch gesture, and setTool() uses them to close it
 * before the tool changes.
 */
#include "ui/editor_canvas.h"

#include "model/document_renderer.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>

namespace kelvo {
namespace {
constexpr double kMargin = 16;
}

EditorCanvas::EditorCanvas(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_AcceptTouchEvents);
  // Qt does not clear the background with this attribute, so paintEvent() must cover the whole
  // widget; the black fill of the frame does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
  setFocusPolicy(Qt::StrongFocus);
  setObjectName(QStringLiteral("image-editor-canvas"));
}

void EditorCanvas::setScene(CanvasScene scene) {
  scene_ = std::move(scene);
  invalidate();
}

void EditorCanvas::setBuilders(StrokePathBuilders builders) {
  builders_ = std::move(builders);
  invalidate();
}

// The canvas does not delete the tool, so it must outlive its time here or be replaced first. Null
// is allowed and leaves the canvas without input.
void EditorCanvas::setTool(CanvasTool* tool) {
  if (tool_ && (mouseDown_ || touchOne_)) tool_->cancel();
  if (tool_ && pinching_) tool_->pinchEnded();
  mouseDown_ = touchOne_ = pinching_ = false;
  tool_ = tool;
  update();
}

void EditorCanvas::setZoom(double zoom, QPointF pan) {
  // The new zoom is stored first because the limits below need the picture's size at that zoom.
  // The old pan still shifts the rectangle, but just its size is used.
  zoom_ = std::clamp(zoom, 1.0, 12.0);
  // Keep some of the picture in view.
  const QRectF fitted = pictureRect();
  // The terms come to half the picture's size. With a canvas 800 wide and a picture 1536 wide the
  // limit is (1536 - 400) / 2 + 200 = 768, so the picture's edge can reach the canvas's middle but
  // not pass it.
  const double limitX = std::max(0.0, (fitted.width() - width() / 2.0) / 2 + width() / 4.0);
  const double limitY = std::max(0.0, (fitted.height() - height() / 2.0) / 2 + height() / 4.0);
  pan_ = zoom_ == 1 ? QPointF() : QPointF(std::clamp(pan.x(), -limitX, limitX), std::clamp(pan.y(), -limitY, limitY));
  invalidate();
}

QRectF EditorCanvas::pictureRect() const {
  PictureFrame frame = scene_.document.frame;
  if (scene_.ignoreCrop) frame.crop = QRect();
  const QSize framed = framedSize(frame, scene_.document.pictureSize());
  const QRectF room = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
  if (framed.isEmpty() || room.isEmpty()) return {};
  // The tighter side decides. A canvas of 800 x 600 leaves room for 768 x 568; a 1600 x 800
  // picture gives 0.48 and 0.71, so at zoom 1 it is shown at 768 x 384.
  const double fit = std::min(room.width() / framed.width(), room.height() / framed.height()) * zoom_;
  const QSizeF size(framed.width() * fit, framed.height() * fit);
  return QRectF(room.center() + pan_ - QPointF(size.width() / 2, size.height() / 2), size);
}

QTransform EditorCanvas::pictureToCanvas() const {
  return pictureToTarget(scene_.document, pictureRect(), scene_.ignoreCrop);
}

double EditorCanvas::pictureScale() const {
  const QTransform t = pictureToCanvas();
  // The determinant is the factor for areas, so its root is the one for lengths, whatever the
  // turn. A mirrored picture makes it negative, hence the abs().
  return std::sqrt(std::abs(t.determinant()));
}

void EditorCanvas::invalidate() {
  frameValid_ = false;
  update();
}

void EditorCanvas::paintEvent(QPaintEvent*) {
  const double ratio = devicePixelRatioF();
  // The frame is kept in device pixels, so a move to a screen with another ratio also rebuilds it:
  // 800 x 600 at 1.5 needs 1200 x 900.
  if (!frameValid_ || frame_.size() != size() * ratio) {
    frame_ = QPixmap(size() * ratio);
    frame_.setDevicePixelRatio(ratio);
    frame_.fill(Qt::black);
    QPainter p(&frame_);
    RenderOptions options;
    options.lookedPicture = scene_.lookedPicture;
    options.ignoreCrop = scene_.ignoreCrop;
    options.hiddenLayer = scene_.hiddenLayer;
    renderDocument(p, scene_.document, pictureRect(), builders_, options);
    frameValid_ = true;
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, frame_);
  if (tool_) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    tool_->paintOverlay(painter);
  }
}

// The pan limits depend on the canvas's size, so the present pan is clamped again.
void EditorCanvas::resizeEvent(QResizeEvent*) { setZoom(zoom_, pan_); }

bool EditorCanvas::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: return touch(static_cast<QTouchEvent*>(event));
    default: return QWidget::event(event);
  }
}

bool EditorCanvas::touch(QTouchEvent* event) {
  // Accepted even without a tool: Qt sends no further touch events for a TouchBegin that was
  // refused.
  event->accept();
  if (!tool_) return true;
  QList<QPointF> down;
  for (const QEventPoint& point : event->points())
    if (point.state() != QEventPoint::Released) down.push_back(point.position());
  const bool ended = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
  if (ended) down.clear();

  if (down.size() >= 2) {
    const QPointF centre = (down[0] + down[1]) / 2;
    const QLineF span(down[0], down[1]);
    if (!pinching_) {
      // A second finger turns the gesture into a pinch, so what the first finger began is dropped,
      // not finished.
      if (touchOne_) tool_->cancel();
      touchOne_ = false;
      pinching_ = true;
      pinchStartCentre_ = centre;
      // Fingers on the same spot would otherwise give a zero to divide by. A start of 100 pixels
      // spread to 250 gives a scale of 2.5.
      pinchStartDistance_ = std::max(1.0, span.length());
      pinchStartAngle_ = span.angle();
      tool_->pinchStarted(centre);
      return true;
    }
    Pinch pinch;
    pinch.centre = centre;
    pinch.startCentre = pinchStartCentre_;
    pinch.scale = std::max(1.0, span.length()) / pinchStartDistance_;
    // QLineF angles run counter-clockwise.
    pinch.rotation = std::remainder(pinchStartAngle_ - span.angle(), 360.0);
    tool_->pinch(pinch);
    return true;
  }
  // With one finger left the pinch stays open and does nothing; a second finger put back carries
  // on from the old start values.
  if (pinching_) {
    // Lifting the fingers of a pinch draws nothing.
    if (down.isEmpty()) {
      pinching_ = false;
      tool_->pinchEnded();
    }
    return true;
  }
  if (down.size() == 1) {
    if (!touchOne_) {
      touchOne_ = true;
      tool_->press(down[0]);
    } else {
      tool_->move(down[0]);
    }
    update();
    return true;
  }
  if (touchOne_) {
    touchOne_ = false;
    const QList<QEventPoint>& points = event->points();
    tool_->release(points.isEmpty() ? QPointF() : points.front().position());
    update();
  }
  return true;
}

void EditorCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !tool_ || touchOne_ || pinching_) return;
  mouseDown_ = true;
  tool_->press(event->position());
  update();
}

void EditorCanvas::mouseMoveEvent(QMouseEvent* event) {
  // setTool() clears mouseDown_, so a button held across a change of tools gives the new tool
  // neither a move nor a release.
  if (!mouseDown_ || !tool_) return;
  tool_->move(event->position());
  update();
}

void EditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !mouseDown_ || !tool_) return;
  mouseDown_ = false;
  tool_->release(event->position());
  update();
}

// Qt sends this in place of the second press, so the tool gets no press() for it, and the release
// that follows is ignored because mouseDown_ is still false.
void EditorCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && tool_) tool_->doubleClick(event->position());
}

void EditorCanvas::wheelEvent(QWheelEvent* event) {
  if (!tool_) return;
  // One notch of a usual wheel is 120; finer wheels and touchpads give fractions of a step.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps != 0) tool_->wheel(event->position(), steps);
  event->accept();
}

}  // namespace kelvo
