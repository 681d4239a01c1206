// Opens the synthetic camera with sound, starts recording, says
// "recording" on its output and records until it is killed.
#include "make_camera_service.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QCoro::Task<> record(kelvo::CameraService* service) {
  try {
    QList<kelvo::CameraDescription> cameras = co_await service->availableCameras();
    if (cameras.isEmpty()) throw std::runtime_error("no camera");
    auto creating = service->createCamera(cameras.first(), kelvo::ResolutionPreset::veryHigh, true);
    const int id = co_await std::move(creating);
    co_await service->initializeCamera(id);
    co_await service->startVideoRecording(id);  // waits for the first picture
    std::puts("recording");
    std::fflush(stdout);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "camera recorder: %s\n", error.what());
    QCoreApplication::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("KELVO_CAMERA_SYNTHETIC", "1");
  QCoreApplication application(argc, argv);
  auto service = kelvo::camera::makeCameraService();
  QCoro::Task<> recording = record(service.get());
  return application.exec();
}
