// What the application sees of the camera service.
// Published by its library; it gains its operations when the application first needs them.
#pragma once

#include "kelvo_camera_plugin.h"

namespace kelvo {

class CameraService {
 public:
  static constexpr const char* kRegistrarName = KELVO_CAMERA_REGISTRAR_NAME;
  virtual ~CameraService() = default;
};

}  // namespace kelvo
