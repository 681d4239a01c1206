/*
 * Replaces a file's content by way of a sibling ".part" file. The order carries the guarantee:
 * write, flush, sync to disk, close, and only then rename.
 */
#include "services/part_file.h"

#include <QFile>

#include <cstdio>
#include <stdexcept>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kelvo {

void writeThroughPart(const QString& path, const QByteArray& bytes) {
  const QString part = path + QStringLiteral(".part");
  QFile file(part);
  // Always throws, so no step after a failed one runs. The reason is passed in already built,
  // before close() can reset the file's error.
  const auto fail = [&](const QString& why) {
    file.close();
    QFile::remove(part);
    throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, why).toStdString());
  };
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(file.errorString());
  if (file.write(bytes) != bytes.size() || !file.flush()) fail(file.errorString());
#if defined(Q_OS_WIN)
  if (_commit(file.handle()) != 0) fail(QStringLiteral("it could not be flushed to disk"));
#else
  if (::fsync(file.handle()) != 0) fail(QStringLiteral("it could not be flushed to disk"));
#endif
  file.close();
  // std::rename replaces the target in one step where the platform can.
  if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
    // Some platforms refuse to rename onto an existing file, and QFile::rename never overwrites,
    // so the old target has to go first.
    QFile::remove(path);
    if (!QFile::rename(part, path)) fail(QStringLiteral("the finished file could not take its name"));
  }
}

}  // namespace kelvo
