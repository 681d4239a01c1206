#include "services/photo_file.h"

#include "services/camera_media.h"

#include "regular_file.h"

namespace kelvo {

QByteArray readPhotoFile(const QString& path, PhotoUse use) {
  // The size of the file opened is checked before a byte is read, so one
  // swapped in meanwhile is judged too; a pipe or a device is never opened
  // as a file, so it can neither block nor go on for ever.
  StoredRead read = readStoredFile(path, kPictureBytesLimit);
  switch (read.status) {
    case JsonReadStatus::ok:
      return std::move(read.bytes);
    case JsonReadStatus::missing:
      throw CameraMediaException(QStringLiteral("The photo is gone."));
    case JsonReadStatus::unreadable:
      if (!read.tooLarge) throw CameraMediaException(QStringLiteral("This is not a photo file."));
      throw CameraMediaException(use == PhotoUse::copy
                                     ? QStringLiteral("The photo is too large to copy (more than 256 MB).")
                                     : QStringLiteral("The photo is too large to edit (more than 256 MB)."));
    case JsonReadStatus::inaccessible:
      break;
  }
  throw CameraMediaException(QStringLiteral("The photo could not be read."), read.error.toStdString());
}

}  // namespace kelvo
