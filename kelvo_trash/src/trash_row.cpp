#include "trash_row.h"

#include "clock.h"

#include <algorithm>

namespace kelvo {

QString TrashRow::goesIn() const {
  constexpr std::int64_t kDay = 86'400'000'000;
  constexpr std::int64_t kHour = 3'600'000'000;
  const std::int64_t left = goes - Clock::nowMicros();
  const std::int64_t days = left / kDay;
  if (days >= 1) return QStringLiteral("in %1 %2").arg(days).arg(QLatin1String(days == 1 ? "day" : "days"));
  const std::int64_t hours = std::clamp<std::int64_t>(left / kHour, 0, 24);
  return QStringLiteral("in %1 %2").arg(hours).arg(QLatin1String(hours == 1 ? "hour" : "hours"));
}

}  // namespace kelvo
