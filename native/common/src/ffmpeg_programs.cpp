/*
 * Looks for an executable file in the application's own directory and falls back to Qt's search of
 * PATH.
 */
#include "kelvo/native/ffmpeg_programs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelvo {

QString findFfmpegProgram(const QString& name) {
#if defined(Q_OS_WIN)
  const QString file = name + QStringLiteral(".exe");
#else
  const QString& file = name;
#endif
  // applicationDirPath() needs an application object; without one only PATH is searched.
  if (QCoreApplication::instance() != nullptr) {
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') + file);
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
  }
  return QStandardPaths::findExecutable(name);
}

}  // namespace kelvo
