// Where the camera roll's files lie and what they are called: the camera
// folder "Kelvo Norra" in the user's Pictures folder (Documents when it
// cannot be made), dated names such as "Kelvo 2024-05-01 10.20.30.jpg",
// and the listing of a folder's media files.
//
// Paths are joined with the platform's separator and compared as the file
// system compares them (case counts here).
#pragma once

#include "services/camera_item.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace kelvo {

class CameraFolder {
 public:
  CameraFolder() = delete;

  static inline const QString kFolderName = QStringLiteral("Kelvo Norra");

  // The camera folder. With `create` it is made when missing, falling back
  // to "Kelvo Norra" in Documents when it cannot be made; that failing
  // too throws std::runtime_error.
  static QCoro::Task<QString> windows(bool create = false);
  // The same, blocking (for worker threads).
  static QString windowsNow(bool create = false);
  // The folder sounds are kept in when no sound folder is set:
  // "camera_roll" in Documents (not made).
  static QString defaultSoundFolder();

  // "Kelvo 2024-05-01 10.20.30.jpg" from the calendar fields of `time`.
  static QString datedName(const QDateTime& time, const QString& extension);
  // The full path of the first free dated name in `folder`: the dated name,
  // else with " (2)", " (3)" ... before the extension. Blocks.
  static QString freeName(const QString& folder, const QString& extension, const QDateTime& time);

  // The media files directly in `folder` (links are not followed), as new
  // items newest first, taken at their last change. A folder that cannot
  // be read is logged and gives what was read before. Blocks.
  static std::vector<CameraItem> list(const QString& folder);

  // Whether anything (a dangling link too) is at `path`.
  static bool occupied(const QString& path);
  // `path` as the file system compares paths: unchanged here, lower case
  // where the file system ignores case.
  static QString pathKey(const QString& path);
  static bool samePath(const QString& a, const QString& b) { return pathKey(a) == pathKey(b); }
  // Everything before the last separator of `path` ("" when it has none).
  static QString folderOf(const QString& path);
};

}  // namespace kelvo
