/* The registration entry of the FFmpeg job runner service: the one symbol the host uses. */
#ifndef KELVO_FFMPEG_RUNNER_PLUGIN_H_
#define KELVO_FFMPEG_RUNNER_PLUGIN_H_

#include "kelvo_engine_plugin.h"

/* The name the service publishes itself under. */
#define KELVO_FFMPEG_RUNNER_REGISTRAR_NAME "kelvo.ffmpeg_runner"

#ifdef __cplusplus
extern "C" {
#endif

KELVO_SERVICE_EXPORT void KelvoFfmpegRunnerRegisterWithRegistrar(KelvoRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
