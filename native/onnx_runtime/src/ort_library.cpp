/*
 * Turns a loaded library handle into a checked API table and one environment shared by the whole
 * process. Opening, finding the entry, picking the table and creating the environment must happen
 * in that order, since each step uses the one before, and a failure at any of them throws
 * OnnxError.
 */
#include "ort_library.h"

#include "kelvo/onnx_runtime/onnx_runtime_service.h"
#include "ort_loader.h"

namespace kelvo {

std::shared_ptr<OrtLibrary> OrtLibrary::instance() {
  static std::mutex mutex;
  static std::shared_ptr<OrtLibrary> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  if (loaded) return loaded;

  std::shared_ptr<OrtLibrary> library(new OrtLibrary());
  std::string error;
  library->handle_ = ort_loader::open(ort_loader::libraryName(), error);
  if (library->handle_ == nullptr) throw OnnxError("the ONNX Runtime library could not be loaded (" + error + ")");
  using GetApiBase = const OrtApiBase*(ORT_API_CALL*)();
  auto getApiBase = reinterpret_cast<GetApiBase>(ort_loader::entry(library->handle_, "OrtGetApiBase"));
  const OrtApiBase* base = getApiBase ? getApiBase() : nullptr;
  library->api_ = base ? base->GetApi(ORT_API_VERSION) : nullptr;
  if (library->api_ == nullptr) {
    const std::string version = base && base->GetVersionString ? base->GetVersionString() : "unknown";
    throw OnnxError("the ONNX Runtime library (version " + version + ") does not offer API version " +
                    std::to_string(ORT_API_VERSION));
  }
  library->check(library->api_->CreateEnv(ORT_LOGGING_LEVEL_ERROR, "kelvo", &library->env_), "starting ONNX Runtime");
  // Stored only after every step worked, so a failed attempt leaves `loaded` empty and the next
  // call tries again.
  loaded = library;
  return loaded;
}

void OrtLibrary::check(OrtStatus* status, const char* what) const {
  if (status == nullptr) return;
  // Copied first, because the text belongs to the status and dies with its release.
  const std::string message = api_->GetErrorMessage(status);
  api_->ReleaseStatus(status);
  throw OnnxError(std::string(what) + ": " + message);
}

OrtLibrary::~OrtLibrary() {
  // The library itself stays mapped: its threads may still be winding down.
  if (api_ && env_) api_->ReleaseEnv(env_);
}

}  // namespace kelvo
