/*
 * Derives clock texts and seek targets from a player's value; playerLength decides for both
 * whether there is a length to show or to stop at.
 */
#include "ui/video_times.h"

#include <algorithm>

namespace kelvo {

using std::chrono::microseconds;

QString videoClock(microseconds duration) {
  // Part seconds are cut off, not rounded: 59,999,999 microseconds give "0:59".
  const long long seconds = std::max<long long>(0, duration.count() / 1'000'000);
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::optional<microseconds> playerLength(const VideoValue& value) {
  constexpr long long kLongest = 86'399'999'999;
  if (value.duration.count() < 1 || value.duration.count() > kLongest) return std::nullopt;
  return value.duration;
}

QString videoTimes(const VideoValue& value) {
  QString text = videoClock(std::max(microseconds(0), value.position));
  if (const auto length = playerLength(value)) text += QStringLiteral(" / ") + videoClock(*length);
  return text;
}

QCoro::Task<void> seekWithin(VideoPlayer* player, int seconds) {
  const VideoValue value = player->value();
  microseconds target = value.position + std::chrono::seconds(seconds);
  // From 3 seconds, a step of -5 gives -2 and is held to 0. Without a known length there is no
  // upper limit.
  target = std::max(microseconds(0), target);
  if (const auto length = playerLength(value)) target = std::min(target, *length);
  co_await player->seekTo(target);
}

}  // namespace kelvo
