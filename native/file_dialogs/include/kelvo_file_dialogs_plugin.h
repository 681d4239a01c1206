/* The registration entry of the file open and save dialog service: the one symbol the host uses. */
#ifndef KELVO_FILE_DIALOGS_PLUGIN_H_
#define KELVO_FILE_DIALOGS_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_FILE_DIALOGS_REGISTRAR_NAME "kelvo.file_dialogs"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoFileDialogsRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
