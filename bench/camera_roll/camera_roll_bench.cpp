// Loading and rescanning a camera roll of 10,000 items, and how soon the
// first items can be shown (the stored list is installed before the folder
// walk ends). The files are made once, in a temporary home.
#include "services/camera_roll.h"
#include "services/camera_settings.h"

#include "bench_roll.h"
#include "bench_support.h"
#include "preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace kelvo {
namespace {

constexpr int kItems = 10'000;
// A rescan of every file can take a while on a busy machine.
constexpr std::chrono::minutes kLimit(10);

// The files, and the stored roll that lists them all.
const QString& storedRoll() {
  static const QString text = bench::storedPhotoRoll(kItems, QByteArray("x"), true);
  return text;
}

QCoro::Task<void> loadRoll(CameraRoll* roll, bool* done) {
  auto loading = roll->load();
  co_await std::move(loading);
  *done = true;
  auto settling = roll->idle();
  co_await std::move(settling);
}

// One load in a fresh store; answers (first items shown, load done) in ms,
// or nothing when the load or the settling after it never ended.
std::optional<std::pair<double, double>> timedLoad(bool withStoredRoll) {
  const QString storeFile = bench::home() + QStringLiteral("/preferences.json");
  QFile::remove(storeFile);
  {
    Preferences seed(storeFile);
    if (withStoredRoll) (void)seed.setString(CameraRoll::kRollKey, storedRoll());
  }
  auto store = std::make_unique<Preferences>(storeFile);
  auto settings = std::make_unique<CameraSettings>(*store);
  CameraRoll roll(*store, *settings, bench::home() + QStringLiteral("/support"));
  QElapsedTimer clock;
  double firstShown = -1;
  QObject::connect(&roll, &CameraRoll::changed, [&] {
    if (firstShown < 0 && !roll.items()->empty()) firstShown = double(clock.nsecsElapsed()) / 1e6;
  });
  bool done = false;
  clock.start();
  auto loading = loadRoll(&roll, &done);
  if (!bench::waitUntil([&] { return done; }, kLimit)) return std::nullopt;
  const double total = double(clock.nsecsElapsed()) / 1e6;
  if (!bench::waitUntil([&] { return loading.isReady(); }, kLimit)) return std::nullopt;
  return std::pair{firstShown, total};  // the store waits for its writes as it goes
}

void loadAndRescan(benchmark::State& state) {
  const bool withStoredRoll = state.range(0) != 0;
  (void)storedRoll();
  double first = 0;
  double total = 0;
  for (auto _ : state) {
    const auto loaded = timedLoad(withStoredRoll);
    if (!loaded) {
      state.SkipWithError("the roll's load did not end");
      break;
    }
    const auto [shown, all] = *loaded;
    first += shown;
    total += all;
    state.SetIterationTime(all / 1000);
  }
  state.counters["first_items_ms"] = first / double(state.iterations());
  state.counters["load_and_rescan_ms"] = total / double(state.iterations());
  state.counters["items"] = kItems;
}

// 1: the stored roll lists every file (the usual start); 0: nothing stored,
// the rescan takes in all 10,000 files.
BENCHMARK(loadAndRescan)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::core); }
