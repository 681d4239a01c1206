// What the application sees of the ONNX Runtime inference service.
//
// The service loads model files into sessions and runs them on the CPU, on
// threads of its own; every answer arrives on the application thread.
// Failures (a missing runtime library, a file that is not a model, a run on
// inputs the model refuses) are thrown as OnnxError, never a crash.
#pragma once

#include "kelvo_onnx_runtime_plugin.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvo {

class OnnxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A tensor held by value: float32 or int64 elements in row-major order and
// the shape they fill. Tensors of other element types come back as float32.
struct OnnxTensor {
  enum class Type { float32, int64 };
  Type type = Type::float32;
  std::vector<std::int64_t> shape;
  std::vector<float> floats;        // when float32
  std::vector<std::int64_t> ints;  // when int64

  static OnnxTensor ofFloats(std::vector<float> values, std::vector<std::int64_t> shape) {
    OnnxTensor t;
    t.type = Type::float32;
    t.floats = std::move(values);
    t.shape = std::move(shape);
    return t;
  }
  static OnnxTensor ofInts(std::vector<std::int64_t> values, std::vector<std::int64_t> shape) {
    OnnxTensor t;
    t.type = Type::int64;
    t.ints = std::move(values);
    t.shape = std::move(shape);
    return t;
  }
  // The elements as one flat list of numbers.
  std::vector<double> values() const {
    if (type == Type::int64) return {ints.begin(), ints.end()};
    return {floats.begin(), floats.end()};
  }
};

using OnnxTensors = std::map<QString, OnnxTensor>;

// One loaded model. Runs may overlap; each runs on the service's threads.
class OnnxSession {
 public:
  virtual ~OnnxSession() = default;
  // Names in model order.
  virtual QStringList inputNames() const = 0;
  virtual QStringList outputNames() const = 0;
  // Runs the model on inputs by name; answers every output by name.
  virtual QCoro::Task<OnnxTensors> run(OnnxTensors inputs) = 0;
};

class OnnxRuntimeService {
 public:
  static constexpr const char* kRegistrarName = KELVO_ONNX_RUNTIME_REGISTRAR_NAME;
  virtual ~OnnxRuntimeService() = default;

  // Loads a model file with `intraOpThreads` threads for each run (the only
  // session option set).
  virtual QCoro::Task<std::shared_ptr<OnnxSession>> createSession(QString modelPath, int intraOpThreads) = 0;
};

}  // namespace kelvo
