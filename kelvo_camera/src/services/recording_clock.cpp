/*
 * Formats elapsed milliseconds as a clock and steps the countdown; both are pure functions of
 * their argument.
 */
#include "services/recording_clock.h"

namespace kelvo {

QString recordingClock(std::optional<std::int64_t> elapsedMs) {
  if (!elapsedMs) return QStringLiteral("00:00");
  // Part seconds are dropped: 3725999 ms gives 3725 seconds, shown as 1:02:05.
  const std::int64_t seconds = *elapsedMs > 0 ? *elapsedMs / 1000 : 0;
  const std::int64_t hours = seconds / 3600;
  const auto two = [](std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  const QString minSec = two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60);
  if (hours == 0) return minSec;
  return QString::number(hours) + QLatin1Char(':') + minSec;
}

std::optional<int> countdownAfterTick(std::optional<int> shown) {
  // A missing number counts as 1, so its tick ends the countdown; 3 gives 2.
  const int n = shown.value_or(1);
  if (n <= 1) return std::nullopt;
  return n - 1;
}

}  // namespace kelvo
