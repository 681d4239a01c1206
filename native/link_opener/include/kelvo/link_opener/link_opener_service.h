// What the application sees of the link opener service.
// Published by its library; it gains its operations when the application first needs them.
#pragma once

#include "kelvo_link_opener_plugin.h"

namespace kelvo {

class LinkOpener {
 public:
  static constexpr const char* kRegistrarName = KELVO_LINK_OPENER_REGISTRAR_NAME;
  virtual ~LinkOpener() = default;
};

}  // namespace kelvo
