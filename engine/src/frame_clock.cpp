#include "frame_clock.h"

#include <QEvent>
#include <QTimer>

namespace kelvo::engine {

FrameClock::FrameClock(QWidget* view) : QObject(view), view_(view) {
  view->installEventFilter(this);
}

void FrameClock::onNextFrame(std::function<void()> callback) {
  pending_.push_back(std::move(callback));
}

void FrameClock::forceRedraw() {
  // Queued, so whatever the application builds before the loop turns is
  // part of the frame.
  QTimer::singleShot(0, this, [this] {
    if (!view_) return;
    if (view_->isVisible()) {
      view_->repaint();
    } else {
      // Hidden: render into an image; that is the frame.
      (void)view_->grab();
      frameDrawn();
    }
  });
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
