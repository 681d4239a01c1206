// The inference service itself, for the registration entry and for tests
// that make a real service directly.
#pragma once

#include "kelvo/onnx_runtime/onnx_runtime_service.h"

#include <memory>

namespace kelvo {

// A service whose loads and runs happen on a thread pool of its own.
KELVO_SERVICE_EXPORT std::unique_ptr<OnnxRuntimeService> makeOnnxRuntimeService();

}  // namespace kelvo
