/*
 * Turns mouse positions into proposed trim ranges and paints the range it was given. A press picks
 * a thumb, each move goes through valueAt and propose to onChanged, and the release calls
 * onDragEnd. The slider never changes values_ by itself: the thumbs move only when the owner
 * answers with setRange.
 */
#include "ui/trim_slider.h"

#include "theme_controller.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

constexpr double kPad = 24;
constexpr double kTrackY = 40;
constexpr double kThumb = 10;

}  // namespace

TrimSlider::TrimSlider(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
  setMinimumHeight(56);
  setAccessibleName(QStringLiteral("Trim"));
}

void TrimSlider::setRange(double max, TrimRange values) {
  max_ = std::max(0.0, max);
  values_ = values;
  update();
}

// With a width of 348 the track is 300 long, so 2500 of 10000 lies at 24 + 75 = 99. With a maximum
// of 0 every value lies at the left end.
double TrimSlider::xOf(double value) const {
  const double track = std::max(1.0, width() - 2 * kPad);
  return kPad + (max_ > 0 ? std::clamp(value / max_, 0.0, 1.0) : 0.0) * track;
}

// The inverse of xOf: 99 gives 2500 again. A pointer beyond the track counts as its nearer end.
double TrimSlider::valueAt(double x) const {
  const double track = std::max(1.0, width() - 2 * kPad);
  return std::clamp((x - kPad) / track, 0.0, 1.0) * max_;
}

void TrimSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& scheme = themeOf(this).scheme;
  const bool on = isEnabled();
  QColor active = on ? scheme.primary : scheme.onSurface;
  if (!on) active.setAlphaF(0.38f);
  QColor rest = active;
  rest.setAlphaF(on ? 0.24f : 0.12f);
  const double a = xOf(values_.start), b = xOf(values_.end);
  painter.setPen(Qt::NoPen);
  painter.setBrush(rest);
  painter.drawRoundedRect(QRectF(kPad, kTrackY - 2, width() - 2 * kPad, 4), 2, 2);
  painter.setBrush(active);
  painter.drawRoundedRect(QRectF(a, kTrackY - 3, b - a, 6), 3, 3);
  for (const double x : {a, b}) painter.drawEllipse(QPointF(x, kTrackY), kThumb, kThumb);
  if (!actions_.label) return;
  painter.setPen(on ? scheme.onSurface : rest);
  QFont font = painter.font();
  font.setPixelSize(12);
  painter.setFont(font);
  const QString first = actions_.label(values_.start), second = actions_.label(values_.end);
  // The two labels stay apart when the thumbs come close.
  const double half = 36;
  // The left label stops early enough to leave room for the right one. At a width of 348 it goes
  // no further than 240; with both thumbs at 100 the labels are centred at 100 and 172.
  double left = std::clamp(a, half, width() - 3 * half);
  double right = std::clamp(b, left + 2 * half, width() - half);
  painter.drawText(QRectF(left - half, 0, 2 * half, 24), Qt::AlignCenter, first);
  painter.drawText(QRectF(right - half, 0, 2 * half, 24), Qt::AlignCenter, second);
}

void TrimSlider::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled() || max_ <= 0) return;
  const double x = event->position().x();
  const double a = xOf(values_.start), b = xOf(values_.end);
  // The nearer thumb; on a tie the one the press lies beyond.
  held_ = std::abs(x - a) < std::abs(x - b) || (std::abs(x - a) == std::abs(x - b) && x < a) ? Held::start
                                                                                               : Held::end;
  // The press proposes at once, so a click on the bare track brings the nearer thumb there.
  propose(x);
}

void TrimSlider::mouseMoveEvent(QMouseEvent* event) {
  if (held_ != Held::none) propose(event->position().x());
}

void TrimSlider::mouseReleaseEvent(QMouseEvent*) {
  if (held_ == Held::none) return;
  held_ = Held::none;
  // This also follows a press without any movement, since the press may have changed the range
  // already.
  if (actions_.onDragEnd) actions_.onDragEnd();
}

void TrimSlider::propose(double x) {
  const double value = shownTrimTime(valueAt(x), max_);
  TrimRange proposed = values_;
  // The thumbs cannot cross: with 2000 to 5000, dragging the start to 6000 proposes 5000 to 5000.
  if (held_ == Held::start) proposed.start = std::min(value, values_.end);
  else proposed.end = std::max(value, values_.start);
  if (proposed != values_ && actions_.onChanged) actions_.onChanged(proposed);
}

}  // namespace kelvo
