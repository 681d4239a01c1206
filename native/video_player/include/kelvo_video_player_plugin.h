/* The registration entry of the video playback service: the one symbol the host uses. */
#ifndef KELVO_VIDEO_PLAYER_PLUGIN_H_
#define KELVO_VIDEO_PLAYER_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_VIDEO_PLAYER_REGISTRAR_NAME "kelvo.video_player"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoVideoPlayerRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
