/*
 * Turns touches on a card into either a new shared zoom or a mouse click. Each touch event goes
 * from event() to touched(), which feeds the holder's own PinchGesture; a zoom that comes back is
 * set on the one PinchZoom, whose signal runs rebuild() in each living holder. rebuild() asks the
 * builder for a child at that zoom and ends in place(), which centres it and takes over its
 * height. A lone finger that lifts near where it went down goes to tap() instead.
 */
#include "ui/pinch_to_size.h"

#include <QApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPointer>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

// A touch that goes up within this distance of where it went down is a tap.
constexpr double kTapSlop = 10;
// The width built for before the holder is laid out.
constexpr int kFirstWidth = 640;

}  // namespace

PinchZoom& PinchZoom::instance() {
  static PinchZoom* zoom = new PinchZoom();  // lives for the whole run
  return *zoom;
}

void PinchZoom::set(double zoom) {
  // An unchanged zoom sends no signal, so fingers spreading on beyond the upper limit do not
  // rebuild the cards at each move.
  if (zoom == value_) return;
  value_ = zoom;
  emit changed();
}

void PinchGesture::down(int id, QPointF position, double zoom) {
  up(id);  // a pointer id seen again starts afresh
  points_.emplace_back(id, position);
  // Only the arrival of the second pointer fixes the start gap and zoom; a third finger leaves
  // both as they are.
  if (points_.size() == 2) {
    startGap_ = gap();
    startZoom_ = zoom;
  }
}

std::optional<double> PinchGesture::move(int id, QPointF position) {
  const auto found = std::find_if(points_.begin(), points_.end(), [id](const auto& point) { return point.first == id; });
  if (found == points_.end()) return std::nullopt;
  found->second = position;
  if (points_.size() < 2 || !startGap_ || *startGap_ < kLeastStartGap) return std::nullopt;
  // With a start gap of 100 at zoom 1.5, a gap of 200 gives 3.0; a gap of 300 would give 4.5 and
  // is held at 4.0.
  return std::clamp(startZoom_ * gap() / *startGap_, kLeast, kMost);
}

void PinchGesture::up(int id) {
  std::erase_if(points_, [id](const auto& point) { return point.first == id; });
  if (points_.size() <= 1) startGap_.reset();
}

void PinchGesture::clear() {
  points_.clear();
  startGap_.reset();
}

// Needs at least two points; down() and move() check the count before they call it.
double PinchGesture::gap() const {
  const QPointF between = points_[0].second - points_[1].second;
  return std::hypot(between.x(), between.y());
}

PinchToSize::PinchToSize(Builder builder, QWidget* parent) : QWidget(parent), builder_(std::move(builder)) {
  setAttribute(Qt::WA_AcceptTouchEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&PinchZoom::instance(), &PinchZoom::changed, this, &PinchToSize::rebuild);
  rebuild();
}

void PinchToSize::rebuild() {
  // A widget not yet laid out already reports a default width, so the width counts only once
  // WA_Resized says a size was really given.
  builtWidth_ = width() > 0 && testAttribute(Qt::WA_Resized) ? width() : kFirstWidth;
  QWidget* made = builder_(PinchZoom::instance().value(), builtWidth_, child_);
  // The builder may update and return the current child, which then stays. A different one
  // replaces it, and the old child is deleted only after the builder has finished with it.
  if (made != child_) {
    delete child_;
    child_ = made;
    if (child_) {
      child_->setParent(this);
      child_->installEventFilter(this);
      // A widget put into a parent that is already visible stays hidden until it is shown.
      child_->show();
    }
  }
  place();
}

void PinchToSize::place() {
  if (!child_) {
    setFixedHeight(0);
    return;
  }
  const QSize size = child_->size();
  // A child 300 wide in a holder of 400 sits at x 50; one wider than the holder starts at 0 and is
  // cut off on the right.
  child_->move(std::max(0, (width() - size.width()) / 2), 0);
  if (height() != size.height() || minimumHeight() != size.height()) setFixedHeight(size.height());
}

void PinchToSize::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // place() changes the height and so leads back here; rebuilding for the width alone keeps that
  // from going round in a loop.
  if (width() != builtWidth_) rebuild();
  else place();
}

bool PinchToSize::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_ && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

bool PinchToSize::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      touched(event);
      // Qt sends the updates and the end of a touch only to a widget that accepted its begin.
      event->accept();
      return true;
    default:
      return QWidget::event(event);
  }
}

void PinchToSize::touched(QEvent* event) {
  if (event->type() == QEvent::TouchCancel) {
    gesture_.clear();
    tapStart_.reset();
    return;
  }
  const auto* touch = static_cast<QTouchEvent*>(event);
  for (const QEventPoint& point : touch->points()) {
    switch (point.state()) {
      case QEventPoint::State::Pressed:
        gesture_.down(point.id(), point.position(), PinchZoom::instance().value());
        if (event->type() == QEvent::TouchBegin && touch->points().size() == 1) tapStart_ = point.position();
        else tapStart_.reset();
        break;
      case QEventPoint::State::Updated:
        if (const auto zoom = gesture_.move(point.id(), point.position())) PinchZoom::instance().set(*zoom);
        break;
      case QEventPoint::State::Released: {
        // Judged before up() takes the pointer away, so a count of 1 means this finger was the
        // only one down. Ending 9 away from the start is still a tap, ending 10 away is not.
        const bool tapped = tapStart_ && gesture_.pointers() == 1 &&
                            QLineF(*tapStart_, point.position()).length() < kTapSlop;
        gesture_.up(point.id());
        if (tapped) tap(point.position());
        break;
      }
      default:
        break;
    }
  }
  if (gesture_.pointers() > 1) tapStart_.reset();
}

// Touch taken here makes no mouse events, so a tap is handed on as a click.
void PinchToSize::tap(QPointF position) {
  tapStart_.reset();
  QWidget* target = childAt(position.toPoint());
  if (!target) target = this;
  const QPointF local = target->mapFrom(this, position);
  const QPointF global = mapToGlobal(position);
  // The last button argument is the state after the event: left is held after the press, nothing
  // after the release.
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QPointer<QWidget> still(target);
  if (!still) return;
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

}  // namespace kelvo
