/*
 * Reports a left click on a widget as a tap, while letting every mouse event go on to it. A press
 * stores its position, and the next release uses it up.
 */
#include "ui/tap_watch.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

namespace kelvo {

TapWatch* TapWatch::watch(QWidget* widget, std::function<void()> onTap) {
  // The watch is a child of the widget and is deleted with it.
  return new TapWatch(widget, std::move(onTap));
}

TapWatch::TapWatch(QWidget* widget, std::function<void()> onTap)
    : QObject(widget), widget_(widget), onTap_(std::move(onTap)) {
  widget->installEventFilter(this);
}

bool TapWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched != widget_) return false;
  if (event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::LeftButton) pressedAt_ = press->globalPosition();
  } else if (event->type() == QEvent::MouseButtonRelease) {
    auto* release = static_cast<QMouseEvent*>(event);
    // Taken before the tests, so a release that fails them also ends the press.
    const std::optional<QPointF> pressed = std::exchange(pressedAt_, std::nullopt);
    if (release->button() != Qt::LeftButton || !pressed || !onTap_) return false;
    if (!widget_->rect().contains(release->position().toPoint())) return false;
    // Global positions still show the movement when the widget itself slides along under the
    // pointer.
    if ((release->globalPosition() - *pressed).manhattanLength() > QApplication::startDragDistance()) return false;
    // The callback may rebuild the widget away; the event goes on unchanged.
    onTap_();
  }
  return false;
}

}  // namespace kelvo
