/*
 * Finds the capture library next to the module that holds this code, loads it on a pool thread at
 * the first request and passes camera calls on to the service it makes. Calls sent through forward
 * first wait in capture(), which shares one load among them, and then run the same member function
 * on the loaded service, whose three signals are chained to this object's own. capture_ and
 * loading_ hold the state without a lock, so calls belong on the thread that owns this object.
 * dispose and createPreview start no load.
 */
#include "deferred_camera_service.h"

#include "make_camera_service.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include <string>

namespace kelvo::camera {
namespace {

// Has to match the extern "C" function that the capture library exports, in name and in signature:
// the looked-up address is cast to MakeCapture, and nothing checks the type.
constexpr const char* kEntry = "KelvoCameraCaptureMake";
using MakeCapture = CameraService* (*)();

// Loads the capture library that lies beside this one.
DeferredCameraService::Loaded loadCapture() {
#ifdef _WIN32
  HMODULE self = nullptr;
  // An address inside this module finds the module itself rather than the program that loaded it.
  // The reference count is left alone, so no FreeLibrary is owed for self.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&loadCapture), &self);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring file(path);
  // Keeps the folder with its separator: in C:\app\x.dll the last one is at 6, so seven characters
  // stay. Without a separator npos + 1 wraps to 0 and the bare library name remains.
  file = file.substr(0, file.find_last_of(L"\\/") + 1) + L"libkelvo_camera_capture.dll";
  HMODULE library = LoadLibraryW(file.c_str());
  if (library == nullptr) return {{}, QStringLiteral("The camera's capture library could not be loaded.")};
  auto make = reinterpret_cast<MakeCapture>(reinterpret_cast<void (*)()>(GetProcAddress(library, kEntry)));
#else
  Dl_info self{};
  dladdr(reinterpret_cast<void*>(&loadCapture), &self);
  std::string file = self.dli_fname != nullptr ? self.dli_fname : "";
  file = file.substr(0, file.rfind('/') + 1) + "libkelvo_camera_capture.so";
  // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, instead of at some
  // later call. The handle is not kept: the library stays loaded, as the service's code needs.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror clears its message when it returns it, so it is called once and the result kept.
    const char* reason = dlerror();
    return {{}, QStringLiteral("The camera's capture library could not be loaded: ") +
                    QString::fromLocal8Bit(reason != nullptr ? reason : "unknown error")};
  }
  auto make = reinterpret_cast<MakeCapture>(dlsym(library, kEntry));
#endif
  if (make == nullptr) return {{}, QStringLiteral("The camera's capture library has no entry.")};
  return {make, {}};
}

}  // namespace

DeferredCameraService::DeferredCameraService() = default;
DeferredCameraService::~DeferredCameraService() = default;

QCoro::Task<CameraService*> DeferredCameraService::capture() {
  if (capture_) co_return capture_.get();
  // Requests that come while the library loads find loading_ set and await the same future. A
  // failed load stays there too, so later calls throw the same problem again.
  if (!loading_) loading_ = QtConcurrent::run(loadCapture);
  QFuture<Loaded> loading = *loading_;
  const Loaded loaded = co_await loading;
  // Checked again after the wait, because several callers may resume from one load; the first
  // makes the service and the others use it.
  if (!capture_) {
    if (!loaded.make) throw CameraException(CameraError::failed, loaded.problem);
    // Made here, on the thread that made this service: its answers and
    // signals arrive there, and are passed on as this service's own.
    capture_.reset(loaded.make());
    connect(capture_.get(), &CameraService::cameraInitialized, this, &CameraService::cameraInitialized);
    connect(capture_.get(), &CameraService::cameraError, this, &CameraService::cameraError);
    connect(capture_.get(), &CameraService::recordingFailed, this, &CameraService::recordingFailed);
  }
  co_return capture_.get();
}

template <class Result, class... Parameters, class... Arguments>
QCoro::Task<Result> DeferredCameraService::forward(QCoro::Task<Result> (CameraService::*call)(Parameters...),
                                                   Arguments... arguments) {
  // The arguments were taken by value, so they live in this coroutine's frame while the library
  // loads. The member pointer names a virtual function, so the call reaches the loaded service's
  // override.
  auto loading = capture();
  CameraService* service = co_await std::move(loading);
  auto calling = (service->*call)(std::move(arguments)...);
  co_return co_await std::move(calling);
}

QCoro::Task<QList<CameraDescription>> DeferredCameraService::availableCameras() {
  return forward(&CameraService::availableCameras);
}

QCoro::Task<int> DeferredCameraService::createCamera(CameraDescription camera, ResolutionPreset preset,
                                                     bool enableAudio) {
  return forward(&CameraService::createCamera, std::move(camera), preset, enableAudio);
}

QCoro::Task<> DeferredCameraService::initializeCamera(int cameraId) {
  return forward(&CameraService::initializeCamera, cameraId);
}

QCoro::Task<QString> DeferredCameraService::takePicture(int cameraId) {
  return forward(&CameraService::takePicture, cameraId);
}

QCoro::Task<> DeferredCameraService::startVideoRecording(int cameraId, QString path) {
  return forward(&CameraService::startVideoRecording, cameraId, std::move(path));
}

QCoro::Task<QString> DeferredCameraService::stopVideoRecording(int cameraId) {
  return forward(&CameraService::stopVideoRecording, cameraId);
}

QCoro::Task<> DeferredCameraService::dispose(int cameraId) {
  if (!capture_) co_return;  // nothing was ever opened
  auto disposing = capture_->dispose(cameraId);
  co_await std::move(disposing);
}

QWidget* DeferredCameraService::createPreview(int cameraId, QWidget* parent) {
  // A camera id comes from createCamera, so the capture is there by then.
  if (!capture_) return new QWidget(parent);
  return capture_->createPreview(cameraId, parent);
}

std::unique_ptr<CameraService> makeCameraService() { return std::make_unique<DeferredCameraService>(); }

}  // namespace kelvo::camera
