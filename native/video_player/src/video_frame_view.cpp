/*
 * Draws whatever picture the shared frame holds at paint time; a new shape only schedules that
 * paint.
 */
#include "video_frame_view.h"

#include "shaped_frame.h"

#include <QPainter>

namespace kelvo {

VideoFrameView::VideoFrameView(std::shared_ptr<SharedFrame> frame, QWidget* parent)
    : QWidget(parent), frame_(std::move(frame)) {
  // Qt then skips clearing the background, so paintEvent must cover the whole rect.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoFrameView::setShape(const VideoViewShape& shape) {
  if (shape == shape_) return;
  shape_ = shape;
  update();
}

void VideoFrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawShapedFrame(painter, rect(), frame_->picture(), frame_->rotation, shape_, frame_->pixelAspect);
}

}  // namespace kelvo
