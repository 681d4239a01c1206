#include "ffmpeg_camera_service.h"
#include "kelvo/camera/camera_service.h"

void KelvoCameraRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::CameraService>(registrar, new kelvo::camera::FfmpegCameraService());
}
