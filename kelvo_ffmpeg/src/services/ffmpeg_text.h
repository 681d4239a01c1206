// How the media service writes numbers into FFmpeg arguments, and how it
// picks the line of an FFmpeg log that best says what went wrong.
#pragma once

#include <QString>

#include <chrono>

namespace kelvo {

using Duration = std::chrono::microseconds;

// Seconds with exactly three decimals, from whole milliseconds (the
// fraction of a millisecond dropped): 12.345, 0.000, 90.000.
QString secondsText(Duration duration);

// A real number with exactly two decimals (0.8 as 0.80).
QString twoDecimals(double value);

// Whole milliseconds of a duration, the fraction dropped.
std::int64_t wholeMilliseconds(Duration duration);

namespace ffmpeg_internal {

// The last log line that holds "error", "invalid", "not found", "cannot"
// or "failed" (any case), trimmed and cut to 200 characters and "…"; else
// the last non-empty line whole; else the empty text. Lines are read
// without their level tags (ffmpeg_log.h).
QString lastError(const QString& log);

}  // namespace ffmpeg_internal

// Whether an FFmpeg log says that a write found the disk full: a line it
// logged as an error holds "No space left on device" or "Disk quota
// exceeded". The other lines (file names, tags) never count.
bool logSaysDiskFull(const QString& log);
}  // namespace kelvo
