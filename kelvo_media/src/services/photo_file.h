// Reading a photo's file whole, for an editor or the photo search: only a
// plain file no larger than any picture the program works with is read,
// and its size is checked before a byte of it is.
#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo {

// No picture file larger than this is read (far above any camera's photo).
inline constexpr qint64 kPictureBytesLimit = 256LL * 1024 * 1024;

// What the photo is read for, as the refusal of a large one says.
enum class PhotoUse { edit, copy };

// The bytes of the photo at `path`. Blocks: call it on a worker. Throws a
// CameraMediaException saying why: "The photo is gone.", "The photo is too
// large to edit (more than 256 MB)." ("to copy" for a copy), "This is not
// a photo file." (a folder, a pipe, a device) or "The photo could not be
// read.".
QByteArray readPhotoFile(const QString& path, PhotoUse use = PhotoUse::edit);

}  // namespace kelvo
