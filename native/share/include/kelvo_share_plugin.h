/* The registration entry of the file sharing service: the one symbol the host uses. */
#ifndef KELVO_SHARE_PLUGIN_H_
#define KELVO_SHARE_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_SHARE_REGISTRAR_NAME "kelvo.share"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoShareRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
