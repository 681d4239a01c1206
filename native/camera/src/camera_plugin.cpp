#include "kelvo/camera/camera_service.h"

namespace {
class Implementation final : public kelvo::CameraService {};
}  // namespace

void KelvoCameraRegisterWithRegistrar(KelvoRegistrarRef registrar) {
  kelvo::publishService<kelvo::CameraService>(registrar, new Implementation());
}
