#include "kelvo/onnx_runtime/onnx_runtime_service.h"

namespace {
class Implementation final : public kelvo::OnnxRuntimeService {};
}  // namespace

void KelvoOnnxRuntimeRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::OnnxRuntimeService>(registrar, new Implementation());
}
