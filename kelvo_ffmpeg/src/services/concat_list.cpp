#include "services/concat_list.h"

#include "services/camera_media.h"

namespace kelvo {

QString concatFileLine(const QString& path) {
  if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
    throw CameraMediaException(QStringLiteral("A file name holds a line break, so FFmpeg cannot be given it in a list."));
  QString quoted = path;
  quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
  return QStringLiteral("file '") + quoted + QLatin1Char('\'');
}

QString concatDurationLine(Duration duration) { return QStringLiteral("duration ") + secondsText(duration); }

QByteArray concatListBytes(const QStringList& lines) {
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toUtf8() + '\n';
  return bytes;
}

QByteArray concatListOfFiles(const QStringList& paths) {
  QStringList lines;
  for (const QString& path : paths) lines.append(concatFileLine(path));
  return concatListBytes(lines);
}

}  // namespace kelvo
