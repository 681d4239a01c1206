/* The registration entry of the audio playback service: the one symbol the host uses. */
#ifndef KELVO_AUDIO_PLAYBACK_PLUGIN_H_
#define KELVO_AUDIO_PLAYBACK_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_AUDIO_PLAYBACK_REGISTRAR_NAME "kelvo.audio_playback"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoAudioPlaybackRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
