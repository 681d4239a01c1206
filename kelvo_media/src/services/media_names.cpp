/*
 * Turns an incoming name into one fit for keeping, and finds a numbered variant when a name is in
 * use. Cleaning cuts the folder, then leading digit runs, then splits off the extension; only a
 * stem that fails the last test is replaced by a prefix and a time stamp. The caller decides what
 * counts as taken, so cleaning and numbering are separate steps.
 */
#include "media_names.h"

#include "clock.h"

#include <QRegularExpression>

namespace kelvo {
namespace {

const QRegularExpression& onlyNumber() {
  static const QRegularExpression pattern(QStringLiteral("^[0-9]+$"));
  return pattern;
}

const QRegularExpression& stamps() {
  static const QRegularExpression pattern(QStringLiteral("^([0-9]{10,}_)+"));
  return pattern;
}

QString prefix(const QString& kind) {
  if (kind == QLatin1String("video")) return QStringLiteral("VID");
  if (kind == QLatin1String("audio")) return QStringLiteral("REC");
  return QStringLiteral("IMG");
}

QString defaultExtension(const QString& kind) {
  if (kind == QLatin1String("video")) return QStringLiteral("mp4");
  if (kind == QLatin1String("audio")) return QStringLiteral("m4a");
  return QStringLiteral("jpg");
}

// Pads with a zero, so 7 becomes "07" and stamps of four-digit years sort by time as text.
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QString MediaNames::clean(const QString& name, const QString& kind, std::optional<QDateTime> at) {
  QString last = name.mid(qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
  // "1712345678_20240102.jpg" loses its first run only, as eight digits are too few; the stem
  // "20240102" is then all digits and gets a generated name.
  const QRegularExpressionMatch leading = stamps().match(last);
  if (leading.hasMatch()) last = last.mid(leading.capturedLength());

  const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
  // A dot at index 0 starts no extension: ".png" is all stem and, as a photo, becomes ".png.jpg".
  const QString stem = dot >= 1 ? last.left(dot) : last;
  QString extension = dot >= 1 ? last.mid(dot + 1) : QString();
  if (extension.isEmpty()) extension = defaultExtension(kind);

  if (!stem.isEmpty() && !onlyNumber().match(stem).hasMatch()) return stem + QLatin1Char('.') + extension;
  return prefix(kind) + QLatin1Char('_') + stamp(at.value_or(Clock::now())) + QLatin1Char('.') + extension;
}

QString MediaNames::stamp(const QDateTime& time) {
  const QDate date = time.date();
  const QTime clock = time.time();
  return QString::number(date.year()) + twoDigits(date.month()) + twoDigits(date.day()) + QLatin1Char('_') +
         twoDigits(clock.hour()) + twoDigits(clock.minute()) + twoDigits(clock.second());
}

QString MediaNames::free(const QString& name, const std::function<bool(const QString&)>& taken) {
  if (!taken(name)) return name;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot >= 1 ? name.left(dot) : name;
  const QString extension = dot >= 1 ? name.mid(dot) : QString();
  // Counting starts at 2 because the plain name is the first copy. The loop ends only when `taken`
  // answers false.
  for (qint64 n = 2;; ++n) {
    const QString candidate = stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + extension;
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace kelvo
