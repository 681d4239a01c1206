/*
 * Draws a sound's peaks as a strip and turns mouse, wheel and touch input into selection, play
 * line and view changes. The large strip and the small overview share one painter, which maps
 * milliseconds to pixels. Changes go out through callbacks, and the owner is expected to hand the
 * new state back through setInputs; only a drag also updates the strip's own copy at once. Mouse
 * and touch end in the same drag and tap methods, so both follow the same rules.
 */
#include "ui/sound_waveform.h"

#include "theme_controller.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

// A distance in pixels, so an edge is equally easy to grab at every zoom.
constexpr double kEdgeGrab = 24;
// In milliseconds: a drag that ends with less than this selected counts as no selection.
constexpr std::int64_t kShortest = 20;

struct StripColours {
  QColor background, selection, playLine, primary, onVariant;
};

StripColours stripColours(const QWidget* widget) {
  const ColorScheme& scheme = themeOf(widget).scheme;
  StripColours c;
  // A theme may leave this colour unset, in which case the plain surface colour stands in;
  // onVariant below is handled the same way.
  c.background = scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface;
  c.primary = scheme.primary;
  c.selection = scheme.primary;
  c.selection.setAlphaF(0.22f);
  c.playLine = scheme.error;
  c.onVariant = scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
  return c;
}

}  // namespace

void SoundWavePainter::paint(QPainter& painter, QSizeF size) const {
  const double w = size.width(), h = size.height();
  const double vs = double(view.first);
  // At least 1 ms, so an empty view does not divide by zero.
  const double span = std::max(double(view.second - view.first), 1.0);
  auto x = [&](double t) { return (t - vs) / span * w; };
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath frame;
  frame.addRoundedRect(QRectF(0, 0, w, h), 8, 8);
  painter.fillPath(frame, background);
  if (selection) painter.fillRect(QRectF(QPointF(x(double(selection->first)), 0), QPointF(x(double(selection->second)), h)), selectionColour);

  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(wave, 1));
  const std::int64_t count = peaks ? std::int64_t(peaks->size()) : 0;
  // Peaks per pixel column. A view of 10000 ms on 500 pixels with 100 peaks a second gives 10000 /
  // 500 * 100 / 1000 = 2.
  const double d = span / w * peaksPerSecond / 1000.0;
  const double half = h / 2;
  for (int c = 0; c < w; ++c) {
    const auto first = std::int64_t(std::floor(vs / 1000.0 * peaksPerSecond + c * d));
    // Each column takes in at least one peak, so zooming in past one peak per pixel repeats peaks
    // instead of leaving gaps. The bound by count leaves columns beyond the end of the data, or
    // with no peaks at all, at zero.
    const std::int64_t last = std::min(std::max(std::int64_t(std::ceil(double(first) + d)), first + 1), count);
    float v = 0;
    for (std::int64_t i = std::max<std::int64_t>(first, 0); i < last; ++i) v = std::max(v, (*peaks)[std::size_t(i)]);
    // The loudest peak sets the height, less a margin of 2 pixels. The minimum of 0.5 keeps
    // silence visible as a thin middle line.
    const double a = std::max(v * (half - 2), 0.5);
    painter.drawLine(QPointF(c + 0.5, half - a), QPointF(c + 0.5, half + a));
  }
  if (window) {
    QColor frameColour = playLineColour;
    frameColour.setAlphaF(0.8f);
    painter.setPen(QPen(frameColour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(QPointF(x(double(window->first)), 1), QPointF(x(double(window->second)), h - 1)));
  }
  const double px = x(double(playLine));
  // A play line outside the view is left out.
  if (px >= 0 && px <= w) {
    painter.setPen(QPen(playLineColour, 2));
    painter.drawLine(QPointF(px, 0), QPointF(px, h));
  }
}

bool SoundWavePainter::shouldRepaint(const SoundWavePainter& next) const {
  return next.peaks != peaks || next.view != view || next.playLine != playLine || next.selection != selection ||
         next.window != window || next.wave != wave;
}

SoundWaveform::SoundWaveform(SoundStripInputs inputs, Callbacks callbacks, double height, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)), callbacks_(std::move(callbacks)), height_(int(height)) {
  setFixedHeight(height_);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setCursor(Qt::IBeamCursor);
}

void SoundWaveform::setInputs(SoundStripInputs inputs) {
  // The comparison has to come before the move below, which replaces in_. The new inputs are
  // stored even when these four fields match; only the repaint is saved.
  const bool same = inputs.peaks == in_.peaks && inputs.view == in_.view && inputs.playLine == in_.playLine &&
                    inputs.selection == in_.selection;
  in_ = std::move(inputs);
  if (!same) update();
}

// Time under a pixel, held within the sound, so dragging past the widget's edge stops at 0 or the
// end. With a view of 2000 to 6000 on 800 pixels, x = 200 gives 2000 + 0.25 * 4000 = 3000.
std::int64_t SoundWaveform::msAt(double x) const {
  const auto [vs, ve] = in_.view;
  const auto ms = std::llround(double(vs) + x / widthPx() * double(ve - vs));
  return std::clamp<std::int64_t>(ms, 0, in_.length);
}

// The reverse of msAt, but not clamped: a time outside the view gives a position outside the
// widget.
double SoundWaveform::xOf(std::int64_t ms) const {
  const auto [vs, ve] = in_.view;
  return double(ms - vs) / double(std::max<std::int64_t>(ve - vs, 1)) * widthPx();
}

// Asks for a view of the given width that keeps the anchor time under x. The width stays between
// 200 ms, or the whole sound if shorter, and the full length. For width 2000, anchor 3000 and x =
// 200 of 800, the start is 3000 - 500 = 2500. Near the ends the start is clamped, and the anchor
// then shifts on screen.
void SoundWaveform::zoomTo(std::int64_t width, std::int64_t anchor, double x) {
  const std::int64_t w = std::clamp(width, std::min<std::int64_t>(in_.length, 200), std::max<std::int64_t>(in_.length, 0));
  const auto start = std::clamp<std::int64_t>(std::llround(double(anchor) - x / widthPx() * double(w)), 0,
                                              std::max<std::int64_t>(in_.length - w, 0));
  if (callbacks_.onView) callbacks_.onView({start, start + w});
}

void SoundWaveform::dragStart(double x) {
  pinching_ = false;
  const std::int64_t ms = msAt(x);
  // Grabbing one edge of the selection anchors the opposite one, so the drag resizes it. If both
  // edges are within reach, the first wins. Anywhere else a new selection starts at x.
  if (in_.selection && std::abs(xOf(in_.selection->first) - x) < kEdgeGrab) {
    anchor_ = in_.selection->second;
  } else if (in_.selection && std::abs(xOf(in_.selection->second) - x) < kEdgeGrab) {
    anchor_ = in_.selection->first;
  } else {
    anchor_ = ms;
  }
}

void SoundWaveform::dragUpdate(double x) {
  if (!anchor_) return;
  const std::int64_t ms = msAt(x);
  // Sorted, so dragging leftwards past the anchor still gives a range whose first is not above its
  // second.
  const MsRange range{std::min(*anchor_, ms), std::max(*anchor_, ms)};
  // Kept here for the end test, and drawn now: the page's rebuild that
  // follows finds its selection already here and would not repaint.
  in_.selection = range;
  update();
  if (callbacks_.onSelect) callbacks_.onSelect(range);
  if (callbacks_.onMove) callbacks_.onMove(range.first);
}

void SoundWaveform::pinchStart(double focalX) {
  pinching_ = true;
  // Width and anchor are taken once, at the start. The view changes while the pinch goes on, and
  // measuring from it each time would compound the zoom.
  pinchBase_ = in_.view.second - in_.view.first;
  pinchAnchor_ = msAt(focalX);
}

void SoundWaveform::pinchUpdate(double scale, double focalX) {
  if (!pinching_ || !pinchBase_) pinchStart(focalX);
  if (scale <= 0) return;
  // The scale is relative to the start of the pinch: with a base of 8000 ms, a scale of 2 asks for
  // 4000.
  zoomTo(std::llround(double(*pinchBase_) / scale), pinchAnchor_, focalX);
}

void SoundWaveform::gestureEnd() {
  // A selection too short to be meant is cleared, but not after a pinch, which has not drawn one.
  if (!pinching_ && in_.selection && in_.selection->second - in_.selection->first < kShortest && callbacks_.onSelect)
    callbacks_.onSelect(std::nullopt);
  anchor_.reset();
  pinchBase_.reset();
  pinching_ = false;
}

void SoundWaveform::wheel(double deltaY, double x) {
  // Only the direction of deltaY counts. The factors are inverses, 1.25 * 0.8 = 1, so one notch
  // out and one in restore the width unless a limit was met.
  const double factor = deltaY > 0 ? 1.25 : 0.8;
  zoomTo(std::llround(double(in_.view.second - in_.view.first) * factor), msAt(x), x);
}

void SoundWaveform::tap(double x) {
  if (callbacks_.onSelect) callbacks_.onSelect(std::nullopt);
  if (callbacks_.onMove) callbacks_.onMove(msAt(x));
}

void SoundWaveform::paintEvent(QPaintEvent*) {
  const StripColours c = stripColours(this);
  QPainter painter(this);
  SoundWavePainter{in_.peaks, in_.peaksPerSecond, in_.view, in_.playLine, in_.selection, std::nullopt,
                   c.primary, c.selection, c.playLine, c.background}
      .paint(painter, size());
}

void SoundWaveform::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressX_ = event->position().x();
  moved_ = false;
}

void SoundWaveform::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const double x = event->position().x();
  if (!moved_) {
    // Movement below 4 pixels still counts as a click, so a slightly shaky one does not start a
    // selection.
    if (std::abs(x - pressX_) < 4) return;
    moved_ = true;
    // The drag starts from where the button went down, not from where the threshold was passed, so
    // those first pixels are not lost.
    dragStart(pressX_);
  }
  dragUpdate(x);
}

void SoundWaveform::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (moved_) {
    gestureEnd();
  } else {
    tap(event->position().x());
  }
  moved_ = false;
}

void SoundWaveform::wheelEvent(QWheelEvent* event) {
  if (event->angleDelta().y() == 0) return;
  // Scrolling towards the user (down) zooms out.
  wheel(-event->angleDelta().y(), event->position().x());
  event->accept();
}

bool SoundWaveform::event(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::TouchBegin && type != QEvent::TouchUpdate && type != QEvent::TouchEnd &&
      type != QEvent::TouchCancel)
    return QWidget::event(event);
  // Touch is handled here whole: one finger drags or taps as the mouse
  // does, two pinch.
  auto* touch = static_cast<QTouchEvent*>(event);
  const auto& points = touch->points();
  if (type == QEvent::TouchEnd || type == QEvent::TouchCancel) {
    // A tap is the case left when nothing was dragged or pinched; a cancelled touch never taps.
    if (pinching_ || moved_) {
      gestureEnd();
    } else if (type == QEvent::TouchEnd && !touchPinched_ && !points.isEmpty()) {
      tap(points.first().position().x());
    }
    moved_ = false;
    touchPinched_ = false;
  } else if (points.size() >= 2) {
    const QPointF a = points[0].position(), b = points[1].position();
    // At least 1 pixel, because this distance becomes the divisor of the scale.
    const double distance = std::max(1.0, QLineF(a, b).length());
    const double focal = (a.x() + b.x()) / 2;
    if (!pinching_) {
      anchor_.reset();  // a one-finger drag turned into a pinch
      pinchDistance_ = distance;
      pinchStart(focal);
    }
    // Stays set until the touch ends, so a finger left down after a pinch neither drags nor taps.
    touchPinched_ = true;
    pinchUpdate(distance / pinchDistance_, focal);
  } else if (!points.isEmpty() && !touchPinched_) {
    const double x = points.first().position().x();
    if (type == QEvent::TouchBegin) {
      pressX_ = x;
      moved_ = false;
    } else if (!moved_ && std::abs(x - pressX_) >= 4) {
      moved_ = true;
      dragStart(pressX_);
    }
    if (moved_) dragUpdate(x);
  }
  event->accept();
  // Accepting the begin event is what makes Qt send the updates and the end here.
  return true;
}

SoundOverview::SoundOverview(SoundStripInputs inputs, std::function<void(MsRange)> onView, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)), onView_(std::move(onView)) {
  setFixedHeight(40);
}

void SoundOverview::setInputs(SoundStripInputs inputs) {
  in_ = std::move(inputs);
  update();
}

// Moves the view without changing its width. With 60000 ms on 600 pixels and a 10000 ms view, x =
// 300 gives 30000 - 5000, so 25000 to 35000; at x = 0 the start is clamped to 0.
void SoundOverview::centreOn(double x) {
  const std::int64_t w = in_.view.second - in_.view.first;
  const double strip = std::max(1.0, double(width()));
  const auto start = std::clamp<std::int64_t>(std::llround(x / strip * double(in_.length) - double(w) / 2.0), 0,
                                              std::max<std::int64_t>(in_.length - w, 0));
  if (onView_) onView_({start, start + w});
}

void SoundOverview::paintEvent(QPaintEvent*) {
  const StripColours c = stripColours(this);
  QPainter painter(this);
  // The painter's view is the whole sound here, and the strip's current view is passed as the
  // window to be framed.
  SoundWavePainter{in_.peaks, in_.peaksPerSecond, {0, in_.length}, in_.playLine, in_.selection, in_.view,
                   c.onVariant, c.selection, c.playLine, c.background}
      .paint(painter, size());
}

// Taking the press makes this widget receive the moves and the release that follow, and those do
// the work.
void SoundOverview::mousePressEvent(QMouseEvent* event) { event->accept(); }

void SoundOverview::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) centreOn(event->position().x());
}

void SoundOverview::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) centreOn(event->position().x());
}

}  // namespace kelvo
