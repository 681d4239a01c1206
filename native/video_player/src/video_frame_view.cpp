#include "video_frame_view.h"

#include <QPainter>

namespace kelvo {

VideoFrameView::VideoFrameView(std::shared_ptr<SharedFrame> frame, QWidget* parent)
    : QWidget(parent), frame_(std::move(frame)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoFrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!frame_->frame.isValid()) return;
  const QImage image = frame_->frame.toImage();
  if (image.isNull()) return;
  QSize size = image.size();
  size.scale(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
}

}  // namespace kelvo
