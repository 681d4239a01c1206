#include "ort_library.h"

#include "kelvo/onnx_runtime/onnx_runtime_service.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

namespace kelvo {
namespace {

constexpr const char* kLibraryName = "libonnxruntime.so.1";

// The folder of the library this code lives in.
QString ownFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

void* openLibrary(QString* error) {
  const QString beside = QDir(ownFolder()).filePath(QString::fromLatin1(kLibraryName));
  if (QFileInfo::exists(beside)) {
    if (void* handle = dlopen(beside.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL)) return handle;
    *error = QString::fromLocal8Bit(dlerror());
    return nullptr;
  }
  if (void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL)) return handle;
  *error = QString::fromLocal8Bit(dlerror());
  return nullptr;
}

}  // namespace

std::shared_ptr<OrtLibrary> OrtLibrary::instance() {
  static std::mutex mutex;
  static std::shared_ptr<OrtLibrary> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  if (loaded) return loaded;

  std::shared_ptr<OrtLibrary> library(new OrtLibrary());
  QString error;
  library->handle_ = openLibrary(&error);
  if (library->handle_ == nullptr) throw OnnxError("the ONNX Runtime library could not be loaded (" + error.toStdString() + ")");
  using GetApiBase = const OrtApiBase* (*)();
  auto getApiBase = reinterpret_cast<GetApiBase>(dlsym(library->handle_, "OrtGetApiBase"));
  const OrtApiBase* base = getApiBase ? getApiBase() : nullptr;
  library->api_ = base ? base->GetApi(ORT_API_VERSION) : nullptr;
  if (library->api_ == nullptr) {
    const std::string version = base && base->GetVersionString ? base->GetVersionString() : "unknown";
    throw OnnxError("the ONNX Runtime library (version " + version + ") does not offer API version " +
                    std::to_string(ORT_API_VERSION));
  }
  library->check(library->api_->CreateEnv(ORT_LOGGING_LEVEL_ERROR, "kelvo", &library->env_), "starting ONNX Runtime");
  loaded = library;
  return loaded;
}

void OrtLibrary::check(OrtStatus* status, const char* what) const {
  if (status == nullptr) return;
  const std::string message = api_->GetErrorMessage(status);
  api_->ReleaseStatus(status);
  throw OnnxError(std::string(what) + ": " + message);
}

OrtLibrary::~OrtLibrary() {
  // The library itself stays mapped: its threads may still be winding down.
  if (api_ && env_) api_->ReleaseEnv(env_);
}

}  // namespace kelvo
