/*
 * Makes the FFmpeg job runner and hands its ownership to publishService.
 */
#include "ffmpeg_job_runner.h"

void KelvoFfmpegRunnerRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::FfmpegJobRunner>(registrar, kelvo::makeFfmpegJobRunner().release());
}
