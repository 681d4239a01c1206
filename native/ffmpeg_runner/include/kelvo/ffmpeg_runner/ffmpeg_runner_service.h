// What the application sees of the ffmpeg runner service.
// Published by its library; it gains its operations when the application first needs them.
#pragma once

#include "kelvo_ffmpeg_runner_plugin.h"

namespace kelvo {

class FfmpegJobRunner {
 public:
  static constexpr const char* kRegistrarName = KELVO_FFMPEG_RUNNER_REGISTRAR_NAME;
  virtual ~FfmpegJobRunner() = default;
};

}  // namespace kelvo
