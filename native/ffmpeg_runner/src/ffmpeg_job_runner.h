// The FFmpeg job runner itself, for the registration entry and for tests
// that make a real runner directly.
#pragma once

#include "kelvo/ffmpeg_runner/ffmpeg_runner_service.h"

#include <chrono>
#include <memory>

namespace kelvo {

// A runner whose answers arrive on the application thread. Its processes run on
// two threads of its own: one for FFmpeg jobs, one for probes. A probe that
// takes longer than `probeTimeout` is stuck: it is ended and answers why.
KELVO_SERVICE_EXPORT std::unique_ptr<FfmpegJobRunner> makeFfmpegJobRunner(
    std::chrono::milliseconds probeTimeout = std::chrono::seconds(60));

}  // namespace kelvo
