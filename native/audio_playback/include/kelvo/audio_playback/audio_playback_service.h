// What the application sees of the audio playback service.
// Published by its library; it gains its operations when the application first needs them.
#pragma once

#include "kelvo_audio_playback_plugin.h"

namespace kelvo {

class AudioPlaybackService {
 public:
  static constexpr const char* kRegistrarName = KELVO_AUDIO_PLAYBACK_REGISTRAR_NAME;
  virtual ~AudioPlaybackService() = default;
};

}  // namespace kelvo
