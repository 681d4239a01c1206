/* The registration entry of the zstd library service: the one symbol the host uses. */
#ifndef KELVO_ZSTD_PLUGIN_H_
#define KELVO_ZSTD_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_ZSTD_REGISTRAR_NAME "kelvo.zstd"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoZstdRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
