/* The registration entry of the audio recording service: the one symbol the host uses. */
#ifndef KELVO_AUDIO_RECORDER_PLUGIN_H_
#define KELVO_AUDIO_RECORDER_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_AUDIO_RECORDER_REGISTRAR_NAME "kelvo.audio_recorder"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoAudioRecorderRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
