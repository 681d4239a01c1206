// How long opening the synthetic camera takes (create, initialise, first
// picture), and how its preview keeps up: pictures painted a second and the
// delay from capture (the packet read from the device) to the paint, with
// and without a recording running.
//
// Run from build/bench/: ./camera_bench
#include "camera_preview.h"
#include "make_camera_service.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds on the steady clock. The painted handler subtracts a picture's capture stamp from
// this value, so the delay only means something while both count from the same clock.
std::int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Creates and initialises the synthetic camera and waits for its first
// picture; answers its id, or nothing (with `error` set) on failure.
QCoro::Task<std::optional<int>> openSynthetic(kelvo::CameraService* service, std::string* error) {
  try {
    auto listing = service->availableCameras();
    QList<kelvo::CameraDescription> cameras = co_await std::move(listing);
    if (cameras.isEmpty()) throw std::runtime_error("no synthetic camera: is KELVO_CAMERA_SYNTHETIC set?");
    auto creating = service->createCamera(cameras.first(), kelvo::ResolutionPreset::veryHigh, true);
    const int id = co_await std::move(creating);
    // Stays true once set, so a later signal for another camera cannot undo it.
    bool initialised = false;
    // Receiver of the connection below. The lambda holds a reference to a local of this coroutine,
    // and the connection ends when this object is destroyed on leaving the block, by return or by
    // exception.
    QObject context;
    QObject::connect(service, &kelvo::CameraService::cameraInitialized, &context,
                     [&initialised, id](int camera) { initialised = initialised || camera == id; });
    // Started only after the connection is made, so a signal sent while initialising is not
    // missed.
    auto initialising = service->initializeCamera(id);
    co_await std::move(initialising);
    while (!initialised) {
      // Suspends between checks instead of blocking, so the event loop can deliver the signal. The
      // check runs about once a millisecond, which limits how finely the opening time is measured.
      auto pause = QCoro::sleepFor(std::chrono::milliseconds(1));
      co_await std::move(pause);
    }
    co_return id;
  } catch (const std::exception& failure) {
    *error = failure.what();
    co_return std::nullopt;
  }
}

QCoro::Task<> disposeQuietly(kelvo::CameraService* service, int id) {
  // An exception from dispose ends here, so cleaning up cannot turn a finished measurement into a
  // failure.
  try {
    auto disposing = service->dispose(id);
    co_await std::move(disposing);
  } catch (const std::exception&) {
  }
}

QCoro::Task<bool> startRecording(kelvo::CameraService* service, int id, std::string* error) {
  try {
    auto starting = service->startVideoRecording(id);
    co_await std::move(starting);
    co_return true;
  } catch (const std::exception& failure) {
    *error = failure.what();
    co_return false;
  }
}

// The recording's file, or nothing on failure.
QCoro::Task<QString> stopRecording(kelvo::CameraService* service, int id) {
  try {
    auto stopping = service->stopVideoRecording(id);
    const QString file = co_await std::move(stopping);
    co_return QString(file);
  } catch (const std::exception&) {
    co_return QString();
  }
}

// Runs a nested event loop rather than sleeping, so the preview goes on receiving events and
// painting meanwhile. The loop may end a little late, which is why the measuring loop times the
// wait itself.
void turnEventLoop(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

void BM_OpenSyntheticCamera(benchmark::State& state) {
  auto service = kelvo::camera::makeCameraService();
  for (auto _ : state) {
    std::string error;
    const auto started = Clock::now();
    std::optional<int> id = QCoro::waitFor(openSynthetic(service.get(), &error));
    const auto took = std::chrono::duration<double>(Clock::now() - started).count();
    if (!id) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(took);
    // Disposed before the next round opens a camera again. The round's time is already set, so
    // this is not counted.
    QCoro::waitFor(disposeQuietly(service.get(), *id));
  }
}
BENCHMARK(BM_OpenSyntheticCamera)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PreviewRateAndDelay(benchmark::State& state) {
  auto service = kelvo::camera::makeCameraService();
  std::string error;
  std::optional<int> id = QCoro::waitFor(openSynthetic(service.get(), &error));
  if (!id) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Declared after the service, so it is destroyed before it on every way out.
  std::unique_ptr<QWidget> preview(service->createPreview(*id));
  preview->resize(960, 540);
  preview->show();
  auto* painting = qobject_cast<kelvo::camera::CameraPreview*>(preview.get());
  std::vector<double> delaysMs;
  std::int64_t lastCapture = 0;
  int pictures = 0;
  QObject::connect(painting, &kelvo::camera::CameraPreview::painted, [&](std::int64_t captured) {
    if (captured == lastCapture) return;  // the same picture painted again
    lastCapture = captured;
    ++pictures;
    delaysMs.push_back(double(nowMicros() - captured) / 1000.0);
  });
  const bool recording = state.range(0) != 0;
  if (recording && !QCoro::waitFor(startRecording(service.get(), *id, &error))) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Pictures painted in this half second are dropped by the resets below. lastCapture is kept, so
  // a repaint of the last of them is not counted as new.
  turnEventLoop(std::chrono::milliseconds(500));  // settle
  double seconds = 0;
  delaysMs.clear();
  pictures = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    turnEventLoop(std::chrono::seconds(3));
    // Adds the time really spent: 180 pictures over two rounds of 3.0 s give 30 a second.
    seconds += std::chrono::duration<double>(Clock::now() - started).count();
  }
  // The waits below run the event loop too, and pictures painted then would be counted without
  // their time being in the total.
  QObject::disconnect(painting, nullptr, nullptr, nullptr);  // count nothing while stopping
  if (recording) QFile::remove(QCoro::waitFor(stopRecording(service.get(), *id)));
  QCoro::waitFor(disposeQuietly(service.get(), *id));
  if (delaysMs.empty()) {
    state.SkipWithError("no picture was painted");
    return;
  }
  std::sort(delaysMs.begin(), delaysMs.end());
  double total = 0;
  for (double delay : delaysMs) total += delay;
  state.counters["pictures_per_s"] = pictures / seconds;
  state.counters["delay_mean_ms"] = total / double(delaysMs.size());
  // The product is taken before the integer division: 200 delays give index 190, and a single
  // delay gives index 0. The empty case has returned above, so size() - 1 cannot wrap.
  state.counters["delay_p95_ms"] = delaysMs[std::min(delaysMs.size() - 1, delaysMs.size() * 95 / 100)];
  state.counters["delay_max_ms"] = delaysMs.back();
}
// 0: preview only; 1: while recording with sound.
BENCHMARK(BM_PreviewRateAndDelay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // Set before the QApplication is made, because its constructor picks the platform plugin. A
  // value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("KELVO_CAMERA_SYNTHETIC")) qputenv("KELVO_CAMERA_SYNTHETIC", "1");
  QApplication application(argc, argv);
  // Qt has taken its own arguments out by now and this call takes the benchmark library's, so
  // whatever is left is unknown and ends the run with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
