// The camera service on FFmpeg's device, codec and format libraries.
#pragma once

#include "capture_session.h"
#include "kelvo/camera/camera_service.h"

#include <QMap>
#include <QThreadPool>

#include <memory>

namespace kelvo::camera {

class FfmpegCameraService final : public CameraService {
 public:
  FfmpegCameraService();
  ~FfmpegCameraService() override;  // closes every camera still open

  QCoro::Task<QList<CameraDescription>> availableCameras() override;
  QCoro::Task<int> createCamera(CameraDescription camera, ResolutionPreset preset, bool enableAudio) override;
  QCoro::Task<> initializeCamera(int cameraId) override;
  QCoro::Task<QString> takePicture(int cameraId) override;
  QCoro::Task<> startVideoRecording(int cameraId, QString path = QString()) override;
  QCoro::Task<QString> stopVideoRecording(int cameraId) override;
  QCoro::Task<> dispose(int cameraId) override;
  QWidget* createPreview(int cameraId, QWidget* parent = nullptr) override;

 private:
  struct Camera {
    QString device;
    std::shared_ptr<CaptureSession> session;
    std::shared_ptr<PreviewSource> preview;
  };

  Camera cameraOf(int cameraId) const;  // throws noSuchCamera
  bool deviceInUse(const QString& device) const;
  QCoro::Task<> waitForDevice(QString device);

  QThreadPool pool_;
  QMap<int, Camera> cameras_;   // open cameras by id
  QMap<int, QString> opening_;  // devices being opened, by the id they will get
  int nextId_ = 1;
};

}  // namespace kelvo::camera
