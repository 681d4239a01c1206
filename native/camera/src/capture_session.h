// One opened camera: its picture (and sound) inputs, read and decoded on
// the session's own threads, feeding the preview, photos and recordings.
// Every blocking operation here runs on a service thread, never on the
// application thread.
#pragma once

#include "kelvo/camera/camera_service.h"
#include "media_input.h"
#include "preview_source.h"
#include "video_recorder.h"

#include <QSize>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kelvo::camera {

class CaptureSession {
 public:
  // Called on the capture threads.
  struct Events {
    std::function<void(QSize previewSize)> initialized;  // the first picture arrived
    std::function<void(QString message)> failed;        // the camera stopped delivering
    std::function<void(QString message)> recordingFailed;  // writing the recording failed
  };

  // `name` is the camera's display name, which its photos carry.
  CaptureSession(QString device, QString name, ResolutionPreset preset, bool sound,
                 std::shared_ptr<PreviewSource> preview, Events events);
  ~CaptureSession();

  // Opens the picture and, with sound, the microphone; throws
  // CameraException (microphoneUnavailable when only the sound fails).
  void open();
  // Starts reading the inputs; a second call does nothing.
  void start();
  // The newest picture at full size as a JPEG file in the temporary folder.
  QString takePicture();
  // Records into `path`, or a fresh temporary file when it is empty.
  void startRecording(const QString& path = QString());
  QString stopRecording();
  // Finishes a running recording (its file stays), stops the capture and
  // clears the preview.
  void close();

 private:
  void capturePictures();
  void captureSound();
  void handlePicture(const AVFrame* frame, std::int64_t capturedMicros);
  FrameHandle waitForPicture();
  std::shared_ptr<VideoRecorder> recorder();

  const QString device_;
  const QString name_;
  const ResolutionPreset preset_;
  const bool sound_;
  const std::shared_ptr<PreviewSource> preview_;
  const Events events_;

  std::unique_ptr<MediaInput> pictureInput_;
  std::unique_ptr<MediaInput> soundInput_;
  std::atomic<bool> stop_{false};
  std::thread pictureThread_;
  std::thread soundThread_;

  std::mutex operations_;  // one start, recording change or close at a time
  std::mutex pictureMutex_;
  std::condition_variable pictureArrived_;
  FrameHandle latest_;
  QString stopped_;  // why the camera stopped delivering, once it did
  bool started_ = false;
  bool closed_ = false;

  std::mutex recorderMutex_;
  std::shared_ptr<VideoRecorder> recorder_;

  ScalerHandle previewScaler_;  // picture thread only
  bool announced_ = false;      // picture thread only
};

}  // namespace kelvo::camera
