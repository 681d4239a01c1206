/* The registration entry of the picture clipboard service: the one symbol the host uses. */
#ifndef KELVO_IMAGE_CLIPBOARD_PLUGIN_H_
#define KELVO_IMAGE_CLIPBOARD_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_IMAGE_CLIPBOARD_REGISTRAR_NAME "kelvo.image_clipboard"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoImageClipboardRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
