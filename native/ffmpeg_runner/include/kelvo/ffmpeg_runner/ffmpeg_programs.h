// Where the FFmpeg programs are: next to the program first, then on the
// search path. The runner starts what this finds; the application asks the
// same question when it needs to know whether FFmpeg is there at all.
#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

namespace kelvo {

// The full path of the program `name` ("ffmpeg", "ffprobe"), or the empty
// text when it is nowhere to be found.
inline QString findFfmpegProgram(const QString& name) {
#if defined(Q_OS_WIN)
  const QString file = name + QStringLiteral(".exe");
#else
  const QString& file = name;
#endif
  if (QCoreApplication::instance() != nullptr) {
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') + file);
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
  }
  return QStandardPaths::findExecutable(name);
}

}  // namespace kelvo
