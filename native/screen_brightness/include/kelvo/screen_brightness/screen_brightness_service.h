// What the application sees of the screen brightness service.
// Registered with the engine like every service; the application never calls it.
#pragma once

#include "kelvo_screen_brightness_plugin.h"

namespace kelvo {

class ScreenBrightness {
 public:
  static constexpr const char* kRegistrarName = KELVO_SCREEN_BRIGHTNESS_REGISTRAR_NAME;
  virtual ~ScreenBrightness() = default;
};

}  // namespace kelvo
