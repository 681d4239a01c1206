// What the application sees of the zstd service.
// Published by its library; it gains its operations when the application first needs them.
#pragma once

#include "kelvo_zstd_plugin.h"

namespace kelvo {

class ZstdService {
 public:
  static constexpr const char* kRegistrarName = KELVO_ZSTD_REGISTRAR_NAME;
  virtual ~ZstdService() = default;
};

}  // namespace kelvo
