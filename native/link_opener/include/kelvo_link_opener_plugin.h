/* The registration entry of the link opening service: the one symbol the host uses. */
#ifndef KELVO_LINK_OPENER_PLUGIN_H_
#define KELVO_LINK_OPENER_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_LINK_OPENER_REGISTRAR_NAME "kelvo.link_opener"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoLinkOpenerRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
