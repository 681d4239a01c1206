#include "services/photo_file.h"

#include "services/camera_media.h"

#include <QFile>
#include <QFileInfo>

namespace kelvo {
namespace {

[[noreturn]] void unreadable(const QFile& file) {
  throw CameraMediaException(QStringLiteral("The photo could not be read."),
                             (file.fileName() + QStringLiteral(": ") + file.errorString()).toStdString());
}

}  // namespace

QByteArray readPhotoFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) throw CameraMediaException(QStringLiteral("The photo is gone."));
  // A pipe or a device would block or never end: only a plain file is opened.
  if (!info.isFile()) throw CameraMediaException(QStringLiteral("This is not a photo file."));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (!QFileInfo::exists(path)) throw CameraMediaException(QStringLiteral("The photo is gone."));
    unreadable(file);
  }
  // The size of the file opened, so one swapped in meanwhile is judged
  // too; a file that grows meanwhile is read up to the size it had.
  const qint64 size = file.size();
  if (size > kPictureBytesLimit)
    throw CameraMediaException(QStringLiteral("The photo is too large to edit (more than 256 MB)."));
  QByteArray bytes = file.read(size);
  if (file.error() != QFileDevice::NoError) unreadable(file);
  return bytes;
}

}  // namespace kelvo
