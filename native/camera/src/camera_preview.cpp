/*
 * Repaints whenever the source announces a picture, fetching the newest one at paint time, so
 * pictures that arrive between two paints are skipped.
 */
#include "camera_preview.h"

#include <QPainter>

namespace kelvo::camera {

CameraPreview::CameraPreview(std::shared_ptr<PreviewSource> source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
  // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (source_) connect(source_.get(), &PreviewSource::frameReady, this, qOverload<>(&QWidget::update));
}

void CameraPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!source_) return;
  const auto [picture, capturedMicros] = source_->latest();
  if (picture.isNull()) return;
  // A 1280x720 picture in an 800x800 widget becomes 800x450, placed 175 pixels down.
  QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
  QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture);
  emit painted(capturedMicros);
}

}  // namespace kelvo::camera
