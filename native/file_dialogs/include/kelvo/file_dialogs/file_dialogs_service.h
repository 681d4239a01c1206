// What the application sees of the file dialogs service.
// Published by its library; it gains its operations when the application first needs them.
#pragma once

#include "kelvo_file_dialogs_plugin.h"

namespace kelvo {

class FileDialogs {
 public:
  static constexpr const char* kRegistrarName = KELVO_FILE_DIALOGS_REGISTRAR_NAME;
  virtual ~FileDialogs() = default;
};

}  // namespace kelvo
