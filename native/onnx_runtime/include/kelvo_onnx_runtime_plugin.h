/* The registration entry of the ONNX Runtime inference service: the one symbol the host uses. */
#ifndef KELVO_ONNX_RUNTIME_PLUGIN_H_
#define KELVO_ONNX_RUNTIME_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_ONNX_RUNTIME_REGISTRAR_NAME "kelvo.onnx_runtime"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoOnnxRuntimeRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
