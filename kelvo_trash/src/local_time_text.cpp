/*
 * Turns microseconds since the epoch into local ISO text, and ISO text back into microseconds.
 * Both ways split the value into a part that QDateTime can hold in milliseconds and a remainder
 * that is handled apart.
 */
#include "local_time_text.h"

#include "micro_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace kelvo {
namespace {

// Rounds down where plain division rounds towards zero, for a positive divisor: -1500 / 1000 is
// -1, but this gives -2. The rest in localTimeText() is then 500, never negative, also before
// 1970.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  if (value % divisor != 0 && value < 0) --quotient;
  return quotient;
}

}  // namespace

QString localTimeText(std::int64_t micros) {
  const std::int64_t millis = floorDiv(micros, 1000);
  const int rest = int(micros - millis * 1000);
  QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime)
                     .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (rest != 0) text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
  return text;
}

// A time whose microseconds since the epoch an int64 cannot hold (a year
// beyond about 290,000 either way) is nothing too.
std::optional<std::int64_t> parseIsoTime(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
      R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  // A group that did not take part reads as 0, so a date alone means midnight.
  auto number = [&](int group) { return match.captured(group).toInt(); };
  const QDate date(number(1), number(2), number(3));
  const QTime time(number(4), number(5), number(6));
  if (!date.isValid() || !time.isValid()) return std::nullopt;

  // Cut or padded to six digits: ".5" becomes 500000.
  QString fraction = match.captured(7).left(6);
  while (fraction.size() < 6) fraction += QLatin1Char('0');
  const int micros = fraction.toInt();

  std::int64_t millis = 0;
  if (match.captured(8).isEmpty()) {
    millis = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
  } else {
    millis = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    if (!match.captured(9).isEmpty()) {
      const int offsetMinutes = number(10) * 60 + number(11);
      // UTC is the written time less its offset: 12:00+02:00 is 10:00 UTC.
      millis -= std::int64_t(match.captured(9) == QLatin1String("-") ? -offsetMinutes : offsetMinutes) * 60000;
    }
  }
  // Beyond what a microsecond count holds, the fraction's second included.
  if (!fitsAsMicros(millis) || !fitsAsMicros(millis + 1000)) return std::nullopt;
  // The fraction counts forward before 1970 too: 1969-12-31T23:59:59.5Z is -1000000 + 500000.
  return millis * 1000 + micros;
}

}  // namespace kelvo
