/* The registration entry of the camera capture service: the one symbol the host uses. */
#ifndef KELVO_CAMERA_PLUGIN_H_
#define KELVO_CAMERA_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_CAMERA_REGISTRAR_NAME "kelvo.camera"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoCameraRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
