// What the application sees of the file dialogs service: the system's
// dialogs to choose a file to open, several files, or a place to save one.
#pragma once

#include "kelvo_file_dialogs_plugin.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace kelvo {

class FileDialogs {
 public:
  static constexpr const char* kRegistrarName = KELVO_FILE_DIALOGS_REGISTRAR_NAME;
  virtual ~FileDialogs() = default;

  // Asks where to save a file, suggesting `suggestedName`; answers the
  // chosen path, or nothing when the user cancels.
  virtual QCoro::Task<std::optional<QString>> saveLocation(QString suggestedName) = 0;
  // The same, offering only the types of `nameFilters` (as "MP4 (*.mp4)")
  // and opening in `folder` (none: where the system chooses). A form
  // without these choices offers the plain dialog.
  virtual QCoro::Task<std::optional<QString>> saveLocationFor(QString suggestedName, QStringList nameFilters,
                                                              QString folder) {
    (void)nameFilters;
    (void)folder;
    auto asking = saveLocation(std::move(suggestedName));
    co_return co_await std::move(asking);
  }
  // Asks for a file to open; `nameFilters` as "Videos (*.mp4 *.mov)", none
  // for any file. Answers the chosen path, or nothing when cancelled.
  virtual QCoro::Task<std::optional<QString>> openLocation(QString title, QStringList nameFilters) = 0;
  // Asks for files to open, as many as the user picks; answers their paths
  // in the dialog's order, an empty list when cancelled. A form without a
  // several-files dialog offers the one-file dialog.
  virtual QCoro::Task<QStringList> openLocations(QString title, QStringList nameFilters) {
    auto asking = openLocation(std::move(title), std::move(nameFilters));
    const std::optional<QString> path = co_await std::move(asking);
    co_return path ? QStringList{*path} : QStringList();
  }
};

}  // namespace kelvo
