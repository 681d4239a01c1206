/*
 * Joins size and change time: 1200 bytes changed at 5000 ms give "1200_5000".
 */
#include "file_stamp.h"

#include <QDateTime>

namespace kelvo {

QString fileStamp(const QFileInfo& file) {
  return QStringLiteral("%1_%2").arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch());
}

}  // namespace kelvo
