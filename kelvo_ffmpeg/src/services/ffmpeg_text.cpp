/*
 * Writes durations and numbers as text for FFmpeg arguments, and searches FFmpeg log text for the
 * line that explains a failure or for an error that tells of a full disk.
 */
#include "services/ffmpeg_text.h"

#include "kelvo/ffmpeg_runner/ffmpeg_log.h"

#include <QStringList>

#include <algorithm>

namespace kelvo {

std::int64_t wholeMilliseconds(Duration duration) { return duration.count() / 1000; }

// Dropping to whole milliseconds first keeps the text from rounding up: 1,999,900 microseconds
// become 1999 ms and "1.999", where formatting the seconds directly would give "2.000".
QString secondsText(Duration duration) {
  return QString::number(double(wholeMilliseconds(duration)) / 1000.0, 'f', 3);
}

QString twoDecimals(double value) { return QString::number(value, 'f', 2); }

namespace ffmpeg_internal {

QString lastError(const QString& log) {
  QStringList lines;
  for (const QString& line : log.split(QLatin1Char('\n'))) {
    const QString trimmed = readFfmpegLogLine(line.trimmed()).text.trimmed();
    if (!trimmed.isEmpty()) lines.append(trimmed);
  }
  static const char* const kWords[] = {"error", "invalid", "not found", "cannot", "failed"};
  constexpr qsizetype kLongest = 200;
  // Goes from the newest line back, so the latest line holding one of the words wins, whichever
  // word it is.
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    const QString lower = line->toLower();
    for (const char* word : kWords) {
      if (!lower.contains(QLatin1String(word))) continue;
      return line->size() <= kLongest ? *line : line->left(kLongest) + QChar(0x2026);
    }
  }
  return lines.isEmpty() ? QString() : lines.last();
}

}  // namespace ffmpeg_internal
bool logSaysDiskFull(const QString& log) {
  const QStringList errors = ffmpegErrorLines(log);
  return std::any_of(errors.begin(), errors.end(), [](const QString& line) {
    return line.contains(QLatin1String("No space left on device")) || line.contains(QLatin1String("Disk quota exceeded"));
  });
}

}  // namespace kelvo
