// The camera service as the registration entry publishes it (the deferred
// stand-in that loads the FFmpeg capture at first use), for tests and
// benchmarks that make their own.
#pragma once

#include "kelvo/camera/camera_service.h"

#include <memory>

namespace kelvo::camera {

KELVO_SERVICE_EXPORT std::unique_ptr<CameraService> makeCameraService();

}  // namespace kelvo::camera
