/*
 * Loads ONNX models and runs them on a shared pool of worker threads, so the asking thread is not
 * held up. onPool wraps a job and catches its result or exception in an Outcome; awaitOutcome
 * suspends the caller until that is ready, then returns the value or rethrows. A load yields a
 * Session, which holds the library and the native handle and reads the model's names once. A run
 * wraps the inputs in place, calls the runtime, and copies the outputs out before the native
 * values are released.
 */
#include "onnx_runtime_service_impl.h"

#include "ort_library.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <optional>

namespace kelvo {
namespace {

// What a job on the pool hands back: its value or its failure.
template <class T>
struct Outcome {
  // Stays empty when the job failed, so `error` has to be looked at first.
  std::optional<T> value;
  std::exception_ptr error;
};

// Catches on the worker thread because QtConcurrent passes on unchanged only exceptions derived
// from QException; carried as data, an OnnxError keeps its type.
template <class T, class Function>
QFuture<Outcome<T>> onPool(QThreadPool* pool, Function function) {
  return QtConcurrent::run(pool, [function = std::move(function)]() mutable {
    Outcome<T> outcome;
    try {
      outcome.value.emplace(function());
    } catch (...) {
      outcome.error = std::current_exception();
    }
    return outcome;
  });
}

// The rethrow happens after the wait, in the coroutine, so a failure on the pool reaches the
// caller as if thrown by the call it awaited.
template <class T>
QCoro::Task<T> awaitOutcome(QFuture<Outcome<T>> future) {
  Outcome<T> outcome = co_await future;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(*outcome.value);
}

// The threads loads and runs happen on, made once and never freed: a
// session may outlive the service object that made it. Each run has its
// own intra-op threads inside the runtime besides.
QThreadPool* inferencePool() {
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool();
    // Four jobs, loads and runs together, proceed at once; a fifth waits in the pool's queue.
    made->setMaxThreadCount(4);
    return made;
  }();
  return pool;
}

// Releases an OrtValue when it goes.
struct ValueRelease {
  const OrtApi* api;
  void operator()(OrtValue* value) const { api->ReleaseValue(value); }
};
using ValueHolder = std::unique_ptr<OrtValue, ValueRelease>;

// Multiplies the dimensions and compares the product with the number of values: shape {2, 3} needs
// 6. An empty shape leaves the product at 1, so a scalar needs exactly one value, and a zero
// dimension calls for none.
std::vector<std::int64_t> checkedShape(const OnnxTensor& tensor, std::size_t count) {
  std::int64_t product = 1;
  for (const std::int64_t d : tensor.shape) {
    if (d < 0) throw OnnxError("a tensor shape has a negative dimension");
    product *= d;
  }
  if (static_cast<std::size_t>(product) != count)
    throw OnnxError("a tensor of " + std::to_string(count) + " values does not fill its shape");
  return tensor.shape;
}

// Copies the elements, so the answer stays good after `value` is released. Int64 is kept as it is;
// the other types read here are converted to float32, which can round: the int32 16777217 becomes
// 16777216.
OnnxTensor readTensor(const OrtLibrary& ort, const OrtValue* value) {
  const OrtApi& api = ort.api();
  int isTensor = 0;
  ort.check(api.IsTensor(value, &isTensor), "reading an output");
  if (!isTensor) throw OnnxError("the model gives an output that is not a tensor");
  OrtTensorTypeAndShapeInfo* info = nullptr;
  ort.check(api.GetTensorTypeAndShape(value, &info), "reading an output");
  ONNXTensorElementDataType type{};
  size_t dims = 0;
  size_t count = 0;
  // Each query runs only if the ones before it succeeded, and the first failure is kept. It is
  // checked after `info` is released, so a throw there does not leak it.
  OrtStatus* status = api.GetTensorElementType(info, &type);
  if (!status) status = api.GetDimensionsCount(info, &dims);
  std::vector<std::int64_t> shape(dims);
  if (!status) status = api.GetDimensions(info, shape.data(), dims);
  if (!status) status = api.GetTensorShapeElementCount(info, &count);
  api.ReleaseTensorTypeAndShapeInfo(info);
  ort.check(status, "reading an output");

  void* data = nullptr;
  // With no elements, `data` stays null and the copy below takes an empty range.
  if (count > 0) ort.check(api.GetTensorMutableData(const_cast<OrtValue*>(value), &data), "reading an output");
  OnnxTensor out;
  out.shape = std::move(shape);
  auto copyAs = [&](auto* typed) {
    out.type = OnnxTensor::Type::float32;
    out.floats.assign(typed, typed + count);
  };
  switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT: copyAs(static_cast<const float*>(data)); break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE: copyAs(static_cast<const double*>(data)); break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32: copyAs(static_cast<const std::int32_t*>(data)); break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8: copyAs(static_cast<const std::int8_t*>(data)); break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8: copyAs(static_cast<const std::uint8_t*>(data)); break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64: {
      const auto* typed = static_cast<const std::int64_t*>(data);
      out.type = OnnxTensor::Type::int64;
      out.ints.assign(typed, typed + count);
      break;
    }
    default: throw OnnxError("the model gives an output of an element type this service does not read");
  }
  return out;
}

// Must be owned by a shared_ptr, since run() calls shared_from_this(). It shares the library,
// which therefore lasts until the session handle has been released.
class Session final : public OnnxSession, public std::enable_shared_from_this<Session> {
 public:
  Session(std::shared_ptr<OrtLibrary> ort, OrtSession* session)
      : ort_(std::move(ort)), session_(session) {
    // The destructor does not run for an object whose constructor threw, so the handle is released
    // here before the error goes on.
    try {
      inputs_ = names(true);
      outputs_ = names(false);
    } catch (...) {
      ort_->api().ReleaseSession(session_);
      throw;
    }
  }
  ~Session() override { ort_->api().ReleaseSession(session_); }

  QStringList inputNames() const override { return inputs_; }
  QStringList outputNames() const override { return outputs_; }

  QCoro::Task<OnnxTensors> run(OnnxTensors inputs) override {
    // The job holds the session and the inputs itself, so both last until the run ends even if the
    // caller lets go of the session meanwhile.
    auto future = onPool<OnnxTensors>(inferencePool(), [self = shared_from_this(), inputs = std::move(inputs)] {
      return self->runHere(inputs);
    });
    auto waiting = awaitOutcome<OnnxTensors>(std::move(future));
    co_return co_await std::move(waiting);
  }

 private:
  QStringList names(bool inputs) const {
    const OrtApi& api = ort_->api();
    OrtAllocator* allocator = nullptr;
    ort_->check(api.GetAllocatorWithDefaultOptions(&allocator), "reading the model's names");
    size_t count = 0;
    ort_->check(inputs ? api.SessionGetInputCount(session_, &count) : api.SessionGetOutputCount(session_, &count),
                "reading the model's names");
    QStringList list;
    for (size_t i = 0; i < count; ++i) {
      char* name = nullptr;
      ort_->check(inputs ? api.SessionGetInputName(session_, i, allocator, &name)
                         : api.SessionGetOutputName(session_, i, allocator, &name),
                  "reading the model's names");
      // fromUtf8 copies the text, so the name can go straight back to the allocator that made it.
      list << QString::fromUtf8(name);
      allocator->Free(allocator, name);
    }
    return list;
  }

  // Runs on a pool thread. Every OrtValue made here is released on every path.
  OnnxTensors runHere(const OnnxTensors& inputs) const {
    const OrtApi& api = ort_->api();
    OrtMemoryInfo* memory = nullptr;
    ort_->check(api.CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory), "running the model");
    // Declared before the value holders, so it is destroyed after them, whether the function
    // returns or throws.
    struct MemoryRelease {
      const OrtApi* api;
      OrtMemoryInfo* memory;
      ~MemoryRelease() { api->ReleaseMemoryInfo(memory); }
    } memoryRelease{&api, memory};

    std::vector<std::string> inNames;
    std::vector<ValueHolder> inValues;
    std::vector<std::vector<std::int64_t>> shapes;
    for (const auto& [name, tensor] : inputs) {
      const bool ints = tensor.type == OnnxTensor::Type::int64;
      const std::size_t count = ints ? tensor.ints.size() : tensor.floats.size();
      shapes.push_back(checkedShape(tensor, count));
      // The runtime reads the caller's buffer in place; it is never written.
      void* data = ints ? static_cast<void*>(const_cast<std::int64_t*>(tensor.ints.data()))
                        : static_cast<void*>(const_cast<float*>(tensor.floats.data()));
      OrtValue* value = nullptr;
      // The length is in bytes: six floats make 24, six int64 values make 48.
      ort_->check(api.CreateTensorWithDataAsOrtValue(
                      memory, data, count * (ints ? sizeof(std::int64_t) : sizeof(float)), shapes.back().data(),
                      shapes.back().size(),
                      ints ? ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64 : ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &value),
                  "making an input tensor");
      // Held at once, so that a later input failing its checks still releases this one.
      inValues.emplace_back(value, ValueRelease{&api});
      inNames.push_back(name.toStdString());
    }
    // Pointers are gathered only once `inNames` is complete: growing the vector moves its strings,
    // and a c_str() taken earlier could dangle.
    std::vector<const char*> inNamePointers;
    std::vector<const OrtValue*> inValuePointers;
    for (std::size_t i = 0; i < inNames.size(); ++i) {
      inNamePointers.push_back(inNames[i].c_str());
      inValuePointers.push_back(inValues[i].get());
    }
    std::vector<std::string> outNames;
    for (const QString& name : outputs_) outNames.push_back(name.toStdString());
    std::vector<const char*> outNamePointers;
    for (const std::string& name : outNames) outNamePointers.push_back(name.c_str());
    // A null entry asks the runtime to allocate that output itself.
    std::vector<OrtValue*> outValues(outNames.size(), nullptr);

    OrtStatus* status = api.Run(session_, nullptr, inNamePointers.data(), inValuePointers.data(),
                                inValuePointers.size(), outNamePointers.data(), outNamePointers.size(),
                                outValues.data());
    // Outputs get their holders before the status is checked, so that whatever a failed run left
    // behind is released too.
    std::vector<ValueHolder> outHolders;
    for (OrtValue* value : outValues)
      if (value) outHolders.emplace_back(value, ValueRelease{&api});
    ort_->check(status, "running the model");

    OnnxTensors answer;
    // Outputs match `outputs_` by index; one the runtime left null is absent from the answer.
    for (std::size_t i = 0; i < outValues.size(); ++i)
      if (outValues[i]) answer.emplace(outputs_[static_cast<qsizetype>(i)], readTensor(*ort_, outValues[i]));
    return answer;
  }

  std::shared_ptr<OrtLibrary> ort_;
  OrtSession* session_;
  // Set in the constructor and not changed afterwards, so overlapping runs read the names without
  // a lock.
  QStringList inputs_;
  QStringList outputs_;
};

class Service final : public OnnxRuntimeService {
 public:
  QCoro::Task<std::shared_ptr<OnnxSession>> createSession(QString modelPath, int intraOpThreads) override {
    // The library is fetched inside the job, so a failure to get it reaches the caller the same
    // way as a bad model file.
    auto future = onPool<std::shared_ptr<OnnxSession>>(inferencePool(), [modelPath, intraOpThreads] {
      std::shared_ptr<OrtLibrary> ort = OrtLibrary::instance();
      const OrtApi& api = ort->api();
      OrtSessionOptions* options = nullptr;
      ort->check(api.CreateSessionOptions(&options), "loading the model");
      // Zero or a negative count becomes 1; passed on as 0, it would let the runtime choose its
      // own number.
      OrtStatus* status = api.SetIntraOpNumThreads(options, std::max(1, intraOpThreads));
      OrtSession* session = nullptr;
#if defined(_WIN32)
      // The runtime takes paths as wide characters on Windows and as plain chars elsewhere.
      const std::wstring path = modelPath.toStdWString();
#else
      const std::string path = modelPath.toLocal8Bit().toStdString();
#endif
      if (!status) status = api.CreateSession(ort->env(), path.c_str(), options, &session);
      // Released before the check, so the options are freed when loading fails as well.
      api.ReleaseSessionOptions(options);
      ort->check(status, "loading the model");
      // The Session takes over the handle here, and its constructor releases it if reading the
      // names fails.
      return std::shared_ptr<OnnxSession>(std::make_shared<Session>(ort, session));
    });
    auto waiting = awaitOutcome<std::shared_ptr<OnnxSession>>(std::move(future));
    co_return co_await std::move(waiting);
  }
};

}  // namespace

std::unique_ptr<OnnxRuntimeService> makeOnnxRuntimeService() { return std::make_unique<Service>(); }

}  // namespace kelvo
