/* The registration entry of the screen brightness service: the one symbol the host uses. */
#ifndef KELVO_SCREEN_BRIGHTNESS_PLUGIN_H_
#define KELVO_SCREEN_BRIGHTNESS_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_SCREEN_BRIGHTNESS_REGISTRAR_NAME "kelvo.screen_brightness"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoScreenBrightnessRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
