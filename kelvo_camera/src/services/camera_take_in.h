// Moving a file the camera service wrote into the temporary "camera"
// folder under the current time in microseconds.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace kelvo {

// The temporary "camera" folder (not made).
QString captureFolder();

// Moves `path` to the capture folder as "<microseconds>.<extension>" and
// answers the new path: a rename, else a copy and the source deleted (a
// failing delete is logged). Throws std::runtime_error when the folder
// cannot be made or the copy fails; the source then stays.
QCoro::Task<QString> takeIn(QString path, QString extension);

}  // namespace kelvo
