/*
 * Draws a player's position as a slider and turns mouse drags into seeks. The player's
 * notifications reach changed, which repaints and starts or stops the timer of the endless bar;
 * painting reads the player afresh. While a drag lasts, dragValue_ stands in for the player's
 * position in value, and so in the thumb and the time text. xOf and valueAt map between
 * milliseconds and pixels over the same inset track, so they must change together.
 */
#include "ui/video_scrubber.h"

#include "ui/video_times.h"

#include "clock.h"
#include "theme_controller.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kelvo {
namespace {

constexpr int kArea = 36;
constexpr int kTimesRow = 18;
constexpr double kTrack = 4;
constexpr double kThumb = 8;
// Also the track's inset at both ends, so the halo around a held thumb is not cut off at the first
// or last value.
constexpr double kHalo = 16;
constexpr std::int64_t kSeekGapMicros = 150'000;

std::int64_t millisOf(std::chrono::microseconds value) { return value.count() / 1000; }

}  // namespace

VideoScrubber::VideoScrubber(VideoPlayer* player, bool showTimes, bool themed, QWidget* parent)
    : QWidget(parent), player_(player), showTimes_(showTimes), themed_(themed),
      lastSeek_(QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() * 1000) {
  setMinimumHeight(kArea + (showTimes ? kTimesRow : 0));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The callback captures this, so the destructor has to unsubscribe with the number kept here.
  subscription_ = player_->subscribe([this] { changed(); });
  running_.setInterval(40);
  connect(&running_, &QTimer::timeout, this, [this] {
    // 50 steps of 40 milliseconds make one sweep of the bar last 2 seconds.
    runningPhase_ = (runningPhase_ + 1) % 50;
    update();
  });
  changed();
}

VideoScrubber::~VideoScrubber() { player_->unsubscribe(subscription_); }

QSize VideoScrubber::sizeHint() const { return {200, kArea + (showTimes_ ? kTimesRow : 0)}; }

void VideoScrubber::changed() {
  const bool endless = showsProgressBar() && player_->value().playing;
  // Starting an active timer would restart its interval, and frequent player changes could then
  // hold the bar still.
  if (endless && !running_.isActive()) running_.start();
  if (!endless) running_.stop();
  update();
}

bool VideoScrubber::showsProgressBar() const {
  const VideoValue value = player_->value();
  // A player not yet initialized gets the slider, not the bar.
  return !playerLength(value).has_value() && value.initialized;
}

std::int64_t VideoScrubber::rawMaximum() const {
  const VideoValue value = player_->value();
  // A position beyond the reported length stretches the range: 10,040 in a length of 10,000 gives
  // 10,040, so the thumb ends at the right edge.
  return std::max(millisOf(value.duration), millisOf(value.position));
}

std::int64_t VideoScrubber::maximum() const {
  const std::int64_t raw = rawMaximum();
  // At least 1, since xOf divides by it; sliderEnabled looks at the raw value to tell an empty
  // range.
  return raw > 0 ? raw : 1;
}

std::int64_t VideoScrubber::value() const {
  // The held value goes first, or the thumb would jump back to the playing position during a drag.
  // The clamp also covers a range that shrinks meanwhile.
  const std::int64_t raw = dragValue_ ? *dragValue_ : millisOf(player_->value().position);
  return std::clamp<std::int64_t>(raw, 0, maximum());
}

double VideoScrubber::xOf(std::int64_t value) const {
  const double span = std::max(1.0, width() - 2 * kHalo);
  // At a width of 232 the span is 200, so 30,000 of 60,000 lies at 16 + 100 = 116; valueAt(116)
  // gives 30,000 back.
  return kHalo + span * double(value) / double(maximum());
}

std::int64_t VideoScrubber::valueAt(double x) const {
  const double span = std::max(1.0, width() - 2 * kHalo);
  const double share = std::clamp((x - kHalo) / span, 0.0, 1.0);
  return std::int64_t(share * double(maximum()) + 0.5);
}

void VideoScrubber::seek(std::int64_t millis) {
  (void)player_->seekTo(std::chrono::milliseconds(millis));  // not awaited
  // Each seek restarts the gap that mouseMoveEvent waits for.
  lastSeek_ = Clock::nowMicros();
}

void VideoScrubber::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !sliderEnabled()) return;
  // A press only moves the thumb; without a move, the seek comes with the release.
  dragValue_ = valueAt(event->position().x());
  update();
}

void VideoScrubber::mouseMoveEvent(QMouseEvent* event) {
  if (!dragValue_) return;
  dragValue_ = valueAt(event->position().x());
  update();
  if (Clock::nowMicros() - lastSeek_ > kSeekGapMicros) seek(*dragValue_);
}

void VideoScrubber::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragValue_ || event->button() != Qt::LeftButton) return;
  // Not held back by the gap, so the final value is sought even right after a seek from a move.
  seek(valueAt(event->position().x()));
  dragValue_.reset();
  update();
}

void VideoScrubber::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& scheme = themeOf(this).scheme;
  const double middle = kArea / 2.0;
  const double left = kHalo;
  const double right = std::max(left, width() - kHalo);

  if (showsProgressBar()) {
    const QRectF track(left, middle - kTrack / 2, right - left, kTrack);
    painter.fillRect(track, QColor(255, 205, 210));
    if (running_.isActive()) {
      const double share = runningPhase_ / 50.0;
      const double start = left + (right - left) * share;
      // The red block covers 0.3 of the track and is cut at the right end: at phase 40 it starts
      // at 0.8 and only 0.2 is left.
      painter.fillRect(QRectF(start, track.top(), std::min(right - start, (right - left) * 0.3), kTrack),
                       QColor(Qt::red));
    }
    return;
  }

  QColor played = themed_ ? scheme.primary : QColor(Qt::red);
  QColor rest = themed_ ? (scheme.outlineVariant.isValid() ? scheme.outlineVariant : scheme.onBackground)
                        : QColor(255, 255, 255, 90);
  QColor thumb = themed_ ? scheme.primary : QColor(Qt::white);
  if (!sliderEnabled()) {
    played.setAlphaF(0.38);
    thumb.setAlphaF(0.38);
  }
  const double x = xOf(value());
  painter.setPen(Qt::NoPen);
  painter.setBrush(rest);
  painter.drawRoundedRect(QRectF(left, middle - kTrack / 2, right - left, kTrack), 2, 2);
  painter.setBrush(played);
  painter.drawRoundedRect(QRectF(left, middle - kTrack / 2, x - left, kTrack), 2, 2);
  if (dragValue_) {
    QColor halo = thumb;
    halo.setAlphaF(0.12);
    painter.setBrush(halo);
    painter.drawEllipse(QPointF(x, middle), kHalo, kHalo);
  }
  painter.setBrush(thumb);
  painter.drawEllipse(QPointF(x, middle), kThumb, kThumb);

  if (showTimes_) {
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(themed_ ? scheme.onSurface : QColor(Qt::white));
    const QRectF row(left, kArea, right - left, kTimesRow);
    // The slider's value, so during a drag the left text shows the time to be sought.
    const std::int64_t ms = value();
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, videoClock(std::chrono::milliseconds(ms)));
    painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, videoClock(std::chrono::milliseconds(rawMaximum())));
  }
}

}  // namespace kelvo
