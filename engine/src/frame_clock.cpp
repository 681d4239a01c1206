#include "frame_clock.h"

#include "first_frame_cover.h"

#include <QEvent>
#include <QTimer>

namespace kelvo::engine {

namespace {

QSize pixelSizeOf(const QWidget& view) { return (QSizeF(view.size()) * view.devicePixelRatioF()).toSize(); }

}  // namespace

FrameClock::FrameClock(QWidget* view) : QObject(view), view_(view) {
  view->installEventFilter(this);
  const QSize pixels = pixelSizeOf(*view);
  if (!pixels.isEmpty()) {
    canvas_ = std::async(std::launch::async, [pixels] {
      QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
      canvas.fill(Qt::transparent);
      return canvas;
    });
  }
}

void FrameClock::onNextFrame(std::function<void()> callback) {
  pending_.push_back(std::move(callback));
}

void FrameClock::forceRedraw() {
  // Queued, so whatever the application builds before the loop turns is
  // part of the frame.
  QTimer::singleShot(0, this, [this] {
    if (!view_) return;
    delete cover_.data();  // an earlier frame's: this frame is drawn afresh
    if (view_->isVisible()) {
      canvas_ = {};  // shown already: the window draws its own frames
      view_->repaint();
    } else {
      QImage drawn = drawHidden();
      // The frame stays on the view until the view paints itself on the
      // screen: the window shows it as soon as it is shown.
      if (!drawn.isNull() && drawn.size() == pixelSizeOf(*view_)) cover_ = new FirstFrameCover(view_, std::move(drawn));
      // Drawn, and not inside any painting: what waits for this frame (the
      // host's showing of the window) goes before the rest of the queue.
      if (!pending_.empty()) fireCallbacks();
    }
  });
}

QImage FrameClock::drawHidden() {
  // Hidden: render into an image; that is the frame.
  QImage canvas = canvas_.valid() ? canvas_.get() : QImage();
  if (canvas.size() != pixelSizeOf(*view_)) return view_->grab().toImage();  // resized since
  canvas.setDevicePixelRatio(view_->devicePixelRatioF());
  // What grab() draws, into the ready picture.
  view_->render(&canvas, QPoint(), QRegion(),
                QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
  return canvas;
}

bool FrameClock::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Paint) frameDrawn();
  return false;
}

void FrameClock::frameDrawn() {
  if (pending_.empty() || firing_scheduled_) return;
  firing_scheduled_ = true;
  // After the frame, never inside its painting.
  QTimer::singleShot(0, this, [this] { fireCallbacks(); });
}

void FrameClock::fireCallbacks() {
  firing_scheduled_ = false;
  auto callbacks = std::move(pending_);
  pending_.clear();
  for (auto& callback : callbacks) callback();
}

}  // namespace kelvo::engine
