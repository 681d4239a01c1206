// The platform-bound half of camera media: keeping the bytes of an edited
// photo as a file of its own.
#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kelvo {

// Writes `bytes` to a new file in the "camera" folder of the temporary
// folder, named by the current time in whole milliseconds and ".jpg", flushed
// to the disk, and answers its absolute path; the caller owns the file.
// Throws std::runtime_error when the folder or the file cannot be written.
QCoro::Task<QString> keepPhoto(QByteArray bytes);

}  // namespace kelvo
