#include "window_watch.h"

#include <QEvent>

namespace kelvo::engine {

WindowWatch::WindowWatch(QWidget* view) : QObject(view), view_(view) {
  view->installEventFilter(this);
  follow();
}

void WindowWatch::listen(QObject* owner, EngineContext::LifecycleListener listener) {
  listeners_.push_back({owner, std::move(listener)});
}

void WindowWatch::follow() {
  QWidget* window = view_ ? view_->window() : nullptr;
  if (window == window_) return;
  if (window_ && window_ != view_) window_->removeEventFilter(this);
  window_ = window;
  if (window_ && window_ != view_) window_->installEventFilter(this);
  check();
}

bool WindowWatch::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      if (watched == view_) follow();
      break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
      if (watched == window_) check();
      break;
    default:
      break;
  }
  return false;
}

void WindowWatch::check() {
  // A window never shown yet is not "hidden": the host shows it once the
  // first frame is drawn, and nothing is to pause before that.
  if (!window_) return;
  if (window_->isVisible()) everShown_ = true;
  if (!everShown_) return;
  const bool hidden = !window_->isVisible() || window_->isMinimized();
  if (hidden == hidden_) return;
  hidden_ = hidden;
  const EngineContext::Lifecycle now = hidden ? EngineContext::Lifecycle::hidden : EngineContext::Lifecycle::shown;
  std::erase_if(listeners_, [](const Listener& listener) { return !listener.owner; });
  // A copy: a listener may add another.
  const std::vector<Listener> listeners = listeners_;
  for (const Listener& listener : listeners)
    if (listener.owner) listener.call(now);
}

}  // namespace kelvo::engine
