// Shows a file in its folder: on Windows explorer.exe with "/select," and
// the path; elsewhere the desktop's file manager with the file selected
// (its FileManager1 interface on the session bus), else the folder opened
// with its default handler. Throws std::runtime_error when nothing could
// be started.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace kelvo {

QCoro::Task<void> showInFolder(QString path);

}  // namespace kelvo
