// The camera service as the engine publishes it: a stand-in that loads the
// capture itself (the FFmpeg service, with the couple of hundred libraries
// FFmpeg's device, filter and codec libraries bring) only when a camera is
// first asked for, on a thread of its own, and then hands every call on to
// it. The program's start, and its first frame, do not wait for those
// libraries.
#pragma once

#include "kelvo/camera/camera_service.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo::camera {

class DeferredCameraService final : public CameraService {
  Q_OBJECT
 public:
  DeferredCameraService();
  ~DeferredCameraService() override;

  QCoro::Task<QList<CameraDescription>> availableCameras() override;
  QCoro::Task<int> createCamera(CameraDescription camera, ResolutionPreset preset, bool enableAudio) override;
  QCoro::Task<> initializeCamera(int cameraId) override;
  QCoro::Task<QString> takePicture(int cameraId) override;
  QCoro::Task<> startVideoRecording(int cameraId, QString path = QString()) override;
  QCoro::Task<QString> stopVideoRecording(int cameraId) override;
  QCoro::Task<> dispose(int cameraId) override;
  QWidget* createPreview(int cameraId, QWidget* parent = nullptr) override;

  // What loading the capture library gives: its service maker, or why not.
  struct Loaded {
    std::function<CameraService*()> make;
    QString problem;
  };

 private:
  // The capture service, loaded on first use; throws CameraException when
  // its library cannot be loaded.
  QCoro::Task<CameraService*> capture();
  // Calls `call` on the capture, once it is loaded.
  template <class Result, class... Parameters, class... Arguments>
  QCoro::Task<Result> forward(QCoro::Task<Result> (CameraService::*call)(Parameters...), Arguments... arguments);

  std::unique_ptr<CameraService> capture_;
  std::optional<QFuture<Loaded>> loading_;
};

}  // namespace kelvo::camera
