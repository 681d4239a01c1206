/*
 * Creates the inference service and publishes it, giving up the unique_ptr's ownership on the way.
 */
#include "onnx_runtime_service_impl.h"

void KelvoOnnxRuntimeRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::OnnxRuntimeService>(registrar, kelvo::makeOnnxRuntimeService().release());
}
