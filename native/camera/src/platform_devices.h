// The platform's own half of the device listing: V4L2 nodes on Linux,
// DirectShow devices on Windows.
#pragma once

#include "camera_devices.h"

namespace kelvo::camera {

// The cameras the platform lists, in its order; names may repeat.
QList<CameraDescription> platformCameras();

// The ways to open the desktop's sound input, best first.
QList<InputSpec> platformMicrophones();

}  // namespace kelvo::camera
