#include "ui/zoom_picture.h"

#include <QMouseEvent>
#include <QLineF>
#include <QNativeGestureEvent>
#include <QApplication>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kelvo {

ZoomPicture::ZoomPicture(QWidget* picture, std::function<void(bool)> onZoomChanged, QWidget* parent)
    : QWidget(parent), picture_(picture), onZoomChanged_(std::move(onZoomChanged)) {
  picture_->setParent(this);
  picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_AcceptTouchEvents);
}

void ZoomPicture::resizeEvent(QResizeEvent*) { place(); }

void ZoomPicture::zoomTo(double scale, std::optional<QPointF> focus) {
  scale = std::clamp(scale, 1.0, kMostZoom);
  const QPointF at = focus.value_or(QPointF(width() / 2.0, height() / 2.0));
  // Keep the point under `at` where it is.
  const QPointF inPicture = (at - offset_) / scale_;
  scale_ = scale;
  offset_ = at - inPicture * scale_;
  place();
  check();
}

void ZoomPicture::place() {
  const QSizeF size(width() * scale_, height() * scale_);
  // Panning stops at the picture's edges.
  offset_.setX(std::clamp(offset_.x(), width() - size.width(), 0.0));
  offset_.setY(std::clamp(offset_.y(), height() - size.height(), 0.0));
  picture_->setGeometry(QRectF(offset_, size).toRect());
}

void ZoomPicture::check() {
  const bool now = scale_ > kZoomedAbove;
  if (now == zoomed_) return;
  zoomed_ = now;
  if (onZoomChanged_) onZoomChanged_(now);
}

void ZoomPicture::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return event->ignore();
  zoomTo(scale_ * std::pow(1.2, steps), event->position());
}

bool ZoomPicture::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      return touch(static_cast<QTouchEvent*>(event));
    default:
      break;
  }
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      zoomTo(scale_ * (1 + gesture->value()), gesture->position());
      return true;
    }
  }
  return QWidget::event(event);
}

void ZoomPicture::asMouse(QEvent::Type type, QPointF at) {
  QMouseEvent mouse(type, at, mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(this, &mouse);
}

bool ZoomPicture::touch(QTouchEvent* event) {
  // Every touch is taken from its first finger on, since a second finger
  // (a pinch) comes in a later update. Two fingers pinch: the scale follows
  // their distance, about their middle; one finger stands for the mouse.
  event->accept();
  QList<QPointF> down;
  for (const QEventPoint& point : event->points()) {
    if (point.state() != QEventPoint::Released) down << point.position();
  }
  const bool ended = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
  if (ended || (down.size() < 2 && pinch_)) {
    // The touch ends, or a pinch lost a finger: nothing more until all are up.
    if (fingerFrom_ && !event->points().isEmpty()) asMouse(QEvent::MouseButtonRelease, event->points().front().position());
    fingerFrom_.reset();
    if (ended) pinch_.reset();
    return true;
  }
  if (down.size() < 2) {
    if (!fingerFrom_) {
      fingerFrom_ = down.front();
      asMouse(QEvent::MouseButtonPress, down.front());
    } else {
      asMouse(QEvent::MouseMove, down.front());
    }
    return true;
  }
  if (fingerFrom_) {
    // The second finger came: the one-finger drag ends where it began, so
    // the page stays.
    asMouse(QEvent::MouseButtonRelease, *fingerFrom_);
    fingerFrom_.reset();
  }
  const QPointF middle = (down[0] + down[1]) / 2;
  const double distance = std::max(1.0, QLineF(down[0], down[1]).length());
  if (!pinch_) {
    pinch_ = Pinch{scale_, distance};
  } else {
    zoomTo(pinch_->scale * distance / pinch_->distance, middle);
  }
  event->accept();
  return true;
}

void ZoomPicture::mousePressEvent(QMouseEvent* event) {
  if (!zoomed_) return event->ignore();  // the pages take it
  panFrom_ = event->position();
}

void ZoomPicture::mouseMoveEvent(QMouseEvent* event) {
  if (!zoomed_ || !panFrom_) return event->ignore();
  offset_ += event->position() - *panFrom_;
  panFrom_ = event->position();
  place();
}

void ZoomPicture::mouseReleaseEvent(QMouseEvent* event) {
  if (!panFrom_) return event->ignore();
  panFrom_.reset();
}

}  // namespace kelvo
