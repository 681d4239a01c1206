// What the application sees of the audio recorder service.
// Published by its library; it gains its operations when the application first needs them.
#pragma once

#include "kelvo_audio_recorder_plugin.h"

namespace kelvo {

class AudioRecorderService {
 public:
  static constexpr const char* kRegistrarName = KELVO_AUDIO_RECORDER_REGISTRAR_NAME;
  virtual ~AudioRecorderService() = default;
};

}  // namespace kelvo
