#include "kelvo/ffmpeg_runner/ffmpeg_runner_service.h"

namespace {
class Implementation final : public kelvo::FfmpegJobRunner {};
}  // namespace

void KelvoFfmpegRunnerRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::FfmpegJobRunner>(registrar, new Implementation());
}
