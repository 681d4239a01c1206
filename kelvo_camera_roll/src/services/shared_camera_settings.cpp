/*
 * Both coroutines finish without awaiting anything, and the text that publishing encodes is thrown
 * away at once.
 */
#include "services/shared_camera_settings.h"

namespace kelvo {

QCoro::Task<std::optional<SharedSnapshot>> SharedCameraSettings::newest() { co_return std::nullopt; }

QCoro::Task<void> SharedCameraSettings::publish(std::int64_t at, Json settings) {
  if (at > 0) (void)settings.dump();
  co_return;
}

}  // namespace kelvo
