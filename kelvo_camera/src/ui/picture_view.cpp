/*
 * Lays a zoomable picture over a black ground and turns left-button drags that reach this widget
 * into page steps. The press position is kept until the release, where the distance moved decides.
 */
#include "ui/picture_view.h"

#include "ui/media_viewer.h"
#include "ui/zoom_picture.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kelvo {
namespace {

constexpr double kSwipe = 60;

}  // namespace

PictureView::PictureView(QString file, std::function<void(int)> onSwipe, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), onSwipe_(std::move(onSwipe)) {
  // paintEvent fills the whole rectangle, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  ViewableMedia still;
  still.path = file_;
  // An unzoomed picture lets its presses through: they come here as swipes.
  zoom_ = new ZoomPicture(still.image(), {}, this);
}

void PictureView::resizeEvent(QResizeEvent*) { zoom_->setGeometry(rect()); }

void PictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
}

void PictureView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressedAt_ = event->position();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressedAt_) return QWidget::mouseReleaseEvent(event);
  const QPointF moved = event->position() - *pressedAt_;
  // Cleared before the tests below, so a later release without its own press is not measured from
  // here.
  pressedAt_.reset();
  if (zoom_->zoomed() || !onSwipe_) return;
  // The drag must pass 60 across and be wider than it is high: (-80, 30) reports 1, while (-80,
  // 90) and (60, 0) report nothing.
  if (std::abs(moved.x()) > kSwipe && std::abs(moved.x()) > std::abs(moved.y())) onSwipe_(moved.x() < 0 ? 1 : -1);
}

}  // namespace kelvo
