// What the application sees of the image clipboard service.
// Published by its library; it gains its operations when the application first needs them.
#pragma once

#include "kelvo_image_clipboard_plugin.h"

namespace kelvo {

class ImageClipboardService {
 public:
  static constexpr const char* kRegistrarName = KELVO_IMAGE_CLIPBOARD_REGISTRAR_NAME;
  virtual ~ImageClipboardService() = default;
};

}  // namespace kelvo
