/* The registration entry of the secure key-value storage service: the one symbol the host uses. */
#ifndef KELVO_SECURE_STORAGE_PLUGIN_H_
#define KELVO_SECURE_STORAGE_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_SECURE_STORAGE_REGISTRAR_NAME "kelvo.secure_storage"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoSecureStorageRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
