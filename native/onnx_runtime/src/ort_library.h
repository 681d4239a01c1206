// The ONNX Runtime library, loaded on first use from the folder of this
// service's own library (the bundle ships it there), else by its plain
// name. Its whole C interface is reached through the one table it hands
// out, so nothing of it is linked at load time and a missing or older
// library is an error instead of a program that cannot start.
#pragma once

#include <onnxruntime_c_api.h>

#include <QString>

#include <memory>
#include <mutex>

namespace kelvo {

class OrtLibrary {
 public:
  // The loaded library with its environment, made once per process.
  // Throws OnnxError when it cannot be loaded.
  static std::shared_ptr<OrtLibrary> instance();

  const OrtApi& api() const { return *api_; }
  OrtEnv* env() const { return env_; }

  // Throws OnnxError with the runtime's message when `status` is a failure;
  // releases it either way.
  void check(OrtStatus* status, const char* what) const;

  ~OrtLibrary();

 private:
  OrtLibrary() = default;
  void* handle_ = nullptr;
  const OrtApi* api_ = nullptr;
  OrtEnv* env_ = nullptr;
};

}  // namespace kelvo
