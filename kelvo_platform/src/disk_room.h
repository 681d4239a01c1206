// Whether a disk has room left for what is written to it.
#pragma once

#include <QFileInfo>
#include <QStorageInfo>
#include <QString>

namespace kelvo {

// Whether the disk that holds `path` (a file, made or not, or a folder) has
// less than a buffer's room left: a write there that failed or stopped
// short did so because the disk is full. A system writes what fits and
// only a later write says why, so the room left is what tells.
inline bool diskNearlyFull(const QString& path) {
  const QFileInfo info(path);
  const QStorageInfo disk(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
  return disk.isValid() && disk.bytesAvailable() < (1 << 20);
}

}  // namespace kelvo
