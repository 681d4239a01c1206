// What the application sees of the file dialogs service: the system's
// dialogs to choose a file to open or a place to save one.
#pragma once

#include "kelvo_file_dialogs_plugin.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

class FileDialogs {
 public:
  static constexpr const char* kRegistrarName = KELVO_FILE_DIALOGS_REGISTRAR_NAME;
  virtual ~FileDialogs() = default;

  // Asks where to save a file, suggesting `suggestedName`; answers the
  // chosen path, or nothing when the user cancels.
  virtual QCoro::Task<std::optional<QString>> saveLocation(QString suggestedName) = 0;
  // Asks for a file to open; `nameFilters` as "Videos (*.mp4 *.mov)", none
  // for any file. Answers the chosen path, or nothing when cancelled.
  virtual QCoro::Task<std::optional<QString>> openLocation(QString title, QStringList nameFilters) = 0;
};

}  // namespace kelvo
