#include "ui/picture_view.h"

#include "background.h"
#include "worker.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

constexpr double kMaxZoom = 8;
constexpr double kSwipe = 60;

QImage decode(const QString& file) {
  QImageReader reader(file);
  reader.setAutoTransform(true);
  return reader.read();
}

}  // namespace

PictureView::PictureView(QString file, std::function<void(int)> onSwipe, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), onSwipe_(std::move(onSwipe)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  startLogged(load(QPointer<PictureView>(this), file_), "bursts");
}

QCoro::Task<void> PictureView::load(QPointer<PictureView> view, QString file) {
  auto decoding = onWorker([file] { return decode(file); });
  QImage image = co_await std::move(decoding);
  if (!view) co_return;
  view->image_ = std::move(image);
  view->loaded_ = true;
  view->update();
}

QRectF PictureView::fitted() const {
  if (image_.isNull()) return {};
  const QSizeF size = QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio) * zoom_;
  const QPointF centre = QRectF(rect()).center() + offset_;
  return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void PictureView::clampOffset() {
  if (image_.isNull()) return;
  const QSizeF size = QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio) * zoom_;
  const double dx = std::max(0.0, (size.width() - width()) / 2);
  const double dy = std::max(0.0, (size.height() - height()) / 2);
  offset_.setX(std::clamp(offset_.x(), -dx, dx));
  offset_.setY(std::clamp(offset_.y(), -dy, dy));
}

void PictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (image_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(fitted(), image_);
}

void PictureView::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y();
  if (steps == 0 || image_.isNull()) {
    event->ignore();
    return;
  }
  const double before = zoom_;
  zoom_ = std::clamp(zoom_ * std::pow(1.0015, steps), 1.0, kMaxZoom);
  // Zoom round the pointer.
  const QPointF pointer = event->position() - QRectF(rect()).center();
  offset_ = pointer - (pointer - offset_) * (zoom_ / before);
  if (zoom_ == 1) offset_ = {};
  clampOffset();
  update();
  event->accept();
}

void PictureView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressedAt_ = event->position();
  offsetAtPress_ = offset_;
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_ || zoom_ <= 1) return;
  offset_ = offsetAtPress_ + (event->position() - *pressedAt_);
  clampOffset();
  update();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressedAt_) return QWidget::mouseReleaseEvent(event);
  const QPointF moved = event->position() - *pressedAt_;
  pressedAt_.reset();
  if (zoom_ > 1 || !onSwipe_) return;
  if (std::abs(moved.x()) > kSwipe && std::abs(moved.x()) > std::abs(moved.y())) onSwipe_(moved.x() < 0 ? 1 : -1);
}

}  // namespace kelvo
