// What the application sees of the share service.
// Published by its library; it gains its operations when the application first needs them.
#pragma once

#include "kelvo_share_plugin.h"

namespace kelvo {

class ShareService {
 public:
  static constexpr const char* kRegistrarName = KELVO_SHARE_REGISTRAR_NAME;
  virtual ~ShareService() = default;
};

}  // namespace kelvo
