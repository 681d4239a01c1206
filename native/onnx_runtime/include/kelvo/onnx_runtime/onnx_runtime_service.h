// What the application sees of the onnx runtime service.
// Published by its library; it gains its operations when the application first needs them.
#pragma once

#include "kelvo_onnx_runtime_plugin.h"

namespace kelvo {

class OnnxRuntimeService {
 public:
  static constexpr const char* kRegistrarName = KELVO_ONNX_RUNTIME_REGISTRAR_NAME;
  virtual ~OnnxRuntimeService() = default;
};

}  // namespace kelvo
