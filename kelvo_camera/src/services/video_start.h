// How a recording starts when the capture screen opens in video mode.
#pragma once

namespace kelvo {

enum class VideoStart {
  onTap,      // only the shutter starts it
  now,        // as soon as the camera is open
  countdown,  // after a 3-2-1 countdown the user can stop
};

}  // namespace kelvo
