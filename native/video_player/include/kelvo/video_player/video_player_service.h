// What the application sees of the video player service.
// Published by its library; it gains its operations when the application first needs them.
#pragma once

#include "kelvo_video_player_plugin.h"

namespace kelvo {

class VideoPlaybackService {
 public:
  static constexpr const char* kRegistrarName = KELVO_VIDEO_PLAYER_REGISTRAR_NAME;
  virtual ~VideoPlaybackService() = default;
};

}  // namespace kelvo
