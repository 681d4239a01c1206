// What a rescan of the camera roll finds on disk: the listed items whose
// file is there, those whose folder cannot be reached, and the new files
// in the listed folders. Blocking, for worker threads.
#pragma once

#include "services/camera_item.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <utility>
#include <vector>

namespace kelvo {

struct RollScan {
  std::vector<CameraItem> shown;        // listed items whose file is there
  std::vector<CameraItem> unreachable;  // items whose folder is missing, or that may not be shown
  std::vector<CameraItem> found;        // new files in the listed folders
  bool changed = false;

  // Checks `listed` (the first `shownBefore` of them shown now) and lists
  // `folders` (the camera folder and the default sound folder flagged true,
  // where every media file is taken in; elsewhere only files of the
  // program's dated names).
  static RollScan of(std::vector<CameraItem> listed, std::size_t shownBefore,
                     std::vector<std::pair<QString, bool>> folders, const QStringList& rollFolders);

  // The camera folder, then the default sound folder and each set folder
  // that exists and is not listed yet. The roll's own two folders give
  // every media file they hold: the sounds it keeps in `sound` have names
  // of their own, not dated ones.
  static std::vector<std::pair<QString, bool>> foldersToList(const QString& camera, const QString& sound,
                                                             const QStringList& set);
};

}  // namespace kelvo
