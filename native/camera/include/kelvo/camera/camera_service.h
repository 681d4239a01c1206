// What the application sees of the camera capture service.
//
// The service lists the PC's cameras, opens one per call to createCamera and
// runs its capture (preview, photos, recordings) on the service's own
// threads. Every task answers, and every signal arrives, on the thread that
// made the service (the application thread).
//
// The order of use: availableCameras, createCamera (answers the camera id),
// connect to cameraInitialized, initializeCamera, then takePicture or
// startVideoRecording / stopVideoRecording, and dispose at the end. Files
// the service writes lie in the temporary folder and belong to the caller.
//
// With the environment variable KELVO_CAMERA_SYNTHETIC set to "1", the list
// holds one "Synthetic camera" (a moving test picture and a tone) that runs
// through the same capture path as a webcam; set to "nomicrophone", its
// microphone cannot be opened; set to "unplugs", its pictures stop after
// two seconds.
#pragma once

#include "kelvo_camera_plugin.h"
#include "kelvo/engine/sentence_error.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace kelvo {

// One camera of the list: what to show and what to open.
struct CameraDescription {
  QString name;    // the display name, unique within one list
  QString device;  // the service's own name of the device
};

// The picture size asked of a camera; a camera that cannot give it gives
// the nearest size it has.
enum class ResolutionPreset {
  low,        // 320x240
  medium,     // 640x480
  high,       // 1280x720
  veryHigh,   // 1920x1080
  ultraHigh,  // 3840x2160
  max,        // the camera's own default size
};

// What went wrong, for callers that tell failures apart.
enum class CameraError {
  noSuchCamera,           // the device is gone, or the camera id is unknown
  cameraBusy,             // another program (or camera) is using it
  microphoneUnavailable,  // creation with sound: the microphone cannot be opened
  timedOut,               // the device did not answer in time
  wrongState,             // not initialised, already recording, not recording
  failed,                 // anything else (codec, disk)
};

// The failure of a camera operation; what() is a finished message to show.
class CameraException : public SentenceError {
 public:
  CameraException(CameraError error, const QString& message) : SentenceError(message), error_(error) {}
  ~CameraException() override;
  CameraError error() const { return error_; }

 private:
  CameraError error_;
};

class CameraService : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kRegistrarName = KELVO_CAMERA_REGISTRAR_NAME;
  ~CameraService() override;

  // The cameras there are now; an empty list when there is none.
  virtual QCoro::Task<QList<CameraDescription>> availableCameras() = 0;

  // Opens the camera of `camera` with the picture size of `preset`, and its
  // microphone when `enableAudio` is true; answers the new camera's id.
  // Fails with microphoneUnavailable when the picture opens and the sound
  // does not (nothing stays open then).
  virtual QCoro::Task<int> createCamera(CameraDescription camera, ResolutionPreset preset, bool enableAudio) = 0;

  // Starts the capture; cameraInitialized follows with the first picture.
  virtual QCoro::Task<> initializeCamera(int cameraId) = 0;

  // Writes the newest picture at the camera's full size as a JPEG file and
  // answers its path.
  virtual QCoro::Task<QString> takePicture(int cameraId) = 0;

  // Starts writing an MP4 file (H.264 or MPEG-4 video, AAC sound when the
  // camera has sound) at `path`, or under a fresh name in the temporary
  // folder when `path` is empty. The file is written in fragments of about
  // a second, so a crash keeps what was recorded up to the last fragment.
  virtual QCoro::Task<> startVideoRecording(int cameraId, QString path = QString()) = 0;

  // Finishes the recording and answers the path of its file.
  virtual QCoro::Task<QString> stopVideoRecording(int cameraId) = 0;

  // Stops the camera (finishing a running recording, whose file stays in
  // the temporary folder) and forgets the id. An unknown id does nothing.
  virtual QCoro::Task<> dispose(int cameraId) = 0;

  // A widget showing the live preview of the camera, fitted with its
  // aspect kept and centred on black; it shows nothing once the camera is
  // disposed. The caller owns it.
  virtual QWidget* createPreview(int cameraId, QWidget* parent = nullptr) = 0;

 signals:
  // The camera delivers pictures; the preview picture's size.
  void cameraInitialized(int cameraId, double previewWidth, double previewHeight);
  // The camera stopped delivering (unplugged, taken away); a running
  // recording keeps what it has until stopVideoRecording or dispose.
  void cameraError(int cameraId, QString message);
  // Writing the running recording failed (a full disk): it takes nothing
  // more, its file keeps what was written, and stopVideoRecording then
  // fails with the reason.
  void recordingFailed(int cameraId, QString message);
};

}  // namespace kelvo
