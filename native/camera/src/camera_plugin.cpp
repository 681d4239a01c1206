/*
 * Publishes a newly made camera service, giving up its ownership here.
 */
#include "kelvo/camera/camera_service.h"
#include "make_camera_service.h"

void KelvoCameraRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::CameraService>(registrar, kelvo::camera::makeCameraService().release());
}
