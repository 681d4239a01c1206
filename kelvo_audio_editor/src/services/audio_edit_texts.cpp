/*
 * Turns the editor's numbers into short labels and computes its zoom window and preview pitch
 * value. The functions are pure and keep no state between calls beyond one constant pattern.
 * soundOutputSummary() joins the speed and pitch labels, so a change to either shows up there too.
 */
#include "services/audio_edit_texts.h"

#include "services/audio_pitch.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kelvo {

QString soundTime(double ms) {
  // Rounding comes before the split into parts, so 59 999.6 ms carries over to 1:00.0; negative
  // times show as 0:00.0.
  const std::int64_t whole = std::max<std::int64_t>(std::llround(ms), 0);
  return QStringLiteral("%1:%2.%3")
      .arg(whole / 60000)
      .arg(whole / 1000 % 60, 2, 10, QLatin1Char('0'))
      .arg(whole % 1000 / 100);
}

QString soundSpeedLabel(double speed) {
  // Two decimals are present whenever this runs, which shields zeros of the whole part: 10.00
  // loses ".00" and stays 10, 1.50 loses one zero.
  static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
  QString text = QString::number(speed, 'f', 2);
  const QRegularExpressionMatch match = trailing.match(text);
  if (match.hasMatch()) text.remove(match.capturedStart(), match.capturedLength());
  return text + QChar(0x00D7);
}

QString soundPitchLabel(double semitones) {
  const auto n = std::lround(semitones);
  if (n == 0) return QStringLiteral("As recorded");
  const QString sign = n > 0 ? QStringLiteral("+") : QString(QChar(0x2212));
  const long count = std::labs(n);
  return sign + QString::number(count) + QStringLiteral(" semitone") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString soundDbLabel(double db) {
  const auto n = std::lround(db);
  return (n > 0 ? QStringLiteral("+") : QString()) + QString::number(n) + QStringLiteral(" dB");
}

QString soundOutputSummary(double volume, double speed, double semitones) {
  const QString dot = QStringLiteral(" \u00B7 ");
  return QString::number(std::lround(volume * 100)) + QStringLiteral("%") + dot + soundSpeedLabel(speed) + dot +
         soundPitchLabel(semitones);
}

std::pair<std::int64_t, std::int64_t> zoomedView(std::pair<std::int64_t, std::int64_t> view, double factor,
                                                 std::int64_t length) {
  const std::int64_t width = view.second - view.first;
  // The window gets no narrower than 200 ms, or than the whole sound if that is shorter.
  const std::int64_t w = std::clamp<std::int64_t>(std::llround(double(width) * factor), std::min<std::int64_t>(length, 200),
                                                  std::max<std::int64_t>(length, 1));
  // At an edge the window shifts instead of shrinking: 0..1000 doubled in a sound of 10 000 would
  // start at -500, so it becomes 0..2000.
  const std::int64_t start =
      std::clamp<std::int64_t>(view.first + width / 2 - w / 2, 0, std::max<std::int64_t>(length - w, 0));
  return {start, start + w};
}

double previewPitchFilter(bool keepPitch, double semitones, double speed) {
  // Dividing by speed takes out the shift that playback adds: an export factor of 1 at speed 2
  // gives 0.5.
  return std::clamp(audioExportPitchFactor(keepPitch, semitones, speed) / speed, 0.25, 4.0);
}

}  // namespace kelvo
