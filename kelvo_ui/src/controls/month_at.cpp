/*
 * Picks the date at a fraction of a list and writes it out with English names on two lines.
 */
#include "month_at.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvo {

namespace {

// English names whatever the user's locale.
constexpr std::array<const char*, 7> kWeekdays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                               "Friday", "Saturday", "Sunday"};
constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::optional<QString> monthAt(const std::vector<QDateTime>& dates, double fraction) {
  // The size is unsigned, so an empty list must leave before size() - 1 wraps round.
  if (dates.empty()) return std::nullopt;
  // Four dates at 0.5 give 1.5, which rounds to index 2.
  const double at = std::round(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(dates.size() - 1));
  const QDate day = dates[static_cast<std::size_t>(at)].date();
  // An invalid date has weekday and month 0, which would index before the tables.
  if (!day.isValid()) return std::nullopt;
  return QStringLiteral("%1\n%2 %3, %4")
      .arg(QLatin1String(kWeekdays[static_cast<std::size_t>(day.dayOfWeek() - 1)]),
           QLatin1String(kMonths[static_cast<std::size_t>(day.month() - 1)]))
      .arg(day.day())
      .arg(day.year());
}

}  // namespace kelvo
