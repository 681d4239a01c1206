// Times of the trash index as text: ISO-8601 local date and time with
// milliseconds, and microseconds only when they are not zero.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kelvo {

// `micros` (since the epoch) in local time: 2024-01-31T14:23:05.123 or
// 2024-01-31T14:23:05.123456; no zone designator.
QString localTimeText(std::int64_t micros);

// An ISO-8601 date, or date and time (separators optional, a fraction of a
// second of any length, digits past the microseconds dropped). Without a
// zone it is local time; "Z" or an offset names that instant. Nothing for
// any other text or a date or time out of range.
std::optional<std::int64_t> parseIsoTime(const QString& text);

}  // namespace kelvo
