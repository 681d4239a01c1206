/*
 * Writes FFmpeg concat lists and reads file names back out of them. Single lines are built without
 * an ending; the line feeds and the UTF-8 encoding are added when the lines become bytes. The
 * reader undoes the writer's quoting, so a non-empty path written as a file line comes back
 * unchanged.
 */
#include "services/concat_list.h"

#include "services/camera_media.h"

namespace kelvo {

QString concatFileLine(const QString& path) {
  if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
    throw CameraMediaException(QStringLiteral("A file name holds a line break, so FFmpeg cannot be given it in a list."));
  QString quoted = path;
  // A quote cannot stand inside a quoted part, so it closes the part, adds an escaped quote and
  // opens a new one: it's becomes 'it'\''s'.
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

QStringList concatListFiles(const QByteArray& bytes) {
  static const QString kFile = QStringLiteral("file");
  QStringList files;
  for (const QString& whole : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
    const QString line = whole.trimmed();
    // The keyword needs a blank after it, so "duration" lines, a bare "file" and words such as
    // "files" are skipped.
    if (!line.startsWith(kFile) || line.size() == kFile.size() || !line.at(kFile.size()).isSpace()) continue;
    const QString token = line.mid(kFile.size()).trimmed();
    QString name;
    bool quoted = false;
    for (qsizetype at = 0; at < token.size(); ++at) {
      const QChar c = token.at(at);
      if (c == QLatin1Char('\'')) {
        quoted = !quoted;
      } else if (quoted) {
        name += c;
      } else if (c == QLatin1Char('\\') && at + 1 < token.size()) {
        name += token.at(++at);
      } else if (c.isSpace()) {
        break;
      } else {
        name += c;
      }
    }
    if (!name.isEmpty()) files.append(name);
  }
  return files;
}

}  // namespace kelvo
