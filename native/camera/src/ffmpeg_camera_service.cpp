/*
 * Keeps the open cameras by id and runs their blocking work on a small thread pool. createCamera
 * waits until the device is free, claims it in opening_, opens a session on a worker and then
 * files it in cameras_; dispose goes the other way and holds the claim until the session has
 * closed. A device counts as in use while either map names it. Later calls look up the session and
 * hand it to a worker, and events from the capture threads are queued back to the service's thread
 * before they become signals.
 */
#include "ffmpeg_camera_service.h"

#include "camera_devices.h"
#include "camera_preview.h"
#include "make_camera_service.h"
#include "worker.h"

extern "C" {
#include <libavutil/log.h>
}

#include <qcoro/qcorotimer.h>

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace kelvo::camera {
namespace {

// How long a camera of ours that is being closed may keep its device
// before a new camera on it counts as busy.
constexpr auto kDeviceWait = std::chrono::seconds(3);

// A shared preview source is deleted on its own (the application) thread,
// wherever its last holder lets go.
std::shared_ptr<PreviewSource> newPreviewSource() {
  return std::shared_ptr<PreviewSource>(new PreviewSource, [](PreviewSource* source) { source->deleteLater(); });
}

}  // namespace

FfmpegCameraService::FfmpegCameraService() {
  // The level applies to all FFmpeg use in the process, not just to this service.
  av_log_set_level(AV_LOG_ERROR);
  // At most four blocking calls run at once, over all cameras together; more wait in the pool's
  // queue.
  pool_.setMaxThreadCount(4);
}

FfmpegCameraService::~FfmpegCameraService() {
  // Workers finish first, so no start or recording change still runs on a session when it is
  // closed below.
  pool_.waitForDone();
  for (const Camera& camera : std::as_const(cameras_)) camera.session->close();
}

FfmpegCameraService::Camera FfmpegCameraService::cameraOf(int cameraId) const {
  auto found = cameras_.constFind(cameraId);
  if (found == cameras_.constEnd()) {
    throw CameraException(CameraError::noSuchCamera, QStringLiteral("The camera is not open."));
  }
  // A copy, whose shared pointers keep the session and preview alive even if dispose removes the
  // entry while a worker is still busy with them.
  return *found;
}

bool FfmpegCameraService::deviceInUse(const QString& device) const {
  for (const Camera& camera : cameras_) {
    if (camera.device == device) return true;
  }
  return std::find(opening_.cbegin(), opening_.cend(), device) != opening_.cend();
}

QCoro::Task<> FfmpegCameraService::waitForDevice(QString device) {
  const auto deadline = std::chrono::steady_clock::now() + kDeviceWait;
  // Looks again about every 20 ms for up to three seconds. The deadline is tested only while the
  // device is still in use, so one that comes free at the last moment is accepted.
  while (deviceInUse(device)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      throw CameraException(CameraError::cameraBusy, QStringLiteral("The camera is already in use."));
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
  }
}

QCoro::Task<QList<CameraDescription>> FfmpegCameraService::availableCameras() {
  auto task = onWorker([] { return listCameras(); }, &pool_);
  co_return co_await std::move(task);
}

QCoro::Task<int> FfmpegCameraService::createCamera(CameraDescription camera, ResolutionPreset preset,
                                                   bool enableAudio) {
  auto waiting = waitForDevice(camera.device);
  co_await std::move(waiting);
  const int id = nextId_++;
  // No await lies between taking the id and this claim, so the next request for the device sees it
  // and waits.
  opening_.insert(id, camera.device);
  auto preview = newPreviewSource();
  QPointer<FfmpegCameraService> self(this);
  CaptureSession::Events events;
  // Runs on a capture thread, so the signal is queued to the service's thread. The id is looked up
  // there, after the queue, which drops a size reported for a camera that dispose has taken out
  // meanwhile.
  events.initialized = [self, id](QSize size) {
    QMetaObject::invokeMethod(
        self,
        [self, id, size] {
          if (self && self->cameras_.contains(id)) emit self->cameraInitialized(id, size.width(), size.height());
        },
        Qt::QueuedConnection);
  };
  events.failed = [self, id](QString message) {
    QMetaObject::invokeMethod(
        self, [self, id, message] { if (self) emit self->cameraError(id, message); }, Qt::QueuedConnection);
  };
  events.recordingFailed = [self, id](QString message) {
    QMetaObject::invokeMethod(
        self, [self, id, message] { if (self) emit self->recordingFailed(id, message); }, Qt::QueuedConnection);
  };
  auto session = std::make_shared<CaptureSession>(camera.device, camera.name, preset, enableAudio, preview, std::move(events));
  auto opening = onWorker([session] { session->open(); }, &pool_);
  try {
    co_await std::move(opening);
  } catch (...) {
    // Without this the failed device would stay claimed, and each later createCamera for it would
    // end in cameraBusy after the full wait.
    opening_.remove(id);
    throw;
  }
  opening_.remove(id);
  // Follows the removal with no await between, so a waiting request cannot find the device free in
  // the gap.
  cameras_.insert(id, Camera{camera.device, session, preview});
  co_return id;
}

// Finishes when start() returns; the picture size comes separately, through cameraInitialized.
QCoro::Task<> FfmpegCameraService::initializeCamera(int cameraId) {
  auto session = cameraOf(cameraId).session;
  auto task = onWorker([session] { session->start(); }, &pool_);
  co_await std::move(task);
}

QCoro::Task<QString> FfmpegCameraService::takePicture(int cameraId) {
  auto session = cameraOf(cameraId).session;
  auto task = onWorker([session] { return session->takePicture(); }, &pool_);
  co_return co_await std::move(task);
}

QCoro::Task<> FfmpegCameraService::startVideoRecording(int cameraId, QString path) {
  auto session = cameraOf(cameraId).session;
  auto task = onWorker([session, path] { session->startRecording(path); }, &pool_);
  co_await std::move(task);
}

QCoro::Task<QString> FfmpegCameraService::stopVideoRecording(int cameraId) {
  auto session = cameraOf(cameraId).session;
  auto task = onWorker([session] { return session->stopRecording(); }, &pool_);
  co_return co_await std::move(task);
}

QCoro::Task<> FfmpegCameraService::dispose(int cameraId) {
  auto found = cameras_.find(cameraId);
  if (found == cameras_.end()) co_return;
  // The device stays claimed until the capture has stopped.
  const QString device = found->device;
  auto session = found->session;
  // Removed before the close begins, so other calls for this id throw noSuchCamera at once and a
  // second dispose returns quietly. The device and session are copied out first because erase
  // invalidates the iterator.
  cameras_.erase(found);
  opening_.insert(cameraId, device);
  auto task = onWorker([session] { session->close(); }, &pool_);
  try {
    co_await std::move(task);
  } catch (...) {
    opening_.remove(cameraId);
    throw;
  }
  opening_.remove(cameraId);
}

QWidget* FfmpegCameraService::createPreview(int cameraId, QWidget* parent) {
  auto found = cameras_.constFind(cameraId);
  return new CameraPreview(found == cameras_.constEnd() ? nullptr : found->preview, parent);
}

}  // namespace kelvo::camera

// The capture library's one entry, which the camera service loads.
extern "C" KELVO_SERVICE_EXPORT kelvo::CameraService* KelvoCameraCaptureMake() {
  // The caller owns the result; the deferred service puts it into its unique_ptr.
  return new kelvo::camera::FfmpegCameraService();
}
