// The one home of the interface's signals, vtable and type information:
// the service library and the application each link it once.
#include "kelvo/camera/camera_service.h"

namespace kelvo {

CameraException::~CameraException() = default;
CameraService::~CameraService() = default;

}  // namespace kelvo
