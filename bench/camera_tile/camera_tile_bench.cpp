// A grid of 200 gallery tiles (120 square) over 1600 x 1200 JPEG photos,
// offscreen: the time to build the grid and draw its first frame (the
// pictures decode on worker threads, so the frame shows the placeholders),
// and the time until every picture is shown. Each round uses new files, so
// no picture comes from the decoded cache.
#include "ui/camera_tile.h"
#include "ui/roll_picture.h"

#include "services/camera_roll.h"
#include "services/camera_settings.h"

#include "bench_support.h"
#include "preferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace kelvo {
namespace {

constexpr int kTiles = 200;
constexpr int kSide = 120;
constexpr int kColumns = 10;

// The items of one round, each at a file of its own.
std::vector<CameraItem> roundItems(int round) {
  const QString folder = bench::home() + QStringLiteral("/photos/%1").arg(round);
  QDir().mkpath(folder);
  std::vector<CameraItem> items;
  for (int i = 0; i < kTiles; ++i) {
    const QString path = folder + QStringLiteral("/Kelvo %1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bench::photoJpeg());
    items.emplace_back(path, lastComponent(path), QStringLiteral("image/jpeg"), CameraKind::photo,
                       (1'700'000'000'000LL + i) * 1000);
  }
  return items;
}

bool allShown(const std::vector<CameraTile*>& tiles) {
  for (CameraTile* tile : tiles)
    for (RollPicture* picture : tile->findChildren<RollPicture*>())
      if (picture->pending()) return false;
  return true;
}

void gridOfTiles(benchmark::State& state) {
  (void)bench::photoJpeg();
  Preferences store(bench::home() + QStringLiteral("/preferences.json"));
  CameraSettings settings(store);
  CameraRoll roll(store, settings, bench::home() + QStringLiteral("/support"));
  double firstFrame = 0;
  double allPictures = 0;
  int round = 0;
  for (auto _ : state) {
    const std::vector<CameraItem> items = roundItems(round++);
    QElapsedTimer clock;
    clock.start();
    QWidget window;
    window.resize(kColumns * (kSide + 4), (kTiles / kColumns) * (kSide + 4));
    std::vector<CameraTile*> tiles;
    for (int i = 0; i < kTiles; ++i) {
      auto* tile = new CameraTile(CameraEntry::roll(items[std::size_t(i)]), [] {}, [] {}, &roll, &window);
      tile->setGeometry((i % kColumns) * (kSide + 4), (i / kColumns) * (kSide + 4), kSide, kSide);
      tiles.push_back(tile);
    }
    window.show();
    (void)window.grab();  // the first frame
    const double first = double(clock.nsecsElapsed()) / 1e6;
    QEventLoop loop;
    while (!allShown(tiles)) loop.processEvents(QEventLoop::WaitForMoreEvents, 5);
    (void)window.grab();
    const double all = double(clock.nsecsElapsed()) / 1e6;
    firstFrame += first;
    allPictures += all;
    state.SetIterationTime(first / 1000);
  }
  state.counters["first_frame_ms"] = firstFrame / double(state.iterations());
  state.counters["all_pictures_ms"] = allPictures / double(state.iterations());
  state.counters["tiles"] = kTiles;
}

BENCHMARK(gridOfTiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kelvo

int main(int argc, char** argv) { return kelvo::bench::runBenchmarks(argc, argv, kelvo::bench::Needs::widgets); }
