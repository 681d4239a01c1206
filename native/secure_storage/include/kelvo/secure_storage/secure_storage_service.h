// What the application sees of the secure storage service.
// Registered with the engine like every service; the application never calls it.
#pragma once

#include "kelvo_secure_storage_plugin.h"

namespace kelvo {

class SecureStorage {
 public:
  static constexpr const char* kRegistrarName = KELVO_SECURE_STORAGE_REGISTRAR_NAME;
  virtual ~SecureStorage() = default;
};

}  // namespace kelvo
